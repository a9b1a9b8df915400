// The shape every event villager file shares: construction through the villager table with its
// own talk process, the own think that keeps requesting the own action, the own action's steps,
// the type-7 talk procedures, and the event villager's own fields after the villager part.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_behaviour.h"

struct NpcEventActor;

// One step of an own action: its animation and its main procedure.
using NpcEventStepMain = void (*)(NpcEventActor* e, PlayState* play);
struct NpcEventStep {
    int16_t animation;
    NpcEventStepMain main;
};

// What the shrine event's routine keeps in a villager: the routine's record index, talk kind,
// wait, end and next values, the end flag, the talk procedure (0 none, 1 wait for the talk to
// end, 2 answer), the walk target, the walk state, the spot index, the animation flag and the
// display value.
struct NpcShrineRoutine {
    uint8_t think_index, talk_kind, wait_value, end_value, next_value, end_flag, talk_proc, target_index;
    uint8_t anim_flag, display;
    int16_t walk_x, walk_z, walk_state;
};

// An event villager: the villager and the members' own fields.
struct NpcEventActor {
    npc_actor npc;
    uint8_t step;
    const NpcEventStep* steps;
    const void* steps_data; // what a shared step table reads (a spectator group)
    int32_t next_step;      // -1 none
    int32_t time_class;     // the announcer's and revellers' class, the morning event's state
    int32_t member;
    float delay;
    int16_t home_facing;
    int32_t loops;
    int32_t message; // the talk's first message
    uint8_t sound;   // the continuous sound of a cheer
    // The performing group: script row, the row to return to after a walk back, script state,
    // the once-skipped talk, the service's value, the row's next value (where a run pushed off
    // its point returns) and the point its rows turn, run or walk to.
    uint8_t script_row, return_row, script_state, talk_skip, value, next_row;
    int16_t point_x, point_z; // the row's point
    uint8_t deleted;
    // The trader: trade state, the offered item and its pocket slot, whether the common checks
    // hold it, whether the pocket window was seen open.
    int32_t trade_state;
    uint16_t offered_item;
    int8_t offered_slot;
    uint8_t checks_held;
    uint8_t menu_seen;
    NpcShrineRoutine shrine;
};

inline NpcEventActor* npc_event_of(Actor* actor) { return reinterpret_cast<NpcEventActor*>(actor); }

// The file pattern: ct_begin, then the own talk dispatcher and ct; false when refused.
bool npc_event_construct(Actor* actor, PlayState* play, const npc_ct_record* record, NpcOwnActionProc own_talk);
void npc_event_destroy(Actor* actor, PlayState* play);
void npc_event_save(Actor* actor, PlayState* play);
void npc_event_first_move(Actor* actor, PlayState* play);
void npc_event_move(Actor* actor, PlayState* play);
void npc_event_draw(Actor* actor, PlayState* play);
void npc_event_nothing(Actor* actor, PlayState* play);

// The profile of an event villager file (actor list 4, object bank 3, empty draw).
constexpr ActorProfile npc_event_profile(int16_t id, ActorProc construct, ActorProc destroy = &npc_event_destroy,
                                         ActorProc save = &npc_event_save, uint64_t size = sizeof(NpcEventActor),
                                         int16_t name_id = 0) {
    return {id,  kPartVillagers, 0, name_id, 3, size, construct, destroy, &npc_event_first_move, &npc_event_nothing,
            save};
}

// The own talk: init stores the own think and selects think 9; main runs the common checks and,
// when they do not act, the own think's main.
void npc_event_talk_main(Actor* actor, PlayState* play);
// The own think: init shows the villager, stores the own action and requests it (priority 4,
// action 22, sub-kind);
// main, once it has ended, chooses the next step (when given) and requests it again.
void npc_event_think_init(Actor* actor, NpcOwnActionProc own_action, uint8_t sub_kind);
void npc_event_think_main(Actor* actor, uint8_t sub_kind, void (*next_step)(NpcEventActor* e) = nullptr);
// Enters step n of the step table: state 0, its animation (mode 0).
void npc_event_step(NpcEventActor* e, uint8_t n);
// The own action's main: the current step's main.
void npc_event_step_main(NpcEventActor* e, PlayState* play);

// The talk procedures: a type-7 talk with the stored first message, the talker made ready, and
// the end once no type-7 talk runs for the actor.
void npc_event_talk_request(Actor* actor, PlayState* play);
int32_t npc_event_talk_start(Actor* actor, PlayState* play);
int32_t npc_event_talk_end(Actor* actor);

// The villager kind 0-5 of the villager the actor shows (0 when it shows none).
int32_t npc_actor_kind(const npc_actor* npc);
// The sound kind of an actor: a villager by its villager kind (4, 4, 2, 2, 3, 4), another actor by
// the name-id rows of npc_sound_kind_rows (game data, none by default), 2 when none holds it.
struct NpcSoundKindRow {
    uint16_t name_id;
    uint8_t kind;
};
extern const NpcSoundKindRow* npc_sound_kind_rows;
extern int32_t npc_sound_kind_row_count;
int32_t npc_actor_sound_kind(const npc_actor* npc);
// A random whole number 0-2.
int32_t npc_event_r(void);
// Puts a number into an insert word of the message window (digits at most, no padding).
void npc_event_insert_number(int32_t slot, int32_t value, int32_t digits);

// Declares the sound-kind rows (the rows and their count) as a game data table.
void npc_event_data_tables(void);
