// The reporter: turns one unhandled exception into a report, a screenshot, a dialog and an answer.
#include "crash/crash_reporter.h"

#include <cxxabi.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "call_stack.h"
#include "crash_dialog.h"
#include "mail.h"
#include "private_file.h"
#include "report_text.h"
#include "rtl/sysutils.h"

namespace {

// Reports inside reports (an exception thrown while the dialog runs its own event loop) are
// reported too, but only so deep.
constexpr int kMaxNesting = 3;

// Process-wide settings and results of the reporter; every field is read and written under mutex.
struct State {
  QMutex mutex;
  QString folder;
  std::optional<TCrashAction> answer;
  TCrashMailLauncher launcher;
  TCrashSaveChooser chooser;
  TCrashReport last;
  int count = 0;
  // How many reports are in progress, counting those started from inside an open dialog.
  int nesting = 0;
  bool installed = false;
};

State& S() {
  static State state;
  return state;
}

QString Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// Rethrows to learn the exception's kind. The framework's Exception gives its class name and
// message, a std::exception gives its demangled type and what(), and anything else gives only its
// type name. A null pointer gives a placeholder class and an empty message.
void Describe(const std::exception_ptr& error, QString* cls, QString* msg) {
  if (!error) {
    *cls = QStringLiteral("(nenhuma exceção)");
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    *cls = e.ClassName();
    *msg = e.Message();
  } catch (const std::exception& e) {
    *cls = Demangle(typeid(e).name());
    *msg = QString::fromLocal8Bit(e.what());
  } catch (...) {
    // Inside catch (...) this still names the thrown type; without one, a placeholder is used.
    const std::type_info* type = abi::__cxa_current_exception_type();
    *cls = type ? Demangle(type->name()) : QStringLiteral("(exceção desconhecida)");
  }
}

std::optional<TCrashAction> ParseAnswer(const QString& text) {
  // Trimmed and case-insensitive; any other word, "dialog" included, gives no answer.
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("continue")) return TCrashAction::caContinue;
  if (t == QLatin1String("save")) return TCrashAction::caSave;
  if (t == QLatin1String("mail")) return TCrashAction::caMail;
  if (t == QLatin1String("close")) return TCrashAction::caClose;
  return std::nullopt;
}

QApplication* WidgetsApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

bool OnGuiThread() {
  return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The program's visible windows, one below the other.
bool WriteScreenshot(const QString& path, QString* error) {
  QList<QImage> shots;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The crash dialog itself, tooltips and popups are left out of the picture.
    if (!w->isVisible() || qobject_cast<crash::CrashDialog*>(w) != nullptr) continue;
    if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    const QImage image = w->grab().toImage();
    if (!image.isNull()) shots << image;
  }
  if (shots.isEmpty()) {
    *error = QStringLiteral("no window to grab");
    return false;
  }
  // Windows are stacked top to bottom on a white sheet as wide as the widest, so 800x600 and
  // 400x300 give 800x900.
  int width = 0, height = 0;
  for (const QImage& i : shots) {
    width = std::max(width, i.width());
    height += i.height();
  }
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter p(&sheet);
    int y = 0;
    for (const QImage& i : shots) {
      p.drawImage(0, y, i);
      y += i.height();
    }
  }
  // The image is encoded in memory first, so the file is written in one call with private
  // permissions.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!sheet.save(&buffer, "PNG")) {
    *error = QStringLiteral("cannot encode the screenshot");
    return false;
  }
  return crash::WritePrivateFile(path, png, error);
}

QString DefaultChoose(const QString& suggested) {
  // Without a QApplication no dialog can be shown, which counts as cancelled.
  if (WidgetsApp() == nullptr) return {};
  return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Salvar relatório"), suggested,
                                      QStringLiteral("Texto (*.txt);;Todos os arquivos (*)"));
}

QString Save(const TCrashReport& report) {
  // The callback is copied out and called after the lock is released, so it may call the setters
  // here, which take the same mutex.
  TCrashSaveChooser chooser;
  {
    QMutexLocker lock(&S().mutex);
    chooser = S().chooser;
  }
  const QString suggested = QDir::homePath() + QStringLiteral("/bugreport.txt");
  const QString target = chooser ? chooser(suggested) : DefaultChoose(suggested);
  if (target.isEmpty()) return QStringLiteral("Gravação cancelada.");
  // Saving onto the report file itself would replace every kept report with this one, so that case
  // only reports success.
  if (!report.ReportFile.isEmpty() &&
      QFileInfo(target).absoluteFilePath() == QFileInfo(report.ReportFile).absoluteFilePath()) {
    return QStringLiteral("Relatório gravado em %1").arg(target);
  }
  QString error;
  if (!crash::WritePrivateFile(target, report.Text.toUtf8(), &error))
    return QStringLiteral("O relatório não pôde ser gravado: %1").arg(error);
  return QStringLiteral("Relatório gravado em %1").arg(target);
}

