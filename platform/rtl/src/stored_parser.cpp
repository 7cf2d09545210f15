// Parser of the text form syntax into TStoredObject trees.
#include <QLocale>
#include <cmath>

#include "rtl/streaming.h"
#include "rtl/sysutils.h"

// Each factory sets only the kind and the member that kind uses; every other member keeps its
// default.
TStoredValue TStoredValue::Integer(qint64 v) {
  TStoredValue s;
  s.kind = Kind::Integer;
  s.integer = v;
  return s;
}
TStoredValue TStoredValue::Float(double v) {
  TStoredValue s;
  s.kind = Kind::Float;
  s.real = v;
  return s;
}
TStoredValue TStoredValue::String(const QString& t) {
  TStoredValue s;
  s.kind = Kind::String;
  s.text = t;
  return s;
}
TStoredValue TStoredValue::Ident(const QString& t) {
  TStoredValue s;
  s.kind = Kind::Ident;
  s.text = t;
  return s;
}
TStoredValue TStoredValue::Set(const QStringList& members) {
  TStoredValue s;
  s.kind = Kind::Set;
  s.set = members;
  return s;
}
TStoredValue TStoredValue::Binary(const QByteArray& bytes) {
  TStoredValue s;
  s.kind = Kind::Binary;
  s.binary = bytes;
  return s;
}

namespace {

// A recursive-descent parser that tracks its position, the current line for error messages, and
// the nesting depth. Keywords ignore case, and blanks, a byte-order mark and // comments may
// appear between tokens. The text is held by reference, so it must outlive the parser.
class Parser {
 public:
  Parser(const QString& text, const QString& source) : text_(text), source_(source) {}

  TStoredObject ParseRoot() {
    SkipBlanks();
    TStoredObject root = ParseObject();
    SkipBlanks();
    // Anything other than blanks and comments after the root's "end" is an error, so the text
    // holds exactly one root object.
    if (pos_ < text_.size()) Fail(QStringLiteral("text after the final 'end'"));
    return root;
  }

 private:
  [[noreturn]] void Fail(const QString& what) const {
    throw EParserError(QStringLiteral("%1, line %2: %3").arg(source_).arg(line_).arg(what));
  }

  QChar Peek(qsizetype ahead = 0) const {
    // Past the end this returns a null QChar, which matches no token character, so callers can
    // peek without checking bounds.
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : QChar();
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const QChar c = text_[pos_];
      if (c == QLatin1Char('\n')) {
        ++line_;
        ++pos_;
      } else if (c.unicode() <= 32 || c == QChar(0xFEFF)) {
        ++pos_;
      } else if (c == QLatin1Char('/') && Peek(1) == QLatin1Char('/')) {
        while (pos_ < text_.size() && text_[pos_] != QLatin1Char('\n')) ++pos_;
      } else {
        break;
      }
    }
  }

  static bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
  static bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

  // An identifier; with `dotted`, parts joined by dots ("Font.Name").
  QString Ident(bool dotted) {
    SkipBlanks();
    if (!IsIdentStart(Peek())) Fail(QStringLiteral("identifier expected"));
    const qsizetype start = pos_;
    while (pos_ < text_.size()) {
      if (IsIdentPart(text_[pos_])) {
        ++pos_;
      } else if (dotted && text_[pos_] == QLatin1Char('.') && IsIdentStart(Peek(1))) {
        ++pos_;
      } else {
        break;
      }
    }
    return text_.mid(start, pos_ - start);
  }

