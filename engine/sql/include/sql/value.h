// Values and static types of the SQL engine.
//
// A Value is NULL or one of: logical, exact decimal (a 64-bit integer with a scale of 0..18), double,
// text (UTF-8) or date (a day number; 0 is the empty date, which sorts before every real date).
// Every expression has a static SqlType fixed at bind time, so all values of a column share one kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::sql {

enum class Kind : uint8_t { kNull = 0, kBool, kDecimal, kDouble, kText, kDate };

std::string_view KindName(Kind k);

struct SqlType {
  Kind kind = Kind::kNull;
  int width = 0;  // display width: characters of text, digits of numbers
  int scale = 0;  // decimals of an exact decimal or a double's display decimals
};

// Text values do not own their bytes: they point into a table's mapped file or into an Arena of the
// statement, both of which live as long as the statement's results. Values are therefore trivially
// copyable, 16 bytes each.
struct Value {
  Kind kind = Kind::kNull;
  uint8_t scale = 0;  // kDecimal only
  uint32_t len = 0;   // kText: bytes at p
  union {
    int64_t i = 0;    // kDecimal (scaled), kBool (0/1), kDate (day number, 0 = empty)
    double d;         // kDouble
    const char* p;    // kText
  };

  bool is_null() const { return kind == Kind::kNull; }
  std::string_view str() const { return kind == Kind::kText ? std::string_view(p, len) : std::string_view(); }
  void SetNull() { kind = Kind::kNull; }
  void SetBool(bool b) { kind = Kind::kBool; i = b ? 1 : 0; }
  void SetDecimal(int64_t v, int sc) { kind = Kind::kDecimal; i = v; scale = static_cast<uint8_t>(sc); }
  void SetDouble(double v) { kind = Kind::kDouble; d = v; }
  void SetDate(int64_t day) { kind = Kind::kDate; i = day; }
  // Points at t, which must outlive the value (a literal, a mapped file, an arena).
  void SetText(std::string_view t) {
    kind = Kind::kText;
    p = t.data();
    len = static_cast<uint32_t>(t.size());
  }

  static Value Null() { return {}; }
  static Value Bool(bool b) { Value v; v.SetBool(b); return v; }
  static Value Decimal(int64_t x, int sc) { Value v; v.SetDecimal(x, sc); return v; }
  static Value Double(double x) { Value v; v.SetDouble(x); return v; }
  static Value Date(int64_t day) { Value v; v.SetDate(day); return v; }
  static Value Text(std::string_view t) { Value v; v.SetText(t); return v; }
};

// Bump allocator for the bytes of text values; never frees before it is destroyed.
class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Room for n bytes; call Commit with the bytes used before the next Reserve.
  char* Reserve(size_t n) {
    if (n > left_) Grow(n);
    return cur_;
  }
  std::string_view Commit(size_t used) {
    std::string_view r(cur_, used);
    cur_ += used;
    left_ -= used;
    return r;
  }
  std::string_view Copy(std::string_view s) {
    char* d = Reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) d[k] = s[k];
    return Commit(s.size());
  }
  size_t bytes() const { return total_; }

 private:
  void Grow(size_t n);
  struct Block {
    char* p;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* cur_ = nullptr;
  size_t left_ = 0, total_ = 0;
};

using Row = std::vector<Value>;

// Powers of ten up to 10^18.
int64_t Pow10(int n);

// Numeric value of a decimal or double as a double.
double AsDouble(const Value& v);

// Rescales a decimal to `scale` (rounding half away from zero when the scale shrinks). False on overflow.
bool Rescale(int64_t v, int from, int to, int64_t* out);

// Three-way comparison of two non-NULL values of comparable kinds (decimals of any scale, decimal with
// double, text, dates, logicals). Texts compare byte-wise.
int Compare(const Value& a, const Value& b);

// Appends a byte encoding of v such that equal values (in the sense of Compare) encode equally. Used as
// hash keys for joins, grouping and DISTINCT. NULL encodes as its own tag.
void EncodeKey(const Value& v, std::string* out);

// Days since the civil epoch used by dates; valid for years 1..9999.
int64_t DaysFromCivil(int y, int m, int d);
void CivilFromDays(int64_t day, int* y, int* m, int* d);
bool IsValidDate(int y, int m, int d);

// Text form used by tests, EXPLAIN and the C interface: decimals with their scale ("12.50"), dates as
// yyyy-mm-dd (empty date: ""), logicals "T"/"F", NULL as "NULL".
std::string ToDisplay(const Value& v);

// Formats a decimal: FormatDecimal(1250, 2) == "12.50".
std::string FormatDecimal(int64_t v, int scale);

}  // namespace pendrel::sql
