/*
 * A cursor appends, seeks and partly updates records of a table whose values are all kept in
 * memory.
 */
#include "db/memory_table.h"

int TMemoryTable::AddRecord() {
  // Adds one slot per field definition. With 3 fields and 2 records, 6 slots become 9, and the old
  // count 2 is returned as the new record's number.
  values_.resize(values_.size() + defs_.size());
  return count_++;
}

bool TMemoryCursor::Seek(int recno) {
  // Valid numbers run from 0 to RecordCount() - 1. A number outside that range leaves the current
  // record unchanged.
  if (recno < 0 || recno >= table_->RecordCount()) return false;
  current_ = recno;
  return true;
}

int TMemoryCursor::Append(const TRecordBuffer& record) {
  const int recno = table_->AddRecord();
  for (int i = 0; i < record.Count(); ++i) table_->Value(recno, i) = record.Slot(i);
  current_ = recno;
  return recno;
}

void TMemoryCursor::Update(int recno, const TRecordBuffer& record) {
  for (int i = 0; i < record.Count(); ++i)
    if (record.Assigned(i)) table_->Value(recno, i) = record.Slot(i);
}
