/*
 * Converts between the raw bytes of a field inside a record and C++ values. Decoders read text
 * numbers, digit dates, logical flags and little-endian binary integers, currency, doubles and
 * Julian-day date-times, and encoders write each form back. Text numerics pass through Decimal, an
 * unscaled integer with a decimal scale, so parsing and rounding stay exact, and values too wide
 * for a text field become asterisks with kOverflow. Nullability and the length flag of short
 * variable-length values are bits in the schema's null flags field, addressed by null_bit and
 * varlen_bit.
 */
#include "dbf/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pendrel::dbf {
namespace {

// Every power of ten up to 1e22 is exact as a double; callers index the table by a scale of at
// most 18.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr const auto& kIPow10 = kPow10Int;

// Loads and stores are assembled byte by byte, so the layout is little-endian on any host and
// needs no alignment.
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint64_t LoadU64(const uint8_t* p) { return LoadU32(p) | static_cast<uint64_t>(LoadU32(p + 4)) << 32; }
inline void StoreU64(uint8_t* p, uint64_t v) {
  StoreU32(p, static_cast<uint32_t>(v));
  StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}

bool IsBinaryMemo(const Field& f) { return f.memo && f.memo_binary_pointer; }

// Writes sign, integer digits and exactly f.decimals fraction digits right-aligned into the field,
// or asterisks when they do not fit.
EncodeResult WriteNumber(const Field& f, uint8_t* rec, bool neg, std::string_view int_digits,
                         std::string_view frac_digits) {
  char* dst = reinterpret_cast<char*>(rec + f.offset);
  const size_t w = f.width;
  // i0 stops one short of the end so at least one integer digit remains: 007 becomes 7, and 000
  // becomes 0.
  size_t i0 = 0;
  while (i0 + 1 < int_digits.size() && int_digits[i0] == '0') ++i0;  // no leading zeros
  int_digits.remove_prefix(i0);
  bool zero = true;
  for (char c : int_digits) zero = zero && c == '0';
  for (char c : frac_digits) zero = zero && c == '0';
  if (zero) neg = false;  // never "-0.00"
  // The length counts the sign, the integer digits and, when there are decimals, the point and the
  // fraction. Example: -0.50 needs 5 characters, so in width 4 the zero is dropped, giving -.50.
  size_t len = (neg ? 1 : 0) + int_digits.size() + (frac_digits.empty() ? 0 : 1 + frac_digits.size());
  if (len > w && int_digits == "0" && !frac_digits.empty()) {  // ".50" when "0.50" does not fit
    int_digits = {};
    --len;
  }
  if (len > w) {
    std::memset(dst, '*', w);
    return EncodeResult::kOverflow;
  }
  size_t pad = w - len;
  std::memset(dst, ' ', pad);
  char* p = dst + pad;
  if (neg) *p++ = '-';
  std::memcpy(p, int_digits.data(), int_digits.size());
  p += int_digits.size();
  if (!frac_digits.empty()) {
    *p++ = '.';
    std::memcpy(p, frac_digits.data(), frac_digits.size());
  }
  return EncodeResult::kOk;
}

// Decimal digits of v into buf (no sign); returns the count.
size_t Digits(uint64_t v, char* buf) {
  // Digits are produced lowest first, then reversed; 24 bytes cover the 20 digits of the largest
  // uint64_t.
  char tmp[24];
  size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

// Stores mag / 10^scale (scale == the field's decimals), right-aligned, written from the right.
EncodeResult WriteScaled(const Field& f, uint8_t* rec, bool neg, uint64_t mag, int scale) {
  // Built right to left in buf: the fraction digits, the point, at least one integer digit, then
  // the sign. Example: mag 1234 with scale 2 gives 12.34, and mag 5 gives 0.05.
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  if (mag == 0) neg = false;
  for (int k = 0; k < scale; ++k) {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  if (scale > 0) *--p = '.';
  char* int_start = p;
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (neg) *--p = '-';
  size_t len = static_cast<size_t>(end - p);
  const size_t w = f.width;
  char* dst = reinterpret_cast<char*>(rec + f.offset);
  // The lone integer zero is overwritten by the sign or a blank, and p steps past it. For -0.50, p
  // lands on the new '-', giving -.50; without a sign, p lands on the point.
  if (len > w && scale > 0 && int_start - p == (neg ? 2 : 1) && int_start[-1] == '0') {
    // ".50" when "0.50" does not fit
    int_start[-1] = neg ? '-' : ' ';
    ++p;
    --len;
    if (neg) p[0] = '-';
  }
  if (len > w) {
    std::memset(dst, '*', w);
    return EncodeResult::kOverflow;
  }
  std::memset(dst, ' ', w - len);
  std::memcpy(dst + (w - len), p, len);
  return EncodeResult::kOk;
}

// Rounds |v| * 10^d to the nearest integer, halves away from zero, exactly. False when the
// result does not fit 63 bits.
bool RoundScaled(double av, int d, uint64_t* out) {
  // s is the rounded product and e its rounding error, so the exact value is fl + frac + e, and it
  // rounds up when frac + e >= 0.5. Example: 2.675 is stored slightly below 2.675, so with d = 2
  // the exact product is under 267.5 and the result is 267, even if s itself came out as 267.5.
  double p = kPow10[d];
  double s = av * p;
  if (!(s < 9.2e18)) return false;
  double e = std::fma(av, p, -s);  // av * p == s + e exactly
  double fl = std::floor(s);
  double frac = s - fl;  // exact
  double r = fl;
  double diff = frac - 0.5;  // exact for frac in [0, 1)
  if (diff > -e || diff == -e) r = fl + 1;  // exact value >= fl + 0.5
  if (frac == 0 && e < 0) r = fl;           // just below an integer
  *out = static_cast<uint64_t>(r);
  return true;
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\0') return false;
  return true;
}

}  // namespace

// Converts a Gregorian date to a Julian day number with integer arithmetic only. Months count from
// March so the leap day falls last: January gives a = 1 and m = 10 of the previous year, and March
// gives a = 0 and m = 0.
int32_t JulianDay(const Date& d) {
  int a = (14 - d.month) / 12;
  int y = d.year + 4800 - a;
  int m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// 64-bit intermediates keep 4 * a from overflowing. m / 10 is 1 only for m = 10 and 11, which
// turns them back into months 1 and 2 of the next year.
Date DateOfJulianDay(int32_t jd) {
  int64_t a = static_cast<int64_t>(jd) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  Date r;
  r.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  r.month = static_cast<int>(m + 3 - 12 * (m / 10));
  r.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return r;
}

// Bit null_bit sits in byte null_bit / 8 of the null flags field at position null_bit % 8, so
// null_bit 10 is byte 1, bit 2. If the schema has no null flags field, nothing is null.
bool IsNull(const Schema& schema, const Field& f, const uint8_t* rec) {
  if (f.null_bit < 0) return false;
  const Field* nf = schema.null_flags();
  return nf != nullptr && (rec[nf->offset + f.null_bit / 8] >> (f.null_bit % 8)) & 1;
}

static bool VarlenBit(const Schema& schema, const Field& f, const uint8_t* rec) {
  if (f.varlen_bit < 0) return false;
  const Field* nf = schema.null_flags();
  return nf != nullptr && (rec[nf->offset + f.varlen_bit / 8] >> (f.varlen_bit % 8)) & 1;
}

std::string_view TextBytes(const Schema& schema, const Field& f, const uint8_t* rec) {
  const char* p = reinterpret_cast<const char*>(rec + f.offset);
  size_t n = f.width;
  // With the varlen bit set, the length comes from the last byte, clamped to width - 1: width 10
  // with last byte 3 gives 3 bytes, and 200 gives 9. A varbinary without the bit is its full
  // width; everything else loses trailing blanks and NULs.
  if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) {
    if (VarlenBit(schema, f, rec)) {
      size_t len = static_cast<uint8_t>(p[n - 1]);
      return {p, len < n ? len : n - 1};
    }
    if (f.type == FieldType::kVarbinary) return {p, n};
  }
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
  return {p, n};
}

// True when the field holds bytes followed only by padding. The tail is checked eight bytes at a
// time for spaces. The first word that is not all spaces is rechecked byte by byte from its start,
// and that loop also accepts NULs.
bool TextEquals(const Field& f, const uint8_t* rec, std::string_view bytes) {
  if (bytes.size() > f.width) return false;
  const uint8_t* p = rec + f.offset;
  if (!bytes.empty() && std::memcmp(p, bytes.data(), bytes.size()) != 0) return false;
  size_t i = bytes.size(), n = f.width;
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w != kBlanks) goto slow;
  }
  for (; i < n; ++i)
    if (p[i] != ' ') goto slow;
  return true;
slow:
  for (; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

// Parses an optional sign, digits and an optional point, with blanks or NULs around them. Example:
// -12.50 gives -1250 at scale 2, and 0.00012345 gives 12345 at scale 8 with 5 significant digits.
// Exponents, inner blanks, other text and input with no digit fail, while 1. is accepted.
bool ParseDecimal(std::string_view s, Decimal* out) {
  const char* p = s.data();
  size_t i = 0, n = s.size();
  // Numbers stand right-aligned: skip the leading blanks a word at a time.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (uint64_t w; i + 8 <= n && (std::memcpy(&w, p + i, 8), w == kBlanks);) i += 8;
  while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
  while (n > i && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
  if (i == n) return false;
  bool neg = false;
  if (p[i] == '-' || p[i] == '+') {
    neg = p[i] == '-';
    ++i;
  }
  // Leading zeros are not significant, nor are the zeros right after the point while no other
  // digit came before them. More than 18 significant digits do not fit: false (v may wrap then).
  const char* q = p + i;
  const char* const end = p + n;
  const char* const first = q;
  while (q < end && *q == '0') ++q;
  const char* sig_start = q;
  uint64_t v = 0;
  for (unsigned d; q < end && (d = static_cast<unsigned char>(*q) - '0') < 10; ++q) v = v * 10 + d;
  size_t sig = static_cast<size_t>(q - sig_start);
  bool any = q != first;
  size_t scale = 0;
  if (q < end && *q == '.') {
    const char* frac = ++q;
    if (v == 0)
      while (q < end && *q == '0') ++q;
    sig_start = q;
    for (unsigned d; q < end && (d = static_cast<unsigned char>(*q) - '0') < 10; ++q) v = v * 10 + d;
    sig += static_cast<size_t>(q - sig_start);
    scale = static_cast<size_t>(q - frac);
    any = any || scale > 0;
  }
  if (q != end || !any || sig > 18 || scale > 18) return false;
  out->unscaled = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  out->scale = static_cast<int>(scale);
  return true;
}

bool DecodeDecimal(const Field& f, const uint8_t* rec, Decimal* out) {
  const uint8_t* p = rec + f.offset;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      if (!ParseDecimal(RawBytes(f, rec), out)) return false;
      // The scale is widened to the field's decimals when the product fits: 2 decimals and text 5
      // give 500 at scale 2. On overflow the shorter scale is kept, which still has the same
      // value.
      int want = static_cast<int>(f.decimals);
      if (out->scale < want && want <= 18) {
        int k = want - out->scale;
        int64_t m = kIPow10[k];
        int64_t u = out->unscaled;
        if (u > INT64_MAX / m || u < INT64_MIN / m) return true;  // keep the shorter scale
        out->unscaled = u * m;
        out->scale = want;
      }
      return true;
    }
    case FieldType::kInteger:
      // Binary integers are signed 32-bit values; currency is a signed 64-bit value scaled by
      // 10^4.
      out->unscaled = static_cast<int32_t>(LoadU32(p));
      out->scale = 0;
      return true;
    case FieldType::kCurrency:
      out->unscaled = static_cast<int64_t>(LoadU64(p));
      out->scale = 4;
      return true;
    default:
      return false;
  }
}

bool DecodeDouble(const Field& f, const uint8_t* rec, double* out) {
  const uint8_t* p = rec + f.offset;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      Decimal d;
      if (ParseDecimal(RawBytes(f, rec), &d)) {
        // Below 2^53 both operands are exact, so the quotient is the correctly rounded value.
        *out = static_cast<double>(d.unscaled) / kPow10[d.scale];
        return true;
      }
      // Reached for text that ParseDecimal refuses, such as an exponent. Blanks and the asterisks
      // of an overflowed value give false. strtod reads a NUL-terminated copy of at most 255
      // bytes, and only trailing blanks may follow the number.
      std::string_view raw = RawBytes(f, rec);
      if (IsBlank(raw) || raw.find('*') != std::string_view::npos) return false;
      char buf[256];
      size_t n = raw.size() < sizeof buf - 1 ? raw.size() : sizeof buf - 1;
      std::memcpy(buf, raw.data(), n);
      buf[n] = '\0';
      char* end = nullptr;
      double v = std::strtod(buf, &end);
      while (end && (*end == ' ' || *end == '\0') && end < buf + n) ++end;
      if (end == buf || end != buf + n) return false;
      *out = v;
      return true;
    }
    case FieldType::kInteger:
      *out = static_cast<int32_t>(LoadU32(p));
      return true;
    case FieldType::kCurrency:
      *out = static_cast<double>(static_cast<int64_t>(LoadU64(p))) / 10000.0;
      return true;
    case FieldType::kDouble: {
      if (f.memo) return false;
      uint64_t bits = LoadU64(p);
      std::memcpy(out, &bits, sizeof bits);
      return true;
    }
    default:
      return false;
  }
}

