// Open-addressing hash table from encoded keys (byte strings) to dense indexes 0, 1, 2, ... Keys live
// in one arena, so inserting allocates only when the arena or the slot array grows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <cstring>
#include <vector>

#include "sql/block_cache.h"
#include "sql/value.h"

namespace pendrel::sql {

// A fast 64-bit hash for short byte strings (8 bytes per step, multiply and fold). The bytes after the
// last whole word are read as at most two overlapping loads, never past the string's end.
inline uint64_t FastHash(const char* p, size_t n) {
  const uint64_t m = 0x9E3779B97F4A7C15ULL;
  uint64_t h = 0x243F6A8885A308D3ULL ^ (n * m);
  const char* const end = p + n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * m;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, end - 4, 4);
    w = a | (static_cast<uint64_t>(b) << 32);
  } else if (n > 0) {
    w = static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
        static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<uint64_t>(static_cast<unsigned char>(end[-1])) << 16;
  }
  h = (h ^ w) * m;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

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
  static uint64_t Hash(std::string_view k) { return FastHash(k.data(), k.size()); }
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

  std::vector<uint32_t, CachedAllocator<uint32_t>> slots_;
  std::vector<uint64_t, CachedAllocator<uint64_t>> hashes_;
  std::vector<uint32_t, CachedAllocator<uint32_t>> offs_{0};
  std::string arena_;
};

}  // namespace pendrel::sql

namespace pendrel::sql {

// Hash of a value consistent with Compare() == 0 for values of one static type (decimals of any scale
// hash alike when equal).
inline uint64_t HashValue(const Value& v) {
  uint64_t h;
  switch (v.kind) {
    case Kind::kNull: return 0x51ED27A1ULL;
    case Kind::kText: return FastHash(v.p, v.len);
    case Kind::kDecimal: {
      int64_t x = v.i;
      int s = v.scale;
      while (s > 0 && x % 10 == 0) {
        x /= 10;
        --s;
      }
      h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(s);
      break;
    }
    case Kind::kDouble: {
      double d = v.d == 0 ? 0.0 : v.d;
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      h = bits * 0x9E3779B97F4A7C15ULL;
      break;
    }
    default: h = static_cast<uint64_t>(v.i) * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(v.kind); break;
  }
  return h ^ (h >> 29);
}

// Final avalanche (from MurmurHash3's fmix64): every input bit reaches the low bits used as slots.
inline uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Equality of two byte strings of one length, a word at a time (keys are short: a call costs more).
inline bool SameBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

inline bool SameValue(const Value& a, const Value& b) {
  if (a.kind != b.kind) return a.kind != Kind::kNull && b.kind != Kind::kNull && Compare(a, b) == 0;
  switch (a.kind) {
    case Kind::kNull: return true;
    case Kind::kText: return a.len == b.len && SameBytes(a.p, b.p, a.len);
    case Kind::kDecimal: return a.scale == b.scale ? a.i == b.i : Compare(a, b) == 0;
    case Kind::kDouble: return a.d == b.d;
    default: return a.i == b.i;
  }
}

// Open-addressing table of groups whose keys are rows of values (held by the caller, indexed by the
// dense group number).
class GroupTable {
 public:
  void Clear() {
    slots_.clear();
    hashes_.clear();
    bloom_.clear();
  }
  size_t size() const { return hashes_.size(); }

  // Group of the key values kv (n of them) with the hash HashOf gives them, or -1.
  template <typename Rows>
  int64_t FindHashed(uint64_t h, const Value* const* kv, size_t n, const Rows& rows) const {
    return Probe(h, [&](uint32_t g) {
      const auto& row = rows[g];
      bool same = true;
      for (size_t k = 0; k < n && same; ++k) same = SameValue(row[k], *kv[k]);
      return same;
    });
  }

  // A lookup in steps, for callers that overlap many: the group in the first slot whose tag matches h,
  // or -1 when no stored key has this hash. Its key row still has to be compared with the probe's;
  // when they differ, FindHashed gives the answer.
  __attribute__((always_inline)) int64_t Candidate(uint64_t h) const {
    return Probe(h, [](uint32_t) { return true; });
  }

  // Group of the key values kv (n of them), looked up among `rows`; when new, *inserted is set and the
  // caller must append the key row to `rows` before the next call.
  template <typename Rows>
  uint32_t FindOrInsert(const Value* const* kv, size_t n, const Rows& rows, bool* inserted) {
    return FindOrInsertHashed(HashOf(kv, n), kv, n, rows, inserted);
  }

