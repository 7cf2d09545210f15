// Evaluation of bound expressions. Three-valued logic: comparisons with NULL give NULL, AND/OR follow
// the usual truth tables, and WHERE keeps only true.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "expr.h"
#include "functions.h"

namespace pendrel::sql {

namespace {

// Turns a three-way comparison result into the truth of the operator; the final false is reached
// only for a value outside the enum.
bool CmpResult(Cmp c, int r) {
  switch (c) {
    case Cmp::kEq: return r == 0;
    case Cmp::kNe: return r != 0;
    case Cmp::kLt: return r < 0;
    case Cmp::kGt: return r > 0;
    case Cmp::kLe: return r <= 0;
    case Cmp::kGe: return r >= 0;
  }
  return false;
}

// Chooses by result type, then by operand kinds: date plus or minus days, date minus date, exact
// decimal, and otherwise double.
void Arith(char op, const Value& a, const Value& b, const SqlType& t, ExecContext& ctx, Value* out) {
  if (t.kind == Kind::kDate) {  // date +/- days
    const Value& d = a.kind == Kind::kDate ? a : b;
    const Value& n = a.kind == Kind::kDate ? b : a;
    // A decimal day count is truncated: 2.7 held as 27 at scale 1 gives 27 / 10 = 2 days.
    int64_t days = n.kind == Kind::kDecimal ? n.i / Pow10(n.scale) : static_cast<int64_t>(AsDouble(n));
    // The empty date stays empty whatever number of days is added to it.
    if (d.i == 0) {
      out->SetDate(0);
      return;
    }
    out->SetDate(op == '-' ? d.i - days : d.i + days);
    return;
  }
  if (a.kind == Kind::kDate && b.kind == Kind::kDate) {
    // Subtracting two dates gives the whole days between them as a scale-0 decimal.
    out->SetDecimal(a.i - b.i, 0);
    return;
  }
  if (t.kind == Kind::kDecimal && a.kind == Kind::kDecimal && b.kind == Kind::kDecimal) {
    __int128 r;
    int s = t.scale;
    if (op == '*') {
      // The product's scale is the sum of the operand scales: 1.5 (15, scale 1) * 2.25 (225, scale
      // 2) = 3375 at scale 3, that is 3.375.
      r = static_cast<__int128>(a.i) * b.i;  // scale a+b == s
    } else if (op == '%') {
      if (b.i == 0) {
        out->SetNull();
        return;
      }
      // Both operands are raised to the result scale first: 1.5 % 0.4 at scale 1 gives 15 % 4 = 3,
      // that is 0.3.
      __int128 x = static_cast<__int128>(a.i) * Pow10(s - a.scale);
      __int128 y = static_cast<__int128>(b.i) * Pow10(s - b.scale);
      r = x % y;
    } else {
      // Addition and subtraction align the same way: 1.5 + 0.25 at scale 2 gives 150 + 25 = 175,
      // that is 1.75.
      __int128 x = static_cast<__int128>(a.i) * Pow10(s - a.scale);
      __int128 y = static_cast<__int128>(b.i) * Pow10(s - b.scale);
      r = op == '+' ? x + y : x - y;
    }
    // Working in 128 bits lets overflow be detected instead of wrapping; an out-of-range result
    // fails the statement through ctx and yields NULL.
    if (r > INT64_MAX || r < INT64_MIN) {
      ctx.Fail(Status::InvalidInput("numeric overflow"));
      out->SetNull();
      return;
    }
    out->SetDecimal(static_cast<int64_t>(r), s);
    return;
  }
  // Every other case runs in double. A zero divisor gives NULL rather than an error.
  double x = AsDouble(a), y = AsDouble(b), r = 0;
  switch (op) {
    case '+': r = x + y; break;
    case '-': r = x - y; break;
    case '*': r = x * y; break;
    case '/':
      if (y == 0) {
        out->SetNull();  // division by zero gives NULL
        return;
      }
      r = x / y;
      break;
    case '%':
      if (y == 0) {
        out->SetNull();
        return;
      }
      r = std::fmod(x, y);
      break;
  }
  out->SetDouble(r);
}

}  // namespace

// Returns a reference either to the row's value, to the constant in place, or to out, so callers
// must use the returned reference and not assume out was written. Each operand gets its own
// scratch Value, so nested results never overwrite one another.
const Value& EvalNode(const Expr& e, const Value* row, ExecContext& ctx, Value& out) {
  switch (e.op) {
    case Op::kColumn: return row[static_cast<size_t>(e.index)];
    // depth 1 names the last row pushed onto ctx.outer, that of the nearest enclosing query; depth
    // 2 names the one before it, and so on.
    case Op::kOuter: return ctx.outer[ctx.outer.size() - static_cast<size_t>(e.depth)][static_cast<size_t>(e.index)];
    case Op::kConst: return e.constant;
    case Op::kNeg: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      if (a.is_null()) out.SetNull();
      else if (a.kind == Kind::kDecimal) out.SetDecimal(-a.i, a.scale);
      else out.SetDouble(-AsDouble(a));
      return out;
    }
    case Op::kNot: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      if (a.is_null()) out.SetNull();
      else out.SetBool(a.i == 0);
      return out;
    }
    case Op::kAnd: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      // AND stops on a false left side. FALSE AND NULL and NULL AND FALSE both give FALSE, while
      // NULL AND TRUE gives NULL.
      if (a.kind == Kind::kBool && a.i == 0) {
        out.SetBool(false);
        return out;
      }
      bool a_null = a.is_null();
      Value t2;
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (b.kind == Kind::kBool && b.i == 0) out.SetBool(false);
      else if (a_null || b.is_null()) out.SetNull();
      else out.SetBool(true);
      return out;
    }
    case Op::kOr: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      // OR mirrors AND: TRUE OR NULL gives TRUE, and NULL OR FALSE gives NULL.
      if (a.kind == Kind::kBool && a.i != 0) {
        out.SetBool(true);
        return out;
      }
      bool a_null = a.is_null();
      Value t2;
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (b.kind == Kind::kBool && b.i != 0) out.SetBool(true);
      else if (a_null || b.is_null()) out.SetNull();
      else out.SetBool(false);
      return out;
    }
    case Op::kCompare: {
      Value t1, t2;
      const Value& a = Eval(*e.args[0], row, ctx, t1);
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (a.is_null() || b.is_null()) out.SetNull();
      else out.SetBool(CmpResult(e.cmp, Compare(a, b)));
      return out;
    }
    case Op::kArith: {
      Value t1, t2;
      const Value& a = Eval(*e.args[0], row, ctx, t1);
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (a.is_null() || b.is_null()) {
        out.SetNull();
        return out;
      }
      Arith(e.arith, a, b, e.type, ctx, &out);
      return out;
    }
    case Op::kConcat: {
      Value t1, t2;
      const Value& a = Eval(*e.args[0], row, ctx, t1);
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (a.is_null() || b.is_null()) {
        out.SetNull();
        return out;
      }
      std::string da, db;
      // Non-text operands are rendered with ToDisplay into da or db, which keep the strings alive
      // until the copy below.
      std::string_view x = a.kind == Kind::kText ? a.str() : (da = ToDisplay(a));
      std::string_view y = b.kind == Kind::kText ? b.str() : (db = ToDisplay(b));
      // The joined text is built in the arena so that it outlives the locals.
      char* d = ctx.arena->Reserve(x.size() + y.size());
      std::copy(x.begin(), x.end(), d);
      std::copy(y.begin(), y.end(), d + x.size());
      out.SetText(ctx.arena->Commit(x.size() + y.size()));
      return out;
    }
    case Op::kLike: {
      Value t1, t2;
      const Value& a = Eval(*e.args[0], row, ctx, t1);
      const Value& b = Eval(*e.args[1], row, ctx, t2);
      if (a.is_null() || b.is_null()) out.SetNull();
      else out.SetBool(Like(a.str(), b.str()) != e.negated);
      return out;
    }
    case Op::kBetween: {
      Value t1, t2, t3;
      const Value& x = Eval(*e.args[0], row, ctx, t1);
      const Value& lo = Eval(*e.args[1], row, ctx, t2);
      const Value& hi = Eval(*e.args[2], row, ctx, t3);
      if (x.is_null()) {
        out.SetNull();
        return out;
      }
      // x >= lo AND x <= hi, with NULL bounds per three-valued logic.
      int ge = lo.is_null() ? -1 : (Compare(x, lo) >= 0 ? 1 : 0);
      int le = hi.is_null() ? -1 : (Compare(x, hi) <= 0 ? 1 : 0);
      if (ge == 0 || le == 0) out.SetBool(e.negated);
      else if (ge < 0 || le < 0) out.SetNull();
      else out.SetBool(!e.negated);
      return out;
    }
    case Op::kInList: {
      Value t1;
      const Value& x = Eval(*e.args[0], row, ctx, t1);
      if (x.is_null()) {
        out.SetNull();
        return out;
      }
      // A match wins even when the list holds a NULL. With no match, any NULL makes the result
      // NULL: 1 IN (2, NULL) and 1 NOT IN (2, NULL) are both NULL.
      bool saw_null = false;
      for (size_t i = 1; i < e.args.size(); ++i) {
        Value t2;
        const Value& y = Eval(*e.args[i], row, ctx, t2);
        if (y.is_null()) {
          saw_null = true;
          continue;
        }
        if (Compare(x, y) == 0) {
          out.SetBool(!e.negated);
          return out;
        }
      }
      if (saw_null) out.SetNull();
      else out.SetBool(e.negated);
      return out;
    }
    case Op::kIsNull: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      // IS NULL and IS NOT NULL never yield NULL.
      out.SetBool(a.is_null() != e.negated);
      return out;
    }
    case Op::kCase: {
      size_t i = 0;
      Value opv;
      const Value* operand = nullptr;
      if (e.has_operand) {
        operand = &Eval(*e.args[0], row, ctx, opv);
        i = 1;
      }
      // args holds the optional operand, then WHEN/THEN pairs, then the optional ELSE; end stops
      // before the ELSE.
      size_t end = e.args.size() - (e.has_else ? 1 : 0);
      for (; i + 1 < end; i += 2) {
        Value t;
        const Value& w = Eval(*e.args[i], row, ctx, t);
        // In a simple CASE, a NULL operand or a NULL WHEN never matches; a searched CASE takes a
        // branch only when its condition is true.
        bool hit = operand ? (!operand->is_null() && !w.is_null() && Compare(*operand, w) == 0) : IsTrue(w);
        if (hit) {
          Value t2;
          const Value& r = Eval(*e.args[i + 1], row, ctx, t2);
          // Every branch is cast to the CASE's type, so each row yields the same kind of value.
          CastValue(r, e.type, ctx, &out);
          return out;
        }
      }
      if (e.has_else) {
        Value t2;
        const Value& r = Eval(*e.args.back(), row, ctx, t2);
        CastValue(r, e.type, ctx, &out);
      } else {
        out.SetNull();
      }
      return out;
    }
    case Op::kCast: {
      Value t;
      const Value& a = Eval(*e.args[0], row, ctx, t);
      CastValue(a, e.type, ctx, &out);
      return out;
    }
    case Op::kFunction: EvalFunction(e, row, ctx, &out); return out;
    case Op::kInQuery:
    case Op::kExists:
    case Op::kScalarQuery: EvalSubquery(e, row, ctx, &out); return out;
  }
  out.SetNull();
  return out;
}