bool DecodeInt64(const Field& f, const uint8_t* rec, int64_t* out) {
  switch (f.type) {
    case FieldType::kInteger:
      *out = static_cast<int32_t>(LoadU32(rec + f.offset));
      return true;
    // Integer division truncates toward zero, so unscaled -15000 gives -1.
    case FieldType::kCurrency:
      *out = static_cast<int64_t>(LoadU64(rec + f.offset)) / 10000;
      return true;
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      Decimal d;
      // This also truncates toward zero: -7.9 is -79 at scale 1 and gives -7. The double fallback
      // must stay below 9.2e18 in magnitude so the cast fits int64.
      if (ParseDecimal(RawBytes(f, rec), &d)) {
        *out = d.unscaled / kIPow10[d.scale];
        return true;
      }
      double v;
      if (!DecodeDouble(f, rec, &v) || !(std::fabs(v) < 9.2e18)) return false;
      *out = static_cast<int64_t>(v);
      return true;
    }
    case FieldType::kDouble: {
      double v;
      if (!DecodeDouble(f, rec, &v) || !(std::fabs(v) < 9.2e18)) return false;
      *out = static_cast<int64_t>(v);
      return true;
    }
    default:
      return false;
  }
}

bool DecodeDate(const Field& f, const uint8_t* rec, Date* out) {
  const uint8_t* p = rec + f.offset;
  if (f.type == FieldType::kDateTime) {
    DateTime dt;
    if (!DecodeDateTime(f, rec, &dt)) return false;
    *out = DateOfJulianDay(dt.julian_day);
    return true;
  }
  if (f.type != FieldType::kDate) return false;
  // Requires eight ASCII digits; a blank field gives false. The day is checked only against 1 to
  // 31, not against the length of the month.
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v[i] = p[i] - '0';
  }
  Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.year == 0) return false;
  *out = d;
  return true;
}

