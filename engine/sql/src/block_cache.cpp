#include "sql/block_cache.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

namespace pendrel::sql {

namespace {

constexpr size_t kMinCached = 64u << 10;
constexpr size_t kMaxCachedTotal = 256u << 20;
constexpr size_t kHugePage = 2u << 20;
// Growable blocks: address space reserved up front, made usable as the buffer grows, so growing never
// copies; kept with their pages when freed.
constexpr size_t kGrowReserve = size_t{16} << 30;
constexpr size_t kGrowStep = 2u << 20;

struct Cache {
  std::mutex mu;
  std::multimap<size_t, void*> free;       // blocks from ::operator new, by capacity
  std::multimap<size_t, void*> free_huge;  // mapped table blocks, by size
  std::unordered_map<void*, size_t> mapped;  // every mapped block (in use or kept): its size
  std::multimap<size_t, void*> free_grow;      // growable blocks kept, by usable size
  std::unordered_map<void*, size_t> growable;  // every growable block (in use or kept): usable size
  size_t total = 0;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed: blocks may be freed during static destruction
  return *cache;
}

// A cached block of at least `bytes` and at most twice that, or nullptr.
void* TakeCached(Cache& c, std::multimap<size_t, void*>& from, size_t bytes, size_t* capacity) {
  auto it = from.lower_bound(bytes);
  if (it == from.end() || it->first > bytes * 2) return nullptr;
  void* p = it->second;
  *capacity = it->first;
  c.total -= it->first;
  from.erase(it);
  return p;
}

// `size` bytes (a multiple of kHugePage) starting on a huge page boundary, or nullptr.
void* MapAligned(size_t size) {
  void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = (a + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  const uintptr_t end = start + size, map_end = a + size + kHugePage;
  if (start > a) ::munmap(p, start - a);
  if (map_end > end) ::munmap(reinterpret_cast<void*>(end), map_end - end);
  return reinterpret_cast<void*>(start);
}

}  // namespace

void* CacheAlloc(size_t bytes, size_t* capacity) {
  if (bytes >= kMinCached) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mu);
    if (void* p = TakeCached(c, c.free, bytes, capacity)) return p;
  }
  *capacity = bytes;
  return ::operator new(bytes == 0 ? 1 : bytes);
}

void* CacheAllocTable(size_t bytes, size_t* capacity) {
  if (bytes < kHugePage) return CacheAlloc(bytes, capacity);
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mu);
  if (void* p = TakeCached(c, c.free_huge, bytes, capacity)) return p;
  const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = MapAligned(size);
  if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(p, size, MADV_HUGEPAGE);
#endif
  c.mapped.emplace(p, size);
  *capacity = size;
  return p;
}

namespace {

size_t RoundStep(size_t n) { return (n + kGrowStep - 1) & ~(kGrowStep - 1); }

// Makes bytes [from, to) of a growable block usable.
bool Commit(void* block, size_t from, size_t to) {
  return ::mprotect(static_cast<char*>(block) + from, to - from, PROT_READ | PROT_WRITE) == 0;
}

}  // namespace

void* CacheAllocGrowable(size_t bytes, size_t* capacity) {
  if (bytes < kGrowStep || bytes > kGrowReserve) return CacheAlloc(bytes, capacity);
  Cache& c = TheCache();
  {
    std::lock_guard<std::mutex> lock(c.mu);
    // The kept block nearest in size above the request, else the largest one, grown.
    auto it = c.free_grow.lower_bound(bytes);
    if (it == c.free_grow.end() && !c.free_grow.empty()) it = std::prev(c.free_grow.end());
    if (it != c.free_grow.end()) {
      void* p = it->second;
      size_t usable = it->first;
      c.total -= usable;
      c.free_grow.erase(it);
      if (usable < bytes) {
        const size_t want = RoundStep(bytes);
        if (!Commit(p, usable, want)) {
          c.growable.erase(p);
          ::munmap(p, kGrowReserve);
          throw std::bad_alloc();
        }
        usable = c.growable[p] = want;
      }
      *capacity = usable;
      return p;
    }
  }
  void* p = ::mmap(nullptr, kGrowReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return CacheAlloc(bytes, capacity);  // no room to reserve: an ordinary block
  const size_t usable = RoundStep(bytes);
  if (!Commit(p, 0, usable)) {
    ::munmap(p, kGrowReserve);
    throw std::bad_alloc();
  }
  std::lock_guard<std::mutex> lock(c.mu);
  c.growable.emplace(p, usable);
  *capacity = usable;
  return p;
}

bool CacheGrow(void* block, size_t bytes, size_t* capacity) {
  if (block == nullptr) return false;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mu);
  auto it = c.growable.find(block);
  if (it == c.growable.end() || bytes > kGrowReserve) return false;
  if (bytes > it->second) {
    const size_t want = RoundStep(bytes);
    if (!Commit(block, it->second, want)) return false;
    it->second = want;
  }
  *capacity = it->second;
  return true;
}

void CacheFree(void* block, size_t capacity) {
  if (block == nullptr) return;
  if (capacity >= kMinCached) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mu);
    auto g = c.growable.find(block);
    if (g != c.growable.end()) {
      if (c.total + g->second <= kMaxCachedTotal) {
        c.free_grow.emplace(g->second, block);
        c.total += g->second;
      } else {
        c.growable.erase(g);
        ::munmap(block, kGrowReserve);
      }
      return;
    }
    if (capacity >= kHugePage) {
      // A table block: callers may pass the size they asked for; the block's own size is the one it
      // was mapped with.
      auto it = c.mapped.find(block);
      if (it != c.mapped.end()) {
        const size_t size = it->second;
        if (c.total + size <= kMaxCachedTotal) {
          c.free_huge.emplace(size, block);
          c.total += size;
        } else {
          c.mapped.erase(it);
          ::munmap(block, size);
        }
        return;
      }
    }
    if (c.total + capacity <= kMaxCachedTotal) {
      c.free.emplace(capacity, block);
      c.total += capacity;
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace pendrel::sql
