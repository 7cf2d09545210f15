// Plain types shared by datasets, fields and cursors.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

enum TFieldType {
  ftUnknown,
  ftString,    // text of at most Size characters
  ftSmallint,  // 16-bit integer
  ftInteger,   // 32-bit integer
  ftLargeint,  // 64-bit integer
  ftBoolean,
  ftFloat,     // double
  ftBCD,       // exact decimal: Precision digits, Size of them after the point
  ftFMTBcd,    // the same, for wider precisions
  ftDate,      // TDateTime, whole days
  ftTime,      // TDateTime, fraction of a day
  ftDateTime,  // TDateTime
  ftMemo,      // text of any length
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The name the programs know a type by ("Integer", "String", ...), used in error texts.
QString FieldTypeName(TFieldType type);

// One column as a cursor describes it when it opens.
struct TFieldDef {
  QString Name;
  TFieldType DataType = ftUnknown;
  // Characters for ftString; digits after the point for ftBCD/ftFMTBcd; 0 otherwise.
  int Size = 0;
  // Total digits for ftBCD/ftFMTBcd; 0 otherwise.
  int Precision = 0;
  bool Required = false;
};

using TFieldDefs = std::vector<TFieldDef>;

// One field's value in a record buffer. Which member holds the value depends on the field's type:
//   ftString, ftMemo                  -> s
//   ftSmallint, ftInteger, ftLargeint -> i
//   ftBoolean                         -> i (0 or 1)
//   ftFloat, ftBCD, ftFMTBcd          -> d
//   ftDate, ftTime, ftDateTime        -> d (a TDateTime: days since 30 December 1899)
// A null value has `null` set; the other members are then meaningless. `d` and `i` share their
// storage: read the member the field's type writes.
struct TFieldSlot {  // NOLINT(cppcoreguidelines-pro-type-member-init): `i` initializes the union
  QString s;
  union {
    double d;
    int64_t i = 0;
  };
  bool null = true;

  void Clear() {
    null = true;
    if (!s.isNull()) s = QString();
  }
  void SetInt(int64_t v) {
    i = v;
    null = false;
  }
  void SetFloat(double v) {
    d = v;
    null = false;
  }
  void SetText(const QString& v) {
    s = v;
    null = false;
  }
};

// The values of one record as the dataset hands it to a cursor on post: one slot per field, in the
// order of the cursor's field definitions, each flagged when it was assigned since the record was
// appended or put in edit mode.
class TRecordBuffer {
 public:
  int Count() const { return static_cast<int>(slots_.size()); }
  const TFieldSlot& Slot(int index) const { return slots_[static_cast<size_t>(index)]; }
  bool Assigned(int index) const { return assigned_[static_cast<size_t>(index)] != 0; }

 private:
  friend class TDataSet;
  std::vector<TFieldSlot> slots_;
  std::vector<uint8_t> assigned_;
};

// What a dataset tells the data sources linked to it.
enum TDataEvent {
  deActiveChange,   // opened or closed
  deDataSetChange,  // records added, changed or reloaded; controls redraw everything
  deDataSetScroll,  // another record became current
  deRecordChange,   // a field of the current record was written
  deUpdateState,    // the state changed (browse, insert, edit)
};
