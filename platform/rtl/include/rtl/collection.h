// TCollection: an owned, ordered list of items of one class, stored as `Name = < item ... end >`.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rtl/persistent.h"

class TCollection;

class TCollectionItem : public TPersistent {
  Q_OBJECT
 public:
  TCollectionItem() = default;
  ~TCollectionItem() override = default;
  TCollection* Collection() const { return collection_; }
  int Index() const;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

class TCollection : public TPersistent {
  Q_OBJECT
 public:
  // `create` makes one new item of the collection's item class.
  explicit TCollection(std::function<TCollectionItem*()> create) : create_(std::move(create)) {}
  ~TCollection() override = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at `index`; EListError when out of range. The collection owns its items.
  TCollectionItem* Items(int index) const;
  // Appends a new item and returns it (owned by the collection).
  TCollectionItem* Add();
  void Delete(int index);
  void Clear();

  // Called after items were added, deleted or cleared.
  std::function<void()> OnChange;

 private:
  std::function<TCollectionItem*()> create_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};
