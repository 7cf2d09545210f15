// Fields: one object per column of an open dataset, reading and writing the current record.
//
// TDataSet creates the fields when it opens, one per definition of its cursor, and frees them when
// it closes: a TField* is valid while its dataset stays open. A field reads the value of the
// dataset's current record (null on an empty dataset) and writes to the record being appended or
// edited; a write in any other state raises EDatabaseError.
//
// Conversions follow the platform's rules: a text read as a number must be a whole number (or a
// floating point number with the locale's decimal separator) with no other characters than blanks
// around it, or the read raises EConvertError ("'x' is not a valid integer value", "... floating
// point value", "... date", ...). A null value reads as "", 0, 0.0, false or 0 (TDateTime); an empty
// text written to any field makes it null. An access the field's kind cannot serve (a date as a
// boolean, say) raises EDatabaseError "Cannot access field 'X' as type Boolean".
#pragma once

#include <QString>
#include <cstdint>

#include "db/field_types.h"

class TDataSet;

class TField {
 public:
  TField(TDataSet* dataset, int index, const TFieldDef& def);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const QString& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  // Characters of a text field; digits after the point of a BCD field; 0 otherwise.
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  bool Required() const { return required_; }
  // Position among the dataset's fields, from 0.
  int Index() const { return index_; }
  TDataSet* DataSet() const { return dataset_; }

  bool IsNull() const;
  // Makes the value null (dataset in edit or insert mode).
  void Clear();

  virtual QString AsString() const;
  virtual void SetAsString(const QString& value);
  virtual int AsInteger() const;
  virtual void SetAsInteger(int value);
  virtual int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  // A TDateTime: days since 30 December 1899, the time of day as the fraction.
  virtual double AsDateTime() const;
  virtual void SetAsDateTime(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);

 protected:
  // The current record's slot for this field.
  const TFieldSlot& Read() const;
  // The slot to write; raises unless the dataset is in edit or insert mode. Call Changed() after.
  TFieldSlot& Write();
  void Changed();
  [[noreturn]] void AccessError(const char* type_name) const;
  [[noreturn]] void RangeError(const QString& value, const QString& low, const QString& high) const;

 private:
  TDataSet* dataset_;
  int index_;
  QString name_;
  TFieldType type_;
  int size_;
  int precision_;
  bool required_;
};

// Text of at most Size characters; a longer text is cut to Size characters without an error.
class TStringField : public TField {
 public:
  using TField::TField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  double AsDateTime() const override;
  void SetAsDateTime(double value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;

 private:
  // The last text cut to size and its cut form: writing the same text again (a loop writing one
  // constant) shares the cut instead of making a new one.
  QString cut_from_;
  QString cut_;
};

// Text of any length.
class TMemoField : public TField {
 public:
  using TField::TField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
};

// ftSmallint and ftInteger; a value outside the type's range raises EDatabaseError.
class TIntegerField : public TField {
 public:
  TIntegerField(TDataSet* dataset, int index, const TFieldDef& def);
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  // Rounds to the nearest whole number, halves to even.
  void SetAsFloat(double value) override;

 private:
  void Store(int64_t value);
  int64_t min_;
  int64_t max_;
};

class TLargeintField : public TField {
 public:
  using TField::TField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  // Raises EDatabaseError when the value does not fit 32 bits.
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
};

// A double; as text, general format with up to 15 significant digits.
class TFloatField : public TField {
 public:
  using TField::TField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  // Rounds to the nearest whole number, halves to even.
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
};

// An exact decimal with Size digits after the point, held as a double: a value written is rounded
// to Size decimals (halves away from zero).
class TBCDField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  void SetAsFloat(double value) override;
  void SetAsString(const QString& value) override;
  void SetAsInteger(int value) override;
  void SetAsLargeInt(int64_t value) override;
};

class TFMTBCDField : public TBCDField {
 public:
  using TBCDField::TBCDField;
};

class TBooleanField : public TField {
 public:
  using TField::TField;
  // "True" or "False"; reading accepts those, "T"/"F", "Y"/"N" and "1"/"0", in any case.
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
};

// ftDateTime, and the base of the date and time fields. As text, the locale's short date format
// (with a four-digit year) and the long time format.
class TDateTimeField : public TField {
 public:
  using TField::TField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  double AsDateTime() const override;
  void SetAsDateTime(double value) override;
};

// Whole days: a written value loses its time of day.
class TDateField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  void SetAsDateTime(double value) override;
};

// A time of day: a written value loses its date.
class TTimeField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  QString AsString() const override;
  void SetAsString(const QString& value) override;
  void SetAsDateTime(double value) override;
};
