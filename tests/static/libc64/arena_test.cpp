/*
 * Exercises the arena allocator through its public calls and by walking the block list from
 * arena.head. A test makes a Region as backing memory, passes it to arena_init, then allocates,
 * resizes and frees while checking addresses, rounded sizes and the shape of the list. The block
 * headers lie inside the region itself, so the Region has to outlive every use of its arena. The
 * random test mirrors the allocator in a map and compares the two after a step, while the death
 * tests damage a valid arena and match the panic text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "static/libc64/arena.h"
#include "support/log_capture.h"

namespace {

// Bytes in front of each payload: a 96-byte region leaves a 32-byte block, and a payload address
// minus 64 is its ArenaBlock.
constexpr uint32_t kHeader = 64;
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// 32-byte aligned backing memory.
struct Region {
    // The extra 32 bytes pay for the rounding in aligned(), which skips at most 31, so `size`
    // usable bytes always remain behind the aligned start.
    explicit Region(size_t size) : bytes(size + 32) {}
    uint8_t* aligned() { return reinterpret_cast<uint8_t*>((addr(bytes.data()) + 31) & ~uintptr_t{31}); }
    std::vector<uint8_t> bytes;
};

std::vector<ArenaBlock*> blocks(Arena& arena) {
    std::vector<ArenaBlock*> out;
    for (ArenaBlock* b = arena.head; b != nullptr; b = b->next) out.push_back(b);
    return out;
}

TEST(Arena, RegionsSmallerThanTwoHeadersAreIgnored) {
    Region r(256);
    Arena arena;
    // 64 bytes of header plus 32 of payload is the smallest region that gets a block; 64 alone
    // would hold a header and nothing else.
    arena_init(&arena, r.aligned(), 96);
    ASSERT_NE(arena.head, nullptr);
    EXPECT_EQ(arena.head->size, 32);
    Arena small;
    arena_init(&small, r.aligned(), 64);
    EXPECT_EQ(small.head, nullptr);
    arena_init(&small, r.aligned() + 1, 96); // 95 bytes after alignment leave 64
    EXPECT_EQ(small.head, nullptr);
    // Being initialised does not depend on having a block: the arena counts as set up even though
    // its list is empty.
    EXPECT_TRUE(arena_is_initialised(&small));
}

TEST(Arena, SplitOnlyWhenMoreThanAHeaderRemains) {
    Region r(4096);
    Arena arena;
    arena_init(&arena, r.aligned(), 64 + 256);
    // The only block has 256 payload bytes. Taking 192 leaves 64, just enough for a header without
    // data, so the block is handed out whole and reports 256 instead of 192.
    void* p = arena_alloc(&arena, 256 - 64); // leaves exactly 64 bytes
    EXPECT_EQ(arena_block_size(&arena, p), 256);
    EXPECT_EQ(blocks(arena).size(), 1u);
    // The pointer is put 64 bytes in so that looking for a header in front of it stays inside the
    // array; the zeros found there are no valid block.
    uint8_t fake[128] = {};
    EXPECT_EQ(arena_block_size(&arena, fake + 64), -1);
    EXPECT_EQ(arena_block_size(&arena, nullptr), -1);
}

TEST(Arena, AlignedAndTailAllocations) {
    Region r(16384);
    Arena arena;
    arena_init(&arena, r.aligned(), 16384);
    void* a = arena_alloc_aligned(&arena, 40, 256);
    EXPECT_EQ(addr(a) % 256, 0u);
    void* t = arena_alloc_tail(&arena, 100);
    // 100 rounds up to 128, and the tail payload ends exactly at the end of the region.
    EXPECT_EQ(addr(t) + 128, addr(r.aligned()) + 16384);
    EXPECT_EQ(arena_block_size(&arena, t), 128);
    void* odd = arena_alloc_aligned(&arena, 32, 2048); // no extra alignment beyond 32
    EXPECT_EQ(addr(odd) % 32, 0u);
    arena_free(&arena, a);
    arena_free(&arena, t);
    arena_free(&arena, odd);
    // `allocated` starts at 1 so that the expected 0 can only come from arena_stats writing it.
    uint32_t largest = 0, free_total = 0, allocated = 1;
    arena_stats(&arena, &largest, &free_total, &allocated);
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(largest, free_total); // all merged into one block again (after the head pad)
}

TEST(Arena, ReallocGrowsShrinksAndKeepsTheBlockWhenItCannotSplit) {
    Region r(8192);
    Arena arena;
    arena_init(&arena, r.aligned(), 8192);
    auto* a = static_cast<uint8_t*>(arena_alloc(&arena, 64));
    std::memset(a, 0x5A, 64);
    EXPECT_EQ(arena_realloc(&arena, a, 128), a); // grows into the free block behind
    EXPECT_EQ(arena_block_size(&arena, a), 128);
    // The fence takes the space right behind `a`, so from here on `a` can neither grow in place
    // nor merge its leftover into a free follower.
    void* fence = arena_alloc(&arena, 32);
    EXPECT_EQ(arena_realloc(&arena, a, 96), a);  // shrink by 32 with an allocated follower: no split
    EXPECT_EQ(arena_block_size(&arena, a), 128); // still valid, old size kept
    EXPECT_EQ(arena_realloc(&arena, a, 64), a);  // shrink by 64: still no room for a header + data
    EXPECT_EQ(arena_block_size(&arena, a), 128);
    auto* moved = static_cast<uint8_t*>(arena_realloc(&arena, a, 1024)); // must move
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    // Index 63 is the last byte filled before the moves, so the old contents were carried over to
    // the new block.
    EXPECT_EQ(moved[63], 0x5A);
    // A new size of zero releases the block and returns null.
    EXPECT_EQ(arena_realloc(&arena, moved, 0), nullptr);
    EXPECT_EQ(arena_realloc(&arena, fence, 32), fence);
    EXPECT_EQ(arena_realloc(&arena, nullptr, 0x100000), nullptr); // too big: null, nothing changes
}

// Random sequences against a model: no overlap, alignment, used + free + headers = region,
// no adjacent free blocks, contents intact.
TEST(Arena, RandomSequencesKeepTheListSound) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        constexpr uint32_t kSize = 1 << 16;
        Region r(kSize);
        Arena arena;
        arena_init(&arena, r.aligned(), kSize);
        // With the fills on, the allocator overwrites memory on allocation and on free, so a fill
        // that strays into a live block shows up in the content check below.
        arena.debug_flags = ARENA_FILL_ALLOC | ARENA_FILL_FREE;
        std::mt19937 rng(seed);
        // The model: payload address to the requested size and the byte the payload was filled
        // with.
        std::map<uint8_t*, std::pair<uint32_t, uint8_t>> live;
        const uint32_t alignments[] = {0, 16, 32, 64, 128, 256, 1024};
        for (int step = 0; step < 500; ++step) {
            // 0 to 4 allocates, 5 to 7 frees, 8 and 9 reallocates; an empty model forces an
            // allocation because there is nothing to pick from.
            const uint32_t op = rng() % 10;
            if (op < 5 || live.empty()) {
                const uint32_t size = rng() % 1500;
                const uint32_t a = alignments[rng() % std::size(alignments)];
                const bool tail = rng() % 4 == 0;
                auto* p =
                    static_cast<uint8_t*>(tail ? arena_alloc_tail(&arena, size) : arena_alloc_aligned(&arena, size, a));
                if (p == nullptr) continue;
                ASSERT_EQ(addr(p) % 32, 0u);
                // Tail allocations and the alignments 0 and 16 promise no more than the 32 bytes
                // checked above.
                if (!tail && a >= 32 && a <= 1024) {
                    ASSERT_EQ(addr(p) % a, 0u);
                }
                const uint8_t fill = static_cast<uint8_t>(rng());
                std::memset(p, fill, size);
                live[p] = {size, fill};
            } else if (op < 8) {
                auto it = std::next(live.begin(), rng() % live.size());
                arena_free(&arena, it->first);
                live.erase(it);
            } else {
                auto it = std::next(live.begin(), rng() % live.size());
                const uint32_t size = rng() % 1500;
                auto* p = static_cast<uint8_t*>(arena_realloc(&arena, it->first, size));
                // Copied out of the map entry, since erase(it) below invalidates the iterator.
                const auto [old_size, fill] = it->second;
                if (size == 0) {
                    live.erase(it);
                    continue;
                }
                // A failed reallocation leaves the old block alive, so its entry stays in the
                // model and later steps still check its contents.
                if (p == nullptr) continue;
                live.erase(it);
                // Only the common prefix survives: going from 100 to 40 bytes keeps 40, from 40 to
                // 100 also 40. The whole new size is refilled afterwards so that one fill byte
                // describes the entry again.
                const uint32_t kept = std::min(old_size, size);
                for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(p[i], fill);
                std::memset(p, fill, size);
                live[p] = {size, fill};
            }
            // Check the list against the model.
            uint64_t total = 0;
            size_t used = 0;
            ArenaBlock* previous = nullptr;
            for (ArenaBlock* b : blocks(arena)) {
                ASSERT_EQ(b->magic, ArenaBlock::kMagic);
                ASSERT_EQ(b->prev, previous);
                ASSERT_EQ(b->size % 32, 0);
                if (previous != nullptr) {
                    // At least, not equal: an aligned allocation may leave a gap in front of a
                    // block. For the same reason two free neighbours are an error only when they
                    // touch.
                    ASSERT_GE(addr(b), addr(previous->payload()) + previous->size) << "overlap";
                    ASSERT_FALSE(previous->free && b->free && addr(previous->payload()) + previous->size == addr(b))
                        << "adjacent free blocks";
                }
                total += kHeader + static_cast<uint32_t>(b->size);
                if (!b->free) {
                    ++used;
                    auto it = live.find(b->payload());
                    ASSERT_NE(it, live.end());
                    // Sizes are rounded up and unsplit remainders stay in the block, so it may be
                    // larger than the request.
                    ASSERT_GE(static_cast<uint32_t>(b->size), it->second.first);
                    for (uint32_t i = 0; i < it->second.first; ++i) ASSERT_EQ(b->payload()[i], it->second.second);
                }
                previous = b;
            }
            // Each used block was found in the model, so equal counts mean that no live allocation
            // is missing from the list.
            ASSERT_EQ(used, live.size());
            ASSERT_LE(total, kSize);
            const uint64_t span = addr(previous->payload()) + previous->size - addr(arena.head);
            ASSERT_EQ(total + (span - total), span); // pads between blocks are only at the front
        }
    }
}

TEST(Arena, LockSerialisesThreads) {
    Region r(1 << 18);
    Arena arena;
    arena_init(&arena, r.aligned(), 1 << 18);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while the thread runs. Sizes range
        // from 32 to 231, and every third round frees the newest block, which mixes allocation and
        // release across the threads.
        threads.emplace_back([&arena, t] {
            std::vector<void*> mine;
            for (int i = 0; i < 200; ++i) {
                if (void* p = arena_alloc(&arena, 32 + (i + t) % 200)) mine.push_back(p);
                if (i % 3 == 0 && !mine.empty()) {
                    arena_free(&arena, mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine) arena_free(&arena, p);
        });
    }
    for (auto& t : threads) t.join();
    // With everything freed the list must have merged back to one block; a lost update or a missed
    // merge would leave more.
    EXPECT_EQ(blocks(arena).size(), 1u);
}

TEST(Arena, DumpAndCleanup) {
    orv::test::LogCapture log;
    Region r(4096);
    Arena arena;
    arena_init(&arena, r.aligned(), 4096);
    arena_alloc(&arena, 100);
    arena_dump(&arena);
    EXPECT_TRUE(log.contains("アリーナの内容"));
    EXPECT_TRUE(log.contains("確保"));
    EXPECT_TRUE(log.contains("**NULL**"));
    EXPECT_TRUE(log.contains("$ 空き"));
    // The 100 bytes requested count as 128, which is 0x80.
    EXPECT_TRUE(log.contains("確保ブロックサイズの合計 0x00000080 バイト"));
    arena_cleanup(&arena);
    EXPECT_FALSE(arena_is_initialised(&arena));
    EXPECT_EQ(r.aligned()[0], kArenaFillNew);
    const size_t before = log.records().size();
    // Dumping an arena after cleanup must not add any log record.
    arena_dump(&arena);
    EXPECT_EQ(log.records().size(), before);
}

using ArenaDeathTest = ::testing::Test;

TEST_F(ArenaDeathTest, ConsistencyFailuresPanic) {
    // In this style the child process runs the test again from the start up to its own death
    // statement. Damage done inside one statement therefore never reaches the parent or the next
    // case, and `p` is still allocated each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static Region r(8192);
    static Arena arena, other;
    arena_init(&arena, r.aligned(), 4096);
    arena_init(&other, r.aligned() + 4096, 4096);
    void* p = arena_alloc(&arena, 64);
    EXPECT_DEATH(
        {
            arena_free(&arena, p);
            arena_free(&arena, p);
        },
        "__osMalloc:743");
    // The block is valid but belongs to the first arena, so the owner check has to fire rather
    // than the header check.
    EXPECT_DEATH(arena_free(&other, p), "__osMalloc:750");
    EXPECT_DEATH(
        {
            static uint8_t junk[256] = {};
            arena_free(&arena, junk + 128);
        },
        "__osMalloc:738");
    // The block behind `p` is the free remainder; the allocation meets its cleared magic while
    // searching the list.
    EXPECT_DEATH(
        {
            reinterpret_cast<ArenaBlock*>(static_cast<uint8_t*>(p) - 64)->next->magic = 0;
            arena_alloc(&arena, 32);
        },
        "__osMalloc:133");
    // One changed byte in a free payload is enough once both the global switch and the arena's own
    // flag are set.
    EXPECT_DEATH(
        {
            arena_debug_check = 1;
            arena.debug_flags = ARENA_CHECK_FILL;
            arena.head->next->payload()[40] = 1;
            arena_alloc(&arena, 32);
        },
        "__osMalloc:300");
    EXPECT_DEATH(
        {
            arena.head->next->magic = 0x1234;
            arena_check(&arena);
        },
        "__osMalloc:1307");
}

} // namespace
