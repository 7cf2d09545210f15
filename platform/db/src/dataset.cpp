/*
 * Runs a dataset over a cursor supplied by CreateCursor. Open reads the cursor's field
 * definitions, builds one TField per column and sizes the per-column slot buffers. Navigation
 * moves recno_ (zero-based, -1 when there is no record) together with the bof_ and eof_ flags.
 * Edit and Append switch state_ to dsEdit or dsInsert, fields write into buffer_, and Post hands
 * the buffer to the cursor's Update or Append. Each change is reported through DataEvent to the
 * attached data sources, and held back while DisableControls is in force.
 */
#include "db/dataset.h"

#include <QMetaProperty>
#include <algorithm>
#include <exception>

#include "db/datasource.h"
#include "db/db_errors.h"

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// Closing first lets the cursor release its records; after that each attached source is unlinked
// and told that the dataset is gone.
TDataSet::~TDataSet() {
  try {
    Close();
  } catch (...) {
    // A cursor that fails to close while its dataset goes has nobody left to tell.
  }
  // Swapping sources_ out first means any Detach a source makes during its notification works on
  // an empty list, not on the one being walked.
  std::vector<TDataSource*> sources;
  sources.swap(sources_);
  for (TDataSource* s : sources) {
    // The source loses its dataset before it is notified, so its handlers see it unlinked.
    s->dataset_ = nullptr;
    s->DataEvent(deActiveChange, nullptr);
  }
}

// --- Opening and closing -------------------------------------------------------------------

void TDataSet::SetActive(bool value) {
  // While the component is being streamed in, Active is only remembered; Loaded opens the dataset
  // once every property has been read.
  if (Loading()) {
    streamed_active_ = value;
    return;
  }
  if (value)
    Open();
  else
    Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamed_active_) {
    streamed_active_ = false;
    Open();
  }
}

bool TDataSet::IsStoredProperty(const QMetaProperty& property) const {
  // Active is written out only when true, so a stored form never carries Active = false.
  if (qstrcmp(property.name(), "Active") == 0) return Active();
  return TComponent::IsStoredProperty(property);
}

// Picks the field class by the definition's data type; ftSmallint and ftInteger share
// TIntegerField, which takes its range from the type.
std::unique_ptr<TField> TDataSet::CreateField(int index, const TFieldDef& def) {
  switch (def.DataType) {
    case ftString:
      return std::make_unique<TStringField>(this, index, def);
    case ftMemo:
      return std::make_unique<TMemoField>(this, index, def);
    case ftSmallint:
    case ftInteger:
      return std::make_unique<TIntegerField>(this, index, def);
    case ftLargeint:
      return std::make_unique<TLargeintField>(this, index, def);
    case ftBoolean:
      return std::make_unique<TBooleanField>(this, index, def);
    case ftFloat:
      return std::make_unique<TFloatField>(this, index, def);
    case ftBCD:
      return std::make_unique<TBCDField>(this, index, def);
    case ftFMTBcd:
      return std::make_unique<TFMTBCDField>(this, index, def);
    case ftDate:
      return std::make_unique<TDateField>(this, index, def);
    case ftTime:
      return std::make_unique<TTimeField>(this, index, def);
    case ftDateTime:
      return std::make_unique<TDateTimeField>(this, index, def);
    case ftUnknown:
      break;
  }
  // ftUnknown and any type not listed above end here and raise.
  DatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name), this);
}

// Does nothing when already open. Otherwise the cursor is opened into a local TFieldDefs and the
// fields are built, and only when all of that succeeds do defs_, the buffers and cursor_ take the
// new state.
void TDataSet::Open() {
  if (Active()) return;
  std::unique_ptr<TDataCursor> cursor = CreateCursor();
  if (!cursor) DatabaseError(QStringLiteral("Cannot open a dataset without a cursor"), this);
  TFieldDefs defs;
  cursor->Open(defs);
  try {
    // Columns sharing a name (a join's "ID" twice) get "_1", "_2", ... after the first.
    for (size_t i = 0; i < defs.size(); ++i) {
      TFieldDef def = defs[i];
      // i is zero-based, so an unnamed third column becomes COLUMN3.
      if (def.Name.isEmpty()) def.Name = QStringLiteral("COLUMN%1").arg(i + 1);
      const QString base = def.Name;
      // For columns ID, NAME, ID the third is tried as ID, then as ID_1; each suffix is added to
      // the original name, so ID_1 never grows into ID_1_1.
      for (int n = 1; fields_.Contains(def.Name); ++n) def.Name = base + u'_' + QString::number(n);
      // Writing the final name back keeps defs_ in step with the names of the fields.
      defs[i].Name = def.Name;
      fields_.Add(CreateField(static_cast<int>(i), def));
    }
    defs_ = std::move(defs);
    const size_t n = defs_.size();
    buffer_.slots_.assign(n, TFieldSlot());
    buffer_.assigned_.assign(n, 0);
    slot_gen_.assign(n, 0);
    // slot_gen_ starts at 0 and generation_ at 1, so no slot carries the current stamp until
    // LoadSlot or WritableSlot stamps it.
    generation_ = 1;
    cursor_ = std::move(cursor);
    // Position 0 when the cursor has a first record, -1 when it is empty.
    recno_ = cursor_->Seek(0) ? 0 : -1;
  } catch (...) {
    // On a failure while building fields, the fields made so far are dropped. The cursor is closed
    // whether it is still the local one or was already moved into cursor_, and an error from that
    // close is swallowed so the original one propagates.
    fields_.Clear();
    defs_.clear();
    if (!cursor) cursor = std::move(cursor_);
    try {
      cursor->Close();
    } catch (...) {
    }
    throw;
  }
  bof_ = true;
  // A freshly opened dataset is at BOF, and also at EOF only when it has no record.
  eof_ = recno_ < 0;
  modified_ = false;
  state_ = dsBrowse;
  DataEvent(deActiveChange);
}