  bool AtKeyword(const char* word) {
    SkipBlanks();
    const QLatin1String w(word);
    if (text_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
    // The word must end here, so "objects" and "endless" are not keywords. SkipBlanks has already
    // run, so the caller can step over the word by its length.
    return !IsIdentPart(Peek(w.size()));
  }

  void Expect(QChar c) {
    SkipBlanks();
    if (Peek() != c) Fail(QStringLiteral("'%1' expected").arg(c));
    ++pos_;
  }

  // Descriptions nest a few levels; a limit keeps a malformed one from exhausting the stack.
  static constexpr int kMaxDepth = 200;
  struct Nest {
    explicit Nest(Parser* p) : parser(p) {
      // ParseObject and ParseValue both enter a Nest, so objects and values nested inside each
      // other share the same 200-level limit.
      if (++parser->depth_ > kMaxDepth) parser->Fail(QStringLiteral("nested too deeply"));
    }
    ~Nest() { --parser->depth_; }
    Parser* parser;
  };

  TStoredObject ParseObject() {
    Nest nest(this);
    TStoredObject obj;
    obj.line = line_;
    if (AtKeyword("object")) {
      pos_ += 6;
    } else if (AtKeyword("inherited")) {
      pos_ += 9;
      obj.inherited = true;
    } else if (AtKeyword("inline")) {
      pos_ += 6;
      obj.inherited = true;
    } else {
      Fail(QStringLiteral("'object' expected"));
    }
    QString first = Ident(false);
    SkipBlanks();
    // A colon after the first identifier means it was the name, as in "object Button1: TButton";
    // without a colon it is the class, as in "object TButton".
    if (Peek() == QLatin1Char(':')) {
      ++pos_;
      obj.name = first;
      obj.class_name = Ident(false);
    } else {
      obj.class_name = first;
    }
    SkipBlanks();
    if (Peek() == QLatin1Char('[')) {  // creation order index of an inherited component
      while (pos_ < text_.size() && text_[pos_] != QLatin1Char(']')) ++pos_;
      Expect(QLatin1Char(']'));
    }
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) Fail(QStringLiteral("'end' expected"));
      if (AtKeyword("end")) {
        pos_ += 3;
        return obj;
      }
      // Children and properties may be mixed. They are kept in separate lists, so only the order
      // within each list survives.
      if (AtKeyword("object") || AtKeyword("inherited") || AtKeyword("inline")) {
        obj.children.push_back(ParseObject());
        continue;
      }
      obj.properties.push_back(ParseProperty());
    }
  }

  TStoredProperty ParseProperty() {
    TStoredProperty p;
    p.line = line_;
    p.name = Ident(true);
    Expect(QLatin1Char('='));
    p.value = ParseValue();
    return p;
  }

  TStoredValue ParseValue() {
    Nest nest(this);
    SkipBlanks();
    // The line is taken after the blanks, so it is where the value starts, not where the property
    // began.
    const int line = line_;
    TStoredValue v;
    const QChar c = Peek();
    if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
      v = TStoredValue::String(ParseString());
    } else if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('$')) {
      v = ParseNumber();
    } else if (c == QLatin1Char('[')) {
      ++pos_;
      QStringList members;
      SkipBlanks();
      if (Peek() != QLatin1Char(']')) {
        for (;;) {
          SkipBlanks();
          // A numeric member is stored as decimal text next to the identifiers, so [1, fsBold]
          // gives "1" and "fsBold".
          if (Peek().isDigit()) {
            TStoredValue n = ParseNumber();
            members << QString::number(n.integer);
          } else {
            members << Ident(false);
          }
          SkipBlanks();
          // Commas separate the members. A missing comma ends the set, and the ']' is then
          // required.
          if (Peek() == QLatin1Char(',')) {
            ++pos_;
            continue;
          }
          break;
        }
      }
      Expect(QLatin1Char(']'));
      v = TStoredValue::Set(members);
    } else if (c == QLatin1Char('(')) {
      ++pos_;
      v.kind = TStoredValue::Kind::List;
      // List items have no separators; each value follows the one before until ')'.
      for (;;) {
        SkipBlanks();
        if (Peek() == QLatin1Char(')')) break;
        if (pos_ >= text_.size()) Fail(QStringLiteral("')' expected"));
        v.list.push_back(ParseValue());
      }
      ++pos_;
    } else if (c == QLatin1Char('{')) {
      ++pos_;
      QByteArray hex;
      for (;;) {
        SkipBlanks();
        const QChar h = Peek();
        if (h == QLatin1Char('}')) break;
        // Non-ASCII characters are mapped to 'x', which is not a hex digit, so isxdigit only ever
        // sees ASCII. The null QChar at the end of the text also fails here, which reports an
        // unclosed '{'.
        if (!isxdigit(h.unicode() < 128 ? h.unicode() : 'x'))
          Fail(QStringLiteral("hexadecimal digit expected"));
        hex.append(static_cast<char>(h.unicode()));
        ++pos_;
      }
      ++pos_;
      // Digits pair up into bytes, and blanks are allowed anywhere between them, so "{0A 1B}"
      // gives two bytes.
      if (hex.size() % 2 != 0) Fail(QStringLiteral("odd number of hexadecimal digits"));
      v = TStoredValue::Binary(QByteArray::fromHex(hex));
    } else if (c == QLatin1Char('<')) {
      ++pos_;
      v.kind = TStoredValue::Kind::Collection;
      for (;;) {
        SkipBlanks();
        if (Peek() == QLatin1Char('>')) break;
        // Each element is "item", then an optional [index] that is skipped, then properties up to
        // the element's own "end". At the end of the text this check fails, which reports an
        // unclosed '<'.
        if (!AtKeyword("item")) Fail(QStringLiteral("'item' expected"));
        TStoredItem item;
        item.line = line_;
        pos_ += 4;
        SkipBlanks();
        if (Peek() == QLatin1Char('[')) {
          while (pos_ < text_.size() && text_[pos_] != QLatin1Char(']')) ++pos_;
          Expect(QLatin1Char(']'));
        }
        for (;;) {
          SkipBlanks();
          if (pos_ >= text_.size()) Fail(QStringLiteral("'end' expected"));
          if (AtKeyword("end")) {
            pos_ += 3;
            break;
          }
          item.properties.push_back(ParseProperty());
        }
        v.items.push_back(std::move(item));
      }
      ++pos_;
    } else if (IsIdentStart(c)) {
      // A bare word, dots included, is kept as an identifier, as in "clWindow" or "Form1.Button1".
      v = TStoredValue::Ident(Ident(true));
    } else {
      Fail(QStringLiteral("value expected"));
    }
    v.line = line;
    return v;
  }

  // 'abc'#13#10'def' + 'ghi'
  QString ParseString() {
    QString out;
    SkipBlanks();
    for (;;) {
      const QChar c = Peek();
      if (c == QLatin1Char('\'')) {
        ++pos_;
        for (;;) {
          // A string may not cross a line break; its closing quote must be on the same line.
          if (pos_ >= text_.size() || text_[pos_] == QLatin1Char('\n'))
            Fail(QStringLiteral("unterminated string"));
          const QChar s = text_[pos_++];
          if (s == QLatin1Char('\'')) {
            // A doubled quote inside a string stands for one quote: 'It''s' reads as It's.
            if (Peek() == QLatin1Char('\'')) {
              out += QLatin1Char('\'');
              ++pos_;
              continue;
            }
            break;
          }
          out += s;
        }
      } else if (c == QLatin1Char('#')) {
        ++pos_;
        qint64 code = 0;
        int digits = 0;
        // "#$" takes hexadecimal digits and a plain "#" takes decimal ones. A code fails as soon
        // as it goes above 0xFFFF.
        if (Peek() == QLatin1Char('$')) {
          ++pos_;
          while (isxdigit(Peek().unicode() < 128 ? Peek().unicode() : 'x')) {
            code = code * 16 + QString(text_[pos_++]).toInt(nullptr, 16);
            ++digits;
            if (code > 0xFFFF) Fail(QStringLiteral("character code out of range"));
          }
        } else {
          while (Peek().isDigit()) {
            code = code * 10 + (text_[pos_++].unicode() - '0');
            ++digits;
            if (code > 0xFFFF) Fail(QStringLiteral("character code out of range"));
          }
        }
        if (digits == 0) Fail(QStringLiteral("character code expected after '#'"));
        // Each code becomes one UTF-16 unit, so a character outside that range needs two codes,
        // one for each half of its surrogate pair.
        out += QChar(static_cast<char16_t>(code));
      } else {
        return out;
      }
      // Parts written next to each other form one string; so do parts joined by '+'. A blank
      // without '+' ends it (the next string is another list item).
      if (Peek() == QLatin1Char('\'') || Peek() == QLatin1Char('#')) continue;
      const qsizetype save_pos = pos_;
      const int save_line = line_;
      SkipBlanks();
      if (Peek() == QLatin1Char('+')) {
        ++pos_;
        SkipBlanks();
        if (Peek() != QLatin1Char('\'') && Peek() != QLatin1Char('#'))
          Fail(QStringLiteral("string expected after '+'"));
        continue;
      }
      // No '+' followed, so the blanks are put back and line_ is restored; SkipBlanks may have
      // counted newlines that belong to the next token.
      pos_ = save_pos;
      line_ = save_line;
      return out;
    }
  }

  TStoredValue ParseNumber() {
    const qsizetype start = pos_;
    bool negative = false;
    // Example: "-$10" reads the sign, then the hex digits "10", and gives -16. A "$" with no
    // digits after it fails.
    if (Peek() == QLatin1Char('-') || Peek() == QLatin1Char('+')) {
      negative = Peek() == QLatin1Char('-');
      ++pos_;
    }
    if (Peek() == QLatin1Char('$')) {
      ++pos_;
      const qsizetype hs = pos_;
      while (isxdigit(Peek().unicode() < 128 ? Peek().unicode() : 'x')) ++pos_;
      bool ok = false;
      const quint64 v = text_.mid(hs, pos_ - hs).toULongLong(&ok, 16);
      if (!ok) Fail(QStringLiteral("hexadecimal number expected"));
      return TStoredValue::Integer(negative ? -static_cast<qint64>(v) : static_cast<qint64>(v));
    }
    bool is_float = false;
    while (Peek().isDigit()) ++pos_;
    // A dot starts a fraction only when a digit follows, so "1." reads as the integer 1 and leaves
    // the dot unread.
    if (Peek() == QLatin1Char('.') && Peek(1).isDigit()) {
      is_float = true;
      ++pos_;
      while (Peek().isDigit()) ++pos_;
    }
    if ((Peek() == QLatin1Char('e') || Peek() == QLatin1Char('E')) &&
        (Peek(1).isDigit() ||
         ((Peek(1) == QLatin1Char('-') || Peek(1) == QLatin1Char('+')) && Peek(2).isDigit()))) {
      is_float = true;
      pos_ += 2;
      while (Peek().isDigit()) ++pos_;
    }
    const QString number = text_.mid(start, pos_ - start);
    bool ok = false;
    if (is_float) {
      const double d = number.toDouble(&ok);
      // A float that overflows, such as "1E999", is rejected rather than stored as infinity.
      if (!ok || !std::isfinite(d)) Fail(QStringLiteral("bad number '%1'").arg(number));
      return TStoredValue::Float(d);
    }
    const qint64 i = number.toLongLong(&ok);
    if (!ok) Fail(QStringLiteral("bad number '%1'").arg(number));
    return TStoredValue::Integer(i);
  }

  const QString& text_;
  QString source_;
  qsizetype pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
};

