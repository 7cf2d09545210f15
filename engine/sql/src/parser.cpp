/*
 * Turns SQL text into an AstStatement by recursive descent: Parse lexes the text into tokens and
 * hands them to a Parser, which walks them with one cursor p_, using one function per grammar
 * level from whole queries down to primaries. Every parsing function either consumes its construct
 * and leaves p_ on the next token, or returns an error carrying the current token's line and
 * column. Nesting depth (depth_, raised by DepthGuard) and expression height (counted in Node) are
 * checked against ParseLimits while the tree is built. Keywords are plain identifiers matched
 * without regard to case, and kReserved decides which identifiers cannot serve as names or
 * aliases.
 */
#include "parser.h"

#include <algorithm>
#include <cstring>

#include "lexer.h"

namespace pendrel::sql {

namespace {

// Words that may not be used as bare table names, aliases or column names. LEFT and RIGHT are
// still accepted as function names (see Primary). Matching is case-insensitive through EqNoCase.
const char* const kReserved[] = {"SELECT", "FROM",   "WHERE",  "GROUP",  "BY",     "HAVING", "ORDER",
                                 "UNION",  "ALL",    "DISTINCT", "TOP",  "AS",     "ON",     "JOIN",
                                 "INNER",  "LEFT",   "RIGHT",  "CROSS",  "OUTER",  "FULL",   "AND",
                                 "OR",     "NOT",    "IN",     "IS",     "NULL",   "BETWEEN", "LIKE",
                                 "EXISTS", "CASE",   "WHEN",   "THEN",   "ELSE",   "END",    "CAST",
                                 "ASC",    "DESC",   "EXPLAIN", "TRUE",  "FALSE",  "LIMIT"};

// ASCII case-insensitive comparison; the unsigned char casts keep toupper defined for bytes above
// 0x7F. Strings of different lengths never match.
bool EqNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Holds the token vector and the cursor. Each grammar method reads cur(), advances p_ past what it
// accepts, and returns the subtree or an error status. Nothing resets p_ or depth_, so one
// instance parses one statement.
class Parser {
 public:
  Parser(std::vector<Token> toks, const ParseLimits& lim) : t_(std::move(toks)), lim_(lim) {}

  // Entry point: an optional EXPLAIN prefix, then one query. Trailing semicolons are skipped and
  // any other leftover token is an error, so "SELECT 1 SELECT 2" fails at the second SELECT.
  Result<AstStatement> Statement() {
    AstStatement st;
    if (IsKw("EXPLAIN")) {
      ++p_;
      st.explain = true;
    }
    if (!IsKw("SELECT") && !Is("(")) return Err("expected SELECT");
    PENDREL_ASSIGN_OR_RETURN(st.query, Query());
    while (Is(";")) ++p_;
    if (cur().kind != Tok::kEnd) return Err("unexpected " + Describe(cur()));
    return st;
  }

 private:
  const Token& cur() const { return t_[p_]; }
  // Lookahead is clamped to the last token, so peeking past the end keeps returning the final
  // token instead of reading outside the vector.
  const Token& peek(int k = 1) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
  bool Is(const char* sym) const { return cur().kind == Tok::kSymbol && cur().text == sym; }
  // Keywords arrive as ordinary identifier tokens. A quoted identifier has its own kind and never
  // matches a keyword, so a quoted "SELECT" can serve as a name.
  bool IsKw(const char* kw) const { return cur().kind == Tok::kIdent && EqNoCase(cur().text, kw); }
  bool PeekKw(int k, const char* kw) const {
    return peek(k).kind == Tok::kIdent && EqNoCase(peek(k).text, kw);
  }
  // Only unquoted identifiers can be reserved; the check is a linear scan of kReserved.
  static bool Reserved(const Token& t) {
    if (t.kind != Tok::kIdent) return false;
    for (const char* r : kReserved)
      if (EqNoCase(t.text, r)) return true;
    return false;
  }
  // Token text in messages is cut to 40 bytes so that a long literal does not flood the error.
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::kEnd: return "end of text";
      case Tok::kString: return "string '" + t.text.substr(0, 40) + "'";
      default: return "\"" + t.text.substr(0, 40) + "\"";
    }
  }
  // Errors point at the current token, so callers report before advancing the cursor.
  Status Err(const std::string& msg) const { return SqlError(cur().line, cur().col, msg); }
  // Expect and ExpectKw consume the token only on success; on failure p_ stays put, so the message
  // names the offending token.
  Status Expect(const char* sym) {
    if (!Is(sym)) return Err(std::string("expected \"") + sym + "\" but found " + Describe(cur()));
    ++p_;
    return Status::Ok();
  }
  Status ExpectKw(const char* kw) {
    if (!IsKw(kw)) return Err(std::string("expected ") + kw + " but found " + Describe(cur()));
    ++p_;
    return Status::Ok();
  }
  // Optional keyword: it is consumed when present, and the result tells the caller whether it was.
  bool AcceptKw(const char* kw) {
    if (!IsKw(kw)) return false;
    ++p_;
    return true;
  }

