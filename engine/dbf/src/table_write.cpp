// Filling record buffers and appending them to the file.
#include <cstring>

#include "dbf/format.h"
#include "dbf/table.h"

namespace pendrel::dbf {
namespace {

// Turns an EncodeResult into a Status for the setters; what names the kind of value for the
// message, and the field type is printed as its character value.
Status FromEncode(EncodeResult r, const Field& f, const char* what) {
  switch (r) {
    case EncodeResult::kOk:
      return Status::Ok();
    case EncodeResult::kOverflow:
      // Numeric text fields took asterisks and the record goes on; binary ones cannot hold it.
      if (f.type == FieldType::kNumeric || f.type == FieldType::kFloat) return Status::Ok();
      return Status::InvalidInput("value out of range for field " + f.name);
    case EncodeResult::kInvalid:
      break;
  }
  return Status::InvalidInput(std::string("field ") + f.name + " (type " + static_cast<char>(f.type) + ") cannot take " + what);
}

// Accepts exactly eight digits read as yyyymmdd, ignoring any '-', '/' or ' ' among them, so
// dashed and packed forms both parse; any other character or digit count fails. Month and day
// ranges are left to EncodeDate.
bool ParseDateText(std::string_view s, Date* d) {
  char digits[8];
  size_t n = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (n == 8) return false;
      digits[n++] = c;
    } else if (c != '-' && c != '/' && c != ' ') {
      return false;
    }
  }
  if (n != 8) return false;
  auto num = [&](int a, int len) {
    int v = 0;
    for (int i = 0; i < len; ++i) v = v * 10 + (digits[a + i] - '0');
    return v;
  };
  *d = Date{num(0, 4), num(4, 2), num(6, 2)};
  return true;
}

}  // namespace

// A record-length buffer in the blank state BlankRecord writes, ready for the setters and Append.
std::vector<uint8_t> Table::NewRecord() const {
  std::vector<uint8_t> rec(record_length_);
  BlankRecord(schema_, rec.data());
  return rec;
}

Status Table::SetNull(uint8_t* rec, int field) {
  const Field& f = schema_.field(static_cast<size_t>(field));
  // Only fields with a null bit can be null; the field's own bytes are left as they were.
  if (f.null_bit < 0) return Status::InvalidInput("field " + f.name + " is not nullable");
  SetNullBit(schema_, f, rec, true);
  return Status::Ok();
}

Status Table::SetDouble(uint8_t* rec, int field, double v) {
  const Field& f = schema_.field(static_cast<size_t>(field));
  PENDREL_RETURN_IF_ERROR(FromEncode(EncodeDouble(f, rec, v), f, "a number"));
  // The null bit is cleared only after encoding returned Ok, which includes the asterisk overflow
  // of text numerics.
  SetNullBit(schema_, f, rec, false);
  return Status::Ok();
}

Status Table::SetInt64(uint8_t* rec, int field, int64_t v) {
  const Field& f = schema_.field(static_cast<size_t>(field));
  PENDREL_RETURN_IF_ERROR(FromEncode(EncodeInt64(f, rec, v), f, "an integer"));
  SetNullBit(schema_, f, rec, false);
  return Status::Ok();
}

Status Table::SetText(uint8_t* rec, int field, std::string_view utf8) {
  const Field& f = schema_.field(static_cast<size_t>(field));
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kVarchar:
    case FieldType::kVarbinary:
      // Binary fields and pure ASCII text are stored as given; other text goes through codec_ into
      // scratch_. EncodeBytes truncates to the width.
      if (f.binary || IsAscii(utf8)) {
        EncodeBytes(schema_, f, rec, utf8);
      } else {
        codec_.FromUtf8(utf8, &scratch_);
        EncodeBytes(schema_, f, rec, scratch_);
      }
      break;
    case FieldType::kMemo:
    case FieldType::kGeneral:
    case FieldType::kPicture: {
      if (!writable_ || !memo_) return Status::InvalidInput(Where("the table is not open for writing memos"));
      uint32_t block = 0;
      // Empty text writes nothing to the memo file and leaves block 0, which EncodeMemoBlock
      // stores as no memo.
      if (!utf8.empty()) {
        std::string_view bytes = utf8;
        if (f.type == FieldType::kMemo && !f.binary && !IsAscii(utf8)) {
          codec_.FromUtf8(utf8, &scratch_);
          bytes = scratch_;
        }
        PENDREL_RETURN_IF_ERROR(memo_->Write(bytes, &block, f.type == FieldType::kMemo ? 1 : 0));
      }
      PENDREL_RETURN_IF_ERROR(FromEncode(EncodeMemoBlock(f, rec, block), f, "a memo"));
      break;
    }
    case FieldType::kDate:
    case FieldType::kDateTime: {
      bool blank = true;
      for (char c : utf8) blank = blank && c == ' ';
      // Blank or empty input clears the field: spaces for kDate, and eight zero bytes for
      // kDateTime, which DecodeDateTime reads as blank.
      if (blank) {
        if (f.type == FieldType::kDate) std::memset(rec + f.offset, ' ', 8);
        else std::memset(rec + f.offset, 0, 8);
        break;
      }
      Date d;
      // Takes 10 characters for the dashed form ('-' at position 4), otherwise 8, so a trailing
      // time part is ignored; a DateTime field then gets midnight through EncodeDate.
      if (!ParseDateText(utf8.substr(0, utf8.size() >= 10 && utf8[4] == '-' ? 10 : 8), &d))
        return Status::InvalidInput("'" + std::string(utf8) + "' is not a date for field " + f.name);
      PENDREL_RETURN_IF_ERROR(FromEncode(EncodeDate(f, rec, d), f, "that date"));
      break;
    }
    case FieldType::kLogical: {
      std::string_view s = utf8;
      while (!s.empty() && (s.front() == ' ' || s.front() == '.')) s.remove_prefix(1);
      char c = s.empty() ? ' ' : s.front();
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') rec[f.offset] = 'T';
      else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') rec[f.offset] = 'F';
      else if (c == ' ' || c == '?') rec[f.offset] = ' ';
      else return Status::InvalidInput("'" + std::string(utf8) + "' is not a logical value for field " + f.name);
      break;
    }
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kInteger:
    case FieldType::kCurrency:
    case FieldType::kDouble: {
      bool blank = true;
      for (char c : utf8) blank = blank && c == ' ';
      // Blank clears the field: spaces for text numerics, zero bytes for binary ones.
      if (blank) {
        if (f.type == FieldType::kNumeric || f.type == FieldType::kFloat) std::memset(rec + f.offset, ' ', f.width);
        else std::memset(rec + f.offset, 0, f.width);
        break;
      }
      Decimal d;
      // ParseDecimal rejects exponents and more than 18 significant digits, so such input fails
      // here rather than being rounded.
      if (ParseDecimal(utf8, &d)) {
        PENDREL_RETURN_IF_ERROR(FromEncode(EncodeDecimal(f, rec, d), f, "a number"));
        break;
      }
      return Status::InvalidInput("'" + std::string(utf8) + "' is not a number for field " + f.name);
    }
    case FieldType::kNullFlags:
      return Status::InvalidInput("field " + f.name + " is kept by the engine");
  }
  // Reached for every accepted value, blanks included, so a field that was set is not left marked
  // null.
  SetNullBit(schema_, f, rec, false);
  return Status::Ok();
}

