#include <algorithm>

#include "ops.h"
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
  lw_ = static_cast<size_t>(left_->width);
  rw_ = static_cast<size_t>(right_->width);
  std::vector<OutputColumn> all(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) all[static_cast<size_t>(c)].from = c;
  SetOutput(all);
}

void HashJoinOp::SetOutput(const std::vector<OutputColumn>& cols) {
  std::vector<OutputColumn> out;
  for (const OutputColumn& c : cols) out.push_back(c.from >= 0 && !output_.empty() ? output_[static_cast<size_t>(c.from)] : c);
  output_ = std::move(out);
  width = static_cast<int>(output_.size());
  gather_.clear();
  consts_.clear();
  for (const OutputColumn& c : output_) {
    if (c.from < 0) {
      gather_.push_back({static_cast<uint32_t>(consts_.size()), 2});
      consts_.push_back(c.constant);
    } else if (static_cast<size_t>(c.from) < lw_) {
      gather_.push_back({static_cast<uint32_t>(c.from), 0});
    } else {
      gather_.push_back({static_cast<uint32_t>(static_cast<size_t>(c.from) - lw_), 1});
    }
  }
  nulls_.assign(std::max(lw_, rw_), Value());
}

void HashJoinOp::Fill(const Value* l, const Value* r, Row& out) const {
  out.resize(static_cast<size_t>(width));
  const Value* base[3] = {l != nullptr ? l : nulls_.data(), r != nullptr ? r : nulls_.data(), consts_.data()};
  Value* o = out.data();
  for (const Source& g : gather_) *o++ = base[g.side][g.src];
}

inline __attribute__((always_inline)) bool HashJoinOp::KeyOf(const std::vector<ExprPtr>& keys, const Value* row,
                                                            ExecContext& ctx, const Value** kv, Value* scratch) {
  bool ok = true;
  for (size_t k = 0; k < keys.size(); ++k) {
    const Expr& e = *keys[k];
    kv[k] = e.op == Op::kColumn ? row + e.index : &Eval(e, row, ctx, scratch[k]);
    if (kv[k]->is_null()) ok = false;  // NULL never equals anything
  }
  return ok;
}

// The probe side's keys: for plain columns (the usual case) straight from the row.
inline __attribute__((always_inline)) bool HashJoinOp::ProbeKeyOf(const std::vector<ExprPtr>& keys, const Value* row,
                                                                 ExecContext& ctx, const Value** kv, Value* scratch) {
  if (!probe_cols_.empty()) {
    bool ok = true;
    for (size_t k = 0; k < probe_cols_.size(); ++k) {
      kv[k] = row + probe_cols_[k];
      ok &= !kv[k]->is_null();
    }
    return ok;
  }
  return KeyOf(keys, row, ctx, kv, scratch);
}