void TDataSet::Close() {
  if (!Active()) return;
  // A failing cursor Close is remembered instead of thrown at once, so the dataset still ends up
  // fully closed and notified; the error is rethrown last.
  std::exception_ptr error;
  try {
    cursor_->Close();
  } catch (...) {
    error = std::current_exception();
  }
  cursor_.reset();
  fields_.Clear();
  defs_.clear();
  buffer_.slots_.clear();
  buffer_.assigned_.clear();
  slot_gen_.clear();
  recno_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
  state_ = dsInactive;
  DataEvent(deActiveChange);
  if (error) std::rethrow_exception(error);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
}

// Leaves edit or insert mode implicitly: changed records are posted and untouched ones cancelled.
// Navigation calls go through this first, so an error from Post stops the move.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsEdit) {
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// --- Navigation ------------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  recno_ = cursor_->Seek(0) ? 0 : -1;
  bof_ = true;
  // With no records, both flags end up set.
  eof_ = recno_ < 0;
  Invalidate();
  DataEvent(deDataSetScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  // Last always leaves eof_ set; bof_ stays set only when there is no record to land on.
  const int n = cursor_->RecordCount();
  if (n > 0 && cursor_->Seek(n - 1)) {
    recno_ = n - 1;
    bof_ = false;
  } else {
    recno_ = -1;
    bof_ = true;
  }
  eof_ = true;
  Invalidate();
  DataEvent(deDataSetScroll);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Moves by up to distance records and returns how many were actually moved, negative when moving
// backwards. From recno_ 5 with eight records, MoveBy(10) seeks 15, fails, lands on 7 and returns
// 2 with eof_ set.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  // A forward move at EOF or a backward move at BOF does nothing and leaves both flags as they
  // are.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  bof_ = eof_ = false;
  if (recno_ < 0) {
    // No records: nothing to move to.
    bof_ = eof_ = true;
    return 0;
  }
  int target;
  if (distance > 0) {
    // Saturates at INT32_MAX instead of overflowing when recno_ + distance would pass it; the seek
    // then fails and the last record is used.
    target = distance > INT32_MAX - recno_ ? INT32_MAX : recno_ + distance;
    if (!cursor_->Seek(target)) {
      const int last = cursor_->RecordCount() - 1;
      // max keeps target from falling behind recno_ when the cursor reports fewer records than the
      // current position implies.
      target = std::max(last, recno_);
      if (target != recno_ && !cursor_->Seek(target)) target = recno_;
      eof_ = true;
    }
  } else {
    // From recno_ 2, MoveBy(-5) gives -3, which is clamped to 0 with bof_ set; the call then
    // returns -2.
    target = recno_ + distance;
    if (target < 0) {
      target = 0;
      bof_ = true;
    }
    if (!cursor_->Seek(target)) {
      // The cursor lost the records before; stay where we are.
      cursor_->Seek(recno_);
      target = recno_;
      bof_ = true;
    }
  }
  const int moved = target - recno_;
  // At either end the record stays current, and so do the values read from it.
  if (moved == 0) return 0;
  recno_ = target;
  Invalidate();
  DataEvent(deDataSetScroll);
  return moved;
}

bool TDataSet::IsEmpty() const {
  CheckActive();
  // A record being inserted counts as content, so an empty dataset in dsInsert is not empty.
  return state_ != dsInsert && recno_ < 0;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return cursor_->RecordCount();
}

int TDataSet::RecNo() const {
  CheckActive();
  // RecNo is one-based: recno_ 0 reads as 1, no record (-1) reads as 0, and a record being
  // inserted also reads as 0.
  if (state_ == dsInsert) return 0;
  return recno_ + 1;
}

void TDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // Numbers below 1, the current record and positions the cursor cannot seek to are all ignored
  // without an error.
  if (value < 1 || value - 1 == recno_) return;
  if (!cursor_->Seek(value - 1)) return;
  recno_ = value - 1;
  bof_ = eof_ = false;
  Invalidate();
  DataEvent(deDataSetScroll);
}

// --- Changing records ------------------------------------------------------------------------

