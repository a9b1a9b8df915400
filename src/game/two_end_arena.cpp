/*
 * Hands out memory downwards from the tail of one region while list writers move the head up, so
 * both share the space between. The plain allocations don't look at the head: a negative free
 * count shows the collision afterwards, while two_end_arena_take_tail refuses beforehand.
 */
#include "game/two_end_arena.h"

namespace {

uint8_t* masked(uint8_t* p, int64_t mask) {
    return reinterpret_cast<uint8_t*>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) &
                                      static_cast<uint64_t>(mask));
}

int32_t low32(const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }

} // namespace

void two_end_arena_init(TwoEndArena* arena, void* base, uint64_t size) {
    arena->size = size;
    arena->base = static_cast<uint8_t*>(base);
    two_end_arena_reset(arena);
}

void two_end_arena_reset(TwoEndArena* arena) {
    arena->head = arena->base;
    arena->tail = arena->base + arena->size;
}

void two_end_arena_clear(TwoEndArena* arena) { *arena = TwoEndArena{}; }

void* two_end_arena_alloc_tail(TwoEndArena* arena, uint32_t n) {
    return two_end_arena_alloc_tail_aligned(arena, n, -16);
}

void* two_end_arena_alloc_tail_aligned(TwoEndArena* arena, uint32_t n, int32_t mask) {
    arena->tail = masked(masked(arena->tail, mask) - n, mask);
    return arena->tail;
}

void* two_end_arena_take_tail(TwoEndArena* arena, uint32_t n) {
    const uintptr_t tail = reinterpret_cast<uintptr_t>(arena->tail) & ~uintptr_t{15};
    const uintptr_t head = reinterpret_cast<uintptr_t>(arena->head);
    // Comparing before subtracting keeps tail - n from wrapping round; the last test also counts
    // the bytes lost to rounding down.
    if (tail < head || tail - head < n || ((tail - n) & ~uintptr_t{15}) < head) return nullptr;
    return two_end_arena_alloc_tail(arena, n);
}

int32_t two_end_arena_free_bytes(const TwoEndArena* arena) {
    return static_cast<int32_t>(static_cast<uint32_t>(low32(arena->tail)) - static_cast<uint32_t>(low32(arena->head)));
}

int32_t two_end_arena_free_bytes16(const TwoEndArena* arena) {
    // Rounds the head up first: head 0x1004 and tail 0x1040 leave 48 bytes, not 60.
    const uint32_t head16 = (static_cast<uint32_t>(low32(arena->head)) + 15u) & ~15u;
    return static_cast<int32_t>(static_cast<uint32_t>(low32(arena->tail)) - head16);
}

int32_t two_end_arena_overflowed(const TwoEndArena* arena) { return two_end_arena_free_bytes(arena) < 0 ? 1 : 0; }
