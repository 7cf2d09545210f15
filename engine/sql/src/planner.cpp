/*
 * Turns a parsed query into a tree of execution operators. Query plans each UNION branch through
 * PlanCore and stacks casts, DISTINCT and sorting over the branches. PlanCore builds the block's
 * relations with BuildFrom, binds each clause to typed expressions through Bind and its helpers,
 * and places conditions and joins with PlanJoins; it then adds aggregation, projection, DISTINCT,
 * ORDER BY and TOP. Bound columns are indexes into a block's combined row, renumbered whenever the
 * row is compacted or a join rearranges it. Subqueries are planned by the same Planner with the
 * enclosing Scope as parent, and last_correlated_ carries their correlation back to the binder.
 */
#include "planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "dbf/codepage.h"
#include "decode.h"
#include "expr.h"
#include "functions.h"
#include "lexer.h"
#include "ops/ops.h"
#include "ops/scan.h"

namespace pendrel::sql {

namespace {

// Upper-cases byte by byte, ASCII only. It is used for names, aliases and output-name matches,
// which are therefore case-insensitive.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Decimal and double count as numbers; NULL does not, so callers test for it separately.
bool IsNumeric(Kind k) { return k == Kind::kDecimal || k == Kind::kDouble; }

ExprPtr MakeConst(Value v, SqlType t) {
  auto e = std::make_unique<Expr>();
  e->op = Op::kConst;
  e->constant = std::move(v);
  e->type = t;
  return e;
}

ExprPtr MakeColumn(int index, SqlType t) {
  auto e = std::make_unique<Expr>();
  e->op = Op::kColumn;
  e->index = index;
  e->type = t;
  return e;
}

// The same kind, and for decimals the same scale, needs no cast node: x itself is returned, its
// width widened to the target's. Decimal(5,2) to decimal(8,2) returns x typed width 8; decimal to
// double wraps x in a kCast.
ExprPtr MakeCast(ExprPtr x, SqlType t) {
  if (x->type.kind == t.kind && (t.kind != Kind::kDecimal || x->type.scale == t.scale)) {
    x->type.width = std::max(x->type.width, t.width);
    return x;
  }
  auto e = std::make_unique<Expr>();
  e->op = Op::kCast;
  e->type = t;
  e->args.push_back(std::move(x));
  return e;
}

// Structural equality, used to match a select-list or ORDER BY expression to a GROUP BY key or to
// an output column.
bool ExprEquals(const Expr& a, const Expr& b) {
  if (a.op != b.op || a.args.size() != b.args.size()) return false;
  switch (a.op) {
    case Op::kColumn: return a.index == b.index;
    case Op::kOuter: return a.index == b.index && a.depth == b.depth;
    // NULL constants never compare equal, and neither do constants of different kinds.
    case Op::kConst: return a.constant.kind == b.constant.kind && !a.constant.is_null() && Compare(a.constant, b.constant) == 0 &&
                            a.type.kind == b.type.kind;
    case Op::kCompare: if (a.cmp != b.cmp) return false; break;
    case Op::kArith: if (a.arith != b.arith) return false; break;
    case Op::kFunction: if (a.fn != b.fn) return false; break;
    case Op::kCast: if (a.type.kind != b.type.kind || a.type.scale != b.type.scale) return false; break;
    case Op::kInQuery:
    case Op::kExists:
    // Subquery nodes never match, so each one stays a separate output or key.
    case Op::kScalarQuery: return false;
    default: break;
  }
  // For the remaining ops the flags must match, and then every arg, recursively.
  if (a.negated != b.negated || a.has_else != b.has_else || a.has_operand != b.has_operand) return false;
  for (size_t i = 0; i < a.args.size(); ++i)
    if (!ExprEquals(*a.args[i], *b.args[i])) return false;
  return true;
}

// Columns referenced (kColumn indexes) and whether a subquery is inside.
void Refs(const Expr& e, std::vector<int>* cols, bool* has_sub) {
  if (e.op == Op::kColumn) cols->push_back(e.index);
  if (e.sub) *has_sub = true;
  for (auto& a : e.args) Refs(*a, cols, has_sub);
}

// map takes old column indexes to new ones, and every old index must lie within it. Only kColumn
// nodes change, so references to enclosing blocks keep their indexes.
void RenumberColumns(Expr& e, const std::vector<int>& map) {
  if (e.op == Op::kColumn) e.index = map[static_cast<size_t>(e.index)];
  for (auto& a : e.args) RenumberColumns(*a, map);
}

// Shifts column indexes by delta; PushToScan uses it to turn combined-layout indexes into a unit's
// own.
void Remap(Expr& e, int delta) {
  if (e.op == Op::kColumn) e.index += delta;
  for (auto& a : e.args) Remap(*a, delta);
}

// Left-deep conjunction: {a, b, c} gives ((a AND b) AND c). A single item is returned alone, and
// an empty list gives null.
ExprPtr AndOf(std::vector<ExprPtr> v) {
  if (v.empty()) return nullptr;
  ExprPtr acc = std::move(v[0]);
  for (size_t i = 1; i < v.size(); ++i) {
    auto e = std::make_unique<Expr>();
    e->op = Op::kAnd;
    e->type = {Kind::kBool, 1, 0};
    e->args.push_back(std::move(acc));
    e->args.push_back(std::move(v[i]));
    acc = std::move(e);
  }
  return acc;
}

// Flattens nested ANDs into separate conjuncts, left to right, so each one can be placed on its
// own; OR subtrees stay whole.
void SplitAnd(ExprPtr e, std::vector<ExprPtr>* out) {
  if (e->op == Op::kAnd) {
    SplitAnd(std::move(e->args[0]), out);
    SplitAnd(std::move(e->args[1]), out);
    return;
  }
  out->push_back(std::move(e));
}

// Maps a result type to a dBASE field letter for the output's column metadata; text and any kind
// not listed become C.
char DbfTypeOf(const SqlType& t) {
  switch (t.kind) {
    case Kind::kDecimal: return 'N';
    case Kind::kDouble: return 'F';
    case Kind::kDate: return 'D';
    case Kind::kBool: return 'L';
    default: return 'C';
  }
}

// Names are expected in upper case, as the parser upper-cases function names.
bool IsAggName(const std::string& n) {
  return n == "COUNT" || n == "SUM" || n == "AVG" || n == "MIN" || n == "MAX";
}

// Looks through args only: a subquery's own aggregates sit in its query, not in its args, so they
// do not count here.
bool ContainsAgg(const AstExpr& a) {
  if (a.kind == AstExpr::K::kFunction && IsAggName(a.name)) return true;
  for (auto& c : a.args)
    if (c && ContainsAgg(*c)) return true;
  return false;
}

// A visible column: name is the upper-case key for lookups, and display keeps the original
// spelling for output headings.
struct RelCol {
  std::string name;  // upper case
  std::string display;
  SqlType type;
};

// One FROM item. offset is where its columns start in the block's combined row. For base tables,
// used marks the columns something reads, which drives compaction and decoding; derived tables
// leave used empty, so all their columns are kept.
struct Rel {
  std::string alias;  // upper case
  std::vector<RelCol> cols;
  int offset = 0;
  std::shared_ptr<TableSource> table;  // base tables
  std::vector<bool> used;
  std::vector<int> slot_fields;  // base tables: the field behind each slot of the scan's row
  OperatorPtr plan;  // derived tables
  std::vector<int> plan_pos;  // derived tables: where each column sits in the plan's rows; empty: in order
};

// The names visible to one SELECT block; lookups climb parent into enclosing blocks. correlated is
// set when this block, or a FROM item planned inside it, reads an enclosing block's row. width is
// the number of columns in the combined row.
struct Scope {
  std::vector<Rel*> rels;
  Scope* parent = nullptr;
  bool correlated = false;
  bool read_by_inner = false;  // a subquery inside reads this block's row
  int width = 0;
};

// Aggregation state of a query block while its select list, HAVING and ORDER BY are bound.
struct AggContext {
  // Keys come first in the aggregate's output row and aggregates after them: with two keys, the
  // first aggregate is column 2.
  std::vector<ExprPtr>* keys;
  std::vector<AggSpec>* aggs;
};

// A FROM item while joins are planned: its slice of the combined row (offset and width), its
// operator, and how it joins the units before it. The first unit keeps kind kCross and a null ON.
struct Unit {
  int offset = 0, width = 0;
  OperatorPtr op;
  ScanOp* scan = nullptr;
  const TableSource* table = nullptr;
  Rel* rel = nullptr;
  std::vector<ExprPtr> on_bound;  // conjuncts of its ON condition
  JoinKind kind = JoinKind::kCross;
  const AstExpr* on = nullptr;
  // Rows of a nullable unit can be NULL-padded by an outer join, so WHERE conditions on it must
  // wait until after the joins.
  bool nullable = false;
  std::vector<ExprPtr> filters;  // single-unit conjuncts, in combined layout
  std::vector<ExprPtr> conds;    // join conditions, in combined layout
  const dbf::Utf8Table* cp = nullptr;  // base tables: the text conversion of their scan
};

// The conversion table of a code page; CP1252 when iconv does not know it.
const dbf::Utf8Table* TextTable(const std::string& codepage) {
  if (const dbf::Utf8Table* t = dbf::Utf8Table::Get(codepage)) return t;
  if (const dbf::Utf8Table* t = dbf::Utf8Table::Get("CP1252")) return t;
  return dbf::Utf8Table::Get("UTF-8");  // needs no iconv table: bytes pass through
}

class Planner {
 public:
  // Tables without a code-page mark use the OEM or the ANSI code page from the settings, chosen by
  // oem_translate and resolved once here.
  Planner(Catalog& catalog, const Settings& settings, StatementResources* res)
      : catalog_(catalog), settings_(settings), res_(res) {
    int cp = settings.oem_translate ? settings.oem_code_page : settings.ansi_code_page;
    default_cp_ = TextTable("CP" + std::to_string(cp));
  }

  // With `layout`, the rows may carry the columns elsewhere (and more of them): (*layout)[c] is where
  // column c sits, and an empty layout means in order. Only a FROM item's rows may do so.
  Result<PlannedQuery> Query(const AstQuery& q, Scope* parent, std::vector<int>* layout = nullptr);

 private:
  // One planned SELECT block: its operator and output columns, and whether it reads an enclosing
  // block.
  struct Core {
    OperatorPtr op;
    std::vector<ColumnInfo> cols;
    // Single-core queries keep their ORDER BY here, resolved against the core's input.
    bool correlated = false;
  };

  Result<Core> PlanCore(const AstSelect& s, Scope* parent, const std::vector<AstOrder>* order,
                        std::vector<int>* layout = nullptr);
  Status BuildFrom(const AstFrom& f, Scope& scope, std::vector<std::unique_ptr<Rel>>& rels, std::vector<Unit>& units,
                   Scope* parent);
  // The joined rows; *layout gives, for each column of the block's combined layout, its position in them.
  // Columns that `needed` (when given) leaves out may be dropped from the rows on the way (-1 in *layout).
  Result<OperatorPtr> PlanJoins(std::vector<Unit>& units, std::vector<ExprPtr> where, Scope& scope,
                                const std::vector<bool>* needed, std::vector<int>* layout);
  void PushToScan(Unit& u, std::vector<ExprPtr> filters);

  Result<ExprPtr> Bind(const AstExpr& a, Scope& scope, AggContext* agg);
  Result<ExprPtr> BindColumn(const AstExpr& a, Scope& scope);
  Result<ExprPtr> BindFunction(const AstExpr& a, Scope& scope, AggContext* agg);
  Result<ExprPtr> BindSubquery(const AstExpr& a, Scope& scope);
  Status Coerce(ExprPtr& x, ExprPtr& y, const AstExpr& at, const char* what);
  Result<SqlType> Unify(const SqlType& a, const SqlType& b, const AstExpr* at);

