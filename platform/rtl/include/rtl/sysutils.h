// Exceptions as the programs know them. Every platform error reaches the programs as one of these;
// the crash reporter shows ClassName() and Message().
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  ~Exception() override = default;

  const QString& Message() const { return message_; }
  void SetMessage(const QString& message) {
    message_ = message;
    utf8_ = message_.toUtf8();
  }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Declares an exception class `Name` derived from `Base`, reporting "Name" as its class name.
#define RTL_DECLARE_EXCEPTION(Name, Base)                                \
  class Name : public Base {                                             \
   public:                                                               \
    using Base::Base;                                                    \
    QString ClassName() const override { return QStringLiteral(#Name); } \
  }

RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EInOutError, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RTL_DECLARE_EXCEPTION(EComponentError, Exception);
RTL_DECLARE_EXCEPTION(EReadError, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);
RTL_DECLARE_EXCEPTION(EFilerError, Exception);
RTL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
RTL_DECLARE_EXCEPTION(EParserError, EReadError);

#include <exception>
#include <functional>

// What happens to an exception that leaves an event handler. The event loop catches it and calls
// HandleUnhandledException; the crash reporter installs its handler when the program starts. Without
// one, the exception's class and message go to stderr and the program goes on.
using TUnhandledExceptionHandler = std::function<void(std::exception_ptr)>;
void SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler);
void HandleUnhandledException(std::exception_ptr error);

#include <QStringList>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Conversions

// A signed 32-bit integer: optional blanks (space or tab), an optional sign, then decimal digits and
// nothing else. Anything else, or a value out of range, raises EConvertError
// "'<text>' is not a valid integer value".
int StrToInt(const QString& s);
// Like StrToInt, but returns `fallback` where StrToInt would raise.
int StrToIntDef(const QString& s, int fallback);
QString IntToStr(qint64 value);
// Removes every character of code 32 or less at both ends.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);

// ---------------------------------------------------------------------------------------------
// Format settings, taken from the user's locale (LC_NUMERIC, LC_TIME) when the program starts.

struct TFormatSettings {
  QChar DecimalSeparator = '.';
  QChar TimeSeparator = ':';
  // Time format in the platform's notation: h/hh hours, n/nn minutes, s/ss seconds, z/zzz
  // milliseconds, "ampm" or "am/pm" the AM/PM marker (which also switches hours to 12-hour form),
  // ':' the time separator, text in quotes literal.
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");

  // Settings of the named locale ("pt_BR.UTF-8"; "" for the environment's). A locale that is not
  // installed gives the "C" settings.
  static TFormatSettings FromLocale(const QString& name);
  // Settings from a C-library time format ("%H:%M:%S", "%I:%M:%S %p", "%r", "%T") and AM/PM strings.
  static TFormatSettings FromPosixTimeFormat(const QString& posix_format, const QString& am,
                                             const QString& pm, QChar decimal_separator = '.');
};

// The settings every routine below uses; a test may replace them.
TFormatSettings& FormatSettings();

// At most 15 significant digits, the decimal separator of FormatSettings; exponent form ("1E20",
// "1.5E-7") outside the range where fixed notation stays within 15 digits.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// ---------------------------------------------------------------------------------------------
// Date and time. TDateTime counts days since 1899-12-30; the fraction is the time of day.

using TDateTime = double;

// The local time of day to the millisecond, as a fraction of a day.
TDateTime Time();
TDateTime Date();
TDateTime Now();
// Hours, minutes, seconds and milliseconds as a fraction of a day.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec);
// The time part of `t` through LongTimeFormat. The time is rounded to the millisecond; a negative
// value shows its magnitude's time of day.
QString TimeToStr(TDateTime t);
QString TimeToStr(TDateTime t, const TFormatSettings& settings);
// `format` in the notation of TFormatSettings::LongTimeFormat.
QString FormatTime(const QString& format, TDateTime t, const TFormatSettings& settings);

// Milliseconds since the system started, as an unsigned 32-bit number that wraps to 0 after 2^32
// milliseconds. Elapsed times are `later - earlier` in uint32_t arithmetic.
uint32_t GetTickCount();
// Replaces the counter's source (milliseconds, truncated to 32 bits) for tests; an empty function
// restores the system's counter.
void SetTickCountSource(std::function<uint64_t()> source);

// ---------------------------------------------------------------------------------------------
// The running program and files

// The absolute path of the running program file.
QString ProgramFileName();
// Its folder, ending in a path separator.
QString ProgramFolder();
// Makes ProgramFileName return `path` (tests: put the "program" in a scratch folder); an empty
// path restores the real one.
void SetProgramFileName(const QString& path);
// ParamStr(0) is the program file; ParamStr(n) the n-th command-line argument or "".
QString ParamStr(int index);
int ParamCount();

// The folder part of `path`, including its final separator ("" when there is none).
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
QString IncludeTrailingPathDelimiter(const QString& path);

// Looks the last part of `path` up in its folder without regard to case, as the Windows file system
// does: an exact match first, else the first entry whose name equals it ignoring case. Returns the
// existing path, or "" when there is none. The folder part itself is taken as given.
QString FindFileCaseInsensitive(const QString& path);
// True when a regular file (not a folder) is found that way.
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
// Deletes the file found that way; false when there is none or it cannot be removed.
bool DeleteFile(const QString& path);
