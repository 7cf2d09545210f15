// Executor operators: pull-based, one row at a time. Next() returns false at the end or on error; the
// error is then in ctx.status. An operator can be opened again after it ends (correlated subqueries).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exec_context.h"
#include "sql/value.h"

namespace pendrel::sql {

class Operator {
 public:
  virtual ~Operator() = default;
  virtual Status Open(ExecContext& ctx) = 0;
  virtual bool Next(ExecContext& ctx, Row& out) = 0;
  // One line describing this operator; children are printed below it, indented.
  virtual std::string Describe() const = 0;
  virtual std::vector<const Operator*> Children() const { return {}; }
  // An upper bound of the rows this operator gives, or -1 when unknown before it runs.
  virtual int64_t MaxRows() const { return -1; }
  // True when no two of its rows agree on all of `cols` (row positions). Asked after Open(), so an
  // answer may rest on what the operator saw while opening (a hash join's build side). False means
  // "not known".
  virtual bool UniqueOn(const std::vector<int>& cols) const {
    (void)cols;
    return false;
  }
  int width = 0;  // values per row
};

using OperatorPtr = std::unique_ptr<Operator>;

// The plan as a tree, two spaces of indent per level.
std::string ExplainTree(const Operator& root);

}  // namespace pendrel::sql
