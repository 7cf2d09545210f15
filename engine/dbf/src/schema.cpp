/*
 * Holds a table's field list and finds fields by name, ignoring ASCII case. A name of up to 16
 * bytes is packed, uppercased, into two 64-bit words that serve as both the hash input and the
 * comparison key. The constructor places field indexes in an open-addressing table whose size is a
 * power of two at least twice the field count, and resolves collisions by linear probing. It also
 * derives the record length from the furthest field end and remembers the first null-flags field.
 */
#include "dbf/schema.h"


namespace pendrel::dbf {

namespace {
// Byte i goes into bits 8i to 8i+7, and unused high bytes stay zero. For example, "id" packs to
// 0x4449.
inline uint64_t UpperWord(const char* p, size_t n) {  // n <= 8
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(p[i]);
    // The subtraction wraps for bytes below 'a', so only 'a' to 'z' pass and are uppercased.
    if (static_cast<uint8_t>(c - 'a') < 26u) c = static_cast<uint8_t>(c - 32);
    w |= static_cast<uint64_t>(c) << (i * 8);
  }
  return w;
}
}  // namespace

bool Schema::MakeKey(std::string_view name, Key* key) {
  const size_t n = name.size();
  // A name longer than 16 bytes has no key and can never be found.
  if (n > 16) return false;
  // Built in registers: byte stores read back as words would stall the load.
  key->lo = UpperWord(name.data(), n < 8 ? n : 8);
  key->hi = n > 8 ? UpperWord(name.data() + 8, n - 8) : 0;
  return true;
}

Schema::Schema(std::vector<Field> fields) : fields_(std::move(fields)) {
  // A power-of-two size lets `& (cap - 1)` replace the modulo, and keeping the table at most half
  // full guarantees an empty slot ends each probe. For example, 20 fields give 64 slots.
  size_t cap = 16;
  while (cap < fields_.size() * 2) cap *= 2;
  slots_.assign(cap, -1);
  keys_.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    if (f.type == FieldType::kNullFlags && null_flags_ < 0) null_flags_ = static_cast<int>(i);
    record_length_ = f.offset + f.width > record_length_ ? f.offset + f.width : record_length_;
    if (!MakeKey(f.name, &keys_[i])) continue;  // stored names have at most 11 characters
    if (Find(f.name) >= 0) continue;            // a duplicate name: the first one wins
    size_t s = HashKey(keys_[i]) & (cap - 1);
    while (slots_[s] >= 0) s = (s + 1) & (cap - 1);
    slots_[s] = static_cast<int32_t>(i);
  }
}

int Schema::Find(std::string_view name) const {
  Key k;
  if (name.empty() || !MakeKey(name, &k)) return -1;
  return FindKey(k);
}

// Builds the same key as MakeKey straight from a C string, reading at most 17 bytes instead of
// calling strlen. An empty name, or one longer than 16 bytes, gives -1.
int Schema::FindCString(const char* name) const {
  uint64_t w[2] = {0, 0};
  uint64_t acc = 0;
  size_t i = 0;
  for (; i < 8 && name[i] != '\0'; ++i) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    if (static_cast<uint8_t>(c - 'a') < 26u) c = static_cast<uint8_t>(c - 32);
    acc |= static_cast<uint64_t>(c) << (i * 8);
  }
  w[0] = acc;
  if (i == 8) {
    acc = 0;
    for (; i < 16 && name[i] != '\0'; ++i) {
      uint8_t c = static_cast<uint8_t>(name[i]);
      if (static_cast<uint8_t>(c - 'a') < 26u) c = static_cast<uint8_t>(c - 32);
      acc |= static_cast<uint64_t>(c) << ((i - 8) * 8);
    }
    if (i == 16 && name[16] != '\0') return -1;
    w[1] = acc;
  }
  if (i == 0) return -1;
  Key k;
  k.lo = w[0];
  k.hi = w[1];
  return FindKey(k);
}

int Schema::FindKey(const Key& k) const {
  if (slots_.empty()) return -1;
  size_t mask = slots_.size() - 1;
  // Probing ends at the first empty slot, and one always exists because the table is never more
  // than half full.
  for (size_t s = HashKey(k) & mask;; s = (s + 1) & mask) {
    int32_t i = slots_[s];
    if (i < 0) return -1;
    if (keys_[i] == k) return i;
  }
}

}  // namespace pendrel::dbf
