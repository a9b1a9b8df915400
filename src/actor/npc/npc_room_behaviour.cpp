// The indoor controller's villager behaviour: its 17 actions with the walk along a path, its seven
// think processes with the room's common checks and player approach, and its seven talk processes.
#include "actor/npc/ac_npc_room.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_npc_event.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

// Drives an indoor villager in three layers. A talk process picks a think process and moves to the
// next when think_done is set; the think process requests actions; an action reports its end by
// setting action_state to kNpcNone, which the thinks read through ended(). Talk and think
// processes take mode 0 to start and 1 to step, while actions take mode 1 to read their argument,
// 0 to start and other values to step. npc_room_start_talk_process has to choose a process before
// npc_room_talk_process_main steps it.
constexpr uint16_t kDoorSound = 1035;
constexpr uint32_t kWalkingOutFlags = 0x13B7;

// Wraps at 16 bits, so 0x7FFF and -0x7FFF are 2 apart; the result runs from 0 to 0x8000.
int32_t angle_gap(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

bool town(const npc_actor* npc) { return npc_id_kind(npc_base(npc)->name_id) == 0xE && npc->town_record != nullptr; }

// The one end signal of this file: actions write it, and thinks wait for it before they ask for
// the next action.
bool ended(const npc_actor* npc) { return npc->action_state == kNpcNone; }

// The flag lives in the town record, not in the actor. Without a record the answer is false and
// set_present does nothing.
bool present(const npc_actor* npc) { return npc->town_record != nullptr && npc->town_record[kVrActorFlag] != 0; }

void set_present(npc_actor* npc, uint8_t value) {
    if (npc->town_record != nullptr) npc->town_record[kVrActorFlag] = value;
}

// ---- Actions ------------------------------------------------------------------------------

// The walk along the villager's own path: at each waypoint the next entry; the final entry ends
// the walk at once (a later search carries the villager on).
bool path_step(npc_actor* npc) {
    Actor* a = npc_base(npc);
    const Vec3f to{npc->waypoint_x, a->world.pos.y, npc->waypoint_z};
    npc->target_facing = vec3_angle_y_to(&a->world.pos, &to);
    const float dx = npc->waypoint_x - a->world.pos.x, dz = npc->waypoint_z - a->world.pos.z;
    // Both sides are squared: the 72 set by room_walk means a waypoint counts as reached within
    // about 8.5 units.
    if (dx * dx + dz * dz >= npc->arrival_sq) return false;
    const uint8_t process = npc->talk_process;
    // Only talk processes 0, 1 and 4 go on to further waypoints; under the others the walk ends at
    // the first one.
    if (process != 0 && process != 1 && process != 4) return true;
    const uint8_t index = npc->room_path_index;
    // An index equal to the length passes, because the final entry is still read below; the second
    // test keeps the read inside the array.
    if (index > npc->room_path_length || index >= kRoomPathEntries) return true;
    npc->waypoint_x = npc_room_cell_x(npc->room_path[index][0]);
    npc->waypoint_z = npc_room_cell_z(npc->room_path[index][1]);
    // With length 3 and index 2, entry 2 is loaded and walked to. On arrival the index is 3, so
    // entry 3 becomes waypoint and goal and the walk ends without going there.
    if (index == npc->room_path_length) {
        npc->goal_x = npc->waypoint_x;
        npc->goal_z = npc->waypoint_z;
        return true;
    }
    npc->room_path_index++;
    return false;
}

void room_walk(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) {
        // The argument has to be stored before the start, since mode 0 reads target_x and target_z
        // for sub kind 3.
        const npc_request_argument& arg = npc->request_argument;
        npc->target_kind = arg.target_kind;
        npc->target_name_id = arg.target_name_id;
        npc->target_x = arg.x;
        npc->target_z = arg.z;
        return;
    }
    const uint8_t row = npc->action_kind == 2 ? npc_run_row(npc) : npc_walk_row(npc);
    if (mode == 0) {
        npc->action_state = 0;
        npc->arrival_sq = 72.0f;
        // Sub kind 3 goes straight to a point and sub kind 2 searches a path to the target actor.
        // Others use the waypoint already set by the search that came before the request.
        if (npc->action_sub_kind == 3) {
            npc_room_set_walk_target(npc_base(npc), npc->target_x, npc->target_z);
        } else if (npc->action_sub_kind == 2) {
            int32_t c = -1, r = -1;
            if (npc->target_actor != nullptr) npc_room_cell_of(&npc->target_actor->world.pos, &c, &r);
            // Only result 2 gives a path to walk; with any other the action is over as soon as it
            // starts. The cell stays -1, -1 when there is no target actor.
            if (npc_room_path_search(npc, play, c, r, 0) != 2) npc->action_state = kNpcNone;
        }
        npc_set_row(npc, row);
        return;
    }
    bool done = false;
    switch (npc->action_sub_kind) {
    case 1:
    // The target is checked first, so the walk ends without another path step once its actor is
    // gone.
    case 2: done = !npc_actor_alive(npc->target_actor) || path_step(npc); break;
    case 3: {
        Actor* a = npc_base(npc);
        const Vec3f to{npc->goal_x, a->world.pos.y, npc->goal_z};
        npc->target_facing = vec3_angle_y_to(&a->world.pos, &to);
        // Measured to the goal and not to the waypoint, as this walk has no path entries.
        done = npc_distance_sq(npc, npc->goal_x, npc->goal_z) < npc->arrival_sq;
        break;
    }
    default: done = path_step(npc); break;
    }
    if (done) npc->action_state = kNpcNone;
}

