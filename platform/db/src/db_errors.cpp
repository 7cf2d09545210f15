/*
 * Builds the text of database errors, prefixed by the component's name when it has one, and the
 * display names of field types. It also supplies the default cursor Update, which refuses every
 * change.
 */
#include "db/db_errors.h"

#include "db/cursor.h"
#include "rtl/classes.h"

QString DatabaseErrorText(const QString& text, const TComponent* component) {
  // For a component named Orders: "Orders: Field 'X' not found".
  if (component && !component->Name().isEmpty()) return component->Name() + QStringLiteral(": ") + text;
  return text;
}

void DatabaseError(const QString& text, const TComponent* component) {
  throw EDatabaseError(DatabaseErrorText(text, component));
}

QString FieldTypeName(TFieldType type) {
  switch (type) {
    case ftString:
      return QStringLiteral("String");
    case ftSmallint:
      return QStringLiteral("Smallint");
    case ftInteger:
      return QStringLiteral("Integer");
    case ftLargeint:
      return QStringLiteral("Largeint");
    case ftBoolean:
      return QStringLiteral("Boolean");
    case ftFloat:
      return QStringLiteral("Float");
    case ftBCD:
      return QStringLiteral("BCD");
    case ftFMTBcd:
      return QStringLiteral("FMTBcd");
    case ftDate:
      return QStringLiteral("Date");
    case ftTime:
      return QStringLiteral("Time");
    case ftDateTime:
      return QStringLiteral("DateTime");
    case ftMemo:
      return QStringLiteral("Memo");
    case ftUnknown:
      break;
  }
  return QStringLiteral("Unknown");
}

void TDataCursor::Update(int recno, const TRecordBuffer& record) {
  (void)recno;
  (void)record;
  // A cursor that does not override Update makes every Post of an edit on its dataset raise.
  throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}
