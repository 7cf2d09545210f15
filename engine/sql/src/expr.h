// Bound expressions: names resolved to row positions, types fixed, constants folded where cheap.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "exec_context.h"
#include "operator.h"
#include "sql/value.h"

namespace pendrel::sql {

enum class Op {
  kColumn,      // index into the current row
  kOuter,       // index into ctx.outer[ctx.outer.size() - depth]
  kConst,
  kNeg,
  kNot,
  kAnd,
  kOr,
  kCompare,     // cmp: = <> < > <= >=
  kArith,       // arith: + - * / %
  kConcat,
  kLike,        // args: value, pattern; negated
  kBetween,     // args: x, lo, hi; negated
  kInList,      // args: x, items...; negated
  kInQuery,     // args: x; sub; negated
  kExists,      // sub; negated
  kScalarQuery, // sub
  kIsNull,      // negated
  kCase,        // [operand] when then ... [else]
  kCast,        // to `type`
  kFunction,    // fn
};

enum class Cmp { kEq, kNe, kLt, kGt, kLe, kGe };

enum class Fn {
  kUpper, kLower, kTrim, kLtrim, kRtrim, kSubstring, kLeft, kRight, kLength, kCoalesce, kRound, kAbs,
  kYear, kMonth, kDay, kCurdate, kNow,
};

struct Subquery {
  OperatorPtr plan;
  bool correlated = false;
  // Cache of an uncorrelated subquery, filled at first use.
  bool filled = false;
  Value scalar;
  std::unordered_set<std::string> keys;
  bool has_null = false;
  bool any = false;
};

struct Expr {
  Op op = Op::kConst;
  SqlType type;
  int index = -1;
  int depth = 0;
  Value constant;
  Cmp cmp = Cmp::kEq;
  char arith = '+';
  Fn fn = Fn::kUpper;
  bool negated = false, has_operand = false, has_else = false;
  std::vector<std::unique_ptr<Expr>> args;
  std::shared_ptr<Subquery> sub;

  bool IsConst() const { return op == Op::kConst; }
};
using ExprPtr = std::unique_ptr<Expr>;

// Evaluates e over row; the result refers either to a value of row or to scratch. Errors go to ctx and
// give NULL.
const Value& EvalNode(const Expr& e, const Value* row, ExecContext& ctx, Value& scratch);
// Column references and constants, the most common expressions by far, cost no call.
inline const Value& Eval(const Expr& e, const Value* row, ExecContext& ctx, Value& scratch) {
  if (e.op == Op::kColumn) return row[static_cast<size_t>(e.index)];
  if (e.op == Op::kConst) return e.constant;
  return EvalNode(e, row, ctx, scratch);
}
inline const Value& Eval(const Expr& e, const Row& row, ExecContext& ctx, Value& scratch) {
  return Eval(e, row.data(), ctx, scratch);
}

// WHERE/ON semantics: true only when the value is a true logical (NULL counts as false).
inline bool IsTrue(const Value& v) { return v.kind == Kind::kBool && v.i != 0; }

// Converts v to type t (CAST); errors to ctx.
void CastValue(const Value& v, const SqlType& t, ExecContext& ctx, Value* out);

// SQL LIKE with % and _ over UTF-8 characters; case-sensitive.
bool Like(std::string_view text, std::string_view pattern);

// Readable form of a bound expression for EXPLAIN.
std::string ExprToString(const Expr& e);

}  // namespace pendrel::sql
