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
// The same for a hash table, read and written in random order: blocks of 2 MiB or more are aligned to
// huge pages and the system is asked to back them so, which spares most address translation misses.
void* CacheAllocTable(size_t bytes, size_t* capacity);
// The same for a buffer that keeps growing (rows held by an operator): a block of 2 MiB or more is
// the start of a large reserved address range, so CacheGrow can extend it where it lies.
void* CacheAllocGrowable(size_t bytes, size_t* capacity);
// Extends a block from CacheAllocGrowable in place to at least `bytes`, setting *capacity; false when
// the block cannot grow so (an ordinary block, or too large), in which case nothing changes.
bool CacheGrow(void* block, size_t bytes, size_t* capacity);
// Returns a block from CacheAlloc, CacheAllocTable or CacheAllocGrowable (with the capacity it gave or the size asked for)
// or from ::operator new of that size.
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

// The same over CacheAllocTable, for the slot arrays of hash tables.
template <typename T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <typename U>
  TableAllocator(const TableAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    size_t cap;
    return static_cast<T*>(CacheAllocTable(n * sizeof(T), &cap));
  }
  void deallocate(T* p, size_t n) { CacheFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TableAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const TableAllocator<U>&) const { return false; }
};

}  // namespace pendrel::sql
