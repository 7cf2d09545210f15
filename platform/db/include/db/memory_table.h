// Rows held in memory, and the cursor over them: the storage of the client dataset, usable by any
// dataset whose rows are materialised (a query's result, a test's table).
#pragma once

#include <memory>
#include <vector>

#include "db/cursor.h"
#include "db/field_types.h"

class TMemoryTable {
 public:
  explicit TMemoryTable(TFieldDefs defs) : defs_(std::move(defs)) {}

  const TFieldDefs& Defs() const { return defs_; }
  int FieldCount() const { return static_cast<int>(defs_.size()); }
  int RecordCount() const { return count_; }

  // Appends a record of FieldCount() null values and returns its number.
  int AddRecord();
  // Field `field` of record `recno`; both in range.
  TFieldSlot& Value(int recno, int field) {
    return values_[static_cast<size_t>(recno) * defs_.size() + static_cast<size_t>(field)];
  }
  const TFieldSlot& Value(int recno, int field) const {
    return values_[static_cast<size_t>(recno) * defs_.size() + static_cast<size_t>(field)];
  }
  void Reserve(int records) { values_.reserve(static_cast<size_t>(records) * defs_.size()); }

 private:
  TFieldDefs defs_;
  std::vector<TFieldSlot> values_;  // record after record, FieldCount() values each
  int count_ = 0;
};

// A cursor over a TMemoryTable, which it shares with whoever made it: appended and edited records
// go to the table.
class TMemoryCursor : public TDataCursor {
 public:
  explicit TMemoryCursor(std::shared_ptr<TMemoryTable> table) : table_(std::move(table)) {}

  void Open(TFieldDefs& defs) override { defs = table_->Defs(); }
  int RecordCount() override { return table_->RecordCount(); }
  bool Seek(int recno) override;
  void ReadField(int index, TFieldSlot& slot) override { slot = table_->Value(current_, index); }
  int Append(const TRecordBuffer& record) override;
  void Update(int recno, const TRecordBuffer& record) override;

 private:
  std::shared_ptr<TMemoryTable> table_;
  int current_ = -1;
};