QString Mail(const TCrashReport& report) {
  // With no valid address, the status repeats the button's explanation.
  if (!report.MailAvailable) return report.MailButtonText;
  TCrashMailLauncher launcher;
  {
    QMutexLocker lock(&S().mutex);
    launcher = S().launcher;
  }
  const TCrashMail mail = crash::MailFor(CrashSupportAddress(), report);
  QString error;
  const bool ok = launcher ? launcher(mail, &error) : crash::LaunchMail(mail, &error);
  if (!ok) return QStringLiteral("O e-mail não pôde ser enviado: %1").arg(error);
  return QStringLiteral("E-mail preparado para %1").arg(mail.Address);
}

[[noreturn]] void CloseProgramNow() {
  std::fflush(nullptr);
  std::exit(1);
}

void CloseProgram() {
  // Leave through the event loop when there is one, so windows and datasets are freed as usual.
  if (QCoreApplication::instance() != nullptr && QThread::currentThread()->loopLevel() > 0) {
    // The caller returns, and the loop ends with exit code 1 once control gets back to it.
    QCoreApplication::exit(1);
    return;
  }
  CloseProgramNow();
}

void Publish(const TCrashReport& report) {
  QMutexLocker lock(&S().mutex);
  // LastCrashReport and CrashReportCount read these.
  S().last = report;
  ++S().count;
}

void Handle(const std::exception_ptr& error) {
  TCrashReport report;
  report.Time = QDateTime::currentDateTime();
  report.Program = crash::ProgramFile();
  Describe(error, &report.ExceptionClass, &report.ExceptionMessage);

  crash::ReportFacts facts;
  facts.time = report.Time;
  facts.program = report.Program;
  facts.exceptionClass = report.ExceptionClass;
  facts.exceptionMessage = report.ExceptionMessage;
  // The throw-site stack is preferred. When none was recorded for this exception, the stack at the
  // handler is used and the report says so.
  facts.stack = crash::ThrowStack(error);
  facts.stackOrigin = QStringLiteral("onde a exceção foi lançada");
  if (facts.stack.isEmpty()) {
    facts.stack = crash::CurrentStack();
    facts.stackOrigin = QStringLiteral("onde a exceção foi tratada");
  }

  // Masking comes after the facts are gathered, and covers every stored text: the fields shown in
  // the dialog, the report text and each stack line.
  report.ExceptionClass = MaskSecrets(report.ExceptionClass);
  report.ExceptionMessage = MaskSecrets(report.ExceptionMessage);
  report.Program = MaskSecrets(report.Program);
  report.Text = MaskSecrets(crash::ReportText(facts));
  for (const QString& frame : facts.stack) report.Stack << MaskSecrets(frame);
  report.DialogMessage = QStringLiteral("Situação Atípica encontrado no Sistema");

  const QString folder = QDir(CrashReportFolder()).absolutePath();  // mail attachments need absolute paths
  const QString reportPath = QDir(folder).filePath(QStringLiteral("bugreport.txt"));
  QString error_text;
  // A failed write still lets the answer or dialog follow, with the reason kept in ReportError.
  if (AppendBugReport(reportPath, report.Text.toUtf8(), kBugReportCap, &error_text)) {
    report.ReportFile = reportPath;
  } else {
    report.ReportError = error_text;
  }

  // Grabbing windows needs widgets and the GUI thread; without both there is no screenshot and,
  // unless an answer is set, the answer is continue.
  const bool gui = WidgetsApp() != nullptr && OnGuiThread();
  if (gui) {
    const QString shot = QDir(folder).filePath(QStringLiteral("screenshot.png"));
    QString shotError;
    if (WriteScreenshot(shot, &shotError)) report.ScreenshotFile = shot;
  }

  const QString configured = crash::ConfiguredSupportAddress();
  // When no mail can be sent, the button text says whether the address is missing or invalid.
  report.MailAvailable = crash::IsValidMailAddress(configured);
  if (report.MailAvailable) {
    report.MailButtonText = QStringLiteral("&Enviar por e-mail");
  } else if (configured.isEmpty()) {
    report.MailButtonText = QStringLiteral("E-mail: endereço de suporte não configurado");
  } else {
    report.MailButtonText = QStringLiteral("E-mail: endereço de suporte inválido");
  }

  // One line goes to stderr in every case, naming the report file or why it was not written.
  std::fprintf(stderr, "%s: %s: %s (%s)\n", qUtf8Printable(report.DialogMessage),
               qUtf8Printable(report.ExceptionClass), qUtf8Printable(report.ExceptionMessage),
               report.ReportFile.isEmpty() ? qUtf8Printable(QStringLiteral("relatório não gravado: ") + report.ReportError)
                                           : qUtf8Printable(report.ReportFile));

  std::optional<TCrashAction> answer;
  {
    QMutexLocker lock(&S().mutex);
    answer = S().answer;
  }
  const QString fromEnv = qEnvironmentVariable("PENDREL_CRASH_AUTO").trimmed().toLower();
  // "dialog" asks for the dialog even where nobody could see it (tests that press its buttons).
  const bool forceDialog = fromEnv == QLatin1String("dialog");
  // Precedence: SetCrashAutoAnswer, then PENDREL_CRASH_AUTO, then continue without a GUI, then
  // continue on the offscreen and minimal platforms unless PENDREL_CRASH_AUTO is "dialog".
  if (!answer) answer = ParseAnswer(fromEnv);
  if (!answer && !gui) answer = TCrashAction::caContinue;
  if (!answer && !forceDialog) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
      answer = TCrashAction::caContinue;
  }

  if (answer) {
    report.Action = *answer;
    if (*answer == TCrashAction::caSave) report.ActionResult = Save(report);
    if (*answer == TCrashAction::caMail) report.ActionResult = Mail(report);
    // Published before closing, so the answer is recorded even when the program ends right after.
    Publish(report);
    if (*answer == TCrashAction::caClose) CloseProgram();
    return;
  }

  // The callbacks reach the dialog through this pointer, which is set once box exists; they only
  // run during exec. report is captured by reference, so each outcome lands in the ActionResult
  // that is later published.
  crash::CrashDialog* dialog = nullptr;
  crash::CrashDialog box(
      report, [&] { dialog->SetStatus(report.ActionResult = Save(report)); },
      [&] { dialog->SetStatus(report.ActionResult = Mail(report)); });
  dialog = &box;
  const int result = box.exec();
  // Any result but kCloseProgram, including closing the window, counts as continue.
  report.Action = result == crash::CrashDialog::kCloseProgram ? TCrashAction::caClose : TCrashAction::caContinue;
  Publish(report);
  if (report.Action == TCrashAction::caClose) CloseProgram();
}

}  // namespace