void conversation(npc_actor* npc, PlayState* play, int32_t mode) {
    // Set only at the start, before the talk action begins; kind 5 shares this procedure and
    // starts with no flags.
    if (mode == 0) npc->flags = npc->action_kind == 9 ? 0x33F : 0;
    npc_action_talk(npc, play, mode);
}

// Kind 6: row 17 to its end.
void pose(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->action_state = 0;
        npc_set_row(npc, 17);
        return;
    }
    if (npc_loop_ended(npc)) npc->action_state = kNpcNone;
}

// Kind 7: at the end of row 18 the umbrella is put away.
void umbrella_away(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->carry_index = 0;
        npc->action_state = 0;
        npc_set_row(npc, 18);
        return;
    }
    // Two stages: state 0 waits for the animation, state 1 asks the tool service, in the same step
    // at first and then on each later one.
    if (npc->action_state == 0 && npc_loop_ended(npc)) npc->action_state = 1;
    if (npc->action_state != 1) return;
    tool_service_table* tools = service_table_pointers().tool;
    // Any answer but 1 leaves state 1 in place, so the request is repeated; the umbrella reference
    // is dropped only after the service accepts.
    if (tools == nullptr || tools->set_tool_state(npc_base(npc), npc->umbrella_actor, 3) != 1) return;
    npc->umbrella_actor = nullptr;
    npc->umbrella_state = 0;
    npc->action_state = kNpcNone;
}

// Kind 8: one step with every flag, then only look-target priority 4.
void freeze(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->flags = 0xFFFFFFFFu;
        npc->action_state = 0;
        npc_set_row(npc, 41);
        return;
    }
    // The first step changes nothing but the state, so the full flags last until the second.
    if (npc->action_state == 0) {
        npc->action_state = 1;
        return;
    }
    npc->flags = kNpcFlagLookPriority4;
    npc->action_state = kNpcNone;
}

void end_take(npc_actor* npc) {
    npc->action_state = kNpcNone;
    npc->flags = 0;
    // While the conversation still runs, the villager goes back to its talk action; otherwise the
    // ended action is left for the next request.
    if (npc->conversation_state != 0) npc_request_action(npc, 4, npc->conversation_kind, 0);
}

int32_t talk_over(npc_actor* npc) {
    // A villager's own talk_end replaces the town version completely; the two are not both asked.
    if (npc->talk_end != nullptr) return npc->talk_end(npc_base(npc));
    return npc_town_talk_end(npc_base(npc));
}

// Kinds 12 and 13: the item the hand-over service hands over is received; its kind 7 gives it
// back, kind 9 ends.
void take_item(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->flags = 1003;
        npc->action_state = 0;
        return;
    }
    handover_service_table* s = service_table_pointers().handover;
    if (s != nullptr) {
        if (s->receiver == npc_base(npc) && s->item != 0) npc->handover_item = s->item;
        // Comes after the item is stored, so kind 7 wins when both hold in the same step and
        // leaves no item.
        if (s->kind == 7) npc->handover_item = 0;
        if (s->kind == 9) return end_take(npc);
    }
    // The talk action is not running during a take, so the end of the talk is asked for here.
    if (talk_over(npc) == 1) end_take(npc);
}

