// The texture LRU: budget, pinned entries, age eviction and the eviction callback.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/gx/texture/texture_lru.h"

namespace vantor::gx {
namespace {

std::vector<int> g_evicted;
void record_eviction(const std::shared_ptr<int>& v) { g_evicted.push_back(*v); }

using Lru = TextureLru<int, std::shared_ptr<int>>;

class TextureLruTest : public ::testing::Test {
protected:
    void SetUp() override { g_evicted.clear(); }
    static std::shared_ptr<int> v(int x) { return std::make_shared<int>(x); }
};

TEST_F(TextureLruTest, TrimEvictsLeastRecentlyUsedInactiveEntriesOnly) {
    Lru lru(100, 0, false, 1, record_eviction);
    lru.insert(1, v(1), 60, true);
    lru.insert(2, v(2), 60, false);
    lru.trim();
    EXPECT_TRUE(g_evicted.empty());
    EXPECT_EQ(lru.inactive_bytes(), 60u);
    lru.insert(3, v(3), 60, false);
    lru.trim();
    EXPECT_EQ(g_evicted, std::vector<int>{2});
    EXPECT_EQ(lru.inactive_count(), 1u);
    EXPECT_EQ(lru.active_bytes(), 60u);
    // A lookup moves an entry to the front, so the other one goes first.
    lru.insert(4, v(4), 30, false);
    ASSERT_NE(lru.lookup(3), nullptr);
    lru.set_budget(50);
    EXPECT_EQ(g_evicted, (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(lru.size(), 1u);
    // A budget of 0 keeps only active entries.
    lru.set_budget(0);
    EXPECT_NE(lru.find(1), nullptr);
}

TEST_F(TextureLruTest, AgeEvictionEveryPeriodTicks) {
    Lru lru(1 << 20, 32, true, 16, record_eviction);
    for (int i = 0; i < 10; ++i) lru.expire();
    lru.insert(1, v(1), 1, false); // last use at tick 10
    lru.insert(2, v(2), 1, true);  // active: stays at any age
    for (int i = 10; i < 32; ++i) lru.expire();
    EXPECT_TRUE(g_evicted.empty()); // check at tick 32: age 22
    for (int i = 32; i < 47; ++i) lru.expire();
    EXPECT_TRUE(g_evicted.empty()); // no check between periods
    lru.expire();                   // check at tick 48: age 38
    EXPECT_EQ(g_evicted, std::vector<int>{1});
    for (int i = 0; i < 64; ++i) lru.expire();
    EXPECT_NE(lru.find(2), nullptr);
    // Without age eviction expire does nothing, not even tick.
    Lru off(1, 0, false, 1, nullptr);
    off.expire();
    EXPECT_EQ(off.tick(), 0u);
}

TEST_F(TextureLruTest, ReplacingDeactivatingAndClearing) {
    Lru lru(100, 0, false, 1, record_eviction);
    lru.insert(1, v(10), 10, false);
    lru.insert(1, v(11), 20, false); // same key: the old value is evicted
    EXPECT_EQ(g_evicted, std::vector<int>{10});
    EXPECT_EQ(lru.inactive_bytes(), 20u);
    auto* big = lru.insert(2, v(20), 150, true);
    lru.deactivate(2); // larger than the budget: evicted at once
    EXPECT_EQ(g_evicted, (std::vector<int>{10, 20}));
    (void)big;
    auto* e = lru.insert(3, v(30), 10, false);
    lru.activate(e);
    lru.activate(e);
    EXPECT_EQ(lru.active_bytes(), 10u);
    lru.evict_if([](int key) { return key == 3; });
    EXPECT_EQ(lru.active_bytes(), 0u);
    lru.expire();
    lru.clear();
    EXPECT_EQ(lru.size(), 0u);
    EXPECT_EQ(lru.inactive_bytes(), 0u);
    EXPECT_EQ(lru.tick(), 0u);
    EXPECT_EQ(g_evicted.back(), 11);
}

} // namespace
} // namespace vantor::gx
