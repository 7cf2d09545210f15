// The text of one report.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace crash {

// Every report starts with a line that starts with this; the report file is cut into reports there.
QByteArray ReportMarker();

struct ReportFacts {
  QDateTime time;
  QString program;
  QString exceptionClass;
  QString exceptionMessage;
  QStringList stack;
  QString stackOrigin;  // where the stack was taken
};

// The report, unmasked, ending in an empty line.
QString ReportText(const ReportFacts& facts);

// The running program file (/proc/self/exe).
QString ProgramFile();

}  // namespace crash