// Kind 14: the service's state 9, then the hand-over poses until the conversation ends.
void handover_pose(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->flags = 1003;
        npc->action_state = 0;
        if (handover_service_table* s = service_table_pointers().handover; s != nullptr && s->set_state != nullptr)
            s->set_state(npc_base(npc), 9);
        npc_set_row(npc, 45);
        return;
    }
    // Once the conversation state is 0 the talk end is not asked again.
    if (npc->conversation_state == 0 || talk_over(npc) == 1) end_take(npc);
}

void own(npc_actor* npc, PlayState* play, int32_t mode) {
    // The stored pointer is cast back to NpcOwnActionProc, so whatever is put there must have that
    // signature: it gets the Actor, not the npc_actor.
    if (npc->own_action != nullptr) reinterpret_cast<NpcOwnActionProc>(npc->own_action)(npc_base(npc), play, mode);
}

// Looked up by the shared kNpcAct constant and not by the slot in kRoomActions; receive, for one,
// fills slots 11 and 15.
NpcActionProc generic(uint8_t kind) { return npc_action_proc(kind); }

void stand(npc_actor* npc, PlayState* play, int32_t mode) { generic(kNpcActStand)(npc, play, mode); }
void turn(npc_actor* npc, PlayState* play, int32_t mode) { generic(kNpcActTurn)(npc, play, mode); }
void give(npc_actor* npc, PlayState* play, int32_t mode) { generic(kNpcActGive)(npc, play, mode); }
void receive(npc_actor* npc, PlayState* play, int32_t mode) { generic(kNpcActReceive)(npc, play, mode); }

// Indexed by action kind, so the order is fixed: 1 and 2 walk and run, 3 and 4 turn, 5 and 9 talk,
// 12 and 13 take an item, 16 is the villager's own.
constexpr NpcActionProc kRoomActions[kNpcRoomActionKinds] = {
    &stand,        &room_walk, &room_walk, &turn,      &turn,      &conversation,  &pose,    &umbrella_away, &freeze,
    &conversation, &give,      &receive,   &take_item, &take_item, &handover_pose, &receive, &own,
};

// ---- Think processes ----------------------------------------------------------------------

using ThinkProc = int32_t (*)(npc_actor* npc, PlayState* play, int32_t mode);

// Heading for a cell: a new target is searched and walked (or turned to first); the same target
// keeps the running action, walks on after a turn, else stands.
void head_for(npc_actor* npc, PlayState* play, int32_t c, int32_t r) {
    npc_request_argument to_player{};
    to_player.target_kind = 1;
    if (c != npc->room_target_column || r != npc->room_target_row) {
        if (npc_room_path_search(npc, play, c, r, 0) == 2) {
            to_player.x = static_cast<int16_t>(npc->waypoint_x);
            to_player.z = static_cast<int16_t>(npc->waypoint_z);
            // The third value of the first path entry is its direction. If it matches the facing,
            // kind 1 walks at once; otherwise kind 3 turns first.
            const bool ahead = npc->room_path[0][2] == npc_room_direction_of(npc_base(npc)->shape_angle.y);
            npc_request_action(npc, 1, ahead ? 1 : 3, 1, &to_player);
        } else {
            npc_request_action(npc, 1, kNpcActStand, 1, &to_player);
        }
        return;
    }
    // The target cell has not changed, so an action still running is left to finish and not
    // restarted every step.
    if (!ended(npc)) return;
    if (npc->action_kind == kNpcActTurn)
        npc_request_action(npc, 1, 1, 1, &to_player);
    else
        npc_request_action(npc, 1, kNpcActStand, 1, &to_player);
}

