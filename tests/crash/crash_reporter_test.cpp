/*
 * Drives the crash reporter through HandleUnhandledException, the entry point used for an
 * exception nobody caught. The fixture installs the reporter, points its report folder and config
 * home into a temporary folder, answers automatically with continue, and swaps in a mail launcher
 * that only records mails. TearDown resets each hook and variable. Each test raises an exception
 * and then checks LastCrashReport, the report file, the screenshot or the recorded mails. Together
 * they cover naming of the exception and its class, the stack, the file cap and mode, masking of
 * secret values, the choice of support address, the dialog's widgets and the close action.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>
#include <stdexcept>

#include "crash/crash_reporter.h"
#include "rtl/sysutils.h"

// Outside the anonymous namespace, so that its name is exported and shows in call stacks.
[[gnu::noinline]] void ThrowConvertErrorFromHere() {
  throw EConvertError(QStringLiteral("'abc' is not a valid integer value"));
}

namespace {

// An exception class of the test's own, whose name the reporter must give back exactly as
// declared.
RTL_DECLARE_EXCEPTION(EDatabaseErrorForTest, Exception);

// Throws what `thrower` throws and hands it over the way the event loop does.
template <typename F>
void RaiseUnhandled(F thrower) {
  try {
    thrower();
  } catch (...) {
    // current_exception is called inside the handler, where it captures the thrown object; outside
    // a handler it would return an empty pointer.
    HandleUnhandledException(std::current_exception());
  }
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CrashReporter : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qunsetenv("PENDREL_SUPPORT_EMAIL");
    qunsetenv("PENDREL_CRASH_AUTO");
    // The config home points inside the temporary folder, so the only settings file read is the
    // one a test writes under config/pendrel/crash.conf.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    InstallCrashReporter();
    SetCrashReportFolder(dir_.path());
    // An automatic continue keeps the dialog from blocking; tests that need another action set
    // their own.
    SetCrashAutoAnswer(TCrashAction::caContinue);
    // The launcher records each mail and reports success, so no mail program is started. It
    // captures this, so TearDown must clear it before the fixture and mails_ are destroyed.
    SetCrashMailLauncher([this](const TCrashMail& mail, QString*) {
      mails_.push_back(mail);
      return true;
    });
  }
  // Clears every hook and variable set in SetUp, so the next test starts from the same state.
  void TearDown() override {
    SetCrashAutoAnswer(std::nullopt);
    SetCrashMailLauncher({});
    SetCrashSaveChooser({});
    SetCrashReportFolder({});
    qunsetenv("PENDREL_SUPPORT_EMAIL");
    qunsetenv("PENDREL_CRASH_AUTO");
    qunsetenv("XDG_CONFIG_HOME");
  }
  QString ReportPath() const { return dir_.filePath(QStringLiteral("bugreport.txt")); }
  QString ScreenshotPath() const { return dir_.filePath(QStringLiteral("screenshot.png")); }

  QTemporaryDir dir_;
  std::vector<TCrashMail> mails_;
};

TEST_F(CrashReporter, AnUnhandledExceptionProducesAReport) {
  // The count is compared with its value at the start, because reports from earlier tests in the
  // same process are already counted.
  const int before = CrashReportCount();
  RaiseUnhandled(ThrowConvertErrorFromHere);

  ASSERT_EQ(CrashReportCount(), before + 1);
  const TCrashReport r = LastCrashReport();
  EXPECT_EQ(r.DialogMessage, QStringLiteral("Situação Atípica encontrado no Sistema"));
  EXPECT_EQ(r.ExceptionClass, QStringLiteral("EConvertError"));
  EXPECT_EQ(r.ExceptionMessage, QStringLiteral("'abc' is not a valid integer value"));
  // Program must be the canonical path of the running test binary.
  EXPECT_EQ(r.Program, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  EXPECT_EQ(r.ReportFile, ReportPath());
  EXPECT_EQ(r.Action, TCrashAction::caContinue);

  // The throw site leads the call stack, though the stack had unwound before the report.
  ASSERT_FALSE(r.Stack.isEmpty());
  EXPECT_TRUE(r.Stack.front().contains(QStringLiteral("ThrowConvertErrorFromHere()"))) << r.Text.toStdString();
  EXPECT_TRUE(r.Text.contains(QStringLiteral("onde a exceção foi lançada")));

  const QString file = QString::fromUtf8(ReadAll(ReportPath()));
  // The file holds exactly the report text, because the folder starts empty in every test.
  EXPECT_EQ(file, r.Text);
  for (const QString& part : {QStringLiteral("=== Relatório de Situação Atípica ==="), QStringLiteral("EConvertError"),
                              QStringLiteral("'abc' is not a valid integer value"), r.Program,
                              QStringLiteral("sistema"), QStringLiteral("memória"), QStringLiteral("Qt")}) {
    EXPECT_TRUE(file.contains(part)) << part.toStdString();
  }
  EXPECT_EQ(Mode(ReportPath()), 0600u);

  // A second report is appended after the first.
  RaiseUnhandled(ThrowConvertErrorFromHere);
  // Two markers mean the second report was appended after the first rather than written over it.
  EXPECT_EQ(QString::fromUtf8(ReadAll(ReportPath())).count(QStringLiteral("=== Relatório de Situação Atípica ===")), 2);
}

TEST_F(CrashReporter, NamesTheClassAndTextOfAnyException) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    QString cls;
    QString message;
  };
  // The cases cover a class declared through the macro, a standard exception and a thrown int. For
  // the int the message is empty and only the type name shows.
  const Case cases[] = {
      {"declared exception class", [] { throw EDatabaseErrorForTest(QStringLiteral("tabela ocupada")); },
       QStringLiteral("EDatabaseErrorForTest"), QStringLiteral("tabela ocupada")},
      {"standard exception", [] { throw std::runtime_error("disk on fire"); }, QStringLiteral("std::runtime_error"),
       QStringLiteral("disk on fire")},
      {"not an exception class", [] { throw 42; }, QStringLiteral("int"), QString()},
  };
  for (const Case& c : cases) {
    RaiseUnhandled(c.thrower);
    const TCrashReport r = LastCrashReport();
    EXPECT_EQ(r.ExceptionClass, c.cls) << c.name;
    EXPECT_EQ(r.ExceptionMessage, c.message) << c.name;
    EXPECT_TRUE(r.Text.contains(c.cls)) << c.name;
  }
  // A null exception_ptr still produces a report, with a placeholder in place of the class name.
  HandleUnhandledException(std::exception_ptr());
  EXPECT_EQ(LastCrashReport().ExceptionClass, QStringLiteral("(nenhuma exceção)"));
}

TEST_F(CrashReporter, KeepsTheReportFileUnderTheCap) {
  QByteArray old;
  // 60 old reports of a little over 1950 bytes make roughly 120000 bytes. The file is group and
  // world readable, so the test can see the mode tightened to 0600.
  for (int i = 0; i < 60; ++i) {
    old += "=== Relatório de Situação Atípica === old-" + QByteArray::number(i) + "\n" + QByteArray(1950, 'x') + "\n";
  }
  {
    QFile f(ReportPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  // Three reports are appended one after another. Each append drops the oldest reports only as far
  // as needed, so old-59 survives, old-0 goes, and all three new messages are present.
  for (int i = 0; i < 3; ++i) RaiseUnhandled(ThrowConvertErrorFromHere);

  const QByteArray now = ReadAll(ReportPath());
  EXPECT_LE(now.size(), kBugReportCap);
  EXPECT_GT(now.size(), kBugReportCap - 4000);  // only as much dropped as needed
  EXPECT_EQ(Mode(ReportPath()), 0600u);
  EXPECT_FALSE(now.contains("old-0\n"));
  EXPECT_TRUE(now.contains("old-59\n"));
  EXPECT_EQ(now.count("'abc' is not a valid integer value"), 3);
  EXPECT_TRUE(now.startsWith("=== Relatório de Situação Atípica === old-"));
}

TEST_F(CrashReporter, NoSecretReachesTheReportTheFileOrTheMail) {
  qputenv("PENDREL_SUPPORT_EMAIL", "suporte@example.com");
  // A string registered with AddCrashSecret must be masked too, besides the password values in
  // connection-string form.
  AddCrashSecret(QStringLiteral("registered-secret"));
  SetCrashAutoAnswer(TCrashAction::caMail);
  RaiseUnhandled([] {
    throw EDatabaseErrorForTest(
        QStringLiteral("cannot connect: Database=teste.fdb;User_Name=SYSDBA;Password=masterkey\n"
                       "ISC_PASSWORD=envsecret, PWD=odbcsecret; also registered-secret"));
  });
  const TCrashReport r = LastCrashReport();
  ASSERT_EQ(mails_.size(), 1u);
  // Joins the text, the message, the file, the mail body and the decoded mailto URL, so one search
  // covers every place a secret could reach.
  const QString everything = r.Text + r.ExceptionMessage + QString::fromUtf8(ReadAll(ReportPath())) +
                             mails_[0].Body + QUrl::fromPercentEncoding(mails_[0].MailtoUrl.toEncoded());
  for (const char* secret : {"masterkey", "envsecret", "odbcsecret", "registered-secret"}) {
    EXPECT_FALSE(everything.contains(QString::fromUtf8(secret))) << secret;
  }
  // The user name stays visible; only the password value is replaced with asterisks.
  EXPECT_TRUE(r.ExceptionMessage.contains(QStringLiteral("User_Name=SYSDBA;Password=****")));
}

TEST_F(CrashReporter, TakesAScreenshotOfTheProgramWindows) {
  // The window is filled with one known colour, so the pixel at (110, 60), the centre of the
  // 220×120 window, must have that colour in the screenshot.
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0, 128, 255));
  window.setPalette(palette);
  window.resize(220, 120);
  window.show();
  RaiseUnhandled(ThrowConvertErrorFromHere);

  EXPECT_EQ(LastCrashReport().ScreenshotFile, ScreenshotPath());
  const QImage shot(ScreenshotPath());
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 220);
  EXPECT_GE(shot.height(), 120);
  EXPECT_EQ(QColor(shot.pixel(110, 60)), QColor(0, 128, 255));
  EXPECT_EQ(Mode(ScreenshotPath()), 0600u);
}

TEST_F(CrashReporter, MailsTheReportAndScreenshotToTheSupportAddress) {
  qputenv("PENDREL_SUPPORT_EMAIL", "suporte@example.com");
  SetCrashAutoAnswer(TCrashAction::caMail);
  QWidget window;
  window.resize(50, 50);
  window.show();
  RaiseUnhandled([] { throw Exception(QStringLiteral("a & b = c?")); });

  // One mail goes to the support address with the report and the screenshot attached in that
  // order, and its body equals the report text. The message contains '&', '=' and '?', so the
  // mailto body must be encoded for it to survive decoding whole.
  ASSERT_EQ(mails_.size(), 1u);
  const TCrashMail& m = mails_[0];
  EXPECT_EQ(m.Address, QStringLiteral("suporte@example.com"));
  EXPECT_EQ(m.Subject, QStringLiteral("Relatório de Situação Atípica"));
  EXPECT_EQ(m.Attachments, QStringList({ReportPath(), ScreenshotPath()}));
  EXPECT_EQ(m.Body, LastCrashReport().Text);
  EXPECT_EQ(m.MailtoUrl.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(m.MailtoUrl.path(), QStringLiteral("suporte@example.com"));
  const QUrlQuery query(m.MailtoUrl);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), m.Subject);
  EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("a & b = c?")));
  EXPECT_TRUE(LastCrashReport().MailAvailable);
  EXPECT_TRUE(LastCrashReport().ActionResult.contains(QStringLiteral("suporte@example.com")));
}

TEST_F(CrashReporter, WithoutAValidSupportAddressTheMailButtonSaysSo) {
  struct Case {
    const char* name;
    const char* env;       // PENDREL_SUPPORT_EMAIL, or nullptr
    const char* settings;  // support/address in the settings file, or nullptr
    bool available;
    const char* button;
  };
  // The cases are: no address; addresses rejected for starting with '-', for carrying a query
  // part, or for holding two addresses; a valid address from the settings file; and the
  // environment variable winning over the file. A rejected or missing address puts the reason in
  // the button text, and no mail is sent.
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, false, "não configurado"},
      {"option-like address", "-oProxyCommand=x@y.com", nullptr, false, "inválido"},
      {"address with extra headers", "a@example.com?cc=other@example.com", nullptr, false, "inválido"},
      {"two addresses", "a@example.com b@example.com", nullptr, false, "inválido"},
      {"settings file", nullptr, "suporte@example.com", true, "&Enviar por e-mail"},
      {"environment wins", "env@example.com", "file@example.com", true, "&Enviar por e-mail"},
  };
  SetCrashAutoAnswer(TCrashAction::caMail);
  for (const Case& c : cases) {
    mails_.clear();
    if (c.env) {
      qputenv("PENDREL_SUPPORT_EMAIL", c.env);
    } else {
      qunsetenv("PENDREL_SUPPORT_EMAIL");
    }
    const QString conf = dir_.filePath(QStringLiteral("config/pendrel/crash.conf"));
    // The settings file is removed each round, so a value from an earlier case does not carry
    // over.
    QFile::remove(conf);
    if (c.settings) {
      QSettings s(conf, QSettings::IniFormat);
      s.setValue(QStringLiteral("support/address"), QString::fromUtf8(c.settings));
    }
    RaiseUnhandled(ThrowConvertErrorFromHere);
    const TCrashReport r = LastCrashReport();
    EXPECT_EQ(r.MailAvailable, c.available) << c.name;
    EXPECT_TRUE(r.MailButtonText.contains(QString::fromUtf8(c.button))) << c.name << ": " << r.MailButtonText.toStdString();
    EXPECT_EQ(mails_.size(), c.available ? 1u : 0u) << c.name;
    if (c.available) {
      EXPECT_EQ(mails_[0].Address, QString::fromUtf8(c.env ? c.env : c.settings)) << c.name;
    } else {
      EXPECT_EQ(r.ActionResult, r.MailButtonText) << c.name;
    }
  }
}

TEST_F(CrashReporter, TheDialogShowsTheReportAndItsButtonsWork) {
  // The dialog setting in the environment, with no automatic answer, makes the reporter show its
  // modal dialog.
  qputenv("PENDREL_CRASH_AUTO", "dialog");
  SetCrashAutoAnswer(std::nullopt);
  const QString copy = dir_.filePath(QStringLiteral("copia.txt"));
  // The save chooser returns a fixed path without asking, and checks that the suggested name ends
  // in bugreport.txt.
  SetCrashSaveChooser([copy](const QString& suggested) {
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/bugreport.txt")));
    return copy;
  });

  struct Seen {
    bool found = false;
    QString headline, exception, mailText, status;
    bool mailEnabled = true;
  } seen;
  // Runs once the modal dialog's event loop is running. It reads the labels and the mail button by
  // object name, clicks save, reads the status, then clicks continue, which closes the dialog and
  // lets the report call return.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    seen.found = true;
    seen.headline = dialog->findChild<QLabel*>(QStringLiteral("headline"))->text();
    seen.exception = dialog->findChild<QLabel*>(QStringLiteral("exception"))->text();
    auto* mail = dialog->findChild<QPushButton*>(QStringLiteral("mailButton"));
    seen.mailText = mail->text();
    seen.mailEnabled = mail->isEnabled();
    dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    seen.status = dialog->findChild<QLabel*>(QStringLiteral("status"))->text();
    dialog->findChild<QPushButton*>(QStringLiteral("continueButton"))->click();
  });
  // Should the dialog not come up as expected, do not hang the test run.
  QTimer::singleShot(10000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  RaiseUnhandled(ThrowConvertErrorFromHere);

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.headline, QStringLiteral("Situação Atípica encontrado no Sistema"));
  EXPECT_EQ(seen.exception, QStringLiteral("EConvertError: 'abc' is not a valid integer value"));
  // The fixture sets no support address, so the mail button is disabled.
  EXPECT_FALSE(seen.mailEnabled);
  EXPECT_TRUE(seen.mailText.contains(QStringLiteral("não configurado")));
  EXPECT_EQ(seen.status, QStringLiteral("Relatório gravado em %1").arg(copy));
  EXPECT_EQ(QString::fromUtf8(ReadAll(copy)), LastCrashReport().Text);
  EXPECT_EQ(Mode(copy), 0600u);
  EXPECT_EQ(LastCrashReport().Action, TCrashAction::caContinue);
}

TEST_F(CrashReporter, CloseEndsTheEventLoopWithAFailure) {
  // Choosing close inside a running event loop ends that loop with exit code 1, rather than ending
  // the process.
  SetCrashAutoAnswer(TCrashAction::caClose);
  QTimer::singleShot(0, [] { RaiseUnhandled(ThrowConvertErrorFromHere); });
  EXPECT_EQ(QApplication::exec(), 1);
  EXPECT_EQ(LastCrashReport().Action, TCrashAction::caClose);
}

TEST_F(CrashReporter, CloseOutsideTheEventLoopEndsTheProgram) {
  // The threadsafe style runs the test binary again for the child process, so the child starts
  // from a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must exit with code 1 and print the dialog headline on its standard error.
  EXPECT_EXIT(
      {
        // The child leaves through exit(), which frees no temporary folder: report into none.
        dir_.remove();
        SetCrashAutoAnswer(TCrashAction::caClose);
        RaiseUnhandled(ThrowConvertErrorFromHere);
      },
      testing::ExitedWithCode(1), "Situação Atípica encontrado no Sistema");
}

}  // namespace
