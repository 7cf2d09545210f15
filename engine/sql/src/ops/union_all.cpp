/*
 * Streams the rows of several input operators one after another, opening each input only when the
 * one before it runs dry; the width comes from the first input.
 */
#include "ops.h"

namespace pendrel::sql {

UnionAllOp::UnionAllOp(std::vector<OperatorPtr> inputs) : inputs_(std::move(inputs)) {
  width = inputs_.front()->width;
}

Status UnionAllOp::Open(ExecContext& ctx) {
  cur_ = 0;
  return inputs_[0]->Open(ctx);
}

bool UnionAllOp::Next(ExecContext& ctx, Row& out) {
  while (cur_ < inputs_.size()) {
    if (inputs_[cur_]->Next(ctx, out)) return true;
    // A false from Next with an error in the context ends the stream instead of moving on.
    if (!ctx.ok()) return false;
    if (++cur_ < inputs_.size()) {
      Status st = inputs_[cur_]->Open(ctx);
      if (!st.ok()) {
        ctx.Fail(st);
        return false;
      }
    }
  }
  return false;
}

std::vector<const Operator*> UnionAllOp::Children() const {
  std::vector<const Operator*> c;
  for (auto& i : inputs_) c.push_back(i.get());
  return c;
}

}  // namespace pendrel::sql
