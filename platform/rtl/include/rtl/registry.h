// The class registry: component classes by their names, as stored descriptions name them.
//
// Each component pack registers its classes when the program starts, for instance from a static
// initializer in a source file that is always linked:
//
//   static const bool registered = (RegisterClasses<TAdsConnection, TAdsTable, TAdsQuery>(), true);
//
// (A pack built as a static library loses such a file when nothing else in it is used; build packs
// that register classes as shared libraries, or register from a function the program calls.)
#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

class TComponent;

struct TComponentClass {
  QString name;                                          // the meta-object's class name, "TButton"
  const QMetaObject* meta = nullptr;                     // its meta-object
  std::function<TComponent*(TComponent* owner)> create;  // a new instance owned by `owner`
};

// Registers a class under its meta-object's class name. Registering the same class again is
// harmless; another class under a name already taken (compared without regard to case) raises
// EFilerError.
void RegisterComponentClass(const QMetaObject* meta, std::function<TComponent*(TComponent*)> create);

template <class T>
void RegisterClass() {
  RegisterComponentClass(&T::staticMetaObject, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
template <class... T>
void RegisterClasses() {
  (RegisterClass<T>(), ...);
}

// The class registered under `name` (case-insensitive), or nullptr.
const TComponentClass* FindClass(const QString& name);
// A new instance of the class registered under `name`, owned by `owner`; EClassNotFound when no such
// class is registered.
TComponent* CreateComponentByClassName(const QString& name, TComponent* owner);
