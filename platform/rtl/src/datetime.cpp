/*
 * Builds time settings from the C library's locale data, formats times of day with them, and reads
 * the clocks. FromLocale takes the locale's time format, AM/PM strings and radix character.
 * FromPosixTimeFormat turns that format into the platform notation and derives the separator and
 * the short format from it. FormatTime then walks the notation over the parts that DecodeTime
 * extracts, and GetTickCount reads a boot-time clock unless a test has installed its own source.
 */
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <QDateTime>
#include <cmath>
#include <mutex>

#include "rtl/sysutils.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

// Turns a C-library time format into the platform's notation.
QString FromPosix(const QString& posix, bool* twelve_hour) {
  QString out;
  bool ampm = false;
  for (qsizetype i = 0; i < posix.size(); ++i) {
    const QChar c = posix[i];
    // Ordinary characters are copied, and so is a '%' at the very end. Letters and apostrophes are
    // put in quotes so FormatTime does not take them for h, n, s, z or ampm codes.
    if (c != QLatin1Char('%') || i + 1 >= posix.size()) {
      if (c == QLatin1Char('\'') || c.isLetter()) {
        out += QLatin1Char('"') + QString(c) + QLatin1Char('"');
      } else {
        out += c;
      }
      continue;
    }
    QChar f = posix[++i];
    // Skips modifiers, so "%-I" or "%OH" format like the plain specifier.
    while ((f == QLatin1Char('E') || f == QLatin1Char('O') || f == QLatin1Char('-') ||
            f == QLatin1Char('_') || f == QLatin1Char('0')) &&
           i + 1 < posix.size())
      f = posix[++i];
    // Example: "%I:%M:%S %p" becomes "hh:nn:ss ampm" and sets twelve_hour.
    switch (f.unicode()) {
      case 'H':
        out += QStringLiteral("hh");
        break;
      case 'k':
        out += QStringLiteral("h");
        break;
      case 'I':
        out += QStringLiteral("hh");
        ampm = true;
        break;
      case 'l':
        out += QStringLiteral("h");
        ampm = true;
        break;
      case 'M':
        out += QStringLiteral("nn");
        break;
      case 'S':
        out += QStringLiteral("ss");
        break;
      case 'p':
      case 'P':
        out += QStringLiteral("ampm");
        ampm = true;
        break;
      case 'T':
        out += QStringLiteral("hh:nn:ss");
        break;
      case 'R':
        out += QStringLiteral("hh:nn");
        break;
      case 'r':
        out += QStringLiteral("hh:nn:ss ampm");
        ampm = true;
        break;
      case '%':
        out += QLatin1Char('%');
        break;
      case 'n':
      case 't':
        out += QLatin1Char(' ');
        break;
      default:
        break;  // zone names and the like have no counterpart
    }
  }
  if (twelve_hour) *twelve_hour = ampm;
  // Trimming removes the blank left behind when a specifier with no counterpart, such as a
  // trailing zone name, is dropped.
  return out.trimmed();
}

QChar SeparatorOf(const QString& format) {
  for (QChar c : format)
    if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('"')) return c;
  return QLatin1Char(':');
}

std::function<uint64_t()>& TickSource() {
  static std::function<uint64_t()> source;
  return source;
}

}  // namespace

TFormatSettings TFormatSettings::FromPosixTimeFormat(const QString& posix_format, const QString& am,
                                                     const QString& pm, QChar decimal_separator) {
  TFormatSettings s;
  bool ampm = false;
  s.LongTimeFormat = FromPosix(posix_format, &ampm);
  s.TimeSeparator = SeparatorOf(s.LongTimeFormat);
  // The short format is the long one without seconds.
  QString shortf = s.LongTimeFormat;
  const auto sec = shortf.indexOf(QStringLiteral("ss"));
  // Removes "ss" together with the character before it, so "hh:nn:ss ampm" becomes "hh:nn ampm". A
  // format that begins with "ss" keeps its seconds.
  if (sec > 0) shortf.remove(sec - 1, 3);
  s.ShortTimeFormat = shortf;
  // A 12-hour format whose locale gives no AM/PM strings still needs markers, so "AM" and "PM" are
  // used. A 24-hour format keeps whatever the locale gave.
  s.TimeAMString = am.isEmpty() && ampm ? QStringLiteral("AM") : am;
  s.TimePMString = pm.isEmpty() && ampm ? QStringLiteral("PM") : pm;
  s.DecimalSeparator = decimal_separator;
  return s;
}

