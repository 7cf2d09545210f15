// A growable array of a trivially copyable type whose growth is one memcpy and whose new elements are
// zero bytes (for Value: NULL). Used for the rows an operator holds.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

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
    void* q = CacheAlloc(cap * sizeof(T), &got);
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