bool DecodeDateTime(const Field& f, const uint8_t* rec, DateTime* out) {
  if (f.type != FieldType::kDateTime) return false;
  const uint8_t* p = rec + f.offset;
  int32_t jd = static_cast<int32_t>(LoadU32(p));
  int32_t ms = static_cast<int32_t>(LoadU32(p + 4));
  if (jd <= 0) return false;  // blank
  out->julian_day = jd;
  out->millis = ms;
  return true;
}

bool DecodeLogical(const Field& f, const uint8_t* rec, bool* out) {
  if (f.type != FieldType::kLogical) return false;
  // Any other byte, such as the blank or '?' of an unknown value, gives false and leaves *out
  // untouched.
  switch (rec[f.offset]) {
    case 'T': case 't': case 'Y': case 'y': *out = true; return true;
    case 'F': case 'f': case 'N': case 'n': *out = false; return true;
    default: return false;
  }
}

bool DecodeMemoBlock(const Field& f, const uint8_t* rec, uint32_t* block) {
  if (!f.memo) return false;
  const uint8_t* p = rec + f.offset;
  if (f.memo_binary_pointer) {
    *block = LoadU32(p);
    return *block != 0;
  }
  // Text pointers are decimal digits, right-aligned after blanks; parsing stops at the first blank
  // after a digit. Any other character, or a value above 2^32 - 1, fails. Zero or no digits also
  // give false.
  uint64_t v = 0;
  bool any = false;
  for (uint32_t i = 0; i < f.width; ++i) {
    uint8_t c = p[i];
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 0xFFFFFFFFu) return false;
    any = true;
  }
  *block = static_cast<uint32_t>(v);
  return any && v != 0;
}