bool room_player_approach(npc_actor* npc, PlayState* play) {
    if (!(npc->think_flags & 1) || !town(npc) || npc->memory_index < 0) return false;
    // Standing, walking and running (kinds 0 to 2) may be broken off; a running turn or any later
    // kind is left to finish.
    if (!ended(npc) && npc->action_kind > 2) return false;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    int32_t pc, pr;
    npc_room_cell_of(&player->world.pos, &pc, &pr);
    const int32_t liking = npc_friendship(npc) + npc->friendship_offset;
    // Below 0 the villager keeps away, from 0 to 128 it ignores the player, and from 129 it may
    // come closer.
    if (liking < 0) {
        // The anchor of the corner diagonally opposite the player's quadrant.
        const bool left = pc <= 2, top = pr <= 2;
        // For a player at column 1, row 4, left is true and top is false, which gives corner 2.
        const int32_t corner = left ? (top ? 3 : 2) : (top ? 1 : 0);
        const npc_room_anchor& anchors = npc_room_instance->anchors;
        head_for(npc, play, anchors.column[corner], anchors.row[corner]);
        return true;
    }
    if (liking <= 128) return false;
    int32_t state = 0, group = 0;
    npc_neighbours.player_greeting(&state, &group);
    // No approach when the villager's own kind group is the one player_greeting returned.
    if (group == npc_kind_group(npc->town_record[kVidKind])) return false;
    // Raised only when none is pending and the timer has run out; the villager walks towards the
    // player either way.
    if (npc->talk_pending == 0 && npc->think_timer <= 0.0f) npc->talk_pending = 1;
    head_for(npc, play, pc, pr);
    return true;
}

// The room thinks' common checks (thinks 2-4).
int32_t room_checks(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    // The order sets what wins: a conversation, then a hand-over, then calling out, and last the
    // approach or a contact. A result of 1 tells the think that this step is taken.
    if (npc->conversation_state == 1) {
        npc_request_action(npc, 4, npc->conversation_kind, 0);
        return 1;
    }
    // A running conversation keeps the villager until the talk ends: no door walk or wander may take
    // its conversation action away.
    if (npc->conversation_state == 2) {
        npc_handover_start(npc, play);
        return 1;
    }
    if (npc_handover_start(npc, play)) return 1;
    if (town(npc)) npc_call_out(npc, play);
    // The approach is considered only below this speed; a moving villager goes on to the contact
    // test instead.
    if (a->speed < 0.008f) return room_player_approach(npc, play) ? 1 : 0;
    if ((npc->think_flags & 4) && (npc->collider.head.flags_a & 2) && npc->collider.head.partner != nullptr) {
        const Actor* player = player_lib_get_actor(play);
        // More than 45 degrees between the facing and the player, or no player at all, counts as
        // off and makes the villager stand instead of looking for a way round.
        const bool off = player == nullptr ||
                         angle_gap(a->shape_angle.y, vec3_angle_y_to(&a->world.pos, &player->world.pos)) > 0x2000;
        // Searches again for the same target cell, with the last argument 1 in place of the usual
        // 0, and turns to the new first waypoint.
        if (!off && npc_room_path_search(npc, play, npc->room_target_column, npc->room_target_row, 1) == 2) {
            const npc_request_argument arg = npc_point_argument(npc->waypoint_x, npc->waypoint_z);
            npc_request_action(npc, 1, kNpcActTurn, 1, &arg);
        } else {
            npc_request_action(npc, 1, kNpcActStand, 0);
        }
        return 1;
    }
    return 0;
}

// A walk to a cell: turn first unless the path leaves straight ahead; nothing found stands.
int32_t walk_to_cell(npc_actor* npc, PlayState* play, int32_t c, int32_t r, uint8_t priority) {
    const int32_t result = npc_room_path_search(npc, play, c, r, 0);
    if (result == 2) {
        const bool ahead = npc->room_path[0][2] == npc_room_direction_of(npc_base(npc)->shape_angle.y);
        const npc_request_argument arg = npc_point_argument(npc->waypoint_x, npc->waypoint_z);
        // The turn gets sub kind 1, the mark walk_on_after_turn looks for; a direct walk gets 0.
        npc_request_action(npc, priority, ahead ? 1 : 3, ahead ? 0 : 1, &arg);
    } else {
        npc_request_action(npc, priority, kNpcActStand, 0);
    }
    return result;
}

// A turn that ended turned the villager towards its path: it walks that path now. Searching again
// from the new facing would give a path starting the other way, and another turn, for ever.
bool walk_on_after_turn(npc_actor* npc) {
    // Turns with another sub kind, such as the 3 used by walk_out, are not continued here, nor is
    // one without a target cell.
    if (npc->action_kind != kNpcActTurn || npc->action_sub_kind != 1 || npc->room_target_column < 0) return false;
    npc_request_action(npc, 1, 1, 0);
    return true;
}

