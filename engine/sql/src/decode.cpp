#include "decode.h"

#include <cstdlib>
#include <cstring>

namespace pendrel::sql {

SqlType FieldType(const FieldDesc& f) {
  switch (f.type) {
    case 'C':
    case 'V': return {Kind::kText, f.length, 0};
    case 'N': return {Kind::kDecimal, f.length, f.decimals > 18 ? 18 : f.decimals};
    case 'F': return {Kind::kDouble, f.length, f.decimals};
    case 'B': return {Kind::kDouble, 20, f.decimals};
    case 'I': return {Kind::kDecimal, 11, 0};
    case 'Y': return {Kind::kDecimal, 20, 4};
    case 'D': return {Kind::kDate, 10, 0};
    case 'T': return {Kind::kText, 19, 0};
    case 'L': return {Kind::kBool, 1, 0};
    default: return {Kind::kText, 10, 0};  // memo and binary fields
  }
}

namespace {

// ASCII number of a N field to a scaled integer at `scale`. Blank gives 0; junk gives NULL.
void DecodeNumeric(const char* p, int len, int scale, Value* out) {
  int i = 0;
  while (i < len && (p[i] == ' ' || p[i] == '\0')) ++i;
  if (i == len) {
    out->SetDecimal(0, scale);
    return;
  }
  bool neg = false;
  if (p[i] == '-' || p[i] == '+') {
    neg = p[i] == '-';
    ++i;
  }
  // Up to 18 digits fit an int64 without overflow checks; longer numbers take the wide path.
  int64_t v = 0;
  int frac = -1, digits = 0;
  __int128 wide = 0;
  bool use_wide = false;
  for (; i < len; ++i) {
    char c = p[i];
    if (static_cast<unsigned>(c - '0') <= 9) {
      if (frac >= 0) {
        if (frac >= scale) continue;  // more decimals than the field holds: cut
        ++frac;
      }
      if (++digits > 18) {
        if (!use_wide) wide = v;
        use_wide = true;
        wide = wide * 10 + (c - '0');
        if (digits > 19) {
          out->SetNull();
          return;
        }
      } else {
        v = v * 10 + (c - '0');
      }
    } else if (c == '.' && frac < 0) {
      frac = 0;
    } else if (c == ' ' || c == '\0') {
      break;
    } else {
      out->SetNull();  // '*' overflow marks and other junk
      return;
    }
  }
  int have = frac < 0 ? 0 : frac;
  if (!use_wide && digits + (scale - have) <= 18) {
    v *= Pow10(scale - have);
    out->SetDecimal(neg ? -v : v, scale);
    return;
  }
  if (!use_wide) wide = v;
  for (; have < scale; ++have) wide *= 10;
  if (neg) wide = -wide;
  if (wide > INT64_MAX || wide < INT64_MIN) {
    out->SetNull();
    return;
  }
  out->SetDecimal(static_cast<int64_t>(wide), scale);
}

int64_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

void DecodeField(const FieldDesc& f, const uint8_t* rec, const CodePage& cp, Arena* arena, Value* out) {
  const uint8_t* p = rec + f.offset;
  int len = f.length;
  switch (f.type) {
    case 'C':
    case 'V': {
      while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == 0)) --len;
      bool ascii = true;
      for (int i = 0; i < len; ++i)
        if (p[i] >= 0x80 || p[i] == 0) {
          ascii = false;
          break;
        }
      if (ascii) {
        out->SetText(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(len)));
      } else {
        char* d = arena->Reserve(static_cast<size_t>(len) * 4);
        out->SetText(arena->Commit(cp.DecodeTo(p, static_cast<size_t>(len), d)));
      }
      return;
    }
    case 'N': DecodeNumeric(reinterpret_cast<const char*>(p), len, f.decimals > 18 ? 18 : f.decimals, out); return;
    case 'F': {
      char buf[64];
      int n = len < 63 ? len : 63;
      std::memcpy(buf, p, static_cast<size_t>(n));
      buf[n] = '\0';
      char* end = nullptr;
      double d = std::strtod(buf, &end);
      if (end == buf) {
        bool blank = true;
        for (int i = 0; i < n; ++i) blank = blank && (buf[i] == ' ');
        if (blank) out->SetDouble(0);
        else out->SetNull();
      } else {
        out->SetDouble(d);
      }
      return;
    }
    case 'B': {
      double d;
      std::memcpy(&d, p, sizeof d);
      out->SetDouble(d);
      return;
    }
    case 'I': out->SetDecimal(Le32(p), 0); return;
    case 'Y': {
      int64_t v;
      std::memcpy(&v, p, sizeof v);
      out->SetDecimal(v, 4);
      return;
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') {
          out->SetDate(0);  // blank (or unreadable) date: the empty date
          return;
        }
      }
      for (int i = 0; i < 4; ++i) y = y * 10 + (p[i] - '0');
      m = (p[4] - '0') * 10 + (p[5] - '0');
      d = (p[6] - '0') * 10 + (p[7] - '0');
      out->SetDate(IsValidDate(y, m, d) ? DaysFromCivil(y, m, d) : 0);
      return;
    }
    case 'T': {
      int64_t jdn = Le32(p), ms = Le32(p + 4);
      if (jdn <= 0) {
        out->SetText("");
        return;
      }
      int y, mo, d;
      CivilFromDays(jdn - 2440588 + DaysFromCivil(1970, 1, 1), &y, &mo, &d);
      int64_t s = (ms + 500) / 1000;
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, static_cast<int>(s / 3600 % 24),
                    static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
      out->SetText(arena->Copy(buf));
      return;
    }
    case 'L': {
      uint8_t c = p[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') out->SetBool(true);
      else if (c == '?') out->SetNull();
      else out->SetBool(false);
      return;
    }
    default: out->SetNull(); return;  // memo contents live in another file and are not read here
  }
}

}  // namespace pendrel::sql
