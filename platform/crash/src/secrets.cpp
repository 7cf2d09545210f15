// Masking of secrets in report texts.
#include <QMutex>
#include <algorithm>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "crash/crash_reporter.h"

namespace {

constexpr int kMinSecretLength = 3;
const QString kMask = QStringLiteral("****");

QMutex& SecretsMutex() {
  static QMutex mutex;
  return mutex;
}

QStringList& Secrets() {
  static QStringList secrets;
  return secrets;
}

// A parameter whose name says it holds a secret, then "=" or ":", then its value: quoted, in braces
// (ODBC connection strings) or up to the next ";", "&" or line end.
const QRegularExpression& ParameterPattern() {
  static const QRegularExpression re(
      QStringLiteral(R"((\b[A-Za-z0-9_.]*(?:password|passwd|pwd|secret|apikey|api_key|access_token|auth_token))"
                     R"([A-Za-z0-9_]*\s*[=:]\s*))"
                     R"(("[^"\r\n]*"?|'[^'\r\n]*'?|\{[^}\r\n]*\}?|[^;&\r\n]*))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// scheme://user:password@host
const QRegularExpression& UrlPattern() {
  static const QRegularExpression re(QStringLiteral(R"((\b[A-Za-z][A-Za-z0-9+.-]*://[^/\s:@]*:)([^@\s/]+)(@))"));
  return re;
}

bool IsSecretName(const QString& name) {
  // The shell's working-directory variables are no secrets.
  if (name == QLatin1String("PWD") || name == QLatin1String("OLDPWD")) return false;
  static const QRegularExpression re(QStringLiteral("password|passwd|pwd|secret|apikey|api_key|token"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(name).hasMatch();
}

QString MaskValue(const QString& value) {
  if (value.isEmpty()) return value;
  const QChar first = value.front();
  if (first == u'"' || first == u'\'' || first == u'{') {
    const QChar close = first == u'{' ? QChar(u'}') : first;
    return QString(first) + kMask + (value.size() > 1 && value.back() == close ? QString(close) : QString());
  }
  // Keep trailing blanks outside the mask so the layout of the text stays.
  qsizetype end = value.size();
  while (end > 0 && value.at(end - 1).isSpace()) --end;
  if (end == 0) return value;
  return kMask + value.mid(end);
}

}  // namespace

void AddCrashSecret(const QString& value) {
  if (value.size() < kMinSecretLength) return;
  QMutexLocker lock(&SecretsMutex());
  if (!Secrets().contains(value)) Secrets().append(value);
}

QString MaskSecrets(const QString& text) {
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  auto it = ParameterPattern().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart(0) - last);
    out += m.captured(1);
    out += MaskValue(m.captured(2));
    last = m.capturedEnd(0);
  }
  out += QStringView(text).mid(last);

  out.replace(UrlPattern(), QStringLiteral("\\1") + kMask + QStringLiteral("\\3"));

  QStringList values;
  {
    QMutexLocker lock(&SecretsMutex());
    values = Secrets();
  }
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys()) {
    if (!IsSecretName(name)) continue;
    const QString value = env.value(name);
    if (value.size() >= kMinSecretLength) values.append(value);
  }
  // Longest first, so that a secret that contains another is masked whole.
  std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& value : values) out.replace(value, kMask);
  return out;
}