// ---- Encoding ----

void BlankRecord(const Schema& schema, uint8_t* rec) {
  // Text fields start as spaces. The binary types, non-memo doubles, binary memo pointers and the
  // null flags field are zeroed, so every field starts out not null.
  std::memset(rec, ' ', schema.record_length());
  for (const Field& f : schema.fields()) {
    uint8_t* p = rec + f.offset;
    switch (f.type) {
      case FieldType::kInteger: case FieldType::kCurrency: case FieldType::kDateTime:
      case FieldType::kNullFlags: case FieldType::kVarbinary:
        std::memset(p, 0, f.width);
        break;
      case FieldType::kDouble:
        if (!f.memo) std::memset(p, 0, f.width);
        break;
      case FieldType::kMemo: case FieldType::kGeneral: case FieldType::kPicture:
        if (f.memo_binary_pointer) std::memset(p, 0, f.width);
        break;
      default:
        break;
    }
  }
  // This must follow the first loop: EncodeBytes sets varlen bits inside the null flags field,
  // which that loop zeroes.
  for (const Field& f : schema.fields()) {
    if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) EncodeBytes(schema, f, rec, {});
  }
}

void SetNullBit(const Schema& schema, const Field& f, uint8_t* rec, bool null) {
  if (f.null_bit < 0 || schema.null_flags() == nullptr) return;
  uint8_t& b = rec[schema.null_flags()->offset + f.null_bit / 8];
  uint8_t m = static_cast<uint8_t>(1u << (f.null_bit % 8));
  b = null ? (b | m) : (b & ~m);
}

