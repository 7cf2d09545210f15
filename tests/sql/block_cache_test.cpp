// The block cache behind the engine's large buffers: growable blocks extend where they lie and keep
// their bytes, freed blocks serve later requests, hash table blocks sit on huge page boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sql/block_cache.h"

using namespace pendrel::sql;

namespace {

TEST(BlockCache, GrowableBlockGrowsInPlaceAndIsKept) {
  size_t cap = 0;
  auto* p = static_cast<unsigned char*>(CacheAllocGrowable(3u << 20, &cap));
  ASSERT_GE(cap, 3u << 20);
  for (size_t i = 0; i < cap; ++i) p[i] = static_cast<unsigned char>(i * 7);
  const size_t first = cap;
  size_t grown = 0;
  ASSERT_TRUE(CacheGrow(p, 40u << 20, &grown));
  ASSERT_GE(grown, 40u << 20);
  for (size_t i = 0; i < first; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << i;
  std::memset(p + first, 0xAB, grown - first);  // the whole grown range is writable
  size_t same = 0;
  ASSERT_TRUE(CacheGrow(p, 1u << 20, &same));  // already large enough: nothing changes
  EXPECT_EQ(same, grown);
  CacheFree(p, grown);

  // The next request of that kind takes the kept block, all of it still usable.
  size_t again = 0;
  auto* q = static_cast<unsigned char*>(CacheAllocGrowable(10u << 20, &again));
  EXPECT_EQ(q, p);
  ASSERT_GE(again, 10u << 20);
  std::memset(q, 1, again);
  CacheFree(q, again);
}

TEST(BlockCache, OrdinaryBlocksDoNotGrowAndTableBlocksAreAligned) {
  size_t cap = 0;
  void* p = CacheAlloc(5u << 20, &cap);
  size_t after = cap;
  EXPECT_FALSE(CacheGrow(p, 6u << 20, &after));
  EXPECT_EQ(after, cap);
  CacheFree(p, cap);
  void* small = CacheAllocGrowable(100, &cap);  // small requests are ordinary blocks
  EXPECT_FALSE(CacheGrow(small, 200, &after));
  CacheFree(small, cap);

  for (size_t bytes : {size_t{3} << 20, size_t{6} << 20}) {
    void* t = CacheAllocTable(bytes, &cap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % (2u << 20), 0u) << bytes;
    ASSERT_GE(cap, bytes);
    std::memset(t, 0, cap);
    CacheFree(t, bytes);  // freed with the size asked for, as containers do
  }
}

}  // namespace
