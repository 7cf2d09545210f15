// A process-wide cache of large memory blocks. Statements allocate and free tens of megabytes of
// rows, keys and hash tables; handing those blocks back to the system and faulting fresh zero pages in
// on the next statement costs more than the work on them. Freed blocks of 64 KiB or more are kept (up
// to 256 MiB in all) and given to the next request they fit. Thread-safe.
#pragma once

#include <cstddef>
#include <new>

namespace pendrel::sql {

// A block of at least `bytes` bytes (aligned for any type); *capacity receives its real size.
// Throws std::bad_alloc when the system has no memory.
void* CacheAlloc(size_t bytes, size_t* capacity);
// Returns a block from CacheAlloc (with the capacity it gave) or from ::operator new of that size.
void CacheFree(void* block, size_t capacity);

// Standard allocator over the cache, for containers that grow large.
template <typename T>
struct CachedAllocator {
  using value_type = T;
  CachedAllocator() = default;
  template <typename U>
  CachedAllocator(const CachedAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    size_t cap;
    return static_cast<T*>(CacheAlloc(n * sizeof(T), &cap));
  }
  void deallocate(T* p, size_t n) { CacheFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CachedAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const CachedAllocator<U>&) const { return false; }
};

}  // namespace pendrel::sql
