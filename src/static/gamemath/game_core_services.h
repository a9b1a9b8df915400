// What the matrix stack needs of the game core, which defines these: the state heap of a game
// state, the graphics context's 0x26E00-byte display-list buffer that per-frame matrices come
// from, and the tail allocations of a two-ended arena.
#pragma once

#include <cstdint>

struct GameState;
struct GraphContext;
struct TwoEndArena;

TwoEndArena* game_state_heap(GameState* state);
TwoEndArena* graph_context_matrix_list(GraphContext* graph);
// Takes n bytes from the tail (tail = ((tail & ~15) - n) & ~15) and returns the new tail.
void* two_end_arena_alloc_tail(TwoEndArena* arena, uint32_t n);
// The same, or null (the tail kept) when the tail would run into the head.
void* two_end_arena_take_tail(TwoEndArena* arena, uint32_t n);
