// The executor's operators other than the table scan. Each is implemented in its own file.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../expr.h"
#include "../operator.h"
#include "key_table.h"
#include "pod_buffer.h"

namespace pendrel::sql {

// One empty row: SELECT without FROM.
class SingleRowOp final : public Operator {
 public:
  SingleRowOp() { width = 0; }
  Status Open(ExecContext&) override { done_ = false; return Status::Ok(); }
  bool Next(ExecContext&, Row&) override { bool r = !done_; done_ = true; return r; }
  std::string Describe() const override { return "SingleRow"; }
  bool UniqueOn(const std::vector<int>&) const override { return true; }
 private:
  bool done_ = false;
};

class FilterOp final : public Operator {
 public:
  FilterOp(OperatorPtr child, ExprPtr pred);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override { return child_->UniqueOn(cols); }
 private:
  OperatorPtr child_;
  ExprPtr pred_;
};

class ProjectOp final : public Operator {
 public:
  ProjectOp(OperatorPtr child, std::vector<ExprPtr> exprs);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override;
 private:
  OperatorPtr child_;
  std::vector<ExprPtr> exprs_;
  Row in_;
};

enum class JoinKind { kInner, kLeft, kRight, kCross };

// Equi-join through a hash table on one input, probed by the other. The right input is hashed unless
// it is a large table and the left input turned out smaller, in which case the left rows (already read)
// are hashed and the right rows stream past them. LEFT keeps unmatched left rows, RIGHT unmatched right
// rows; `residual` is tested on the joined row (left columns, then right ones). Output rows are the
// joined rows, or what SetOutput chose of them.
class HashJoinOp final : public Operator {
 public:
  HashJoinOp(OperatorPtr left, OperatorPtr right, JoinKind kind, std::vector<ExprPtr> left_keys,
             std::vector<ExprPtr> right_keys, ExprPtr residual);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {left_.get(), right_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override;

  // A column of the output: column `from` of the current output rows, or a constant when from < 0.
  struct OutputColumn {
    int from = -1;
    Value constant;
  };
  // The output rows become these columns: the join copies only what its consumer reads.
  void SetOutput(const std::vector<OutputColumn>& cols);

 private:
  bool Emit(ExecContext& ctx, const Value* l, const Value* r, Row& out);
  void Fill(const Value* l, const Value* r, Row& out) const;  // a null side gives NULLs
  std::vector<OutputColumn> output_;  // over the joined row
  // Where each output column comes from: a column of one side (0 left, 1 right) or a constant (2).
  struct Source {
    uint32_t src;
    uint32_t side;
  };
  std::vector<Source> gather_;
  std::vector<Value> consts_;
  std::vector<Value> nulls_;  // the missing side of an outer join's unmatched row
  Row joined_;  // the joined row while the residual is tested
  bool NextProbeRow(ExecContext& ctx);  // also finds its chain
  void LookUpBatch(size_t nk);  // the chains of the batch's rows (nk key values each)
  void HashIntoBatch(const std::vector<ExprPtr>& pkeys, const Value* row, ExecContext& ctx);
  void PrefetchBuild(uint32_t idx) const;  // the build row a lookup found, before it is copied
  // The key values of row into kv (computed ones kept in scratch, one per key); false on a NULL.
  bool KeyOf(const std::vector<ExprPtr>& keys, const Value* row, ExecContext& ctx, const Value** kv, Value* scratch);
  bool ProbeKeyOf(const std::vector<ExprPtr>& keys, const Value* row, ExecContext& ctx, const Value** kv, Value* scratch);
  std::vector<uint32_t> probe_cols_;  // the probe side's key columns when every key is a plain column
  class ScanOp* probe_scan_ = nullptr;  // right input read lazily: key fields first, the rest on a hit
  std::vector<int> key_fields_, rest_fields_;
  OperatorPtr left_, right_;
  JoinKind kind_;
  std::vector<ExprPtr> lkeys_, rkeys_;
  ExprPtr residual_;
  bool build_left_ = false;      // which side is hashed this run
  bool left_streaming_ = false;  // left rows beyond the held ones come from the left input
  bool keep_probe_ = false;      // emit unmatched probe rows padded with NULLs
  bool keep_build_ = false;      // emit unmatched build rows at the end
  size_t lw_ = 0, rw_ = 0, bw_ = 0;
  PodBuffer<Value> build_;       // build rows, bw_ values each
  size_t nbuild_ = 0;
  PodBuffer<Value> held_;        // left rows held while the right side is hashed, lw_ values each
  size_t nleft_ = 0, left_pos_ = 0;
  PodBuffer<Value> key_rows_;    // distinct keys, one row of key values each
  std::vector<uint32_t, CachedAllocator<uint32_t>> heads_;  // per distinct key: last build row with it
  std::vector<uint32_t, CachedAllocator<uint32_t>> next_;
  std::vector<bool> matched_;
  GroupTable keys_;
  std::vector<Value> key_scratch_;
  std::vector<const Value*> kv_;
  const Value* probe_ptr_ = nullptr;
  bool have_probe_ = false, probe_matched_ = false, probe_done_ = false;
  uint32_t chain_ = UINT32_MAX;
  size_t unmatched_pos_ = 0;
  // Probe rows are taken in small batches: their keys are hashed and the table's cache lines fetched
  // ahead before any of them is looked up. Lazily decoded records have only their key fields decoded
  // until they meet a partner.
  static constexpr size_t kProbeBatch = 64;
  std::vector<Row> batch_;
  const uint8_t* batch_rec_[kProbeBatch] = {};
  const Value* batch_row_[kProbeBatch] = {};
  std::vector<const Value*> batch_kv_;  // each row's key values, key count per row
  std::vector<Value> batch_scratch_;
  uint64_t batch_hash_[kProbeBatch] = {};
  bool batch_key_[kProbeBatch] = {};  // false: a NULL key, which meets nothing
  uint32_t batch_chain_[kProbeBatch] = {};  // first build row of the record's key, or UINT32_MAX
  int64_t batch_cand_[kProbeBatch] = {};  // while looking up: the group whose tag matched, or -1
  size_t batch_n_ = 0, batch_pos_ = 0;
  bool batch_end_ = false;
};

// Any join condition: every left row against every right row (the right side held in memory).
class NestedLoopJoinOp final : public Operator {
 public:
  NestedLoopJoinOp(OperatorPtr left, OperatorPtr right, JoinKind kind, ExprPtr cond);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {left_.get(), right_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override;
 private:
  OperatorPtr left_, right_;
  JoinKind kind_;
  ExprPtr cond_;
  std::vector<Row> inner_;
  std::vector<bool> matched_;
  Row probe_;
  bool have_probe_ = false, probe_matched_ = false, left_done_ = false;
  size_t pos_ = 0, unmatched_pos_ = 0;
};

enum class AggFn { kCount, kCountStar, kSum, kAvg, kMin, kMax };

struct AggSpec {
  AggFn fn = AggFn::kCount;
  bool distinct = false;
  ExprPtr arg;  // null for COUNT(*)
  SqlType type;  // of the result
};

// Groups its input by the key expressions; output rows are keys then aggregate results. Without keys
// it gives exactly one row, also for an empty input.
class HashAggregateOp final : public Operator {
 public:
  HashAggregateOp(OperatorPtr child, std::vector<ExprPtr> keys, std::vector<AggSpec> aggs);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override;
  // The output rows become these columns of the grouped row (the keys, then the aggregates): a
  // select list of plain columns is written straight from the groups, or from the input rows when
  // they pass through, instead of being copied once more above.
  void SetOutput(std::vector<int> cols);