  // Raises depth_ for the lifetime of a parsing call and lowers it on every exit, error returns
  // included, so depth_ always equals the number of guarded calls on the stack.
  struct DepthGuard {
    explicit DepthGuard(int* d) : d_(d) { ++*d_; }
    ~DepthGuard() { --*d_; }
    int* d_;
  };
  // Checked right after a guard is taken: with max_nesting 200, the 201st nested guarded call
  // fails. A parenthesized expression passes through both Expr and Primary, so each level of
  // parentheses costs two.
  Status CheckDepth() const {
    if (depth_ > lim_.max_nesting) return Err("statement nested too deeply");
    return Status::Ok();
  }

  // Builds an expression node whose height is one more than that of its tallest child (null
  // children count as zero). Height grows with long operator chains even when nesting stays
  // shallow: a+b+...+z with n operands is left-deep with height n, so with max_height 1000 a chain
  // of 1001 operands is rejected.
  Result<AstExprPtr> Node(AstExpr::K k, const Token& at, std::vector<AstExprPtr> args = {}) const {
    auto e = std::make_unique<AstExpr>();
    e->kind = k;
    e->line = at.line;
    e->col = at.col;
    int h = 0;
    for (auto& a : args) h = std::max(h, a ? a->height : 0);
    e->height = h + 1;
    e->args = std::move(args);
    if (e->height > lim_.max_height) return SqlError(at.line, at.col, "expression too long or too deep");
    return e;
  }

  // ---------------------------------------------------------------- queries
  Result<std::unique_ptr<AstQuery>> Query() {
    // A query can hold subqueries in its select list, FROM or conditions, so each one counts a
    // level of nesting.
    DepthGuard g(&depth_);
    PENDREL_RETURN_IF_ERROR(CheckDepth());
    auto q = std::make_unique<AstQuery>();
    q->line = cur().line;
    q->col = cur().col;
    // Reads SELECT cores separated by UNION. union_all gets one flag per UNION, so it always holds
    // one entry fewer than cores, true where ALL followed.
    for (;;) {
      PENDREL_ASSIGN_OR_RETURN(auto core, Core());
      q->cores.push_back(std::move(core));
      if (!IsKw("UNION")) break;
      ++p_;
      q->union_all.push_back(AcceptKw("ALL"));
    }
    // ORDER BY is read once after the last core and belongs to the whole query, not to the last
    // branch.
    if (IsKw("ORDER")) {
      ++p_;
      PENDREL_RETURN_IF_ERROR(ExpectKw("BY"));
      for (;;) {
        AstOrder o;
        PENDREL_ASSIGN_OR_RETURN(o.expr, Expr());
        // ASC is accepted and leaves desc as it is.
        if (AcceptKw("DESC")) o.desc = true;
        else AcceptKw("ASC");
        q->order_by.push_back(std::move(o));
        if (!Is(",")) break;
        ++p_;
      }
    }
    return q;
  }

