// Two-ended arenas, the per-state allocator list, the display-list primitives and the game arena.
#include "game/game_alloc.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/two_end_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Region {
    alignas(16) uint8_t bytes[256];
};

TEST(TwoEndArena, TailAllocationsAlignDownAndFreeBytesFollowHeadAndTail) {
    Region r;
    TwoEndArena a;
    two_end_arena_init(&a, r.bytes, 100);
    EXPECT_EQ(a.head, r.bytes);
    EXPECT_EQ(a.tail, r.bytes + 100);
    // tail = ((base + 100) & ~15) - 10 = base + 86, aligned down to base + 80.
    EXPECT_EQ(two_end_arena_alloc_tail(&a, 10), r.bytes + 80);
    EXPECT_EQ(two_end_arena_free_bytes(&a), 80);
    // With mask -8: ((base + 80) & -8) - 3 = base + 77, aligned down to base + 72.
    EXPECT_EQ(two_end_arena_alloc_tail_aligned(&a, 3, -8), r.bytes + 72);

    two_end_arena_init(&a, r.bytes, 64);
    a.head = r.bytes + 1;
    EXPECT_EQ(two_end_arena_free_bytes16(&a), 48); // head rounded up to 16, tail at 64
    EXPECT_EQ(two_end_arena_free_bytes(&a), 63);

    two_end_arena_reset(&a);
    EXPECT_EQ(a.head, r.bytes);
    EXPECT_EQ(a.tail, r.bytes + 64);
    two_end_arena_clear(&a);
    EXPECT_EQ(a.base, nullptr);
    EXPECT_EQ(two_end_arena_free_bytes(&a), 0);
}

TEST(TwoEndArena, HeadMeetingTailIsFullButOneMoreCommandOverflows) {
    Region r;
    TwoEndArena a;
    two_end_arena_init(&a, r.bytes, 64);
    two_end_arena_alloc_tail(&a, 32); // tail at 32
    gfx_list_append(&a, kGfxPipeSync, 0, nullptr);
    gfx_list_append(&a, kGfxPipeSync, 0, nullptr);
    EXPECT_EQ(two_end_arena_free_bytes(&a), 0);
    EXPECT_EQ(two_end_arena_overflowed(&a), 0);
    gfx_list_append(&a, kGfxPipeSync, 0, nullptr);
    EXPECT_EQ(two_end_arena_overflowed(&a), 1);
}

TEST(TwoEndArena, AppendsPastTheBufferAdvanceTheHeadWithoutWriting) {
    Region r;
    std::memset(r.bytes, 0x5A, sizeof r.bytes);
    TwoEndArena a;
    two_end_arena_init(&a, r.bytes, 32);
    for (int i = 0; i < 4; ++i) gfx_list_append(&a, kGfxFullSync, 0, nullptr);
    EXPECT_EQ(a.head, r.bytes + 64);
    EXPECT_EQ(two_end_arena_overflowed(&a), 1);
    for (int i = 32; i < 64; ++i) ASSERT_EQ(r.bytes[i], 0x5A) << i;
}

TEST(GfxList, AllocInListBranchesOverTheReservedBytes) {
    GfxCommand list[8] = {};
    GfxCommand* cursor = list;
    void* data = gfx_alloc_in_list(&cursor, 1);
    EXPECT_EQ(data, &list[1]);
    EXPECT_EQ(list[0].w0, kGfxBranchList);
    // 1 byte reserves 8: the branch's target lies 24 bytes after the branch slot.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(list[0].ptr), reinterpret_cast<uint8_t*>(list) + 24);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(cursor), reinterpret_cast<uint8_t*>(list) + 24);

    cursor = list;
    gfx_alloc_in_list(&cursor, 16);
    EXPECT_EQ(cursor, &list[2]);
}

TEST(GfxList, EmptySubListBecomesNoOpAndOtherwiseABranch) {
    GfxCommand list[4] = {};
    EXPECT_EQ(gfx_list_branch_or_end(&list[0], &list[1]), &list[0]);
    EXPECT_EQ(list[0].w0, kGfxNoOp);
    EXPECT_EQ(list[0].ptr, 0u);
    EXPECT_EQ(gfx_list_branch_or_end(&list[0], &list[3]), &list[3]);
    EXPECT_EQ(list[0].w0, kGfxBranchList);
    EXPECT_EQ(list[0].ptr, reinterpret_cast<uintptr_t>(&list[3]));
    EXPECT_EQ(gfx_next_command(&list[1]), &list[2]);
}

TEST(GameAlloc, BlocksLinkInOrderAndAreReleasedAlone) {
    GameAllocList list;
    game_alloc_clear(&list);
    EXPECT_EQ(list.head.next, &list.head);
    game_alloc_free(&list, nullptr); // nothing happens
    game_alloc_free_all(&list);      // empty list: nothing happens
    EXPECT_EQ(list.head.prev, &list.head);

    auto* a = static_cast<uint8_t*>(game_alloc(&list, 100));
    auto* b = static_cast<uint8_t*>(game_alloc(&list, 1));
    auto* c = static_cast<uint8_t*>(game_alloc(&list, 64));
    ASSERT_TRUE(a && b && c);
    for (uint8_t* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<GameAllocBlock*>(a)[-1].size, 100u);
    EXPECT_EQ(list.recent, &reinterpret_cast<GameAllocBlock*>(c)[-1].links);

    game_alloc_free(&list, c);
    // The most recent pointer falls back to the list's last block.
    EXPECT_EQ(list.recent, &reinterpret_cast<GameAllocBlock*>(b)[-1].links);
    game_alloc_free(&list, a);
    EXPECT_EQ(list.head.next, &reinterpret_cast<GameAllocBlock*>(b)[-1].links);
    EXPECT_EQ(list.head.next->next, &list.head);
    game_alloc_free_all(&list);
    EXPECT_EQ(list.head.next, &list.head);
    EXPECT_EQ(list.head.prev, &list.head);
}

