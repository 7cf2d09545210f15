// The fields of an open dataset, with a case-insensitive lookup by name.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class TField;

class TFields {
 public:
  TFields();
  ~TFields();
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(list_.size()); }
  // The field at `index` (0 <= index < Count()); the dataset owns it.
  TField* Fields(int index) const { return list_[static_cast<size_t>(index)].get(); }
  TField* operator[](int index) const { return Fields(index); }

  // The field of that name, compared without regard to case, or nullptr. Costs a hash of the
  // name and one comparison; allocates nothing.
  TField* FindField(QStringView name) const;
  // The same for a name given as UTF-8 (a string literal), without converting it to a QString.
  TField* FindField(const char* name) const;

  // Takes ownership of `field`, whose FieldName is unique (without regard to case) among them.
  void Add(std::unique_ptr<TField> field);
  void Clear();
  // True when a field of that name (without regard to case) is there.
  bool Contains(QStringView name) const { return FindField(name) != nullptr; }

 private:
  void Rehash();
  int Lookup(uint32_t hash, QStringView upper_name) const;

  std::vector<std::unique_ptr<TField>> list_;
  std::vector<QString> upper_;  // each field's name in upper case
  std::vector<uint32_t> hash_;  // hash of upper_
  std::vector<int32_t> table_;  // open addressing: field index or -1
  uint32_t mask_ = 0;
};