Status HashJoinOp::Open(ExecContext& ctx) {
  build_.clear();
  held_.clear();
  key_rows_.clear();
  next_.clear();
  heads_.clear();
  matched_.clear();
  keys_.Clear();
  nbuild_ = nleft_ = 0;
  have_probe_ = probe_done_ = false;
  unmatched_pos_ = left_pos_ = 0;
  batch_n_ = batch_pos_ = 0;
  batch_end_ = false;
  batch_.assign(kProbeBatch, Row(rw_));
  kv_.assign(lkeys_.size(), nullptr);
  key_scratch_.assign(lkeys_.size(), Value());
  batch_kv_.assign(kProbeBatch * lkeys_.size(), nullptr);
  batch_scratch_.assign(kProbeBatch * lkeys_.size(), Value());

  // Read the left input while it may still turn out the smaller side (below half of what the right
  // side can give); if it ends there, hash it instead of the right. Otherwise the rows read so far are
  // probed first and the rest stream.
  PENDREL_RETURN_IF_ERROR(left_->Open(ctx));
  int64_t right_max = kind_ == JoinKind::kRight ? -1 : right_->MaxRows();
  left_streaming_ = true;
  if (right_max >= 0) {
    Row r(lw_);
    while (static_cast<int64_t>(nleft_) * 2 < right_max) {
      if (!left_->Next(ctx, r)) {
        left_streaming_ = false;
        break;
      }
      held_.append(r.data(), lw_);
      ++nleft_;
    }
  }
  if (!ctx.ok()) return ctx.status;
  build_left_ = !left_streaming_;
  keep_probe_ = build_left_ ? kind_ == JoinKind::kRight : kind_ == JoinKind::kLeft;
  keep_build_ = build_left_ ? kind_ == JoinKind::kLeft : kind_ == JoinKind::kRight;
  bw_ = build_left_ ? lw_ : rw_;
  const std::vector<ExprPtr>& bkeys = build_left_ ? lkeys_ : rkeys_;
  const size_t nk = bkeys.size();
  probe_cols_.clear();
  for (const ExprPtr& e : build_left_ ? rkeys_ : lkeys_) {
    if (e->op != Op::kColumn) {
      probe_cols_.clear();
      break;
    }
    probe_cols_.push_back(static_cast<uint32_t>(e->index));
  }

  auto add = [&](size_t idx) {  // build row idx is in build_
    next_.push_back(UINT32_MAX);
    if (!KeyOf(bkeys, build_.data() + idx * bw_, ctx, kv_.data(), key_scratch_.data())) return;  // kept only for an outer join's unmatched rows
    bool inserted;
    uint32_t g = keys_.FindOrInsert(kv_.data(), nk, FlatRows{key_rows_.data(), nk}, &inserted);
    if (inserted) {
      for (size_t k = 0; k < nk; ++k) {
        // Short texts are copied next to each other: a probe that compares keys then reads a small
        // hot area instead of a random place in the build table's file.
        Value v = *kv_[k];
        if (v.kind == Kind::kText && v.len <= 64 && ctx.arena != nullptr) v.SetText(ctx.arena->Copy(v.str()));
        key_rows_.push_back(v);
      }
      heads_.push_back(static_cast<uint32_t>(idx));
    } else {
      next_[idx] = heads_[g];
      heads_[g] = static_cast<uint32_t>(idx);
    }
  };
  probe_scan_ = nullptr;
  if (build_left_) {
    build_ = std::move(held_);
    held_.clear();
    nbuild_ = nleft_;
    nleft_ = 0;
    key_rows_.reserve(nbuild_ * nk + 1);
    for (size_t i = 0; i < nbuild_; ++i) add(i);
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
    Row rr(rw_);
    while (right_->Next(ctx, rr)) {
      if (ctx.Cancelled()) break;
      build_.append(rr.data(), rw_);
      add(nbuild_++);
    }
  }
  if (!ctx.ok()) return ctx.status;
  if (keep_build_) matched_.assign(nbuild_, false);
  return Status::Ok();
}

bool HashJoinOp::Emit(ExecContext& ctx, const Value* l, const Value* r, Row& out) {
  if (residual_) {
    joined_.resize(lw_ + rw_);
    CopyValues(joined_.data(), l, lw_);
    CopyValues(joined_.data() + lw_, r, rw_);
    Value t;
    if (!IsTrue(Eval(*residual_, joined_, ctx, t))) return false;
  }
  Fill(l, r, out);
  return true;
}

void HashJoinOp::PrefetchBuild(uint32_t idx) const {
  const char* p = reinterpret_cast<const char*>(build_.data() + static_cast<size_t>(idx) * bw_);
  __builtin_prefetch(p);
  if (bw_ > 2) __builtin_prefetch(p + bw_ * sizeof(Value) - 1);
}

