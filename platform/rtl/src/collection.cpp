#include "rtl/collection.h"

#include <algorithm>

#include "rtl/sysutils.h"

// Owns its items through unique_ptr and calls OnChange after each Add, Delete and Clear. An item
// finds its Index by a linear search, which gives -1 when the item has no collection.
int TCollectionItem::Index() const {
  if (!collection_) return -1;
  for (int i = 0; i < collection_->Count(); ++i)
    if (collection_->Items(i) == this) return i;
  return -1;
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return items_[static_cast<size_t>(index)].get();
}

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TCollectionItem> item(create_());
  item->collection_ = this;
  items_.push_back(std::move(item));
  if (OnChange) OnChange();
  return items_.back().get();
}

void TCollection::Delete(int index) {
  // Called only so that an out-of-range index raises EListError before anything is erased.
  Items(index);
  items_.erase(items_.begin() + index);
  if (OnChange) OnChange();
}

void TCollection::Clear() {
  items_.clear();
  if (OnChange) OnChange();
}
