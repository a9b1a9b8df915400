// Random operation sequences checked against a model of the live blocks after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "engine_test_support.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"

namespace {

// Stepping back this many bytes from a data pointer reaches the block's header, and each block
// costs this much on top of its data.
constexpr uint32_t kBlockHeader = 24;

// The model is keyed by data pointer. Each requested byte of a block holds fill, so a stray write
// by the heap shows up as a changed byte.
struct Live {
    uint32_t size; // requested
    uint8_t fill;
};

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Walks the used list, the free list and the model in turn. A failed ASSERT only leaves this
// helper, so the caller has to test for a fatal failure itself.
void check_heap(QKRExpHeap* heap, const std::map<uint8_t*, Live>& live) {
    ASSERT_TRUE(heap->verify());
    // used + free = size, and the used list holds exactly the model's blocks.
    uint64_t used = 0;
    size_t used_count = 0;
    for (QKRHeapBlock* b = heap->used_head(); b != nullptr; b = b->next, ++used_count) {
        // The gap is alignment padding in front of the header. It belongs to the used block, and
        // without it the sum would fall short of the heap's size.
        used += b->gap() + b->size + kBlockHeader;
        ASSERT_TRUE(live.count(b->data())) << "unknown used block";
    }
    EXPECT_EQ(used_count, live.size());
    uint64_t free_bytes = 0;
    uint32_t free_headers = 0;
    for (QKRHeapBlock* b = heap->free_head(); b != nullptr; b = b->next) {
        free_bytes += b->size + kBlockHeader;
        free_headers += kBlockHeader;
        if (b->next != nullptr) {
            ASSERT_LT(addr(b), addr(b->next)) << "free list out of order";
            ASSERT_NE(addr(b->data_end()), addr(b->next)) << "adjacent free blocks left unmerged";
        }
    }
    EXPECT_EQ(used + free_bytes, heap->size());
    // Headers of free blocks count as used: a free block with 100 data bytes still adds 24 to
    // used_size.
    EXPECT_EQ(heap->used_size(), static_cast<uint32_t>(used) + free_headers); // size minus free data
    // No overlap, sizes hold their request, contents intact.
    uintptr_t previous_end = 0;
    // The map iterates in address order, so comparing each block with the end of the one before is
    // enough to find an overlap.
    for (const auto& [data, item] : live) {
        const auto* header = reinterpret_cast<const QKRHeapBlock*>(data - kBlockHeader);
        ASSERT_GE(addr(header) - header->gap(), previous_end) << "blocks overlap";
        ASSERT_GE(header->size, item.size);
        previous_end = addr(data) + header->size;
        ASSERT_LE(previous_end, addr(heap->end()));
        for (uint32_t i = 0; i < item.size; ++i) ASSERT_EQ(data[i], item.fill) << "contents changed";
    }
}

// Fixed seeds make a failing sequence repeatable. Of ten operation values, 0 to 4 allocate, 5 to 7
// release, 8 resizes and 9 drops the temporary blocks. An empty model forces an allocation, which
// also avoids a remainder by zero when picking a block.
TEST(QKRExpHeapModel, RandomSequencesKeepTheHeapSound) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        engine_test::ScopedHeap heap(0x20000);
        std::mt19937 rng(seed);
        std::map<uint8_t*, Live> live;
        const int32_t alignments[] = {0, 4, 8, 16, 32, 64, 128, -4, -8, -16, -32, -256};
        for (int step = 0; step < 400; ++step) {
            const uint32_t op = rng() % 10;
            if (op < 5 || live.empty()) {
                const uint32_t size = rng() % 3 == 0 ? rng() % 16 : rng() % 2000;
                const int32_t alignment = alignments[rng() % std::size(alignments)];
                auto* p = static_cast<uint8_t*>(heap->allocate(size, alignment));
                // Running out of room is an accepted result that leaves the model as it was.
                if (p == nullptr) continue;
                const uint32_t a = alignment < 0 ? -alignment : alignment;
                if (a > 4) {
                    ASSERT_EQ(addr(p) % a, 0u) << "alignment " << alignment;
                }
                ASSERT_EQ(addr(p) % 8, 0u); // host pointers stored in blocks stay aligned
                ASSERT_EQ(addr(p - kBlockHeader) % 8, 0u);
                const uint8_t fill = static_cast<uint8_t>(rng());
                std::memset(p, fill, size);
                live[p] = {size, fill};
            } else if (op < 8) {
                auto it = std::next(live.begin(), rng() % live.size());
                heap->release(it->first);
                live.erase(it);
            } else if (op < 9) {
                auto it = std::next(live.begin(), rng() % live.size());
                const uint32_t size = rng() % 2500;
                const int32_t result = heap->resize_block(it->first, size);
                if (result >= 0) {
                    ASSERT_GE(static_cast<uint32_t>(result), size);
                    // After growing, the whole block is refilled so the added bytes match too. A
                    // shrunk block isn't rewritten, because its remaining bytes must have
                    // survived.
                    if (size > it->second.size) std::memset(it->first, it->second.fill, size);
                    it->second.size = size;
                }
            } else {
                heap->release_temporary();
                for (auto it = live.begin(); it != live.end();) {
                    const auto* h = reinterpret_cast<const QKRHeapBlock*>(it->first - kBlockHeader);
                    // The model doesn't record which blocks were temporary. It asks the heap
                    // memory instead: a header without the signature was released, and its entry
                    // goes.
                    it = h->signature == QKRHeapBlock::kSignature ? std::next(it) : live.erase(it);
                }
            }
            check_heap(heap.get(), live);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace
