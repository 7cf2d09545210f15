// Reads stored descriptions into components through the meta-object system.
#include <QFile>
#include <QMetaEnum>
#include <QMetaProperty>
#include <map>

#include "rtl/classes.h"
#include "rtl/streaming.h"
#include "rtl/sysutils.h"

namespace {

// Registry from upper-cased class name to description path. It is a function-local static so it
// exists before the first registration. RegisterClassDescription fills it and ReadWithAncestors
// searches it.
std::map<QString, QString>& ClassDescriptions() {
  static std::map<QString, QString> paths;
  return paths;
}

// Collects the defined properties of one object.
class DefinedProperties : public TFiler {
 public:
  // One property a persistent object defines for itself. SetProperty runs the read procedure of
  // the entry whose name matches case-insensitively.
  struct Entry {
    QString name;
    ReadProc read;
    WriteProc write;
    bool has_data;
  };
  void DefineProperty(const QString& name, ReadProc read, WriteProc write, bool has_data) override {
    entries.push_back(Entry{name, std::move(read), std::move(write), has_data});
  }
  std::vector<Entry> entries;
};

// Tries the exact name first, then a case-insensitive scan from the last property down, so a
// same-named property of a more derived class wins over a base one. Returns -1 when nothing
// matches.
int FindProperty(const QMetaObject* meta, const QString& name) {
  const QByteArray n = name.toLatin1();
  int index = meta->indexOfProperty(n.constData());
  if (index >= 0) return index;
  for (int i = meta->propertyCount() - 1; i >= 0; --i)
    if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Compares keys case-insensitively. On success it stores the key's value and returns true;
// otherwise `*value` is left untouched.
bool FindEnumKey(const QMetaEnum& e, const QString& key, int* value) {
  for (int i = 0; i < e.keyCount(); ++i) {
    if (QString::fromLatin1(e.key(i)).compare(key, Qt::CaseInsensitive) == 0) {
      *value = e.value(i);
      return true;
    }
  }
  return false;
}

// A value of an enumeration or flags type, whatever its size.
QVariant MakeIntegral(QMetaType type, qint64 value) {
  // The value is narrowed to the type's own size so the QVariant is built from storage of exactly
  // that width; e.g. with sizeOf 1, 300 becomes the qint8 44. Sizes other than 1, 2, 4 and 8 give
  // a plain qint64 variant, not one of the requested type.
  const qint8 v8 = static_cast<qint8>(value);
  const qint16 v16 = static_cast<qint16>(value);
  const qint32 v32 = static_cast<qint32>(value);
  switch (type.sizeOf()) {
    case 1:
      return QVariant(type, &v8);
    case 2:
      return QVariant(type, &v16);
    case 4:
      return QVariant(type, &v32);
    case 8:
      return QVariant(type, &value);
    default:
      return QVariant::fromValue(value);
  }
}

// Such properties hold references to other components, which are resolved by name. Other QObject
// pointers are handled as collections or sub-objects.
bool IsComponentPointer(QMetaType type) {
  return (type.flags() & QMetaType::PointerToQObject) && type.metaObject() &&
         type.metaObject()->inherits(&TComponent::staticMetaObject);
}

class Reader {
 public:
  Reader(TComponent* root, QString source) : root_(root), source_(std::move(source)) {}

  // Order matters. First the class is checked, then the root begins loading and gets its name,
  // properties and children. Fixups run only after every component exists, so a reference may name
  // a component that appears later in the description. Last, each loaded component ends loading,
  // in load order.
  void Read(const TStoredObject& d) {
    bool described = false;
    // Accepts a description of the root's own class or of any base class, compared
    // case-insensitively.
    for (const QMetaObject* m = root_->metaObject(); m && !described; m = m->superClass())
      described = QString::fromLatin1(m->className()).compare(d.class_name, Qt::CaseInsensitive) == 0;
    if (!described)
      Fail(d.line, QStringLiteral("the description is of class '%1', not of %2")
                       .arg(d.class_name, root_->ClassName()));
    root_->BeginLoading();
    // Every component whose BeginLoading ran is recorded here so that Read can end loading on each
    // one.
    loaded_.push_back(root_);
    if (!d.name.isEmpty()) Guard(d.line, [&] { root_->SetName(UniqueRootName(d.name)); });
    ReadProperties(root_, d.properties, Where(root_));
    for (const TStoredObject& child : d.children) ReadChild(child, root_);
    for (const Fixup& f : fixups_) Resolve(f);
    for (TComponent* c : loaded_) c->EndLoading();
  }

 private:
  // A component reference waiting for Resolve: the object and property to set, the referenced
  // name, and the line to report in errors.
  struct Fixup {
    QObject* object;
    QMetaProperty property;
    QString name;
    int line;
  };

  [[noreturn]] void Fail(int line, const QString& what) const {
    throw EReadError(QStringLiteral("%1, line %2: %3").arg(source_).arg(line).arg(what));
  }

  // Runs `f`; an error it raises gets the place in the description in front of its message and
  // keeps its class.
  template <class F>
  void Guard(int line, F&& f) {
    // A message that already starts with this source's location is not prefixed again, so nested
    // Guards, as in collection items, do not stack the prefix. The bare `throw;` keeps the
    // exception's dynamic class.
    try {
      f();
    } catch (Exception& e) {
      const QString prefix = QStringLiteral("%1, line %2: ").arg(source_).arg(line);
      if (!e.Message().startsWith(source_ + QStringLiteral(", line "))) e.SetMessage(prefix + e.Message());
      throw;
    }
  }

  // A second window of one class gets "Form1_1", "Form1_2", ... beside the first.
  QString UniqueRootName(const QString& name) const {
    // Without an owner the name is used unchanged. A name held by the root itself does not count
    // as taken. E.g. if the owner already has Form1 and Form1_1, the result is Form1_2.
    const TComponent* owner = root_->Owner();
    if (!owner) return name;
    auto taken = [&](const QString& n) {
      const TComponent* other = owner->FindComponent(n);
      return other && other != root_;
    };
    if (!taken(name)) return name;
    for (int i = 1;; ++i) {
      const QString candidate = QStringLiteral("%1_%2").arg(name).arg(i);
      if (!taken(candidate)) return candidate;
    }
  }

  // Location text for error messages, e.g. "Button1 (TButton)".
  static QString Where(const TComponent* c) {
    return QStringLiteral("%1 (%2)").arg(c->Name().isEmpty() ? QStringLiteral("<unnamed>") : c->Name(),
                                         c->ClassName());
  }

  void ReadChild(const TStoredObject& d, TComponent* parent) {
    TComponent* c = nullptr;
    // An inherited entry refers to a component an ancestor description already created. Its class
    // name must match exactly; a subclass does not pass.
    if (d.inherited) {
      c = root_->FindComponent(d.name);
      if (!c) Fail(d.line, QStringLiteral("unknown inherited component '%1'").arg(d.name));
      if (c->ClassName().compare(d.class_name, Qt::CaseInsensitive) != 0)
        Fail(d.line,
             QStringLiteral("component '%1' is a %2, not a %3").arg(d.name, c->ClassName(), d.class_name));
    } else {
      const TComponentClass* cls = FindClass(d.class_name);
      if (!cls) Fail(d.line, QStringLiteral("unknown class '%1'").arg(d.class_name));
      // Duplicates are checked only among the root's components, and before creation, so a clash
      // creates nothing.
      if (!d.name.isEmpty() && root_->FindComponent(d.name))
        Fail(d.line, QStringLiteral("duplicate component name '%1'").arg(d.name));
      c = cls->create(root_);  // a constructor's own error passes unchanged
      Guard(d.line, [&] { c->SetName(d.name); });
    }
    // Loading begins before the parent and the properties are set.
    c->BeginLoading();
    loaded_.push_back(c);
    Guard(d.line, [&] { c->SetParentComponent(parent); });
    BindField(c, d.line);
    ReadProperties(c, d.properties, Where(c));
    for (const TStoredObject& child : d.children) ReadChild(child, c);
  }

  // The root's published field of the component's name, if any, gets the component.
  void BindField(TComponent* c, int line) {
    // The field is found by exact, case-sensitive name. Fields that are not QObject pointers are
    // ignored. A field whose class the component does not inherit is an error.
    if (c->Name().isEmpty()) return;
    const int index = root_->metaObject()->indexOfProperty(c->Name().toLatin1().constData());
    if (index < 0) return;
    const QMetaProperty field = root_->metaObject()->property(index);
    if (!(field.metaType().flags() & QMetaType::PointerToQObject)) return;
    if (!c->metaObject()->inherits(field.metaType().metaObject()))
      Fail(line, QStringLiteral("field '%1' of %2 is a %3, not a %4")
                     .arg(c->Name(), root_->ClassName(),
                          QString::fromLatin1(field.metaType().metaObject()->className()), c->ClassName()));
    WriteObjectPointer(root_, field, c);
  }

  // Converts the QObject pointer to the property's own pointer type. Returns false if the
  // conversion or the write fails.
  static bool WriteObjectPointer(QObject* object, const QMetaProperty& p, QObject* value) {
    QVariant v = QVariant::fromValue(value);
    if (!v.convert(p.metaType())) return false;
    return p.write(object, v);
  }

  void ReadProperties(TPersistent* object, const std::vector<TStoredProperty>& props, const QString& where) {
    for (const TStoredProperty& p : props) SetProperty(object, p.name, p.value, p.line, where);
  }

  void SetProperty(TPersistent* object, const QString& path, const TStoredValue& value, int line,
                   const QString& where) {
    // For a dotted path such as "Font.Size", the head "Font" must be a non-component
    // QObject-pointer property currently holding a TPersistent. The rest is then set on that
    // object, and the location grows to "... .Font".
    const auto dot = path.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? path : path.left(dot);
    const QMetaObject* meta = object->metaObject();
    const int index = FindProperty(meta, head);
    if (dot >= 0) {
      if (index < 0) Fail(line, QStringLiteral("unknown property '%1' of %2").arg(head, where));
      const QMetaProperty p = meta->property(index);
      TPersistent* sub = nullptr;
      if ((p.metaType().flags() & QMetaType::PointerToQObject) && !IsComponentPointer(p.metaType()))
        sub = qobject_cast<TPersistent*>(p.read(object).value<QObject*>());
      if (!sub) Fail(line, QStringLiteral("property '%1' of %2 has no sub-properties").arg(head, where));
      SetProperty(sub, path.mid(dot + 1), value, line, where + QLatin1Char('.') + head);
      return;
    }
    // Names without a meta property, and objectName, are looked up among the object's defined
    // properties. objectName is therefore never written directly. A name found in neither place
    // fails.
    if (index < 0 || QByteArray(meta->property(index).name()) == "objectName") {
      DefinedProperties defined;
      object->DefineProperties(&defined);
      for (const auto& e : defined.entries) {
        if (e.name.compare(head, Qt::CaseInsensitive) == 0) {
          Guard(line, [&] { e.read(value); });
          return;
        }
      }
      Fail(line, QStringLiteral("unknown property '%1' of %2").arg(head, where));
    }
    WriteProperty(object, meta->property(index), value, line, where);
  }

  [[noreturn]] void BadValue(int line, const QMetaProperty& p, const TStoredValue& v,
                             const QString& where) const {
    // Shows the value in its stored form; other kinds show only their numeric kind.
    QString shown;
    switch (v.kind) {
      case TStoredValue::Kind::Integer:
        shown = QString::number(v.integer);
        break;
      case TStoredValue::Kind::Float:
        shown = QString::number(v.real);
        break;
      case TStoredValue::Kind::String:
        shown = v.text;
        break;
      case TStoredValue::Kind::Ident:
        shown = v.text;
        break;
      case TStoredValue::Kind::Set:
        shown = QLatin1Char('[') + v.set.join(QStringLiteral(", ")) + QLatin1Char(']');
        break;
      default:
        shown = QStringLiteral("<%1 value>").arg(static_cast<int>(v.kind));
        break;
    }
    Fail(line, QStringLiteral("invalid value '%1' for property '%2' of %3")
                   .arg(shown, QString::fromLatin1(p.name()), where));
  }

  void WriteProperty(TPersistent* object, const QMetaProperty& p, const TStoredValue& v, int line,
                     const QString& where) {
    using K = TStoredValue::Kind;
    const QMetaType type = p.metaType();
    QVariant out;
    // Events come first, then component references, then other QObject pointers. Flags are tested
    // before enums so that a flag property takes the set form.
    if (const TEventTypeInfo* event = FindEventType(type)) {
      if (v.kind != K::Ident) BadValue(line, p, v, where);
      out = BindHandler(*event, v.text, QString::fromLatin1(p.name()), line);
    } else if (IsComponentPointer(type)) {
      if (v.kind != K::Ident) BadValue(line, p, v, where);
      // "nil" clears the reference at once. Any other name is deferred to fixups_ and written by
      // Resolve, so the writability check below is skipped for it.
      if (v.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
        out = QVariant(type, nullptr);
      } else {
        fixups_.push_back(Fixup{object, p, v.text, line});
        return;
      }
    } else if (type.flags() & QMetaType::PointerToQObject) {
      // The property must currently hold a TCollection. It is cleared, and one item is added and
      // read per stored item. The property itself is never written.
      auto* collection = qobject_cast<TCollection*>(p.read(object).value<QObject*>());
      if (!collection || v.kind != K::Collection) BadValue(line, p, v, where);
      Guard(line, [&] { collection->Clear(); });
      for (const TStoredItem& item : v.items) {
        TCollectionItem* added = nullptr;
        Guard(item.line, [&] { added = collection->Add(); });
        ReadProperties(added, item.properties, where + QLatin1Char('.') + QString::fromLatin1(p.name()));
      }
      return;
    } else if (p.isFlagType()) {
      if (v.kind != K::Set) BadValue(line, p, v, where);
      // Member values are ORed together; e.g. members with values 1 and 4 give 5. An unknown
      // member is reported by its own name, not by the whole set.
      int bits = 0;
      for (const QString& m : v.set) {
        int value = 0;
        if (!FindEnumKey(p.enumerator(), m, &value)) BadValue(line, p, TStoredValue::Ident(m), where);
        bits |= value;
      }
      out = MakeIntegral(type, bits);
    } else if (p.isEnumType()) {
      int value = 0;
      // An enum accepts either a key name or an integer within int range.
      if (v.kind == K::Ident) {
        if (!FindEnumKey(p.enumerator(), v.text, &value)) BadValue(line, p, v, where);
      } else if (v.kind == K::Integer && v.integer >= INT_MIN && v.integer <= INT_MAX) {
        value = static_cast<int>(v.integer);
      } else {
        BadValue(line, p, v, where);
      }
      out = MakeIntegral(type, value);
    } else {
      switch (type.id()) {
        case QMetaType::Bool:
          if (v.kind != K::Ident) BadValue(line, p, v, where);
          if (v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            out = true;
          else if (v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            out = false;
          else
            BadValue(line, p, v, where);
          break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: {
          if (v.kind != K::Integer) BadValue(line, p, v, where);
          // `out` stays a qint64 variant and the write converts it. The copy checks the range: a
          // value that changes when converted to the target type and read back is rejected. The
          // exceptions are UInt from 0 to UINT_MAX and ULongLong for any non-negative value.
          out = QVariant::fromValue(v.integer);
          QVariant check = out;
          if (!check.convert(type) || check.value<qint64>() != v.integer) {
            if (!(type.id() == QMetaType::UInt && v.integer >= 0 && v.integer <= UINT_MAX) &&
                !(type.id() == QMetaType::ULongLong && v.integer >= 0))
              BadValue(line, p, v, where);
          }
          break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
          // Integers are accepted for floating-point properties.
          if (v.kind == K::Integer)
            out = static_cast<double>(v.integer);
          else if (v.kind == K::Float)
            out = v.real;
          else
            BadValue(line, p, v, where);
          break;
        case QMetaType::QString:
          if (v.kind != K::String) BadValue(line, p, v, where);
          out = v.text;
          break;
        case QMetaType::QByteArray:
          if (v.kind == K::Binary)
            out = v.binary;
          else if (v.kind == K::String)
            out = v.text.toUtf8();
          else
            BadValue(line, p, v, where);
          break;
        case QMetaType::QStringList: {
          if (v.kind != K::List) BadValue(line, p, v, where);
          QStringList l;
          for (const TStoredValue& item : v.list) {
            if (item.kind != K::String) BadValue(line, p, item, where);
            l << item.text;
          }
          out = l;
          break;
        }
        default:
          Fail(line, QStringLiteral("property '%1' of %2 cannot be read from a description")
                         .arg(QString::fromLatin1(p.name()), where));
      }
    }
    // Value errors are reported before read-only ones.
    if (!p.isWritable())
      Fail(line,
           QStringLiteral("property '%1' of %2 is read-only").arg(QString::fromLatin1(p.name()), where));
    bool ok = false;
    Guard(line, [&] { ok = p.write(object, out); });
    // A write that returns false is reported as an invalid value.
    if (!ok) BadValue(line, p, v, where);
  }

  QVariant BindHandler(const TEventTypeInfo& event, const QString& name, const QString& property, int line) {
    const QMetaObject* meta = root_->metaObject();
    bool named = false;
    // Scans the root's methods, inherited ones included, from last to first by case-insensitive
    // name. The first plain method or slot the event type accepts is bound to the root. A name
    // match of any method type sets `named`, so a mismatch reports wrong parameters rather than an
    // unknown handler.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
      const QMetaMethod m = meta->method(i);
      if (QString::fromLatin1(m.name()).compare(name, Qt::CaseInsensitive) != 0) continue;
      named = true;
      if (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot) {
        if (event.accepts(m)) return event.bind(root_, i);
      }
    }
    if (named)
      Fail(line, QStringLiteral("handler '%1' of %2 does not have the parameters of %3")
                     .arg(name, root_->ClassName(), property));
    Fail(line, QStringLiteral("unknown handler '%1' for %2 in %3").arg(name, property, root_->ClassName()));
  }

  void Resolve(const Fixup& f) {
    TComponent* target = nullptr;
    // The root can be referenced by its own name, compared case-insensitively. Other names are
    // looked up among the root's components.
    if (root_->Name().compare(f.name, Qt::CaseInsensitive) == 0)
      target = root_;
    else
      target = root_->FindComponent(f.name);
    if (!target)
      Fail(f.line, QStringLiteral("unknown component '%1' for property '%2'")
                       .arg(f.name, QString::fromLatin1(f.property.name())));
    // The target must inherit the class the pointer property points to.
    if (!target->metaObject()->inherits(f.property.metaType().metaObject()))
      Fail(f.line, QStringLiteral("component '%1' is a %2, which property '%3' does not take")
                       .arg(f.name, target->ClassName(), QString::fromLatin1(f.property.name())));
    bool ok = false;
    Guard(f.line, [&] { ok = WriteObjectPointer(f.object, f.property, target); });
    if (!ok)
      Fail(f.line, QStringLiteral("property '%1' does not take component '%2'")
                       .arg(QString::fromLatin1(f.property.name()), f.name));
  }

  TComponent* root_;
  QString source_;
  // Components in the order their loading began.
  std::vector<TComponent*> loaded_;
  // References collected during reading; their objects must stay alive until Read resolves them.
  std::vector<Fixup> fixups_;
};

QString LoadText(const QString& path) {
  QFile file(path);
  // A file that cannot be opened is reported as a missing resource. Its content is decoded as
  // UTF-8.
  if (!file.open(QIODevice::ReadOnly)) throw EReadError(QStringLiteral("Resource %1 not found").arg(path));
  return QString::fromUtf8(file.readAll());
}

void ReadWithAncestors(TComponent* root, const QString& path, const QMetaObject* from) {
  const TStoredObject d = ParseStoredObject(LoadText(path), path);
  // An inherited description first reads the nearest registered ancestor's description, searching
  // upward from `from`'s superclass, so base components exist before the inherited entries name
  // them. Passing `m` on moves the search up the chain. E.g. for TForm2 : TForm1 with TFORM1
  // registered, TForm1's description is read first, then TForm2's.
  if (d.inherited) {
    bool found = false;
    for (const QMetaObject* m = from->superClass(); m && !found; m = m->superClass()) {
      auto it = ClassDescriptions().find(QString::fromLatin1(m->className()).toUpper());
      if (it != ClassDescriptions().end()) {
        ReadWithAncestors(root, it->second, m);
        found = true;
      }
    }
    if (!found)
      throw EReadError(QStringLiteral("%1, line %2: no ancestor description for %3")
                           .arg(path)
                           .arg(d.line)
                           .arg(d.class_name));
  }
  ReadComponent(root, d, path);
}

}  // namespace

void ReadComponent(TComponent* root, const TStoredObject& description, const QString& source) {
  // Each call uses a fresh Reader. Every ancestor level therefore resolves its own references and
  // ends its own loading before the next level is read.
  Reader(root, source).Read(description);
}

void ReadComponentRes(TComponent* root, const QString& path) {
  ReadWithAncestors(root, path, root->metaObject());
}

void RegisterClassDescription(const QString& class_name, const QString& path) {
  // Upper-case keys make registration and lookup case-insensitive. Registering a class again
  // replaces its path.
  ClassDescriptions()[class_name.toUpper()] = path;
}
