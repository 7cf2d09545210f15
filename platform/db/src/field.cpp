/*
 * Gives typed access to the values of a dataset's current record. Each TField reads its slot
 * through the dataset's Slot and writes through WritableSlot, which allows writes only in edit or
 * insert mode. After every write it calls Changed, so the dataset marks the record modified and
 * notifies its sources. The base class raises an access error for every As and SetAs accessor;
 * each field class overrides the conversions it supports and parses or formats text through
 * dbconv. A null value reads as an empty string, zero or false, and in every class that accepts
 * text an empty string makes the field null.
 */
#include "db/field.h"

#include <cmath>
#include <limits>

#include "convert.h"
#include "db/dataset.h"
#include "db/db_errors.h"

namespace {

// Gives messages such as "'abc' is not a valid integer value".
[[noreturn]] void NotValid(const QString& text, const char* what) {
  throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

int64_t ParseIntOrRaise(const QString& text) {
  int64_t v = 0;
  if (!dbconv::ParseInt(text, v)) NotValid(text, "integer value");
  return v;
}

double ParseFloatOrRaise(const QString& text) {
  double v = 0;
  if (!dbconv::ParseFloat(text, v)) NotValid(text, "floating point value");
  return v;
}

// Halves to even, as the platform rounds.
bool RoundToInt64(double v, int64_t& out) {
  // Under the default rounding mode, nearbyint gives 2.5 → 2 and 3.5 → 4; NaN and infinities fail.
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  // -2^63 is exact and allowed; 2^63 itself does not fit and fails, as does anything beyond either
  // bound.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

// --- TField ----------------------------------------------------------------------------------

TField::TField(TDataSet* dataset, int index, const TFieldDef& def)
    : dataset_(dataset),
      index_(index),
      name_(def.Name),
      type_(def.DataType),
      size_(def.Size),
      precision_(def.Precision),
      required_(def.Required) {}

// Reads and writes go through the dataset by column index, so a field holds no value of its own.
const TFieldSlot& TField::Read() const { return dataset_->Slot(index_); }
TFieldSlot& TField::Write() { return dataset_->WritableSlot(index_); }
void TField::Changed() { dataset_->FieldChanged(this); }

bool TField::IsNull() const { return Read().null; }

// Clear needs edit or insert mode like any other write, and counts as a change.
void TField::Clear() {
  Write().Clear();
  Changed();
}

void TField::AccessError(const char* type_name) const {
  DatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(name_, QLatin1String(type_name)),
                dataset_);
}

void TField::RangeError(const QString& value, const QString& low, const QString& high) const {
  DatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(value, name_, low, high),
                dataset_);
}

// These base versions raise, naming the field and the type requested.
QString TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const QString&) { AccessError("String"); }
int TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
int64_t TField::AsLargeInt() const { AccessError("Largeint"); }
void TField::SetAsLargeInt(int64_t) { AccessError("Largeint"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
double TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(double) { AccessError("DateTime"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }

// --- Text --------------------------------------------------------------------------------------

namespace {

// Accepts the listed words in any case with blanks around them: " Yes " is true, "0" is false and
// "2" is rejected.
bool ParseBoolean(QStringView t, bool& value) {
  static const char* const kTrue[] = {"true", "t", "yes", "y", "1"};
  static const char* const kFalse[] = {"false", "f", "no", "n", "0"};
  const QStringView s = t.trimmed();
  for (const char* w : kTrue)
    if (s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return value = true, true;
  for (const char* w : kFalse)
    if (s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return value = false, true;
  return false;
}

// Writes True and False, both of which ParseBoolean reads back.
QString BooleanText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QString TStringField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : s.s;
}

void TStringField::SetAsString(const QString& value) {
  TFieldSlot& s = Write();
  // Empty text is stored as null, not as an empty string.
  if (value.isEmpty()) {
    s.Clear();
  } else if (Size() > 0 && value.size() > Size()) {
    // The same shared text as last time has the same cut: it cannot have changed while cut_from_
    // holds a reference to it.
    if (value.constData() != cut_from_.constData() || value.size() != cut_from_.size()) {
      // Never keep half of a surrogate pair.
      qsizetype n = Size();
      // With Size 5, "abcdefg" is cut to "abcde"; when the fifth unit is a high surrogate, the cut
      // is to four units.
      if (value[n - 1].isHighSurrogate()) --n;
      cut_ = value.left(n);
      cut_from_ = value;
    }
    s.SetText(cut_);
  } else {
    // Text within Size, or any text when Size is 0 or less, is stored whole.
    s.SetText(value);
  }
  Changed();
}

// Parses the text as a 64-bit integer first, so "3000000000" is a well-formed number yet still
// fails here as not a valid integer value.
int TStringField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    NotValid(AsString(), "integer value");
  return static_cast<int>(v);
}
void TStringField::SetAsInteger(int value) { SetAsString(dbconv::IntToText(value)); }
int64_t TStringField::AsLargeInt() const {
  const TFieldSlot& s = Read();
  // Null reads as 0; any other text must parse or EConvertError is raised.
  return s.null ? 0 : ParseIntOrRaise(s.s);
}
void TStringField::SetAsLargeInt(int64_t value) { SetAsString(dbconv::IntToText(value)); }
double TStringField::AsFloat() const {
  const TFieldSlot& s = Read();
  return s.null ? 0.0 : ParseFloatOrRaise(s.s);
}
void TStringField::SetAsFloat(double value) { SetAsString(dbconv::FloatToText(value)); }
// Text is read by dbconv's date-and-time rules; null gives 0.
double TStringField::AsDateTime() const {
  const TFieldSlot& s = Read();
  if (s.null) return 0;
  double v = 0;
  if (!dbconv::ParseDateTime(s.s, v)) NotValid(s.s, "date and time");
  return v;
}
// Values of other types become text through dbconv and are stored through SetAsString, so the Size
// cut applies to them too.
void TStringField::SetAsDateTime(double value) { SetAsString(dbconv::DateTimeToText(value)); }
bool TStringField::AsBoolean() const {
  const TFieldSlot& s = Read();
  if (s.null) return false;
  bool v = false;
  if (!ParseBoolean(s.s, v)) NotValid(s.s, "boolean value");
  return v;
}
void TStringField::SetAsBoolean(bool value) { SetAsString(BooleanText(value)); }

QString TMemoField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : s.s;
}

// Memo text has no length limit; empty text is still stored as null.
void TMemoField::SetAsString(const QString& value) {
  TFieldSlot& s = Write();
  if (value.isEmpty())
    s.Clear();
  else
    s.SetText(value);
  Changed();
}

// --- Integers ----------------------------------------------------------------------------------

TIntegerField::TIntegerField(TDataSet* dataset, int index, const TFieldDef& def)
    : TField(dataset, index, def) {
  // ftSmallint limits the field to -32768..32767; ftInteger and any other type get the 32-bit
  // range.
  if (def.DataType == ftSmallint) {
    min_ = std::numeric_limits<int16_t>::min();
    max_ = std::numeric_limits<int16_t>::max();
  } else {
    min_ = std::numeric_limits<int32_t>::min();
    max_ = std::numeric_limits<int32_t>::max();
  }
}

// Every integer write passes through here, and out-of-range values raise before the slot is
// touched.
void TIntegerField::Store(int64_t value) {
  if (value < min_ || value > max_)
    RangeError(dbconv::IntToText(value), dbconv::IntToText(min_), dbconv::IntToText(max_));
  Write().SetInt(value);
  Changed();
}

QString TIntegerField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::IntToText(s.i);
}
void TIntegerField::SetAsString(const QString& value) {
  // Empty text clears the field to null.
  if (value.isEmpty()) return Clear();
  Store(ParseIntOrRaise(value));
}
int TIntegerField::AsInteger() const {
  const TFieldSlot& s = Read();
  return s.null ? 0 : static_cast<int>(s.i);
}
void TIntegerField::SetAsInteger(int value) { Store(value); }
int64_t TIntegerField::AsLargeInt() const {
  const TFieldSlot& s = Read();
  return s.null ? 0 : s.i;
}
void TIntegerField::SetAsLargeInt(int64_t value) { Store(value); }
double TIntegerField::AsFloat() const {
  const TFieldSlot& s = Read();
  return s.null ? 0.0 : static_cast<double>(s.i);
}
// The double is rounded first. On a Smallint field, 40000.4 rounds to 40000 and then fails Store's
// range check, while NaN already fails here and the error shows the float's text.
void TIntegerField::SetAsFloat(double value) {
  int64_t v = 0;
  if (!RoundToInt64(value, v))
    RangeError(dbconv::FloatToText(value), dbconv::IntToText(min_), dbconv::IntToText(max_));
  Store(v);
}

QString TLargeintField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::IntToText(s.i);
}
void TLargeintField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  SetAsLargeInt(ParseIntOrRaise(value));
}
int TLargeintField::AsInteger() const {
  const TFieldSlot& s = Read();
  if (s.null) return 0;
  // Values beyond int range raise a range error instead of being cut to 32 bits.
  if (s.i < std::numeric_limits<int>::min() || s.i > std::numeric_limits<int>::max())
    RangeError(dbconv::IntToText(s.i), dbconv::IntToText(std::numeric_limits<int>::min()),
               dbconv::IntToText(std::numeric_limits<int>::max()));
  return static_cast<int>(s.i);
}
void TLargeintField::SetAsInteger(int value) { SetAsLargeInt(value); }
int64_t TLargeintField::AsLargeInt() const {
  const TFieldSlot& s = Read();
  return s.null ? 0 : s.i;
}
// Any 64-bit value fits, so there is no range check.
void TLargeintField::SetAsLargeInt(int64_t value) {
  Write().SetInt(value);
  Changed();
}
double TLargeintField::AsFloat() const {
  const TFieldSlot& s = Read();
  return s.null ? 0.0 : static_cast<double>(s.i);
}
// Only NaN, infinities and rounded values outside 64 bits raise.
void TLargeintField::SetAsFloat(double value) {
  int64_t v = 0;
  if (!RoundToInt64(value, v))
    RangeError(dbconv::FloatToText(value), dbconv::IntToText(std::numeric_limits<int64_t>::min()),
               dbconv::IntToText(std::numeric_limits<int64_t>::max()));
  SetAsLargeInt(v);
}

