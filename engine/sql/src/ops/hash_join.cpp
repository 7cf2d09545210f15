#include "ops.h"

namespace pendrel::sql {

HashJoinOp::HashJoinOp(OperatorPtr left, OperatorPtr right, JoinKind kind, std::vector<ExprPtr> left_keys,
                       std::vector<ExprPtr> right_keys, ExprPtr residual)
    : left_(std::move(left)),
      right_(std::move(right)),
      kind_(kind),
      lkeys_(std::move(left_keys)),
      rkeys_(std::move(right_keys)),
      residual_(std::move(residual)) {
  width = left_->width + right_->width;
}

Status HashJoinOp::Open(ExecContext& ctx) {
  build_.clear();
  next_.clear();
  heads_.clear();
  matched_.clear();
  have_probe_ = left_done_ = false;
  unmatched_pos_ = 0;
  PENDREL_RETURN_IF_ERROR(right_->Open(ctx));
  Row r(static_cast<size_t>(right_->width));
  std::string key;
  while (right_->Next(ctx, r)) {
    key.clear();
    bool null_key = false;
    for (auto& k : rkeys_) {
      Value t;
      const Value& v = Eval(*k, r, ctx, t);
      if (v.is_null()) null_key = true;
      EncodeKey(v, &key);
    }
    if (null_key && kind_ != JoinKind::kRight) continue;  // NULL never equals anything
    uint32_t idx = static_cast<uint32_t>(build_.size());
    build_.push_back(r);
    if (null_key) {
      next_.push_back(UINT32_MAX);
      continue;
    }
    auto [it, inserted] = heads_.try_emplace(key, idx);
    if (inserted) {
      next_.push_back(UINT32_MAX);
    } else {
      next_.push_back(it->second);
      it->second = idx;
    }
  }
  if (!ctx.ok()) return ctx.status;
  if (kind_ == JoinKind::kRight) matched_.assign(build_.size(), false);
  return left_->Open(ctx);
}

bool HashJoinOp::EmitJoined(ExecContext& ctx, const Row& r, Row& out) {
  out.resize(static_cast<size_t>(width));
  size_t lw = static_cast<size_t>(left_->width);
  for (size_t i = 0; i < lw; ++i) out[i] = probe_[i];
  for (size_t i = 0; i < r.size(); ++i) out[lw + i] = r[i];
  if (residual_) {
    Value t;
    if (!IsTrue(Eval(*residual_, out, ctx, t))) return false;
  }
  return true;
}

bool HashJoinOp::Next(ExecContext& ctx, Row& out) {
  const size_t lw = static_cast<size_t>(left_->width);
  while (!left_done_) {
    if (!have_probe_) {
      probe_.resize(lw);
      if (!left_->Next(ctx, probe_)) {
        left_done_ = true;
        break;
      }
      if (ctx.Cancelled()) return false;
      key_.clear();
      bool null_key = false;
      for (auto& k : lkeys_) {
        Value t;
        const Value& v = Eval(*k, probe_, ctx, t);
        if (v.is_null()) null_key = true;
        EncodeKey(v, &key_);
      }
      chain_ = UINT32_MAX;
      if (!null_key) {
        auto it = heads_.find(key_);
        if (it != heads_.end()) chain_ = it->second;
      }
      have_probe_ = true;
      probe_matched_ = false;
    }
    while (chain_ != UINT32_MAX) {
      uint32_t idx = chain_;
      chain_ = next_[idx];
      if (EmitJoined(ctx, build_[idx], out)) {
        probe_matched_ = true;
        if (kind_ == JoinKind::kRight) matched_[idx] = true;
        return ctx.ok();
      }
      if (!ctx.ok()) return false;
    }
    have_probe_ = false;
    if (kind_ == JoinKind::kLeft && !probe_matched_) {
      out.resize(static_cast<size_t>(width));
      for (size_t i = 0; i < lw; ++i) out[i] = std::move(probe_[i]);
      for (size_t i = lw; i < out.size(); ++i) out[i].SetNull();
      return true;
    }
  }
  if (!ctx.ok()) return false;
  if (kind_ == JoinKind::kRight) {
    while (unmatched_pos_ < build_.size()) {
      size_t i = unmatched_pos_++;
      if (matched_[i]) continue;
      out.resize(static_cast<size_t>(width));
      for (size_t k = 0; k < lw; ++k) out[k].SetNull();
      for (size_t k = 0; k < build_[i].size(); ++k) out[lw + k] = build_[i][k];
      return true;
    }
  }
  return false;
}

std::string HashJoinOp::Describe() const {
  static const char* kNames[] = {"Inner", "Left", "Right", "Cross"};
  std::string s = std::string("HashJoin ") + kNames[static_cast<int>(kind_)] + " on ";
  for (size_t i = 0; i < lkeys_.size(); ++i) {
    if (i) s += " AND ";
    s += ExprToString(*lkeys_[i]) + " = " + ExprToString(*rkeys_[i]);
  }
  if (residual_) s += " residual " + ExprToString(*residual_);
  return s;
}

}  // namespace pendrel::sql