  Status ErrAt(const AstExpr& a, const std::string& msg) const { return SqlError(a.line, a.col, msg); }

  Catalog& catalog_;
  const Settings& settings_;
  const dbf::Utf8Table* default_cp_;
  StatementResources* res_;
  // Correlation of the query that Query planned last; it is valid only until the next Query call.
  bool last_correlated_ = false;
};

// ------------------------------------------------------------------------------------------ binding

Result<ExprPtr> Planner::BindColumn(const AstExpr& a, Scope& scope) {
  // Searches the current scope first, then each enclosing one; the first scope with a match wins,
  // so inner names shadow outer ones.
  std::string name = Upper(a.name), qual = Upper(a.qualifier);
  int depth = 0;
  for (Scope* s = &scope; s != nullptr; s = s->parent, ++depth) {
    const Rel* found_rel = nullptr;
    int found_col = -1, matches = 0;
    for (Rel* r : s->rels) {
      if (!qual.empty() && r->alias != qual) continue;
      for (size_t c = 0; c < r->cols.size(); ++c) {
        if (r->cols[c].name == name) {
          // A name found in more than one relation of the same scope counts as several matches and
          // is ambiguous; a repeat inside the first relation matched is not counted.
          if (matches == 0 || found_rel != r) ++matches;
          if (found_rel == nullptr) {
            found_rel = r;
            found_col = static_cast<int>(c);
          }
        }
      }
    }
    if (matches > 1) return ErrAt(a, "ambiguous column \"" + a.name + "\"");
    if (matches == 1) {
      Rel* r = const_cast<Rel*>(found_rel);
      // Marking the column used keeps it through compaction and makes the scan decode it.
      if (!r->used.empty()) r->used[static_cast<size_t>(found_col)] = true;
      auto e = MakeColumn(r->offset + found_col, r->cols[static_cast<size_t>(found_col)].type);
      // A match in an enclosing scope becomes kOuter, with depth set to the number of scopes
      // climbed (1 for the direct parent). Every scope crossed is marked correlated, and the
      // owning scope read_by_inner, which keeps that scope's row layout fixed because the index
      // refers to it.
      if (depth > 0) {
        e->op = Op::kOuter;
        e->depth = depth;
        for (Scope* t = &scope; t != s; t = t->parent) t->correlated = true;
        s->read_by_inner = true;
      }
      return e;
    }
    // A qualifier naming a relation of this scope whose column is missing is an error here, rather
    // than a reason to search the outer scopes.
    if (!qual.empty()) {
      bool rel_exists = false;
      for (Rel* r : s->rels) rel_exists = rel_exists || r->alias == qual;
      if (rel_exists) return ErrAt(a, "unknown column \"" + a.qualifier + "." + a.name + "\"");
    }
  }
  return ErrAt(a, "unknown column \"" + (a.qualifier.empty() ? a.name : a.qualifier + "." + a.name) + "\"");
}

// Gives the common type of two values (CASE branches, COALESCE, UNION columns). NULL yields the
// other type. Equal kinds keep the widest; decimals keep the most integer digits and the largest
// scale, so (5,2) with (7,0) gives scale 2 and width 7+2 = 9. Decimal with double gives double,
// text with anything gives text at least 10 wide, and other pairs fail.
Result<SqlType> Planner::Unify(const SqlType& a, const SqlType& b, const AstExpr* at) {
  if (a.kind == Kind::kNull) return b;
  if (b.kind == Kind::kNull) return a;
  if (a.kind == b.kind) {
    SqlType t = a;
    t.width = std::max(a.width, b.width);
    if (a.kind == Kind::kDecimal) {
      t.scale = std::max(a.scale, b.scale);
      int ia = a.width - a.scale, ib = b.width - b.scale;
      t.width = std::max(ia, ib) + t.scale;
    }
    return t;
  }
  if (IsNumeric(a.kind) && IsNumeric(b.kind)) return SqlType{Kind::kDouble, std::max(a.width, b.width), std::max(a.scale, b.scale)};
  if (a.kind == Kind::kText || b.kind == Kind::kText) return SqlType{Kind::kText, std::max({a.width, b.width, 10}), 0};
  std::string msg = std::string("cannot combine ") + std::string(KindName(a.kind)) + " with " + std::string(KindName(b.kind));
  if (at) return ErrAt(*at, msg);
  return Status::InvalidInput(msg);
}

// Brings two operands of a comparison to comparable kinds; text constants meet dates here.
Status Planner::Coerce(ExprPtr& x, ExprPtr& y, const AstExpr& at, const char* what) {
  // Only a text constant can meet a date. It is parsed with the configured date format at plan
  // time and replaced by a date constant; a NULL stays as it is, and empty text becomes day 0.
  auto date_from_text = [&](ExprPtr& d, ExprPtr& t) -> Status {
    (void)d;
    if (!t->IsConst()) return ErrAt(at, std::string("cannot compare a date with text in ") + what);
    if (t->constant.is_null()) return Status::Ok();
    int64_t day;
    if (t->constant.len == 0) day = 0;
    else if (!ParseDate(t->constant.str(), settings_.date_format, &day))
      return ErrAt(at, "invalid date '" + std::string(t->constant.str()) + "' for the date format " + settings_.date_format);
    t = MakeConst(Value::Date(day), {Kind::kDate, 10, 0});
    return Status::Ok();
  };
  Kind a = x->type.kind, b = y->type.kind;
  // NULL with anything, equal kinds, and decimal with double need no change.
  if (a == Kind::kNull || b == Kind::kNull || a == b) return Status::Ok();
  if (IsNumeric(a) && IsNumeric(b)) return Status::Ok();
  if (a == Kind::kDate && b == Kind::kText) return date_from_text(x, y);
  if (b == Kind::kDate && a == Kind::kText) return date_from_text(y, x);
  return ErrAt(at, std::string("cannot compare ") + std::string(KindName(a)) + " with " + std::string(KindName(b)) + " in " + what);
}

// The subquery is planned with this scope as parent so its names can reach this block, and
// last_correlated_ is read right after, as Query sets it. Only EXISTS may return more than one
// column.
Result<ExprPtr> Planner::BindSubquery(const AstExpr& a, Scope& scope) {
  PENDREL_ASSIGN_OR_RETURN(auto pq, Query(*a.query, &scope));
  if (a.kind != AstExpr::K::kExists && pq.columns.size() != 1)
    return ErrAt(a, "the subquery must return one column");
  auto e = std::make_unique<Expr>();
  e->sub = std::make_shared<Subquery>();
  e->sub->plan = std::move(pq.root);
  e->sub->correlated = last_correlated_;
  e->negated = a.negated;
  if (a.kind == AstExpr::K::kExists) {
    e->op = Op::kExists;
    e->type = {Kind::kBool, 1, 0};
  } else if (a.kind == AstExpr::K::kSubquery) {
    e->op = Op::kScalarQuery;
    e->type = pq.columns[0].type;
  } else {
    e->op = Op::kInQuery;
    e->type = {Kind::kBool, 1, 0};
  }
  return e;
}

Result<ExprPtr> Planner::Bind(const AstExpr& a, Scope& scope, AggContext* agg) {
  using K = AstExpr::K;
  // In aggregate mode the result is bound over the aggregate's output row (keys first, then
  // aggregates), not over the input rows.
  if (agg != nullptr) {
    if (a.kind == K::kFunction && IsAggName(a.name)) {
      AggSpec spec;
      spec.distinct = a.distinct;
      // COUNT(*) is the only aggregate that takes a star.
      if (a.star) {
        if (a.name != "COUNT") return ErrAt(a, a.name + "(*) is not valid");
        spec.fn = AggFn::kCountStar;
        spec.type = {Kind::kDecimal, 10, 0};
      } else {
        if (a.args.size() != 1) return ErrAt(a, a.name + " takes one argument");
        if (ContainsAgg(*a.args[0])) return ErrAt(a, "aggregates cannot be nested");
        PENDREL_ASSIGN_OR_RETURN(spec.arg, Bind(*a.args[0], scope, nullptr));
        const SqlType& t = spec.arg->type;
        if (a.name == "COUNT") {
          spec.fn = AggFn::kCount;
          spec.type = {Kind::kDecimal, 10, 0};
        } else if (a.name == "SUM" || a.name == "AVG") {
          if (!IsNumeric(t.kind) && t.kind != Kind::kNull) return ErrAt(a, a.name + " needs a number");
          spec.fn = a.name == "SUM" ? AggFn::kSum : AggFn::kAvg;
          // SUM of decimals stays decimal, six digits wider and at least 20 wide. Every other SUM,
          // and every AVG, becomes a double, AVG with scale 6. MIN and MAX keep the argument's
          // type.
          if (spec.fn == AggFn::kSum && t.kind == Kind::kDecimal) spec.type = {Kind::kDecimal, std::max(t.width + 6, 20), t.scale};
          else spec.type = {Kind::kDouble, 20, spec.fn == AggFn::kAvg ? 6 : t.scale};
        } else {
          spec.fn = a.name == "MIN" ? AggFn::kMin : AggFn::kMax;
          spec.type = t;
        }
      }
      // Each aggregate call gets a slot of its own, even when it repeats an earlier one: with one
      // key and one aggregate already bound, the next aggregate is column 2.
      int idx = static_cast<int>(agg->keys->size() + agg->aggs->size());
      SqlType t = spec.type;
      agg->aggs->push_back(std::move(spec));
      return MakeColumn(idx, t);
    }
    // Outside aggregates, an expression must equal a key, read no columns (a constant), or be
    // composite. For example, "a + 1" with key a falls through and is bound part by part, finding
    // a as key 0, while a bare column that is not a key is an error.
    if (!ContainsAgg(a)) {
      PENDREL_ASSIGN_OR_RETURN(auto e, Bind(a, scope, nullptr));
      for (size_t k = 0; k < agg->keys->size(); ++k)
        if (ExprEquals(*e, *(*agg->keys)[k])) return MakeColumn(static_cast<int>(k), e->type);
      std::vector<int> cols;
      bool has_sub = false;
      Refs(*e, &cols, &has_sub);
      if (has_sub) return ErrAt(a, "subqueries are not supported beside aggregates");
      if (cols.empty()) return e;
      if (a.kind == K::kColumn)
        return ErrAt(a, "column \"" + a.name + "\" must appear in GROUP BY or inside an aggregate");
    }
    // Composite expression over keys and aggregates: bind its parts in aggregate mode (below).
  }
  switch (a.kind) {
    case K::kColumn: return BindColumn(a, scope);
    case K::kLiteral: {
      switch (a.lit) {
        case AstExpr::Lit::kNull: return MakeConst(Value(), {Kind::kNull, 0, 0});
        case AstExpr::Lit::kTrue: return MakeConst(Value::Bool(true), {Kind::kBool, 1, 0});
        case AstExpr::Lit::kFalse: return MakeConst(Value::Bool(false), {Kind::kBool, 1, 0});
        case AstExpr::Lit::kString:
          // The text is copied into the statement's arena so the constant outlives the AST; the
          // width counts UTF-8 characters, not bytes.
          return MakeConst(Value::Text(res_->arena.Copy(a.text)), {Kind::kText, static_cast<int>(Utf8Length(a.text)), 0});
        // With an exponent the literal is a double; otherwise it becomes a scaled integer. For
        // example, "012.50" gives digits 01250, scale 2, 4 significant digits and value 1250,
        // typed decimal width 5 scale 2.
        case AstExpr::Lit::kNumber: {
          const std::string& t = a.text;
          if (t.find_first_of("eE") != std::string::npos) {
            double d = std::strtod(t.c_str(), nullptr);
            if (!std::isfinite(d)) return ErrAt(a, "numeric literal out of range");
            return MakeConst(Value::Double(d), {Kind::kDouble, 20, 6});
          }
          size_t dot = t.find('.');
          std::string digits = dot == std::string::npos ? t : t.substr(0, dot) + t.substr(dot + 1);
          int scale = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
          size_t nz = digits.find_first_not_of('0');
          size_t sig = nz == std::string::npos ? 0 : digits.size() - nz;
          // At most 18 significant digits and 18 decimals keep the scaled value within int64.
          if (sig > 18 || scale > 18) return ErrAt(a, "numeric literal out of range: " + t.substr(0, 40));
          int64_t v = 0;
          for (char c : digits) v = v * 10 + (c - '0');
          return MakeConst(Value::Decimal(v, scale), {Kind::kDecimal, std::max(1, static_cast<int>(sig)) + (scale ? 1 : 0), scale});
        }
      }
      break;
    }
    case K::kUnary: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      // Unary plus adds no node.
      if (a.op == "+") return x;
      auto e = std::make_unique<Expr>();
      if (a.op == "NOT") {
        if (x->type.kind != Kind::kBool && x->type.kind != Kind::kNull) return ErrAt(a, "NOT needs a condition");
        e->op = Op::kNot;
        e->type = {Kind::kBool, 1, 0};
      } else {
        if (!IsNumeric(x->type.kind) && x->type.kind != Kind::kNull) return ErrAt(a, "unary minus needs a number");
        e->op = Op::kNeg;
        e->type = x->type;
      }
      e->args.push_back(std::move(x));
      // Negating a constant is folded now by evaluating the node over an empty row.
      if (e->args[0]->IsConst() && e->op == Op::kNeg) {
        ExecContext ctx;
        ctx.arena = &res_->arena;
        Value t;
        Value v = Eval(*e, Row(), ctx, t);
        return MakeConst(v, e->type);
      }
      return e;
    }
    case K::kBinary: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      PENDREL_ASSIGN_OR_RETURN(auto y, Bind(*a.args[1], scope, agg));
      auto e = std::make_unique<Expr>();
      const std::string& op = a.op;
      // Both sides must be conditions or NULL. AND and OR are excluded from the folding below.
      if (op == "AND" || op == "OR") {
        for (auto* s : {&x, &y})
          if ((*s)->type.kind != Kind::kBool && (*s)->type.kind != Kind::kNull)
            return ErrAt(a, op + " needs conditions on both sides");
        e->op = op == "AND" ? Op::kAnd : Op::kOr;
        e->type = {Kind::kBool, 1, 0};
      } else if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        PENDREL_RETURN_IF_ERROR(Coerce(x, y, a, "a comparison"));
        e->op = Op::kCompare;
        e->cmp = op == "=" ? Cmp::kEq : op == "<>" ? Cmp::kNe : op == "<" ? Cmp::kLt : op == ">" ? Cmp::kGt : op == "<=" ? Cmp::kLe : Cmp::kGe;
        e->type = {Kind::kBool, 1, 0};
      } else if (op == "LIKE" || op == "NOTLIKE") {
        for (auto* s : {&x, &y})
          if ((*s)->type.kind != Kind::kText && (*s)->type.kind != Kind::kNull) return ErrAt(a, "LIKE needs text");
        e->op = Op::kLike;
        e->negated = op == "NOTLIKE";
        e->type = {Kind::kBool, 1, 0};
      } else if (op == "||" || (op == "+" && (x->type.kind == Kind::kText || y->type.kind == Kind::kText))) {
        if (op == "+" && !((x->type.kind == Kind::kText || x->type.kind == Kind::kNull) &&
                           (y->type.kind == Kind::kText || y->type.kind == Kind::kNull)))
          return ErrAt(a, "cannot add text and a number");
        e->op = Op::kConcat;
        e->type = {Kind::kText, x->type.width + y->type.width, 0};
      } else {
        // For dates, date ± decimal and decimal + date give a date, and date - date gives a
        // decimal. For numbers, the result is a double when either side is a double or for
        // division, with scale at least 6 for division. Multiplication adds scales: (5,2) * (4,1)
        // gives decimal width 9 scale 3, or a double beyond 18 decimals. The other operators keep
        // the larger scale plus one digit for a carry: (5,2) + (7,0) gives width 7+2+1 = 10, scale
        // 2.
        Kind xk = x->type.kind, yk = y->type.kind;
        e->op = Op::kArith;
        e->arith = op[0];
        if ((xk == Kind::kDate && (yk == Kind::kDecimal || yk == Kind::kNull) && (op == "+" || op == "-")) ||
            (yk == Kind::kDate && xk == Kind::kDecimal && op == "+")) {
          e->type = {Kind::kDate, 10, 0};
        } else if (xk == Kind::kDate && yk == Kind::kDate && op == "-") {
          e->type = {Kind::kDecimal, 10, 0};
        } else if ((IsNumeric(xk) || xk == Kind::kNull) && (IsNumeric(yk) || yk == Kind::kNull)) {
          const SqlType& tx = x->type;
          const SqlType& ty = y->type;
          if (xk == Kind::kDouble || yk == Kind::kDouble || op == "/") {
            e->type = {Kind::kDouble, 20, std::max({tx.scale, ty.scale, op == "/" ? 6 : 0})};
          } else if (op == "*") {
            int sc = tx.scale + ty.scale;
            if (sc > 18) e->type = {Kind::kDouble, 20, 6};
            else e->type = {Kind::kDecimal, std::min(tx.width + ty.width, 38), sc};
          } else {
            int sc = std::max(tx.scale, ty.scale);
            e->type = {Kind::kDecimal, std::max(tx.width - tx.scale, ty.width - ty.scale) + sc + 1, sc};
          }
        } else {
          return ErrAt(a, "operator " + op + " cannot take " + std::string(KindName(xk)) + " and " + std::string(KindName(yk)));
        }
      }
      e->args.push_back(std::move(x));
      e->args.push_back(std::move(y));
      // A binary node over two constants is folded by evaluating it now; when the evaluation
      // reports an error, the node is kept unfolded.
      if (e->op != Op::kAnd && e->op != Op::kOr && e->args[0]->IsConst() && e->args[1]->IsConst()) {
        ExecContext ctx;
        ctx.arena = &res_->arena;
        Value t;
        Value v = Eval(*e, Row(), ctx, t);
        if (ctx.ok()) return MakeConst(v, e->type);
      }
      return e;
    }
    case K::kBetween: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      PENDREL_ASSIGN_OR_RETURN(auto lo, Bind(*a.args[1], scope, agg));
      PENDREL_ASSIGN_OR_RETURN(auto hi, Bind(*a.args[2], scope, agg));
      // Each bound is coerced against the tested value separately.
      PENDREL_RETURN_IF_ERROR(Coerce(x, lo, a, "BETWEEN"));
      PENDREL_RETURN_IF_ERROR(Coerce(x, hi, a, "BETWEEN"));
      auto e = std::make_unique<Expr>();
      e->op = Op::kBetween;
      e->negated = a.negated;
      e->type = {Kind::kBool, 1, 0};
      e->args.push_back(std::move(x));
      e->args.push_back(std::move(lo));
      e->args.push_back(std::move(hi));
      return e;
    }
    // Args are the tested value, then the items; each item is coerced against the value.
    case K::kInList: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      auto e = std::make_unique<Expr>();
      e->op = Op::kInList;
      e->negated = a.negated;
      e->type = {Kind::kBool, 1, 0};
      std::vector<ExprPtr> items;
      for (size_t i = 1; i < a.args.size(); ++i) {
        PENDREL_ASSIGN_OR_RETURN(auto y, Bind(*a.args[i], scope, agg));
        PENDREL_RETURN_IF_ERROR(Coerce(x, y, *a.args[i], "IN"));
        items.push_back(std::move(y));
      }
      e->args.push_back(std::move(x));
      for (auto& y : items) e->args.push_back(std::move(y));
      return e;
    }
    // The subquery node gets the tested value as its only arg; BindSubquery checks that the
    // subquery has a single column.
    case K::kInQuery: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      PENDREL_ASSIGN_OR_RETURN(auto e, BindSubquery(a, scope));
      Kind sk = e->sub->plan ? Kind::kNull : Kind::kNull;
      (void)sk;
      e->args.push_back(std::move(x));
      return e;
    }
    case K::kExists:
    case K::kSubquery: return BindSubquery(a, scope);
    case K::kIsNull: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      auto e = std::make_unique<Expr>();
      e->op = Op::kIsNull;
      e->negated = a.negated;
      e->type = {Kind::kBool, 1, 0};
      e->args.push_back(std::move(x));
      return e;
    }
    // Args mirror the parser's layout. The result type is the Unify of every THEN and the ELSE,
    // starting from NULL. With an operand, each WHEN is coerced against it; without one, each WHEN
    // must be a condition.
    case K::kCase: {
      auto e = std::make_unique<Expr>();
      e->op = Op::kCase;
      e->has_operand = a.has_operand;
      e->has_else = a.has_else;
      SqlType t{Kind::kNull, 0, 0};
      size_t i = 0;
      if (a.has_operand) {
        PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
        e->args.push_back(std::move(x));
        i = 1;
      }
      // end stops before the ELSE, so the loop sees only WHEN/THEN pairs.
      size_t end = a.args.size() - (a.has_else ? 1 : 0);
      for (; i + 1 < end + 1 && i < end; i += 2) {
        PENDREL_ASSIGN_OR_RETURN(auto w, Bind(*a.args[i], scope, agg));
        if (a.has_operand) {
          PENDREL_RETURN_IF_ERROR(Coerce(e->args[0], w, *a.args[i], "CASE"));
        } else if (w->type.kind != Kind::kBool && w->type.kind != Kind::kNull) {
          return ErrAt(*a.args[i], "WHEN needs a condition");
        }
        PENDREL_ASSIGN_OR_RETURN(auto th, Bind(*a.args[i + 1], scope, agg));
        PENDREL_ASSIGN_OR_RETURN(t, Unify(t, th->type, a.args[i + 1].get()));
        e->args.push_back(std::move(w));
        e->args.push_back(std::move(th));
      }
      if (a.has_else) {
        PENDREL_ASSIGN_OR_RETURN(auto el, Bind(*a.args.back(), scope, agg));
        PENDREL_ASSIGN_OR_RETURN(t, Unify(t, el->type, a.args.back().get()));
        e->args.push_back(std::move(el));
      }
      e->type = t;
      return e;
    }
    // Type names map onto the engine's kinds. Integer names give decimal(11,0). NUMERIC and its
    // kin default to width 18 and scale 0, with scale 4 for MONEY and CURRENCY. Text names default
    // to the operand's width, at least 10.
    case K::kCast: {
      PENDREL_ASSIGN_OR_RETURN(auto x, Bind(*a.args[0], scope, agg));
      const std::string& ty = a.cast_type;
      SqlType t;
      if (ty == "INTEGER" || ty == "INT" || ty == "SMALLINT" || ty == "BIGINT") t = {Kind::kDecimal, 11, 0};
      else if (ty == "NUMERIC" || ty == "DECIMAL" || ty == "NUMBER" || ty == "MONEY" || ty == "CURRENCY") {
        int w = a.cast_width > 0 ? a.cast_width : 18, s = a.cast_scale >= 0 ? a.cast_scale : (ty == "MONEY" || ty == "CURRENCY" ? 4 : 0);
        if (s > 18 || s > w) return ErrAt(a, "bad numeric size");
        t = {Kind::kDecimal, w, s};
      } else if (ty == "DOUBLE" || ty == "FLOAT" || ty == "REAL") t = {Kind::kDouble, 20, 6};
      else if (ty == "CHAR" || ty == "VARCHAR" || ty == "CHARACTER" || ty == "TEXT" || ty == "STRING" || ty == "SQL_CHAR" || ty == "SQL_VARCHAR")
        t = {Kind::kText, a.cast_width > 0 ? a.cast_width : std::max(x->type.width, 10), 0};
      else if (ty == "DATE" || ty == "SQL_DATE") t = {Kind::kDate, 10, 0};
      else if (ty == "LOGICAL" || ty == "BOOLEAN" || ty == "BIT") t = {Kind::kBool, 1, 0};
      else return ErrAt(a, "unknown type " + ty);
      auto e = std::make_unique<Expr>();
      e->op = Op::kCast;
      e->type = t;
      bool is_const = x->IsConst();
      e->args.push_back(std::move(x));
      // A cast of a constant is evaluated now, and a failed conversion becomes a planning error at
      // the CAST.
      if (is_const) {
        ExecContext ctx;
        ctx.arena = &res_->arena;
        Value tmp;
        Value v = Eval(*e, Row(), ctx, tmp);
        if (!ctx.ok()) return ErrAt(a, ctx.status.message());
        return MakeConst(v, t);
      }
      return e;
    }
    case K::kFunction: return BindFunction(a, scope, agg);
  }
  return ErrAt(a, "unsupported expression");
}

