/*
 * Keeps process-wide tables of component classes, found by name without regard to case, and of
 * event types. Both live in function-local statics, which are created on first use, so
 * registrations made from other files' static initialisers find them ready.
 */
#include "rtl/registry.h"

#include <memory>
#include <vector>

#include "rtl/classes.h"
#include "rtl/sysutils.h"

namespace {
std::vector<TComponentClass>& Classes() {
  static std::vector<TComponentClass> classes;
  return classes;
}
std::vector<TEventTypeInfo>& EventTypes() {
  static std::vector<TEventTypeInfo> types;
  return types;
}
// The event type of the component layer itself.
const bool notify_registered = (RegisterEventType<TNotifyEvent>(), true);
}  // namespace

void RegisterComponentClass(const QMetaObject* meta, std::function<TComponent*(TComponent*)> create) {
  const QString name = QString::fromLatin1(meta->className());
  if (const TComponentClass* found = FindClass(name)) {
    // Registering the same class again is ignored; a different class whose name matches, ignoring
    // case, is refused.
    if (found->meta == meta) return;
    throw EFilerError(QStringLiteral("A class named %1 already exists").arg(name));
  }
  Classes().push_back(TComponentClass{name, meta, std::move(create)});
}

const TComponentClass* FindClass(const QString& name) {
  for (const TComponentClass& c : Classes())
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

TComponent* CreateComponentByClassName(const QString& name, TComponent* owner) {
  const TComponentClass* c = FindClass(name);
  if (!c) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
  // The registered factory builds the component and passes it the given owner.
  return c->create(owner);
}

void RegisterEventTypeInfo(const TEventTypeInfo& info) {
  (void)notify_registered;
  for (const TEventTypeInfo& t : EventTypes())
    if (t.type == info.type) return;
  EventTypes().push_back(info);
}

const TEventTypeInfo* FindEventType(QMetaType type) {
  // Registers TNotifyEvent here as well, in case this runs before the namespace-level registration
  // above has been initialised.
  if (EventTypes().empty()) RegisterEventType<TNotifyEvent>();
  for (const TEventTypeInfo& t : EventTypes())
    if (t.type == type) return &t;
  return nullptr;
}
