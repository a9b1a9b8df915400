// The game's main first-fit heap during play: thin wrappers over the engine's arena allocator
// on one static arena record.
#pragma once

#include <cstdint>

struct Arena;

void game_arena_init(void* base, uint32_t size);
// Adds a further region as a free block; ignored while the arena is not set up.
void game_arena_add_block(void* base, uint32_t size);
void game_arena_cleanup(void);
void* game_arena_alloc(uint32_t n);
void* game_arena_alloc_aligned(uint32_t n, uint32_t alignment);
void* game_arena_alloc_top(uint32_t n);
void game_arena_free(void* p);
void game_arena_stats(uint32_t* largest_free, uint32_t* free_total, uint32_t* used_total);
int32_t game_arena_block_size(void* p);
int32_t game_arena_free_total(void);
int32_t game_arena_is_initialised(void);
// The one arena record (the 8-bit game hands its allocator to the emulator).
Arena* game_arena_record(void);
