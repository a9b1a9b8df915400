/*
 * Forwards each call to the arena allocator with the one record kept here, so callers share a heap
 * without passing it around. game_arena_init must come before any allocation.
 */
#include "game/game_arena.h"

#include "static/libc64/arena.h"

namespace {
Arena g_game_arena;
} // namespace

// Gives out the live record, not a copy: allocations made through it come from the same heap.
Arena* game_arena_record(void) { return &g_game_arena; }
void game_arena_init(void* base, uint32_t size) { arena_init(&g_game_arena, base, size); }
void game_arena_add_block(void* base, uint32_t size) {
    if (arena_is_initialised(&g_game_arena)) arena_set_region(&g_game_arena, base, size);
}
void game_arena_cleanup(void) { arena_cleanup(&g_game_arena); }
void* game_arena_alloc(uint32_t n) { return arena_alloc(&g_game_arena, n); }
void* game_arena_alloc_aligned(uint32_t n, uint32_t alignment) {
    return arena_alloc_aligned(&g_game_arena, n, alignment);
}
void* game_arena_alloc_top(uint32_t n) { return arena_alloc_tail(&g_game_arena, n); }
void game_arena_free(void* p) { arena_free(&g_game_arena, p); }
void game_arena_stats(uint32_t* largest_free, uint32_t* free_total, uint32_t* used_total) {
    arena_stats(&g_game_arena, largest_free, free_total, used_total);
}
int32_t game_arena_block_size(void* p) { return arena_block_size(&g_game_arena, p); }
// The signed result turns negative for a total above 2147483647.
int32_t game_arena_free_total(void) { return static_cast<int32_t>(arena_free_total(&g_game_arena)); }
int32_t game_arena_is_initialised(void) { return arena_is_initialised(&g_game_arena) ? 1 : 0; }