TEST(GameArena, WrapsTheEngineArenaOnOneRecord) {
    std::vector<uint8_t> region(64 * 1024 + 64);
    EXPECT_EQ(game_arena_is_initialised(), 0);
    game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
    EXPECT_NE(game_arena_is_initialised(), 0);
    const int32_t before = game_arena_free_total();
    void* p = game_arena_alloc(40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(game_arena_block_size(p), 64); // rounded up to 32
    void* top = game_arena_alloc_top(32);
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top, p);
    EXPECT_EQ(game_arena_alloc(1u << 20), nullptr);
    uint32_t largest = 0, free_total = 0, used = 0;
    game_arena_stats(&largest, &free_total, &used);
    EXPECT_EQ(used, 96u);
    game_arena_free(p);
    game_arena_free(top);
    EXPECT_EQ(game_arena_free_total(), before);
    game_arena_cleanup();
    EXPECT_EQ(game_arena_is_initialised(), 0);
}

TEST(GameArena, AddedRegionsBecomeFurtherFreeBlocks) {
    // Two regions with a gap between them, so that they never lie end to end in memory.
    alignas(32) static uint8_t regions[1024 + 64 + 512];
    uint8_t(&first)[1024] = *reinterpret_cast<uint8_t(*)[1024]>(regions);
    uint8_t(&second)[512] = *reinterpret_cast<uint8_t(*)[512]>(regions + 1024 + 64);
    alignas(32) static uint8_t tiny[64];

    // Before the arena is set up an added region is left alone.
    std::memset(second, 0x11, sizeof second);
    game_arena_add_block(second, sizeof second);
    EXPECT_EQ(game_arena_is_initialised(), 0);
    EXPECT_EQ(second[100], 0x11);

    game_arena_init(first, sizeof first);
    game_arena_add_block(second, sizeof second);
    EXPECT_EQ(second[100], 0xAB); // a new region is filled before it joins
    std::memset(tiny, 0x11, sizeof tiny);
    game_arena_add_block(tiny, sizeof tiny); // 64 bytes leave no room after the header: ignored
    EXPECT_EQ(tiny[0], 0x11);
    game_arena_add_block(nullptr, 4096);

    uint32_t largest = 0, free_total = 0, used = 0;
    game_arena_stats(&largest, &free_total, &used);
    EXPECT_EQ(largest, 1024u - 64u);
    EXPECT_EQ(free_total, (1024u - 64u) + (512u - 64u));
    EXPECT_EQ(used, 0u);

    // The first region is used up first; the next request comes from the added one.
    void* a = game_arena_alloc(900);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(static_cast<uint8_t*>(a), first);
    EXPECT_LT(static_cast<uint8_t*>(a), first + sizeof first);
    void* b = game_arena_alloc(400);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b), second + 64);
    EXPECT_EQ(game_arena_block_size(b), 448); // too small to split: the whole block
    EXPECT_EQ(game_arena_alloc(32), nullptr);
    game_arena_free(b);
    game_arena_free(a);
    EXPECT_EQ(game_arena_free_total(), static_cast<int32_t>(free_total));
    game_arena_cleanup();
}

} // namespace

#include "game/game.h"
#include "game/graph.h"
#include "static/gamemath/matrix.h"

namespace {

TEST(GameCoreServices, MatrixStackTakesItsMemoryFromTheStateHeapAndTheOpaqueList) {
    GameState state{};
    game_alloc_clear(&state.alloc);
    game_heap_init(&state, 0x10000);
    mtxstk_init(&state);
    // Twenty matrices of 64 bytes from the tail of the state heap.
    EXPECT_EQ(state.heap.tail, state.heap.base + 0x10000 - 1280);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(mtxstk_current()), state.heap.tail);

    GraphContext* graph = graph_context();
    graph_setup_lists(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    uint8_t* tail = opaque->tail;
    mtxf_identity(mtxstk_current());
    Q64Mtx* fixed = mtxstk_alloc_fixed(graph);
    // 64 bytes below the tail aligned down to 16 (the opaque list starts 8 bytes into the block).
    const uintptr_t aligned = reinterpret_cast<uintptr_t>(tail) & ~uintptr_t{15};
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fixed), aligned - 64);
    // With less than a matrix left between head and tail there is none, and nothing moves.
    opaque->tail = opaque->head + 63;
    uint8_t* const kept = opaque->tail;
    EXPECT_EQ(mtxstk_alloc_fixed(graph), nullptr);
    EXPECT_EQ(opaque->tail, kept);
    opaque->tail = opaque->head + 96;
    const Q64Mtx* last = mtxstk_alloc_fixed(graph);
    ASSERT_NE(last, nullptr);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(last), opaque->head);
    game_alloc_free_all(&state.alloc);
}

} // namespace
