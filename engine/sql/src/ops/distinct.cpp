/*
 * Passes on only the first row of each key, made of the row's first key_width_ values encoded
 * together; later rows with the same key are skipped.
 */
#include "ops.h"

namespace pendrel::sql {

DistinctOp::DistinctOp(OperatorPtr child, int key_width) : child_(std::move(child)), key_width_(key_width) {
  width = child_->width;
}

Status DistinctOp::Open(ExecContext& ctx) {
  // The table of keys seen is cleared, so a reopened operator forgets the earlier run.
  seen_.Clear();
  return child_->Open(ctx);
}

bool DistinctOp::Next(ExecContext& ctx, Row& out) {
  while (child_->Next(ctx, out)) {
    key_.clear();
    for (int i = 0; i < key_width_; ++i) EncodeKey(out[static_cast<size_t>(i)], &key_);
    bool inserted;
    seen_.FindOrInsert(key_, &inserted);
    if (inserted) return true;
  }
  return false;
}

}  // namespace pendrel::sql
