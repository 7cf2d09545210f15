// Whether a field shows a duration in the tests' long time format (hh:nn:ss), whatever its length.
#pragma once

#include <QRegularExpression>
#include <QString>

inline bool EhDuracao(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
  return pattern.match(text).hasMatch();
}
