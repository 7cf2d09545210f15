// Syntax tree of one statement, as the parser leaves it: names unresolved, positions kept.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pendrel::sql {

struct AstQuery;

struct AstExpr {
  enum class K {
    kColumn,     // [qualifier.]name
    kLiteral,    // number / string / NULL / TRUE / FALSE
    kUnary,      // op: "-", "+", "NOT"
    kBinary,     // op: "+ - * / % || = <> < > <= >= AND OR LIKE NOTLIKE"
    kBetween,    // args: x, low, high; negated
    kInList,     // args: x, items...; negated
    kInQuery,    // args: x; query; negated
    kExists,     // query; negated
    kSubquery,   // scalar subquery
    kIsNull,     // args: x; negated
    kCase,       // args: [operand] when, then, ..., [else]; has_operand, has_else
    kCast,       // args: x; cast_type, cast_width, cast_scale
    kFunction,   // name, args; distinct; star (COUNT(*))
  };
  K kind;
  int line = 0, col = 0;
  int height = 1;  // of this subtree; bounded by the parser so later recursion stays shallow
  std::string name, qualifier, op;
  // Literal
  enum class Lit { kNull, kNumber, kString, kTrue, kFalse } lit = Lit::kNull;
  std::string text;
  std::vector<std::unique_ptr<AstExpr>> args;
  std::unique_ptr<AstQuery> query;
  bool negated = false, distinct = false, star = false, has_operand = false, has_else = false;
  std::string cast_type;
  int cast_width = -1, cast_scale = -1;
};
using AstExprPtr = std::unique_ptr<AstExpr>;

struct AstSelectItem {
  AstExprPtr expr;      // null for * or t.*
  std::string alias;
  bool star = false;
  std::string star_qualifier;
  int line = 0, col = 0;
};

struct AstFrom {
  enum class K { kTable, kDerived, kJoin };
  enum class Join { kInner, kLeft, kRight, kCross };
  K kind = K::kTable;
  int line = 0, col = 0;
  std::string table, alias;
  std::unique_ptr<AstQuery> query;  // derived
  Join join = Join::kInner;
  std::unique_ptr<AstFrom> left, right;
  AstExprPtr on;  // may be null (cross / comma)
};

struct AstOrder {
  AstExprPtr expr;
  bool desc = false;
};

struct AstSelect {
  bool distinct = false;
  std::optional<long long> top;
  std::vector<AstSelectItem> items;
  std::unique_ptr<AstFrom> from;  // null: SELECT without FROM
  AstExprPtr where, having;
  std::vector<AstExprPtr> group_by;
  int line = 0, col = 0;
};

struct AstQuery {
  std::vector<std::unique_ptr<AstSelect>> cores;  // joined by UNION
  std::vector<bool> union_all;                    // size cores-1
  std::vector<AstOrder> order_by;
  int line = 0, col = 0;
};

struct AstStatement {
  bool explain = false;
  std::unique_ptr<AstQuery> query;
};

}  // namespace pendrel::sql
