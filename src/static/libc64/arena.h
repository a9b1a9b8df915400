// A first-fit allocator over caller-given memory regions. Every block carries a 64-byte
// header (magic, free flag, size, address-ordered links and debugging records); payloads are
// multiples of 32 bytes. Consistency failures are reported and end the program.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

struct Arena;

struct ArenaBlock {
    static constexpr uint16_t kMagic = 0x7373;
    uint16_t magic;
    uint16_t free; // 1 free, 0 allocated
    int32_t size;  // payload bytes
    ArenaBlock* next;
    ArenaBlock* prev;
    const char* source_file;
    int32_t line;
    int32_t thread_id;
    Arena* arena;
    uint64_t time;
    uint8_t reserved[8];

    uint8_t* payload() { return reinterpret_cast<uint8_t*>(this) + sizeof(ArenaBlock); }
};
static_assert(sizeof(ArenaBlock) == 64);

struct Arena {
    ArenaBlock* head;
    void* region_start;
    OSMessageQueueObject lock;
    OSMessage lock_slot;
    uint8_t initialised;
    uint8_t debug_flags; // bit 0 fill allocations, bit 1 fill releases, bit 2 check free fill
};

enum : uint8_t {
    ARENA_FILL_ALLOC = 1,
    ARENA_FILL_FREE = 2,
    ARENA_CHECK_FILL = 4,
};

inline constexpr uint8_t kArenaFillNew = 0xAB;
inline constexpr uint8_t kArenaFillAlloc = 0xCD;
inline constexpr uint8_t kArenaFillFree = 0xEF;

extern int32_t arena_debug_check;

void arena_init(Arena* arena, void* start, uint32_t size);
void arena_set_region(Arena* arena, void* start, uint32_t size);
void arena_cleanup(Arena* arena);
bool arena_is_initialised(const Arena* arena);
void* arena_alloc(Arena* arena, uint32_t size);
void* arena_alloc_aligned(Arena* arena, uint32_t size, uint32_t alignment);
void* arena_alloc_tail(Arena* arena, uint32_t size);
void arena_free(Arena* arena, void* payload);
void* arena_realloc(Arena* arena, void* payload, uint32_t size);
void arena_stats(Arena* arena, uint32_t* largest_free, uint32_t* free_total, uint32_t* allocated_total);
uint32_t arena_largest_free(Arena* arena);
uint32_t arena_free_total(Arena* arena);
int32_t arena_block_size(Arena* arena, void* payload);
int32_t arena_check(Arena* arena);
void arena_dump(Arena* arena);
void arena_check_fill(Arena* arena, ArenaBlock* block);
ArenaBlock* arena_next_block(ArenaBlock* block);
ArenaBlock* arena_prev_block(ArenaBlock* block);