QString FormatString(const QString& s) {
  // Printable ASCII goes inside quotes, with each quote doubled. Every other character becomes a
  // #code outside the quotes, and the output switches in and out of quotes as needed, so "It's"
  // becomes 'It''s'. The result reads back through ParseString, which joins adjacent parts.
  if (s.isEmpty()) return QStringLiteral("''");
  QString out;
  bool quoted = false;
  for (QChar c : s) {
    const ushort u = c.unicode();
    if (u >= 32 && u < 127) {
      if (!quoted) {
        out += QLatin1Char('\'');
        quoted = true;
      }
      if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
      out += c;
    } else {
      if (quoted) {
        out += QLatin1Char('\'');
        quoted = false;
      }
      out += QLatin1Char('#') + QString::number(u);
    }
  }
  if (quoted) out += QLatin1Char('\'');
  return out;
}

QString FormatFloat(double d) {
  // The shortest text that reads back to the same value.
  QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
  s.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1Char('e'), QLatin1Char('E'));
  // A whole number gets ".0" added so it reads back as a Float: ParseNumber treats text with
  // neither a dot nor an exponent as an integer. For example, 2.0 is written "2.0".
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('E'))) s += QLatin1String(".0");
  return s;
}

void FormatValue(const TStoredValue& v, const QString& indent, QString& out);

