// A position in a table, moved the way a dataset moves: first, next, prior, last, go to.
//
// Deleted records are skipped unless the cursor shows them. Next at the end leaves the cursor on
// the last record with eof() set (and prior at the start on the first with bof() set); an empty
// table (or one whose records are all hidden) has both set. First and Last re-read the record
// count, and so does Next at the end, so records that other processes appended meanwhile are
// reached.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "dbf/table.h"

namespace pendrel::dbf {

class Cursor {
 public:
  explicit Cursor(Table* table) : table_(table) {}

  void set_show_deleted(bool show) { show_deleted_ = show; }
  bool show_deleted() const { return show_deleted_; }

  Status First();
  Status Last();
  Status Next();
  Status Prior();
  // Goes to the record with 1-based number recno (deleted or not); kInvalidInput beyond the table.
  Status Goto(uint32_t recno);

  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  // True when the cursor stands on a record.
  bool on_record() const { return on_record_; }
  // The 1-based number of the current record, 0 when there is none.
  uint32_t recno() const { return on_record_ ? index_ + 1 : 0; }
  // The current record's bytes (see Table::Record for how long the pointer lives).
  Result<const uint8_t*> Current() { return table_->Record(index_); }

 private:
  // Finds the nearest visible record from `from` in direction `step`; sets *found.
  Status Seek(int64_t from, int step, bool* found);

  Table* table_;
  bool show_deleted_ = false;
  bool eof_ = true, bof_ = true, on_record_ = false;
  uint32_t index_ = 0;
};

}  // namespace pendrel::dbf