// Checks the name and argument count against kDefs, binds the arguments in the caller's mode, and
// derives the result type per function.
Result<ExprPtr> Planner::BindFunction(const AstExpr& a, Scope& scope, AggContext* agg) {
  const std::string& n = a.name;
  // Aggregates in aggregate mode are handled in Bind, so one that reaches here sits where no
  // aggregate is allowed.
  if (IsAggName(n)) return ErrAt(a, "aggregate " + n + " is not allowed here");
  struct Def {
    const char* name;
    Fn fn;
    int min, max;
  };
  static const Def kDefs[] = {
      {"UPPER", Fn::kUpper, 1, 1},     {"UCASE", Fn::kUpper, 1, 1},       {"LOWER", Fn::kLower, 1, 1},
      {"LCASE", Fn::kLower, 1, 1},     {"TRIM", Fn::kTrim, 1, 1},         {"ALLTRIM", Fn::kTrim, 1, 1},
      {"LTRIM", Fn::kLtrim, 1, 1},     {"RTRIM", Fn::kRtrim, 1, 1},       {"SUBSTRING", Fn::kSubstring, 2, 3},
      {"SUBSTR", Fn::kSubstring, 2, 3}, {"LEFT", Fn::kLeft, 2, 2},        {"RIGHT", Fn::kRight, 2, 2},
      {"LENGTH", Fn::kLength, 1, 1},   {"LEN", Fn::kLength, 1, 1},        {"CHAR_LENGTH", Fn::kLength, 1, 1},
      {"COALESCE", Fn::kCoalesce, 1, 64}, {"IFNULL", Fn::kCoalesce, 2, 2}, {"NVL", Fn::kCoalesce, 2, 2},
      {"ROUND", Fn::kRound, 1, 2},     {"ABS", Fn::kAbs, 1, 1},           {"YEAR", Fn::kYear, 1, 1},
      {"MONTH", Fn::kMonth, 1, 1},     {"DAY", Fn::kDay, 1, 1},           {"CURDATE", Fn::kCurdate, 0, 0},
      {"CURRENT_DATE", Fn::kCurdate, 0, 0}, {"NOW", Fn::kNow, 0, 0}};
  const Def* def = nullptr;
  for (const Def& d : kDefs)
    if (n == d.name) def = &d;
  if (def == nullptr) return ErrAt(a, "unknown function " + n);
  if (a.star || a.distinct) return ErrAt(a, n + " takes no * or DISTINCT");
  int argc = static_cast<int>(a.args.size());
  if (argc < def->min || argc > def->max) return ErrAt(a, "wrong number of arguments to " + n);
  auto e = std::make_unique<Expr>();
  e->op = Op::kFunction;
  e->fn = def->fn;
  for (auto& x : a.args) {
    PENDREL_ASSIGN_OR_RETURN(auto b, Bind(*x, scope, agg));
    e->args.push_back(std::move(b));
  }
  // A NULL-typed argument passes every check.
  auto need = [&](size_t i, bool ok, const char* what) -> Status {
    if (ok || e->args[i]->type.kind == Kind::kNull) return Status::Ok();
    return ErrAt(a, n + " needs " + what);
  };
  auto k = [&](size_t i) { return e->args[i]->type.kind; };
  switch (def->fn) {
    case Fn::kUpper: case Fn::kLower: case Fn::kTrim: case Fn::kLtrim: case Fn::kRtrim:
      PENDREL_RETURN_IF_ERROR(need(0, k(0) == Kind::kText, "text"));
      e->type = {Kind::kText, e->args[0]->type.width, 0};
      break;
    case Fn::kSubstring: case Fn::kLeft: case Fn::kRight: {
      PENDREL_RETURN_IF_ERROR(need(0, k(0) == Kind::kText, "text"));
      for (size_t i = 1; i < e->args.size(); ++i) PENDREL_RETURN_IF_ERROR(need(i, IsNumeric(k(i)), "a number"));
      // The width is the text's width, cut to a constant length when one is given (the second arg
      // of LEFT and RIGHT, the third of SUBSTRING), so LEFT(name, 3) on width 20 gives 3. The
      // decimal constant is reduced to its integer part (3.0, stored as 30 with scale 1, gives 3),
      // and a negative length gives 0.
      int w = e->args[0]->type.width;
      const Expr& len = *e->args.back();
      if (e->args.size() >= 2 && len.IsConst() && len.constant.kind == Kind::kDecimal && (def->fn != Fn::kSubstring || e->args.size() == 3))
        w = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(w, len.constant.i / Pow10(len.constant.scale))));
      e->type = {Kind::kText, w, 0};
      break;
    }
    case Fn::kLength:
      PENDREL_RETURN_IF_ERROR(need(0, k(0) == Kind::kText, "text"));
      e->type = {Kind::kDecimal, 10, 0};
      break;
    // COALESCE's type is the Unify of all its arguments.
    case Fn::kCoalesce: {
      SqlType t{Kind::kNull, 0, 0};
      for (size_t i = 0; i < e->args.size(); ++i) {
        PENDREL_ASSIGN_OR_RETURN(t, Unify(t, e->args[i]->type, a.args[i].get()));
      }
      e->type = t;
      break;
    }
    // With a constant digit count, a decimal's scale becomes min(scale, digits), at least 0, so
    // ROUND(x, 2) on decimal(8,4) gives scale 2. With no count the scale is 0; doubles keep their
    // type.
    case Fn::kRound: {
      PENDREL_RETURN_IF_ERROR(need(0, IsNumeric(k(0)), "a number"));
      SqlType t = e->args[0]->type;
      if (t.kind == Kind::kDecimal && e->args.size() == 2 && e->args[1]->IsConst() && e->args[1]->constant.kind == Kind::kDecimal) {
        int64_t d = e->args[1]->constant.i / Pow10(e->args[1]->constant.scale);
        t.scale = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(t.scale, d)));
      } else if (t.kind == Kind::kDecimal && e->args.size() == 1) {
        t.scale = 0;
      }
      e->type = t;
      break;
    }
    case Fn::kAbs:
      PENDREL_RETURN_IF_ERROR(need(0, IsNumeric(k(0)), "a number"));
      e->type = e->args[0]->type;
      break;
    case Fn::kYear: case Fn::kMonth: case Fn::kDay:
      PENDREL_RETURN_IF_ERROR(need(0, k(0) == Kind::kDate, "a date"));
      // YEAR is four digits wide, MONTH and DAY two.
      e->type = {Kind::kDecimal, def->fn == Fn::kYear ? 4 : 2, 0};
      break;
    case Fn::kCurdate: e->type = {Kind::kDate, 10, 0}; break;
    case Fn::kNow: e->type = {Kind::kText, 19, 0}; break;
  }
  return e;
}

