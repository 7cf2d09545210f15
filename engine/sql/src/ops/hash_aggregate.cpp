#include <cmath>

#include "ops.h"

namespace pendrel::sql {

HashAggregateOp::HashAggregateOp(OperatorPtr child, std::vector<ExprPtr> keys, std::vector<AggSpec> aggs)
    : child_(std::move(child)), keys_(std::move(keys)), aggs_(std::move(aggs)) {
  width = static_cast<int>(keys_.size() + aggs_.size());
}

Status HashAggregateOp::Open(ExecContext& ctx) {
  group_keys_.clear();
  ngroups_ = 0;
  states_.clear();
  pos_ = 0;
  PENDREL_RETURN_IF_ERROR(child_->Open(ctx));
  // GROUP BY without aggregates over an input already unique on the key columns: every row is its own
  // group, so rows pass straight through.
  passthrough_ = false;
  if (aggs_.empty() && !keys_.empty()) {
    std::vector<int> cols;
    for (auto& k : keys_)
      if (k->op == Op::kColumn) cols.push_back(k->index);
    passthrough_ = cols.size() == keys_.size() && child_->UniqueOn(cols);
    if (passthrough_) return Status::Ok();
  }
  GroupTable groups;
  Row in(static_cast<size_t>(child_->width));
  std::string dkey;
  const size_t na = aggs_.size();
  seen_.clear();
  auto new_group = [&]() {
    State* st = states_.grow(na);
    for (size_t a = 0; a < na; ++a)
      if (aggs_[a].distinct) {
        seen_.push_back(std::make_unique<KeyTable>());
        st[a].seen = static_cast<uint32_t>(seen_.size());
      }
  };
  if (keys_.empty()) {
    ngroups_ = 1;
    new_group();
  }
  auto update = [&](State* st, const Value* args) {
    for (size_t a = 0; a < na; ++a) {
      const AggSpec& spec = aggs_[a];
      State& s = st[a];
      if (spec.fn == AggFn::kCountStar) {
        ++s.count;
        continue;
      }
      const Value& v = args[a];
      if (v.is_null()) continue;
      if (spec.distinct) {
        dkey.clear();
        EncodeKey(v, &dkey);
        bool inserted;
        seen_[s.seen - 1]->FindOrInsert(dkey, &inserted);
        if (!inserted) continue;
      }
      ++s.count;
      switch (spec.fn) {
        case AggFn::kSum:
        case AggFn::kAvg:
          if (v.kind == Kind::kDecimal) {
            int64_t x = v.i;
            if (v.scale != spec.arg->type.scale) Rescale(v.i, v.scale, spec.arg->type.scale, &x);
            s.sum += x;
          } else {
            s.dsum += AsDouble(v);
          }
          break;
        case AggFn::kMin:
          if (s.count == 1 || Compare(v, s.best) < 0) s.best = v;
          break;
        case AggFn::kMax:
          if (s.count == 1 || Compare(v, s.best) > 0) s.best = v;
          break;
        default: break;
      }
    }
  };
  // Rows are taken in small batches: keys and arguments are evaluated and hashed for the whole batch
  // and the table slots fetched ahead, so the cache misses of the lookups overlap.
  constexpr size_t kBatch = 32;
  const size_t nk = keys_.size();
  std::vector<Value> kvals(kBatch * nk), avals(kBatch * na);
  std::vector<uint64_t> hashes(kBatch);
  std::vector<const Value*> kv(nk);
  bool more = true;
  while (more) {
    size_t nb = 0;
    while (nb < kBatch) {
      if (!child_->Next(ctx, in)) {
        more = false;
        break;
      }
      if (ctx.Cancelled()) return ctx.status;
      Value* kb = kvals.data() + nb * nk;
      for (size_t k = 0; k < nk; ++k) {
        Value t;
        kb[k] = Eval(*keys_[k], in, ctx, t);
        kv[k] = &kb[k];
      }
      Value* ab = avals.data() + nb * na;
      for (size_t a = 0; a < na; ++a) {
        if (aggs_[a].arg == nullptr) continue;
        Value t;
        ab[a] = Eval(*aggs_[a].arg, in, ctx, t);
      }
      if (nk) hashes[nb] = GroupTable::HashOf(kv.data(), nk);
      ++nb;
    }
    if (!ctx.ok()) return ctx.status;
    // All of the batch's slots are asked for at once, after the input's own work, so their misses
    // overlap and nothing evicts them before use.
    if (nk)
      for (size_t b = 0; b < nb; ++b) groups.Prefetch(hashes[b]);
    for (size_t b = 0; b < nb; ++b) {
      size_t g = 0;
      if (nk) {
        const Value* kb = kvals.data() + b * nk;
        for (size_t k = 0; k < nk; ++k) kv[k] = &kb[k];
        bool inserted;
        g = groups.FindOrInsertHashed(hashes[b], kv.data(), nk, FlatRows{group_keys_.data(), nk}, &inserted);
        if (inserted) {
          group_keys_.append(kb, nk);
          ++ngroups_;
          new_group();
        }
      }
      update(na ? states_.data() + g * na : nullptr, avals.data() + b * na);
    }
  }
  return ctx.status;
}

bool HashAggregateOp::UniqueOn(const std::vector<int>& cols) const {
  for (size_t k = 0; k < keys_.size(); ++k)
    if (std::find(cols.begin(), cols.end(), static_cast<int>(k)) == cols.end()) return false;
  return true;  // one row per group (a single row without keys)
}

bool HashAggregateOp::Next(ExecContext& ctx, Row& out) {
  if (passthrough_) {
    in_.resize(static_cast<size_t>(child_->width));
    if (!child_->Next(ctx, in_)) return false;
    out.resize(static_cast<size_t>(width));
    for (size_t k = 0; k < keys_.size(); ++k) out[k] = in_[static_cast<size_t>(keys_[k]->index)];
    return true;
  }
  if (pos_ >= ngroups_) return false;
  size_t g = pos_++;
  out.resize(static_cast<size_t>(width));
  for (size_t k = 0; k < keys_.size(); ++k) out[k] = group_keys_[g * keys_.size() + k];
  for (size_t a = 0; a < aggs_.size(); ++a) {
    const AggSpec& spec = aggs_[a];
    State& s = states_[g * aggs_.size() + a];
    Value& v = out[keys_.size() + a];
    switch (spec.fn) {
      case AggFn::kCount:
      case AggFn::kCountStar: v.SetDecimal(s.count, 0); break;
      case AggFn::kSum:
        if (s.count == 0) {
          v.SetNull();
        } else if (spec.type.kind == Kind::kDecimal) {
          if (s.sum > INT64_MAX || s.sum < INT64_MIN) {
            ctx.Fail(Status::InvalidInput("numeric overflow in SUM"));
            return false;
          }
          v.SetDecimal(static_cast<int64_t>(s.sum), spec.type.scale);
        } else {
          v.SetDouble(s.dsum);
        }
        break;
      case AggFn::kAvg:
        if (s.count == 0) v.SetNull();
        else if (spec.arg->type.kind == Kind::kDecimal)
          v.SetDouble(static_cast<double>(s.sum) / std::pow(10.0, spec.arg->type.scale) / static_cast<double>(s.count));
        else v.SetDouble(s.dsum / static_cast<double>(s.count));
        break;
      case AggFn::kMin:
      case AggFn::kMax:
        if (s.count == 0) v.SetNull();
        else v = s.best;
        break;
    }
  }
  return true;
}

std::string HashAggregateOp::Describe() const {
  static const char* kNames[] = {"COUNT", "COUNT(*)", "SUM", "AVG", "MIN", "MAX"};
  std::string s = "HashAggregate";
  if (!keys_.empty()) {
    s += " by";
    for (size_t i = 0; i < keys_.size(); ++i) s += (i ? ", " : " ") + ExprToString(*keys_[i]);
  }
  for (size_t i = 0; i < aggs_.size(); ++i) {
    s += i == 0 ? " computing " : ", ";
    s += kNames[static_cast<int>(aggs_[i].fn)];
    if (aggs_[i].arg) s += std::string("(") + (aggs_[i].distinct ? "DISTINCT " : "") + ExprToString(*aggs_[i].arg) + ")";
  }
  return s;
}

}  // namespace pendrel::sql
