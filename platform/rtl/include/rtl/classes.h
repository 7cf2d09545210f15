// The component model: TComponent, with the lists, collections, events and class registry it uses.
//
// A component has a Name and an Owner. The owner frees the components it owns when it is freed, last
// inserted first; a component freed on its own leaves its owner's list. Ownership is separate from the
// Qt object tree: a component is a QObject without a Qt parent, so that its published properties
// (Q_PROPERTY) are what the form reader and writer see.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <vector>

#include "rtl/collection.h"
#include "rtl/events.h"
#include "rtl/persistent.h"
#include "rtl/strings.h"

class TComponent : public TPersistent {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName STORED false)

 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  QString Name() const { return name_; }
  // Names are unique among the components of one owner, compared without regard to case.
  // A duplicate raises EComponentError.
  virtual void SetName(const QString& name);

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // The owned component of that name (case-insensitive), or nullptr.
  TComponent* FindComponent(const QString& name) const;
  // Frees every owned component, last inserted first.
  void DestroyComponents();

  // The component that contains this one in a stored description (a control's parent), or nullptr.
  // The reader calls SetParentComponent with the enclosing object before it sets any property; the
  // base class ignores it. A class that cannot be placed there raises EReadError.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* parent) { (void)parent; }

  // True while a stored description is being read into this component.
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  // Ends loading and calls Loaded().
  void EndLoading();

  // True while the destructor runs.
  bool Destroying() const { return destroying_; }

  // Where a component without a position of its own (not a control) sits on its form in the
  // designer, stored as `Left = 24` and `Top = 8`; nothing uses it at run time.
  QPoint DesignInfo() const { return design_info_; }
  void SetDesignInfo(QPoint p) { design_info_ = p; }
  void DefineProperties(TFiler* filer) override;

 protected:
  // Called once the reader has set every stored property and resolved every reference.
  virtual void Loaded() {}
  // Called when a component that this one may refer to is about to be freed.
  virtual void Notification(TComponent* component) { (void)component; }

 private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  void NotifyFreed(TComponent* freed);

  QString name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  bool loading_ = false;
  bool destroying_ = false;
  QPoint design_info_;
};

// Clears `value` when it points to `component` (for Notification overrides that drop references).
template <class T>
inline void DropReference(T*& value, TComponent* component) {
  if (value && static_cast<QObject*>(value) == static_cast<QObject*>(component)) value = nullptr;
}

#include "rtl/registry.h"
