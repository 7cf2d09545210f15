// Text conversions of field values, by the platform's rules: the decimal separator and long time
// format of FormatSettings(), the locale's short date order. Each Parse* returns false when the text
// is not a value of its kind.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace dbconv {

// As StrToInt reads a number: optional leading blanks, an optional sign, decimal digits and
// nothing else; but the value may use 64 bits.
bool ParseInt(QStringView text, int64_t& value);
QString IntToText(int64_t value);

// Blanks around, an optional sign, digits with at most one locale decimal separator, an optional
// exponent. No thousands separators.
bool ParseFloat(QStringView text, double& value);
// FloatToStr: up to 15 significant digits, exponent form for very large or small magnitudes.
QString FloatToText(double value);

// TDateTime texts: the locale's short date order (day, month, year in the locale's order, any
// non-digit separator; a two-digit year lies within 50 years of today) and hh:mm[:ss[.zzz]].
// Dates are shown in the locale's short date format with a four-digit year, times through
// TimeToStr.
bool ParseDate(QStringView text, double& value);
bool ParseTime(QStringView text, double& value);
bool ParseDateTime(QStringView text, double& value);
QString DateToText(double value);
QString TimeToText(double value);
// The date, followed by the time when it is not midnight.
QString DateTimeToText(double value);

}  // namespace dbconv
