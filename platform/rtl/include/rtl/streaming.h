// Stored form descriptions in the text form syntax:
//
//   object Form1: TForm1
//     Caption = 'Teste'#231#227'o'      strings in quotes, '' for a quote, #nnn for a code unit
//     Left = 8                          integers (also $hex), floats (1.5, 2E10)
//     Position = poScreenCenter         identifiers: enumerations, True/False, component names
//     BorderIcons = []                  sets [a, b]
//     Font.Name = 'MS Sans Serif'       dotted properties address a sub-object
//     Lines.Strings = ( 'a' 'b' )       lists
//     Glyph.Data = { 0A0B... }          binary
//     Columns = < item Width = 9 end >  collections
//     OnClick = eConfirmaClick          events: the root's method of that name
//     object Button1: TButton ... end   nested components
//   end
//
// `inherited Name: TClass` in place of `object` describes changes to a component that an ancestor's
// description (or the ancestor part of the root) already created.
//
// The reader sets properties through Qt's meta-object system in file order; the writer emits, for
// each component, the properties whose stored test holds (TPersistent::IsStoredProperty), in
// declaration order, base class first, so that a round trip shows exactly what is stored.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TComponent;
class TPersistent;

struct TStoredItem;

struct TStoredValue {
  enum class Kind { Integer, Float, String, Ident, Set, List, Binary, Collection };
  Kind kind = Kind::Integer;
  qint64 integer = 0;
  double real = 0;
  QString text;                    // String, Ident
  QStringList set;                 // Set
  std::vector<TStoredValue> list;  // List
  QByteArray binary;               // Binary
  std::vector<TStoredItem> items;  // Collection
  int line = 0;

  static TStoredValue Integer(qint64 v);
  static TStoredValue Float(double v);
  static TStoredValue String(const QString& s);
  static TStoredValue Ident(const QString& s);
  static TStoredValue Set(const QStringList& members);
  static TStoredValue Binary(const QByteArray& bytes);
};

struct TStoredProperty {
  QString name;  // possibly dotted: "Font.Name"
  TStoredValue value;
  int line = 0;
};

struct TStoredItem {
  std::vector<TStoredProperty> properties;
  int line = 0;
};

struct TStoredObject {
  QString name;  // may be empty
  QString class_name;
  bool inherited = false;
  std::vector<TStoredProperty> properties;
  std::vector<TStoredObject> children;
  int line = 0;
};

// Parses the text of a stored description. `source` names it in errors. Raises EParserError
// "<source>, line <n>: <what>".
TStoredObject ParseStoredObject(const QString& text, const QString& source);
// The text of a description (two blanks of indentation per level).
QString FormatStoredObject(const TStoredObject& object);

// Reads `description` into `root`: root's own properties, then every nested component, created
// through the class registry with `root` as owner and the enclosing component as parent component.
// Published fields of root (Q_PROPERTY of a component pointer type, usually MEMBER ... STORED false)
// are bound to the component of the same name; references to other components are resolved once the
// whole description is read; then every component read gets Loaded(), root first.
// Any unknown class, property, value, handler or component raises EReadError
// "<source>, line <n>: <what> '<name>'" and leaves what was created to root's ownership. An error
// that a property's setter raises keeps its class and gets "<source>, line <n>: " before its
// message; errors of constructors and of Loaded pass unchanged.
void ReadComponent(TComponent* root, const TStoredObject& description, const QString& source);
// Reads the Qt resource (or file) at `path`; an `inherited` root first reads the description of the
// nearest ancestor class registered with RegisterClassDescription. EReadError when `path` is missing.
void ReadComponentRes(TComponent* root, const QString& path);
// Names the stored description of class `class_name`, for descendants that store only their changes.
void RegisterClassDescription(const QString& class_name, const QString& path);

// The description of `root` and every component it owns.
TStoredObject WriteComponent(const TComponent* root);
QString WriteComponentText(const TComponent* root);

// Values of properties that are not Q_PROPERTYs, declared in TPersistent::DefineProperties.
class TFiler {
 public:
  using ReadProc = std::function<void(const TStoredValue&)>;  // raises EReadError on a bad value
  using WriteProc = std::function<TStoredValue()>;
  virtual ~TFiler() = default;
  // `has_data`: whether the writer stores the property at all.
  virtual void DefineProperty(const QString& name, ReadProc read, WriteProc write, bool has_data) = 0;
};
