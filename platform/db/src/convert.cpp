/*
 * Converts between text and the values fields hold: whole numbers, doubles and TDateTime values,
 * which are days since 30 December 1899 with the time of day as the fraction. Each public parser
 * takes a QStringView and returns false on text it does not accept, writing its output only on
 * success. Dates are read and written in the locale's short date format with four-digit years, and
 * the decimal separator comes from FormatSettings. Split and Encode move between a TDateTime and a
 * QDate/QTime pair, so every date path shares one epoch and one sign rule.
 */
#include "convert.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "rtl/sysutils.h"

namespace dbconv {
namespace {

// Only space and tab count as blanks; a line break or other white space is left in place and fails
// the parse.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView Trimmed(QStringView t) {
  qsizetype b = 0, e = t.size();
  while (b < e && IsBlank(t[b])) ++b;
  while (e > b && IsBlank(t[e - 1])) --e;
  return t.mid(b, e - b);
}

QChar DecimalSeparator() { return FormatSettings().DecimalSeparator; }

constexpr int64_t kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);

// Day number and milliseconds of a TDateTime; the time of a negative value counts forward from
// its (earlier) midnight as well, so -1.25 is 29 December 1899, 06:00.
// A value beyond about a million years (or not a number) gives an invalid date, shown as "".
void Split(double value, QDate& date, QTime& time) {
  if (!std::isfinite(value) || std::fabs(value) > 4.0e8) {
    date = QDate();
    time = QTime(0, 0);
    return;
  }
  // Worked example: -1.25 gives whole -1, frac 0.25 and ms 21600000, so 29 December 1899 at 06:00.
  // When rounding reaches a full day (0.9999999999 rounds to 86400000 ms), the time wraps to
  // midnight and the day moves one away from zero.
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  int64_t ms = std::llround(frac * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += value < 0 ? -1 : 1;
  }
  date = kEpoch.addDays(static_cast<qint64>(whole));
  time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

double Encode(const QDate& date, const QTime& time) {
  const double days = static_cast<double>(kEpoch.daysTo(date));
  const double frac = static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay;
  // For negative days the fraction is subtracted, mirroring Split: 29 December 1899 06:00 encodes
  // as -1 - 0.25 = -1.25.
  return days < 0 ? days - frac : days + frac;
}

QString ShortDateFormat() {
  QString f = QLocale().dateFormat(QLocale::ShortFormat);
  // A format with a month name, or without a month or day, falls back to a fixed numeric format
  // that Numbers can read back.
  if (f.contains(QStringLiteral("MMM")) || !f.contains(u'M') || !f.contains(u'd'))
    return QStringLiteral("dd/MM/yyyy");
  // Years are shown with four digits.
  QString out;
  // Each run of 'y' becomes "yyyy", so "dd/MM/yy" becomes "dd/MM/yyyy".
  for (qsizetype i = 0; i < f.size();) {
    if (f[i] == u'y') {
      while (i < f.size() && f[i] == u'y') ++i;
      out += QStringLiteral("yyyy");
    } else {
      out += f[i++];
    }
  }
  return out;
}

// The order of day, month and year in the short date format, as 'd', 'M', 'y'.
void DateOrder(char order[3]) {
  const QString f = ShortDateFormat();
  const qsizetype pd = f.indexOf(u'd'), pm = f.indexOf(u'M'), py = f.indexOf(u'y');
  struct P {
    qsizetype pos;
    char c;
  } p[3] = {{pd, 'd'}, {pm, 'M'}, {py, 'y'}};
  // Sorts the three first positions, so "MM/dd/yyyy" gives the order M, d, y.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (p[j].pos < p[i].pos) std::swap(p[i], p[j]);
  for (int i = 0; i < 3; ++i) order[i] = p[i].c;
}

// Reads up to `max` groups of digits separated by single non-digit characters other than blanks.
int Numbers(QStringView t, int values[], int max) {
  // Returns -1 for a leading separator, two separators in a row, a trailing separator, a blank,
  // more than `max` groups, or a group of more than 9 digits (which keeps each value within an
  // int); "12/3/2024" gives 3 values.
  int n = 0;
  qsizetype i = 0;
  while (i < t.size()) {
    if (n == max) return -1;
    if (!t[i].isDigit()) return -1;
    int64_t v = 0;
    int digits = 0;
    while (i < t.size() && t[i].isDigit()) {
      v = v * 10 + t[i].digitValue();
      if (++digits > 9) return -1;
      ++i;
    }
    values[n++] = static_cast<int>(v);
    if (i < t.size()) {
      if (t[i].isDigit() || IsBlank(t[i])) return -1;
      ++i;
      if (i == t.size()) return -1;
    }
  }
  return n;
}

int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  // Within 50 years of the current one.
  const int now = QDate::currentDate().year();
  // With the current year 2025, century is 1900: a year of 30 becomes 1930, which is below 1975,
  // so 2030; 80 becomes 1980. Two-digit years land in 1975..2074.
  int century = (now - 50) / 100 * 100;
  int y = century + year;
  if (y < now - 50) y += 100;
  return y;
}

