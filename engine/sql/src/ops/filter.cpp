/*
 * Passes on the child's rows for which the predicate is true; a row with any other result is
 * skipped.
 */
#include "ops.h"

namespace pendrel::sql {

FilterOp::FilterOp(OperatorPtr child, ExprPtr pred) : child_(std::move(child)), pred_(std::move(pred)) {
  width = child_->width;
}

Status FilterOp::Open(ExecContext& ctx) { return child_->Open(ctx); }

bool FilterOp::Next(ExecContext& ctx, Row& out) {
  while (child_->Next(ctx, out)) {
    Value t;
    if (IsTrue(Eval(*pred_, out, ctx, t))) return true;
    // An evaluation error ends the scan instead of being counted as a false result.
    if (!ctx.ok()) return false;
  }
  return false;
}

std::string FilterOp::Describe() const { return "Filter " + ExprToString(*pred_); }

}  // namespace pendrel::sql
