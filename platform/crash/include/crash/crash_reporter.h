// The crash reporter: what happens to an exception that nothing in the program caught.
//
// Installing. A program calls InstallCrashReporter() first thing in main(), before the application
// object and the main form are created. (It is an explicit call, not a static initializer, so that
// linking the library never changes a program or a test behind its back.) From then on every
// exception handed to HandleUnhandledException (rtl/sysutils.h) - the event loop does that for an
// exception that leaves an event handler - is reported:
//
//   1. a report (time, program, exception class and text, call stack, system facts) is written and
//      appended to "bugreport.txt" in the report folder. The file never grows past kBugReportCap
//      bytes: the oldest reports are dropped first. It is (re)written with mode 600.
//   2. "screenshot.png" of the program's visible top-level windows is written beside it (mode 600).
//   3. a modal dialog in Portuguese shows "Situação Atípica encontrado no Sistema", the exception's
//      class and text and the report, with buttons to continue, save the report elsewhere, mail it
//      to the support address and close the program.
//
// No secret reaches a report, the dialog or a mail: MaskSecrets runs over every text.
//
// Settings (none has a built-in value):
//   - report folder: SetCrashReportFolder, else $PENDREL_CRASH_DIR, else the folder of the running
//     program file (/proc/self/exe);
//   - support address: $PENDREL_SUPPORT_EMAIL, else key "support/address" of the INI file
//     $XDG_CONFIG_HOME/pendrel/crash.conf (~/.config when XDG_CONFIG_HOME is unset). Without a valid
//     address the mail button says so and is disabled.
//
// Running without a person (tests, CI): SetCrashAutoAnswer, or $PENDREL_CRASH_AUTO set to
// "continue", "save", "mail" or "close", replaces the modal dialog by that answer. Under the
// "offscreen" and "minimal" Qt platforms, with no answer set, the answer is "continue", since nobody
// could press a button; PENDREL_CRASH_AUTO=dialog shows the dialog there all the same (for tests that
// press its buttons). Without a QApplication there is no dialog and no screenshot. LastCrashReport
// tells what was reported.
//
// Everything here is meant for the GUI thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// The most bytes "bugreport.txt" may hold.
inline constexpr qint64 kBugReportCap = 100000;

// The answer to the dialog.
enum class TCrashAction { caContinue, caSave, caMail, caClose };

// One handled exception, as reported. Every text is already masked.
struct TCrashReport {
  QDateTime Time;
  QString Program;           // the running program file
  QString ExceptionClass;    // "EConvertError"; for other C++ exceptions the demangled type name
  QString ExceptionMessage;  // the exception's text
  QStringList Stack;         // call stack lines, throw site first when it was recorded
  QString Text;              // the whole report as appended to the report file
  QString ReportFile;        // the report file written, or empty when it could not be written
  QString ReportError;       // why it could not be written
  QString ScreenshotFile;    // empty when there was no window to grab or it could not be written
  QString DialogMessage;     // the dialog's headline, "Situação Atípica encontrado no Sistema"
  QString MailButtonText;    // what the mail button says
  bool MailAvailable = false;
  TCrashAction Action = TCrashAction::caContinue;  // the answer taken
  QString ActionResult;      // what the answer did ("" when it did nothing worth telling)
};

// A mail about one report, as handed to the mail launcher.
struct TCrashMail {
  QString Address;
  QString Subject;          // "Relatório de Situação Atípica"
  QString Body;             // the report text
  QStringList Attachments;  // the report file and the screenshot, those that exist
  QUrl MailtoUrl;           // mailto: link with subject and body, for when no mail client is set up
};

// Installs the reporter as the unhandled-exception handler. Calling it again does nothing more.
void InstallCrashReporter();

// Reports one exception, as the installed handler does. Never throws.
void ReportCrash(std::exception_ptr error);

// Report folder override; an empty string returns to the default.
void SetCrashReportFolder(const QString& folder);
QString CrashReportFolder();

// Replaces the dialog by a fixed answer; std::nullopt brings the dialog back.
void SetCrashAutoAnswer(std::optional<TCrashAction> answer);

// Who sends a mail. The default uses xdg-email with the attachments when a desktop mail client is set
// up, and opens the mailto link otherwise. Returns false and sets *error when nothing could be sent.
using TCrashMailLauncher = std::function<bool(const TCrashMail& mail, QString* error)>;
void SetCrashMailLauncher(TCrashMailLauncher launcher);  // empty: the default

// Who picks the file that the save button writes to; returns an empty string for "cancelled".
// The default asks with a file dialog.
using TCrashSaveChooser = std::function<QString(const QString& suggested)>;
void SetCrashSaveChooser(TCrashSaveChooser chooser);  // empty: the default

// The support address in effect, or empty when none (or no valid one) is set.
QString CrashSupportAddress();

// Registers a secret value (a connection's password, say): it is masked wherever it appears in a
// report. Values shorter than three characters are ignored.
void AddCrashSecret(const QString& value);

// Masks the values of password-like parameters ("Password=...", "ISC_PASSWORD=...", "PWD=..." in any
// case, with or without quotes or braces), the password of a URL's user information, the registered
// secrets and the values of password-like environment variables.
QString MaskSecrets(const QString& text);

// Appends one report to a report file so that the file ends up holding at most `cap` bytes, dropping
// whole old reports, oldest first (a report alone longer than `cap` is cut). The file is replaced
// atomically and has mode 600 afterwards. Returns false and sets *error on failure.
bool AppendBugReport(const QString& path, const QByteArray& report, qint64 cap, QString* error);

// The reports handled so far in this process, and the latest one.
int CrashReportCount();
TCrashReport LastCrashReport();
