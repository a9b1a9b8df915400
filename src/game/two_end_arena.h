// A bump region that grows from both ends: commands and small records at the head, per-frame
// data at the tail. Overflow is not prevented step by step; it shows as the head having passed
// the tail.
#pragma once

#include <cstdint>

struct TwoEndArena {
    uint64_t size;
    uint8_t* base;
    uint8_t* head;
    uint8_t* tail;
};

void two_end_arena_init(TwoEndArena* arena, void* base, uint64_t size);
void two_end_arena_reset(TwoEndArena* arena);
void two_end_arena_clear(TwoEndArena* arena);
// tail = ((tail & ~15) - n) & ~15; returns the new tail.
void* two_end_arena_alloc_tail(TwoEndArena* arena, uint32_t n);
// tail = ((tail & mask) - n) & mask with mask the negative alignment (-8, -16 ...).
void* two_end_arena_alloc_tail_aligned(TwoEndArena* arena, uint32_t n, int32_t mask);
// The same (16-byte aligned) only when the n bytes stay clear of the head; null otherwise, with the
// tail unchanged.
void* two_end_arena_take_tail(TwoEndArena* arena, uint32_t n);
int32_t two_end_arena_free_bytes(const TwoEndArena* arena);
int32_t two_end_arena_free_bytes16(const TwoEndArena* arena);
int32_t two_end_arena_overflowed(const TwoEndArena* arena);