bool ParseDateOnly(QStringView t, QDate& date) {
  t = Trimmed(t);
  int v[3];
  const int n = Numbers(t, v, 3);
  if (n < 2) return false;
  char order[3];
  DateOrder(order);
  int d = 0, m = 0, y = QDate::currentDate().year();
  int year_digits = 4;
  if (n == 3) {
    // Count the digits of the year group for the two-digit window.
    qsizetype group_start = 0;
    // Numbers drops leading zeros, so the year group's width is measured again on the text:
    // "05/06/07" has a two-digit year and is expanded, while "05/06/0007" keeps year 7.
    int group = 0;
    for (qsizetype i = 0; i <= t.size(); ++i) {
      if (i == t.size() || !t[i].isDigit()) {
        if (order[group] == 'y') year_digits = static_cast<int>(i - group_start);
        ++group;
        group_start = i + 1;
        if (group == 3) break;
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'd')
        d = v[i];
      else if (order[i] == 'M')
        m = v[i];
      else
        y = v[i];
    }
    y = ExpandYear(y, year_digits);
  } else {
    // Two numbers: day and month in the format's order, this year.
    int k = 0;
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'd')
        d = v[k++];
      else if (order[i] == 'M')
        m = v[k++];
    }
  }
  // QDate rejects an impossible day such as 31 February, which makes the parse fail.
  date = QDate(y, m, d);
  return date.isValid();
}

bool ParseTimeOnly(QStringView t, QTime& time) {
  t = Trimmed(t);
  int h = 0, m = 0, s = 0, ms = 0;
  qsizetype i = 0;
  // Reads at most `max_digits` digits, so "123:00" stops after "12" and then fails on the '3'
  // where ':' is required.
  auto number = [&](int max_digits, int& out) {
    int digits = 0;
    out = 0;
    while (i < t.size() && t[i].isDigit() && digits < max_digits) {
      out = out * 10 + t[i].digitValue();
      ++i;
      ++digits;
    }
    return digits > 0;
  };
  if (!number(2, h)) return false;
  if (i == t.size() || t[i] != u':') return false;
  ++i;
  if (!number(2, m)) return false;
  if (i < t.size() && t[i] == u':') {
    ++i;
    if (!number(2, s)) return false;
    if (i < t.size() && (t[i] == u'.' || t[i] == DecimalSeparator())) {
      ++i;
      const qsizetype start = i;
      if (!number(3, ms)) return false;
      // The fraction is scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
      for (qsizetype k = i - start; k < 3; ++k) ms *= 10;
    }
  }
  if (i != t.size()) return false;
  // Out-of-range parts such as hour 24 or minute 60 make QTime invalid.
  time = QTime(h, m, s, ms);
  return time.isValid();
}

}  // namespace

bool ParseInt(QStringView text, int64_t& value) {
  qsizetype i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i == text.size()) return false;
  uint64_t v = 0;
  // A negative number may reach 2^63, whose negation is INT64_MIN; a positive one stops at 2^63 -
  // 1.
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const uint64_t d = c - u'0';
    // This is v * 10 + d <= limit, rearranged so the test itself cannot overflow.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negating in unsigned arithmetic keeps 2^63 from overflowing before the cast.
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

QString IntToText(int64_t value) { return QString::number(value); }

bool ParseFloat(QStringView text, double& value) {
  QStringView t = Trimmed(text);
  // Each accepted character adds at most one byte, so 256 characters plus the terminator fit in
  // buf.
  if (t.isEmpty() || t.size() > 256) return false;
  const QChar sep = DecimalSeparator();
  char buf[260];
  size_t n = 0;
  qsizetype i = 0;
  if (t[i] == u'+' || t[i] == u'-') buf[n++] = static_cast<char>(t[i++].unicode());
  int digits = 0;
  while (i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
    buf[n++] = static_cast<char>(t[i++].unicode());
    ++digits;
  }
  // The locale's separator is copied as '.', so with a comma separator "1,5" becomes "1.5" for
  // strtod.
  if (i < t.size() && t[i] == sep) {
    buf[n++] = '.';
    ++i;
    while (i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
      buf[n++] = static_cast<char>(t[i++].unicode());
      ++digits;
    }
  }
  // Digits on either side of the separator count, so ".5" and "5." are accepted but a lone
  // separator is not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    buf[n++] = 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) buf[n++] = static_cast<char>(t[i++].unicode());
    int exp_digits = 0;
    while (i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
      buf[n++] = static_cast<char>(t[i++].unicode());
      ++exp_digits;
    }
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  buf[n] = 0;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(buf, &end);
  // An overflow to infinity is rejected; an underflow that strtod flags with a finite result is
  // still accepted.
  if (end != buf + n || (errno == ERANGE && std::isinf(v))) return false;
  value = v;
  return true;
}

QString FloatToText(double value) { return FloatToStr(value); }

bool ParseDate(QStringView text, double& value) {
  QDate d;
  if (!ParseDateOnly(text, d)) return false;
  value = Encode(d, QTime(0, 0));
  return true;
}

bool ParseTime(QStringView text, double& value) {
  QTime t;
  if (!ParseTimeOnly(text, t)) return false;
  value = static_cast<double>(t.msecsSinceStartOfDay()) / kMsPerDay;
  return true;
}

bool ParseDateTime(QStringView text, double& value) {
  QStringView t = Trimmed(text);
  // The first space after trimming separates date from time, as in "1/2/2024 10:30"; without one,
  // the time is midnight.
  const qsizetype space = t.indexOf(u' ');
  QDate d;
  QTime tm(0, 0);
  if (space < 0) {
    if (!ParseDateOnly(t, d)) return false;
  } else {
    if (!ParseDateOnly(t.left(space), d) || !ParseTimeOnly(t.mid(space + 1), tm)) return false;
  }
  value = Encode(d, tm);
  return true;
}

QString DateToText(double value) {
  QDate d;
  QTime t;
  Split(value, d, t);
  return d.toString(ShortDateFormat());
}

QString TimeToText(double value) { return TimeToStr(value); }

QString DateTimeToText(double value) {
  QDate d;
  QTime t;
  Split(value, d, t);
  QString out = d.toString(ShortDateFormat());
  // A value of whole days shows only its date. The time text comes from TimeToStr on the full
  // value, not from `t`.
  if (t.msecsSinceStartOfDay() != 0) out += u' ' + TimeToStr(value);
  return out;
}

}  // namespace dbconv
