// The table-driven thinking of the special-character files: think-state rows (narrow rows of
// table indices or wide rows of procedures) and their setter, the talk-process table, the
// request writer, the animation setter with its blend table, the own mode / think / action phase
// dispatchers and the talk offer the framework makes for a file's hook.
#pragma once

#include <cstdint>

#include "actor/special/special_frame.h"

// A narrow think-state row: indices into the file's think-step, state-start and talk-offer
// tables and two parameters of the file's own (commonly the talk index and the after-talk state).
struct think_state_row {
    uint8_t step;
    uint8_t start;
    uint8_t talk_offer;
    uint8_t param[2];
};

// A wide think-state row with the procedures in it.
struct think_state_wide_row {
    SpecialProc step;
    SpecialProc start;
    NpcActorProc talk_offer;
    uint8_t talk_index;
    uint8_t next_state;
};
static_assert(sizeof(void*) != 8 || sizeof(think_state_wide_row) == 32);

// A file's think-state table: narrow rows with their three procedure tables, or wide rows.
struct special_think_table {
    const think_state_row* rows;
    const think_state_wide_row* wide_rows;
    int32_t count;
    const SpecialProc* steps;
    const SpecialProc* starts;
    const NpcActorProc* talk_offers;
};

// The per-instance thinking of a table-driven file.
struct special_think {
    int32_t state;
    SpecialProc step;
    uint8_t param[2];
    SpecialProc talk_proc;
    const SpecialProc* talk_procs;
    int32_t talk_proc_count;
    void (*own_action)(Actor* actor, PlayState* play, int32_t phase);
};

// Sets think state n: takes the row's step, talk offer (into the actor's hook) and parameters,
// then runs the row's start procedure once. Numbers outside the table are ignored.
void special_set_think_state(Actor* actor, PlayState* play, special_think* think, const special_think_table* table,
                             int32_t n);
// Runs the current think state's step.
void special_run_think_step(Actor* actor, PlayState* play, special_think* think);
// talk_proc := entry n of the talk-process table (ignored outside the table); runs the current one.
void special_set_talk_proc(special_think* think, int32_t n);
void special_run_talk_proc(Actor* actor, PlayState* play, special_think* think);

// Writes the actor's pending request {priority, kind, value; parameter 0, target x, z} when the
// priority is not below the pending one (1), else leaves it alone (0).
int32_t special_write_request(Actor* actor, uint8_t priority, uint8_t kind, uint8_t value, int16_t param0, int16_t x,
                              int16_t z);

// A file's animation table with its optional parallel blend table.
struct special_animation_table {
    const int32_t* animations;
    const float* blends; // null: the blend value is left alone
    int32_t count;
};
// Sets animation n through the villager table (mode 0) and, with a blend table, the first
// skeleton's blend value. Numbers outside the table are ignored.
void special_set_animation(Actor* actor, const special_animation_table* table, int32_t n);

// Own mode of a start_mode 5 file: phase 0 stores the own think dispatcher and starts it as the
// profile's think process (6 or 9); phase 1 runs the common checks and, when they leave the
// frame to the file, the current think process.
void special_own_mode(Actor* actor, PlayState* play, int32_t phase, int16_t profile, void* own_think);

// The talk offer the framework makes each free frame: a null hook queues a plain type-7 request
// with no start callback, special_no_talk offers nothing, any other hook runs.
void special_no_talk(Actor* actor, PlayState* play);
void special_offer_talk(Actor* actor, PlayState* play);
// The talk-ready step of a file whose talk needs nothing more: no further talk is offered and
// the talker is ready (1).
int32_t special_talk_ready_quiet(Actor* actor, PlayState* play);
