// Writes components as stored descriptions: the stored properties only, in declaration order.
#include <QMetaEnum>
#include <QMetaProperty>
#include <set>

#include "rtl/classes.h"
#include "rtl/streaming.h"
#include "rtl/sysutils.h"

namespace {

// Reads enum or flags storage at its own width, extending the sign; a one-byte value is read as
// qint8.
qint64 ReadIntegral(const QVariant& v) {
  const void* d = v.constData();
  switch (v.metaType().sizeOf()) {
    case 1:
      return *static_cast<const qint8*>(d);
    case 2:
      return *static_cast<const qint16*>(d);
    case 4:
      return *static_cast<const qint32*>(d);
    case 8:
      return *static_cast<const qint64*>(d);
    default:
      return v.toLongLong();
  }
}

// Keeps only the defined properties that report data, each with its write procedure.
class Collect : public TFiler {
 public:
  void DefineProperty(const QString& name, ReadProc, WriteProc write, bool has_data) override {
    if (has_data) entries.emplace_back(name, std::move(write));
  }
  std::vector<std::pair<QString, WriteProc>> entries;
};

class Writer {
 public:
  explicit Writer(const TComponent* root) : root_(root) {}

  TStoredObject Write(const TComponent* c) {
    TStoredObject o;
    o.name = c->Name();
    o.class_name = c->ClassName();
    WriteProperties(c, QString(), o.properties);
    // Every component owned by the root is scanned at each level. Those whose parent component is
    // `c` nest under `c`; at the root level, those with no parent or with the root as parent also
    // nest there. The tree follows parent links, not ownership.
    for (int i = 0; i < root_->ComponentCount(); ++i) {
      const TComponent* child = root_->Components(i);
      const TComponent* parent = child->GetParentComponent();
      const bool here = c == root_ ? (parent == nullptr || parent == root_) : parent == c;
      if (here) o.children.push_back(Write(child));
    }
    return o;
  }

  void WriteProperties(const TPersistent* object, const QString& prefix, std::vector<TStoredProperty>& out) {
    const QMetaObject* meta = object->metaObject();
    std::set<QByteArray> seen;
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QByteArray name = meta->property(i).name();
      // Later declarations of an already seen name are skipped.
      if (!seen.insert(name).second || name == "objectName") continue;
      // The most derived declaration decides; the first one gives the position.
      const QMetaProperty p = meta->property(meta->indexOfProperty(name.constData()));
      if (!p.isReadable() || !object->IsStoredProperty(p)) continue;
      WriteProperty(object, p, prefix, out);
    }
    Collect defined;
    const_cast<TPersistent*>(object)->DefineProperties(&defined);
    for (auto& [name, write] : defined.entries) out.push_back(TStoredProperty{prefix + name, write(), 0});
  }

  void WriteProperty(const TPersistent* object, const QMetaProperty& p, const QString& prefix,
                     std::vector<TStoredProperty>& out) {
    const QString name = prefix + QString::fromLatin1(p.name());
    const QMetaType type = p.metaType();
    const QVariant v = p.read(object);
    auto add = [&](TStoredValue value) { out.push_back(TStoredProperty{name, std::move(value), 0}); };
    if (const TEventTypeInfo* event = FindEventType(type)) {
      const QString method = event->method_name(v);
      // A handler is written only if it is named and bound to the root.
      if (!method.isEmpty() && event->target(v) == root_) add(TStoredValue::Ident(method));
      return;
    }
    if (type.flags() & QMetaType::PointerToQObject) {
      QObject* target = v.value<QObject*>();
      if (!target) return;
      if (type.metaObject() && type.metaObject()->inherits(&TComponent::staticMetaObject)) {
        auto* c = static_cast<TComponent*>(target);
        if (c->Name().isEmpty()) return;
        // A published field of the root names its own component; that is no stored setting.
        if (object == root_ && c->Owner() == root_ && c->Name() == QString::fromLatin1(p.name())) return;
        // Components owned by the root, or by no owner, are written by name. Others are written as
        // "Owner.Name".
        if (c == root_ || c->Owner() == root_ || !c->Owner())
          add(TStoredValue::Ident(c->Name()));
        else
          add(TStoredValue::Ident(c->Owner()->Name() + QLatin1Char('.') + c->Name()));
        return;
      }
      if (auto* collection = qobject_cast<TCollection*>(target)) {
        TStoredValue value;
        value.kind = TStoredValue::Kind::Collection;
        for (int i = 0; i < collection->Count(); ++i) {
          TStoredItem item;
          WriteProperties(collection->Items(i), QString(), item.properties);
          value.items.push_back(std::move(item));
        }
        add(std::move(value));
        return;
      }
      // Other persistent sub-objects are flattened into dotted names, e.g. "Font.Size".
      if (auto* sub = qobject_cast<TPersistent*>(target)) WriteProperties(sub, name + QLatin1Char('.'), out);
      return;
    }
    if (p.isFlagType()) {
      const QMetaEnum e = p.enumerator();
      const int bits = static_cast<int>(ReadIntegral(v));
      QStringList members;
      for (int i = 0; i < e.keyCount(); ++i)
        if (e.value(i) != 0 && (bits & e.value(i)) == e.value(i)) members << QString::fromLatin1(e.key(i));
      add(TStoredValue::Set(members));
      return;
    }
    if (p.isEnumType()) {
      const int value = static_cast<int>(ReadIntegral(v));
      const char* key = p.enumerator().valueToKey(value);
      // A value without a key is written as an integer.
      add(key ? TStoredValue::Ident(QString::fromLatin1(key)) : TStoredValue::Integer(value));
      return;
    }
    switch (type.id()) {
      case QMetaType::Bool:
        add(TStoredValue::Ident(v.toBool() ? QStringLiteral("True") : QStringLiteral("False")));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        add(TStoredValue::Float(v.toDouble()));
        break;
      case QMetaType::QString:
        add(TStoredValue::String(v.toString()));
        break;
      case QMetaType::QByteArray:
        add(TStoredValue::Binary(v.toByteArray()));
        break;
      case QMetaType::QStringList: {
        TStoredValue list;
        list.kind = TStoredValue::Kind::List;
        for (const QString& s : v.toStringList()) list.list.push_back(TStoredValue::String(s));
        add(std::move(list));
        break;
      }
      default:
        // Any other type is written as an integer if it converts to qint64, and is skipped
        // otherwise.
        if (v.canConvert<qint64>()) add(TStoredValue::Integer(v.value<qint64>()));
        break;
    }
  }

 private:
  const TComponent* root_;
};

}  // namespace

TStoredObject WriteComponent(const TComponent* root) { return Writer(root).Write(root); }

QString WriteComponentText(const TComponent* root) { return FormatStoredObject(WriteComponent(root)); }
