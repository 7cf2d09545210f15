// Open-addressing hash table from encoded keys (byte strings) to dense indexes 0, 1, 2, ... Keys live
// in one arena, so inserting allocates only when the arena or the slot array grows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::sql {

class KeyTable {
 public:
  size_t size() const { return hashes_.size(); }

  void Clear() {
    slots_.clear();
    hashes_.clear();
    offs_.assign(1, 0);
    arena_.clear();
  }

  void Reserve(size_t n) {
    size_t want = 16;
    while (want < n * 2) want <<= 1;
    if (want > slots_.size()) Rehash(want);
    hashes_.reserve(n);
    offs_.reserve(n + 1);
  }

  // Index of the key, inserting it when new (*inserted tells).
  uint32_t FindOrInsert(std::string_view key, bool* inserted) {
    if ((hashes_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
    uint64_t h = Hash(key);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t s = slots_[i];
      if (s == 0) {
        uint32_t idx = static_cast<uint32_t>(hashes_.size());
        slots_[i] = idx + 1;
        hashes_.push_back(h);
        arena_.append(key.data(), key.size());
        offs_.push_back(static_cast<uint32_t>(arena_.size()));
        *inserted = true;
        return idx;
      }
      if (hashes_[s - 1] == h && Key(s - 1) == key) {
        *inserted = false;
        return s - 1;
      }
    }
  }

  // Index of the key, or -1.
  int64_t Find(std::string_view key) const {
    if (slots_.empty()) return -1;
    uint64_t h = Hash(key);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t s = slots_[i];
      if (s == 0) return -1;
      if (hashes_[s - 1] == h && Key(s - 1) == key) return s - 1;
    }
  }

 private:
  static uint64_t Hash(std::string_view k) { return std::hash<std::string_view>()(k) * 0x9E3779B97F4A7C15ULL >> 7 ^ std::hash<std::string_view>()(k); }
  std::string_view Key(uint32_t i) const { return std::string_view(arena_).substr(offs_[i], offs_[i + 1] - offs_[i]); }
  void Rehash(size_t n) {
    if (offs_.empty()) offs_.push_back(0);
    slots_.assign(n, 0);
    size_t mask = n - 1;
    for (uint32_t idx = 0; idx < hashes_.size(); ++idx) {
      size_t i = hashes_[idx] & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = idx + 1;
    }
  }

  std::vector<uint32_t> slots_;
  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> offs_{0};
  std::string arena_;
};

}  // namespace pendrel::sql