void EncodeBytes(const Schema& schema, const Field& f, uint8_t* rec, std::string_view bytes) {
  uint8_t* p = rec + f.offset;
  size_t w = f.width;
  // Bytes that fill the width, or a field without a varlen bit, are stored fixed-width: truncated,
  // padded with spaces (varchar) or zeros (varbinary), and the bit cleared. Shorter values get
  // zero padding, their length in the last byte and the bit set. Example: width 10 and abc give
  // abc, six zeros and then 3.
  if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary) {
    const Field* nf = schema.null_flags();
    bool have_bit = f.varlen_bit >= 0 && nf != nullptr;
    if (bytes.size() >= w || !have_bit) {
      size_t n = bytes.size() < w ? bytes.size() : w;
      if (n) std::memcpy(p, bytes.data(), n);
      std::memset(p + n, f.type == FieldType::kVarchar ? ' ' : 0, w - n);
      if (have_bit) rec[nf->offset + f.varlen_bit / 8] &= static_cast<uint8_t>(~(1u << (f.varlen_bit % 8)));
      return;
    }
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    std::memset(p + bytes.size(), 0, w - bytes.size());
    p[w - 1] = static_cast<uint8_t>(bytes.size());
    rec[nf->offset + f.varlen_bit / 8] |= static_cast<uint8_t>(1u << (f.varlen_bit % 8));
    return;
  }
  size_t n = bytes.size() < w ? bytes.size() : w;
  if (n) std::memcpy(p, bytes.data(), n);
  std::memset(p + n, ' ', w - n);
}