int32_t think_stand(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 0) npc_request_action(npc, 1, kNpcActStand, 0);
    return 0;
}

int32_t think_wait(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc_request_action(npc, 1, kNpcActStand, 0);
        return 0;
    }
    const Actor* player = player_lib_get_actor(play);
    // The wait ends once the player's z is below 270 and the villager is not part of an event;
    // talk_arrive then starts the entry.
    if (player != nullptr && player->world.pos.z < 270.0f && !event_npc_is_participant(npc_base(npc)->name_id))
        npc->think_done = 1;
    return 0;
}

int32_t think_wander(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->flags = 0;
        npc_request_action(npc, 1, kNpcActStand, 0);
        return 0;
    }
    if (room_checks(npc, play)) return 1;
    if (!ended(npc) || walk_on_after_turn(npc)) return 0;
    // Three times out of four the villager just stands again.
    if (random_float01() < 0.75f) {
        npc_request_action(npc, 1, kNpcActStand, 0);
        return 0;
    }
    // The bound stops the draw when hardly any cell is free; after 64 misses the villager stands.
    for (int32_t tries = 0; tries < 64; tries++) {
        const int32_t c = random_below(6), r = random_below(6);
        // The grid is indexed row first, and a cell holding 0 is drawn again.
        if (npc_room_instance->grid[r][c] == 0) continue;
        walk_to_cell(npc, play, c, r, 1);
        return 0;
    }
    npc_request_action(npc, 1, kNpcActStand, 0);
    return 0;
}

void to_door(npc_actor* npc, PlayState* play) {
    int32_t result = npc_room_path_search(npc, play, 2, 6, 0);
    // The second door column is tried only on result 0; a 1 or 2 from the first search is used as
    // it is.
    if (result == 0) result = npc_room_path_search(npc, play, 3, 6, 0);
    // Result 1 means the villager is already at the door cell, so the think is done without any
    // action.
    if (result == 1) {
        npc->think_done = 1;
        return;
    }
    if (result == 2) {
        const bool ahead = npc->room_path[0][2] == npc_room_direction_of(npc_base(npc)->shape_angle.y);
        const npc_request_argument arg = npc_point_argument(npc->waypoint_x, npc->waypoint_z);
        npc_request_action(npc, 1, ahead ? 1 : 3, ahead ? 0 : 1, &arg);
    } else {
        npc_request_action(npc, 1, kNpcActStand, 0);
    }
}

int32_t think_door(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        to_door(npc, play);
        return 0;
    }
    if (room_checks(npc, play)) return 1;
    // Tested before ended(), so reaching z 294 finishes the think even in the middle of a walk.
    if (npc_base(npc)->world.pos.z >= 294.0f) {
        npc->think_done = 1;
        return 0;
    }
    if (!ended(npc)) return 0;
    if (!walk_on_after_turn(npc)) to_door(npc, play);
    return 0;
}

void walk_out(npc_actor* npc) {
    Actor* a = npc_base(npc);
    npc->flags = kWalkingOutFlags;
    const bool walking = npc->action_kind == 1 && !ended(npc);
    // A walking villager may be 22.5 degrees off angle 0, the way out, and a standing one 45,
    // before it has to turn first.
    const int32_t limit = walking ? 0x1000 : 0x2000;
    const npc_request_argument arg = npc_point_argument(a->world.pos.x, 360.0f);
    // With the kind cleared, the request below no longer matches the action that is running.
    if (walking && angle_gap(a->shape_angle.y, 0) > limit) npc->action_kind = kNpcNone; // restarts
    npc_request_action(npc, 4, angle_gap(a->shape_angle.y, 0) > limit ? kNpcActTurn : 1, 3, &arg);
}

void leave(npc_actor* npc) {
    Actor* a = npc_base(npc);
    // Played before the move below, while the position is still at the door.
    sound_source_se_start(kDoorSound, &a->world.pos);
    a->world.pos.x = a->world.pos.z = 0.0f;
    npc->requested_hidden = 1;
    npc_room_door_units_set(kRoomDoorShut);
    a->collision.weight = 50;
    npc->think_done = 1;
}

