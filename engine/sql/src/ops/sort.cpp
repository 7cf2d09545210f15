#include <algorithm>

#include "ops.h"

namespace pendrel::sql {

SortOp::SortOp(OperatorPtr child, std::vector<SortKey> keys) : child_(std::move(child)), keys_(std::move(keys)) {
  width = child_->width;
}

Status SortOp::Open(ExecContext& ctx) {
  rows_.clear();
  pos_ = 0;
  PENDREL_RETURN_IF_ERROR(child_->Open(ctx));
  Row r(static_cast<size_t>(child_->width));
  while (child_->Next(ctx, r)) {
    rows_.push_back(std::move(r));
    r.assign(static_cast<size_t>(child_->width), Value());
  }
  if (!ctx.ok()) return ctx.status;
  auto less = [this](const Row& a, const Row& b) {
    for (const SortKey& k : keys_) {
      const Value& x = a[static_cast<size_t>(k.index)];
      const Value& y = b[static_cast<size_t>(k.index)];
      int c;
      if (x.is_null() || y.is_null()) c = x.is_null() == y.is_null() ? 0 : (x.is_null() ? -1 : 1);
      else c = Compare(x, y);
      if (c != 0) return k.desc ? c > 0 : c < 0;
    }
    return false;
  };
  std::stable_sort(rows_.begin(), rows_.end(), less);
  return Status::Ok();
}

bool SortOp::Next(ExecContext&, Row& out) {
  if (pos_ >= rows_.size()) return false;
  out = std::move(rows_[pos_++]);
  return true;
}

std::string SortOp::Describe() const {
  std::string s = "Sort by";
  for (size_t i = 0; i < keys_.size(); ++i)
    s += (i ? ", #" : " #") + std::to_string(keys_[i].index + 1) + (keys_[i].desc ? " DESC" : "");
  return s;
}

}  // namespace pendrel::sql