// The whole batch is looked up before any of its rows goes on: nothing downstream runs between a
// slot's fetch (while the batch was read) and its use, and the lookups' misses overlap. It goes in two
// passes: the first finds the slot whose tag matches and asks for the key row and chain head it names
// (most probes of a selective join stop earlier, at the table's bit array); the second compares the
// keys, which by then are mostly at hand.
void HashJoinOp::LookUpBatch(size_t nk) {
  const FlatRows rows{key_rows_.data(), nk};
  for (size_t b = 0; b < batch_n_; ++b) {
    batch_chain_[b] = UINT32_MAX;
    int64_t g = batch_key_[b] ? keys_.Candidate(batch_hash_[b]) : -1;
    batch_cand_[b] = g;
    if (g < 0) continue;
    const char* p = reinterpret_cast<const char*>(rows[static_cast<size_t>(g)]);
    __builtin_prefetch(p);
    __builtin_prefetch(p + nk * sizeof(Value) - 1);
    __builtin_prefetch(&heads_[static_cast<size_t>(g)]);
  }
  for (size_t b = 0; b < batch_n_; ++b) {
    int64_t g = batch_cand_[b];
    if (g < 0) continue;
    const Value* row = rows[static_cast<size_t>(g)];
    const Value* const* kv = batch_kv_.data() + b * nk;
    bool same = true;
    for (size_t k = 0; k < nk && same; ++k) same = SameValue(row[k], *kv[k]);
    if (!same) g = keys_.FindHashed(batch_hash_[b], kv, nk, rows);  // another key shares the tag
    if (g >= 0) PrefetchBuild(batch_chain_[b] = heads_[static_cast<size_t>(g)]);
  }
}

// The keys of probe row `row` into the batch's next place: found, hashed and their slot fetched ahead.
__attribute__((always_inline)) inline void HashJoinOp::HashIntoBatch(const std::vector<ExprPtr>& pkeys, const Value* row, ExecContext& ctx) {
  const size_t nk = pkeys.size();
  const Value** kv = batch_kv_.data() + batch_n_ * nk;
  const bool has_key = ProbeKeyOf(pkeys, row, ctx, kv, batch_scratch_.data() + batch_n_ * nk);
  batch_key_[batch_n_] = has_key;
  if (has_key) {
    batch_hash_[batch_n_] = GroupTable::HashOf(kv, nk);
    keys_.PrefetchFind(batch_hash_[batch_n_]);
  }
}

bool HashJoinOp::NextProbeRow(ExecContext& ctx) {
  const std::vector<ExprPtr>& pkeys = build_left_ ? rkeys_ : lkeys_;
  const size_t nk = pkeys.size();
  if (probe_scan_ != nullptr) {
    for (;;) {
      if (batch_pos_ == batch_n_) {
        if (batch_end_) return false;
        batch_n_ = batch_pos_ = 0;
        while (batch_n_ < kProbeBatch) {
          const uint8_t* rec = probe_scan_->NextRecord(ctx);
          if (rec == nullptr) {
            batch_end_ = true;
            break;
          }
          Row& r = batch_[batch_n_];
          probe_scan_->DecodeFields(rec, key_fields_, ctx, r);
          HashIntoBatch(pkeys, r.data(), ctx);
          batch_rec_[batch_n_++] = rec;
        }
        if (batch_n_ == 0) return false;
        LookUpBatch(nk);
      }
      const size_t b = batch_pos_++;
      if (batch_chain_[b] == UINT32_MAX) continue;  // no partner: the other fields are never decoded
      Row& r = batch_[b];
      chain_ = batch_chain_[b];
      probe_scan_->DecodeFields(batch_rec_[b], rest_fields_, ctx, r);
      probe_ptr_ = r.data();
      return true;
    }
  }
  // Probe rows from an input (or held): taken in batches as well, so that their lookups overlap.
  if (batch_pos_ == batch_n_) {
    if (batch_end_) return false;
    batch_n_ = batch_pos_ = 0;
    Operator& input = build_left_ ? *right_ : *left_;
    const size_t pw = build_left_ ? rw_ : lw_;
    while (batch_n_ < kProbeBatch) {
      const Value* row;
      if (!build_left_ && left_pos_ < nleft_) {
        row = held_.data() + left_pos_++ * lw_;
      } else {
        Row& r = batch_[batch_n_];
        r.resize(pw);
        if ((!build_left_ && !left_streaming_) || !input.Next(ctx, r)) {
          batch_end_ = true;
          break;
        }
        row = r.data();
      }
      HashIntoBatch(pkeys, row, ctx);
      batch_row_[batch_n_++] = row;
    }
    if (batch_n_ == 0) return false;
    LookUpBatch(nk);
  }
  const size_t b = batch_pos_++;
  probe_ptr_ = batch_row_[b];
  chain_ = batch_chain_[b];
  return true;
}

