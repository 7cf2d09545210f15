// TDataSet: the state machine every dataset shares.
//
// A dataset is inactive, browsing, or appending/editing one record. A subclass supplies the rows
// through a TDataCursor (cursor.h) made by CreateCursor() at each open; everything else lives here:
// the current record, Bof/Eof, the fields, the record buffer of an append or edit, and the
// notifications to the data sources linked to it.
//
// Navigation (First, Next, Prior, Last, MoveBy) and Append/Edit post the pending append or edit
// first when a field was written, and cancel it otherwise. Close discards it. Every operation but
// Close, Active and the control counting raises EDatabaseError ("<name>: Cannot perform this
// operation on a closed dataset") on a closed dataset.
//
// A subclass whose cursor refers to the subclass's own members calls Close() in its destructor:
// ~TDataSet still closes the cursor, but the subclass's part is gone by then.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <vector>

#include "db/cursor.h"
#include "db/field.h"
#include "db/field_types.h"
#include "db/fields.h"
#include "rtl/classes.h"

class TDataSource;

class TDataSet : public TComponent {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)

 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // --- Opening and closing -------------------------------------------------------------------
  bool Active() const { return state_ != dsInactive; }
  // While the dataset is being loaded from a stored form, the open waits until Loaded().
  void SetActive(bool value);
  // Opens the cursor, creates the fields and moves to the first record; does nothing when open.
  // When the open fails the dataset stays closed and the error passes on.
  void Open();
  // Closes the cursor and frees the fields, discarding an unposted record; closing a closed
  // dataset does nothing.
  void Close();
  TDataSetState State() const { return state_; }

  // --- Navigation ------------------------------------------------------------------------------
  // First sets Bof; Last sets Eof. Next at the last record sets Eof and stays there; Prior at the
  // first sets Bof. An empty dataset has both set.
  void First();
  void Next();
  void Prior();
  void Last();
  // Moves up to `distance` records forward (negative: back) and returns how far it moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // The current record's number from 1; 0 when there is none (empty dataset, or appending).
  int RecNo() const;
  // Moves to record `value` (from 1); a number outside the records changes nothing.
  void SetRecNo(int value);

  // --- Changing records ------------------------------------------------------------------------
  // Starts a new record at the end: every field null, state dsInsert.
  void Append();
  // Starts editing the current record (state dsEdit); on an empty dataset, appends instead.
  void Edit();
  // Writes the appended or edited record through the cursor and returns to browsing; the
  // written record is then current. Raises unless in dsInsert or dsEdit. When the cursor refuses
  // the record the state and the values stay as they were.
  void Post();
  // Drops the appended or edited record and returns to the record current before; in browse
  // mode it does nothing.
  void Cancel();
  // True when a field was written since Append or Edit.
  bool Modified() const { return modified_; }

  // --- Data-aware controls ---------------------------------------------------------------------
  // Calls nest: the linked data sources hear nothing until as many EnableControls as
  // DisableControls have been made. The last EnableControls then tells them once what happened:
  // an open or close as deActiveChange, anything else as deDataSetChange. An EnableControls
  // without a matching DisableControls does nothing.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // --- Fields ----------------------------------------------------------------------------------
  // The field of that name, compared without regard to case; raises EDatabaseError
  // "<name>: Field 'X' not found" when there is none (and on a closed dataset, which has none).
  TField* FieldByName(QStringView name) const;
  TField* FieldByName(const QString& name) const { return FieldByName(QStringView(name)); }
  TField* FieldByName(const char* name) const;
  // The same, returning nullptr when there is no such field.
  TField* FindField(QStringView name) const { return fields_.FindField(name); }
  TField* FindField(const QString& name) const { return fields_.FindField(QStringView(name)); }
  TField* FindField(const char* name) const { return fields_.FindField(name); }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  // The definitions the cursor gave at open (empty when closed). A field's name may differ from
  // its definition's when two columns share a name: the later ones get "_1", "_2", ...
  const TFieldDefs& FieldDefs() const { return defs_; }

  // --- For fields ------------------------------------------------------------------------------
  // The value of field `index` in the current record (null when there is none).
  const TFieldSlot& Slot(int index) const {
    const size_t i = static_cast<size_t>(index);
    if (slot_gen_[i] != generation_) LoadSlot(index);
    return buffer_.slots_[i];
  }
  // The slot to write for field `index`; raises unless in dsInsert or dsEdit.
  TFieldSlot& WritableSlot(int index);
  // Tells the dataset that `field` was written.
  void FieldChanged(TField* field);

 protected:
  // The cursor for one open. Called by Open(); may raise, and the dataset then stays closed.
  virtual std::unique_ptr<TDataCursor> CreateCursor() = 0;
  // The field object for one definition; the default creates the kind that matches its type.
  virtual std::unique_ptr<TField> CreateField(int index, const TFieldDef& def);

  void Loaded() override;
  // A stored form keeps Active only when it is true.
  bool IsStoredProperty(const QMetaProperty& property) const override;
  // Raise EDatabaseError unless the dataset is open / closed.
  void CheckActive() const;
  void CheckInactive() const;
  // Posts a pending append or edit when a field was written, cancels it otherwise.
  void CheckBrowseMode();
  // The open cursor, or nullptr.
  TDataCursor* Cursor() const { return cursor_.get(); }

 private:
  friend class TDataSource;

  void LoadSlot(int index) const;
  void Invalidate() const {
    if (++generation_ == 0) {
      std::fill(slot_gen_.begin(), slot_gen_.end(), 0u);
      generation_ = 1;
    }
  }
  void SetState(TDataSetState state);
  void DataEvent(TDataEvent event, TField* field = nullptr);
  void Attach(TDataSource* source);
  void Detach(TDataSource* source);
  void StartRecord(bool load);

  TDataSetState state_ = dsInactive;
  std::unique_ptr<TDataCursor> cursor_;
  TFieldDefs defs_;
  TFields fields_;

  mutable TRecordBuffer buffer_;
  mutable std::vector<uint32_t> slot_gen_;  // slot i holds the current record when == generation_
  mutable uint32_t generation_ = 1;

  int recno_ = -1;  // current record from 0; -1 when none
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  // Saved by Append, restored by Cancel.
  int saved_recno_ = -1;
  bool saved_bof_ = true;
  bool saved_eof_ = true;

  int disable_count_ = 0;
  bool pending_change_ = false;
  bool pending_active_ = false;
  bool streamed_active_ = false;
  std::vector<TDataSource*> sources_;
};
