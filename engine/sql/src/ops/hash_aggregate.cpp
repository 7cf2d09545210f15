#include <cmath>

#include "ops.h"

namespace pendrel::sql {

namespace {

constexpr size_t kAhead = 4;  // records written or read are fetched this many records ahead
constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ULL;

// Hash of a group's key values: each value's hash folded in by one multiply, one avalanche at the end
// (the low bits pick the slot, the high half is the slot's tag).
inline uint64_t KeyHash(const Value* kv, size_t n) {
  uint64_t h = 0x84222325ULL;
  for (size_t k = 0; k < n; ++k) h = (h ^ HashValue(kv[k])) * 0x9E3779B97F4A7C15ULL;
  return Mix(h);
}

template <typename T>
inline T& At(char* rec, size_t off) {
  return *reinterpret_cast<T*>(rec + off);
}

}  // namespace

HashAggregateOp::HashAggregateOp(OperatorPtr child, std::vector<ExprPtr> keys, std::vector<AggSpec> aggs)
    : child_(std::move(child)), keys_(std::move(keys)), aggs_(std::move(aggs)) {
  width = static_cast<int>(keys_.size() + aggs_.size());
}

void HashAggregateOp::Layout() {
  const size_t nk = keys_.size();
  key_cols_.assign(nk, -1);
  for (size_t k = 0; k < nk; ++k)
    if (keys_[k]->op == Op::kColumn) key_cols_[k] = keys_[k]->index;
  size_t off = nk * sizeof(Value);
  hash_off_ = off;
  off += 8;
  size_t nflags = 0;
  for (const AggSpec& spec : aggs_) nflags += spec.fn == AggFn::kSum;
  flags_off_ = off;
  flag_words_ = (nflags + 63) / 64;
  off += 8 * flag_words_;
  slots_.clear();
  uint32_t flag = 0;
  for (const AggSpec& spec : aggs_) {
    AggSlot s{};
    s.distinct = spec.distinct;
    s.arg_col = spec.arg && spec.arg->op == Op::kColumn ? spec.arg->index : -1;
    const bool exact = spec.arg && spec.arg->type.kind == Kind::kDecimal;
    s.scale = spec.arg ? spec.arg->type.scale : 0;
    s.off = static_cast<uint32_t>(off);
    switch (spec.fn) {
      case AggFn::kCount: s.kind = StateKind::kCount; off += 8; break;
      case AggFn::kCountStar: s.kind = StateKind::kCountStar; off += 8; break;
      case AggFn::kSum:
        s.kind = exact ? StateKind::kSumExact : StateKind::kSumDouble;
        s.flag = flag++;
        off += 8;
        break;
      case AggFn::kAvg: s.kind = exact ? StateKind::kAvgExact : StateKind::kAvgDouble; off += 16; break;
      case AggFn::kMin: s.kind = StateKind::kMin; off += sizeof(Value); break;
      case AggFn::kMax: s.kind = StateKind::kMax; off += sizeof(Value); break;
    }
    if (s.distinct) {
      s.seen_off = static_cast<uint32_t>(off);
      off += 8;
    }
    slots_.push_back(s);
  }
  groups_.Reset((off + 7) & ~size_t{7});
  // A new group's states can be written straight from its first row unless a DISTINCT aggregate
  // needs its table of values seen (or there are too many SUMs for StartGroup's flag words).
  start_ = !slots_.empty() && nflags <= 256;
  for (const AggSlot& s : slots_) start_ = start_ && !s.distinct;
}

void HashAggregateOp::NewGroup(char* rec) {
  std::memset(rec + flags_off_, 0, groups_.stride() - flags_off_);
  for (const AggSlot& s : slots_)
    if (s.distinct) {
      seen_.push_back(std::make_unique<KeyTable>());
      At<uint32_t>(rec, s.seen_off) = static_cast<uint32_t>(seen_.size());
    }
}

void HashAggregateOp::Rehash(size_t n) {
  // Slots are found by the hash's top bits, which the tag holds: the old table is read in order and
  // its entries land in the new one in order too.
  std::vector<uint64_t, TableAllocator<uint64_t>> old(n, 0);
  old.swap(table_);
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(n));
  const size_t mask = n - 1;
  for (const uint64_t s : old) {
    if (s == 0) continue;
    size_t i = static_cast<size_t>(s >> shift_);
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = s;
  }
}