// ------------------------------------------------------------------------------------------ FROM

Status Planner::BuildFrom(const AstFrom& f, Scope& scope, std::vector<std::unique_ptr<Rel>>& rels,
                          std::vector<Unit>& units, Scope* parent) {
  // Joins are walked left side first, so units end up in the text's order. The right side must be
  // a single item, so units[before] is that item and takes the join's kind and ON; the leftmost
  // unit keeps the defaults.
  if (f.kind == AstFrom::K::kJoin) {
    PENDREL_RETURN_IF_ERROR(BuildFrom(*f.left, scope, rels, units, parent));
    if (f.right->kind == AstFrom::K::kJoin)
      return SqlError(f.right->line, f.right->col, "a parenthesized join on the right of JOIN is not supported");
    size_t before = units.size();
    PENDREL_RETURN_IF_ERROR(BuildFrom(*f.right, scope, rels, units, parent));
    Unit& u = units[before];
    u.kind = f.join == AstFrom::Join::kInner ? JoinKind::kInner
             : f.join == AstFrom::Join::kLeft ? JoinKind::kLeft
             : f.join == AstFrom::Join::kRight ? JoinKind::kRight
                                               : JoinKind::kCross;
    u.on = f.on.get();
    return Status::Ok();
  }
  // Each leaf takes the next slice of the combined row, starting at the width so far.
  auto rel = std::make_unique<Rel>();
  rel->offset = scope.width;
  Unit u;
  u.offset = scope.width;
  if (f.kind == AstFrom::K::kTable) {
    auto t = catalog_.OpenTable(f.table);
    // A missing table becomes an SQL error at the table's position; other failures pass through
    // unchanged.
    if (!t.ok()) {
      if (t.status().code() == Code::kNotFound) return SqlError(f.line, f.col, "table not found: " + f.table);
      return t.status();
    }
    rel->table = *t;
    // The statement's resources keep a reference to the table for as long as the statement holds
    // them.
    res_->tables.push_back(rel->table);
    rel->alias = Upper(f.alias.empty() ? f.table : f.alias);
    // Columns follow the table's field order; names are upper-cased for lookup, and display keeps
    // the original spelling.
    for (const FieldDesc& fd : rel->table->fields()) rel->cols.push_back({Upper(fd.name), fd.name, FieldType(fd)});
    rel->used.assign(rel->cols.size(), false);
  } else {
    // A derived table is planned with the enclosing block's scope as parent, not this one, so it
    // cannot see the FROM items beside it; where its columns sit in its rows lands in plan_pos.
    PENDREL_ASSIGN_OR_RETURN(auto pq, Query(*f.query, parent, &rel->plan_pos));
    if (last_correlated_) scope.correlated = true;
    rel->alias = Upper(f.alias);
    for (auto& c : pq.columns) rel->cols.push_back({Upper(c.name), c.name, c.type});
    rel->plan = std::move(pq.root);
  }
  // Aliases, or table names when no alias is given, must be unique within the block, compared in
  // upper case.
  for (Rel* r : scope.rels)
    if (r->alias == rel->alias) return SqlError(f.line, f.col, "table name or alias used twice: " + rel->alias);
  u.width = static_cast<int>(rel->cols.size());
  scope.width += u.width;
  scope.rels.push_back(rel.get());
  rels.push_back(std::move(rel));
  units.push_back(std::move(u));
  return Status::Ok();
}

