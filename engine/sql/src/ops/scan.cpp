/*
 * Scans a stored table's records in order and turns each visible one into a row. The constructor
 * fixes a decode plan per output slot. NextRecord skips deleted records and runs the raw byte
 * predicates before any decoding. DecodeFields fills only the requested slots: the null flag
 * first, then the inline character and numeric decoders, the memo path, or DecodeField. Next
 * combines the two and applies the optional filter; Open only rewinds the position.
 */
#include "scan.h"

#include <cstring>

#include "../decode.h"

namespace pendrel::sql {

namespace {

// Byte-wise comparison of short fields without a library call.
inline int CompareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  // The swap puts the first byte in the top bits, so on a little-endian host comparing the two
  // words orders them as the bytes do.
  if (n == 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Returns whether the field bytes at p pass r. In a range, a strict bound rejects equality: with
// lo_strict and bytes equal to a, c is 0 and the record fails.
inline bool Test(const RawPredicate& r, const uint8_t* p) {
  const size_t len = static_cast<size_t>(r.length);
  const auto* a = reinterpret_cast<const uint8_t*>(r.a.data());
  switch (r.kind) {
    case RawPredicate::K::kEq: return CompareBytes(p, a, len) == 0;
    case RawPredicate::K::kNe: return CompareBytes(p, a, len) != 0;
    case RawPredicate::K::kRange: {
      if (r.lo_set) {
        int c = CompareBytes(p, a, len);
        if (r.lo_strict ? c <= 0 : c < 0) return false;
      }
      if (r.hi_set) {
        int c = CompareBytes(p, reinterpret_cast<const uint8_t*>(r.b.data()), len);
        if (r.hi_strict ? c >= 0 : c > 0) return false;
      }
      return true;
    }
  }
  return true;
}

}  // namespace

ScanOp::ScanOp(std::shared_ptr<TableSource> table, std::string alias, std::vector<int> slot_fields,
               std::vector<int> decode, bool show_deleted, const dbf::Utf8Table* cp)
    : table_(std::move(table)),
      alias_(std::move(alias)),
      slot_fields_(std::move(slot_fields)),
      decode_(std::move(decode)),
      show_deleted_(show_deleted),
      cp_(cp),
      schema_(&table_->schema()) {
  width = static_cast<int>(slot_fields_.size());
  plan_.resize(slot_fields_.size());
  for (size_t slot = 0; slot < slot_fields_.size(); ++slot) {
    const FieldDesc& f = table_->fields()[static_cast<size_t>(slot_fields_[slot])];
    const dbf::Field& df = schema_->field(static_cast<size_t>(f.index));
    SlotPlan& sp = plan_[slot];
    // A slot gets a null bit only when the table has a null-flags area; -1 skips the test in
    // DecodeFields.
    sp.null_bit = table_->null_flags_length() > 0 ? f.null_bit : -1;
    sp.offset = df.offset;
    sp.width = df.width;
    sp.decimals = static_cast<int>(df.decimals);
    sp.scale = f.decimals > 18 ? 18 : f.decimals;
    // The inline decoders are used only when the declared and stored types agree; any other
    // pairing stays kGeneral.
    if (f.type == 'C' && df.type == dbf::FieldType::kCharacter) sp.how = SlotPlan::How::kCharacter;
    if (f.type == 'N' && df.type == dbf::FieldType::kNumeric) sp.how = SlotPlan::How::kNumeric;
  }
}

Status ScanOp::Open(ExecContext&) {
  pos_ = 0;
  return Status::Ok();
}

// Cancellation returns before pos_ advances, so no record is consumed by a cancelled call.
const uint8_t* ScanOp::NextRecord(ExecContext& ctx) {
  const int64_t n = table_->record_count();
  while (pos_ < n) {
    if (ctx.Cancelled()) return nullptr;
    const uint8_t* rec = table_->record(pos_++);
    __builtin_prefetch(rec + 1024);
    // A record whose first byte is '*' is deleted.
    if (!show_deleted_ && rec[0] == '*') continue;
    bool pass = true;
    for (const auto& r : raw) {
      // r.offset is relative to the record start, and the first failing predicate ends the tests
      // for that record.
      if (!Test(r, rec + r.offset)) {
        pass = false;
        break;
      }
    }
    if (pass) return rec;
  }
  return nullptr;
}

void ScanOp::DecodeFields(const uint8_t* rec, const std::vector<int>& which, ExecContext& ctx, Row& out) const {
  const auto& fields = table_->fields();
  const int null_off = table_->null_flags_offset(), null_len = table_->null_flags_length();
  for (int slot : which) {
    const SlotPlan& sp = plan_[static_cast<size_t>(slot)];
    Value& v = out[static_cast<size_t>(slot)];
    if (sp.null_bit >= 0) {
      int byte = sp.null_bit / 8;
      // Bits are read lowest first: null_bit 10 is bit 2 of flag byte 1. A bit beyond the flags
      // area counts as not null.
      if (byte < null_len && (rec[null_off + byte] >> (sp.null_bit % 8)) & 1) {
        v.SetNull();
        continue;
      }
    }
    if (sp.how == SlotPlan::How::kCharacter) {
      DecodeCharacter(rec + sp.offset, sp.width, *cp_, ctx.arena, &v);
      continue;
    }
    // When FastNumeric returns false, the slot falls through to the general DecodeField.
    if (sp.how == SlotPlan::How::kNumeric && FastNumeric(rec + sp.offset, sp.width, sp.decimals, sp.scale, &v)) continue;
    const FieldDesc& f = fields[static_cast<size_t>(slot_fields_[static_cast<size_t>(slot)])];
    if (f.type == 'M') {
      DecodeMemo(rec, f, ctx, v);
      continue;
    }
    DecodeField(*schema_, f, rec, *cp_, ctx.arena, &v);
  }
}

void ScanOp::DecodeMemo(const uint8_t* rec, const FieldDesc& f, ExecContext& ctx, Value& v) const {
  const dbf::Field& df = schema_->field(static_cast<size_t>(f.index));
  if (df.type != dbf::FieldType::kMemo) {
    v.SetNull();  // pictures, OLE objects and dBase binary memos are no text
    return;
  }
  // memo_ is reused across calls, so v's text is copied into the arena before the next memo
  // overwrites it.
  Status st = table_->ReadMemo(rec, f, &memo_);
  if (!st.ok()) {
    ctx.Fail(std::move(st));
    v.SetNull();
    return;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(memo_.data());
  // Room for four output bytes per memo byte is reserved, and Commit keeps the length that Decode
  // reports.
  char* d = ctx.arena->Reserve(memo_.size() * 4);
  v.SetText(ctx.arena->Commit(cp_->Decode(p, memo_.size(), d)));
}

bool ScanOp::Next(ExecContext& ctx, Row& out) {
  // Only slots in decode_ are rewritten, so the other slots keep whatever out held before.
  if (static_cast<int>(out.size()) < width) out.resize(static_cast<size_t>(width));
  while (const uint8_t* rec = NextRecord(ctx)) {
    DecodeFields(rec, decode_, ctx, out);
    if (filter) {
      Value t;
      if (!IsTrue(Eval(*filter, out, ctx, t))) {
        // A false filter result after a failed evaluation ends the scan instead of skipping the
        // row.
        if (!ctx.ok()) return false;
        continue;
      }
    }
    return true;
  }
  return false;
}

std::string ScanOp::Describe() const {
  std::string s = "Scan " + table_->name();
  // The alias is shown only when it differs from the table name.
  if (!alias_.empty() && alias_ != table_->name()) s += " AS " + alias_;
  s += " (decode " + std::to_string(decode_.size()) + " of " + std::to_string(table_->fields().size()) + " fields";
  if (show_deleted_) s += ", deleted rows shown";
  s += ")";
  for (const auto& r : raw) s += " raw[" + r.text + "]";
  if (filter) s += " filter " + ExprToString(*filter);
  return s;
}

}  // namespace pendrel::sql
