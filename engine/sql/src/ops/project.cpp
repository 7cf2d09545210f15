#include "ops.h"

namespace pendrel::sql {

ProjectOp::ProjectOp(OperatorPtr child, std::vector<ExprPtr> exprs)
    : child_(std::move(child)), exprs_(std::move(exprs)) {
  width = static_cast<int>(exprs_.size());
}

Status ProjectOp::Open(ExecContext& ctx) { return child_->Open(ctx); }

bool ProjectOp::Next(ExecContext& ctx, Row& out) {
  in_.resize(static_cast<size_t>(child_->width));
  if (!child_->Next(ctx, in_)) return false;
  out.resize(exprs_.size());
  for (size_t i = 0; i < exprs_.size(); ++i) {
    Value t;
    out[i] = Eval(*exprs_[i], in_, ctx, t);  // values own nothing: copies are cheap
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
