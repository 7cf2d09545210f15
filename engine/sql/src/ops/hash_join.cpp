#include "ops.h"

#include <algorithm>

#include "scan.h"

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

namespace {
// Encodes the key of row; false when a part is NULL (which never matches).
bool EncodeRowKey(const std::vector<ExprPtr>& keys, const Row& row, ExecContext& ctx, std::string* out) {
  out->clear();
  bool ok = true;
  for (const auto& k : keys) {
    Value t;
    const Value& v = Eval(*k, row, ctx, t);
    if (v.is_null()) ok = false;
    EncodeKey(v, out);
  }
  return ok;
}
}  // namespace

Status HashJoinOp::Open(ExecContext& ctx) {
  build_.clear();
  left_rows_.clear();
  next_.clear();
  heads_.clear();
  matched_.clear();
  keys_.Clear();
  have_probe_ = probe_done_ = false;
  unmatched_pos_ = left_pos_ = 0;

  // Read the left input first; hash it instead of the right when it is the smaller side.
  PENDREL_RETURN_IF_ERROR(left_->Open(ctx));
  Row r(static_cast<size_t>(left_->width));
  while (left_->Next(ctx, r)) {
    left_rows_.push_back(std::move(r));
    r.assign(static_cast<size_t>(left_->width), Value());
  }
  if (!ctx.ok()) return ctx.status;
  int64_t right_max = right_->MaxRows();
  build_left_ = kind_ != JoinKind::kRight && right_max >= 0 && static_cast<int64_t>(left_rows_.size()) * 2 < right_max;
  keep_probe_ = build_left_ ? kind_ == JoinKind::kRight : kind_ == JoinKind::kLeft;
  keep_build_ = build_left_ ? kind_ == JoinKind::kLeft : kind_ == JoinKind::kRight;

  const std::vector<ExprPtr>& bkeys = build_left_ ? lkeys_ : rkeys_;
  auto add = [&](Row&& row) {
    bool ok = EncodeRowKey(bkeys, row, ctx, &key_);
    uint32_t idx = static_cast<uint32_t>(build_.size());
    build_.push_back(std::move(row));
    next_.push_back(UINT32_MAX);
    if (!ok) return;  // kept only for the unmatched rows of an outer join
    bool inserted;
    uint32_t g = keys_.FindOrInsert(key_, &inserted);
    if (inserted) heads_.push_back(idx);
    else {
      next_[idx] = heads_[g];
      heads_[g] = idx;
    }
  };
  probe_scan_ = nullptr;
  if (build_left_) {
    keys_.Reserve(left_rows_.size());
    for (auto& row : left_rows_) add(std::move(row));
    left_rows_.clear();
    PENDREL_RETURN_IF_ERROR(right_->Open(ctx));
    auto* scan = dynamic_cast<ScanOp*>(right_.get());
    if (scan != nullptr && !scan->filter && !keep_probe_) {
      // Decode the key fields of each probe record first, the other fields only on a match.
      std::vector<int> cols;
      bool simple = true;
      std::vector<const Expr*> stack;
      for (auto& k : rkeys_) stack.push_back(k.get());
      while (!stack.empty()) {
        const Expr* e = stack.back();
        stack.pop_back();
        if (e->op == Op::kColumn) cols.push_back(e->index);
        if (e->sub) simple = false;
        for (auto& a : e->args) stack.push_back(a.get());
      }
      if (simple) {
        probe_scan_ = scan;
        key_fields_.clear();
        rest_fields_.clear();
        for (int f : scan->decoded_fields()) {
          if (std::find(cols.begin(), cols.end(), f) != cols.end()) key_fields_.push_back(f);
          else rest_fields_.push_back(f);
        }
      }
    }
  } else {
    PENDREL_RETURN_IF_ERROR(right_->Open(ctx));
    Row rr(static_cast<size_t>(right_->width));
    while (right_->Next(ctx, rr)) {
      if (ctx.Cancelled()) break;
      add(std::move(rr));
      rr.assign(static_cast<size_t>(right_->width), Value());
    }
  }
  if (!ctx.ok()) return ctx.status;
  if (keep_build_) matched_.assign(build_.size(), false);
  return Status::Ok();
}

