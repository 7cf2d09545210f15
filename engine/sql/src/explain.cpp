/*
 * Renders plans and bound expressions as text for EXPLAIN. ExplainTree walks the operator tree
 * depth first, writing one line per operator from its Describe() text, and ExprToString rebuilds
 * SQL-like text from an Expr tree by recursing on its args, showing subqueries only as
 * placeholders.
 */
#include "expr.h"
#include "operator.h"

namespace pendrel::sql {

namespace {
// Preorder: a node's line comes before its children's, each level indented two more spaces, so a
// join with two scans gives the join unindented and each scan beneath it with two leading spaces.
void Walk(const Operator& op, int depth, std::string* out) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  out->append(op.Describe());
  out->push_back('\n');
  for (const Operator* c : op.Children()) Walk(*c, depth + 1, out);
}
}  // namespace

std::string ExplainTree(const Operator& root) {
  std::string s;
  Walk(root, 0, &s);
  return s;
}

std::string ExprToString(const Expr& e) {
  // Both tables are indexed by enum value, so their order must match Cmp and Fn exactly; a new
  // enum member needs an entry here at the same position.
  static const char* kCmp[] = {"=", "<>", "<", ">", "<=", ">="};
  static const char* kFn[] = {"UPPER", "LOWER", "TRIM",  "LTRIM", "RTRIM", "SUBSTRING", "LEFT",  "RIGHT", "LENGTH",
                              "COALESCE", "ROUND", "ABS", "YEAR",  "MONTH", "DAY", "CURDATE", "NOW"};
  auto arg = [&](size_t i) { return ExprToString(*e.args[i]); };
  switch (e.op) {
    // Positions are stored 0-based and shown 1-based: index 0 prints as #1.
    case Op::kColumn: return "#" + std::to_string(e.index + 1);
    case Op::kOuter: return "outer" + std::to_string(e.depth) + ".#" + std::to_string(e.index + 1);
    case Op::kConst:
      if (e.constant.kind == Kind::kText) return "'" + std::string(e.constant.str()) + "'";
      if (e.constant.kind == Kind::kDate) return "DATE '" + ToDisplay(e.constant) + "'";
      return ToDisplay(e.constant);
    case Op::kNeg: return "-(" + arg(0) + ")";
    case Op::kNot: return "NOT (" + arg(0) + ")";
    // AND, OR and arithmetic are wrapped in parentheses so nesting stays readable; comparisons are
    // not.
    case Op::kAnd: return "(" + arg(0) + " AND " + arg(1) + ")";
    case Op::kOr: return "(" + arg(0) + " OR " + arg(1) + ")";
    case Op::kCompare: return arg(0) + " " + kCmp[static_cast<int>(e.cmp)] + " " + arg(1);
    case Op::kArith: return "(" + arg(0) + " " + e.arith + " " + arg(1) + ")";
    case Op::kConcat: return "(" + arg(0) + " || " + arg(1) + ")";
    case Op::kLike: return arg(0) + (e.negated ? " NOT LIKE " : " LIKE ") + arg(1);
    case Op::kBetween: return arg(0) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + arg(1) + " AND " + arg(2);
    case Op::kInList: {
      std::string s = arg(0) + (e.negated ? " NOT IN (" : " IN (");
      for (size_t i = 1; i < e.args.size(); ++i) s += (i > 1 ? ", " : "") + arg(i);
      return s + ")";
    }
    case Op::kInQuery: return arg(0) + (e.negated ? " NOT IN (subquery)" : " IN (subquery)");
    case Op::kExists: return e.negated ? "NOT EXISTS (subquery)" : "EXISTS (subquery)";
    case Op::kScalarQuery: return "(subquery)";
    case Op::kIsNull: return arg(0) + (e.negated ? " IS NOT NULL" : " IS NULL");
    // CASE branches are not rendered; only the keyword appears.
    case Op::kCase: return "CASE";
    case Op::kCast: return "CAST(" + arg(0) + " AS " + std::string(KindName(e.type.kind)) + ")";
    case Op::kFunction: {
      std::string s = kFn[static_cast<int>(e.fn)];
      s += "(";
      for (size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + arg(i);
      return s + ")";
    }
  }
  return "?";
}

}  // namespace pendrel::sql
