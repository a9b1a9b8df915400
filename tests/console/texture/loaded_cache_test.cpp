#include "console/texture/loaded_cache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantor::texture;

namespace {

// An RGBA8 texture of w x h texels, one level: w * h * 4 bytes.
vantor::gfx::TextureHandle rgba(uint32_t w, uint32_t h) {
    auto t = std::make_shared<vantor::gfx::TextureRef>();
    t->width = w;
    t->height = h;
    t->format = WGPUTextureFormat_RGBA8Unorm;
    return t;
}

RegistryKey key(uint64_t n) { return RegistryKey(TextureKey{n, 0, 4, 4, 5, false}); }

TEST(LoadedCache, ReplacesEvictsByRecencyAndBudget) {
    std::vector<uint64_t> evicted;
    LoadedCache cache(100, [&](uint64_t id) { evicted.push_back(id); });
    cache.insert(key(1), 11, rgba(4, 4), true); // 64 bytes
    cache.insert(key(1), 12, rgba(2, 2), true); // replaces: 16 bytes
    EXPECT_EQ(cache.total_bytes(), 16u);
    EXPECT_EQ(cache.find(key(1))->registration_id, 12u);
    EXPECT_TRUE(evicted.empty());

    cache.insert(key(2), 21, rgba(4, 2), false); // 32
    cache.insert(key(3), 0, rgba(4, 2), true);   // 32, no registration id
    EXPECT_EQ(cache.total_bytes(), 80u);
    ASSERT_TRUE(cache.touch(key(1)));           // key 2 is now the least recent
    cache.insert(key(4), 41, rgba(4, 2), true); // 112 > 100: evict from the back
    EXPECT_EQ(evicted, std::vector<uint64_t>{21});
    EXPECT_FALSE(cache.find(key(2)));
    EXPECT_EQ(cache.total_bytes(), 80u);

    // An entry larger than the whole budget evicts everything, itself last; id 0 is not reported.
    evicted.clear();
    cache.insert(key(5), 51, rgba(8, 4), true); // 128
    EXPECT_EQ(evicted, (std::vector<uint64_t>{12, 41, 51}));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.total_bytes(), 0u);

    // An empty texture leaves the key without entry.
    cache.insert(key(6), 61, rgba(2, 2), true);
    cache.insert(key(6), 62, nullptr, true);
    EXPECT_FALSE(cache.find(key(6)));
    EXPECT_EQ(cache.total_bytes(), 0u);
    EXPECT_FALSE(cache.touch(key(6)));
}

TEST(LoadedCache, EvictionReleasesOnlyTheCachesReference) {
    LoadedCache cache(16);
    auto held = rgba(4, 4); // 64 bytes, over the budget
    cache.insert(key(1), 1, held, true);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
