/*
 * Checks the heap through small scenes: each test builds its own ScopedHeap, makes a few calls and
 * compares pointers, block sizes and totals with values worked out by hand. Two rules recur in
 * those values: data sizes are rounded up to 8 bytes, and each block carries a 24-byte header. A
 * negative alignment asks for a temporary block, which is taken from the far end of the heap and
 * can be freed together with the others of its kind. Where the heap prints something,
 * ScopedReports has to exist before the call so that the text is captured. Cases that end the
 * process or need a changed global state run as death tests, which keeps the damage in a child
 * process.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/os/memory.h"
#include "engine_test_support.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"

namespace {

using engine_test::ScopedHeap;
using engine_test::ScopedReports;

constexpr uint32_t kHeader = 24;

// Dumps show addresses as eight hex digits, so the low 32 bits are what must match. They are also
// enough to test alignment to small powers of two.
uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// An engine object that counts its destructions.
struct Tracked : QKRDisposer {
    explicit Tracked(int* counter) : counter_(counter) {}
    // The count goes up even when no test code deletes the object, which is how the tests see the
    // heap destroying objects before it takes their memory back.
    ~Tracked() override { ++*counter_; }
    int* counter_;
};

TEST(QKRExpHeap, RequestSizesRoundUpToEightBytesAndBlocksStayAligned) {
    ScopedHeap heap(0x10000);
    // Pairs of requested and resulting size. A request of 0 still gets 8 bytes, so it yields a
    // real block with its own address.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {{0, 8}, {3, 8}, {5, 8}, {9, 16}, {100, 104}};
    for (int32_t alignment : {0, 4, -4}) {
        for (auto [request, expected] : cases) {
            void* p = heap->allocate(request, alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(heap->block_size(p), static_cast<int32_t>(expected)) << request;
            EXPECT_EQ(low32(p) % 8, 0u);
        }
    }
    EXPECT_TRUE(heap->verify());
}

TEST(QKRExpHeap, HeapsInUnalignedMemoryStartAligned) {
    ScopedHeap parent(0x4000);
    // Block data is aligned to 8, so adding 4 is certain to give a misaligned start. The size
    // passed on is 4 smaller to stay inside the parent's block.
    auto* memory = static_cast<uint8_t*>(parent->allocate(0x1000, 0)) + 4;
    QKRExpHeap* inner = QKRExpHeap::create_in_place(memory, 0x1000 - 4, parent.get(), 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(low32(inner) % 16, 0u);
    EXPECT_EQ(low32(inner->start()) % 16, 0u);
    EXPECT_LE(inner->end(), memory + 0x1000 - 4);
    void* p = inner->allocate(3, 0);
    EXPECT_EQ(low32(p) % 8, 0u);
    // The heap was built inside memory taken from the parent, so only its destructor is run here;
    // the bytes go back with the parent.
    inner->~QKRExpHeap();
}

TEST(QKRExpHeap, SmallSlackIsHandedOutWhole) {
    ScopedHeap heap(0x1000);
    void* a = heap->allocate(64, 0);
    void* fence = heap->allocate(16, 0);
    heap->allocate(heap->largest_free(), 0); // nothing free behind
    heap->release(a);                        // a 64-byte hole
    // The 16 bytes left over can't even hold a 24-byte header, so they stay with the block, and
    // its size reads 64 rather than 48.
    void* b = heap->allocate(48, 0);         // 16 bytes to spare: no split
    EXPECT_EQ(b, a);
    EXPECT_EQ(heap->block_size(b), 64);
    EXPECT_NE(fence, nullptr);
    EXPECT_TRUE(heap->verify());
}

TEST(QKRExpHeap, AlignedHeadAllocationRecordsItsGapAndGivesItBack) {
    ScopedHeap heap(0x1000);
    const uint32_t free_before = heap->free_total();
    // Find a request that leaves the next data address 8 bytes past a 32-byte boundary.
    void* filler = nullptr;
    for (uint32_t n = 4; n < 64; n += 4) {
        void* p = heap->allocate(n, 0);
        // Predicts where the next block's data would start: behind this data and one more header.
        // An address ending in 0x18 rounds up to 0x20, which gives the wanted 8. Only multiples of
        // 8 can match, so n is then also the rounded size.
        const uint32_t next_data = low32(p) + n + kHeader;
        if (((next_data + 31) & ~31u) - next_data == 8) {
            filler = p;
            break;
        }
        // Giving the trial block back lets the next size start from the same place.
        heap->release(p);
    }
    ASSERT_NE(filler, nullptr);
    void* aligned = heap->allocate(40, 32);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(low32(aligned) % 32, 0u);
    const auto* header = reinterpret_cast<const QKRHeapBlock*>(static_cast<uint8_t*>(aligned) - kHeader);
    EXPECT_EQ(header->gap(), 8u);
    heap->release(aligned);
    heap->release(filler);
    // The 8 bytes of gap must come back along with the block, or the total would stay short.
    EXPECT_EQ(heap->free_total(), free_before);
    EXPECT_EQ(heap->free_head()->next, nullptr); // merged into one block
    EXPECT_TRUE(heap->verify());
}

TEST(QKRExpHeap, TemporaryBlocksAreFreedTogetherAfterTheirObjectsAreDestroyed) {
    ScopedHeap heap(0x10000);
    ScopedReports reports;
    int destroyed = 0;
    void* keep = heap->allocate(100, 0);
    void* memory = heap->allocate(sizeof(Tracked), -4);
    auto* object = ::new (memory) Tracked(&destroyed);
    // Placement new is given no heap, yet the object reports the one whose memory it sits in. That
    // link lets the heap destroy it later.
    EXPECT_EQ(object->disposer_heap(), heap.get());
    void* aligned_temp = heap->allocate(64, -64);
    EXPECT_EQ(low32(aligned_temp) % 64, 0u);
    heap->list_blocks();
    EXPECT_NE(reports.console.joined().find(" temp"), std::string::npos);
    heap->release_temporary();
    EXPECT_EQ(destroyed, 1);
    // A size of -1 means the pointer is no longer a block of this heap.
    EXPECT_EQ(heap->block_size(memory), -1);
    EXPECT_EQ(heap->block_size(aligned_temp), -1);
    EXPECT_EQ(heap->block_size(keep), 104);
    EXPECT_TRUE(heap->verify());
}

// Release ignores a pointer into the middle of a block, a block of another heap and null. Queries
// and resizes answer -1 for a block the heap doesn't own.
TEST(QKRExpHeap, ForeignPointersChangeNothing) {
    ScopedHeap heap(0x1000);
    ScopedHeap other(0x1000);
    void* a = heap->allocate(64, 0);
    void* b = other->allocate(64, 0);
    const uint32_t free_before = heap->free_total();
    heap->release(static_cast<uint8_t*>(a) + 24); // inside a block, not a block
    heap->release(b);
    heap->release(nullptr);
    EXPECT_EQ(heap->free_total(), free_before);
    EXPECT_EQ(other->block_size(b), 64);
    EXPECT_EQ(heap->block_size(b), -1);
    EXPECT_EQ(heap->resize_block(b, 8), -1);
}

TEST(QKRExpHeap, ResizeInPlace) {
    ScopedHeap heap(0x1000);
    void* a = heap->allocate(64, 0);
    void* b = heap->allocate(64, 0);
    EXPECT_EQ(heap->resize_block(a, 58), 64);  // rounds to the current size
    EXPECT_EQ(heap->resize_block(a, 128), -1); // b is right behind
    EXPECT_EQ(heap->block_size(a), 64);
    // Cutting off 24 bytes would leave a header with no data, so the block keeps its size. Going
    // down to 32 frees 32 bytes, enough for a header and 8 bytes of data.
    EXPECT_EQ(heap->resize_block(a, 40), 64);   // 24 bytes less: kept
    EXPECT_EQ(heap->resize_block(a, 36), 64);   // rounds to 40: 24 bytes less, kept
    EXPECT_EQ(heap->resize_block(a, 32), 32);   // 32 bytes less: split off and freed
    EXPECT_EQ(heap->resize_block(b, 200), 200); // grows into the free space behind
    heap->release(a);
    EXPECT_TRUE(heap->verify());
}

// Normal and temporary blocks both go, and the object's destructor runs first. What remains is one
// free block that spans the heap minus a single header.
TEST(QKRExpHeap, ReleaseAllLeavesOneFreeBlock) {
    ScopedHeap heap(0x1000);
    ScopedReports reports;
    int destroyed = 0;
    ::new (heap->allocate(sizeof(Tracked), 0)) Tracked(&destroyed);
    heap->allocate(100, -4);
    heap->release_all();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(heap->used_head(), nullptr);
    ASSERT_NE(heap->free_head(), nullptr);
    EXPECT_EQ(heap->free_head()->size, heap->size() - kHeader);
    heap->list_blocks();
    EXPECT_NE(reports.console.joined().find(fmt::format("0 / {} bytes (  0.00%) used (U:0 F:1)", heap->size())),
              std::string::npos);
}

TEST(QKRExpHeap, GroupsSizesAndStates) {
    ScopedHeap heap(0x4000);
    heap->set_group(7);
    heap->allocate(100, 0);
    heap->allocate(20, -4);
    // set_group returns the group that was in force before, and only later allocations get the new
    // one.
    EXPECT_EQ(heap->set_group(9), 7);
    heap->allocate(40, 0);
    // The requests of 100 and 20 round to 104 and 24, and each adds a header: 128 + 48 = 176
    // bytes.
    EXPECT_EQ(heap->group_used_size(7), 104u + 24u + 2 * kHeader);
    QKRHeapState before, after;
    heap->save_state(&before, 7);
    EXPECT_EQ(before.used_size, 104u + 24u + 2 * kHeader);
    heap->allocate(8, 0); // group 9: group 7's state is unchanged
    heap->save_state(&after, 7);
    EXPECT_TRUE(heap->state_equal(before, after));
    // The return value is the number of blocks freed, and the temporary one counts as well.
    EXPECT_EQ(heap->release_group(7), 2u);
    EXPECT_EQ(heap->group_used_size(7), 0u);
    EXPECT_EQ(heap->kind_tag(), 0x45585048u);
}

TEST(QKRExpHeap, ChildHeapsAndLookup) {
    ScopedHeap parent(0x8000);
    EXPECT_EQ(QKRExpHeap::create(143, parent.get(), 0), nullptr);
    const uint32_t free_before = parent->free_total();
    // Room for the record plus 16 bytes can't hold even one block header. The attempt must fail
    // without keeping any of the parent's memory, which the next check confirms.
    EXPECT_EQ(QKRExpHeap::create(QKRExpHeap::record_size() + 16, parent.get(), 0), nullptr); // range < 24
    EXPECT_EQ(parent->free_total(), free_before);
    QKRExpHeap* child = QKRExpHeap::create(0x1000, parent.get(), 0);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(parent->is_sub_heap(child));
    // The search goes down through the levels: the child is found from the root although it hangs
    // under parent.
    EXPECT_TRUE(engine_test::root()->is_sub_heap(child));
    void* p = child->allocate(16, 0);
    // An address inside nested heaps resolves to the innermost one.
    EXPECT_EQ(QKRHeap::find_from_root(p), child);
    EXPECT_EQ(QKRHeap::find_from_root(child), parent.get()); // the record lives in the parent
    // With a null heap the owner is looked up from the pointer, both here and in free_to.
    EXPECT_EQ(QKRHeap::block_size_of(p, nullptr), 16u);
    QKRHeap::free_to(p, nullptr);
    EXPECT_EQ(child->block_size(p), -1);
    // Releasing the parent destroys the child through its disposer registration.
    parent->release_all();
    // The child's record was part of the parent's memory, so from here on the pointer is only an
    // address to compare.
    EXPECT_FALSE(parent->is_sub_heap(child));
    EXPECT_EQ(parent->children().count(), 0u);
}

TEST(QKRExpHeap, ListByAddressIsAscending) {
    ScopedHeap heap(0x2000);
    ScopedReports reports;
    void* a = heap->allocate(32, 0);
    // Allocated between a and b but placed at the far end, so address order differs from
    // allocation order and the test can tell them apart.
    void* t = heap->allocate(32, -4);
    void* b = heap->allocate(32, 0);
    heap->list_blocks_by_address();
    const std::string dump = reports.console.joined();
    const auto at = [&](void* p) { return dump.find(fmt::format("{:08x}:", low32(p))); };
    EXPECT_LT(at(a), at(b));
    EXPECT_LT(at(b), at(t));
}

// A fixed scene printed by list_blocks, addresses relative to the heap's start.
TEST(QKRExpHeap, GoldenDump) {
    // The offsets come from adding a header to each rounded size: 64 + 24 = 88, 32 + 24 = 56 and
    // 48 + 24 = 72. The address column shows the data, 24 bytes past the block, while the prev and
    // next columns show the blocks themselves.
    ScopedHeap heap(0x400);
    ScopedReports reports;
    heap->set_group(3);
    void* a = heap->allocate(64, 0);
    void* b = heap->allocate(30, 0);
    heap->set_group(5);
    void* t = heap->allocate(48, -4);
    heap->release(a);
    ASSERT_TRUE(heap->list_blocks());
    const auto h = [&](uint32_t offset) { return fmt::format("{:08x}", low32(heap->start() + offset)); };
    const uint32_t size = heap->size();
    // Layout: free a (0..88), b (88..144), free (144..size-72), t (size-72..size).
    const std::string expected =
        " attr  address:   size    gid aln   prev_ptr next_ptr\n"
        "(Used Blocks)\n" +
        fmt::format("alloc {}: 00000020    3   0  ({} {})\n", h(88 + 24), "00000000", h(size - 72)) +
        fmt::format(" temp {}: 00000030    5   0  ({} {})\n", h(size - 72 + 24), h(88), "00000000") +
        "(Free Blocks)\n" + fmt::format(" free {}: 00000040    0   0  ({} {})\n", h(24), "00000000", h(144)) +
        fmt::format(" free {}: {:08x}    0   0  ({} {})\n", h(144 + 24), size - 144 - 72 - 24, h(0), "00000000") +
        fmt::format("{} / {} bytes ({:6.2f}%) used (U:2 F:2)\n", 56 + 72, size,
                    static_cast<double>(static_cast<float>(128) / static_cast<float>(size) * 100.0f));
    // The total counts used blocks with their headers, 56 + 72 = 128, and leaves out the headers
    // of free blocks, unlike used_size.
    EXPECT_EQ(reports.console.joined(), expected);
    (void)b;
    (void)t;
}

TEST(QKRExpHeap, FailedAllocationsAreReported) {
    ScopedHeap heap(0x400);
    ScopedReports reports;
    EXPECT_EQ(heap->allocate(0x10000, 0), nullptr);
    EXPECT_EQ(reports.console.joined(), ":::cannot alloc memory (0x10000 byte).\n");
    // qkr_heap_new falls back to the C runtime when the heap cannot give the memory.
    void* fallback = qkr_heap_new(0x10000, 16, heap.get());
    ASSERT_NE(fallback, nullptr);
    // The fallback memory belongs to no heap, and qkr_heap_delete has to cope with such a pointer.
    EXPECT_EQ(QKRHeap::find_from_root(fallback), nullptr);
    qkr_heap_delete(fallback);
}

// The last element holding 5 shows that the constructors ran across the whole array. Both delete
// forms must also return the memory, which the empty used list at the end confirms.
TEST(QKRExpHeap, ArraysThroughTheArrayForms) {
    ScopedHeap heap(0x1000);
    int destroyed = 0;
    struct Plain {
        int value = 5;
    };
    Plain* items = QKR_NEW_ARRAY_ARGS(Plain, 10, heap.get(), 8);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[9].value, 5);
    EXPECT_EQ(QKRHeap::find_from_root(items), heap.get());
    qkr_delete_array(items, 10);
    auto* object = new (heap.get(), 8) Tracked(&destroyed);
    EXPECT_EQ(object->disposer_heap(), heap.get());
    qkr_delete_object(object);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(heap->used_head(), nullptr);
}

using QKRExpHeapDeathTest = ::testing::Test;

TEST_F(QKRExpHeapDeathTest, PanicTexts) {
    // In this style the child starts the test program afresh instead of continuing from a fork of
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Elsewhere a failed allocation returns null. With this heap's second argument of 1 and no
    // error handler, it ends the process.
    EXPECT_DEATH(
        {
            ScopedHeap heap(0x400, 1);
            QKRHeap::set_error_handler(nullptr);
            heap->allocate(0x10000, 0);
        },
        "abort");
    EXPECT_DEATH((void)QKRDisposer::operator new[](64), "Allocation should go through QKR_NEW_ARRAY instead");
    EXPECT_DEATH((void)QKRDisposer::operator new[](64, QKRHeap::current_heap, 8),
                 "Allocation should go through QKR_NEW_ARRAY_ARGS instead");
    EXPECT_DEATH((void)QKRDisposer::operator new[](64, 8), "Allocation should go through QKR_NEW_ARRAY_ARGS instead");
    // The used blocks in between keep a and c from merging. The first free block starts at 0 with
    // 64 data bytes, so adding 200 moves its end from 88 to 288, past c's start at 176. Releasing
    // c then puts it on the free list and exposes the overlap.
    EXPECT_DEATH(
        {
            ScopedHeap heap(0x400);
            void* a = heap->allocate(64, 0);
            heap->allocate(64, 0);
            void* c = heap->allocate(64, 0);
            heap->allocate(64, 0);
            heap->release(a);
            heap->free_head()->size += 200; // now overlaps the next free block
            heap->release(c);
        },
        ":::: Bad Block");
}

TEST_F(QKRExpHeapDeathTest, RootHeapNeedsAnArena) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The arena bounds are cleared inside the death statement, so the parent process keeps its
    // own.
    EXPECT_DEATH(
        {
            os_set_arena_lo(nullptr);
            os_set_arena_hi(nullptr);
            QKRExpHeap::create_root(1, 0);
        },
        "cannot create the root heap");
}

TEST_F(QKRExpHeapDeathTest, BeforeTheRootHeapMemoryComesFromTheRuntime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result: 0 for memory aligned to 32, 1 for a failed or misaligned
    // allocation, 2 if a root heap already existed and the case couldn't be tested. EXPECT_EXIT is
    // needed because success is a normal exit with code 0.
    EXPECT_EXIT(
        {
            if (QKRHeap::root_heap != nullptr) std::exit(2);
            void* p = qkr_heap_new(100, 32, nullptr);
            const bool aligned = p != nullptr && reinterpret_cast<uintptr_t>(p) % 32 == 0;
            qkr_heap_delete(p);
            std::exit(aligned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
