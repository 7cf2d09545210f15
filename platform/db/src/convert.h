// Text conversions of field values, by the platform's rules (the locale's decimal separator, short
// date and long time formats). Each Parse* returns false when the text is not a value of its kind.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace dbconv {

// Blanks around the number are allowed; then an optional sign and decimal digits, or "$"/"0x"
// followed by hex digits. The value must fit 64 bits.
bool ParseInt(QStringView text, int64_t& value);
QString IntToText(int64_t value);

// Blanks around, an optional sign, digits with at most one locale decimal separator, an optional
// exponent. No thousands separators.
bool ParseFloat(QStringView text, double& value);
// General format: up to 15 significant digits, the locale's decimal separator, scientific
// notation ("1E20", "1E-5") for very large or small magnitudes.
QString FloatToText(double value);

// TDateTime texts: the locale's short date order (day, month, year in the locale's order, any
// non-digit separator; a two-digit year lies within 50 years of today) and hh:mm[:ss[.zzz]].
bool ParseDate(QStringView text, double& value);
bool ParseTime(QStringView text, double& value);
bool ParseDateTime(QStringView text, double& value);
QString DateToText(double value);
QString TimeToText(double value);
// The date, followed by the time when it is not midnight.
QString DateTimeToText(double value);

}  // namespace dbconv
