// The component model: TPersistent and TComponent.
//
// A component has a Name and an Owner. The owner frees the components it owns when it is freed, last
// inserted first; a component freed on its own leaves its owner's list. Ownership is separate from the
// Qt object tree: a component is a QObject without a Qt parent, so that its published properties
// (Q_PROPERTY) are what the form reader and writer see.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class TComponent;

class TPersistent : public QObject {
  Q_OBJECT
 public:
  TPersistent() = default;
  ~TPersistent() override = default;
  // The class name the programs know ("TEdit"), which is the meta-object's class name.
  QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }
};

class TComponent : public TPersistent {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)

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

  // True while a stored description is being read into this component.
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  // Ends loading and calls Loaded().
  void EndLoading();

 protected:
  // Called once the reader has set every stored property.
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
};
