/*
 * Moves a cursor over a table's records. First and Last start from either end, Next and Prior step
 * one record, and Goto jumps to a 1-based record number. All of them except Goto go through Seek,
 * which scans in one direction and passes over records the table marks deleted unless
 * show_deleted_ is set. index_ holds the 0-based position, and on_record_, eof_ and bof_ say
 * whether the cursor sits on a record and whether the last move ran off an end.
 */
#include "dbf/cursor.h"

namespace pendrel::dbf {

// Scans from `from` by `step` (+1 or -1) while the index lies in [0, record_count). It stops at
// the first record that qualifies and sets index_ only then. If nothing qualifies, index_ is left
// as it was and found stays false. For example, a count of 5 with from 4 and step -1 visits 4, 3,
// 2, 1, 0.
Status Cursor::Seek(int64_t from, int step, bool* found) {
  *found = false;
  for (int64_t i = from; i >= 0 && i < static_cast<int64_t>(table_->record_count()); i += step) {
    // Every in-range index qualifies here, so the record is never read.
    if (show_deleted_) {
      index_ = static_cast<uint32_t>(i);
      *found = true;
      return Status::Ok();
    }
    PENDREL_ASSIGN_OR_RETURN(const uint8_t* rec, table_->Record(static_cast<uint32_t>(i)));
    if (!Table::IsDeleted(rec)) {
      index_ = static_cast<uint32_t>(i);
      *found = true;
      return Status::Ok();
    }
  }
  return Status::Ok();
}

Status Cursor::First() {
  PENDREL_RETURN_IF_ERROR(table_->Refresh());
  bool found;
  PENDREL_RETURN_IF_ERROR(Seek(0, 1, &found));
  on_record_ = found;
  // An empty table, or one whose records are all deleted, sets both flags at once.
  eof_ = bof_ = !found;
  return Status::Ok();
}

Status Cursor::Last() {
  PENDREL_RETURN_IF_ERROR(table_->Refresh());
  bool found;
  // On an empty table this start is -1, so Seek's loop never runs and found stays false.
  PENDREL_RETURN_IF_ERROR(Seek(static_cast<int64_t>(table_->record_count()) - 1, -1, &found));
  on_record_ = found;
  eof_ = bof_ = !found;
  return Status::Ok();
}

Status Cursor::Next() {
  if (!on_record_) return First();
  bof_ = false;
  uint32_t here = index_;
  bool found;
  // The value is widened to 64 bits so that index 0xFFFFFFFF plus one does not wrap to 0.
  PENDREL_RETURN_IF_ERROR(Seek(static_cast<int64_t>(here) + 1, 1, &found));
  if (!found) {
    // Running off the end rereads the count, and rescans only if the count grew, so records
    // appended meanwhile by others become reachable.
    uint32_t before = table_->record_count();
    PENDREL_RETURN_IF_ERROR(table_->Refresh());
    if (table_->record_count() > before) PENDREL_RETURN_IF_ERROR(Seek(static_cast<int64_t>(here) + 1, 1, &found));
  }
  if (!found) {
    // The cursor stays on its last record with on_record_ still true, so a following Prior steps
    // back from here.
    index_ = here;
    eof_ = true;
  } else {
    eof_ = false;
  }
  return Status::Ok();
}

Status Cursor::Prior() {
  if (!on_record_) return Last();
  eof_ = false;
  uint32_t here = index_;
  bool found;
  // Prior never refreshes. At index 0 the start is -1 and Seek finds nothing.
  PENDREL_RETURN_IF_ERROR(Seek(static_cast<int64_t>(here) - 1, -1, &found));
  if (!found) {
    index_ = here;
    bof_ = true;
  } else {
    bof_ = false;
  }
  return Status::Ok();
}

Status Cursor::Goto(uint32_t recno) {
  // recno is 1-based. An out-of-range number refreshes once before it is rejected. Goto does not
  // look at the deleted flag.
  if (recno == 0 || recno > table_->record_count()) {
    PENDREL_RETURN_IF_ERROR(table_->Refresh());
    if (recno == 0 || recno > table_->record_count())
      return Status::InvalidInput(table_->path() + ": no record " + std::to_string(recno) + " (the table has " +
                                  std::to_string(table_->record_count()) + ")");
  }
  index_ = recno - 1;
  on_record_ = true;
  eof_ = bof_ = false;
  return Status::Ok();
}

}  // namespace pendrel::dbf
