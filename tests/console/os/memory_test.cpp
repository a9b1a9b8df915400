/*
 * Checks the console's main memory: boot values, the movable arena bounds, allocation from both
 * ends and address translation. os_init takes effect once per process, so the fixture runs it for
 * the whole suite and the tests share the memory and its bounds; a test that moves a bound must
 * put it back. The cases with no memory or too little need a process without an earlier os_init,
 * so they run as death tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/config/layer_config.h"
#include "console/os/memory.h"

namespace {

// Copies the bytes instead of casting the pointer, so alignment and aliasing do not matter. The
// value is read in host byte order.
uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

TEST(OsMemoryDeathTest, NoOrTooSmallMainMemoryLeavesTheArenaEmpty) {
    // The threadsafe style starts the binary afresh for the child, so os_init has not run there
    // yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t size : {0u, 0x100u}) {
        // A failed expectation in the child would not reach the parent, so the conditions are
        // folded into one exit code.
        EXPECT_EXIT(
            {
                vantor::layer_config().mainMemorySize = size;
                os_init();
                const bool empty = os_get_arena_lo() == nullptr && os_get_arena_hi() == nullptr &&
                                   vantor::os::main_memory_start() == nullptr && os_get_physical_memory_size() == 0 &&
                                   os_alloc_from_arena_lo(32, 32) == nullptr;
                std::exit(empty ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

class OsMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vantor::layer_config().mainMemorySize = 0x10000000;
        os_init();
    }
};

TEST_F(OsMemory, BootInformationAndArena) {
    uint8_t* start = vantor::os::main_memory_start();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(os_get_arena_lo()) - start, 0x4000);
    EXPECT_EQ(static_cast<uint8_t*>(os_get_arena_hi()) - start, 0x10000000);
    EXPECT_EQ(read_u32(start + 0x28), 0x10000000u);
    EXPECT_EQ(read_u32(start + 0xF8), 162000000u);
    EXPECT_EQ(os_get_physical_memory_size(), 0x10000000u);
    EXPECT_EQ(start[0x4000], 0); // zero-filled
    EXPECT_EQ(start[0x10000000 - 1], 0);

    void* lo = os_get_arena_lo();
    os_set_arena_lo(start + 0x8000);
    os_init(); // a second call changes nothing
    EXPECT_EQ(os_get_arena_lo(), start + 0x8000);
    EXPECT_EQ(vantor::os::main_memory_start(), start);
    os_set_arena_lo(lo);
}

TEST_F(OsMemory, ArenaAllocationTable) {
    uint8_t* start = vantor::os::main_memory_start();
    void* saved_lo = os_get_arena_lo();
    void* saved_hi = os_get_arena_hi();

    os_set_arena_lo(start + 0x4001); // one more than a multiple of 32
    EXPECT_EQ(os_alloc_from_arena_lo(1, 32), start + 0x4020);
    EXPECT_EQ(os_get_arena_lo(), start + 0x4040);

    // Going down, 0x801F aligns to 0x8000 before the 0x20 bytes come off, and the block starts at
    // the new upper bound.
    os_set_arena_hi(start + 0x801F);
    EXPECT_EQ(os_alloc_from_arena_hi(0x20, 32), start + 0x8000 - 0x20);
    EXPECT_EQ(os_get_arena_hi(), start + 0x8000 - 0x20);

    // Requests that do not fit between the bounds are refused and move nothing.
    os_set_arena_lo(start + 0x4000);
    os_set_arena_hi(start + 0x4100);
    struct Case {
        bool from_lo;
        uint32_t size;
        uint32_t alignment;
    };
    // Only 0x100 bytes lie between the bounds. 0xFFFFFFFF would wrap to 0 if rounded up in 32
    // bits, and the alignments 3 and 0 are not powers of two.
    const Case refused[] = {{true, 0x101, 32},       {false, 0x101, 32}, {true, 0xFFFFFFFF, 32},
                            {false, 0xFFFFFFFF, 32}, {true, 16, 3},      {false, 16, 0}};
    for (const Case& c : refused) {
        void* r = c.from_lo ? os_alloc_from_arena_lo(c.size, c.alignment) : os_alloc_from_arena_hi(c.size, c.alignment);
        EXPECT_EQ(r, nullptr) << c.size;
        EXPECT_EQ(os_get_arena_lo(), start + 0x4000);
        EXPECT_EQ(os_get_arena_hi(), start + 0x4100);
    }
    EXPECT_EQ(os_alloc_from_arena_lo(0x80, 32), start + 0x4000);
    EXPECT_EQ(os_alloc_from_arena_hi(0x80, 32), start + 0x4080); // exactly fills the arena
    EXPECT_EQ(os_get_arena_lo(), os_get_arena_hi());
    EXPECT_EQ(os_alloc_from_arena_lo(1, 1), nullptr);

    os_set_arena_lo(saved_lo);
    os_set_arena_hi(saved_hi);
}

TEST_F(OsMemory, AddressTranslations) {
    EXPECT_EQ(os_host_to_physical(os_physical_to_host(0x1234)), 0x1234u);
    EXPECT_EQ(os_physical_to_host_uncached(0x40), vantor::os::main_memory_start() + 0x40);
    EXPECT_EQ(os_host_to_physical_uncached(vantor::os::main_memory_start() + 8), 8u);
    // A stack variable lies outside main memory, so this shows that the cached and uncached
    // conversions return the pointer unchanged there too.
    int x = 0;
    EXPECT_EQ(os_cached_to_uncached(&x), &x);
    EXPECT_EQ(os_uncached_to_cached(&x), &x);
}

} // namespace
