#include "mail.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace crash {
namespace {

// A mailto link's body is cut to this many characters; the attachment carries the whole report.
constexpr qsizetype kMaxLinkBody = 8000;

QString SettingsFile() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/pendrel/crash.conf");
}

// A desktop mail client is set up when xdg-email exists and something handles mailto: links.
bool HasDesktopMailClient() {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) return false;
  const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (mime.isEmpty()) return false;
  QProcess query;
  query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
  if (!query.waitForFinished(3000)) {
    query.kill();
    query.waitForFinished(1000);
    return false;
  }
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

QString ConfiguredSupportAddress() {
  const QString fromEnv = qEnvironmentVariable("PENDREL_SUPPORT_EMAIL").trimmed();
  if (!fromEnv.isEmpty()) return fromEnv;
  const QString file = SettingsFile();
  if (!QFileInfo::exists(file)) return {};
  const QSettings settings(file, QSettings::IniFormat);
  return settings.value(QStringLiteral("support/address")).toString().trimmed();
}

bool IsValidMailAddress(const QString& address) {
  static const QRegularExpression re(
      QStringLiteral(R"(^[A-Za-z0-9_+.-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*$)"));
  return !address.startsWith(u'-') && re.match(address).hasMatch();
}

TCrashMail MailFor(const QString& address, const TCrashReport& report) {
  TCrashMail mail;
  mail.Address = address;
  mail.Subject = QStringLiteral("Relatório de Situação Atípica");
  mail.Body = report.Text;
  if (!report.ReportFile.isEmpty() && QFileInfo::exists(report.ReportFile)) mail.Attachments << report.ReportFile;
  if (!report.ScreenshotFile.isEmpty() && QFileInfo::exists(report.ScreenshotFile))
    mail.Attachments << report.ScreenshotFile;
  const QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                          "?subject=" + QUrl::toPercentEncoding(mail.Subject) +
                          "&body=" + QUrl::toPercentEncoding(mail.Body.left(kMaxLinkBody));
  mail.MailtoUrl = QUrl::fromEncoded(link, QUrl::StrictMode);
  return mail;
}

bool LaunchMail(const TCrashMail& mail, QString* error) {
  if (HasDesktopMailClient()) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.Subject,
                     QStringLiteral("--body"), mail.Body.left(kMaxLinkBody)};
    for (const QString& file : mail.Attachments) args << QStringLiteral("--attach") << file;
    args << mail.Address;
    if (QProcess::startDetached(QStringLiteral("xdg-email"), args)) return true;
  }
  if (QDesktopServices::openUrl(mail.MailtoUrl)) return true;
  *error = QStringLiteral("Nenhum programa de e-mail pôde ser aberto.");
  return false;
}

}  // namespace crash