void HashAggregateOp::StartGroup(char* rec, const Value* args) {
  // Every state word is written once, from the group's first row: nothing of the new record is read
  // back, so the row does not wait for the record's memory.
  uint64_t flags[4] = {0, 0, 0, 0};
  for (size_t a = 0; a < slots_.size(); ++a) {
    const AggSlot& s = slots_[a];
    const Value& v = args[a];
    const bool has = s.kind == StateKind::kCountStar || !v.is_null();
    switch (s.kind) {
      case StateKind::kCount:
      case StateKind::kCountStar: At<int64_t>(rec, s.off) = has; break;
      case StateKind::kSumExact:
      case StateKind::kAvgExact: {
        int64_t x = 0;
        if (has) {
          x = v.i;
          if (v.scale != s.scale) Rescale(v.i, v.scale, s.scale, &x);
        }
        At<int64_t>(rec, s.off) = x;
        if (s.kind == StateKind::kAvgExact) At<int64_t>(rec, s.off + 8) = has;
        else if (has) flags[s.flag >> 6] |= 1ULL << (s.flag & 63);
        break;
      }
      case StateKind::kSumDouble:
      case StateKind::kAvgDouble:
        At<double>(rec, s.off) = has ? AsDouble(v) : 0.0;
        if (s.kind == StateKind::kAvgDouble) At<int64_t>(rec, s.off + 8) = has;
        else if (has) flags[s.flag >> 6] |= 1ULL << (s.flag & 63);
        break;
      case StateKind::kMin:
      case StateKind::kMax: At<Value>(rec, s.off) = v; break;
    }
  }
  for (size_t w = 0; w < flag_words_; ++w) At<uint64_t>(rec, flags_off_ + 8 * w) = flags[w];
}

void HashAggregateOp::Update(char* rec, size_t g, const Value* args) {
  const size_t na = slots_.size();
  for (size_t a = 0; a < na; ++a) {
    const AggSlot& s = slots_[a];
    if (s.kind == StateKind::kCountStar) {
      ++At<int64_t>(rec, s.off);
      continue;
    }
    const Value& v = args[a];
    if (v.is_null()) continue;
    if (s.distinct) {
      dkey_.clear();
      EncodeKey(v, &dkey_);
      bool inserted;
      seen_[At<uint32_t>(rec, s.seen_off) - 1]->FindOrInsert(dkey_, &inserted);
      if (!inserted) continue;
    }
    switch (s.kind) {
      case StateKind::kCount:
      case StateKind::kCountStar: ++At<int64_t>(rec, s.off); break;
      case StateKind::kSumExact:
      case StateKind::kAvgExact: {
        int64_t x = v.i;
        if (v.scale != s.scale) Rescale(v.i, v.scale, s.scale, &x);
        int64_t& sum = At<int64_t>(rec, s.off);
        if (__builtin_add_overflow(sum, x, &sum)) carry_[g * na + a] += x < 0 ? -1 : 1;
        if (s.kind == StateKind::kSumExact) At<uint64_t>(rec, flags_off_ + 8 * (s.flag >> 6)) |= 1ULL << (s.flag & 63);
        else ++At<int64_t>(rec, s.off + 8);
        break;
      }
      case StateKind::kSumDouble:
        At<double>(rec, s.off) += AsDouble(v);
        At<uint64_t>(rec, flags_off_ + 8 * (s.flag >> 6)) |= 1ULL << (s.flag & 63);
        break;
      case StateKind::kAvgDouble:
        At<double>(rec, s.off) += AsDouble(v);
        ++At<int64_t>(rec, s.off + 8);
        break;
      case StateKind::kMin: {
        Value& best = At<Value>(rec, s.off);
        if (best.is_null() || Compare(v, best) < 0) best = v;
        break;
      }
      case StateKind::kMax: {
        Value& best = At<Value>(rec, s.off);
        if (best.is_null() || Compare(v, best) > 0) best = v;
        break;
      }
    }
  }
}

