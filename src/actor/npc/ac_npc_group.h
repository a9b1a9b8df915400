// The performing group (profile 152, 0xD058-0xD05C, 0xD058 leading): the shrine event control's
// table runs its performance row by row.
#pragma once

#include <cstdint>

#include "actor/control/ac_shrine_event.h"
#include "game/m_actor.h"

struct NpcEventActor;

// The event save slot of the group (type 1, kind 7) is the shrine event control's: the group's state
// word (0 waiting, 1 started, 2 over) is its set-up word, the members' bit word its state bits A,
// the row bits its state bits B and the member byte its facing index; the leader's start at the
// landmark writes the spot.
using NpcGroupSlot = ShrineEventSlot;
inline NpcGroupSlot* npc_group_slot(void) { return shrine_event_slot(); }
// What a row's record loads into a member's routine fields: script state, value and next value
// (the row a run pushed off its point walks back to; the script itself goes on with row + 1).
void npc_group_member_set(Actor* actor, uint8_t script_state, uint8_t value, uint8_t next_row);
// The point of a member's row: where the table's run of state 9 ends and the walk back of state 10
// goes.
void npc_group_member_point(Actor* actor, int16_t x, int16_t z);
// A member counts as on its row's point within this squared distance (the walk's arrival).
inline constexpr float kNpcGroupSettledSq = 72.0f;
// Sets row n: the table's record selection and the talk kind it returns (0 none, 1 type 7, 2 type 8).
void npc_group_set_row(NpcEventActor* e, PlayState* play, uint8_t row);
extern const ActorProfile npc_group_profile;
