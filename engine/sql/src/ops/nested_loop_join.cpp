/*
 * Joins by holding every right row in memory and testing each left row against each of them in
 * turn; one call to Next yields one joined row, so pos_ and have_probe_ keep its place between
 * calls. matched_ marks held rows that ever met a left row: after the left input ends, a RIGHT
 * join returns the unmarked ones with NULL left columns.
 */
#include "ops.h"

namespace pendrel::sql {

NestedLoopJoinOp::NestedLoopJoinOp(OperatorPtr left, OperatorPtr right, JoinKind kind, ExprPtr cond)
    : left_(std::move(left)), right_(std::move(right)), kind_(kind), cond_(std::move(cond)) {
  width = left_->width + right_->width;
}

Status NestedLoopJoinOp::Open(ExecContext& ctx) {
  inner_.clear();
  have_probe_ = left_done_ = false;
  unmatched_pos_ = 0;
  // The right input is drained before the left one is opened, so every held row exists before the
  // first probe.
  PENDREL_RETURN_IF_ERROR(right_->Open(ctx));
  Row r(static_cast<size_t>(right_->width));
  while (right_->Next(ctx, r)) inner_.push_back(r);
  if (!ctx.ok()) return ctx.status;
  matched_.assign(inner_.size(), false);
  return left_->Open(ctx);
}

bool NestedLoopJoinOp::Next(ExecContext& ctx, Row& out) {
  const size_t lw = static_cast<size_t>(left_->width);
  while (!left_done_) {
    if (!have_probe_) {
      probe_.resize(lw);
      if (!left_->Next(ctx, probe_)) {
        left_done_ = true;
        break;
      }
      have_probe_ = true;
      probe_matched_ = false;
      pos_ = 0;
    }
    while (pos_ < inner_.size()) {
      if (ctx.Cancelled()) return false;
      size_t idx = pos_++;
      out.resize(static_cast<size_t>(width));
      for (size_t i = 0; i < lw; ++i) out[i] = probe_[i];
      for (size_t i = 0; i < inner_[idx].size(); ++i) out[lw + i] = inner_[idx][i];
      if (cond_) {
        Value t;
        // A false or NULL result skips the pair; an evaluation error also lands here, and the
        // status check ends the output.
        if (!IsTrue(Eval(*cond_, out, ctx, t))) {
          if (!ctx.ok()) return false;
          continue;
        }
      }
      probe_matched_ = true;
      matched_[idx] = true;
      return true;
    }
    have_probe_ = false;
    if (kind_ == JoinKind::kLeft && !probe_matched_) {
      out.resize(static_cast<size_t>(width));
      // The probe row can be moved from: the next left row overwrites probe_ anyway.
      for (size_t i = 0; i < lw; ++i) out[i] = std::move(probe_[i]);
      for (size_t i = lw; i < out.size(); ++i) out[i].SetNull();
      return true;
    }
  }
  // An error from the left input ends the output before RIGHT's unmatched rows.
  if (!ctx.ok()) return false;
  if (kind_ == JoinKind::kRight) {
    while (unmatched_pos_ < inner_.size()) {
      size_t i = unmatched_pos_++;
      if (matched_[i]) continue;
      out.resize(static_cast<size_t>(width));
      for (size_t k = 0; k < lw; ++k) out[k].SetNull();
      for (size_t k = 0; k < inner_[i].size(); ++k) out[lw + k] = inner_[i][k];
      return true;
    }
  }
  return false;
}

bool NestedLoopJoinOp::UniqueOn(const std::vector<int>& cols) const {
  // Against at most one inner row, every left row gives at most one row.
  if (inner_.size() > 1 || kind_ == JoinKind::kRight) return false;
  std::vector<int> side;
  for (int c : cols)
    if (c < left_->width) side.push_back(c);
  return !side.empty() && left_->UniqueOn(side);
}

std::string NestedLoopJoinOp::Describe() const {
  // Indexed by JoinKind, so the names follow the enum's order.
  static const char* kNames[] = {"Inner", "Left", "Right", "Cross"};
  std::string s = std::string("NestedLoopJoin ") + kNames[static_cast<int>(kind_)];
  if (cond_) s += " on " + ExprToString(*cond_);
  return s;
}

}  // namespace pendrel::sql
