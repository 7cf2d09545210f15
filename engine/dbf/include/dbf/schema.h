// Fields and schema of a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::dbf {

enum class FieldType : char {
  kCharacter = 'C',
  kNumeric = 'N',
  kFloat = 'F',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
  kGeneral = 'G',
  kPicture = 'P',
  kInteger = 'I',
  kDouble = 'B',      // Visual FoxPro double; a binary memo in dBase tables (see Field::memo_binary)
  kCurrency = 'Y',
  kDateTime = 'T',
  kVarchar = 'V',
  kVarbinary = 'Q',
  kNullFlags = '0',   // the hidden _NullFlags field
};

struct Field {
  std::string name;        // as stored (case kept)
  FieldType type;
  uint8_t type_letter;     // the raw letter
  uint32_t width;
  uint32_t decimals;
  uint32_t offset;         // from the start of the record; the deletion flag is byte 0
  uint8_t flags;           // raw descriptor flags
  bool nullable = false;
  bool system = false;     // hidden (e.g. _NullFlags)
  bool binary = false;     // no code-page translation
  bool memo = false;       // the value lives in the memo file
  bool memo_binary_pointer = false;  // memo block number stored as a 4-byte integer
  int null_bit = -1;       // bit in _NullFlags, or -1
  int varlen_bit = -1;     // V/Q: bit telling that the last byte holds the length, or -1
};

// The fields of a table in order, with a case-insensitive hash lookup by name.
class Schema {
 public:
  Schema() = default;
  explicit Schema(std::vector<Field> fields);

  size_t size() const { return fields_.size(); }
  const Field& field(size_t i) const { return fields_[i]; }
  const std::vector<Field>& fields() const { return fields_; }

  // Index of the field of that name regardless of letter case, or -1. Hidden system fields are
  // found too (under their own names). O(1).
  int Find(std::string_view name) const;
  // The same for a NUL-terminated name, in one pass over it (the C interface's hot path).
  int FindCString(const char* name) const;

  // The _NullFlags field, or nullptr.
  const Field* null_flags() const { return null_flags_ < 0 ? nullptr : &fields_[null_flags_]; }
  uint32_t record_length() const { return record_length_; }

 private:
  std::vector<Field> fields_;
  // Names in capitals, NUL-padded to 16 bytes, so a lookup compares two words.
  struct Key {
    uint64_t lo = 0, hi = 0;
    bool operator==(const Key& o) const { return lo == o.lo && hi == o.hi; }
  };
  static bool MakeKey(std::string_view name, Key* key);
  int FindKey(const Key& k) const;
  static size_t HashKey(const Key& k) {
    uint64_t h = (k.lo ^ (k.hi * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  std::vector<Key> keys_;       // per field
  std::vector<int32_t> slots_;  // open addressing, power-of-two size, -1 empty
  int null_flags_ = -1;
  uint32_t record_length_ = 1;
};

}  // namespace pendrel::dbf
