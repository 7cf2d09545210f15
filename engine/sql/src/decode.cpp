/*
 * Maps each DBF field letter to an SQL type and turns a field's raw record bytes into a Value.
 * DecodeField dispatches on the letter. C fields go to the inline DecodeCharacter. N fields try
 * FastNumeric before the general dbf decoder and are then rescaled to the field's own scale. Text
 * that needs no conversion points into the record; converted text and built strings live in the
 * arena.
 */
#include "decode.h"

#include <cstdint>
#include <cstdio>

namespace pendrel::sql {

SqlType FieldType(const FieldDesc& f) {
  switch (f.type) {
    case 'C':
    case 'V': return {Kind::kText, f.length, 0};
    // The scale is capped at 18 because decimals are held as 64-bit scaled integers; DecodeField
    // applies the same cap, so type and value agree.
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

// Only spaces and zero bytes count as blank; a width of zero is blank.
bool IsBlank(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != 0) return false;
  return true;
}

// A N field as a scaled integer at the field's own scale: more fraction digits than it declares are
// cut. Blank reads as 0; asterisks, junk and numbers beyond 18 digits give NULL.
void DecodeNumeric(const dbf::Field& df, int scale, const uint8_t* rec, Value* out) {
  // The fast reader is tried only when the stored type is numeric; everything it refuses goes to
  // the general decoder.
  if (df.type == dbf::FieldType::kNumeric &&
      FastNumeric(rec + df.offset, df.width, static_cast<int>(df.decimals), scale, out))
    return;
  dbf::Decimal d;
  if (!dbf::DecodeDecimal(df, rec, &d)) {
    if (IsBlank(rec + df.offset, df.width)) out->SetDecimal(0, scale);
    else out->SetNull();
    return;
  }
  int64_t v = d.unscaled;
  // Narrowing truncates toward zero: a stored 12.345 at scale 2 gives 12345 / 10 = 1234, read as
  // 12.34, and -12.345 gives -1234.
  if (d.scale > scale) {
    v /= Pow10(d.scale - scale);
  } else if (d.scale < scale) {
    int64_t m = Pow10(scale - d.scale);
    // Widening multiplies, so overflow is checked first and gives NULL instead of wrapping; from
    // scale 0 to 18 the factor is 10^18, so any value beyond 9 overflows.
    if (v > INT64_MAX / m || v < INT64_MIN / m) {
      out->SetNull();
      return;
    }
    v *= m;
  }
  out->SetDecimal(v, scale);
}

}  // namespace

void DecodeField(const dbf::Schema& schema, const FieldDesc& f, const uint8_t* rec, const dbf::Utf8Table& cp,
                 Arena* arena, Value* out) {
  const dbf::Field& df = schema.field(static_cast<size_t>(f.index));
  switch (f.type) {
    case 'C':
    case 'V': {
      // Only true Character fields take the word-at-a-time path; other text is located by
      // dbf::TextBytes.
      if (df.type == dbf::FieldType::kCharacter) {
        DecodeCharacter(rec + df.offset, df.width, cp, arena, out);
        return;
      }
      std::string_view b = dbf::TextBytes(schema, df, rec);
      const auto* p = reinterpret_cast<const uint8_t*>(b.data());
      const size_t len = b.size();
      bool ascii = true;
      // Any byte at or above 0x80, or any zero byte, sends the whole text through cp.
      for (size_t i = 0; i < len; ++i)
        if (p[i] >= 0x80 || p[i] == 0) {
          ascii = false;
          break;
        }
      if (ascii) {
        out->SetText(b);
      } else {
        // Each input byte can grow to at most four UTF-8 bytes, so len * 4 covers the worst case;
        // Commit keeps only the length Decode returns.
        char* d = arena->Reserve(len * 4);
        out->SetText(arena->Commit(cp.Decode(p, len, d)));
      }
      return;
    }
    case 'N': DecodeNumeric(df, f.decimals > 18 ? 18 : f.decimals, rec, out); return;
    case 'F': {
      double d;
      // A blank F field reads as 0, and unreadable text reads as NULL.
      if (dbf::DecodeDouble(df, rec, &d)) out->SetDouble(d);
      else if (IsBlank(rec + df.offset, df.width)) out->SetDouble(0);
      else out->SetNull();
      return;
    }
    case 'B': {
      double d;
      if (dbf::DecodeDouble(df, rec, &d)) out->SetDouble(d);
      else out->SetNull();  // a dBase binary memo
      return;
    }
    case 'I':
    case 'Y': {
      dbf::Decimal d;
      dbf::DecodeDecimal(df, rec, &d);
      out->SetDecimal(d.unscaled, d.scale);
      return;
    }
    case 'D': {
      dbf::Date d;
      // Blank or unreadable dates read as the empty date.
      out->SetDate(dbf::DecodeDate(df, rec, &d) && IsValidDate(d.year, d.month, d.day)
                       ? DaysFromCivil(d.year, d.month, d.day)
                       : 0);
      return;
    }
    case 'T': {
      dbf::DateTime dt;
      if (!dbf::DecodeDateTime(df, rec, &dt)) {
        out->SetText("");
        return;
      }
      dbf::Date d = dbf::DateOfJulianDay(dt.julian_day);
      // Milliseconds are rounded to the nearest second: 3599500 gives s = 3600, which prints as
      // 01:00:00.
      int64_t s = (static_cast<int64_t>(dt.millis) + 500) / 1000;
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                    static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
      // buf lives on the stack, so the text is copied into the arena to outlive this call.
      out->SetText(arena->Copy(buf));
      return;
    }
    case 'L': {
      bool b;
      // '?' is the stored unknown mark and reads as NULL; any other unreadable byte reads as
      // false.
      if (dbf::DecodeLogical(df, rec, &b)) out->SetBool(b);
      else if (rec[df.offset] == '?') out->SetNull();
      else out->SetBool(false);  // blank
      return;
    }
    default: out->SetNull(); return;
  }
}

}  // namespace pendrel::sql
