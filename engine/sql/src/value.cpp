/*
 * Defines the engine's scalar values: naming, ordering and key encoding, exact rescaling of
 * scaled-integer decimals, conversion between civil dates and biased day numbers, and display
 * text, plus growth of the text arena that statement rows point into. A decimal is an int64 with a
 * decimal scale, a date is a day count where 0 is the empty date, and text is a pointer and
 * length. Compare and EncodeKey agree on equality for decimals of different scale, so sorting and
 * key grouping treat 1.5 and 1.50 alike.
 */
#include "sql/value.h"

#include "sql/block_cache.h"

#include "dbf/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace pendrel::sql {

namespace {
constexpr int64_t kDayBias = 800000;  // keeps every real date of years 1..9999 above 0 (the empty date)
}

// A kind outside the switch falls through to "?".
std::string_view KindName(Kind k) {
  switch (k) {
    case Kind::kNull: return "null";
    case Kind::kBool: return "logical";
    case Kind::kDecimal: return "numeric";
    case Kind::kDouble: return "double";
    case Kind::kText: return "text";
    case Kind::kDate: return "date";
  }
  return "?";
}

// A block is at least 64 KiB, or n when larger; once the arena holds over 1 MiB each new block is
// at least 1 MiB. The block's usable size is what CacheAlloc reports in got, which may differ from
// the size asked for.
void Arena::Grow(size_t n) {
  size_t size = n > (64u << 10) ? n : (64u << 10);
  if (total_ > (1u << 20) && size < (1u << 20)) size = 1u << 20;
  size_t got = 0;
  char* p = static_cast<char*>(CacheAlloc(size, &got));
  blocks_.push_back({p, got});
  cur_ = p;
  left_ = got;
  total_ += got;
}

// Each block goes back with the size CacheAlloc reported for it.
Arena::~Arena() {
  for (const Block& b : blocks_) CacheFree(b.p, b.size);
}

// Negative exponents give 1 and exponents above 18 give 10^18, so the table index stays within
// 0..18.
int64_t Pow10(int n) {
  if (n < 0) return 1;
  if (n > 18) n = 18;
  return dbf::kPow10Int[n];
}

// Bool and date give their raw integer; text and null give 0.
double AsDouble(const Value& v) {
  switch (v.kind) {
    case Kind::kDecimal: return static_cast<double>(v.i) / static_cast<double>(Pow10(v.scale));
    case Kind::kDouble: return v.d;
    case Kind::kBool:
    case Kind::kDate: return static_cast<double>(v.i);
    default: return 0;
  }
}

// Widening multiplies in 128 bits and fails only when the result leaves int64. Narrowing rounds
// half away from zero: 12350 from scale 3 to 1 has p=100, q=123, rem=50, so the result is 124;
// -12350 gives -124; 12345 gives 123.
bool Rescale(int64_t v, int from, int to, int64_t* out) {
  if (from == to) {
    *out = v;
    return true;
  }
  if (to > from) {
    __int128 r = static_cast<__int128>(v) * Pow10(to - from);
    if (r > INT64_MAX || r < INT64_MIN) return false;
    *out = static_cast<int64_t>(r);
    return true;
  }
  int64_t p = Pow10(from - to);
  int64_t q = v / p, rem = v % p;
  if (rem * 2 >= p) ++q;
  if (rem * 2 <= -p) --q;
  *out = q;
  return true;
}

static int Cmp128(__int128 a, __int128 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Two decimals compare exactly at the larger scale: 15 at scale 1 and 150 at scale 2 both become
// 150 and are equal. A decimal against a double compares as doubles. Otherwise different kinds
// order by their enum value, and equal non-text kinds by i.
int Compare(const Value& a, const Value& b) {
  if (a.kind == Kind::kDecimal && b.kind == Kind::kDecimal) {
    if (a.scale == b.scale) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    int s = a.scale > b.scale ? a.scale : b.scale;
    __int128 x = static_cast<__int128>(a.i) * Pow10(s - a.scale);
    __int128 y = static_cast<__int128>(b.i) * Pow10(s - b.scale);
    return Cmp128(x, y);
  }
  if ((a.kind == Kind::kDecimal || a.kind == Kind::kDouble) &&
      (b.kind == Kind::kDecimal || b.kind == Kind::kDouble)) {
    double x = AsDouble(a), y = AsDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.kind == Kind::kText && b.kind == Kind::kText) {
    int c = a.str().compare(b.str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
}

// Writes the kind byte, then a payload that makes equal values encode alike.
void EncodeKey(const Value& v, std::string* out) {
  out->push_back(static_cast<char>(v.kind));
  switch (v.kind) {
    case Kind::kNull: return;
    case Kind::kText:
      out->append(v.p, v.len);
      out->push_back('\0');  // text holds no NUL, so this ends it unambiguously
      return;
    case Kind::kDecimal: {
      int64_t x = v.i;
      int s = v.scale;
      // Drops trailing zeros so 150 at scale 2 encodes as 15 at scale 1, the same key as 1.5.
      while (s > 0 && x % 10 == 0) {
        x /= 10;
        --s;
      }
      out->push_back(static_cast<char>(s));
      out->append(reinterpret_cast<const char*>(&x), sizeof x);
      return;
    }
    case Kind::kDouble: {
      double d = v.d == 0 ? 0.0 : v.d;  // -0 == 0
      out->append(reinterpret_cast<const char*>(&d), sizeof d);
      return;
    }
    default: out->append(reinterpret_cast<const char*>(&v.i), sizeof v.i); return;
  }
}

// Counts days in 400-year eras of years starting in March, so a leap day is the last day of its
// year, then adds kDayBias.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + kDayBias;
}

// Inverse of DaysFromCivil: removes the bias, then splits the day count into era, year of era and
// March-based day of year.
void CivilFromDays(int64_t z, int* yy, int* mm, int* dd) {
  z -= kDayBias;
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *yy = static_cast<int>(y + (m <= 2));
  *mm = static_cast<int>(m);
  *dd = static_cast<int>(d);
}

// Years 1..9999 only; February has 29 days in Gregorian leap years.
bool IsValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int md = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) md = 29;
  return d <= md;
}

// Negates in unsigned arithmetic so INT64_MIN has a magnitude. Example: -5 at scale 2 gives digits
// "5", padded to "005", then "0.05", then "-0.05".
std::string FormatDecimal(int64_t v, int scale) {
  bool neg = v < 0;
  uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(u);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale)
      digits.insert(0, static_cast<size_t>(scale + 1 - static_cast<int>(digits.size())), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), 1, '.');
  }
  if (neg) digits.insert(0, 1, '-');
  return digits;
}

std::string ToDisplay(const Value& v) {
  switch (v.kind) {
    case Kind::kNull: return "NULL";
    case Kind::kBool: return v.i ? "T" : "F";
    case Kind::kDecimal: return FormatDecimal(v.i, v.scale);
    case Kind::kDouble: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.10g", v.d);
      return buf;
    }
    case Kind::kText: return std::string(v.str());
    case Kind::kDate: {
      // Day 0 is the empty date and shows as empty text.
      if (v.i == 0) return "";
      int y, m, d;
      CivilFromDays(v.i, &y, &m, &d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    }
  }
  return "";
}

}  // namespace pendrel::sql