// Appends one record under the header lock. The count is reread from the file rather than taken
// from record_count_, since another writer may have appended. The lambda makes the unlock run on
// every return path. On success, *index gets the new record's 0-based number.
Status Table::Append(const uint8_t* rec, uint32_t* index) {
  if (!writable_) return Status::InvalidInput(Where("the table is open read-only"));
  PENDREL_RETURN_IF_ERROR(file_->Lock(kHeaderLockOffset, 1, true));
  Status st = [&]() -> Status {
    uint8_t head[8];
    size_t got = 0;
    PENDREL_RETURN_IF_ERROR(file_->ReadAt(0, head, sizeof head, &got));
    if (got != sizeof head) return Status::Corruption(Where("header cut short"));
    // Header bytes 4 to 7 hold the record count, little-endian.
    uint32_t count = static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
                     static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24;
    // Refused because count + 1 would wrap to zero.
    if (count == 0xFFFFFFFFu) return Status::InvalidInput(Where("the table is full"));
    uint64_t off = header_length_ + static_cast<uint64_t>(count) * record_length_;
    if (count != record_count_) {
      // Another process appended (or the header was damaged): the count must still fit the file.
      PENDREL_ASSIGN_OR_RETURN(uint64_t size, file_->Size());
      if (off > size)
        return Status::Corruption(Where("record count " + std::to_string(count) + " at offset 4 is larger than the file holds"));
    }
    // The record and the end-of-file marker, then the count and date: never a count beyond the bytes.
    scratch_.resize(record_length_ + 1);
    std::memcpy(scratch_.data(), rec, record_length_);
    scratch_[record_length_] = static_cast<char>(kEofMarker);
    PENDREL_RETURN_IF_ERROR(file_->WriteAt(off, scratch_.data(), scratch_.size()));
    int y, m, d;
    env_->Today(&y, &m, &d);
    // Three date bytes, with the year stored as an offset from 1900 so that years 1900 to 2155
    // fit. They are followed by count + 1 in the same little-endian layout read above.
    uint8_t upd[7] = {static_cast<uint8_t>(y - 1900), static_cast<uint8_t>(m), static_cast<uint8_t>(d),
                      static_cast<uint8_t>(count + 1), static_cast<uint8_t>((count + 1) >> 8),
                      static_cast<uint8_t>((count + 1) >> 16), static_cast<uint8_t>((count + 1) >> 24)};
    PENDREL_RETURN_IF_ERROR(file_->WriteAt(kOffDate, upd, sizeof upd));
    last_update_ = Date{y, m, d};
    record_count_ = count + 1;
    if (index) *index = count;
    return Status::Ok();
  }();
  Status un = file_->Unlock(kHeaderLockOffset, 1);
  // The body's error wins; an unlock failure is reported only when the body succeeded.
  return st.ok() ? un : st;
}

Status Table::SetDeleted(uint32_t index, bool deleted) {
  if (!writable_) return Status::InvalidInput(Where("the table is open read-only"));
  if (index >= record_count_) return Status::InvalidInput(Where("no record " + std::to_string(index + 1)));
  // Record locks are addressed by 1-based record numbers.
  uint64_t lock = RecordLockOffset(index + 1);
  PENDREL_RETURN_IF_ERROR(file_->Lock(lock, 1, true));
  uint8_t flag = deleted ? kDeletedFlag : kLiveFlag;
  // Only the record's first byte, its deletion flag, is written.
  Status st = file_->WriteAt(header_length_ + static_cast<uint64_t>(index) * record_length_, &flag, 1);
  Status un = file_->Unlock(lock, 1);
  // Patches the buffered copy so that reads through block_ see the new flag; this is done only
  // after the write succeeded.
  if (st.ok() && index >= block_first_ && index < block_first_ + block_count_)
    block_[static_cast<size_t>(index - block_first_) * record_length_] = flag;
  return st.ok() ? un : st;
}

Status Table::Sync() {
  PENDREL_RETURN_IF_ERROR(file_->Sync());
  return Status::Ok();
}

}  // namespace pendrel::dbf
