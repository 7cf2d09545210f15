// Decoding and encoding of single field values on raw record bytes.
//
// `rec` always points at the start of a record (its deletion byte); the field's offset is added here.
// Decoders never read outside [rec + offset, rec + offset + width) and the _NullFlags bytes, which
// the reader has checked against the record length. They answer false for "no value": a blank or
// unparsable number, a blank date, a logical '?', a null. Text is code-page bytes here; conversion
// to UTF-8 is Table's work.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbf/schema.h"

namespace pendrel::dbf {

// 10^n for n = 0..18: the scales an exact decimal of a numeric field can take.
inline constexpr int64_t kPow10Int[19] = {1LL,
                                          10LL,
                                          100LL,
                                          1000LL,
                                          10000LL,
                                          100000LL,
                                          1000000LL,
                                          10000000LL,
                                          100000000LL,
                                          1000000000LL,
                                          10000000000LL,
                                          100000000000LL,
                                          1000000000000LL,
                                          10000000000000LL,
                                          100000000000000LL,
                                          1000000000000000LL,
                                          10000000000000000LL,
                                          100000000000000000LL,
                                          1000000000000000000LL};

struct Decimal {
  int64_t unscaled = 0;
  int scale = 0;  // value = unscaled / 10^scale
};

struct Date {
  int year = 0, month = 0, day = 0;
};

struct DateTime {
  int32_t julian_day = 0;  // days of the Julian day count (2440588 = 1970-01-01)
  int32_t millis = 0;      // milliseconds since midnight
};

int32_t JulianDay(const Date& d);
Date DateOfJulianDay(int32_t jd);

inline std::string_view RawBytes(const Field& f, const uint8_t* rec) {
  return {reinterpret_cast<const char*>(rec + f.offset), f.width};
}

// True when the field's bit in _NullFlags is set.
bool IsNull(const Schema& schema, const Field& f, const uint8_t* rec);

// C, V, Q and the ASCII forms of N/F/D/L: the stored bytes without trailing blanks (and NULs); for
// V and Q, the length byte decides when its bit is set.
std::string_view TextBytes(const Schema& schema, const Field& f, const uint8_t* rec);

// C: true when the stored text, trailing blanks ignored, equals `bytes` (code-page bytes). Cheaper
// than TextBytes + compare on a scan.
bool TextEquals(const Field& f, const uint8_t* rec, std::string_view bytes);

// N and F: the exact number. scale is at least the field's decimals (more when the text holds more
// fraction digits). False for blank, asterisks, text that is no number, or more than 18 digits.
// I and Y decode too (scale 0 and 4).
bool DecodeDecimal(const Field& f, const uint8_t* rec, Decimal* out);
// N, F (exact conversion of the decimal, else strtod), I, B, Y.
bool DecodeDouble(const Field& f, const uint8_t* rec, double* out);
// I, Y (whole units, cut), N/F (fraction cut toward zero).
bool DecodeInt64(const Field& f, const uint8_t* rec, int64_t* out);
// D; T gives its date part.
bool DecodeDate(const Field& f, const uint8_t* rec, Date* out);
bool DecodeDateTime(const Field& f, const uint8_t* rec, DateTime* out);
bool DecodeLogical(const Field& f, const uint8_t* rec, bool* out);
// M, G, P (and B in dBase tables): the memo block number; false when the field holds none.
bool DecodeMemoBlock(const Field& f, const uint8_t* rec, uint32_t* block);

// Parses decimal text "  -12.345" into a Decimal; false unless the whole (trimmed) text is a number.
bool ParseDecimal(std::string_view text, Decimal* out);

// ---- Encoding (into a record buffer of the schema's record length) ----

// Fills a new record: live flag, blanks in text-like fields, zeros in binary ones, nulls cleared.
void BlankRecord(const Schema& schema, uint8_t* rec);
void SetNullBit(const Schema& schema, const Field& f, uint8_t* rec, bool null);

// Stores already-converted bytes: cut to the width, blank-filled (C) or length-marked (V/Q).
void EncodeBytes(const Schema& schema, const Field& f, uint8_t* rec, std::string_view bytes);

// The outcome of a numeric store: kOverflow means the field got asterisks (N/F) or could not
// hold the value (I, Y); the record is still written.
enum class EncodeResult { kOk, kOverflow, kInvalid };

// N/F: right-aligned with the field's decimals, rounded half away from zero; too wide: asterisks.
// I: rounded to an integer; Y: to 4 decimals; B: as is. NaN and infinities are kInvalid.
EncodeResult EncodeDouble(const Field& f, uint8_t* rec, double v);
EncodeResult EncodeInt64(const Field& f, uint8_t* rec, int64_t v);
EncodeResult EncodeDecimal(const Field& f, uint8_t* rec, const Decimal& d);
EncodeResult EncodeDate(const Field& f, uint8_t* rec, const Date& d);
EncodeResult EncodeDateTime(const Field& f, uint8_t* rec, const DateTime& dt);
EncodeResult EncodeLogical(const Field& f, uint8_t* rec, bool v);
EncodeResult EncodeMemoBlock(const Field& f, uint8_t* rec, uint32_t block);

}  // namespace pendrel::dbf
