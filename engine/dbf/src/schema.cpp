#include "dbf/schema.h"

namespace pendrel::dbf {
namespace {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

uint32_t HashName(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(Upper(c))) * 16777619u;
  return h;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace

Schema::Schema(std::vector<Field> fields) : fields_(std::move(fields)) {
  size_t cap = 16;
  while (cap < fields_.size() * 2) cap *= 2;
  slots_.assign(cap, -1);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    if (f.type == FieldType::kNullFlags && null_flags_ < 0) null_flags_ = static_cast<int>(i);
    record_length_ = f.offset + f.width > record_length_ ? f.offset + f.width : record_length_;
    if (Find(f.name) >= 0) continue;  // a duplicate name: the first one wins
    size_t s = HashName(f.name) & (cap - 1);
    while (slots_[s] >= 0) s = (s + 1) & (cap - 1);
    slots_[s] = static_cast<int32_t>(i);
  }
}

int Schema::Find(std::string_view name) const {
  if (slots_.empty()) return -1;
  size_t mask = slots_.size() - 1;
  for (size_t s = HashName(name) & mask;; s = (s + 1) & mask) {
    int32_t i = slots_[s];
    if (i < 0) return -1;
    if (SameName(fields_[i].name, name)) return i;
  }
}

}  // namespace pendrel::dbf