TFormatSettings TFormatSettings::FromLocale(const QString& name) {
  const QByteArray n = name.toLocal8Bit();
  locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, n.constData(), static_cast<locale_t>(nullptr));
  // An unknown locale name falls back to "C". If that cannot be created either, the built-in
  // defaults are returned.
  if (!loc) loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (!loc) return TFormatSettings();
  const QString fmt = QString::fromLocal8Bit(nl_langinfo_l(T_FMT, loc));
  const QString am = QString::fromLocal8Bit(nl_langinfo_l(AM_STR, loc));
  const QString pm = QString::fromLocal8Bit(nl_langinfo_l(PM_STR, loc));
  const QString dec = QString::fromLocal8Bit(nl_langinfo_l(RADIXCHAR, loc));
  freelocale(loc);
  return FromPosixTimeFormat(fmt, am, pm, dec.isEmpty() ? QLatin1Char('.') : dec[0]);
}

TFormatSettings& FormatSettings() {
  // Initialised on the first call from the environment's locale; later changes to the environment
  // are not seen.
  static TFormatSettings settings = TFormatSettings::FromLocale(QString());
  return settings;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  // Example: EncodeTime(12, 0, 0, 0) is 43200000 / 86400000 = 0.5. Parts are not range-checked, so
  // 25 hours gives a value above 1.
  return ((hour * 60.0 + min) * 60.0 + sec) * 1000.0 / kMsPerDay + msec / kMsPerDay;
}

void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec) {
  double frac = std::fabs(t - std::trunc(t));
  // Only the size of the fraction counts, so -1.25 decodes as 06:00:00.000. The modulo turns a
  // value that rounds up to a whole day, such as 0.9999999999, into 00:00:00.000.
  auto ms = static_cast<long long>(std::llround(frac * kMsPerDay)) % 86400000LL;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

TDateTime Time() {
  const QTime t = QTime::currentTime();
  return t.msecsSinceStartOfDay() / kMsPerDay;
}

TDateTime Date() {
  static const QDate epoch(1899, 12, 30);
  return static_cast<double>(epoch.daysTo(QDate::currentDate()));
}

TDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  static const QDate epoch(1899, 12, 30);
  return static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / kMsPerDay;
}

QString FormatTime(const QString& format, TDateTime t, const TFormatSettings& settings) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  // Once either marker appears anywhere in the format, every hour code in it uses 12-hour form.
  const bool twelve = format.contains(QStringLiteral("ampm"), Qt::CaseInsensitive) ||
                      format.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive);
  int hh = h;
  if (twelve) {
    hh = h % 12;
    // Hour 0 shows as 12 AM and hour 12 as 12 PM.
    if (hh == 0) hh = 12;
  }
  QString out;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    const QChar lc = c.toLower();
    auto run = [&](QChar ch) {
      qsizetype j = i;
      while (j < format.size() && format[j].toLower() == ch) ++j;
      return j - i;
    };
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const auto end = format.indexOf(c, i + 1);
      const qsizetype stop = end < 0 ? format.size() : end;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
    } else if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
      out += h < 12 ? settings.TimeAMString : settings.TimePMString;
      i += 4;
    } else if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      // Unlike "ampm", this marker ignores the settings and always writes lowercase "am" or "pm".
      out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
      i += 5;
    } else if (lc == QLatin1Char('h')) {
      const auto n = run(lc);
      // One letter gives no padding; two or more give two digits. Hour 7 prints "7" for "h" and
      // "07" for "hh" or "hhh".
      out += QStringLiteral("%1").arg(hh, n >= 2 ? 2 : 1, 10, QLatin1Char('0'));
      i += n;
    } else if (lc == QLatin1Char('n')) {
      const auto n = run(lc);
      out += QStringLiteral("%1").arg(m, n >= 2 ? 2 : 1, 10, QLatin1Char('0'));
      i += n;
    } else if (lc == QLatin1Char('s')) {
      const auto n = run(lc);
      out += QStringLiteral("%1").arg(s, n >= 2 ? 2 : 1, 10, QLatin1Char('0'));
      i += n;
    } else if (lc == QLatin1Char('z')) {
      const auto n = run(lc);
      // Milliseconds are padded to three digits only for three or more letters, so "zz" prints 5
      // as "5".
      out += QStringLiteral("%1").arg(ms, n >= 3 ? 3 : 1, 10, QLatin1Char('0'));
      i += n;
    } else if (c == QLatin1Char(':')) {
      out += settings.TimeSeparator;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

QString TimeToStr(TDateTime t) { return TimeToStr(t, FormatSettings()); }

QString TimeToStr(TDateTime t, const TFormatSettings& settings) {
  return FormatTime(settings.LongTimeFormat, t, settings);
}

uint32_t GetTickCount() {
  // A test source's milliseconds are cut to 32 bits here, so they wrap like the system counter.
  if (TickSource()) return static_cast<uint32_t>(TickSource()());
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);  // since the system started, sleep included
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SetTickCountSource(std::function<uint64_t()> source) { TickSource() = std::move(source); }
