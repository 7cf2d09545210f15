// Full scan of a stored table. Decodes only the fields the statement uses, skips deleted records unless
// asked to show them, and tests simple predicates on the raw bytes before decoding anything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/codepage.h"
#include "../expr.h"
#include "../operator.h"
#include "sql/table_source.h"

namespace pendrel::sql {

// A predicate on the raw bytes of one field: memcmp against constants of the field's width.
struct RawPredicate {
  int offset = 0, length = 0;
  enum class K { kEq, kNe, kRange } kind = K::kEq;
  std::string a, b;  // kEq/kNe: a; kRange: lo a (if lo_set), hi b (if hi_set)
  bool lo_set = false, hi_set = false, lo_strict = false, hi_strict = false;
  std::string text;  // for EXPLAIN
};

class ScanOp final : public Operator {
 public:
  // The output row has one slot per entry of slot_fields (a field index); only the slots listed in
  // decode are decoded.
  ScanOp(std::shared_ptr<TableSource> table, std::string alias, std::vector<int> slot_fields, std::vector<int> decode,
         bool show_deleted, const dbf::Utf8Table* cp);
  Status Open(ExecContext& ctx) override;
  bool Next(ExecContext& ctx, Row& out) override;
  std::string Describe() const override;
  int64_t MaxRows() const override { return table_->record_count(); }

  // For a consumer that decodes lazily (a hash join probing this table): the next record that is
  // visible and passes the raw tests, undecoded; null at the end. Only valid without `filter`.
  const uint8_t* NextRecord(ExecContext& ctx);
  // Decodes the given slots of rec into out (which has width values).
  void DecodeFields(const uint8_t* rec, const std::vector<int>& slots, ExecContext& ctx, Row& out) const;
  const std::vector<int>& decoded_fields() const { return decode_; }  // slots
  const std::vector<int>& slot_fields() const { return slot_fields_; }

  std::vector<RawPredicate> raw;
  ExprPtr filter;  // over this table's row layout; may be null

 private:
  void DecodeMemo(const uint8_t* rec, const FieldDesc& f, ExecContext& ctx, Value& v) const;

  // How each slot decodes, fixed when the scan is made: the two common field kinds inline, the
  // rest through DecodeField.
  struct SlotPlan {
    enum class How : uint8_t { kGeneral, kCharacter, kNumeric } how = How::kGeneral;
    int null_bit = -1;
    uint32_t offset = 0, width = 0;
    int decimals = 0, scale = 0;
  };
  std::vector<SlotPlan> plan_;  // by slot
  std::shared_ptr<TableSource> table_;
  std::string alias_;
  std::vector<int> slot_fields_;
  std::vector<int> decode_;  // slots to decode
  bool show_deleted_;
  const dbf::Utf8Table* cp_;
  const dbf::Schema* schema_;  // the table's, for the decoders
  int64_t pos_ = 0;
  mutable std::string memo_;  // the memo being decoded
};

}  // namespace pendrel::sql