void InstallCrashReporter() {
  {
    QMutexLocker lock(&S().mutex);
    // Repeated calls stop here; only the first enables throw stacks and sets the handler.
    if (S().installed) return;
    S().installed = true;
  }
  crash::EnableThrowStacks();
  SetUnhandledExceptionHandler([](std::exception_ptr error) { ReportCrash(error); });
}

void ReportCrash(std::exception_ptr error) {
  {
    QMutexLocker lock(&S().mutex);
    // Past kMaxNesting nested reports, the exception is only noted on stderr, after the lock is
    // released.
    if (S().nesting >= kMaxNesting) {
      lock.unlock();
      std::fprintf(stderr, "Situação Atípica durante o relatório de outra; não relatada\n");
      return;
    }
    ++S().nesting;
  }
  // Any exception from handling is swallowed, so ReportCrash never throws.
  try {
    Handle(error);
  } catch (...) {
    std::fprintf(stderr, "Situação Atípica: o relatório falhou\n");
  }
  // The nesting count is lowered on every path that raised it.
  QMutexLocker lock(&S().mutex);
  --S().nesting;
}

void SetCrashReportFolder(const QString& folder) {
  QMutexLocker lock(&S().mutex);
  S().folder = folder;
}

QString CrashReportFolder() {
  {
    QMutexLocker lock(&S().mutex);
    // An empty folder means no override, which is how SetCrashReportFolder("") returns to the
    // default.
    if (!S().folder.isEmpty()) return S().folder;
  }
  // The environment and program-file lookups run outside the lock.
  const QString fromEnv = qEnvironmentVariable("PENDREL_CRASH_DIR");
  if (!fromEnv.isEmpty()) return fromEnv;
  return QFileInfo(crash::ProgramFile()).absolutePath();
}

void SetCrashAutoAnswer(std::optional<TCrashAction> answer) {
  QMutexLocker lock(&S().mutex);
  S().answer = answer;
}

void SetCrashMailLauncher(TCrashMailLauncher launcher) {
  QMutexLocker lock(&S().mutex);
  S().launcher = std::move(launcher);
}

void SetCrashSaveChooser(TCrashSaveChooser chooser) {
  QMutexLocker lock(&S().mutex);
  S().chooser = std::move(chooser);
}

QString CrashSupportAddress() {
  const QString address = crash::ConfiguredSupportAddress();
  // An address that fails validation counts as none.
  return crash::IsValidMailAddress(address) ? address : QString();
}

int CrashReportCount() {
  QMutexLocker lock(&S().mutex);
  return S().count;
}

TCrashReport LastCrashReport() {
  QMutexLocker lock(&S().mutex);
  return S().last;
}
