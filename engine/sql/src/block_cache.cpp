#include "sql/block_cache.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace pendrel::sql {

namespace {

constexpr size_t kMinCached = 64u << 10;
constexpr size_t kMaxCachedTotal = 256u << 20;

struct Cache {
  std::mutex mu;
  std::multimap<size_t, void*> free;  // by capacity
  size_t total = 0;
  ~Cache() {
    for (auto& [cap, p] : free) ::operator delete(p);
  }
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed: blocks may be freed during static destruction
  return *cache;
}

}  // namespace

void* CacheAlloc(size_t bytes, size_t* capacity) {
  if (bytes >= kMinCached) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mu);
    auto it = c.free.lower_bound(bytes);
    // Take a cached block when it is not much larger than asked.
    if (it != c.free.end() && it->first <= bytes * 2) {
      void* p = it->second;
      *capacity = it->first;
      c.total -= it->first;
      c.free.erase(it);
      return p;
    }
  }
  *capacity = bytes;
  return ::operator new(bytes == 0 ? 1 : bytes);
}

void CacheFree(void* block, size_t capacity) {
  if (block == nullptr) return;
  if (capacity >= kMinCached) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.total + capacity <= kMaxCachedTotal) {
      c.free.emplace(capacity, block);
      c.total += capacity;
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace pendrel::sql
