/*
 * Builds a tree of owned components. Each component adds itself to its owner when constructed, and
 * when destroyed it deletes its remaining children, newest first. Names must be unique among
 * siblings, ignoring case, and FindComponent searches direct children only. Before a component
 * goes, NotifyFreed tells its owner and the owner's other children, so they can drop references to
 * it.
 */
#include "rtl/classes.h"

#include <algorithm>

#include "rtl/streaming.h"
#include "rtl/sysutils.h"

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  if (owner_) {
    owner_->NotifyFreed(this);
    owner_->RemoveComponent(this);
  }
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    // Cleared before the delete, so the child's destructor skips NotifyFreed and RemoveComponent
    // on this owner, which is already emptying its own list.
    c->owner_ = nullptr;
    NotifyFreed(c);
    delete c;
  }
}

void TComponent::SetName(const QString& name) {
  if (name == name_) return;
  // An empty name is never checked, so any number of children may stay unnamed. The search ignores
  // case, so another child cannot take "button1" while "Button1" exists; renaming a component to a
  // different case of its own name passes, because it finds itself.
  if (owner_ && !name.isEmpty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this)
      throw EComponentError(QStringLiteral("A component named %1 already exists").arg(name));
  }
  name_ = name;
  setObjectName(name);
}

TComponent* TComponent::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : components_)
    if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    delete c;  // leaves components_ through RemoveComponent
  }
}

void TComponent::EndLoading() {
  loading_ = false;
  Loaded();
}

void TComponent::InsertComponent(TComponent* c) { components_.push_back(c); }

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
}

void TComponent::NotifyFreed(TComponent* freed) {
  // Every sibling that may hold a reference to `freed` hears of it before it goes.
  for (TComponent* c : components_)
    if (c != freed) c->Notification(freed);
  Notification(freed);
}

void TComponent::DefineProperties(TFiler* filer) {
  // A class with a real Left property stores its own position. Other components keep it in
  // design_info_, which is written only when it differs from (0, 0).
  if (metaObject()->indexOfProperty("Left") >= 0) return;  // a control has a real position
  filer->DefineProperty(
      QStringLiteral("Left"),
      [this](const TStoredValue& v) {
        if (v.kind != TStoredValue::Kind::Integer) throw EReadError(QStringLiteral("an integer is expected"));
        design_info_.setX(static_cast<int>(v.integer));
      },
      [this] { return TStoredValue::Integer(design_info_.x()); }, design_info_ != QPoint());
  filer->DefineProperty(
      QStringLiteral("Top"),
      [this](const TStoredValue& v) {
        if (v.kind != TStoredValue::Kind::Integer) throw EReadError(QStringLiteral("an integer is expected"));
        design_info_.setY(static_cast<int>(v.integer));
      },
      [this] { return TStoredValue::Integer(design_info_.y()); }, design_info_ != QPoint());
}