bool HashJoinOp::Next(ExecContext& ctx, Row& out) {
  while (!probe_done_) {
    if (!have_probe_) {
      if (!NextProbeRow(ctx)) {
        probe_done_ = true;
        break;
      }
      if (ctx.Cancelled()) return false;
      have_probe_ = true;
      probe_matched_ = false;
    }
    while (chain_ != UINT32_MAX) {
      uint32_t idx = chain_;
      chain_ = next_[idx];
      const Value* b = build_.data() + idx * bw_;
      bool hit = build_left_ ? Emit(ctx, b, probe_ptr_, out) : Emit(ctx, probe_ptr_, b, out);
      if (hit) {
        probe_matched_ = true;
        if (keep_build_) matched_[idx] = true;
        return ctx.ok();
      }
      if (!ctx.ok()) return false;
    }
    have_probe_ = false;
    if (keep_probe_ && !probe_matched_) {
      if (build_left_) Fill(nullptr, probe_ptr_, out);  // probe rows are right rows
      else Fill(probe_ptr_, nullptr, out);
      return true;
    }
  }
  if (!ctx.ok()) return false;
  if (keep_build_) {
    while (unmatched_pos_ < nbuild_) {
      size_t i = unmatched_pos_++;
      if (matched_[i]) continue;
      const Value* b = build_.data() + i * bw_;
      if (build_left_) Fill(b, nullptr, out);
      else Fill(nullptr, b, out);
      return true;
    }
  }
  return false;
}

bool HashJoinOp::UniqueOn(const std::vector<int>& cols) const {
  // When every build row has a key of its own, each probe row meets at most one partner, so the probe
  // side's uniqueness carries over. Unmatched build rows (an outer join's) break that promise.
  if (keep_build_ || heads_.size() != nbuild_) return false;
  std::vector<int> side, joined;
  for (int c : cols) {  // constants do not tell rows apart
    int from = output_[static_cast<size_t>(c)].from;
    if (from >= 0) joined.push_back(from);
  }
  for (int c : joined) {
    if (build_left_ && c >= static_cast<int>(lw_)) side.push_back(c - static_cast<int>(lw_));
    if (!build_left_ && c < static_cast<int>(lw_)) side.push_back(c);
  }
  return !side.empty() && (build_left_ ? right_->UniqueOn(side) : left_->UniqueOn(side));
}

std::string HashJoinOp::Describe() const {
  static const char* kNames[] = {"Inner", "Left", "Right", "Cross"};
  std::string s = std::string("HashJoin ") + kNames[static_cast<int>(kind_)] + " on ";
  for (size_t i = 0; i < lkeys_.size(); ++i) {
    if (i) s += " AND ";
    s += ExprToString(*lkeys_[i]) + " = " + ExprToString(*rkeys_[i]);
  }
  if (residual_) s += " residual " + ExprToString(*residual_);
  bool all = output_.size() == lw_ + rw_;
  for (size_t i = 0; i < output_.size() && all; ++i) all = output_[i].from == static_cast<int>(i);
  if (!all) {
    s += " output";
    for (size_t i = 0; i < output_.size(); ++i) {
      Expr e;
      e.op = output_[i].from >= 0 ? Op::kColumn : Op::kConst;
      e.index = output_[i].from;
      e.constant = output_[i].constant;
      s += (i ? ", " : " ") + ExprToString(e);
    }
  }
  return s;
}

}  // namespace pendrel::sql
