#include "scan.h"

#include <cstring>

#include "../decode.h"

namespace pendrel::sql {

ScanOp::ScanOp(std::shared_ptr<TableSource> table, std::string alias, std::vector<int> slot_fields,
               std::vector<int> decode, bool show_deleted, const CodePage* cp)
    : table_(std::move(table)),
      alias_(std::move(alias)),
      slot_fields_(std::move(slot_fields)),
      decode_(std::move(decode)),
      show_deleted_(show_deleted),
      cp_(cp) {
  width = static_cast<int>(slot_fields_.size());
}

Status ScanOp::Open(ExecContext&) {
  pos_ = 0;
  return Status::Ok();
}

const uint8_t* ScanOp::NextRecord(ExecContext& ctx) {
  const int64_t n = table_->record_count();
  while (pos_ < n) {
    if (ctx.Cancelled()) return nullptr;
    const uint8_t* rec = table_->record(pos_++);
    if (!show_deleted_ && rec[0] == '*') continue;
    bool pass = true;
    for (const auto& r : raw) {
      const uint8_t* p = rec + r.offset;
      const size_t len = static_cast<size_t>(r.length);
      switch (r.kind) {
        case RawPredicate::K::kEq: pass = std::memcmp(p, r.a.data(), len) == 0; break;
        case RawPredicate::K::kNe: pass = std::memcmp(p, r.a.data(), len) != 0; break;
        case RawPredicate::K::kRange: {
          if (r.lo_set) {
            int c = std::memcmp(p, r.a.data(), len);
            pass = r.lo_strict ? c > 0 : c >= 0;
          }
          if (pass && r.hi_set) {
            int c = std::memcmp(p, r.b.data(), len);
            pass = r.hi_strict ? c < 0 : c <= 0;
          }
          break;
        }
      }
      if (!pass) break;
    }
    if (pass) return rec;
  }
  return nullptr;
}

void ScanOp::DecodeFields(const uint8_t* rec, const std::vector<int>& which, ExecContext& ctx, Row& out) const {
  const auto& fields = table_->fields();
  const int null_off = table_->null_flags_offset(), null_len = table_->null_flags_length();
  for (int slot : which) {
    const FieldDesc& f = fields[static_cast<size_t>(slot_fields_[static_cast<size_t>(slot)])];
    Value& v = out[static_cast<size_t>(slot)];
    if (f.null_bit >= 0 && null_len > 0) {
      int byte = f.null_bit / 8;
      if (byte < null_len && (rec[null_off + byte] >> (f.null_bit % 8)) & 1) {
        v.SetNull();
        continue;
      }
    }
    DecodeField(f, rec, *cp_, ctx.arena, &v);
  }
}

bool ScanOp::Next(ExecContext& ctx, Row& out) {
  if (static_cast<int>(out.size()) < width) out.resize(static_cast<size_t>(width));
  while (const uint8_t* rec = NextRecord(ctx)) {
    DecodeFields(rec, decode_, ctx, out);
    if (filter) {
      Value t;
      if (!IsTrue(Eval(*filter, out, ctx, t))) {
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
  if (!alias_.empty() && alias_ != table_->name()) s += " AS " + alias_;
  s += " (decode " + std::to_string(decode_.size()) + " of " + std::to_string(table_->fields().size()) + " fields";
  if (show_deleted_) s += ", deleted rows shown";
  s += ")";
  for (const auto& r : raw) s += " raw[" + r.text + "]";
  if (filter) s += " filter " + ExprToString(*filter);
  return s;
}

}  // namespace pendrel::sql