bool type7_talk(npc_actor* npc) { return demo_is_running(7, npc_base(npc)) != 0; }

int32_t think_walk_out(npc_actor* npc, PlayState* play, int32_t mode) {
    Actor* a = npc_base(npc);
    if (mode == 0) {
        a->collision.weight = 254;
        // Cleared when the walk out starts, not when it ends, so from here on the record already
        // counts the villager as gone.
        set_present(npc, 0);
        npc_room_door_units_set(kRoomDoorOpen);
        // A running type 7 demo puts the first step off; once it is over, the step below finds no
        // action running and calls walk_out itself.
        if (!type7_talk(npc)) walk_out(npc);
        return 0;
    }
    if (room_checks(npc, play) || type7_talk(npc)) return 1;
    if (!ended(npc)) return 0;
    // The kind test makes a turn that ends at z 360 go on to a walk; only a finished walk leaves
    // the room.
    if (a->world.pos.z >= 360.0f && npc->action_kind == 1)
        leave(npc);
    else
        walk_out(npc);
    return 0;
}

int32_t think_enter(npc_actor* npc, PlayState*, int32_t mode) {
    Actor* a = npc_base(npc);
    if (mode == 0) {
        // 0x8000 is a half turn from the angle 0 used for walking out, so the villager faces into
        // the room, from z 360 towards 300.
        a->shape_angle.y = a->world.angle.y = static_cast<int16_t>(0x8000);
        npc->target_facing = static_cast<int16_t>(0x8000);
        a->collision.weight = 254;
        a->world.pos = {160.0f, 40.0f, 360.0f};
        npc->requested_hidden = 0;
        npc_room_door_units_set(kRoomDoorOpen);
        set_present(npc, 1);
        npc->flags = kWalkingOutFlags;
        sound_source_se_start(kDoorSound, &a->world.pos);
        const npc_request_argument arg = npc_point_argument(160.0f, 300.0f);
        npc_request_action(npc, 4, 1, 3, &arg);
        return 0;
    }
    // This think makes no common checks, so a talk or hand-over is not picked up here until the
    // villager is inside; the door then shuts and the weight goes back from 254 to 50.
    if (ended(npc)) {
        npc_room_door_units_set(kRoomDoorShut);
        a->collision.weight = 50;
        npc->think_done = 1;
    }
    return 0;
}

int32_t think_own(npc_actor* npc, PlayState* play, int32_t mode) {
    // The return value is dropped, so an own think reports its end through think_done.
    if (npc->own_think != nullptr) reinterpret_cast<NpcOwnActionProc>(npc->own_think)(npc_base(npc), play, mode);
    return 0;
}

// The position is the process number used by kLeaveThinks, kArriveThinks and the think() calls, so
// entries cannot be moved alone.
constexpr ThinkProc kRoomThink[7] = {&think_stand,    &think_wait,  &think_wander, &think_door,
                                     &think_walk_out, &think_enter, &think_own};

// ---- Talk processes -----------------------------------------------------------------------

void think(npc_actor* npc, PlayState* play, int32_t process) { npc_room_think(npc_base(npc), play, process, 0); }
// Mode 2 steps the stored think_process; the 0 passed as process is not used.
void run(npc_actor* npc, PlayState* play) { npc_room_think(npc_base(npc), play, 0, 2); }

void hide_away(npc_actor* npc) {
    npc->requested_hidden = 1;
    npc_base(npc)->world.pos.x = npc_base(npc)->world.pos.z = 0.0f;
}

// No change while a conversation is open, since starting another process would replace the think
// under it.
bool may_switch(const npc_actor* npc) {
    return npc_walking_talk(npc) != npc->talk_process && npc->conversation_state == 0;
}

void switch_talk(npc_actor* npc, PlayState* play) {
    npc_room_start_talk_process(npc_base(npc), play, npc_walking_talk(npc));
}

// Indexed by schedule_step: to the door, out of it, then standing hidden.
constexpr int32_t kLeaveThinks[3] = {3, 4, 0};
// Indexed by schedule_step: wait for the player to clear the door, enter, wander, then stand.
constexpr int32_t kArriveThinks[4] = {1, 5, 2, 0};