// --- Floating point and decimals ---------------------------------------------------------------

QString TFloatField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::FloatToText(s.d);
}
void TFloatField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  SetAsFloat(ParseFloatOrRaise(value));
}
// Rounds half to even through RoundToInt64, so 2.5 reads as 2; results outside int raise
// EConvertError.
int TFloatField::AsInteger() const {
  const TFieldSlot& s = Read();
  if (s.null) return 0;
  int64_t v = 0;
  if (!RoundToInt64(s.d, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    NotValid(dbconv::FloatToText(s.d), "integer value");
  return static_cast<int>(v);
}
void TFloatField::SetAsInteger(int value) { SetAsFloat(value); }
int64_t TFloatField::AsLargeInt() const {
  const TFieldSlot& s = Read();
  if (s.null) return 0;
  int64_t v = 0;
  if (!RoundToInt64(s.d, v)) NotValid(dbconv::FloatToText(s.d), "integer value");
  return v;
}
void TFloatField::SetAsLargeInt(int64_t value) { SetAsFloat(static_cast<double>(value)); }
double TFloatField::AsFloat() const {
  const TFieldSlot& s = Read();
  return s.null ? 0.0 : s.d;
}
void TFloatField::SetAsFloat(double value) {
  Write().SetFloat(value);
  Changed();
}

// Rounds to Size decimal places, halves away from zero through std::round: with Size 2, 3.14159 is
// stored as 3.14. Scales outside 0..15, infinities, NaN and scaled magnitudes of 9e15 or more are
// stored unrounded.
void TBCDField::SetAsFloat(double value) {
  const int scale = Size();
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (std::isfinite(value) && scale >= 0 && scale <= 15) {
    const double f = kPowers[scale];
    const double scaled = value * f;
    // 9e15 lies under 2^53, below which doubles hold every integer, so the rounded scaled value is
    // exact.
    if (std::fabs(scaled) < 9.0e15) value = std::round(scaled) / f;
  }
  TFloatField::SetAsFloat(value);
}
void TBCDField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  SetAsFloat(ParseFloatOrRaise(value));
}
// Integer writes are rounded to the scale like floats.
void TBCDField::SetAsInteger(int value) { SetAsFloat(value); }
void TBCDField::SetAsLargeInt(int64_t value) { SetAsFloat(static_cast<double>(value)); }

// --- Boolean -----------------------------------------------------------------------------------

QString TBooleanField::AsString() const {
  const TFieldSlot& s = Read();
  // The value is stored as 1 or 0 in the integer slot; null reads as empty text and as false.
  return s.null ? QString() : BooleanText(s.i != 0);
}
void TBooleanField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  bool v = false;
  if (!ParseBoolean(value, v)) NotValid(value, "boolean value");
  SetAsBoolean(v);
}
bool TBooleanField::AsBoolean() const {
  const TFieldSlot& s = Read();
  return !s.null && s.i != 0;
}
void TBooleanField::SetAsBoolean(bool value) {
  Write().SetInt(value ? 1 : 0);
  Changed();
}