  // Clauses are read in a fixed order: select list, FROM, WHERE, GROUP BY, HAVING. Each is
  // optional except the list, and a clause out of order is left for Statement to report as
  // unexpected.
  Result<std::unique_ptr<AstSelect>> Core() {
    auto s = std::make_unique<AstSelect>();
    s->line = cur().line;
    s->col = cur().col;
    PENDREL_RETURN_IF_ERROR(ExpectKw("SELECT"));
    // ALL after SELECT is accepted and changes nothing.
    if (AcceptKw("DISTINCT")) s->distinct = true;
    else AcceptKw("ALL");
    if (IsKw("TOP")) {
      ++p_;
      // Only plain digit strings of up to 12 characters are accepted, so stoll cannot overflow;
      // TOP 1.5 and TOP x are errors.
      if (cur().kind != Tok::kNumber || cur().text.find_first_not_of("0123456789") != std::string::npos ||
          cur().text.size() > 12)
        return Err("TOP needs a whole number");
      s->top = std::stoll(cur().text);
      ++p_;
    }
    for (;;) {
      AstSelectItem it;
      it.line = cur().line;
      it.col = cur().col;
      // An item is a bare *, a qualified t.* (three tokens), or an expression with an optional
      // alias.
      if (Is("*")) {
        ++p_;
        it.star = true;
      } else if ((cur().kind == Tok::kIdent || cur().kind == Tok::kQuotedIdent) && !Reserved(cur()) &&
                 peek().kind == Tok::kSymbol && peek().text == "." && peek(2).kind == Tok::kSymbol &&
                 peek(2).text == "*") {
        // A qualified star such as t.* needs an unreserved or quoted name followed by "." and "*";
        // all three tokens are consumed together.
        it.star = true;
        it.star_qualifier = cur().text;
        p_ += 3;
      } else {
        PENDREL_ASSIGN_OR_RETURN(it.expr, Expr());
        if (AcceptKw("AS")) {
          // After AS the alias may also be a string literal, which is taken as it is.
          if (cur().kind == Tok::kString) {
            it.alias = cur().text;
            ++p_;
          } else {
            PENDREL_ASSIGN_OR_RETURN(it.alias, Name());
          }
        } else if ((cur().kind == Tok::kIdent && !Reserved(cur())) || cur().kind == Tok::kQuotedIdent) {
          // An alias without AS must be an unreserved or quoted name, so a following FROM or WHERE
          // ends the item instead of being taken as its alias.
          it.alias = cur().text;
          ++p_;
        }
      }
      s->items.push_back(std::move(it));
      if (!Is(",")) break;
      ++p_;
    }
    if (AcceptKw("FROM")) {
      PENDREL_ASSIGN_OR_RETURN(s->from, FromList());
    }
    if (AcceptKw("WHERE")) {
      PENDREL_ASSIGN_OR_RETURN(s->where, Expr());
    }
    if (IsKw("GROUP")) {
      ++p_;
      PENDREL_RETURN_IF_ERROR(ExpectKw("BY"));
      for (;;) {
        PENDREL_ASSIGN_OR_RETURN(auto e, Expr());
        s->group_by.push_back(std::move(e));
        if (!Is(",")) break;
        ++p_;
      }
    }
    if (AcceptKw("HAVING")) {
      PENDREL_ASSIGN_OR_RETURN(s->having, Expr());
    }
    return s;
  }

  // Accepts a quoted identifier or an unreserved plain one and consumes it; anything else is an
  // error that leaves the cursor where it is.
  Result<std::string> Name() {
    if (cur().kind == Tok::kQuotedIdent || (cur().kind == Tok::kIdent && !Reserved(cur()))) {
      return t_[p_++].text;
    }
    return Status(Err("expected a name but found " + Describe(cur())));
  }