  __attribute__((always_inline)) static uint64_t HashOf(const Value* const* kv, size_t n) {
    uint64_t h = 0x84222325ULL;
    for (size_t k = 0; k < n; ++k) h = Mix(h ^ HashValue(*kv[k]));
    return h;
  }
  // Asks the cache for the slot a lookup of hash h starts at and the bit array word that answers a
  // missing key (a hint; nothing changes).
  void PrefetchFind(uint64_t h) const {
    if (slots_.empty()) return;
    uint64_t bit = (h >> 40) & bloom_mask_;
    __builtin_prefetch(&bloom_[bit >> 6]);
    __builtin_prefetch(&slots_[(h ^ (h >> 32)) & (slots_.size() - 1)]);
  }

  template <typename Rows>
  uint32_t FindOrInsertHashed(uint64_t h, const Value* const* kv, size_t n, const Rows& rows, bool* inserted) {
    if ((hashes_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 1024 : slots_.size() * 2);
    size_t mask = slots_.size() - 1;
    const uint64_t tag = Tag(h);
    for (size_t i = (h ^ (h >> 32)) & mask;; i = (i + 1) & mask) {
      uint64_t s = slots_[i];
      if (s == 0) {
        uint32_t idx = static_cast<uint32_t>(hashes_.size());
        slots_[i] = tag | (idx + 1);
        hashes_.push_back(h);
        uint64_t bit = (h >> 40) & bloom_mask_;
        bloom_[bit >> 6] |= 1ULL << (bit & 63);
        *inserted = true;
        return idx;
      }
      if ((s & kTagMask) == tag) {
        const uint32_t g = static_cast<uint32_t>(s) - 1;
        const auto& row = rows[g];
        bool same = true;
        for (size_t k = 0; k < n && same; ++k) same = SameValue(row[k], *kv[k]);
        if (same) {
          *inserted = false;
          return g;
        }
      }
    }
  }

 private:
  // The first group along h's slots whose tag matches and that `same` accepts, or -1. Most probes of a
  // selective join find nothing: a small bit array answers them without touching the slots.
  template <typename Same>
  __attribute__((always_inline)) int64_t Probe(uint64_t h, const Same& same) const {
    if (slots_.empty()) return -1;
    uint64_t bit = (h >> 40) & bloom_mask_;
    if (((bloom_[bit >> 6] >> (bit & 63)) & 1) == 0) return -1;
    size_t mask = slots_.size() - 1;
    const uint64_t tag = Tag(h);
    for (size_t i = (h ^ (h >> 32)) & mask;; i = (i + 1) & mask) {
      uint64_t s = slots_[i];
      if (s == 0) return -1;
      if ((s & kTagMask) == tag && same(static_cast<uint32_t>(s) - 1)) return static_cast<uint32_t>(s) - 1;
    }
  }
  void Rehash(size_t n) {
    slots_.assign(n, 0);
    size_t mask = n - 1;
    bloom_.assign(n / 16, 0);  // 4 bits per slot, 8 per entry at the fullest
    bloom_mask_ = n * 4 - 1;
    for (uint32_t idx = 0; idx < hashes_.size(); ++idx) {
      uint64_t h = hashes_[idx];
      size_t i = (h ^ (h >> 32)) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = Tag(h) | (idx + 1);
      uint64_t bit = (h >> 40) & bloom_mask_;
      bloom_[bit >> 6] |= 1ULL << (bit & 63);
    }
  }
  // A slot holds the group number + 1 in its low half and the hash's high half above it, so a probe
  // passes other keys without reading hashes_.
  static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ULL;
  static uint64_t Tag(uint64_t h) { return h & kTagMask; }
  std::vector<uint64_t, TableAllocator<uint64_t>> slots_;  // huge pages when large: probes land anywhere
  std::vector<uint64_t, CachedAllocator<uint64_t>> hashes_;
  std::vector<uint64_t, CachedAllocator<uint64_t>> bloom_;
  uint64_t bloom_mask_ = 0;
};

// Rows of `stride` values laid out one after another in a vector, indexable like a vector of rows.
struct FlatRows {
  const Value* base;
  size_t stride;
  const Value* operator[](size_t i) const { return base + i * stride; }
};

}  // namespace pendrel::sql