// --- Dates and times ---------------------------------------------------------------------------

QString TDateTimeField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::DateTimeToText(s.d);
}
void TDateTimeField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  double v = 0;
  if (!dbconv::ParseDateTime(value, v)) NotValid(value, "date and time");
  SetAsDateTime(v);
}
// A date-time read or written as a float is the same raw double.
double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }
double TDateTimeField::AsDateTime() const {
  const TFieldSlot& s = Read();
  return s.null ? 0.0 : s.d;
}
void TDateTimeField::SetAsDateTime(double value) {
  Write().SetFloat(value);
  Changed();
}

QString TDateField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::DateToText(s.d);
}
void TDateField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  double v = 0;
  if (!dbconv::ParseDate(value, v)) NotValid(value, "date");
  SetAsDateTime(v);
}
// Keeps only the day: 45000.75 is stored as 45000.
void TDateField::SetAsDateTime(double value) { TDateTimeField::SetAsDateTime(std::trunc(value)); }

QString TTimeField::AsString() const {
  const TFieldSlot& s = Read();
  return s.null ? QString() : dbconv::TimeToText(s.d);
}
void TTimeField::SetAsString(const QString& value) {
  if (value.isEmpty()) return Clear();
  double v = 0;
  if (!dbconv::ParseTime(value, v)) NotValid(value, "time");
  SetAsDateTime(v);
}
void TTimeField::SetAsDateTime(double value) {
  // Keeps only the time of day: 45000.75 becomes 0.75, and -1.25 becomes 0.25.
  TDateTimeField::SetAsDateTime(std::fabs(value - std::trunc(value)));
}