  // Comma-separated items become left-deep CROSS joins: "a, b, c" gives ((a CROSS b) CROSS c),
  // each join located at its comma.
  Result<std::unique_ptr<AstFrom>> FromList() {
    PENDREL_ASSIGN_OR_RETURN(auto left, FromItem());
    while (Is(",")) {
      const Token& at = cur();
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto right, FromItem());
      auto j = std::make_unique<AstFrom>();
      j->kind = AstFrom::K::kJoin;
      j->join = AstFrom::Join::kCross;
      j->line = at.line;
      j->col = at.col;
      j->left = std::move(left);
      j->right = std::move(right);
      left = std::move(j);
    }
    return left;
  }

  Result<std::unique_ptr<AstFrom>> FromItem() {
    // Parenthesized FROM lists recurse through here, so each one counts a level of nesting.
    DepthGuard g(&depth_);
    PENDREL_RETURN_IF_ERROR(CheckDepth());
    PENDREL_ASSIGN_OR_RETURN(auto left, FromPrimary());
    // Joins chain to the left: "a JOIN b ON x JOIN c ON y" gives ((a JOIN b) JOIN c). The join
    // keyword's token is copied for the node's position.
    for (;;) {
      const Token at = cur();
      AstFrom::Join kind;
      if (IsKw("JOIN")) {
        kind = AstFrom::Join::kInner;
        ++p_;
      } else if (IsKw("INNER") && PeekKw(1, "JOIN")) {
        kind = AstFrom::Join::kInner;
        p_ += 2;
      } else if ((IsKw("LEFT") || IsKw("RIGHT")) &&
                 (PeekKw(1, "JOIN") || (PeekKw(1, "OUTER") && PeekKw(2, "JOIN")))) {
        // LEFT or RIGHT with an optional OUTER: three tokens are skipped when OUTER is present,
        // two when it is not.
        kind = IsKw("LEFT") ? AstFrom::Join::kLeft : AstFrom::Join::kRight;
        p_ += PeekKw(1, "OUTER") ? 3 : 2;
      } else if (IsKw("CROSS") && PeekKw(1, "JOIN")) {
        kind = AstFrom::Join::kCross;
        p_ += 2;
      } else if (IsKw("FULL")) {
        return Err("FULL JOIN is not supported");
      } else {
        break;
      }
      // The right side is a primary, not a join chain, so a join nests on the right only through
      // parentheses.
      PENDREL_ASSIGN_OR_RETURN(auto right, FromPrimary());
      auto j = std::make_unique<AstFrom>();
      j->kind = AstFrom::K::kJoin;
      j->join = kind;
      j->line = at.line;
      j->col = at.col;
      j->left = std::move(left);
      j->right = std::move(right);
      // Every join except CROSS requires ON; CROSS JOIN takes none.
      if (kind != AstFrom::Join::kCross) {
        PENDREL_RETURN_IF_ERROR(ExpectKw("ON"));
        PENDREL_ASSIGN_OR_RETURN(j->on, Expr());
      }
      left = std::move(j);
    }
    return left;
  }

  // Reads a derived table "(SELECT ...) alias", a parenthesized FROM list, or a table name with an
  // optional alias. Only a "(" directly followed by SELECT makes a derived table.
  Result<std::unique_ptr<AstFrom>> FromPrimary() {
    auto f = std::make_unique<AstFrom>();
    f->line = cur().line;
    f->col = cur().col;
    if (Is("(")) {
      if (PeekKw(1, "SELECT")) {
        ++p_;
        f->kind = AstFrom::K::kDerived;
        PENDREL_ASSIGN_OR_RETURN(f->query, Query());
        PENDREL_RETURN_IF_ERROR(Expect(")"));
        AcceptKw("AS");
        // The alias of a derived table is required, since its columns are reached through it.
        if (!(cur().kind == Tok::kQuotedIdent || (cur().kind == Tok::kIdent && !Reserved(cur()))))
          return Err("a derived table needs an alias");
        f->alias = t_[p_++].text;
        return f;
      }
      // A parenthesized FROM list returns the inner tree itself; f, built for the derived case, is
      // discarded.
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto inner, FromList());
      PENDREL_RETURN_IF_ERROR(Expect(")"));
      return inner;
    }
    PENDREL_ASSIGN_OR_RETURN(f->table, Name());
    // Allow name.dbf as a table name.
    if (Is(".") && peek().kind == Tok::kIdent && EqNoCase(peek().text, "dbf")) {
      p_ += 2;
    }
    // With AS the alias must be a valid name. Without AS an unreserved word is still taken, so
    // "FROM t WHERE" stops at WHERE.
    if (AcceptKw("AS")) {
      PENDREL_ASSIGN_OR_RETURN(f->alias, Name());
    } else if (cur().kind == Tok::kQuotedIdent || (cur().kind == Tok::kIdent && !Reserved(cur()))) {
      f->alias = t_[p_++].text;
    }
    return f;
  }

  // ---------------------------------------------------------------- expressions
  Result<AstExprPtr> Expr() {
    DepthGuard g(&depth_);
    PENDREL_RETURN_IF_ERROR(CheckDepth());
    return Or();
  }

  // Binary nodes take their position from the operator token and go through Node, so long chains
  // are caught by the height limit.
  Result<AstExprPtr> Binary(const Token& at, std::string op, AstExprPtr a, AstExprPtr b) {
    std::vector<AstExprPtr> args;
    args.push_back(std::move(a));
    args.push_back(std::move(b));
    PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kBinary, at, std::move(args)));
    e->op = std::move(op);
    return e;
  }

  // Left-associative loop: "a OR b OR c" gives ((a OR b) OR c), built without a recursive call per
  // operator.
  Result<AstExprPtr> Or() {
    PENDREL_ASSIGN_OR_RETURN(auto left, And());
    while (IsKw("OR")) {
      const Token at = cur();
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto right, And());
      PENDREL_ASSIGN_OR_RETURN(left, Binary(at, "OR", std::move(left), std::move(right)));
    }
    return left;
  }

  Result<AstExprPtr> And() {
    PENDREL_ASSIGN_OR_RETURN(auto left, Not());
    while (IsKw("AND")) {
      const Token at = cur();
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto right, Not());
      PENDREL_ASSIGN_OR_RETURN(left, Binary(at, "AND", std::move(left), std::move(right)));
    }
    return left;
  }

  Result<AstExprPtr> Not() {
    // NOT EXISTS is left to Primary so that it becomes one negated EXISTS node instead of a NOT
    // over an EXISTS.
    if (IsKw("NOT") && !PeekKw(1, "EXISTS")) {
      const Token at = cur();
      ++p_;
      // Repeated NOT recurses here without passing through Expr, so a guard of its own is needed
      // to bound "NOT NOT NOT ...".
      DepthGuard g(&depth_);
      PENDREL_RETURN_IF_ERROR(CheckDepth());
      PENDREL_ASSIGN_OR_RETURN(auto x, Not());
      std::vector<AstExprPtr> args;
      args.push_back(std::move(x));
      PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kUnary, at, std::move(args)));
      e->op = "NOT";
      return e;
    }
    return Comparison();
  }

  Result<AstExprPtr> Comparison() {
    // Comparisons loop, so chains like "a = b = c" parse left-associatively, and a following LIKE,
    // BETWEEN, IN or IS applies to the whole comparison built so far.
    PENDREL_ASSIGN_OR_RETURN(auto left, Additive());
    for (;;) {
      const Token at = cur();
      if (cur().kind == Tok::kSymbol &&
          (cur().text == "=" || cur().text == "<>" || cur().text == "<" || cur().text == ">" ||
           cur().text == "<=" || cur().text == ">=")) {
        std::string op = cur().text;
        ++p_;
        PENDREL_ASSIGN_OR_RETURN(auto right, Additive());
        PENDREL_ASSIGN_OR_RETURN(left, Binary(at, op, std::move(left), std::move(right)));
        continue;
      }
      // A NOT here may start NOT LIKE, NOT BETWEEN or NOT IN; the cursor is saved so it can be
      // given back when none of them follows.
      bool neg = false;
      size_t save = p_;
      if (IsKw("NOT")) {
        neg = true;
        ++p_;
      }
      if (IsKw("LIKE")) {
        ++p_;
        // The pattern is parsed at the additive level, so in "x LIKE 'a' AND y" the AND stays a
        // logical operator.
        PENDREL_ASSIGN_OR_RETURN(auto right, Additive());
        PENDREL_ASSIGN_OR_RETURN(left, Binary(at, neg ? "NOTLIKE" : "LIKE", std::move(left), std::move(right)));
        continue;
      }
      if (IsKw("BETWEEN")) {
        ++p_;
        // Bounds are parsed at the additive level so the AND between them is not taken as a
        // logical AND: "x BETWEEN 1 AND 5 AND y" gives ((x BETWEEN 1 AND 5) AND y). Args are
        // value, low, high.
        PENDREL_ASSIGN_OR_RETURN(auto lo, Additive());
        PENDREL_RETURN_IF_ERROR(ExpectKw("AND"));
        PENDREL_ASSIGN_OR_RETURN(auto hi, Additive());
        std::vector<AstExprPtr> args;
        args.push_back(std::move(left));
        args.push_back(std::move(lo));
        args.push_back(std::move(hi));
        PENDREL_ASSIGN_OR_RETURN(left, Node(AstExpr::K::kBetween, at, std::move(args)));
        left->negated = neg;
        continue;
      }
      if (IsKw("IN")) {
        ++p_;
        PENDREL_RETURN_IF_ERROR(Expect("("));
        // The subquery or list inside IN counts a level of nesting.
        DepthGuard g(&depth_);
        PENDREL_RETURN_IF_ERROR(CheckDepth());
        std::vector<AstExprPtr> args;
        args.push_back(std::move(left));
        // A SELECT right after the parenthesis makes an IN-subquery node whose only arg is the
        // tested value; otherwise an IN-list whose first arg is the tested value and whose other
        // args are the items.
        if (IsKw("SELECT")) {
          PENDREL_ASSIGN_OR_RETURN(auto q, Query());
          PENDREL_RETURN_IF_ERROR(Expect(")"));
          PENDREL_ASSIGN_OR_RETURN(left, Node(AstExpr::K::kInQuery, at, std::move(args)));
          left->query = std::move(q);
        } else {
          for (;;) {
            PENDREL_ASSIGN_OR_RETURN(auto item, Expr());
            args.push_back(std::move(item));
            if (!Is(",")) break;
            ++p_;
          }
          PENDREL_RETURN_IF_ERROR(Expect(")"));
          PENDREL_ASSIGN_OR_RETURN(left, Node(AstExpr::K::kInList, at, std::move(args)));
        }
        left->negated = neg;
        continue;
      }
      // A NOT followed by none of the three forms is not part of this comparison: the cursor is
      // restored and the loop ends, leaving the NOT to the caller.
      if (neg) {
        p_ = save;
        break;
      }
      // Only IS NULL and IS NOT NULL are accepted; NULL is required after IS and the optional NOT.
      if (IsKw("IS")) {
        ++p_;
        bool isnot = AcceptKw("NOT");
        PENDREL_RETURN_IF_ERROR(ExpectKw("NULL"));
        std::vector<AstExprPtr> args;
        args.push_back(std::move(left));
        PENDREL_ASSIGN_OR_RETURN(left, Node(AstExpr::K::kIsNull, at, std::move(args)));
        left->negated = isnot;
        continue;
      }
      break;
    }
    return left;
  }

  Result<AstExprPtr> Additive() {
    PENDREL_ASSIGN_OR_RETURN(auto left, Multiplicative());
    // Concatenation with || shares the precedence of + and -.
    while (Is("+") || Is("-") || Is("||")) {
      const Token at = cur();
      std::string op = cur().text;
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto right, Multiplicative());
      PENDREL_ASSIGN_OR_RETURN(left, Binary(at, op, std::move(left), std::move(right)));
    }
    return left;
  }

  Result<AstExprPtr> Multiplicative() {
    PENDREL_ASSIGN_OR_RETURN(auto left, Unary());
    while (Is("*") || Is("/") || Is("%")) {
      const Token at = cur();
      std::string op = cur().text;
      ++p_;
      PENDREL_ASSIGN_OR_RETURN(auto right, Unary());
      PENDREL_ASSIGN_OR_RETURN(left, Binary(at, op, std::move(left), std::move(right)));
    }
    return left;
  }

  Result<AstExprPtr> Unary() {
    // Repeated signs such as "- -x" recurse here without going through Expr, hence the guard. A
    // sign node is built even over a literal.
    if (Is("-") || Is("+")) {
      const Token at = cur();
      std::string op = cur().text;
      ++p_;
      DepthGuard g(&depth_);
      PENDREL_RETURN_IF_ERROR(CheckDepth());
      PENDREL_ASSIGN_OR_RETURN(auto x, Unary());
      std::vector<AstExprPtr> args;
      args.push_back(std::move(x));
      PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kUnary, at, std::move(args)));
      e->op = op;
      return e;
    }
    return Primary();
  }

  Result<AstExprPtr> Primary() {
    // Every primary counts a level of nesting; together with Expr's guard, each level of
    // parentheses costs two.
    DepthGuard g(&depth_);
    PENDREL_RETURN_IF_ERROR(CheckDepth());
    const Token at = cur();
    switch (cur().kind) {
      case Tok::kNumber: {
        PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kLiteral, at));
        e->lit = AstExpr::Lit::kNumber;
        e->text = cur().text;
        ++p_;
        return e;
      }
      case Tok::kString: {
        PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kLiteral, at));
        e->lit = AstExpr::Lit::kString;
        e->text = cur().text;
        ++p_;
        return e;
      }
      // Reaching the end here means an operand is missing, as in "SELECT 1 +".
      case Tok::kEnd: return Err("unexpected end of text");
      case Tok::kSymbol: {
        // A parenthesis opens either a scalar subquery or a grouped expression; the grouped
        // expression is returned as its inner node, with no wrapper.
        if (Is("(")) {
          ++p_;
          if (IsKw("SELECT")) {
            PENDREL_ASSIGN_OR_RETURN(auto q, Query());
            PENDREL_RETURN_IF_ERROR(Expect(")"));
            PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kSubquery, at));
            e->query = std::move(q);
            return e;
          }
          PENDREL_ASSIGN_OR_RETURN(auto e, Expr());
          PENDREL_RETURN_IF_ERROR(Expect(")"));
          return e;
        }
        return Err("unexpected " + Describe(cur()));
      }
      case Tok::kQuotedIdent:
      case Tok::kIdent: break;
    }
    // Keywords that start an expression.
    if (IsKw("NULL") || IsKw("TRUE") || IsKw("FALSE")) {
      PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kLiteral, at));
      // The kind is chosen while the keyword is still the current token, so the cursor moves only
      // afterwards.
      e->lit = IsKw("NULL") ? AstExpr::Lit::kNull : IsKw("TRUE") ? AstExpr::Lit::kTrue : AstExpr::Lit::kFalse;
      ++p_;
      return e;
    }
    // Both EXISTS and NOT EXISTS (left here by Not) give one kExists node, with negated set for
    // the latter; the parentheses around the query are required.
    if (IsKw("EXISTS") || (IsKw("NOT") && PeekKw(1, "EXISTS"))) {
      bool neg = IsKw("NOT");
      p_ += neg ? 2 : 1;
      PENDREL_RETURN_IF_ERROR(Expect("("));
      PENDREL_ASSIGN_OR_RETURN(auto q, Query());
      PENDREL_RETURN_IF_ERROR(Expect(")"));
      PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kExists, at));
      e->query = std::move(q);
      e->negated = neg;
      return e;
    }
    if (IsKw("CASE")) return Case();
    // CAST is taken as a cast only when "(" follows; otherwise the reserved word falls to the
    // error below.
    if (IsKw("CAST") && peek().kind == Tok::kSymbol && peek().text == "(") return Cast();
    // A function call is an unquoted identifier directly followed by "("; reserved words are
    // excluded except LEFT and RIGHT, which also name string functions.
    if (cur().kind == Tok::kIdent && peek().kind == Tok::kSymbol && peek().text == "(" &&
        (!Reserved(cur()) || IsKw("LEFT") || IsKw("RIGHT")))
      return Function();
    // Any other reserved word is out of place here, such as FROM right after SELECT.
    if (Reserved(cur())) return Err("unexpected " + Describe(cur()));
    PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kColumn, at));
    e->name = cur().text;
    ++p_;
    // "t.c" sets qualifier t and name c. Only one dot is taken, and the part after it may be any
    // identifier, reserved or not.
    if (Is(".")) {
      ++p_;
      if (!(cur().kind == Tok::kQuotedIdent || cur().kind == Tok::kIdent))
        return Err("expected a column name after \".\"");
      e->qualifier = std::move(e->name);
      e->name = cur().text;
      ++p_;
    }
    return e;
  }

  // The name is upper-cased so later lookups need not care about case. The arguments are a lone *
  // (as in COUNT(*)), nothing, or an optional DISTINCT or ALL followed by comma-separated
  // expressions.
  Result<AstExprPtr> Function() {
    const Token at = cur();
    std::string name = cur().text;
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The cursor sits on the name; Primary has already seen the "(" after it.
    p_ += 2;  // name (
    std::vector<AstExprPtr> args;
    bool distinct = false, star = false;
    if (Is("*")) {
      star = true;
      ++p_;
    } else if (!Is(")")) {
      if (AcceptKw("DISTINCT")) distinct = true;
      else AcceptKw("ALL");
      for (;;) {
        PENDREL_ASSIGN_OR_RETURN(auto a, Expr());
        args.push_back(std::move(a));
        // SUBSTRING(x FROM a FOR b), TRIM(x) only in its plain form.
        if (name == "SUBSTRING" && (IsKw("FROM") || IsKw("FOR"))) {
          // The standard SUBSTRING forms are rewritten into plain arguments: SUBSTRING(x FROM 2
          // FOR 3) gives x, 2, 3; SUBSTRING(x FROM 2) gives x, 2; SUBSTRING(x FOR 3) gives x, 1,
          // 3, with a literal start of 1.
          bool from = IsKw("FROM");
          ++p_;
          PENDREL_ASSIGN_OR_RETURN(auto b, Expr());
          if (!from) {  // FOR without FROM: start at 1
            auto one = std::make_unique<AstExpr>();
            one->kind = AstExpr::K::kLiteral;
            one->lit = AstExpr::Lit::kNumber;
            one->text = "1";
            args.push_back(std::move(one));
          }
          args.push_back(std::move(b));
          if (from && AcceptKw("FOR")) {
            PENDREL_ASSIGN_OR_RETURN(auto c, Expr());
            args.push_back(std::move(c));
          }
          // After the FROM/FOR form no further commas are read; the closing parenthesis must
          // follow.
          break;
        }
        if (!Is(",")) break;
        ++p_;
      }
    }
    PENDREL_RETURN_IF_ERROR(Expect(")"));
    PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kFunction, at, std::move(args)));
    e->name = std::move(name);
    e->distinct = distinct;
    e->star = star;
    return e;
  }

  // Args are laid out as an optional operand, then WHEN/THEN pairs, then an optional ELSE;
  // has_operand and has_else tell the planner how to read them. CASE x WHEN 1 THEN 'a' ELSE 'b'
  // END gives x, 1, 'a', 'b'.
  Result<AstExprPtr> Case() {
    const Token at = cur();
    ++p_;
    std::vector<AstExprPtr> args;
    bool has_operand = false, has_else = false;
    if (!IsKw("WHEN")) {
      PENDREL_ASSIGN_OR_RETURN(auto op, Expr());
      args.push_back(std::move(op));
      has_operand = true;
    }
    // At least one WHEN is required, with or without an operand.
    if (!IsKw("WHEN")) return Err("expected WHEN");
    while (AcceptKw("WHEN")) {
      PENDREL_ASSIGN_OR_RETURN(auto w, Expr());
      PENDREL_RETURN_IF_ERROR(ExpectKw("THEN"));
      PENDREL_ASSIGN_OR_RETURN(auto t, Expr());
      args.push_back(std::move(w));
      args.push_back(std::move(t));
    }
    if (AcceptKw("ELSE")) {
      PENDREL_ASSIGN_OR_RETURN(auto el, Expr());
      args.push_back(std::move(el));
      has_else = true;
    }
    PENDREL_RETURN_IF_ERROR(ExpectKw("END"));
    PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kCase, at, std::move(args)));
    e->has_operand = has_operand;
    e->has_else = has_else;
    return e;
  }

  Result<AstExprPtr> Cast() {
    const Token at = cur();
    // Skips CAST and "(", which Primary has already checked.
    p_ += 2;
    PENDREL_ASSIGN_OR_RETURN(auto x, Expr());
    PENDREL_RETURN_IF_ERROR(ExpectKw("AS"));
    // The type name is only upper-cased here; its meaning is left to the planner, which rejects
    // unknown names.
    if (cur().kind != Tok::kIdent) return Err("expected a type name");
    std::string type = cur().text;
    for (auto& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ++p_;
    // DOUBLE PRECISION is read as DOUBLE.
    if (type == "DOUBLE" && IsKw("PRECISION")) ++p_;
    int w = -1, s = -1;
    if (Is("(")) {
      ++p_;
      // A size is a digit string of at most 6 characters, so stoi cannot overflow; -1 in w or s
      // means the size was not given.
      auto num = [&](int* out) -> Status {
        if (cur().kind != Tok::kNumber || cur().text.find_first_not_of("0123456789") != std::string::npos ||
            cur().text.size() > 6)
          return Err("expected a size");
        *out = std::stoi(cur().text);
        ++p_;
        return Status::Ok();
      };
      PENDREL_RETURN_IF_ERROR(num(&w));
      if (Is(",")) {
        ++p_;
        PENDREL_RETURN_IF_ERROR(num(&s));
      }
      // This parenthesis closes the size; the next one closes CAST itself, as in CAST(x AS
      // NUMERIC(10,2)).
      PENDREL_RETURN_IF_ERROR(Expect(")"));
    }
    PENDREL_RETURN_IF_ERROR(Expect(")"));
    std::vector<AstExprPtr> args;
    args.push_back(std::move(x));
    PENDREL_ASSIGN_OR_RETURN(auto e, Node(AstExpr::K::kCast, at, std::move(args)));
    e->cast_type = type;
    e->cast_width = w;
    e->cast_scale = s;
    return e;
  }

  // t_ is the token stream from the lexer, and Statement requires a kEnd token after the query; p_
  // indexes t_, and depth_ counts the guarded calls now active.
  std::vector<Token> t_;
  ParseLimits lim_;
  size_t p_ = 0;
  int depth_ = 0;
};

}  // namespace

// Lexing errors are returned before any parsing starts; the Parser lives only for this call.
Result<AstStatement> Parse(std::string_view text, const ParseLimits& limits) {
  PENDREL_ASSIGN_OR_RETURN(auto toks, Lex(text));
  Parser p(std::move(toks), limits);
  return p.Statement();
}

}  // namespace pendrel::sql
