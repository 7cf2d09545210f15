#include "report_text.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QtGlobal>

namespace crash {
namespace {

constexpr int kLabelWidth = 20;

QString Line(const QString& label, const QString& value) {
  // Lines after the first are indented, so that no line of a value can look like a marker.
  QString indented = value;
  indented.replace(u'\n', QStringLiteral("\n") + QString(kLabelWidth + 2, u' '));
  return label.leftJustified(kLabelWidth) + QStringLiteral(": ") + indented + u'\n';
}

// The values of the given keys in /proc/self/status ("VmRSS:  1234 kB").
QString ProcStatus(const QStringList& keys) {
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList found;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    for (const QString& key : keys) {
      if (line.startsWith(key + u':')) found << key + u' ' + line.mid(key.size() + 1).simplified();
    }
  }
  return found.join(QStringLiteral(", "));
}

QString Uptime() {
  QFile file(QStringLiteral("/proc/self/stat"));
  QFile up(QStringLiteral("/proc/uptime"));
  if (!file.open(QIODevice::ReadOnly) || !up.open(QIODevice::ReadOnly)) return {};
  const QByteArray stat = file.readAll();
  const qsizetype paren = stat.lastIndexOf(')');
  if (paren < 0) return {};
  const QList<QByteArray> fields = stat.mid(paren + 2).split(' ');
  // Field 22 of the whole line, the start time in clock ticks, is field 20 after the name.
  if (fields.size() < 20) return {};
  const double start = fields.at(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
  const double now = up.readAll().split(' ').value(0).toDouble();
  return QString::number(now - start, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

QByteArray ReportMarker() { return QByteArrayLiteral("=== Relatório de Situação Atípica ==="); }

QString ProgramFile() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
}

QString ReportText(const ReportFacts& f) {
  QString t = QString::fromUtf8(ReportMarker()) + u' ' + f.time.toString(Qt::ISODateWithMs) + u'\n';
  t += Line(QStringLiteral("data/hora"), f.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")));
  t += Line(QStringLiteral("programa"), f.program);
  t += Line(QStringLiteral("processo"), QString::number(QCoreApplication::applicationPid()));
  t += Line(QStringLiteral("classe"), f.exceptionClass);
  t += Line(QStringLiteral("mensagem"), f.exceptionMessage);
  t += Line(QStringLiteral("sistema"), QStringLiteral("%1; %2 %3; %4")
                                            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                                 QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture()));
  t += Line(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
  t += Line(QStringLiteral("processadores"), QString::number(QThread::idealThreadCount()));
  t += Line(QStringLiteral("memória"), ProcStatus({QStringLiteral("VmRSS"), QStringLiteral("VmPeak")}));
  t += Line(QStringLiteral("tempo de execução"), Uptime());
  t += Line(QStringLiteral("pilha de chamadas"),
            f.stack.isEmpty() ? QStringLiteral("(não disponível)") : f.stackOrigin);
  for (const QString& frame : f.stack) t += QStringLiteral("  ") + frame + u'\n';
  t += u'\n';
  return t;
}

}  // namespace crash