namespace {

// Pads an ASCII constant to a field's width; false when it cannot match the raw form exactly.
bool PaddedText(const Value& c, int width, std::string* out) {
  if (c.kind != Kind::kText) return false;
  std::string_view t = c.str();
  if (static_cast<int>(t.size()) > width) return false;
  // A constant ending in a blank is not reduced to a byte test, and only plain ASCII without NUL
  // bytes is. For example, 'AB' for a C field of length 5 becomes "AB   ".
  if (!t.empty() && t.back() == ' ') return false;
  for (unsigned char ch : t)
    if (ch >= 0x80 || ch == 0) return false;
  out->assign(t);
  out->append(static_cast<size_t>(width) - t.size(), ' ');
  return true;
}

bool DateBytes(const Value& c, std::string* out) {
  // Day 0 (the empty date) has no byte form. Other dates become eight digits YYYYMMDD, the form
  // ToRaw compares against an 8-byte D field.
  if (c.kind != Kind::kDate || c.i == 0) return false;
  int y, m, d;
  CivilFromDays(c.i, &y, &m, &d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  *out = buf;
  return true;
}

// Turns `field op constant` on a non-nullable C or D field into a raw-byte test.
bool ToRaw(const Expr& e, const TableSource& t, const std::vector<int>& slot_fields, RawPredicate* r) {
  const auto& fields = t.fields();
  // The column index is a slot of the scan's row, mapped through slot_fields to the table field.
  // Fields with a null bit, and types other than C and D, are not handled.
  auto field_of = [&](const Expr& x) -> const FieldDesc* {
    if (x.op != Op::kColumn || x.index < 0 || x.index >= static_cast<int>(slot_fields.size())) return nullptr;
    const FieldDesc& f = fields[static_cast<size_t>(slot_fields[static_cast<size_t>(x.index)])];
    if (f.null_bit >= 0) return nullptr;
    if (f.type != 'C' && f.type != 'D') return nullptr;
    return &f;
  };
  if (e.op == Op::kCompare) {
    const Expr* col = e.args[0].get();
    const Expr* k = e.args[1].get();
    Cmp cmp = e.cmp;
    // With the constant on the left, the sides are swapped and the comparison is mirrored through
    // kFlip, so the column always comes first.
    if (!k->IsConst()) {
      std::swap(col, k);
      static const Cmp kFlip[] = {Cmp::kEq, Cmp::kNe, Cmp::kGt, Cmp::kLt, Cmp::kGe, Cmp::kLe};
      cmp = kFlip[static_cast<int>(cmp)];
    }
    const FieldDesc* f = field_of(*col);
    if (!f || !k->IsConst() || k->constant.is_null()) return false;
    r->offset = f->offset;
    r->length = f->length;
    r->text = f->name + " " + ExprToString(*k);
    // C fields take only = and <>, compared against the constant padded to the field length;
    // ordering tests stay in the decoded filter.
    if (f->type == 'C' && (cmp == Cmp::kEq || cmp == Cmp::kNe)) {
      if (!PaddedText(k->constant, f->length, &r->a)) return false;
      r->kind = cmp == Cmp::kEq ? RawPredicate::K::kEq : RawPredicate::K::kNe;
      r->text = f->name + (cmp == Cmp::kEq ? " = " : " <> ") + ExprToString(*k);
      return true;
    }
    // D fields also take <, <=, > and >= as ranges, since YYYYMMDD bytes sort like the dates. A
    // lower bound goes in a, an upper bound in b.
    if (f->type == 'D' && f->length == 8) {
      std::string b;
      if (!DateBytes(k->constant, &b)) return false;
      r->kind = cmp == Cmp::kEq ? RawPredicate::K::kEq : cmp == Cmp::kNe ? RawPredicate::K::kNe : RawPredicate::K::kRange;
      if (cmp == Cmp::kEq || cmp == Cmp::kNe) r->a = b;
      if (cmp == Cmp::kGt || cmp == Cmp::kGe) r->lo_set = true, r->a = b, r->lo_strict = cmp == Cmp::kGt;
      if (cmp == Cmp::kLt || cmp == Cmp::kLe) r->hi_set = true, r->b = b, r->hi_strict = cmp == Cmp::kLt;
      return true;
    }
    return false;
  }
  // A plain BETWEEN on a D field becomes a range with both bounds set and neither marked strict;
  // NOT BETWEEN stays in the decoded filter.
  if (e.op == Op::kBetween && !e.negated) {
    const FieldDesc* f = field_of(*e.args[0]);
    if (!f || f->type != 'D' || f->length != 8) return false;
    if (!e.args[1]->IsConst() || !e.args[2]->IsConst()) return false;
    if (!DateBytes(e.args[1]->constant, &r->a) || !DateBytes(e.args[2]->constant, &r->b)) return false;
    r->offset = f->offset;
    r->length = 8;
    r->kind = RawPredicate::K::kRange;
    r->lo_set = r->hi_set = true;
    r->text = f->name + " BETWEEN " + r->a + " AND " + r->b;
    return true;
  }
  return false;
}

}  // namespace

// Filters arrive in the combined layout and are shifted to the unit's own columns. On a base
// table, each filter that ToRaw can express becomes a raw test and the rest form the scan's
// filter. Over a derived table, the filters are renumbered through plan_pos and wrapped in a
// FilterOp.
void Planner::PushToScan(Unit& u, std::vector<ExprPtr> filters) {
  if (filters.empty()) return;
  for (auto& f : filters) Remap(*f, -u.offset);
  if (u.scan != nullptr) {
    std::vector<ExprPtr> rest;
    for (auto& f : filters) {
      RawPredicate r;
      if (ToRaw(*f, *u.table, u.scan->slot_fields(), &r)) u.scan->raw.push_back(std::move(r));
      else rest.push_back(std::move(f));
    }
    if (!rest.empty()) u.scan->filter = AndOf(std::move(rest));
    return;
  }
  if (!u.rel->plan_pos.empty())
    for (auto& f : filters) RenumberColumns(*f, u.rel->plan_pos);
  u.op = std::make_unique<FilterOp>(std::move(u.op), AndOf(std::move(filters)));
}

// ------------------------------------------------------------------------------------------ joins

Result<OperatorPtr> Planner::PlanJoins(std::vector<Unit>& units, std::vector<ExprPtr> where, Scope& scope,
                                       const std::vector<bool>* needed, std::vector<int>* layout) {
  const size_t n = units.size();
  // The unit owning a combined column is the last one that starts at or before it: with offsets 0,
  // 3 and 7, column 5 belongs to unit 1.
  auto unit_of = [&](int col) {
    for (size_t i = n; i-- > 0;)
      if (col >= units[i].offset) return static_cast<int>(i);
    return 0;
  };
  // Which units can lose rows to NULL padding.
  for (size_t i = 1; i < n; ++i) {
    if (units[i].kind == JoinKind::kLeft) units[i].nullable = true;
    if (units[i].kind == JoinKind::kRight)
      for (size_t k = 0; k < i; ++k) units[k].nullable = true;
  }
  std::vector<ExprPtr> final_filters;
  struct Info {
    int max_unit = 0;
    bool single = true, has_sub = false, touches_nullable = false;
  };
  // For a condition, records the highest unit it reads, whether it reads only one unit, whether it
  // holds a subquery, and whether it reads a nullable unit.
  auto info_of = [&](const Expr& e) {
    Info in;
    std::vector<int> cols;
    Refs(e, &cols, &in.has_sub);
    int first = -1;
    for (int c : cols) {
      int u = unit_of(c);
      in.max_unit = std::max(in.max_unit, u);
      if (first < 0) first = u;
      else if (u != first) in.single = false;
      if (units[static_cast<size_t>(u)].nullable) in.touches_nullable = true;
    }
    return in;
  };
  // Places one conjunct. WHERE conditions that hold a subquery or read a nullable unit are kept
  // for after all joins, since testing them earlier would change which rows get padded. Others go
  // to the step of the highest unit they read, but no earlier than min_step. A single-unit
  // condition placed at its own unit becomes a filter on that unit; any other condition becomes a
  // condition of that join.
  auto place = [&](ExprPtr e, size_t min_step, bool from_where) {
    if (e->IsConst() && IsTrue(e->constant)) return;  // ON 1=1 and the like
    Info in = info_of(*e);
    if (in.has_sub) {
      if (from_where) final_filters.push_back(std::move(e));
      else units[min_step].conds.push_back(std::move(e));
      return;
    }
    if (in.touches_nullable) {
      if (from_where) final_filters.push_back(std::move(e));
      else units[std::max<size_t>(min_step, static_cast<size_t>(in.max_unit))].conds.push_back(std::move(e));
      return;
    }
    size_t step = std::max<size_t>(min_step, static_cast<size_t>(in.max_unit));
    if (in.single && step == static_cast<size_t>(in.max_unit)) units[step].filters.push_back(std::move(e));
    else units[step].conds.push_back(std::move(e));
  };
  for (auto& w : where) place(std::move(w), 0, true);
  // Inner and cross ON conditions are placed like WHERE conditions, but no earlier than their
  // join. A LEFT join's conditions that read only its right unit filter that unit before the join,
  // which still leaves unmatched left rows in. All other ON conditions stay conditions of the
  // outer join.
  for (size_t i = 1; i < n; ++i) {
    std::vector<ExprPtr> on = std::move(units[i].on_bound);
    for (auto& c : on) {
      if (units[i].kind == JoinKind::kInner || units[i].kind == JoinKind::kCross) {
        place(std::move(c), i, false);
      } else if (units[i].kind == JoinKind::kLeft) {
        Info in = info_of(*c);
        std::vector<int> cols;
        bool hs = false;
        Refs(*c, &cols, &hs);
        bool only_right = !hs && !cols.empty();
        for (int col : cols) only_right = only_right && unit_of(col) == static_cast<int>(i);
        (void)in;
        if (only_right) units[i].filters.push_back(std::move(c));
        else units[i].conds.push_back(std::move(c));
      } else {
        units[i].conds.push_back(std::move(c));
      }
    }
  }
  // Unit filters go into the scans (or into FilterOps) now, before any join is built.
  for (auto& u : units) PushToScan(u, std::move(u.filters));

  // Conditions of the inner joins, while they wait for their units.
  struct Pending {
    ExprPtr e;
    std::vector<bool> units;
    bool key = false;  // an equality of two column sides
  };
  std::vector<Pending> pending;
  // A hash join's rows keep only the columns that the conditions not yet placed or the block read.
  auto keep_now = [&]() {
    std::vector<bool> keep = *needed;
    auto add = [&](const std::vector<ExprPtr>& v) {
      for (auto& e : v) {
        if (!e) continue;
        std::vector<int> cols;
        bool hs = false;
        Refs(*e, &cols, &hs);
        for (int c : cols) keep[static_cast<size_t>(c)] = true;
      }
    };
    add(final_filters);
    for (auto& u : units) add(u.conds);
    for (auto& p : pending)
      if (p.e) {
        std::vector<int> cols;
        bool hs = false;
        Refs(*p.e, &cols, &hs);
        for (int c : cols) keep[static_cast<size_t>(c)] = true;
      }
    return keep;
  };
  // A field that only raw tests read is never decoded.
  if (needed != nullptr) {
    std::vector<bool> keep = keep_now();
    for (auto& u : units) {
      if (u.scan == nullptr || u.scan->raw.empty()) continue;
      // local is indexed by the unit's own columns, as is the scan filter after PushToScan.
      std::vector<bool> local(static_cast<size_t>(u.width));
      for (int c = 0; c < u.width; ++c) local[static_cast<size_t>(c)] = keep[static_cast<size_t>(u.offset + c)];
      if (u.scan->filter) {
        std::vector<int> cols;
        bool hs = false;
        Refs(*u.scan->filter, &cols, &hs);
        for (int c : cols) local[static_cast<size_t>(c)] = true;
      }
      std::vector<int> decode;
      for (int slot : u.scan->decoded_fields())
        if (local[static_cast<size_t>(slot)]) decode.push_back(slot);
      // When nothing can be dropped the scan is kept; otherwise a new scan with the shorter decode
      // list takes over the old scan's raw tests and filter.
      if (decode.size() == u.scan->decoded_fields().size()) continue;
      auto scan = std::make_unique<ScanOp>(u.rel->table, u.rel->alias, u.rel->slot_fields, std::move(decode),
                                           settings_.show_deleted, u.cp);
      scan->raw = std::move(u.scan->raw);
      scan->filter = std::move(u.scan->filter);
      u.scan = scan.get();
      u.op = std::move(scan);
    }
  }

  // Each piece is an operator over some of the units with its own row layout; `pos` tells where each
  // column of the combined layout sits in its rows.
  struct Piece {
    OperatorPtr op;
    std::vector<int> pos;
    std::vector<bool> has;  // units joined into it
    int64_t est = -1;       // at most this many rows; -1 when not known
    ScanOp* scan = nullptr;  // a bare table scan without a residual filter, which a hash join can probe lazily
    bool filtered = false;   // conditions of its own take rows out
    size_t first = 0;       // its first unit in the text
  };
  const int total = scope.width;
  std::vector<Piece> pieces(n);
  // Each unit starts as a piece of its own: its positions come from plan_pos (or run in order),
  // and its row bound from MaxRows.
  for (size_t i = 0; i < n; ++i) {
    Piece& p = pieces[i];
    p.pos.assign(static_cast<size_t>(total), -1);
    const std::vector<int>& at = units[i].rel->plan_pos;
    for (int c = 0; c < units[i].width; ++c)
      p.pos[static_cast<size_t>(units[i].offset + c)] = at.empty() ? c : at[static_cast<size_t>(c)];
    p.has.assign(n, false);
    p.has[i] = true;
    p.op = std::move(units[i].op);
    p.est = p.op->MaxRows();
    p.scan = units[i].scan != nullptr && !units[i].scan->filter ? units[i].scan : nullptr;
    p.filtered = units[i].scan != nullptr ? !units[i].scan->raw.empty() || units[i].scan->filter != nullptr
                                          : dynamic_cast<FilterOp*>(p.op.get()) != nullptr;
    p.first = i;
  }
  // True when every column lies in a unit joined into the piece; an empty list gives false.
  auto inside = [&](const std::vector<int>& cols, const Piece& p) {
    if (cols.empty()) return false;
    for (int col : cols)
      if (!p.has[static_cast<size_t>(unit_of(col))]) return false;
    return true;
  };
  // Joins two pieces on the given conditions (combined layout): equalities between them become hash
  // keys, the rest is tested on the joined row. An inner join may put the right piece on the left when
  // it is surely the smaller one and the left is a table the hash join can then probe lazily.
  auto join = [&](Piece l, Piece r, JoinKind kind, bool cross, std::vector<ExprPtr> conds, bool may_swap) {
    std::vector<ExprPtr> lkeys, rkeys, residual;
    for (auto& c : conds) {
      bool used = false;
      // An equality whose two sides each read only one piece, with no subqueries, becomes a hash
      // key pair, oriented so that the left key reads the left piece.
      if (c->op == Op::kCompare && c->cmp == Cmp::kEq) {
        std::vector<int> ca, cb;
        bool sa = false, sb = false;
        Refs(*c->args[0], &ca, &sa);
        Refs(*c->args[1], &cb, &sb);
        if (!sa && !sb) {
          int which = inside(ca, l) && inside(cb, r) ? 0 : (inside(cb, l) && inside(ca, r) ? 1 : -1);
          if (which >= 0) {
            ExprPtr a = std::move(c->args[which]), b = std::move(c->args[1 - which]);
            if (a->type.kind != b->type.kind) {
              // Numbers of both kinds meet as doubles so that their keys encode alike.
              a = MakeCast(std::move(a), {Kind::kDouble, 20, 6});
              b = MakeCast(std::move(b), {Kind::kDouble, 20, 6});
            }
            lkeys.push_back(std::move(a));
            rkeys.push_back(std::move(b));
            used = true;
          }
        }
      }
      if (!used) residual.push_back(std::move(c));
    }
    // For example, with the left at 1000 rows and the right at 400, 800 < 1000, so the 400-row
    // piece becomes the left side and the scan the right. This happens only for inner joins with
    // keys, known sizes on both sides and a bare scan on the left.
    if (may_swap && kind == JoinKind::kInner && !lkeys.empty() && l.scan != nullptr && l.est >= 0 && r.est >= 0 &&
        r.est * 2 < l.est) {
      std::swap(l, r);
      std::swap(lkeys, rkeys);
    }
    // Joined rows are the left row followed by the right row, so a right piece's position 1
    // becomes lw + 1 in the output.
    const int lw = l.op->width;
    Piece out;
    out.pos.assign(static_cast<size_t>(total), -1);
    out.has.assign(n, false);
    for (size_t c = 0; c < out.pos.size(); ++c) {
      if (l.pos[c] >= 0) out.pos[c] = l.pos[c];
      else if (r.pos[c] >= 0) out.pos[c] = lw + r.pos[c];
    }
    for (size_t u = 0; u < n; ++u) out.has[u] = l.has[u] || r.has[u];
    // Keys read each side's own row, and residual conditions the joined row; all are renumbered
    // before the trimming below changes out.pos.
    for (auto& e : lkeys) RenumberColumns(*e, l.pos);
    for (auto& e : rkeys) RenumberColumns(*e, r.pos);
    for (auto& e : residual) RenumberColumns(*e, out.pos);
    // The row bound is the product when both bounds are known and the product cannot overflow;
    // otherwise it stays unknown (-1).
    if (l.est >= 0 && r.est >= 0 && (r.est == 0 || l.est <= INT64_MAX / 4 / r.est)) out.est = l.est * r.est;
    out.first = std::min(l.first, r.first);
    out.filtered = l.filtered || r.filtered || !conds.empty();
    if (!lkeys.empty()) {
      auto hj = std::make_unique<HashJoinOp>(std::move(l.op), std::move(r.op), kind, std::move(lkeys), std::move(rkeys),
                                             AndOf(std::move(residual)));
      // Output columns are cut to what keep_now still needs, kept in their order, and out.pos is
      // pointed at the new positions (-1 for dropped columns). This join's own conditions were
      // already moved out of pending and the units, so they do not keep columns alive.
      if (needed != nullptr) {
        std::vector<bool> keep = keep_now();
        std::vector<std::pair<int, size_t>> kept;  // position, combined column
        for (size_t c = 0; c < out.pos.size(); ++c)
          if (out.pos[c] >= 0 && keep[c]) kept.emplace_back(out.pos[c], c);
        if (static_cast<int>(kept.size()) < hj->width) {
          std::sort(kept.begin(), kept.end());
          std::vector<HashJoinOp::OutputColumn> cols(kept.size());
          std::fill(out.pos.begin(), out.pos.end(), -1);
          for (size_t i = 0; i < kept.size(); ++i) {
            cols[i].from = kept[i].first;
            out.pos[kept[i].second] = static_cast<int>(i);
          }
          hj->SetOutput(cols);
        }
      }
      out.op = std::move(hj);
    } else {
      // Without key pairs a nested-loop join runs; it is a plain cross product only when one was
      // asked for and no residual condition remains.
      JoinKind k = residual.empty() && cross ? JoinKind::kCross : kind;
      out.op = std::make_unique<NestedLoopJoinOp>(std::move(l.op), std::move(r.op), k, AndOf(std::move(residual)));
    }
    return out;
  };

  // Units up to the first outer join are inner joined: their order is free, as long as each condition
  // is tested once its columns are there and the block's rows keep their layout (a subquery reading
  // them by position keeps the text's order, as do conditions holding subqueries).
  size_t k = 1;
  while (k < n && units[k].kind != JoinKind::kLeft && units[k].kind != JoinKind::kRight) ++k;
  // Reordering is allowed only for the leading run of inner or cross joins (the first k units),
  // and only when no subquery reads this block's row and none of their conditions holds a
  // subquery.
  bool free = !scope.read_by_inner && k > 1;
  for (size_t i = 0; i < k && free; ++i)
    for (auto& c : units[i].conds) {
      std::vector<int> cols;
      bool hs = false;
      Refs(*c, &cols, &hs);
      if (hs) free = false;
    }
  Piece acc;
  size_t next = 1;
  if (free) {
    // Tables of a few rows join where they cost least: two of them that meet on an equality are
    // joined to each other first (instead of both meeting every row of a larger product), and one
    // with conditions of its own (or a single row) that meets the rows so far on an equality is
    // joined as soon as its key is there, so the rows it removes are gone before the larger joins.
    // Otherwise the text's order holds.
    constexpr int64_t kTinyRows = 64;
    auto tiny = [&](const Piece& p) { return p.est >= 0 && p.est <= kTinyRows; };
    // Each join condition of the leading units becomes pending, noting which units it reads and
    // whether it is a key, meaning an equality with columns on both sides.
    for (size_t i = 0; i < k; ++i)
      for (auto& c : units[i].conds) {
        Pending p;
        p.units.assign(n, false);
        std::vector<int> cols;
        bool hs = false;
        Refs(*c, &cols, &hs);
        for (int col : cols) p.units[static_cast<size_t>(unit_of(col))] = true;
        if (c->op == Op::kCompare && c->cmp == Cmp::kEq) {
          std::vector<int> ca, cb;
          Refs(*c->args[0], &ca, &hs);
          Refs(*c->args[1], &cb, &hs);
          p.key = !ca.empty() && !cb.empty();
        }
        p.e = std::move(c);
        pending.push_back(std::move(p));
      }
    std::vector<Piece> items;
    for (size_t i = 0; i < k; ++i) items.push_back(std::move(pieces[i]));
    // covered means every unit the condition reads is in a or in b; touches means it reads some
    // unit of a.
    auto covered = [&](const Pending& p, const Piece& a, const Piece& b) {
      for (size_t u = 0; u < n; ++u)
        if (p.units[u] && !a.has[u] && !b.has[u]) return false;
      return true;
    };
    auto touches = [&](const Pending& p, const Piece& a) {
      for (size_t u = 0; u < n; ++u)
        if (p.units[u] && a.has[u]) return true;
      return false;
    };
    // Connected by an equality key between them, with every unit of the condition in one of them.
    auto linked = [&](const Piece& a, const Piece& b) {
      for (auto& p : pending)
        if (p.e && p.key && covered(p, a, b) && touches(p, a) && touches(p, b)) return true;
      return false;
    };
    // Joins two items on every pending condition that the pair now covers; with none, the join is
    // a cross product only if b's first unit was written as a cross join.
    auto join_items = [&](Piece a, Piece b) {
      std::vector<ExprPtr> conds;
      for (auto& p : pending)
        if (p.e && covered(p, a, b)) conds.push_back(std::move(p.e));
      bool cross = conds.empty() && units[b.first].kind == JoinKind::kCross;
      return join(std::move(a), std::move(b), JoinKind::kInner, cross, std::move(conds), true);
    };
    // Repeatedly joins two tiny pieces linked by a key until no such pair is left. With tables of
    // 10, 20 and a million rows where the first two share a key, those two are joined first, and
    // their product (est 200) is no longer tiny.
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t a = 0; a < items.size() && !merged; ++a)
        for (size_t b = a + 1; b < items.size() && !merged; ++b)
          if (tiny(items[a]) && tiny(items[b]) && linked(items[a], items[b])) {
            items[a] = join_items(std::move(items[a]), std::move(items[b]));
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(b));
            merged = true;
          }
    }
    // The first item holds the text's first unit, and the rest join it one at a time. A tiny item
    // that is filtered (or has at most one row) and is linked to the rows so far goes first;
    // otherwise the text's order holds.
    acc = std::move(items[0]);
    items.erase(items.begin());
    while (!items.empty()) {
      size_t pick = 0;
      for (size_t j = 0; j < items.size(); ++j)
        if (tiny(items[j]) && (items[j].filtered || items[j].est <= 1) && linked(acc, items[j])) {
          pick = j;
          break;
        }
      Piece b = std::move(items[pick]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(pick));
      acc = join_items(std::move(acc), std::move(b));
    }
    // Units from the first outer join onward are joined below, in order.
    next = k;
  } else {
    acc = std::move(pieces[0]);
  }
  // The remaining units, from the first outer join onward (or all but the first when reordering is
  // off), join in the text's order without swapping sides; a cross join runs as an inner join with
  // the cross flag set.
  for (size_t i = next; i < n; ++i) {
    Unit& u = units[i];
    JoinKind kind = u.kind == JoinKind::kCross ? JoinKind::kInner : u.kind;
    acc = join(std::move(acc), std::move(pieces[i]), kind, u.kind == JoinKind::kCross, std::move(u.conds), false);
  }
  // Deferred WHERE conditions are tested last, on the fully joined rows.
  for (auto& f : final_filters) RenumberColumns(*f, acc.pos);
  if (!final_filters.empty()) acc.op = std::make_unique<FilterOp>(std::move(acc.op), AndOf(std::move(final_filters)));
  *layout = std::move(acc.pos);
  return std::move(acc.op);
}