// Characters other than % and _ match byte for byte, case-sensitively, with no escape character.
// On a mismatch, matching restarts after the last % with that % absorbing one more character.
// 'abcd' LIKE 'a%d' first fails on 'b' and then on 'c', and finally matches when 'd' meets 'd',
// leaving the pattern used up.
bool Like(std::string_view s, std::string_view p) {
  // Iterative matcher with backtracking to the last %; '_' matches one UTF-8 character.
  auto char_len = [](std::string_view t, size_t i) -> size_t {
    unsigned char c = static_cast<unsigned char>(t[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off at the end of the text counts only the bytes that remain, so the index
    // never runs past the size.
    return i + n <= t.size() ? n : t.size() - i;
  };
  size_t si = 0, pi = 0, star_p = std::string_view::npos, star_s = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      star_p = ++pi;
      star_s = si;
      continue;
    }
    if (pi < p.size() && p[pi] == '_') {
      si += char_len(s, si);
      pi += char_len(p, pi);
      continue;
    }
    if (pi < p.size() && p[pi] == s[si]) {
      ++si;
      ++pi;
      continue;
    }
    // Without an earlier % there is no point to retry from, so the first mismatch is final.
    if (star_p == std::string_view::npos) return false;
    pi = star_p;
    star_s += char_len(s, star_s);
    si = star_s;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

}  // namespace pendrel::sql