void talk_leave(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        // A villager already marked absent skips the walk and starts hidden at the last step.
        if (present(npc)) {
            npc->requested_hidden = 0;
            npc->schedule_step = 0;
        } else {
            hide_away(npc);
            npc->schedule_step = 2;
        }
        think(npc, play, kLeaveThinks[npc->schedule_step]);
        return;
    }
    run(npc, play);
    if (npc->think_done) {
        if (npc->schedule_step < 2) npc->schedule_step++;
        think(npc, play, kLeaveThinks[npc->schedule_step]);
    } else if (npc->schedule_step == 2 && may_switch(npc)) {
        switch_talk(npc, play);
    }
}

void talk_arrive(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        // A villager that is not of the town has no presence to look up, so it starts inside,
        // wandering.
        if (present(npc) || !town(npc)) {
            npc->requested_hidden = 0;
            npc->schedule_step = 2;
        } else {
            hide_away(npc);
            npc->schedule_step = 0;
        }
        think(npc, play, kArriveThinks[npc->schedule_step]);
        return;
    }
    run(npc, play);
    if (npc->think_done) {
        if (npc->schedule_step < 3) npc->schedule_step++;
        think(npc, play, kArriveThinks[npc->schedule_step]);
    } else if (npc_walking_talk(npc) != 2 && may_switch(npc)) {
        switch_talk(npc, play);
    }
}

void talk_hidden(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->requested_hidden = 1;
        think(npc, play, 0);
        return;
    }
    // Unlike the other processes this one neither steps its think nor looks at the conversation
    // state: it only waits for a different process.
    if (npc_walking_talk(npc) != npc->talk_process) switch_talk(npc, play);
}

void talk_stand(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->requested_hidden = 0;
        think(npc, play, 0);
        return;
    }
    // Busy while the common checks take it (a talk, a hand-over) or an action runs; else stand again.
    if (room_checks(npc, play) || !ended(npc)) return;
    // Restarting the think also sets think_flags and think_done afresh.
    think(npc, play, 0);
}

void talk_wander(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->requested_hidden = 0;
        think(npc, play, 2);
        return;
    }
    run(npc, play);
}

void talk_own(npc_actor* npc, PlayState* play, int32_t mode) {
    if (npc->own_talk != nullptr) reinterpret_cast<NpcOwnActionProc>(npc->own_talk)(npc_base(npc), play, mode);
}

using TalkProc = void (*)(npc_actor* npc, PlayState* play, int32_t mode);
// Slots 4 and 5 share talk_wander, but path_step follows a whole path only for 4; under 5 each
// walk ends at its first waypoint.
constexpr TalkProc kRoomTalk[7] = {&talk_leave,  &talk_arrive, &talk_hidden, &talk_stand,
                                   &talk_wander, &talk_wander, &talk_own};

} // namespace

NpcActionProc npc_room_action_proc(uint8_t kind) { return kind < kNpcRoomActionKinds ? kRoomActions[kind] : nullptr; }

int32_t npc_room_think(Actor* actor, PlayState* play, int32_t process, int32_t mode) {
    npc_actor* npc = npc_of(actor);
    switch (mode) {
    case 0: {
        // An unknown process changes nothing, and the previous think stays in force.
        if (process < 0 || process >= 7) return 0;
        npc->think_process = process;
        // Turns on the flag bits the common checks test, 1 for the approach and 4 for contacts; a
        // process that wants them off must clear them after this.
        npc->think_flags = 15;
        npc->think_done = 0; // before the init: the door walk may find itself there at once
        return kRoomThink[process](npc, play, 0);
    }
    // Runs the common checks alone, without stepping the stored think.
    case 1: return room_checks(npc, play);
    case 2:
        if (npc->think_process < 0 || npc->think_process >= 7) return 0;
        return kRoomThink[npc->think_process](npc, play, 1);
    default: return 0;
    }
}

void npc_room_start_talk_process(Actor* actor, PlayState* play, uint8_t process) {
    npc_actor* npc = npc_of(actor);
    // A number of 7 or more is stored too, but then neither the start nor the main step runs
    // anything.
    npc->talk_process = process;
    if (process < 7) kRoomTalk[process](npc, play, 0);
}

void npc_room_talk_process_main(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    if (npc->talk_process < 7) kRoomTalk[npc->talk_process](npc, play, 1);
}