// ------------------------------------------------------------------------------------------ blocks

Result<Planner::Core> Planner::PlanCore(const AstSelect& s, Scope* parent, const std::vector<AstOrder>* order,
                                        std::vector<int>* layout) {
  // Builds the scope and units from FROM, then binds WHERE and ON conjuncts, the select list (with
  // * expanded), grouping, HAVING and ORDER BY over the combined row, before that row is compacted
  // and joined.
  Scope scope;
  scope.parent = parent;
  std::vector<std::unique_ptr<Rel>> rels;
  std::vector<Unit> units;
  if (s.from) PENDREL_RETURN_IF_ERROR(BuildFrom(*s.from, scope, rels, units, parent));
  // BuildFrom appends a rel and a unit together for each FROM leaf, so they share indexes.
  for (size_t i = 0; i < units.size(); ++i) units[i].rel = rels[i].get();

  // WHERE and ON.
  std::vector<ExprPtr> where;
  if (s.where) {
    if (ContainsAgg(*s.where)) return ErrAt(*s.where, "aggregates are not allowed in WHERE");
    PENDREL_ASSIGN_OR_RETURN(auto w, Bind(*s.where, scope, nullptr));
    if (w->type.kind != Kind::kBool && w->type.kind != Kind::kNull) return ErrAt(*s.where, "WHERE needs a condition");
    SplitAnd(std::move(w), &where);
  }
  // ON conditions are bound against the whole block, so they may name any FROM item.
  for (auto& u : units) {
    if (!u.on) continue;
    if (ContainsAgg(*u.on)) return ErrAt(*u.on, "aggregates are not allowed in ON");
    PENDREL_ASSIGN_OR_RETURN(auto c, Bind(*u.on, scope, nullptr));
    if (c->type.kind != Kind::kBool && c->type.kind != Kind::kNull) return ErrAt(*u.on, "ON needs a condition");
    SplitAnd(std::move(c), &u.on_bound);
  }

  // Select list, with * expanded.
  struct Item {
    const AstExpr* ast = nullptr;
    std::string name;
    int star_col = -1;
    SqlType star_type;
    int line = 0, col = 0;
  };
  std::vector<Item> items;
  int expr_no = 0;
  for (const auto& it : s.items) {
    if (it.star) {
      std::string q = Upper(it.star_qualifier);
      bool any = false;
      for (Rel* r : scope.rels) {
        if (!q.empty() && r->alias != q) continue;
        any = true;
        for (size_t c = 0; c < r->cols.size(); ++c) {
          // Columns under * count as used.
          if (!r->used.empty()) r->used[c] = true;
          items.push_back({nullptr, r->cols[c].display, r->offset + static_cast<int>(c), r->cols[c].type, it.line, it.col});
        }
      }
      if (!any) return SqlError(it.line, it.col, q.empty() ? "SELECT * needs a FROM clause" : "unknown table " + it.star_qualifier);
      continue;
    }
    Item item;
    item.ast = it.expr.get();
    item.line = it.line;
    item.col = it.col;
    // Output names: the alias, else the column's name, else EXPR, EXPR_1, EXPR_2 and so on for
    // unnamed expressions in order.
    if (!it.alias.empty()) item.name = it.alias;
    else if (it.expr->kind == AstExpr::K::kColumn) item.name = it.expr->name;
    else item.name = expr_no++ == 0 ? "EXPR" : "EXPR_" + std::to_string(expr_no - 1);
    items.push_back(std::move(item));
  }

  // A GROUP BY, a HAVING, or an aggregate in the select list or ORDER BY makes the block grouped.
  bool grouped = !s.group_by.empty() || (s.having != nullptr);
  for (auto& it : items) grouped = grouped || (it.ast && ContainsAgg(*it.ast));
  if (order)
    for (auto& o : *order) grouped = grouped || ContainsAgg(*o.expr);

  std::vector<ExprPtr> keys;
  std::vector<AggSpec> aggs;
  AggContext actx{&keys, &aggs};
  AggContext* agg = grouped ? &actx : nullptr;
  // GROUP BY terms bind over the input. An unqualified name that is not an input column may name a
  // select-list alias, the last non-aggregate item with that name, and then binds to that item's
  // expression.
  for (const auto& g : s.group_by) {
    if (ContainsAgg(*g)) return ErrAt(*g, "aggregates are not allowed in GROUP BY");
    auto e = Bind(*g, scope, nullptr);
    if (!e.ok() && g->kind == AstExpr::K::kColumn && g->qualifier.empty()) {
      // Not an input column: a select alias.
      const AstExpr* alias_of = nullptr;
      for (auto& it : items)
        if (it.ast && Upper(it.name) == Upper(g->name) && !ContainsAgg(*it.ast)) alias_of = it.ast;
      if (alias_of) e = Bind(*alias_of, scope, nullptr);
    }
    if (!e.ok()) return e.status();
    keys.push_back(std::move(*e));
  }

  std::vector<ExprPtr> out_exprs;
  // What reads the joined rows: the grouping's keys and arguments, or else the select list.
  auto for_each_reader = [&](const auto& fn) {
    if (grouped) {
      for (auto& k : keys) fn(*k);
      for (auto& a : aggs)
        if (a.arg) fn(*a.arg);
    } else {
      for (auto& e : out_exprs) fn(*e);
    }
  };
  std::vector<ColumnInfo> cols;
  // In grouped mode a * column must be a GROUP BY key, and it becomes that key's column.
  for (auto& it : items) {
    ExprPtr e;
    if (it.ast) {
      PENDREL_ASSIGN_OR_RETURN(e, Bind(*it.ast, scope, agg));
    } else {
      e = MakeColumn(it.star_col, it.star_type);
      if (agg) {
        bool found = false;
        for (size_t k = 0; k < keys.size() && !found; ++k)
          if (ExprEquals(*e, *keys[k])) {
            e = MakeColumn(static_cast<int>(k), it.star_type);
            found = true;
          }
        if (!found) return SqlError(it.line, it.col, "column \"" + it.name + "\" must appear in GROUP BY or inside an aggregate");
      }
    }
    ColumnInfo ci;
    ci.name = it.name;
    ci.type = e->type;
    cols.push_back(ci);
    out_exprs.push_back(std::move(e));
  }
  ExprPtr having;
  // HAVING always binds in aggregate mode; its presence alone makes the block grouped.
  if (s.having) {
    PENDREL_ASSIGN_OR_RETURN(having, Bind(*s.having, scope, &actx));
    if (having->type.kind != Kind::kBool && having->type.kind != Kind::kNull) return ErrAt(*s.having, "HAVING needs a condition");
  }

  // ORDER BY: an ordinal, an output name, or an expression over the input (a hidden column).
  std::vector<SortKey> sort;
  int hidden = 0;
  if (order) {
    for (const auto& o : *order) {
      const AstExpr& a = *o.expr;
      if (a.kind == AstExpr::K::kLiteral && a.lit == AstExpr::Lit::kNumber) {
        // An ordinal counts from 1, so ORDER BY 2 sorts on output column 1.
        int64_t k = std::atoll(a.text.c_str());
        if (k < 1 || k > static_cast<int64_t>(cols.size())) return ErrAt(a, "ORDER BY position out of range");
        sort.push_back({static_cast<int>(k - 1), o.desc});
        continue;
      }
      // A plain name matching an output column's name or alias, in any case, sorts on that column.
      if (a.kind == AstExpr::K::kColumn && a.qualifier.empty()) {
        int found = -1;
        for (size_t c = 0; c < cols.size(); ++c) {
          if (Upper(cols[c].name) == Upper(a.name)) {
            found = static_cast<int>(c);
            break;
          }
        }
        if (found >= 0) {
          sort.push_back({found, o.desc});
          continue;
        }
      }
      // Otherwise the expression is bound. When it equals an output it reuses that column; if not,
      // it is appended as a hidden column that is stripped after sorting.
      PENDREL_ASSIGN_OR_RETURN(auto e, Bind(a, scope, agg));
      int found = -1;
      for (size_t c = 0; c < out_exprs.size(); ++c)
        if (ExprEquals(*e, *out_exprs[c])) found = static_cast<int>(c);
      if (found < 0) {
        found = static_cast<int>(out_exprs.size());
        out_exprs.push_back(std::move(e));
        ++hidden;
      }
      sort.push_back({found, o.desc});
    }
  }

  // Now that every used column is known, rows carry only those: the block's layout is compacted and
  // every expression bound over it renumbered. Not when a subquery inside reads this row by position.
  if (!scope.read_by_inner && !units.empty()) {
    // map sends old combined positions to compacted ones; base tables keep only used columns, and
    // derived tables keep all of theirs. With a 4-column table using columns 0 and 2, followed by
    // a 2-column derived table, the map is 0→0, 2→1, 4→2, 5→3. slot_fields then lists, for each
    // scan slot, the field behind it.
    std::vector<int> map(static_cast<size_t>(scope.width), -1);
    int pos = 0;
    for (auto& u : units) {
      Rel* r = u.rel;
      int start = pos;
      for (size_t c = 0; c < r->cols.size(); ++c) {
        if (r->table && !r->used[c]) continue;
        map[static_cast<size_t>(r->offset + static_cast<int>(c))] = pos++;
        if (r->table) r->slot_fields.push_back(static_cast<int>(c));
      }
      u.offset = start;
      u.width = pos - start;
    }
    auto renumber = [&](Expr& e) { RenumberColumns(e, map); };
    for (auto& w : where) renumber(*w);
    for (auto& u : units)
      for (auto& c : u.on_bound) renumber(*c);
    for_each_reader(renumber);
    scope.width = pos;
  }
  // A base table left without slots gets all its fields as slots when compaction did not run
  // (read_by_inner) or the unit still has width; a table none of whose columns are read keeps
  // none.
  for (auto& u : units) {
    if (u.rel->table && u.rel->slot_fields.empty() && (scope.read_by_inner || u.width != 0)) {
      for (size_t c = 0; c < u.rel->cols.size(); ++c) u.rel->slot_fields.push_back(static_cast<int>(c));
    }
  }
  // Operators for the units.
  for (auto& u : units) {
    // The scan converts text with the table's own code page when the table has a mark, and with
    // the default otherwise. Only slots whose field is used are decoded.
    if (u.rel->table) {
      const std::string& mark = u.rel->table->code_page();
      const dbf::Utf8Table* cp = mark.empty() ? default_cp_ : TextTable(mark);
      std::vector<int> decode;
      for (size_t slot = 0; slot < u.rel->slot_fields.size(); ++slot)
        if (u.rel->used[static_cast<size_t>(u.rel->slot_fields[slot])]) decode.push_back(static_cast<int>(slot));
      auto scan = std::make_unique<ScanOp>(u.rel->table, u.rel->alias, u.rel->slot_fields, std::move(decode),
                                           settings_.show_deleted, cp);
      u.scan = scan.get();
      u.cp = cp;
      u.table = u.rel->table.get();
      u.op = std::move(scan);
    } else {
      u.op = std::move(u.rel->plan);
      std::vector<int>& at = u.rel->plan_pos;
      // When a subquery reads this row by position, the derived rows are projected into column
      // order and plan_pos is cleared, since the fixed layout relies on that order.
      if (!at.empty() && scope.read_by_inner) {  // a subquery reads the rows in order
        std::vector<ExprPtr> cols;
        for (size_t c = 0; c < at.size(); ++c) cols.push_back(MakeColumn(at[c], u.rel->cols[c].type));
        u.op = std::make_unique<ProjectOp>(std::move(u.op), std::move(cols));
        at.clear();
      }
    }
  }
  OperatorPtr op;
  // Without FROM the block reads a single row, filtered by WHERE.
  if (units.empty()) {
    op = std::make_unique<SingleRowOp>();
    if (!where.empty()) op = std::make_unique<FilterOp>(std::move(op), AndOf(std::move(where)));
  } else {
    std::vector<int> layout;
    // What the block reads of the joined rows; all of them when a subquery reads them by position.
    std::vector<bool> needed(static_cast<size_t>(scope.width), false);
    auto need = [&](const Expr& e) {
      std::vector<int> cols;
      bool hs = false;
      Refs(e, &cols, &hs);
      for (int c : cols) needed[static_cast<size_t>(c)] = true;
    };
    for_each_reader(need);
    PENDREL_ASSIGN_OR_RETURN(op, PlanJoins(units, std::move(where), scope, scope.read_by_inner ? nullptr : &needed, &layout));
    bool moved = false;
    // PlanJoins may have moved or dropped columns, so any difference from the identity renumbers
    // the readers.
    for (size_t c = 0; c < layout.size(); ++c) moved = moved || layout[c] != static_cast<int>(c);
    if (moved) {  // what reads the joined rows follows their layout
      for_each_reader([&](Expr& e) { RenumberColumns(e, layout); });
    }
  }
  HashAggregateOp* aggregate = nullptr;  // what a select list of plain columns can be folded into
  if (grouped && aggs.empty() && !having && !scope.read_by_inner && out_exprs.size() == keys.size()) {
    // GROUP BY without aggregates whose select list is its keys in some order, over a hash join: the
    // join gives its rows in that order and the keys follow, so that rows passing through (an input
    // already unique on the keys) are handed on as the join wrote them.
    auto* under = dynamic_cast<HashJoinOp*>(op.get());
    std::vector<bool> seen(keys.size(), false);
    for (auto& e : out_exprs) {
      const bool key = e->op == Op::kColumn && e->index >= 0 && static_cast<size_t>(e->index) < keys.size() &&
                       !seen[static_cast<size_t>(e->index)];
      if (!key) {
        under = nullptr;
        break;
      }
      seen[static_cast<size_t>(e->index)] = true;
    }
    for (auto& k : keys)
      if (k->op != Op::kColumn) under = nullptr;
    if (under != nullptr) {
      std::vector<HashJoinOp::OutputColumn> cols(keys.size());
      std::vector<ExprPtr> ordered;
      // For example, with keys (a, b) and select list b, a, the join's first output is b's
      // position and its second a's; keys become (b, a), and each select column points at its own
      // position.
      for (size_t i = 0; i < out_exprs.size(); ++i) {
        ExprPtr& k = keys[static_cast<size_t>(out_exprs[i]->index)];
        cols[i].from = k->index;
        k->index = static_cast<int>(i);
        ordered.push_back(std::move(k));
        out_exprs[i]->index = static_cast<int>(i);
      }
      under->SetOutput(cols);
      keys = std::move(ordered);
    }
  }
  // A HAVING filter stands between the aggregate and the select list, so the aggregate's output
  // can no longer be folded.
  if (grouped) {
    auto a = std::make_unique<HashAggregateOp>(std::move(op), std::move(keys), std::move(aggs));
    aggregate = a.get();
    op = std::move(a);
    if (having) {
      op = std::make_unique<FilterOp>(std::move(op), std::move(having));
      aggregate = nullptr;
    }
  }
  // A select list of plain columns and constants over a hash join is what the join gives directly.
  auto* join = grouped || scope.read_by_inner ? nullptr : dynamic_cast<HashJoinOp*>(op.get());
  for (auto& e : out_exprs)
    if (join != nullptr && e->op != Op::kColumn && !(e->op == Op::kConst && !e->sub)) join = nullptr;
  if (join != nullptr) {
    std::vector<HashJoinOp::OutputColumn> out(out_exprs.size());
    for (size_t i = 0; i < out_exprs.size(); ++i) {
      if (out_exprs[i]->op == Op::kColumn) out[i].from = out_exprs[i]->index;
      else out[i].constant = out_exprs[i]->constant;
    }
    join->SetOutput(out);
  } else {
    // The rows of a FROM item that picks columns as they are need no copy: its reader finds them.
    bool picks = layout != nullptr && !s.distinct && sort.empty() && !s.top && !scope.read_by_inner;
    // same holds when the select list is the operator's row unchanged: then no project is added,
    // and the layout is empty.
    bool same = static_cast<int>(out_exprs.size()) == op->width;  // every column as it is
    for (size_t i = 0; i < out_exprs.size(); ++i) {
      picks = picks && out_exprs[i]->op == Op::kColumn;
      same = same && out_exprs[i]->op == Op::kColumn && out_exprs[i]->index == static_cast<int>(i);
    }
    if (same) {
      if (layout != nullptr) layout->clear();
    } else if (picks) {
      layout->clear();
      for (auto& e : out_exprs) layout->push_back(e->index);
    } else {
      // A grouped select list of plain columns over an aggregate with no HAVING filter is selected
      // by the aggregate's output; anything else gets a ProjectOp.
      bool plain = aggregate != nullptr && !scope.read_by_inner;
      for (auto& e : out_exprs) plain = plain && e->op == Op::kColumn;
      if (plain) {
        std::vector<int> from;
        for (auto& e : out_exprs) from.push_back(e->index);
        aggregate->SetOutput(std::move(from));
      } else {
        op = std::make_unique<ProjectOp>(std::move(op), std::move(out_exprs));
      }
    }
  }
  // DISTINCT runs before the sort and before any hidden columns are stripped.
  if (s.distinct) op = std::make_unique<DistinctOp>(std::move(op), static_cast<int>(cols.size()));
  if (!sort.empty()) op = std::make_unique<SortOp>(std::move(op), std::move(sort));
  // Hidden ORDER BY columns are projected away after sorting.
  if (hidden > 0) {
    std::vector<ExprPtr> strip;
    for (size_t c = 0; c < cols.size(); ++c) strip.push_back(MakeColumn(static_cast<int>(c), cols[c].type));
    op = std::make_unique<ProjectOp>(std::move(op), std::move(strip));
  }
  // TOP applies last, after DISTINCT and the sort.
  if (s.top) op = std::make_unique<LimitOp>(std::move(op), *s.top);
  Core core;
  core.correlated = scope.correlated;
  core.op = std::move(op);
  core.cols = std::move(cols);
  return core;
}

