// A growable array of a trivially copyable type whose growth is one memcpy and whose new elements are
// zero bytes (for Value: NULL). Used for the rows an operator holds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "sql/block_cache.h"
#include "sql/value.h"

namespace pendrel::sql {

// Copies a few values without a library call (rows are short; the call costs more than the copy).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns"), always_inline))
#endif
inline void CopyValues(Value* dst, const Value* src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
}

template <typename T>
class PodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer&) = delete;
  PodBuffer& operator=(const PodBuffer&) = delete;
  PodBuffer(PodBuffer&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = o.cap_ = 0; }
  PodBuffer& operator=(PodBuffer&& o) noexcept {
    if (this != &o) {
      CacheFree(p_, cap_ * sizeof(T));
      p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
      o.p_ = nullptr, o.n_ = o.cap_ = 0;
    }
    return *this;
  }
  ~PodBuffer() { CacheFree(p_, cap_ * sizeof(T)); }

  size_t size() const { return n_; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  void clear() { n_ = 0; }

  void append(const T* src, size_t k) {
    reserve(n_ + k);
    if (k <= 32) {
      for (size_t i = 0; i < k; ++i) p_[n_ + i] = src[i];  // a row's worth: no library call
    } else {
      std::memcpy(static_cast<void*>(p_ + n_), src, k * sizeof(T));
    }
    n_ += k;
  }
  void push_back(const T& v) { append(&v, 1); }
  // Grows by k zeroed elements; returns the first of them.
  T* grow(size_t k) {
    reserve(n_ + k);
    if (k) std::memset(static_cast<void*>(p_ + n_), 0, k * sizeof(T));
    n_ += k;
    return p_ + n_ - k;
  }
  void reserve(size_t want) {
    if (want <= cap_ || want == 0) return;
    size_t cap = cap_ ? cap_ * 2 : 256;
    while (cap < want) cap *= 2;
    size_t got = 0;
    // From 2 MiB on the buffer lives in a growable block, which later growth extends in
    // place instead of copying.
    if (CacheGrow(p_, cap * sizeof(T), &got)) {
      cap_ = got / sizeof(T);
      return;
    }
    void* q = cap * sizeof(T) >= (2u << 20) ? CacheAllocGrowable(cap * sizeof(T), &got) : CacheAlloc(cap * sizeof(T), &got);
    if (n_) std::memcpy(q, static_cast<const void*>(p_), n_ * sizeof(T));
    CacheFree(p_, cap_ * sizeof(T));
    p_ = static_cast<T*>(q);
    cap_ = got / sizeof(T);
  }

 private:
  T* p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

}  // namespace pendrel::sql

namespace pendrel::sql {

// Records of one fixed size held in chunks of 2^k records each: growing never moves a record, and the
// chunks are blocks the block cache hands on from statement to statement. Chunks stay allocated until
// destruction, so a reset to the same record size reuses them.
class RecordChunks {
 public:
  RecordChunks() = default;
  RecordChunks(const RecordChunks&) = delete;
  RecordChunks& operator=(const RecordChunks&) = delete;
  ~RecordChunks() { Release(); }

  // Empties the store for records of `stride` bytes (a multiple of 8).
  void Reset(size_t stride) {
    if (stride != stride_) {
      Release();
      stride_ = stride;
      // About 64 KiB or more per chunk, and at least 16 records.
      shift_ = 4;
      while ((stride << shift_) < (64u << 10)) ++shift_;
    }
  }
  size_t stride() const { return stride_; }
  size_t capacity() const { return chunks_.size() << shift_; }
  // Makes records 0 .. n-1 addressable.
  void Reserve(size_t n) {
    while (capacity() < n) {
      size_t got = 0;
      chunks_.push_back(static_cast<char*>(CacheAlloc(stride_ << shift_, &got)));
    }
  }
  char* operator[](size_t i) const { return chunks_[i >> shift_] + (i & ((size_t{1} << shift_) - 1)) * stride_; }
  // Asks the cache for record i's lines (to be written when `write`); i must be addressable.
  void Prefetch(size_t i, bool write) const {
    const uintptr_t p = reinterpret_cast<uintptr_t>((*this)[i]);
    for (uintptr_t q = p & ~uintptr_t{63}; q < p + stride_; q += 64) {
      if (write) __builtin_prefetch(reinterpret_cast<const void*>(q), 1);
      else __builtin_prefetch(reinterpret_cast<const void*>(q), 0);
    }
  }

 private:
  void Release() {
    for (char* c : chunks_) CacheFree(c, stride_ << shift_);
    chunks_.clear();
  }
  std::vector<char*> chunks_;
  size_t stride_ = 0, shift_ = 0;
};

}  // namespace pendrel::sql
