/*
 * Implements scalar functions, CAST, subquery predicates and date parsing for expression
 * evaluation. EvalFunction and EvalSubquery take an Expr and row like Eval and evaluate their own
 * arguments through Eval, so nested expressions recurse back here, and conversions go through
 * CastValue. Errors are recorded with ctx.Fail and the result set to NULL rather than returned;
 * computed text is copied into ctx.arena so it outlives the local buffers that built it.
 */
#include "functions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pendrel::sql {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter plus
// one ASCII letter is 3 bytes and 2 characters.
size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

// Byte offset of character number `chars` (0-based) in s, or s.size().
size_t Utf8Offset(std::string_view s, int64_t chars) {
  // Each step passes one lead byte and its continuation bytes; asking for more characters than s
  // holds stops at s.size(), which callers rely on to clamp lengths.
  size_t i = 0;
  while (i < s.size() && chars > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --chars;
  }
  return i;
}

// Upper/lower case over ASCII and the Latin-1 letters (U+00C0..U+00FE), which covers Portuguese.
std::string ChangeCase(std::string_view s, bool upper) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      r.push_back(static_cast<char>(upper ? std::toupper(c) : std::tolower(c)));
    } else if (c == 0xC3 && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      unsigned cp = 0xC0 + (d & 0x3F);
      if (upper && cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 0x20;
      else if (!upper && cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
      r.push_back(static_cast<char>(0xC3));
      r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      ++i;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Truncates toward zero: a decimal with i = 275 and scale 2 gives 2, and -2.75 gives -2.
int64_t IntArg(const Value& v) {
  if (v.kind == Kind::kDecimal) return v.i / Pow10(v.scale);
  return static_cast<int64_t>(AsDouble(v));
}

}  // namespace

void EvalFunction(const Expr& e, const Value* row, ExecContext& ctx, Value* out) {
  // CURDATE and NOW take no arguments and read values fixed on the context, so every row of a
  // statement sees the same date and time.
  if (e.fn == Fn::kCurdate) {
    out->SetDate(ctx.today);
    return;
  }
  if (e.fn == Fn::kNow) {
    out->SetText(ctx.arena->Copy(ctx.now));
    return;
  }
  // Arguments are evaluated left to right, stopping at the first non-NULL one, which is cast to
  // the call's bound type; all NULL gives NULL.
  if (e.fn == Fn::kCoalesce) {
    for (const auto& a : e.args) {
      Value t;
      const Value& v = Eval(*a, row, ctx, t);
      if (!v.is_null()) {
        CastValue(v, e.type, ctx, out);
        return;
      }
    }
    out->SetNull();
    return;
  }
  Value t0, t1, t2;
  const Value& a = Eval(*e.args[0], row, ctx, t0);
  const Value* b = e.args.size() > 1 ? &Eval(*e.args[1], row, ctx, t1) : nullptr;
  const Value* c = e.args.size() > 2 ? &Eval(*e.args[2], row, ctx, t2) : nullptr;
  // Any NULL argument makes the whole call NULL before any function-specific work.
  if (a.is_null() || (b && b->is_null()) || (c && c->is_null())) {
    out->SetNull();
    return;
  }
  switch (e.fn) {
    case Fn::kUpper:
    case Fn::kLower: {
      // ChangeCase builds a local string, so its result is copied into the arena; TRIM, SUBSTRING,
      // LEFT and RIGHT instead return slices of the argument's own bytes.
      std::string r = ChangeCase(a.str(), e.fn == Fn::kUpper);
      out->SetText(ctx.arena->Copy(r));
      return;
    }
    case Fn::kTrim:
    case Fn::kLtrim:
    case Fn::kRtrim: {
      std::string_view s = a.str();
      size_t bgn = 0, end = s.size();
      if (e.fn != Fn::kRtrim)
        while (bgn < end && IsBlank(s[bgn])) ++bgn;
      if (e.fn != Fn::kLtrim)
        while (end > bgn && IsBlank(s[end - 1])) --end;
      out->SetText(s.substr(bgn, end - bgn));  // a part of the input's bytes
      return;
    }
    case Fn::kSubstring: {
      std::string_view s = a.str();
      int64_t start = IntArg(*b);
      // Without a length argument the length is large enough to run to the end of the string.
      int64_t len = c ? IntArg(*c) : INT64_MAX / 4;
      // Positions before 1 shorten the length, as in standard SQL.
      if (start < 1) {
        // Example: SUBSTRING('abcdef', -1, 3) gives len = 3 + (-1 - 1) = 1 and start = 1, so the
        // result is 'a'.
        len += start - 1;
        start = 1;
      }
      if (len <= 0) {
        out->SetText("");
        return;
      }
      size_t from = Utf8Offset(s, start - 1);
      size_t to = from + Utf8Offset(s.substr(from), len);
      out->SetText(s.substr(from, to - from));
      return;
    }
    case Fn::kLeft:
    case Fn::kRight: {
      std::string_view s = a.str();
      int64_t n = IntArg(*b);
      if (n <= 0) {
        out->SetText("");
        return;
      }
      if (e.fn == Fn::kLeft) {
        out->SetText(s.substr(0, Utf8Offset(s, n)));
      } else {
        int64_t total = static_cast<int64_t>(Utf8Length(s));
        // Keeps the last n characters: for 5 characters and n = 2 it starts at character index 3;
        // n at or above the length keeps everything.
        out->SetText(s.substr(Utf8Offset(s, total > n ? total - n : 0)));
      }
      return;
    }
    case Fn::kLength: out->SetDecimal(static_cast<int64_t>(Utf8Length(a.str())), 0); return;
    case Fn::kRound: {
      int64_t n = b ? IntArg(*b) : 0;
      if (a.kind == Kind::kDecimal) {
        int to = static_cast<int>(n < 0 ? 0 : (n > a.scale ? a.scale : n));
        int64_t r;
        Rescale(a.i, a.scale, to, &r);
        if (n < 0) {  // ROUND(x, -k): to tens, hundreds...
          int64_t p = Pow10(static_cast<int>(-n));
          int64_t q = r / p, rem = r % p;
          // Rounds half away from zero at the 10^-n position: with r = 1250 and n = -2, q = 12 and
          // rem = 50, and 100 >= 100 so q becomes 13 and r = 1300; the next test mirrors this for
          // negative remainders.
          if (rem * 2 >= p) ++q;
          if (rem * 2 <= -p) --q;
          r = q * p;
        }
        int64_t back;
        if (!Rescale(r, to, e.type.scale, &back)) back = r;
        out->SetDecimal(back, e.type.scale);
      } else {
        double p = std::pow(10.0, static_cast<double>(n));
        double x = AsDouble(a) * p;
        out->SetDouble(std::round(x) / p);
      }
      return;
    }
    case Fn::kAbs:
      if (a.kind == Kind::kDecimal) out->SetDecimal(a.i < 0 ? -a.i : a.i, a.scale);
      else out->SetDouble(std::fabs(AsDouble(a)));
      return;
    case Fn::kYear:
    case Fn::kMonth:
    case Fn::kDay: {
      if (a.i == 0) {  // the empty date has no parts
        out->SetNull();
        return;
      }
      int y, m, d;
      CivilFromDays(a.i, &y, &m, &d);
      out->SetDecimal(e.fn == Fn::kYear ? y : e.fn == Fn::kMonth ? m : d, 0);
      return;
    }
    default: break;
  }
  out->SetNull();
}

void CastValue(const Value& v, const SqlType& t, ExecContext& ctx, Value* out) {
  // A NULL value or a cast to the NULL type gives NULL whatever the other side.
  if (v.is_null() || t.kind == Kind::kNull) {
    out->SetNull();
    return;
  }
  switch (t.kind) {
    case Kind::kText:
      if (v.kind == Kind::kText) {
        if (out != &v) *out = v;
      } else {
        out->SetText(ctx.arena->Copy(ToDisplay(v)));
      }
      return;
    case Kind::kDecimal:
      if (v.kind == Kind::kDecimal) {
        int64_t r;
        if (!Rescale(v.i, v.scale, t.scale, &r)) {
          ctx.Fail(Status::InvalidInput("numeric overflow in conversion"));
          out->SetNull();
          return;
        }
        out->SetDecimal(r, t.scale);
      } else if (v.kind == Kind::kDouble) {
        // Scales then rounds, so 2.5 to scale 0 gives 3; the negated comparison also rejects NaN,
        // since any comparison with NaN is false.
        double x = std::round(v.d * static_cast<double>(Pow10(t.scale)));
        if (!(std::fabs(x) < 9.2e18)) {
          ctx.Fail(Status::InvalidInput("numeric overflow in conversion"));
          out->SetNull();
          return;
        }
        out->SetDecimal(static_cast<int64_t>(x), t.scale);
      } else if (v.kind == Kind::kText) {
        std::string text(v.str());
        const char* s = text.c_str();
        char* end = nullptr;
        // Trailing spaces are allowed after the number; nothing parsed or any other trailing byte
        // is an error, so '12 ' converts and '12x' fails. The double is then cast again to apply
        // the target scale and overflow check.
        double x = std::strtod(s, &end);
        while (end && *end == ' ') ++end;
        if (end == s || (end && *end != '\0')) {
          ctx.Fail(Status::InvalidInput("cannot convert '" + text.substr(0, 40) + "' to a number"));
          out->SetNull();
          return;
        }
        Value d = Value::Double(x);
        CastValue(d, t, ctx, out);
      } else if (v.kind == Kind::kBool) {
        out->SetDecimal(v.i * Pow10(t.scale), t.scale);
      } else {
        ctx.Fail(Status::InvalidInput("cannot convert a date to a number"));
        out->SetNull();
      }
      return;
    case Kind::kDouble:
      if (v.kind == Kind::kDecimal || v.kind == Kind::kDouble || v.kind == Kind::kBool) {
        out->SetDouble(AsDouble(v));
      } else if (v.kind == Kind::kText) {
        Value d;
        // The decimal cast only validates the text and reports the same error; the double itself
        // comes from a second strtod.
        CastValue(v, SqlType{Kind::kDecimal, 0, 0}, ctx, &d);
        std::string text(v.str());
        out->SetDouble(ctx.ok() ? std::strtod(text.c_str(), nullptr) : 0);
        if (!ctx.ok()) out->SetNull();
      } else {
        ctx.Fail(Status::InvalidInput("cannot convert a date to a number"));
        out->SetNull();
      }
      return;
    case Kind::kDate:
      if (v.kind == Kind::kDate) {
        out->SetDate(v.i);
      } else if (v.kind == Kind::kText) {
        int64_t day;
        // Empty text becomes day 0, which YEAR, MONTH and DAY treat as the empty date and answer
        // with NULL.
        if (v.len == 0) {
          out->SetDate(0);
        } else if (ParseDate(v.str(), "yyyy-mm-dd", &day)) {
          out->SetDate(day);
        } else {
          ctx.Fail(Status::InvalidInput("cannot convert '" + std::string(v.str().substr(0, 40)) + "' to a date"));
          out->SetNull();
        }
      } else {
        ctx.Fail(Status::InvalidInput("cannot convert a number to a date"));
        out->SetNull();
      }
      return;
    // Only single-character text converts to a logical, one of TtYy1 for true or FfNn0 for false;
    // anything longer, including 'true', is an error.
    case Kind::kBool:
      if (v.kind == Kind::kBool) out->SetBool(v.i != 0);
      else if (v.kind == Kind::kDecimal || v.kind == Kind::kDouble) out->SetBool(AsDouble(v) != 0);
      else if (v.kind == Kind::kText && v.len == 1 && std::string_view("TtYy1").find(v.p[0]) != std::string_view::npos) out->SetBool(true);
      else if (v.kind == Kind::kText && v.len == 1 && std::string_view("FfNn0").find(v.p[0]) != std::string_view::npos) out->SetBool(false);
      else {
        ctx.Fail(Status::InvalidInput("cannot convert to a logical"));
        out->SetNull();
      }
      return;
    case Kind::kNull: out->SetNull(); return;
  }
}

void EvalSubquery(const Expr& e, const Value* row, ExecContext& ctx, Value* out) {
  Subquery& sq = *e.sub;
  // An uncorrelated subquery runs once and its results stay cached in sq; a correlated one reruns
  // on every call, since its rows depend on the current outer row.
  if (sq.correlated || !sq.filled) {
    sq.scalar.SetNull();
    sq.keys.clear();
    sq.has_null = false;
    sq.any = false;
    // The current row is pushed so kOuter references inside the plan can reach it, and popped on
    // both the failure and normal paths to keep outer matched to nesting.
    ctx.outer.push_back(row);
    Status st = sq.plan->Open(ctx);
    if (!st.ok()) {
      ctx.outer.pop_back();
      ctx.Fail(st);
      out->SetNull();
      return;
    }
    Row r(static_cast<size_t>(sq.plan->width));
    int64_t n = 0;
    while (sq.plan->Next(ctx, r)) {
      ++n;
      sq.any = true;
      // EXISTS needs only one row; IN collects each non-NULL first column as an encoded key and
      // records whether any was NULL.
      if (e.op == Op::kExists) break;
      if (e.op == Op::kScalarQuery) {
        if (n > 1) {
          ctx.Fail(Status::InvalidInput("a scalar subquery returned more than one row"));
          break;
        }
        sq.scalar = r[0];
      } else if (r[0].is_null()) {
        sq.has_null = true;
      } else {
        std::string k;
        EncodeKey(r[0], &k);
        sq.keys.insert(std::move(k));
      }
    }
    ctx.outer.pop_back();
    sq.filled = true;
  }
  switch (e.op) {
    case Op::kExists: out->SetBool(sq.any != e.negated); return;
    case Op::kScalarQuery: *out = sq.scalar; return;
    default: {
      Value t;
      const Value& x = Eval(*e.args[0], row, ctx, t);
      // A NULL probe against a non-empty result is NULL; against an empty one it is false for IN
      // and true for NOT IN.
      if (x.is_null()) {
        if (sq.any) out->SetNull();
        else out->SetBool(e.negated);
        return;
      }
      std::string k;
      EncodeKey(x, &k);
      // Example: 3 IN (1, 2, NULL) finds no key but has_null is set, so the result is NULL rather
      // than false.
      if (sq.keys.count(k)) out->SetBool(!e.negated);
      else if (sq.has_null) out->SetNull();
      else out->SetBool(e.negated);
      return;
    }
  }
}

namespace {

// Reads digits for one part of a date; returns false if none.
bool Digits(std::string_view s, size_t* i, int min, int max, int* v) {
  // Reads at most max digits and fails below min, so with min 1 and max 2 the text 123 yields 12
  // and leaves the index on the 3.
  int n = 0, x = 0;
  while (*i < s.size() && n < max && std::isdigit(static_cast<unsigned char>(s[*i]))) {
    x = x * 10 + (s[*i] - '0');
    ++*i;
    ++n;
  }
  if (n < min) return false;
  *v = x;
  return true;
}

// Reads text under a format into year, month, day; no validity check.
bool ReadParts(std::string_view s, std::string_view f, int* y, int* m, int* d) {
  size_t i = 0, j = 0;
  *y = *m = *d = -1;
  int ylen = 0;
  while (j < f.size()) {
    // Each run of one letter in the format is a field; its length matters only for y, where four
    // or more letters allow up to four digits. Any other format character must match the text byte
    // exactly.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[j])));
    if (c == 'd' || c == 'm' || c == 'y') {
      size_t k = j;
      while (k < f.size() && std::tolower(static_cast<unsigned char>(f[k])) == c) ++k;
      int len = static_cast<int>(k - j);
      j = k;
      if (c == 'y') {
        size_t before = i;
        if (!Digits(s, &i, 2, len >= 4 ? 4 : 2, y)) return false;
        ylen = static_cast<int>(i - before);
        if (ylen == 3) return false;
      } else {
        if (!Digits(s, &i, 1, 2, c == 'd' ? d : m)) return false;
      }
    } else {
      if (i >= s.size() || s[i] != f[j]) return false;
      ++i;
      ++j;
    }
  }
  if (i != s.size() || *y < 0 || *m < 0 || *d < 0) return false;
  // Two-digit years pivot at 50: 49 means 2049 and 99 means 1999.
  if (ylen == 2) *y += *y < 50 ? 2000 : 1900;
  return true;
}

}  // namespace

bool ParseDate(std::string_view text, std::string_view format, int64_t* day) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int y, m, d;
  // yyyy-mm-dd is tried first whatever the format; then the format, and if that reading is
  // invalid, the same parts with day and month swapped, so under mm/dd/yyyy a first number of 13
  // is read as the day.
  if (ReadParts(text, "yyyy-mm-dd", &y, &m, &d) && IsValidDate(y, m, d)) {
    *day = DaysFromCivil(y, m, d);
    return true;
  }
  if (!ReadParts(text, format, &y, &m, &d)) return false;
  if (IsValidDate(y, m, d)) {
    *day = DaysFromCivil(y, m, d);
    return true;
  }
  if (IsValidDate(y, d, m)) {
    *day = DaysFromCivil(y, d, m);
    return true;
  }
  return false;
}

}  // namespace pendrel::sql