 private:
  bool passthrough_ = false;  // no aggregates and the input already unique on the keys: no table
  Row in_;
  std::vector<int> out_cols_;       // SetOutput's columns; empty: the grouped row as it is
  std::vector<uint32_t> pass_src_;  // passing through: each output column's column of the input row
  bool pass_whole_ = false;         // passing through the input rows unchanged
  bool AggValue(ExecContext& ctx, const char* rec, size_t g, size_t a, Value& v);
  // How an aggregate keeps its state in the group's record (zero bytes are the initial state):
  //   count                int64 count
  //   exact SUM            int64 sum (wrapping; carries kept in carry_) and a bit of the flag words
  //   double SUM           double sum and a flag bit
  //   exact / double AVG   the sum as for SUM, then int64 count
  //   MIN / MAX            the best Value (NULL: none yet)
  // DISTINCT aggregates add a uint32: 1 + index into seen_.
  enum class StateKind : uint8_t { kCount, kCountStar, kSumExact, kSumDouble, kAvgExact, kAvgDouble, kMin, kMax };
  struct AggSlot {
    StateKind kind;
    bool distinct;
    int arg_col;       // the argument is this column of the input row; -1: evaluated
    int scale;         // exact sums: the scale the argument is summed at
    uint32_t off;      // of the state in the record
    uint32_t seen_off; // DISTINCT: of the uint32
    uint32_t flag;     // SUM: bit number in the flag words
  };
  void Layout();
  void NewGroup(char* rec);
  void StartGroup(char* rec, const Value* args);
  bool start_ = false;  // new groups start with StartGroup
  void Update(char* rec, size_t g, const Value* args);
  std::vector<std::unique_ptr<KeyTable>> seen_;
  std::string dkey_;
  std::vector<Value> ring_;  // rows between being read and being grouped
  OperatorPtr child_;
  std::vector<ExprPtr> keys_;
  std::vector<AggSpec> aggs_;
  std::vector<int> key_cols_;  // per key: its column of the input row, or -1 when evaluated
  std::vector<AggSlot> slots_;
  // Per group one record: the key values, the key hash, the flag words, the aggregate states.
  size_t hash_off_ = 0, flags_off_ = 0, flag_words_ = 0;
  RecordChunks groups_;
  size_t ngroups_ = 0;
  // Exact sums past the 64-bit range: per group x aggregate, the wrapped carries (the true sum is
  // sum + carry * 2^64). Rare, so kept aside.
  std::unordered_map<uint64_t, int64_t> carry_;
  // Group lookup: open addressing from the hash's top bits (table_[h >> shift_]); a slot holds the
  // hash's high half and the group number + 1.
  std::vector<uint64_t, TableAllocator<uint64_t>> table_;
  unsigned shift_ = 64;
  void Rehash(size_t n);
  size_t pos_ = 0;
};

struct SortKey {
  int index;  // column of the input row
  bool desc;
};

// decimal_scale >= 0: every decimal of the column is written as 8 bytes at that scale.
void AppendSortKey(const Value& v, std::string* out, int decimal_scale = -1);

// Rows of one width held in blocks of a power-of-two count of rows: a row never moves once added, and
// no growth copies the rows held so far.
class RowBlocks {
 public:
  explicit RowBlocks(size_t width);
  ~RowBlocks();
  RowBlocks(const RowBlocks&) = delete;
  RowBlocks& operator=(const RowBlocks&) = delete;
  // Room for one more row (its values are to be written by the caller).
  Value* Add() {
    if (fill_ == per_block_) NewBlock();
    ++size_;
    return blocks_.back().p + fill_++ * width_;
  }
  const Value* row(size_t i) const { return blocks_[i >> shift_].p + (i & (per_block_ - 1)) * width_; }
  Value* row(size_t i) { return blocks_[i >> shift_].p + (i & (per_block_ - 1)) * width_; }
  size_t size() const { return size_; }
  void clear();