Status HashAggregateOp::Open(ExecContext& ctx) {
  ngroups_ = 0;
  pos_ = 0;
  carry_.clear();
  seen_.clear();
  PENDREL_RETURN_IF_ERROR(child_->Open(ctx));
  // GROUP BY without aggregates over an input already unique on the key columns: every row is its own
  // group, so rows pass straight through.
  passthrough_ = false;
  if (aggs_.empty() && !keys_.empty()) {
    std::vector<int> cols;
    for (auto& k : keys_)
      if (k->op == Op::kColumn) cols.push_back(k->index);
    passthrough_ = cols.size() == keys_.size() && child_->UniqueOn(cols);
    if (passthrough_) {
      pass_src_.clear();
      if (out_cols_.empty()) {
        for (int c : cols) pass_src_.push_back(static_cast<uint32_t>(c));
      } else {
        for (int c : out_cols_) pass_src_.push_back(static_cast<uint32_t>(cols[static_cast<size_t>(c)]));
      }
      pass_whole_ = static_cast<int>(pass_src_.size()) == child_->width;
      for (size_t i = 0; i < pass_src_.size() && pass_whole_; ++i) pass_whole_ = pass_src_[i] == i;
      return Status::Ok();
    }
  }
  Layout();
  const size_t nk = keys_.size(), na = aggs_.size();
  if (nk) {
    table_.assign(1024, 0);
    shift_ = 64 - 10;
  } else {
    groups_.Reserve(1);
    NewGroup(groups_[0]);
    ngroups_ = 1;
  }
  // Rows go through three steps, each some rows behind the one before, so that what a step needs
  // from memory is asked for early and arrives while the input works on the following rows: a row's
  // key values and arguments are copied into a ring and its key texts fetched; when a block of
  // kBlock rows is in, their hashes are computed and their slots fetched, and the block before is
  // looked up and its groups updated. Without keys every row goes to the one group at once.
  constexpr size_t kRing = 64, kBlock = 16;
  ring_.resize(kRing * (nk + na));
  Value* const ring_keys = ring_.data();
  Value* const ring_args = ring_.data() + kRing * nk;
  uint64_t hashes[kRing];
  auto hash_step = [&](size_t q) {
    const size_t r = q & (kRing - 1);
    hashes[r] = KeyHash(ring_keys + r * nk, nk);
    __builtin_prefetch(&table_[hashes[r] >> shift_]);
  };
  auto look_step = [&](size_t p) {
    const size_t r = p & (kRing - 1);
    size_t g = 0;
    if (nk) {
      const uint64_t h = hashes[r];
      const uint64_t tag = h & kTagMask;
      const Value* kv = ring_keys + r * nk;
      const size_t mask = table_.size() - 1;
      size_t i = static_cast<size_t>(h >> shift_);
      for (;; i = (i + 1) & mask) {
        const uint64_t s = table_[i];
        if (s == 0) break;
        if ((s & kTagMask) != tag) continue;
        g = static_cast<uint32_t>(s) - 1;
        char* rec = groups_[g];
        if (At<uint64_t>(rec, hash_off_) != h) continue;
        const Value* gk = reinterpret_cast<const Value*>(rec);
        bool same = true;
        for (size_t k = 0; k < nk && same; ++k) same = SameValue(gk[k], kv[k]);
        if (same) break;
      }
      if (table_[i] == 0) {
        g = ngroups_++;
        // The records a few groups on are fetched for writing ahead of their use.
        groups_.Reserve(ngroups_ + kAhead);
        groups_.Prefetch(g + kAhead, true);
        char* rec = groups_[g];
        CopyValues(reinterpret_cast<Value*>(rec), kv, nk);
        At<uint64_t>(rec, hash_off_) = h;
        table_[i] = tag | (g + 1);
        if (ngroups_ * 2 > table_.size()) Rehash(table_.size() * 2);
        if (start_) {
          StartGroup(rec, ring_args + r * na);
          return;
        }
        NewGroup(rec);
      }
    }
    if (na) Update(groups_[g], g, ring_args + r * na);
  };
  Row in(static_cast<size_t>(child_->width));
  size_t n = 0;  // rows read
  while (child_->Next(ctx, in)) {
    if (ctx.Cancelled()) return ctx.status;
    const size_t r = n & (kRing - 1);
    Value* kv = ring_keys + r * nk;
    for (size_t k = 0; k < nk; ++k) {
      if (key_cols_[k] >= 0) {
        kv[k] = in[static_cast<size_t>(key_cols_[k])];
      } else {
        Value t;
        kv[k] = Eval(*keys_[k], in, ctx, t);
      }
      // Texts are often in rows nobody has read yet (a joined table's other columns).
      if (kv[k].kind == Kind::kText && kv[k].len) {
        __builtin_prefetch(kv[k].p);
        if ((reinterpret_cast<uintptr_t>(kv[k].p) ^ reinterpret_cast<uintptr_t>(kv[k].p + kv[k].len - 1)) >= 64)
          __builtin_prefetch(kv[k].p + kv[k].len - 1);
      }
    }
    Value* ab = ring_args + r * na;
    for (size_t a = 0; a < na; ++a) {
      const AggSlot& s = slots_[a];
      if (s.arg_col >= 0) {
        ab[a] = in[static_cast<size_t>(s.arg_col)];
      } else if (aggs_[a].arg) {
        Value t;
        ab[a] = Eval(*aggs_[a].arg, in, ctx, t);
      }
    }
    if (!ctx.ok()) return ctx.status;
    ++n;
    if (!nk) {
      look_step(n - 1);
    } else if (n % kBlock == 0) {
      for (size_t q = n - kBlock; q < n; ++q) hash_step(q);
      if (n >= 2 * kBlock)
        for (size_t p = n - 2 * kBlock; p < n - kBlock; ++p) look_step(p);
    }
  }
  if (!ctx.ok()) return ctx.status;
  if (nk)
    for (size_t q = n - n % kBlock; q < n; ++q) hash_step(q);
  if (nk)
    for (size_t p = n >= kBlock + n % kBlock ? n - kBlock - n % kBlock : 0; p < n; ++p) look_step(p);
  return ctx.status;
}

