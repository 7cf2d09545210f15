#include "ops.h"

namespace pendrel::sql {

ProjectOp::ProjectOp(OperatorPtr child, std::vector<ExprPtr> exprs)
    : child_(std::move(child)), exprs_(std::move(exprs)) {
  width = static_cast<int>(exprs_.size());
  // A column may be moved out of the input row only when nothing else in the list reads it.
  std::vector<int> uses(static_cast<size_t>(child_->width), 0);
  std::vector<const Expr*> stack;
  for (auto& e : exprs_) stack.push_back(e.get());
  bool subquery = false;  // a subquery reads the whole input row as its outer row
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    if (e->sub) subquery = true;
    if (e->op == Op::kColumn && e->index >= 0 && e->index < child_->width) ++uses[static_cast<size_t>(e->index)];
    for (auto& a : e->args) stack.push_back(a.get());
  }
  for (auto& e : exprs_)
    movable_.push_back(!subquery && e->op == Op::kColumn && uses[static_cast<size_t>(e->index)] == 1);
}

Status ProjectOp::Open(ExecContext& ctx) { return child_->Open(ctx); }

bool ProjectOp::Next(ExecContext& ctx, Row& out) {
  in_.resize(static_cast<size_t>(child_->width));
  if (!child_->Next(ctx, in_)) return false;
  out.resize(exprs_.size());
  for (size_t i = 0; i < exprs_.size(); ++i) {
    const Expr& e = *exprs_[i];
    if (movable_[i]) {
      std::swap(out[i], in_[static_cast<size_t>(e.index)]);
      continue;
    }
    Value t;
    const Value& v = Eval(e, in_, ctx, t);
    if (&v == &t) out[i] = std::move(t);
    else out[i] = v;
  }
  return ctx.ok();
}

bool ProjectOp::UniqueOn(const std::vector<int>& cols) const {
  // Unique on a subset means unique on the whole set: keep the columns that pass straight through.
  std::vector<int> below;
  for (int c : cols) {
    const Expr& e = *exprs_[static_cast<size_t>(c)];
    if (e.op == Op::kColumn) below.push_back(e.index);
  }
  return !below.empty() && child_->UniqueOn(below);
}

std::string ProjectOp::Describe() const {
  std::string s = "Project";
  for (size_t i = 0; i < exprs_.size(); ++i) s += (i ? ", " : " ") + ExprToString(*exprs_[i]);
  return s;
}

}  // namespace pendrel::sql