void TDataSet::StartRecord(bool load) {
  // assigned_ is set again only by WritableSlot, so after this it flags just the slots written
  // during this edit or insert.
  std::fill(buffer_.assigned_.begin(), buffer_.assigned_.end(), uint8_t(0));
  modified_ = false;
  if (load) return;  // an edit reads the current values lazily
  // An insert clears every slot to null and stamps it with the generation in force after
  // Invalidate, so reads give null rather than the record under the cursor.
  Invalidate();
  for (size_t i = 0; i < buffer_.slots_.size(); ++i) {
    buffer_.slots_[i].Clear();
    slot_gen_[i] = generation_;
  }
}

void TDataSet::Append() {
  CheckBrowseMode();
  // The position is kept so that Cancel can return to it.
  saved_recno_ = recno_;
  saved_bof_ = bof_;
  saved_eof_ = eof_;
  StartRecord(false);
  SetState(dsInsert);
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  // Editing an empty dataset becomes an Append; calling Edit while already editing or inserting
  // changes nothing.
  if (recno_ < 0) return Append();
  StartRecord(true);
  SetState(dsEdit);
}

void TDataSet::Post() {
  CheckActive();
  if (state_ == dsInsert) {
    // The cursor returns where it put the new record, and that record becomes the current one.
    const int recno = cursor_->Append(buffer_);
    recno_ = recno;
    bof_ = eof_ = false;
  } else if (state_ == dsEdit) {
    cursor_->Update(recno_, buffer_);
  } else {
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  }
  // An error from the cursor propagates before this point, leaving state_ and the buffer as they
  // were so the record can be corrected and posted again.
  modified_ = false;
  Invalidate();
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
}

void TDataSet::Cancel() {
  // Cancel does nothing in browse mode. After an Append it restores the position saved there,
  // while a cancelled edit stays on its record.
  if (state_ != dsInsert && state_ != dsEdit) return;
  if (state_ == dsInsert) {
    recno_ = saved_recno_;
    bof_ = saved_bof_;
    eof_ = saved_eof_;
  }
  modified_ = false;
  Invalidate();
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
}

// --- Fields ----------------------------------------------------------------------------------

TField* TDataSet::FieldByName(QStringView name) const {
  // Looks the name up through FindField's case-insensitive match; a missing name raises instead of
  // returning null.
  if (TField* f = fields_.FindField(name)) return f;
  DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
}

TField* TDataSet::FieldByName(const char* name) const {
  if (TField* f = fields_.FindField(name)) return f;
  DatabaseError(QStringLiteral("Field '%1' not found").arg(QString::fromUtf8(name)), this);
}

// Fills one slot from the current record, or with null when there is no record or an insert is
// under way, and stamps the slot with generation_.
void TDataSet::LoadSlot(int index) const {
  const size_t i = static_cast<size_t>(index);
  TFieldSlot& slot = buffer_.slots_[i];
  if (recno_ >= 0 && state_ != dsInsert)
    cursor_->ReadField(index, slot);
  else
    slot.Clear();
  slot_gen_[i] = generation_;
}

// Allowed only in edit or insert mode; the slot is stamped as current and flagged as assigned
// before the field writes into it.
TFieldSlot& TDataSet::WritableSlot(int index) {
  if (state_ != dsInsert && state_ != dsEdit)
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  const size_t i = static_cast<size_t>(index);
  slot_gen_[i] = generation_;
  buffer_.assigned_[i] = 1;
  return buffer_.slots_[i];
}

void TDataSet::FieldChanged(TField* field) {
  // Any field write marks the record modified, which decides between Post and Cancel in
  // CheckBrowseMode.
  modified_ = true;
  DataEvent(deRecordChange, field);
}

// --- Notifications ---------------------------------------------------------------------------

void TDataSet::SetState(TDataSetState state) {
  // Setting the state it already has sends no event.
  if (state_ == state) return;
  state_ = state;
  DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (sources_.empty()) return;
  // While controls are disabled, events are not sent, only noted: an activation change is noted
  // separately from every other kind.
  if (disable_count_ > 0) {
    if (event == deActiveChange)
      pending_active_ = true;
    else
      pending_change_ = true;
    return;
  }
  // A handler may unlink sources while we go through them.
  for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->DataEvent(event, field);
}

void TDataSet::DisableControls() { ++disable_count_; }

void TDataSet::EnableControls() {
  // Calls without a matching DisableControls are ignored. Only the outermost EnableControls sends
  // anything, and at most one event: deActiveChange if any activation change was held back, else
  // deDataSetChange standing for all other events.
  if (disable_count_ == 0) return;
  if (--disable_count_ > 0) return;
  const bool active = pending_active_;
  const bool change = pending_change_;
  pending_active_ = pending_change_ = false;
  if (active)
    DataEvent(deActiveChange);
  else if (change)
    DataEvent(deDataSetChange);
}

void TDataSet::Attach(TDataSource* source) {
  // Attaching a source twice keeps one entry, so the source gets each event once.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void TDataSet::Detach(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}
