// What the SQL datasets give back: the description of a result column and the exact decimal value.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace dbx {

enum class ColumnKind { kSmallint, kInteger, kBigint, kFloat, kDouble, kDecimal, kString, kBoolean, kDate, kTime, kTimeStamp };

struct Column {
  QString name;       // as the statement names it (upper case unless quoted in the table's definition)
  ColumnKind kind = ColumnKind::kString;
  int size = 0;       // characters for texts, 0 otherwise
  int precision = 0;  // digits for decimals
  int scale = 0;      // digits after the point for decimals
  bool required = false;  // the column takes no NULL
};

// An exact decimal number (numeric/decimal columns): unscaled / 10^scale.
struct Decimal {
  int64_t unscaled = 0;
  int scale = 0;
  double ToDouble() const;
  // Digits with a point and exactly `scale` decimals, "-" first when negative: "-12.3400".
  QString ToString() const;
  bool operator==(const Decimal&) const = default;
};

}  // namespace dbx

Q_DECLARE_METATYPE(dbx::Decimal)