EncodeResult EncodeDouble(const Field& f, uint8_t* rec, double v) {
  if (!std::isfinite(v)) return EncodeResult::kInvalid;
  uint8_t* p = rec + f.offset;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      int d = static_cast<int>(f.decimals);
      uint64_t mag;
      // RoundScaled covers up to 18 decimals while |v| * 10^decimals stays below 9.2e18; the rest
      // is formatted by snprintf with at most 18 decimals.
      if (d <= 18 && RoundScaled(std::fabs(v), d, &mag)) return WriteScaled(f, rec, v < 0, mag, d);
      // Beyond 63 bits: too wide for any field of up to 20 characters once decimals are there,
      // and for whole numbers plain formatting is exact.
      char buf[400];
      int n = std::snprintf(buf, sizeof buf, "%.*f", d > 18 ? 18 : d, std::fabs(v));
      // When formatting fails or is cut off, width + 1 nines are written; they cannot fit, so the
      // result is asterisks and kOverflow.
      if (n < 0 || n >= static_cast<int>(sizeof buf)) return WriteNumber(f, rec, false, std::string(f.width + 1, '9'), {});
      std::string_view s(buf, static_cast<size_t>(n));
      size_t dot = s.find('.');
      return WriteNumber(f, rec, v < 0, s.substr(0, dot),
                         dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1));
    }
    case FieldType::kInteger: {
      double r = std::round(v);
      if (r < -2147483648.0 || r > 2147483647.0) return EncodeResult::kOverflow;
      StoreU32(p, static_cast<uint32_t>(static_cast<int32_t>(r)));
      return EncodeResult::kOk;
    }
    case FieldType::kCurrency: {
      // Stored as a 64-bit count of ten-thousandths: 1.25 becomes 12500.
      double r = std::round(v * 10000.0);
      if (!(std::fabs(r) < 9.2e18)) return EncodeResult::kOverflow;
      StoreU64(p, static_cast<uint64_t>(static_cast<int64_t>(r)));
      return EncodeResult::kOk;
    }
    case FieldType::kDouble: {
      if (f.memo) return EncodeResult::kInvalid;
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      StoreU64(p, bits);
      return EncodeResult::kOk;
    }
    default:
      return EncodeResult::kInvalid;
  }
}

EncodeResult EncodeInt64(const Field& f, uint8_t* rec, int64_t v) {
  uint8_t* p = rec + f.offset;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      // Unsigned negation handles INT64_MIN. When mag * 10^decimals fits, 42 with 2 decimals
      // becomes 4200 and is written as 42.00; otherwise the digits are written followed by
      // decimals zeros.
      uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      if (f.decimals <= 18 && mag <= static_cast<uint64_t>(INT64_MAX) / static_cast<uint64_t>(kIPow10[f.decimals]))
        return WriteScaled(f, rec, v < 0, mag * static_cast<uint64_t>(kIPow10[f.decimals]), static_cast<int>(f.decimals));
      char digits[24];
      size_t n = Digits(mag, digits);
      std::string frac(f.decimals, '0');
      return WriteNumber(f, rec, v < 0, {digits, n}, frac);
    }
    case FieldType::kInteger:
      if (v < INT32_MIN || v > INT32_MAX) return EncodeResult::kOverflow;
      StoreU32(p, static_cast<uint32_t>(static_cast<int32_t>(v)));
      return EncodeResult::kOk;
    case FieldType::kCurrency:
      if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000) return EncodeResult::kOverflow;
      StoreU64(p, static_cast<uint64_t>(v * 10000));
      return EncodeResult::kOk;
    case FieldType::kDouble:
      return EncodeDouble(f, rec, static_cast<double>(v));
    default:
      return EncodeResult::kInvalid;
  }
}