void FormatProperties(const std::vector<TStoredProperty>& props, const QString& indent, QString& out) {
  for (const TStoredProperty& p : props) {
    // Each property takes one line at the given indent; a value that spans lines indents its own
    // contents further.
    out += indent + p.name + QStringLiteral(" = ");
    FormatValue(p.value, indent, out);
    out += QLatin1Char('\n');
  }
}

void FormatValue(const TStoredValue& v, const QString& indent, QString& out) {
  using K = TStoredValue::Kind;
  switch (v.kind) {
    case K::Integer:
      out += QString::number(v.integer);
      break;
    case K::Float:
      out += FormatFloat(v.real);
      break;
    case K::String:
      out += FormatString(v.text);
      break;
    case K::Ident:
      out += v.text;
      break;
    case K::Set:
      out += QLatin1Char('[') + v.set.join(QStringLiteral(", ")) + QLatin1Char(']');
      break;
    case K::List:
      out += QLatin1Char('(');
      for (const TStoredValue& item : v.list) {
        out += QLatin1Char('\n') + indent + QStringLiteral("  ");
        FormatValue(item, indent + QStringLiteral("  "), out);
      }
      out += QLatin1Char(')');
      break;
    case K::Binary: {
      out += QLatin1Char('{');
      const QByteArray hex = v.binary.toHex().toUpper();
      // Upper-case hex in lines of 64 digits, which is 32 bytes per line.
      for (qsizetype i = 0; i < hex.size(); i += 64)
        out += QLatin1Char('\n') + indent + QStringLiteral("  ") + QString::fromLatin1(hex.mid(i, 64));
      out += QLatin1Char('}');
      break;
    }
    case K::Collection:
      out += QLatin1Char('<');
      for (const TStoredItem& item : v.items) {
        // Each item opens with "item" on a new line, lists its properties four blanks deeper, and
        // closes with "end" just before the next item or the '>'.
        out += QLatin1Char('\n') + indent + QStringLiteral("  item\n");
        FormatProperties(item.properties, indent + QStringLiteral("    "), out);
        out += indent + QStringLiteral("  end");
      }
      out += QLatin1Char('>');
      break;
  }
}

void FormatObject(const TStoredObject& o, const QString& indent, QString& out) {
  // Objects read with "inline" are written back as "inherited", and bracketed creation indexes are
  // not written, because the tree does not keep them.
  out += indent + (o.inherited ? QStringLiteral("inherited ") : QStringLiteral("object "));
  if (!o.name.isEmpty()) out += o.name + QStringLiteral(": ");
  out += o.class_name + QLatin1Char('\n');
  FormatProperties(o.properties, indent + QStringLiteral("  "), out);
  for (const TStoredObject& c : o.children) FormatObject(c, indent + QStringLiteral("  "), out);
  out += indent + QStringLiteral("end\n");
}

}  // namespace

TStoredObject ParseStoredObject(const QString& text, const QString& source) {
  return Parser(text, source).ParseRoot();
}

QString FormatStoredObject(const TStoredObject& object) {
  QString out;
  FormatObject(object, QString(), out);
  return out;
}