bool HashJoinOp::Emit(ExecContext& ctx, const Row& l, const Row& r, Row& out) {
  out.resize(static_cast<size_t>(width));
  const size_t lw = static_cast<size_t>(left_->width);
  for (size_t i = 0; i < lw; ++i) out[i] = l[i];
  for (size_t i = 0; i < r.size(); ++i) out[lw + i] = r[i];
  if (residual_) {
    Value t;
    if (!IsTrue(Eval(*residual_, out, ctx, t))) return false;
  }
  return true;
}

bool HashJoinOp::NextProbeRow(ExecContext& ctx) {
  const std::vector<ExprPtr>& pkeys = build_left_ ? rkeys_ : lkeys_;
  auto find_chain = [&]() {
    chain_ = UINT32_MAX;
    if (EncodeRowKey(pkeys, probe_, ctx, &key_)) {
      int64_t g = keys_.Find(key_);
      if (g >= 0) chain_ = heads_[static_cast<size_t>(g)];
    }
  };
  if (probe_scan_ != nullptr) {
    probe_.resize(static_cast<size_t>(right_->width));
    while (const uint8_t* rec = probe_scan_->NextRecord(ctx)) {
      probe_scan_->DecodeFields(rec, key_fields_, ctx, probe_);
      find_chain();
      if (chain_ == UINT32_MAX) continue;  // no partner: the other fields are never decoded
      probe_scan_->DecodeFields(rec, rest_fields_, ctx, probe_);
      return true;
    }
    return false;
  }
  if (build_left_) {
    probe_.resize(static_cast<size_t>(right_->width));
    if (!right_->Next(ctx, probe_)) return false;
  } else {
    if (left_pos_ >= left_rows_.size()) return false;
    probe_ = std::move(left_rows_[left_pos_++]);
  }
  find_chain();
  return true;
}

bool HashJoinOp::Next(ExecContext& ctx, Row& out) {
  const size_t lw = static_cast<size_t>(left_->width);
  while (!probe_done_) {
    if (!have_probe_) {
      if (!NextProbeRow(ctx)) {
        probe_done_ = true;
        left_rows_.clear();
        break;
      }
      if (ctx.Cancelled()) return false;
      have_probe_ = true;
      probe_matched_ = false;
    }
    while (chain_ != UINT32_MAX) {
      uint32_t idx = chain_;
      chain_ = next_[idx];
      const Row& b = build_[idx];
      bool hit = build_left_ ? Emit(ctx, b, probe_, out) : Emit(ctx, probe_, b, out);
      if (hit) {
        probe_matched_ = true;
        if (keep_build_) matched_[idx] = true;
        return ctx.ok();
      }
      if (!ctx.ok()) return false;
    }
    have_probe_ = false;
    if (keep_probe_ && !probe_matched_) {
      out.resize(static_cast<size_t>(width));
      if (build_left_) {  // probe rows are right rows
        for (size_t i = 0; i < lw; ++i) out[i].SetNull();
        for (size_t i = 0; i < probe_.size(); ++i) out[lw + i] = std::move(probe_[i]);
      } else {
        for (size_t i = 0; i < lw; ++i) out[i] = std::move(probe_[i]);
        for (size_t i = lw; i < out.size(); ++i) out[i].SetNull();
      }
      return true;
    }
  }
  if (!ctx.ok()) return false;
  if (keep_build_) {
    while (unmatched_pos_ < build_.size()) {
      size_t i = unmatched_pos_++;
      if (matched_[i]) continue;
      out.resize(static_cast<size_t>(width));
      Row& b = build_[i];
      if (build_left_) {
        for (size_t k = 0; k < lw; ++k) out[k] = std::move(b[k]);
        for (size_t k = lw; k < out.size(); ++k) out[k].SetNull();
      } else {
        for (size_t k = 0; k < lw; ++k) out[k].SetNull();
        for (size_t k = 0; k < b.size(); ++k) out[lw + k] = std::move(b[k]);
      }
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
