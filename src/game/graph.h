// The frame loop over the game states and the one graphics context with its nine display-list
// buffers.
#pragma once

#include <cstdint>

#include "game/gfx_list.h"
#include "game/two_end_arena.h"

struct GameState;
struct GameStateEntry;

enum GraphList : int {
    kListOpaque,
    kListTranslucent,
    kListOverlay,
    kListHead,
    kListFont,
    kListShadow,
    kListLate,
    kListPreShadow,
    kListPostShadow,
    kListCount
};

struct GraphContext {
    GfxCommand* list_start[kListCount];
    TwoEndArena lists[kListCount];
    uint32_t frame_counter;
    uint8_t stage;
    uint8_t started;
    void (*pre_submit)(GraphContext* graph, void* user);
    void* pre_submit_user;
    const GfxCommand* submitted;
    double frame_seconds;
    double frame_factor;
    double total_frames;
};

// The display-list block: head guard, the nine buffers in memory order, tail guard.
inline constexpr uint32_t kDisplayListBlockSize = 264208;
inline constexpr uint16_t kHeadGuard = 0x1234;
inline constexpr uint16_t kTailGuard = 0x5678;
// Bytes given to each list, and the region each one occupies, in memory order.
struct GraphListLayout {
    GraphList list;
    uint32_t bytes;
    uint32_t region;
};
extern const GraphListLayout graph_list_layout[kListCount];

extern GraphContext graph_context_record;
extern uint8_t display_list_block[kDisplayListBlockSize];
extern int32_t graph_reset_phase;
extern int64_t graph_reset_time;
extern uint8_t graph_reset_check_armed;
extern int32_t graph_frame_skip_counter;
extern float graph_audio_accumulator;
extern uint32_t graph_submitted_frames;

// The context whose frame factor the game scales by.
inline GraphContext* graph_context() { return &graph_context_record; }
inline TwoEndArena* graph_list(GraphContext* graph, GraphList list) { return &graph->lists[list]; }

void graph_proc(void);
void graph_ct(GraphContext* graph);
void graph_dt(GraphContext* graph);
void graph_task(GraphContext* graph, GameState* state);
void graph_setup_lists(GraphContext* graph);
int32_t graph_close_lists(GraphContext* graph);
void graph_submit_frame(GraphContext* graph);
const GameStateEntry* graph_find_state_entry(GameState* state);
void graph_reset_check(GraphContext* graph, GameState* state);
void graph_reset_prepare(GameState* state);
void graph_audio_steps(GraphContext* graph, GameState* state);
int32_t graph_frame_steps(GameState* state, float* accumulator);
int32_t graph_timer_elapsed(GameState* state, float* timer, float period);
int32_t graph_frame_counter_mod(GameState* state, int32_t n);
double graph_total_frames(GameState* state);
// Measures one frame: seconds and factor from the tick difference, capped, then speed mode.
void graph_measure_frame(GraphContext* graph, uint32_t elapsed_ticks);
