/*
 * Translates a stored edit mask into a Qt input mask and reads the control's text back through it.
 * ParseEditMask splits the fields, converts each character to Qt syntax and records for each
 * displayed position whether it is a literal. TMaskEdit uses that table, the save-literals flag
 * and the blank to rebuild Text from what is displayed.
 */
#include "vcl/mask.h"

TEditMaskInfo ParseEditMask(const QString& mask) {
  TEditMaskInfo info;
  // Split off the fields after the mask; an escaped ';' belongs to the mask.
  QStringList fields;
  QString current;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    if (mask[i] == QLatin1Char('\\') && i + 1 < mask.size()) {
      current += mask[i];
      current += mask[++i];
    } else if (mask[i] == QLatin1Char(';')) {
      fields << current;
      current.clear();
    } else {
      current += mask[i];
    }
  }
  fields << current;
  const QString body = fields.value(0);
  // A second field of 0 drops literals from Text; the third field's first character becomes the
  // blank.
  if (fields.size() > 1) info.save_literals = fields[1] != QLatin1String("0");
  if (fields.size() > 2 && !fields[2].isEmpty()) info.blank = fields[2][0];

  static const QString qt_special = QStringLiteral("AaNnXx90DdHhBb#><!\\{}[];");
  auto literal = [&](QChar c) {
    // Characters that have a meaning in a Qt mask are escaped so they stay literal.
    if (qt_special.contains(c)) info.qt_mask += QLatin1Char('\\');
    info.qt_mask += c;
    info.literal.push_back(true);
  };
  auto slot = [&](char qt) {
    info.qt_mask += QLatin1Char(qt);
    info.literal.push_back(false);
  };
  // Example: "(000);0;_" gives qt_mask "(999)", literal flags true, false, false, false, true,
  // save_literals false and blank '_'.
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    switch (c.unicode()) {
      case '0':
        slot('9');
        break;
      case '9':
        slot('0');
        break;
      case '#':
        slot('#');
        break;
      case 'L':
        slot('A');
        break;
      case 'l':
        slot('a');
        break;
      case 'A':
        slot('N');
        break;
      case 'a':
        slot('n');
        break;
      case 'C':
        slot('X');
        break;
      case 'c':
        slot('x');
        break;
      case '!':
        break;  // leading blanks are dropped from Text anyway
      case '>':
        // A '>' directly followed by '<' becomes Qt's '!'; case markers add no literal flag
        // because they take no position in the displayed text.
        if (i + 1 < body.size() && body[i + 1] == QLatin1Char('<')) {
          info.qt_mask += QLatin1Char('!');
          ++i;
        } else {
          info.qt_mask += QLatin1Char('>');
        }
        break;
      case '<':
        info.qt_mask += QLatin1Char('<');
        break;
      case '\\':
        if (i + 1 < body.size()) literal(body[++i]);
        break;
      case '_':
        literal(QLatin1Char(' '));
        break;
      default:
        literal(c);
        break;
    }
  }
  return info;
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TMaskEdit::SetEditMask(const QString& mask) {
  // Text is read before info_ changes, since it interprets the display through the old table, and
  // is set again under the new mask.
  const QString text = Text();
  mask_ = mask;
  info_ = ParseEditMask(mask);
  if (mask.isEmpty() || info_.literal.empty())
    Edit()->setInputMask(QString());
  else
    Edit()->setInputMask(info_.qt_mask + QLatin1Char(';') + info_.blank);
  SetText(text);
}

QString TMaskEdit::Text() const {
  if (Edit()->inputMask().isEmpty()) return TCustomEdit::Text();
  const QString shown = Edit()->displayText();
  QString out;
  // With mask "(000);0;_" and display "(12_)", literals are skipped and the blank dropped, giving
  // "12".
  for (qsizetype i = 0; i < shown.size() && i < static_cast<qsizetype>(info_.literal.size()); ++i) {
    if (info_.literal[static_cast<size_t>(i)]) {
      if (info_.save_literals) out += shown[i];
    } else if (shown[i] != info_.blank) {
      out += shown[i];
    }
  }
  return out;
}

void TMaskEdit::SetText(const QString& t) { TCustomEdit::SetText(t); }

bool TMaskEdit::IsStoredProperty(const QMetaProperty& p) const {
  if (QByteArray(p.name()) == "EditMask") return !mask_.isEmpty();
  return TCustomEdit::IsStoredProperty(p);
}
