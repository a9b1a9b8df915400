// The shop work supervisor (profile 103, name ids 0xD019-0xD01C by its look): inside the shop it
// hands a newly moved-in player a chain of jobs kept in the player's active large errand, checks
// them, hands over the items each job needs and, at the end of the work, leaves.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"

inline constexpr int16_t kWorkSupervisorProfile = 103;
inline constexpr uint16_t kWorkSupervisorId = 0xD019;
inline constexpr int32_t kWorkSupervisorStates = 7;
inline constexpr uint16_t kWorkUniform = 0x2410;
extern const ActorProfile work_supervisor_profile;

struct WorkSupervisor;
using WorkTalkProc = void (*)(WorkSupervisor* supervisor, PlayState* play);

struct WorkSupervisor {
    npc_actor npc;
    special_think think; // state, step, param {talk index, next state}
    int32_t next_state;
    int32_t talk_index;
    int32_t frame_count;
    WorkTalkProc talk_proc;
    int32_t spare_count;
    uint8_t first_visit;
    uint8_t reminded;
    float frame_accumulator;
    uint8_t variant; // the look, 0-3 by name id
};
static_assert(sizeof(WorkSupervisor) <= kNpcSlotSize, "the supervisor must fit a villager instance slot");

inline WorkSupervisor* work_supervisor_of(Actor* actor) { return reinterpret_cast<WorkSupervisor*>(actor); }
void work_supervisor_set_state(Actor* actor, PlayState* play, int32_t n);

// The job's needs: type 4 at least 10 free pocket slots, types 9, 12 and 13 none, others one.
bool work_job_has_room(int32_t type, int32_t free_slots);
// What the player's state says to a player-started talk.
struct WorkPlayerView {
    int32_t free_slots;
    bool carries_uniform; // 0x2410 in the pockets (condition 0)
    bool reminded;
    bool villager_gone;
};
// The player-started talk row (0-43) for job type 3-13 at a stage; -1 for other types.
int32_t work_player_talk_index(int32_t type, int32_t stage, const WorkPlayerView& view);
// The think-state 5 talk row for a job type with or without room (-1 none).
int32_t work_state5_talk_index(int32_t type, bool room);
// The line for goods examined while working (0: not goods, the talk goes on as usual).
int32_t work_goods_message(uint16_t goods, int32_t shop_state);
// The player talk rows' messages (-1 none).
int32_t work_player_row_message(int32_t row);
// Job type t's next job, hand-over item and, for the report, explanation and no-room lines.
int32_t work_next_job(int32_t type);
uint16_t work_handover_item(int32_t type);
int32_t work_explanation_message(int32_t type);
int32_t work_no_room_message(int32_t type);
