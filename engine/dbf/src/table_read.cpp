// Reading records through the block buffer, and values with code-page conversion.
#include <cstdio>
#include <cstring>

#include "dbf/format.h"
#include "dbf/table.h"

namespace pendrel::dbf {

// Returns up to max_records records starting at first (0 means no limit). The count is also capped
// by the records left and by how many whole records fit in block_. Example: an 8192-byte buffer
// with 100-byte records gives cap 81, and with 500 records, first = 450 yields 50. data points
// into block_ and holds only until the buffer is refilled.
Result<RecordBlock> Table::ReadBlock(uint32_t first, uint32_t max_records) {
  RecordBlock b;
  b.first = first;
  b.stride = record_length_;
  // Past the end, an empty block comes back without touching the file or the buffer.
  if (first >= record_count_) return b;
  uint32_t cap = static_cast<uint32_t>(block_.size() / record_length_);
  uint32_t n = record_count_ - first;
  if (n > cap) n = cap;
  if (max_records != 0 && n > max_records) n = max_records;
  // A range the buffer already holds is served from it; otherwise the range is read into the start
  // of block_.
  if (!(first >= block_first_ && first + n <= block_first_ + block_count_)) {
    uint64_t off = header_length_ + static_cast<uint64_t>(first) * record_length_;
    size_t want = static_cast<size_t>(n) * record_length_;
    size_t got = 0;
    // Marks the buffer empty first, so a failed read never leaves stale records counted as
    // buffered.
    block_count_ = 0;
    PENDREL_RETURN_IF_ERROR(file_->ReadAt(off, block_.data(), want, &got));
    if (got < want) {
      // Only the whole records of a short read are kept; if there are none, the result is
      // corruption.
      uint32_t whole = static_cast<uint32_t>(got / record_length_);
      if (whole == 0)
        return Status::Corruption(Where("record " + std::to_string(first + 1) + " at offset " + std::to_string(off) +
                                        " lies beyond the end of the file"));
      n = whole;  // the file shrank under us; hand out what is there
    }
    block_first_ = first;
    block_count_ = n;
  }
  b.data = block_.data() + static_cast<size_t>(first - block_first_) * record_length_;
  b.count = n;
  return b;
}

// Maps the whole record area in one region, which is moved into the result so data stays tied to
// it; only corruption errors get the record-area context.
Result<MappedRecords> Table::MapRecords() {
  MappedRecords m;
  m.stride = record_length_;
  m.count = record_count_;
  size_t n = static_cast<size_t>(record_count_) * record_length_;
  auto region = file_->Map(header_length_, n);
  if (!region.ok()) {
    if (region.status().code() == Code::kCorruption)
      return Status::Corruption(Where("record area: " + region.status().message()));
    return region.status();
  }
  m.region = std::move(region).value();
  m.data = m.region->data();
  return m;
}

Result<const uint8_t*> Table::Record(uint32_t index) {
  if (index >= record_count_)
    return Status::InvalidInput(Where("record " + std::to_string(index + 1) + " is beyond the last record (" +
                                      std::to_string(record_count_) + ")"));
  if (index >= block_first_ && index < block_first_ + block_count_)
    return block_.data() + static_cast<size_t>(index - block_first_) * record_length_;
  // Moving backwards: fill the buffer so that it ends at index, for prior() loops.
  uint32_t cap = static_cast<uint32_t>(block_.size() / record_length_);
  uint32_t start = index;
  // Moving backwards, the read starts cap - 1 records before index so that index ends the buffer:
  // cap 81 and index 100 give start 20, and index 50 gives 0. Forward moves and an empty buffer
  // start at index.
  if (block_count_ != 0 && index < block_first_) start = index + 1 >= cap ? index + 1 - cap : 0;
  PENDREL_ASSIGN_OR_RETURN(RecordBlock b, ReadBlock(start));
  // The read may hold fewer records than asked when the file is shorter than its header count.
  if (index >= b.first + b.count)
    return Status::Corruption(Where("record " + std::to_string(index + 1) + " lies beyond the end of the file"));
  // The pointer lives in block_ and is invalidated by the next refill.
  return b.data + static_cast<size_t>(index - b.first) * record_length_;
}

// Binary fields are copied as they are; others go from the table's code page to UTF-8 through
// codec_.
void Table::Text(const uint8_t* rec, int field, std::string* utf8) {
  const Field& f = schema_.field(static_cast<size_t>(field));
  std::string_view raw = TextBytes(schema_, f, rec);
  if (f.binary) {
    utf8->assign(raw.data(), raw.size());
    return;
  }
  codec_.ToUtf8(raw, utf8);
}

Status Table::MemoBytes(const uint8_t* rec, int field, std::string* out) {
  out->clear();
  const Field& f = schema_.field(static_cast<size_t>(field));
  uint32_t block = 0;
  // Non-memo fields and empty or zero pointers give an empty value with Ok; a missing memo file
  // matters only once a block is referenced.
  if (!f.memo || !DecodeMemoBlock(f, rec, &block)) return Status::Ok();
  if (!memo_) return Status::NotFound(Where("no memo file"));
  return memo_->Read(block, out);
}

Status Table::Memo(const uint8_t* rec, int field, std::string* out) {
  out->clear();
  const Field& f = schema_.field(static_cast<size_t>(field));
  // Only text memos are converted; General, Picture, binary memos and memo-backed doubles come
  // back raw. scratch_ is a member buffer shared with SetText and Append.
  if (f.type != FieldType::kMemo || f.binary) return MemoBytes(rec, field, out);
  PENDREL_RETURN_IF_ERROR(MemoBytes(rec, field, &scratch_));
  codec_.ToUtf8(scratch_, out);
  return Status::Ok();
}

Status Table::AsText(const uint8_t* rec, int field, std::string* out) {
  out->clear();
  const Field& f = schema_.field(static_cast<size_t>(field));
  // Null fields and undecodable values give an empty string with Ok.
  if (IsNull(schema_, f, rec)) return Status::Ok();
  char buf[64];
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      Text(rec, field, out);
      return Status::Ok();
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture:
      return Memo(rec, field, out);
    case FieldType::kNumeric:
    case FieldType::kFloat: {
      std::string_view s = RawBytes(f, rec);
      while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
      // Asterisks mark a value that did not fit when written, so nothing is returned.
      if (s.find('*') != std::string_view::npos) s = {};
      out->assign(s.data(), s.size());
      return Status::Ok();
    }
    case FieldType::kDate: {
      Date d;
      if (DecodeDate(f, rec, &d)) {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
        *out = buf;
      }
      return Status::Ok();
    }
    case FieldType::kDateTime: {
      DateTime dt;
      if (DecodeDateTime(f, rec, &dt)) {
        Date d = DateOfJulianDay(dt.julian_day);
        // Milliseconds are truncated: millis 45296789 is 45296 s, printed as 123456.
        int s = dt.millis / 1000;
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, s / 3600, s / 60 % 60, s % 60);
        *out = buf;
      }
      return Status::Ok();
    }
    case FieldType::kLogical: {
      bool v;
      if (DecodeLogical(f, rec, &v)) *out = v ? "T" : "F";
      return Status::Ok();
    }
    case FieldType::kInteger: {
      int64_t v = 0;
      DecodeInt64(f, rec, &v);
      *out = std::to_string(v);
      return Status::Ok();
    }
    case FieldType::kCurrency: {
      Decimal d;
      DecodeDecimal(f, rec, &d);
      // The magnitude is unsigned so INT64_MIN still negates; -50 prints as -0.0050.
      uint64_t mag = d.unscaled < 0 ? 0 - static_cast<uint64_t>(d.unscaled) : static_cast<uint64_t>(d.unscaled);
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", d.unscaled < 0 ? "-" : "",
                    static_cast<unsigned long long>(mag / 10000), static_cast<unsigned long long>(mag % 10000));
      *out = buf;
      return Status::Ok();
    }
    case FieldType::kDouble: {
      if (f.memo) return Memo(rec, field, out);
      double v = 0;
      DecodeDouble(f, rec, &v);
      std::snprintf(buf, sizeof buf, "%.17g", v);
      *out = buf;
      return Status::Ok();
    }
    case FieldType::kNullFlags:
      return Status::Ok();
  }
  return Status::Ok();
}

}  // namespace pendrel::dbf
