// The cursor interface: what a dataset subclass supplies so that TDataSet can do the rest.
//
// TDataSet creates one cursor per open (TDataSet::CreateCursor), keeps it while the dataset is open
// and destroys it at close, after calling Close(). Records are numbered from 0. The dataset keeps
// the current record number, the state (browse, insert, edit), Bof/Eof and the field objects; the
// cursor only moves, reads and writes.
//
// Every method may raise an exception (EDatabaseError or a subclass, EConvertError, ...); the
// dataset lets it pass to its caller and stays in the state it was in before the call.
//
// A dataset over some table engine, in outline:
//
//   class TMyTable : public TDataSet {
//     Q_OBJECT
//    public:
//     using TDataSet::TDataSet;
//     ~TMyTable() override { Close(); }
//    protected:
//     std::unique_ptr<TDataCursor> CreateCursor() override { return std::make_unique<MyCursor>(...); }
//   };
//
//   class MyCursor : public TDataCursor {
//     void Open(TFieldDefs& defs) override;    // open the file; push one TFieldDef per column
//     void Close() override;                   // close the file
//     int RecordCount() override;
//     bool Seek(int recno) override;           // read record recno into the cursor's own buffer
//     void ReadField(int i, TFieldSlot& s) override;      // decode column i from that buffer
//     int Append(const TRecordBuffer& r) override;        // encode r.Slot(i) for each column, write
//     void Update(int recno, const TRecordBuffer& r) override;  // the same, r.Assigned(i) only
//   };
#pragma once

#include "db/field_types.h"

class TDataCursor {
 public:
  virtual ~TDataCursor() = default;

  // Opens the rowset and appends one definition per column to `defs` (empty on entry). The
  // order of `defs` gives the field indexes used below.
  virtual void Open(TFieldDefs& defs) = 0;
  // Releases what Open acquired. Called once, before the cursor is destroyed; not called when
  // Open raised.
  virtual void Close() {}

  // The number of records. A cursor that streams its rows may fetch to the end to answer.
  virtual int RecordCount() = 0;
  // Makes record `recno` the current one and returns true; returns false when there is no such
  // record (recno < 0 or past the last one), leaving the current record as it was. Called with each record
  // number the dataset moves to; a forward-only cursor may raise when asked to go back.
  virtual bool Seek(int recno) = 0;
  // Reads field `index` of the current record into `slot` (see TFieldSlot for which member).
  // Called only while a record is current (after a successful Seek or Append); the dataset keeps
  // what it read until it moves or the record is posted.
  virtual void ReadField(int index, TFieldSlot& slot) = 0;

  // Adds `record` after the last record and returns the new record's number. Unassigned fields
  // of `record` are null. After the call the new record is current (no Seek follows).
  virtual int Append(const TRecordBuffer& record) = 0;
  // Writes the assigned fields of `record` into record `recno`, the current one. The default
  // raises EDatabaseError: the rowset is read-only.
  virtual void Update(int recno, const TRecordBuffer& record);
};
