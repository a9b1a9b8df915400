/*
 * Exercises the heap allocator: set-up and its refusals, cell splitting and merging, bad frees,
 * fixed cuts, corruption checks and the dump text. The fixture owns a block of host memory, and
 * make_heap gives it to os_init_alloc, then builds a heap just above the descriptors. The
 * allocator's state is global while the memory dies with its test, so a test must set the
 * allocator up again before using it. The expected numbers rest on a 32-byte header, 32-byte
 * rounding and a 64-byte minimum cell.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/log/log.h"
#include "console/os/heap.h"

namespace {

// A 32-byte-aligned arena of host memory for the allocator.
struct Arena {
    // The 0xCD fill makes the allocator start on non-zero memory, so it cannot lean on headers
    // that happen to be cleared.
    explicit Arena(size_t size) : bytes(new (std::align_val_t{64}) uint8_t[size]), size(size) {
        std::memset(bytes, 0xCD, size);
    }
    ~Arena() { ::operator delete[](bytes, std::align_val_t{64}); }
    uint8_t* bytes;
    size_t size;
    uint8_t* end() const { return bytes + size; }
};

class OsHeap : public ::testing::Test {
protected:
    // One descriptor slot, heap 0 over exactly `heap_bytes` after the descriptor area.
    OSHeapHandle make_heap(uint32_t heap_bytes, int32_t max_heaps = 4) {
        // Four descriptors of 24 bytes take 96 bytes, already a multiple of 32, so by default base
        // lies 96 bytes into the arena. heap_bytes must fit in what remains of the 0x4000.
        void* lo = os_init_alloc(arena.bytes, arena.end(), max_heaps);
        EXPECT_NE(lo, nullptr);
        base = static_cast<uint8_t*>(lo);
        return os_create_heap(base, base + heap_bytes);
    }
    Arena arena{0x4000};
    uint8_t* base = nullptr;
};

TEST_F(OsHeap, InitRefusalsTable) {
    struct Case {
        size_t offset;
        size_t length;
        int32_t max;
        bool ok;
    };
    // One descriptor takes 24 bytes, rounded up to 32. A length of 88 then leaves 56, under the
    // minimum, while 96 leaves exactly 64 and is accepted.
    const Case cases[] = {
        {0, 64 + 24, 1, false}, // arena start rounds past the array, leaving < 64 bytes
        {0, 32 + 64, 1, true},  {0, 0x100, 0, false},  {0, 0x100, -1, false},
        {0, 0, 1, false},       {0, 0x100, 20, false}, // 24 * 20 + 64 does not fit
    };
    for (const Case& c : cases) {
        void* r = os_init_alloc(arena.bytes + c.offset, arena.bytes + c.offset + c.length, c.max);
        EXPECT_EQ(r != nullptr, c.ok) << c.length << " " << c.max;
    }
    EXPECT_EQ(os_init_alloc(nullptr, arena.end(), 1), nullptr);
    EXPECT_EQ(os_init_alloc(arena.end(), arena.bytes, 1), nullptr);
    // After a refused set-up everything refuses.
    EXPECT_EQ(os_create_heap(arena.bytes, arena.end()), -1);
    EXPECT_EQ(os_alloc_from_heap(0, 1), nullptr);
    EXPECT_EQ(os_check_heap(0), -1);
    void* lo = os_init_alloc(arena.bytes, arena.end(), 2);
    EXPECT_EQ(lo, arena.bytes + 64); // 48 bytes of descriptors, rounded up
}

TEST_F(OsHeap, AllocationSizesSplitsAndReferentSize) {
    const OSHeapHandle h = make_heap(0x1000);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(os_check_heap(h), 0x1000 - 32);
    struct Case {
        uint32_t request;
        uint32_t cell;
    };
    // The cell is the request plus the header, rounded up to 32: 33 + 32 = 65 becomes 96, and 100
    // + 32 = 132 becomes 160.
    const Case cases[] = {{1, 64}, {32, 64}, {33, 96}, {100, 160}};
    uint8_t* expected = base;
    for (const Case& c : cases) {
        auto* block = static_cast<uint8_t*>(os_alloc_from_heap(h, c.request));
        ASSERT_EQ(block, expected + 32) << c.request;
        EXPECT_EQ(os_referent_size(block), c.cell - 32);
        expected += c.cell;
    }
    EXPECT_EQ(os_check_heap(h), 0x1000 - (64 + 64 + 96 + 160) - 32);
    EXPECT_EQ(os_alloc_from_heap(h, 0), nullptr);
    // Adding the header to 0xFFFFFFFF in 32 bits would wrap to 31, so without a range check this
    // huge request would look like a tiny one.
    EXPECT_EQ(os_alloc_from_heap(h, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(os_alloc_from_heap(h, 0x1000), nullptr);
    EXPECT_EQ(os_alloc_from_heap(7, 1), nullptr);
}

TEST_F(OsHeap, WholeCellTakenWhenRemainderBelowMinimum) {
    const OSHeapHandle h = make_heap(128);
    void* small = os_alloc_from_heap(h, 32); // 64 needed: a 64-byte free cell stays
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(os_check_heap(h), 64 - 32);
    os_free_to_heap(h, small);
    // The 32 bytes left over are too few for a cell of their own, so the block keeps them: 128 -
    // 32 = 96 usable bytes.
    void* whole = os_alloc_from_heap(h, 40); // 96 needed: the whole 128-byte cell
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(os_referent_size(whole), 96u);
    EXPECT_EQ(os_check_heap(h), 0);
}

TEST_F(OsHeap, FreeMergesNeighboursInEitherOrder) {
    // In forward order, freeing b joins a, b and the tail in one call. In reverse, b joins the
    // tail first and a then joins that larger cell.
    for (bool reverse : {false, true}) {
        const OSHeapHandle h = make_heap(0x400);
        void* a = os_alloc_from_heap(h, 64);
        void* b = os_alloc_from_heap(h, 64);
        ASSERT_NE(b, nullptr);
        os_free_to_heap(h, reverse ? b : a);
        os_free_to_heap(h, reverse ? a : b);
        const OSHeapDescriptor* d = vantor::os::heap_descriptor(h);
        ASSERT_NE(d->free, nullptr);
        EXPECT_EQ(d->free->next, nullptr) << reverse; // one free cell: a, b and the rest
        EXPECT_EQ(d->free->size, 0x400);
        EXPECT_EQ(os_check_heap(h), 0x400 - 32);
    }
}

TEST_F(OsHeap, ForeignDoubleAndMisalignedFreesChangeNothing) {
    const OSHeapHandle h = make_heap(0x400);
    const OSHeapHandle other = os_create_heap(base + 0x400, base + 0x800);
    ASSERT_EQ(other, 1);
    void* a = os_alloc_from_heap(h, 10);
    void* keep = os_alloc_from_heap(h, 10);
    const int32_t before = os_check_heap(h);
    os_free_to_heap(other, a);                        // foreign heap
    os_free_to_heap(h, static_cast<uint8_t*>(a) + 8); // misaligned
    os_free_to_heap(h, arena.bytes);                  // outside the arena
    os_free_to_heap(h, nullptr);
    EXPECT_EQ(os_check_heap(h), before);
    os_free_to_heap(h, a);
    const int32_t after = os_check_heap(h);
    os_free_to_heap(h, a); // double free
    EXPECT_EQ(os_check_heap(h), after);
    EXPECT_EQ(os_referent_size(a), 0u);
    EXPECT_NE(os_referent_size(keep), 0u);
}

TEST_F(OsHeap, DestroyAddCurrentAndVisit) {
    const OSHeapHandle h = make_heap(0x200);
    EXPECT_EQ(os_set_current_heap(h), -1);
    EXPECT_EQ(os_set_current_heap(9), h); // invalid: unchanged
    EXPECT_EQ(vantor::os::current_heap(), h);
    os_add_to_heap(h, base + 0x200, base + 0x400); // touching: merges into one free cell
    EXPECT_EQ(os_check_heap(h), 0x400 - 32);
    // 0x300 plus the header takes 0x320, which fits only because the two ranges became one 0x400
    // cell. The 0xE0 left over serves b.
    void* a = os_alloc_from_heap(h, 0x300);
    void* b = os_alloc_from_heap(h, 10);
    ASSERT_NE(b, nullptr);
    // The lambda below has no capture, so the list it fills must be static; clear() keeps a
    // repeated run from seeing old entries.
    static std::vector<std::pair<void*, uint32_t>> seen;
    seen.clear();
    os_visit_allocated([](void* block, uint32_t size) { seen.emplace_back(block, size); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, b); // most recent first
    EXPECT_EQ(seen[1].first, a);
    os_destroy_heap(h);
    EXPECT_EQ(vantor::os::current_heap(), -1);
    EXPECT_EQ(os_check_heap(h), -1);
    EXPECT_EQ(os_create_heap(base, base + 0x100), h); // the descriptor is reused
}

TEST_F(OsHeap, AllocFixedCutsFreeCells) {
    const OSHeapHandle h = make_heap(0x400);
    EXPECT_EQ(os_alloc_fixed(base + 0x100, base + 0x140), base + 0x100);
    // Before part 0x100 and after part 0x2C0 stay free.
    EXPECT_EQ(os_check_heap(h), (0x100 - 32) + (0x2C0 - 32));
    // A cut that leaves a 32-byte sliver drops it.
    EXPECT_EQ(os_alloc_fixed(base + 0x20, base + 0x60), base + 0x20);
    // The total loses 0x40 for the first cut, then 0x60 for the second: its own 0x40 plus the 0x20
    // sliver before it.
    const OSHeapDescriptor* d = vantor::os::heap_descriptor(h);
    EXPECT_EQ(d->size, 0x400 - 0x40 - 0x60);
    EXPECT_GE(os_check_heap(h), 0);
    void* a = os_alloc_from_heap(h, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(os_alloc_fixed(base + 0x200, base + 0x240), nullptr); // a heap has allocations
    EXPECT_EQ(os_alloc_fixed(arena.bytes, base), nullptr);          // outside the arena
}

TEST_F(OsHeap, CheckDetectsCorruption) {
    const OSHeapHandle h = make_heap(0x400);
    void* a = os_alloc_from_heap(h, 64);
    ASSERT_GE(os_check_heap(h), 0);
    // The header sits 32 bytes before the user pointer. The size is put back to 96 (64 + 32)
    // before the owner is damaged, so the second failure has a single cause.
    auto* cell = reinterpret_cast<OSHeapCell*>(static_cast<uint8_t*>(a) - 32);
    cell->size = 48; // below the minimum cell
    EXPECT_EQ(os_check_heap(h), -1);
    cell->size = 96;
    cell->owner = nullptr;
    EXPECT_EQ(os_check_heap(h), -1);
}

std::vector<std::string>* g_lines = nullptr;
// The string is built from the given length and does not rely on a terminator. g_lines must point
// to a live vector while this sink is installed.
void capture(int32_t, const char* module, const char* message, uint32_t length) {
    g_lines->push_back(std::string(module) + "|" + std::string(message, length));
}

TEST_F(OsHeap, DumpLines) {
    std::vector<std::string> lines;
    g_lines = &lines;
    vantor::set_log_sink(capture);
    vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    const OSHeapHandle h = make_heap(0x200);
    void* a = os_alloc_from_heap(h, 1);
    OSDumpHeap(7);
    OSDumpHeap(h);
    auto hex = [](const void* p) { return fmt::format("{:#x}", reinterpret_cast<uintptr_t>(p)); };
    const uint8_t* cell = static_cast<uint8_t*>(a) - 32;
    // The one-byte request takes a 64-byte cell, and 512 - 64 leaves 448 free. Both lists hold a
    // single cell, so prev and next print as 0x0.
    const std::vector<std::string> expected = {
        "vantor::os::alloc|OSDumpHeap(7)",
        "vantor::os::alloc|--------Invalid",
        "vantor::os::alloc|OSDumpHeap(0)",
        "vantor::os::alloc|addr\tsize\t\tend\t\tprev\t\tnext",
        "vantor::os::alloc|--------Allocated",
        "vantor::os::alloc|" + hex(cell) + "\t64\t" + hex(cell + 64) + "\t0x0\t0x0",
        "vantor::os::alloc|--------Free",
        "vantor::os::alloc|" + hex(cell + 64) + "\t448\t" + hex(cell + 512) + "\t0x0\t0x0",
    };
    EXPECT_EQ(lines, expected);
    lines.clear();
    reinterpret_cast<OSHeapCell*>(const_cast<uint8_t*>(cell))->size = 40;
    OSDumpHeap(h);
    EXPECT_EQ(lines, (std::vector<std::string>{"vantor::os::alloc|OSDumpHeap(0)", "vantor::os::alloc|--------Broken"}));
    lines.clear();
    vantor::set_minimum_log_level(VANTOR_LOG_WARNING);
    OSDumpHeap(h);
    EXPECT_TRUE(lines.empty());
    // g_lines points to a local vector, so the sink must be removed before the test returns.
    vantor::set_log_sink(nullptr);
}

} // namespace