 private:
  struct Block {
    Value* p;
    size_t bytes;
  };
  void NewBlock();
  size_t width_, shift_, per_block_;
  size_t fill_, size_ = 0;
  std::vector<Block> blocks_;
};

// In-memory sort of the whole input (stable); NULLs and the empty date sort first.
class SortOp final : public Operator {
 public:
  SortOp(OperatorPtr child, std::vector<SortKey> keys);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override { return child_->UniqueOn(cols); }
  using RowOrder = std::vector<const Value*, CachedAllocator<const Value*>>;
  // After Open, instead of Next() row by row: hands over the rows not yet read, in sorted order, and
  // the owner of the values they point at.
  void TakeSorted(std::shared_ptr<void>* owner, RowOrder* rows);
  size_t size() const { return sorted_.size() - pos_; }
 private:
  void SortByBytes(size_t n, const std::vector<int>& dec_scale);
  OperatorPtr child_;
  std::vector<SortKey> keys_;
  std::shared_ptr<RowBlocks> rows_;  // in input order
  RowOrder sorted_;                  // the held rows in sorted order
  size_t pos_ = 0;
};

class DistinctOp final : public Operator {
 public:
  explicit DistinctOp(OperatorPtr child, int key_width);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override { return "HashDistinct"; }
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override {
    for (int c = 0; c < key_width_; ++c)
      if (std::find(cols.begin(), cols.end(), c) == cols.end()) return false;
    return true;
  }
 private:
  OperatorPtr child_;
  int key_width_;
  KeyTable seen_;
  std::string key_;
};

class LimitOp final : public Operator {
 public:
  LimitOp(OperatorPtr child, long long n) : child_(std::move(child)), n_(n) { width = child_->width; }
  Status Open(ExecContext& ctx) override { seen_ = 0; return child_->Open(ctx); }
  bool Next(ExecContext& ctx, Row& out) override {
    if (seen_ >= n_) return false;
    if (!child_->Next(ctx, out)) return false;
    ++seen_;
    return true;
  }
  std::string Describe() const override { return "Top " + std::to_string(n_); }
  std::vector<const Operator*> Children() const override { return {child_.get()}; }
  bool UniqueOn(const std::vector<int>& cols) const override { return child_->UniqueOn(cols); }
 private:
  OperatorPtr child_;
  long long n_, seen_ = 0;
};

class UnionAllOp final : public Operator {
 public:
  explicit UnionAllOp(std::vector<OperatorPtr> inputs);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override { return "UnionAll"; }
  std::vector<const Operator*> Children() const override;
 private:
  std::vector<OperatorPtr> inputs_;
  size_t cur_ = 0;
};

}  // namespace pendrel::sql