EncodeResult EncodeDecimal(const Field& f, uint8_t* rec, const Decimal& d) {
  // A scale outside 0 to 18 cannot index the power tables.
  if (d.scale < 0 || d.scale > 18) return EncodeResult::kInvalid;
  switch (f.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      bool neg = d.unscaled < 0;
      uint64_t mag = neg ? 0 - static_cast<uint64_t>(d.unscaled) : static_cast<uint64_t>(d.unscaled);
      int want = static_cast<int>(f.decimals);
      if (d.scale > want) {  // round half away from zero
        // Example: 12.345 (12345 at scale 3) into 2 decimals gives div 10, q 1234 and r 5; since
        // 2r >= 10, q rounds up to 1235, written as 12.35.
        uint64_t div = static_cast<uint64_t>(kIPow10[d.scale - want]);
        uint64_t q = mag / div, r = mag % div;
        if (r * 2 >= div) ++q;
        return WriteScaled(f, rec, neg, q, want);
      }
      // Padding zeros are added as text, so large scales cannot overflow. Example: 0.5 (5 at scale
      // 1) into 3 decimals gives 500, no longer than 3, so the integer part is 0 and the result is
      // 0.500.
      char digits[24];
      size_t n = Digits(mag, digits);
      std::string s(digits, n);
      s.append(static_cast<size_t>(want - d.scale), '0');  // now scaled by 10^want
      std::string int_part, frac_part;
      if (s.size() > static_cast<size_t>(want)) {
        int_part = s.substr(0, s.size() - want);
        frac_part = s.substr(s.size() - want);
      } else {
        int_part = "0";
        frac_part = std::string(want - s.size(), '0') + s;
      }
      return WriteNumber(f, rec, neg, int_part, frac_part);
    }
    case FieldType::kCurrency: {
      if (d.scale <= 4) {
        int64_t m = kIPow10[4 - d.scale];
        if (d.unscaled > INT64_MAX / m || d.unscaled < INT64_MIN / m) return EncodeResult::kOverflow;
        StoreU64(rec + f.offset, static_cast<uint64_t>(d.unscaled * m));
        return EncodeResult::kOk;
      }
      // Truncating division leaves r with the sign of the value, so each sign is tested
      // separately. Example: -1234555 at scale 5 gives q -123455 and r -5, which rounds to
      // -123456, that is -12.3456.
      int64_t div = kIPow10[d.scale - 4];
      int64_t q = d.unscaled / div, r = d.unscaled % div;
      if (r * 2 >= div) ++q;
      if (r * 2 <= -div) --q;
      StoreU64(rec + f.offset, static_cast<uint64_t>(q));
      return EncodeResult::kOk;
    }
    case FieldType::kInteger: {
      // Rounds to a whole number the same way; EncodeInt64 then checks the int32 range.
      int64_t div = kIPow10[d.scale];
      int64_t q = d.unscaled / div, r = d.unscaled % div;
      if (r * 2 >= div) ++q;
      if (r * 2 <= -div) --q;
      return EncodeInt64(f, rec, q);
    }
    default:
      return EncodeDouble(f, rec, static_cast<double>(d.unscaled) / kPow10[d.scale]);
  }
}

EncodeResult EncodeDate(const Field& f, uint8_t* rec, const Date& d) {
  // For a DateTime field the date becomes a Julian day at midnight; a Date field gets eight
  // digits, with buf also holding the NUL that snprintf adds.
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
    return EncodeResult::kInvalid;
  if (f.type == FieldType::kDateTime) return EncodeDateTime(f, rec, DateTime{JulianDay(d), 0});
  if (f.type != FieldType::kDate) return EncodeResult::kInvalid;
  char buf[9];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  std::memcpy(rec + f.offset, buf, 8);
  return EncodeResult::kOk;
}

EncodeResult EncodeDateTime(const Field& f, uint8_t* rec, const DateTime& dt) {
  // A Date field keeps only the date part; a DateTime needs millis within the day, 0 to 86399999.
  if (f.type == FieldType::kDate) return EncodeDate(f, rec, DateOfJulianDay(dt.julian_day));
  if (f.type != FieldType::kDateTime || dt.millis < 0 || dt.millis >= 86400000) return EncodeResult::kInvalid;
  StoreU32(rec + f.offset, static_cast<uint32_t>(dt.julian_day));
  StoreU32(rec + f.offset + 4, static_cast<uint32_t>(dt.millis));
  return EncodeResult::kOk;
}

EncodeResult EncodeLogical(const Field& f, uint8_t* rec, bool v) {
  if (f.type != FieldType::kLogical) return EncodeResult::kInvalid;
  rec[f.offset] = v ? 'T' : 'F';
  return EncodeResult::kOk;
}

EncodeResult EncodeMemoBlock(const Field& f, uint8_t* rec, uint32_t block) {
  // Text pointers are blanked first, and block 0 stays all blank. Other blocks are right-aligned
  // digits: width 10 and 1234 give six blanks, then 1234. More digits than the width give
  // kOverflow and leave the field blank.
  if (!f.memo) return EncodeResult::kInvalid;
  uint8_t* p = rec + f.offset;
  if (IsBinaryMemo(f)) {
    StoreU32(p, block);
    return EncodeResult::kOk;
  }
  std::memset(p, ' ', f.width);
  if (block == 0) return EncodeResult::kOk;
  char digits[24];
  size_t n = Digits(block, digits);
  if (n > f.width) return EncodeResult::kOverflow;
  std::memcpy(p + f.width - n, digits, n);
  return EncodeResult::kOk;
}

}  // namespace pendrel::dbf
