/*
 * Converts between numbers and text. It parses decimal integers strictly, trims blanks and control
 * characters, and formats floats with the decimal separator of the given settings rather than the
 * C library's locale.
 */
#include <cmath>
#include <cstdio>
#include <limits>

#include "rtl/sysutils.h"

int StrToInt(const QString& s) {
  const auto fail = [&s]() -> int {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
  };
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
    negative = s[i] == QLatin1Char('-');
    ++i;
  }
  // Empty text, blanks only, or a lone sign leaves no digits to read, and fails.
  if (i >= n) return fail();
  qint64 value = 0;
  for (; i < n; ++i) {
    const QChar c = s[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fail();
    value = value * 10 + (c.unicode() - '0');
    // The bound is INT_MAX + 1 so that "-2147483648" still parses; the check after negation then
    // rejects "2147483648". Stopping early also keeps a long run of digits from overflowing
    // qint64.
    if (value > qint64(std::numeric_limits<int>::max()) + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return fail();
  return static_cast<int>(value);
}

int StrToIntDef(const QString& s, int fallback) {
  try {
    return StrToInt(s);
  } catch (const EConvertError&) {
    return fallback;
  }
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString TrimLeft(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i].unicode() <= 32) ++i;
  return s.mid(i);
}

QString TrimRight(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].unicode() <= 32) --n;
  return s.left(n);
}

QString Trim(const QString& s) { return TrimLeft(TrimRight(s)); }
QString UpperCase(const QString& s) { return s.toUpper(); }
QString LowerCase(const QString& s) { return s.toLower(); }

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

QString FloatToStr(double value, const TFormatSettings& settings) {
  // NaN and the infinities get fixed spellings before QString::number can produce its own.
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  QString text = QString::number(value, 'g', 15);  // independent of the C library's locale
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  const auto e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20"
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    bool neg = exponent.startsWith(QLatin1Char('-'));
    if (exponent.startsWith(QLatin1Char('+')) || neg) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
    text = mantissa + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exponent;
  }
  // This runs after the exponent rewrite, so only the mantissa's point is replaced; the exponent
  // never contains one.
  text.replace(QLatin1Char('.'), settings.DecimalSeparator);
  return text;
}