// A single core is planned with the query's ORDER BY inside PlanCore; several cores are planned
// separately and combined here.
Result<PlannedQuery> Planner::Query(const AstQuery& q, Scope* parent, std::vector<int>* layout) {
  if (layout != nullptr) layout->clear();
  bool correlated = false;
  PlannedQuery pq;
  if (q.cores.size() == 1) {
    PENDREL_ASSIGN_OR_RETURN(auto core, PlanCore(*q.cores[0], parent, q.order_by.empty() ? nullptr : &q.order_by, layout));
    correlated = core.correlated;
    pq.root = std::move(core.op);
    pq.columns = std::move(core.cols);
  } else {
    std::vector<Core> cores;
    for (auto& c : q.cores) {
      PENDREL_ASSIGN_OR_RETURN(auto core, PlanCore(*c, parent, nullptr));
      // Every branch needs the same column count as the first.
      if (!cores.empty() && core.cols.size() != cores[0].cols.size())
        return SqlError(c->line, c->col, "every UNION branch needs the same number of columns");
      correlated = correlated || core.correlated;
      cores.push_back(std::move(core));
    }
    // Column types: the widest of the branches; numbers with text give text.
    std::vector<ColumnInfo> cols = cores[0].cols;
    for (size_t b = 1; b < cores.size(); ++b)
      for (size_t c = 0; c < cols.size(); ++c) {
        // For example, decimal(5,2) in one branch and a double in another give a double for that
        // column.
        auto t = Unify(cols[c].type, cores[b].cols[c].type, nullptr);
        if (!t.ok())
          return SqlError(q.cores[b]->line, q.cores[b]->col,
                          "UNION column " + std::to_string(c + 1) + ": " + t.status().message());
        cols[c].type = *t;
      }
    std::vector<OperatorPtr> inputs;
    // A branch whose kinds or decimal scales differ from the common type is wrapped in a ProjectOp
    // of casts.
    for (size_t b = 0; b < cores.size(); ++b) {
      bool need = false;
      for (size_t c = 0; c < cols.size(); ++c) {
        const SqlType& have = cores[b].cols[c].type;
        need = need || have.kind != cols[c].type.kind || (have.kind == Kind::kDecimal && have.scale != cols[c].type.scale);
      }
      OperatorPtr op = std::move(cores[b].op);
      if (need) {
        std::vector<ExprPtr> casts;
        for (size_t c = 0; c < cols.size(); ++c)
          casts.push_back(MakeCast(MakeColumn(static_cast<int>(c), cores[b].cols[c].type), cols[c].type));
        op = std::make_unique<ProjectOp>(std::move(op), std::move(casts));
      }
      inputs.push_back(std::move(op));
      // UNION without ALL wraps everything so far in a DistinctOp: A UNION ALL B UNION C gives
      // Distinct(UnionAll(A, B, C)), while A UNION B UNION ALL C gives
      // UnionAll(Distinct(UnionAll(A, B)), C).
      if (b > 0 && !q.union_all[b - 1]) {
        std::vector<OperatorPtr> both;
        both.swap(inputs);
        OperatorPtr u = both.size() == 1 ? std::move(both[0]) : std::make_unique<UnionAllOp>(std::move(both));
        inputs.push_back(std::make_unique<DistinctOp>(std::move(u), static_cast<int>(cols.size())));
      }
    }
    OperatorPtr op = inputs.size() == 1 ? std::move(inputs[0]) : std::make_unique<UnionAllOp>(std::move(inputs));
    // ORDER BY over a union takes only output positions, or names in any case; expressions are
    // rejected.
    if (!q.order_by.empty()) {
      std::vector<SortKey> sort;
      for (const auto& o : q.order_by) {
        const AstExpr& a = *o.expr;
        int found = -1;
        if (a.kind == AstExpr::K::kLiteral && a.lit == AstExpr::Lit::kNumber) {
          int64_t k = std::atoll(a.text.c_str());
          if (k >= 1 && k <= static_cast<int64_t>(cols.size())) found = static_cast<int>(k - 1);
        } else if (a.kind == AstExpr::K::kColumn) {
          for (size_t c = 0; c < cols.size() && found < 0; ++c)
            if (Upper(cols[c].name) == Upper(a.name)) found = static_cast<int>(c);
        }
        if (found < 0) return ErrAt(a, "ORDER BY of a UNION takes output column names or positions");
        sort.push_back({found, o.desc});
      }
      op = std::make_unique<SortOp>(std::move(op), std::move(sort));
    }
    pq.root = std::move(op);
    pq.columns = std::move(cols);
  }
  // dBASE-style column metadata: dates are 8 wide, text is at least 1 wide, and only decimals and
  // doubles carry decimals.
  for (auto& c : pq.columns) {
    c.dbf_type = DbfTypeOf(c.type);
    c.width = c.type.width;
    c.decimals = c.type.kind == Kind::kDecimal || c.type.kind == Kind::kDouble ? c.type.scale : 0;
    if (c.type.kind == Kind::kText && c.width < 1) c.width = 1;
    if (c.type.kind == Kind::kDate) c.width = 8;
  }
  last_correlated_ = correlated;  // read by the caller that binds this query as a subquery
  return pq;
}

}  // namespace

// A statement is planned as a top-level query, with no enclosing scope and no layout to return.
Result<PlannedQuery> PlanStatement(const AstQuery& q, Catalog& catalog, const Settings& settings,
                                   StatementResources* resources) {
  Planner p(catalog, settings, resources);
  return p.Query(q, nullptr);
}

}  // namespace pendrel::sql
