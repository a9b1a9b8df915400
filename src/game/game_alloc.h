// The per-state list of host-heap blocks: every block on it is released when the state ends.
#pragma once

#include <cstdint>

struct GameAllocLinks {
    GameAllocLinks* next;
    GameAllocLinks* prev;
};

// The header in front of the caller's bytes (32 bytes, so they keep the host's 16-byte alignment).
struct GameAllocBlock {
    GameAllocLinks links;
    uint64_t size;
    uint64_t reserved;
};
static_assert(sizeof(GameAllocBlock) == 32);

// A circular list whose sentinel is the head: head.next the first block, head.prev the last.
struct GameAllocList {
    GameAllocLinks head;
    GameAllocLinks* recent; // the most recently added block
};

void game_alloc_clear(GameAllocList* list);
// Null when the host heap refuses.
void* game_alloc(GameAllocList* list, uint64_t n);
void game_alloc_free(GameAllocList* list, void* p);
void game_alloc_free_all(GameAllocList* list);