void HashAggregateOp::SetOutput(std::vector<int> cols) {
  out_cols_ = std::move(cols);
  width = static_cast<int>(out_cols_.size());
}

bool HashAggregateOp::UniqueOn(const std::vector<int>& cols) const {
  for (size_t k = 0; k < keys_.size(); ++k) {
    bool in = false;
    for (int c : cols) {
      const int from = out_cols_.empty() ? c : out_cols_[static_cast<size_t>(c)];
      in = in || from == static_cast<int>(k);
    }
    if (!in) return false;
  }
  return true;  // one row per group (a single row without keys)
}

// The value of aggregate a of group g, whose record is rec; false on an overflow (ctx holds it).
[[gnu::always_inline]] inline bool HashAggregateOp::AggValue(ExecContext& ctx, const char* rec, size_t g, size_t a, Value& v) {
  const AggSlot& s = slots_[a];
  const size_t na = aggs_.size();
  char* r = const_cast<char*>(rec);
  // The exact sum as 128 bits: the wrapped 64-bit sum and its carries.
  auto wide_sum = [&]() {
    __int128 sum = At<int64_t>(r, s.off);
    if (!carry_.empty()) {
      auto it = carry_.find(g * na + a);
      if (it != carry_.end()) sum += static_cast<__int128>(it->second) * (static_cast<__int128>(1) << 64);
    }
    return sum;
  };
  auto flagged = [&]() { return (At<uint64_t>(r, flags_off_ + 8 * (s.flag >> 6)) >> (s.flag & 63)) & 1; };
  switch (s.kind) {
    case StateKind::kCount:
    case StateKind::kCountStar: v.SetDecimal(At<int64_t>(r, s.off), 0); break;
    case StateKind::kSumExact: {
      if (!flagged()) {
        v.SetNull();
        break;
      }
      const __int128 sum = wide_sum();
      if (sum > INT64_MAX || sum < INT64_MIN) {
        ctx.Fail(Status::InvalidInput("numeric overflow in SUM"));
        return false;
      }
      v.SetDecimal(static_cast<int64_t>(sum), aggs_[a].type.scale);
      break;
    }
    case StateKind::kSumDouble:
      if (!flagged()) v.SetNull();
      else v.SetDouble(At<double>(r, s.off));
      break;
    case StateKind::kAvgExact: {
      const int64_t count = At<int64_t>(r, s.off + 8);
      if (count == 0) v.SetNull();
      else v.SetDouble(static_cast<double>(wide_sum()) / std::pow(10.0, s.scale) / static_cast<double>(count));
      break;
    }
    case StateKind::kAvgDouble: {
      const int64_t count = At<int64_t>(r, s.off + 8);
      if (count == 0) v.SetNull();
      else v.SetDouble(At<double>(r, s.off) / static_cast<double>(count));
      break;
    }
    case StateKind::kMin:
    case StateKind::kMax: v = At<Value>(r, s.off); break;
  }
  return true;
}

bool HashAggregateOp::Next(ExecContext& ctx, Row& out) {
  if (passthrough_) {
    if (pass_whole_) {
      out.resize(static_cast<size_t>(width));
      return child_->Next(ctx, out);
    }
    in_.resize(static_cast<size_t>(child_->width));
    if (!child_->Next(ctx, in_)) return false;
    out.resize(static_cast<size_t>(width));
    for (size_t i = 0; i < pass_src_.size(); ++i) out[i] = in_[pass_src_[i]];
    return true;
  }
  if (pos_ >= ngroups_) return false;
  const size_t g = pos_++;
  if (g + kAhead < ngroups_) groups_.Prefetch(g + kAhead, false);
  const char* rec = groups_[g];
  const Value* gk = reinterpret_cast<const Value*>(rec);
  const size_t nk = keys_.size(), na = aggs_.size();
  out.resize(static_cast<size_t>(width));
  if (out_cols_.empty()) {
    CopyValues(out.data(), gk, nk);
    for (size_t a = 0; a < na; ++a)
      if (!AggValue(ctx, rec, g, a, out[nk + a])) return false;
    return true;
  }
  for (size_t i = 0; i < out_cols_.size(); ++i) {
    const size_t c = static_cast<size_t>(out_cols_[i]);
    if (c < nk) out[i] = gk[c];
    else if (!AggValue(ctx, rec, g, c - nk, out[i])) return false;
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
  if (!out_cols_.empty()) {
    s += " output";
    for (size_t i = 0; i < out_cols_.size(); ++i) {
      Expr e;
      e.op = Op::kColumn;
      e.index = out_cols_[i];
      s += (i ? ", " : " ") + ExprToString(e);
    }
  }
  return s;
}

}  // namespace pendrel::sql
