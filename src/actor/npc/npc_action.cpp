// The action table and the plain actions: standing, walking and running with their sub-kinds,
// turning, watching insects and fish, the short reaction, being hit, watching the player's tool,
// settling at a spot, animating the item under the villager and the file's own action.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/ac_npc_room.h"

#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "bg_item/bg_item_service.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/menu_player.h"
#include "game/svc_player.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

// The subtraction wraps to 16 bits, giving the short way round: 0x7000 and 0x9000 differ by
// 0x2000, not 0xE000. The result stays 32-bit because the largest gap, 32768, does not fit in
// int16_t.
int32_t angle_gap(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

// The villager's own height is used for the far point, so callers need only ground coordinates.
int16_t angle_to(const npc_actor* npc, float x, float z) {
    const Actor* a = npc_base(npc);
    const Vec3f to{x, a->world.pos.y, z};
    return vec3_angle_y_to(&a->world.pos, &to);
}

// The argument's target and point, taken at every commit of the walking and turning actions.
void take_target(npc_actor* npc) {
    // Only the kind, the name id and the point are copied; the actions that follow an actor read
    // target_actor, which is not set here.
    const npc_request_argument& arg = npc->request_argument;
    npc->target_kind = arg.target_kind;
    npc->target_name_id = arg.target_name_id;
    npc->target_x = arg.x;
    npc->target_z = arg.z;
}

// Stand (0): a changed status picks its idle row at the end of a loop; the loop counter runs down,
// then the villager stands on only while restless (200 or more).
void stand(npc_actor* npc, PlayState*, int32_t mode) {
    // The actions share one mode protocol: 1 takes over the request's argument, 0 starts the
    // action, and other values run one frame. Setting action_state to kNpcNone reports the end.
    if (mode == 1) return take_target(npc);
    if (mode == 0) {
        npc->action_state = 0;
        npc_set_row(npc, npc_idle_row(npc));
        return;
    }
    if (!npc_loop_ended(npc)) return;
    if (npc->row != npc_idle_row(npc)) npc_set_row(npc, npc_idle_row(npc));
    // Each finished loop takes one off, and the loop that finds 0 ends the action. A counter of 2
    // therefore gives three loops, or more while restlessness is 200 or higher.
    if (npc->loop_counter > 0)
        npc->loop_counter--;
    else if (npc->restlessness < 200)
        npc->action_state = kNpcNone;
}

// Flee: the point 40 units from the target on the far side, trying three directions.
bool flee_point(npc_actor* npc) {
    // The distance is measured from where the villager stands, along the line leading away from
    // the target. The first usable direction wins, and the walk target is written only on success.
    const Actor* target = npc->target_actor;
    if (target == nullptr) return false;
    const Actor* a = npc_base(npc);
    const int16_t away = vec3_angle_y_to(&target->world.pos, &a->world.pos);
    // Straight away first, then 45 degrees to either side (0x2000 is an eighth of a turn).
    static constexpr int16_t kTries[3] = {0, 0x2000, -0x2000};
    for (int16_t offset : kTries) {
        const int16_t angle = static_cast<int16_t>(away + offset);
        const float x = a->world.pos.x + angle_sin_f32(angle) * 40.0f;
        const float z = a->world.pos.z + angle_cos_f32(angle) * 40.0f;
        if (npc_unit_walkable(x, z) && npc_may_enter(npc, x, z)) {
            npc_set_walk_target(npc_base(npc), x, z);
            return true;
        }
    }
    return false;
}

bool in_own_block(const npc_actor* npc, const Actor* other) {
    int32_t bx, bz, ox, oz;
    return field_pos_to_block(&bx, &bz, &npc_base(npc)->world.pos) && field_pos_to_block(&ox, &oz, &other->world.pos) &&
           bx == ox && bz == oz;
}

// True when the villager or the actor it follows is the one being talked to, so a follower stops
// in both cases.
bool talk_partners(const npc_actor* npc) {
    const Actor* partner = demo_talk_partner();
    return partner != nullptr && demo_is_talk() && (partner == npc_base(npc) || partner == npc->target_actor);
}

// One frame of a walk by sub-kind; true when done.
bool walk_step(npc_actor* npc) {
    switch (npc->action_sub_kind) {
    case 2: {
        const Actor* target = npc->target_actor;
        // These checks come before the target's position is read, and also end the chase when the
        // target has left the villager's block.
        if (!npc_actor_alive(target) || !in_own_block(npc, target) || talk_partners(npc)) return true;
        npc->goal_x = target->world.pos.x;
        npc->goal_z = target->world.pos.z;
        // With any other waypoint mode only the goal moves along with the target; the current
        // waypoint is kept and still decides the facing below.
        if (npc->waypoint_mode == 0) {
            npc->waypoint_x = npc->goal_x;
            npc->waypoint_z = npc->goal_z;
        }
        break;
    }
    default: break;
    }
    npc->target_facing = angle_to(npc, npc->waypoint_x, npc->waypoint_z);
    return npc_walk_arrived(npc);
}

uint8_t moving_row(const npc_actor* npc) {
    return npc->action_kind == kNpcActRun ? npc_run_row(npc) : npc_walk_row(npc);
}

// Walk (1) and run (2).
void walk(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return take_target(npc);
    if (mode == 0) {
        npc->action_state = 0;
        // The argument is taken as a squared distance without conversion, so the default of 72
        // means about 8.5 units.
        npc->arrival_sq = npc->request_argument.value != 0 ? npc->request_argument.value : 72.0f;
        switch (npc->action_sub_kind) {
        case 1:
            // With no free direction the flight is over as soon as it starts.
            if (!flee_point(npc)) npc->action_state = kNpcNone;
            break;
        case 3: npc_set_walk_target(npc_base(npc), npc->target_x, npc->target_z); break;
        default: break;
        }
        npc_set_row(npc, moving_row(npc));
        return;
    }
    if (walk_step(npc)) {
        npc->action_state = kNpcNone;
        return;
    }
    // A changed status alters the gait only between loops, so a running animation is not cut off.
    if (npc_loop_ended(npc) && npc->row != moving_row(npc)) npc_set_row(npc, moving_row(npc));
}

// Turn (3, and 4 with the fast row): sub-kind 1 turns to a waypoint, 2 to the target actor, 3 to
// the argument point.
void turn(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return take_target(npc);
    if (mode == 0) {
        npc->action_state = 0;
        // Sub-kind 1 writes the waypoint and its mode directly and leaves the walk goal alone; the
        // others go through the walk target.
        if (npc->action_sub_kind == 1) {
            npc->waypoint_x = npc->target_x;
            npc->waypoint_z = npc->target_z;
            npc->waypoint_mode = npc->request_argument.mode;
        } else {
            npc_set_walk_target(npc_base(npc), npc->target_x, npc->target_z);
        }
        npc_set_row(npc, npc->action_kind == kNpcActTurn ? 13 : 14);
        return;
    }
    switch (npc->action_sub_kind) {
    case 2:
        // The actor can vanish during the turn, so it is checked each frame before its position is
        // used.
        if (!npc_actor_alive(npc->target_actor)) {
            npc->action_state = kNpcNone;
            return;
        }
        npc->target_facing = angle_to(npc, npc->target_actor->world.pos.x, npc->target_actor->world.pos.z);
        break;
    case 3: npc->target_facing = angle_to(npc, npc->target_x, npc->target_z); break;
    default: npc->target_facing = angle_to(npc, npc->waypoint_x, npc->waypoint_z); break;
    }
    // The end needs exact equality, with no tolerance. This action only sets target_facing; it
    // does not move the shape angle itself.
    if (npc_base(npc)->shape_angle.y == npc->target_facing) npc->action_state = kNpcNone;
}

// Watching an insect (5) or a fish (6): watch, walk, run or turn by distance.
constexpr uint8_t kWatchRows[4] = {0, 5, 9, 13};
// Upper limit of one watch: when target_lock_timer has run down to 0 the action ends, even if the
// target is still there.
constexpr float kWatchLock = 600.0f;

// The result is an index into kWatchRows: 0 watch, 1 walk, 2 run, 3 turn. Callers must have
// checked the target. Facing within 4096 (22.5 degrees) counts as looking at it. At 130 units a
// target of kind 8 is walked to and others are run to; at 90 units kind 8 is already watched while
// others are still approached.
uint8_t watch_state(const npc_actor* npc) {
    const Actor* target = npc->target_actor;
    const float d = std::sqrt(npc_distance_sq(npc, target->world.pos.x, target->world.pos.z));
    const bool facing =
        angle_gap(npc_base(npc)->shape_angle.y, angle_to(npc, target->world.pos.x, target->world.pos.z)) <= 4096;
    if (npc->target_kind == 8) return d < 100.0f ? (facing ? 0 : 3) : 1;
    if (d < 80.0f) return facing ? 0 : 3;
    return d < 120.0f ? 1 : 2;
}

void choose_watch(npc_actor* npc) {
    const uint8_t state = watch_state(npc);
    npc_action_row(npc, kWatchRows, state);
    const Actor* target = npc->target_actor;
    if (state == 1 || state == 2) npc_set_walk_target(npc_base(npc), target->world.pos.x, target->world.pos.z);
}

void watch(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return take_target(npc);
    if (mode == 0) {
        // State 4 is only a placeholder without a row; both paths below replace it.
        npc->action_state = 4;
        // Squared, this is 60 units: coming nearer than that makes the villager choose again
        // before the loop ends.
        npc->arrival_sq = 3600.0f;
        npc->target_lock_timer = kWatchLock;
        if (!npc_actor_alive(npc->target_actor)) {
            npc->action_state = kNpcNone;
            return;
        }
        choose_watch(npc);
        return;
    }
    const Actor* target = npc->target_actor;
    if (npc->target_lock_timer <= 0.0f || !npc_actor_alive(target)) {
        npc->action_state = kNpcNone;
        return;
    }
    const float tx = target->world.pos.x, tz = target->world.pos.z;
    bool choose = npc_loop_ended(npc);
    switch (npc->action_state) {
    case 1:
    case 2:
        // The target moves, so the walk target is renewed each frame and not just when a state is
        // chosen.
        npc_set_walk_target(npc_base(npc), tx, tz);
        choose = choose || npc_distance_sq(npc, tx, tz) < npc->arrival_sq;
        break;
    case 3:
        npc->target_facing = angle_to(npc, tx, tz);
        choose = choose || npc_base(npc)->shape_angle.y == npc->target_facing;
        break;
    default: break;
    }
    if (choose) choose_watch(npc);
}

// The short reaction (13): once the animation is over only look-target priority 4 is accepted.
void reaction(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->flags = 0x333;
        npc->action_state = 0;
        npc_set_row(npc, 52);
        return;
    }
    if (npc_loop_ended(npc)) {
        npc->flags = kNpcFlagLookPriority4;
        npc->action_state = kNpcNone;
    }
}

// Hit by the player (15): a surprised look (state 1 then 3 with the reaction timer) when the player
// is in view, the mood pose in status 7 or 8, else the plain pose.
constexpr uint8_t kHitRows[4] = {54, 55, 55, 55};

// Undoes what the start changed: the head speeds return to a third of their raised values, and the
// cooldown goes from -1 back to 0.
void hit_end(npc_actor* npc) {
    npc->head_speed_x = 0x0200;
    npc->head_speed_y = 0x0400;
    npc->chat_cooldown = 0.0f;
    npc->flags = 0;
    npc->action_state = kNpcNone;
}

void hit_init(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    // Facing the current direction stops any turn that was still under way.
    npc->target_facing = a->shape_angle.y;
    npc->head_speed_x = 0x0600;
    npc->head_speed_y = 0x0C00;
    npc->chat_cooldown = -1.0f;
    npc->flags = npc->talk_pending != 0 ? 0 : 0x3E7;
    const uint8_t status = npc_town_status(npc);
    // Status 7 or 8 takes precedence over the view test, so such a villager uses the mood pose
    // even with the player in front of it.
    const uint8_t state = status == 7 || status == 8 ? 2 : npc_player_in_view(npc, play) ? 1 : 0;
    npc_action_row(npc, kHitRows, state);
}

void hit(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) {
        // A repeated hit starts the reaction again.
        if (npc->previous_action_kind == kNpcActHit) hit_init(npc, play);
        return;
    }
    if (mode == 0) return hit_init(npc, play);
    switch (npc->action_state) {
    case 1:
        if (npc_loop_ended(npc)) {
            // State 3 is set directly instead of through npc_action_row, so the surprised row
            // keeps playing while the timer runs down, 300 frames at a frame factor of 1.
            npc->reaction_timer = 300.0f;
            npc->action_state = 3;
        }
        break;
    case 3:
        // Repeated each frame so that the look stays on the player until the timer ends.
        npc_set_target(npc_base(npc), 1, 4, player_lib_get_actor(play), nullptr);
        npc->reaction_timer -= math_frame_factor();
        if (npc->reaction_timer <= 0.0f) hit_end(npc);
        break;
    default:
        if (npc_loop_ended(npc)) hit_end(npc);
        break;
    }
}

// Watching the player's tool (16) until the player stops using it.
void watch_tool(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) return;
    const Actor* player = player_lib_get_actor(play);
    if (mode == 0) {
        // Without a player the old facing is kept.
        if (player != nullptr) npc->target_facing = angle_to(npc, player->world.pos.x, player->world.pos.z);
        npc->action_state = 0;
        npc_set_row(npc, 56);
        return;
    }
    // The listed player actions keep the villager watching; the first frame with another action
    // ends it.
    switch (player_lib_action(play)) {
    case 44:
    case 45:
    case 47:
    case 48:
    case 55:
    case 56:
    case 57: break;
    default: npc->action_state = kNpcNone; break;
    }
}

// Settling at a spot (20): slide onto the walk target, sit down (state 1, or 2 dropping what it
// carries), then stay settled in state 3.
constexpr uint8_t kSettleRows[4] = {20, 21, 22, 23};

void settle(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    Actor* a = npc_base(npc);
    if (mode == 0) {
        // The value 17 is written when the villager has sat down. A restart of the action finds it
        // and goes straight to the settled row instead of sitting down again.
        const bool settled = npc->override_21 == 17;
        npc_action_row(npc, kSettleRows, settled ? 3 : 0);
        npc->target_facing = 0;
        npc->turn_speed = 0x1000;
        npc->flags = settled ? 0x8377 : 0x83F7;
        return;
    }
    switch (npc->action_state) {
    case 0: {
        const float step = 1.5f * math_frame_factor();
        math_chase_f32(&a->world.pos.x, npc->goal_x, step);
        math_chase_f32(&a->world.pos.z, npc->goal_z, step);
        // The comparison is exact and relies on the chase stopping precisely on the goal. The
        // sitting animation also waits for facing 0 and for the end of the current loop.
        const bool there = a->world.pos.x == npc->goal_x && a->world.pos.z == npc->goal_z;
        if (there && a->shape_angle.y == 0 && npc_loop_ended(npc)) {
            // Read before the index is cleared, as it selects the row that drops the carried
            // thing.
            const bool carrying = npc->carry_index != 0;
            npc->carry_index = 0;
            npc_action_row(npc, kSettleRows, carrying ? 2 : 1);
            npc->turn_speed = 0x1000;
        }
        break;
    }
    case 1:
    case 2:
        if (npc_loop_ended(npc)) {
            npc->talk_pose_mode = 2;
            npc->override_21 = 17;
            npc->flags = 0x8377;
            npc_action_row(npc, kSettleRows, 3);
        }
        break;
    // State 3 has no exit here: the villager stays settled until another action is requested.
    default: break;
    }
}

// Animating the item under the villager (21).
void animate_item(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        // The item in the villager's unit and the villager's own row start together; the action's
        // length follows the villager's row alone.
        npc_neighbours.field_item_animate(npc->unit_x, npc->unit_z, 4);
        npc->action_state = 0;
        npc->flags = 0x83F7;
        npc_set_row(npc, npc->umbrella_state == 1 ? 25 : 24);
        return;
    }
    if (npc_loop_ended(npc)) npc->action_state = kNpcNone;
}

void own(npc_actor* npc, PlayState* play, int32_t mode) {
    // The mode is passed on unchanged, so the file's own procedure has to follow the same
    // protocol, including reporting its end.
    if (npc->own_action != nullptr) reinterpret_cast<NpcOwnActionProc>(npc->own_action)(npc_base(npc), play, mode);
}

// The position in the table is the action kind, so the order must match the kind constants.
// Procedures entered more than once, such as walk and turn, tell their kinds apart by action_kind.
constexpr NpcActionProc kActions[kNpcActionKinds] = {
    &stand,
    &walk,
    &walk,
    &turn,
    &turn,
    &watch,
    &watch,
    &npc_action_chat,
    &npc_action_talk,
    &npc_action_go_in,
    &npc_action_come_out,
    &npc_action_umbrella_out,
    &npc_action_umbrella_away,
    &reaction,
    &npc_action_talk,
    &hit,
    &watch_tool,
    &npc_action_give,
    &npc_action_receive,
    &npc_action_receive,
    &settle,
    &animate_item,
    &own,
};

} // namespace

// A kind beyond the table, such as the empty kind, gives null, and npc_action then does nothing.
NpcActionProc npc_action_proc(uint8_t kind) { return kind < kNpcActionKinds ? kActions[kind] : nullptr; }

void npc_action(Actor* actor, PlayState* play, int32_t mode) {
    npc_actor* npc = npc_of(actor);
    // action_kind is a number of whichever table is running. The same number can mean different
    // actions indoors and outdoors, hence the choice of table before the lookup.
    const NpcActionProc proc =
        npc_room_running() ? npc_room_action_proc(npc->action_kind) : npc_action_proc(npc->action_kind);
    if (proc != nullptr) proc(npc, play, mode);
}

int32_t npc_request_action(npc_actor* npc, uint8_t priority, uint8_t kind, uint8_t sub_kind,
                           const npc_request_argument* argument) {
    // Static, so the address handed on stays valid after this function returns.
    static const npc_request_argument kNone{};
    // Standing again after a stand needs no restart: the think draws anew on the next frame.
    if (npc->action_state == kNpcNone && npc->action_kind == kind && kind != kNpcActStand &&
        npc->request_priority <= priority)
        npc->action_kind = kNpcNone;
    // For a kind other than standing that has just ended, action_kind was cleared above, so asking
    // for the same action again is not mistaken for one still in progress. A finished request of
    // higher priority is left as it is.
    return npc_set_request(npc_base(npc), priority, kind, sub_kind, argument != nullptr ? argument : &kNone);
}

bool npc_room_running(void) { return npc_room_instance != nullptr; }

int32_t npc_running_action_kinds(void) { return npc_room_running() ? kNpcRoomActionKinds : kNpcActionKinds; }

namespace {
// The indoor table's kinds of the generic actions it has (255: none) and the way back.
constexpr uint8_t kRoomOfGeneric[kNpcActionKinds] = {0,   1,   2, 3,   4,   255, 255, 255, 5,   255, 255, 255,
                                                     255, 255, 9, 255, 255, 10,  11,  15,  255, 255, 16};
// The two tables must stay inverse to each other: generic 8 maps to indoor 5 and back to 8,
// generic 14 to indoor 9 and back. Indoor kinds without a generic counterpart give 255.
constexpr uint8_t kGenericOfRoom[kNpcRoomActionKinds] = {0,  1,  2,  3,   4,   8,   255, 255, 255,
                                                         14, 17, 18, 255, 255, 255, 19,  22};
} // namespace

uint8_t npc_running_kind(uint8_t generic) {
    // Outdoors the number passes through without a range check; indoors anything past the table
    // becomes kNpcNone.
    if (!npc_room_running()) return generic;
    return generic < kNpcActionKinds ? kRoomOfGeneric[generic] : kNpcNone;
}

uint8_t npc_generic_kind(uint8_t running) {
    if (!npc_room_running()) return running;
    return running < kNpcRoomActionKinds ? kGenericOfRoom[running] : kNpcNone;
}

// The state is also the index into the rows, so the caller's table needs an entry for each state
// it passes.
void npc_action_row(npc_actor* npc, const uint8_t* rows, uint8_t state) {
    npc->action_state = state;
    npc_set_row(npc, rows[state]);
}

namespace {
uint8_t status_index(const npc_actor* npc) {
    const uint8_t status = npc_town_status(npc);
    // The row tables are read with 0 to 8; a higher status falls back to row 0 instead of reading
    // past them.
    return status < 9 ? status : 0;
}
} // namespace

uint8_t npc_idle_row(const npc_actor* npc) { return npc_idle_rows[status_index(npc)]; }
uint8_t npc_walk_row(const npc_actor* npc) { return npc_walk_rows[status_index(npc)]; }
uint8_t npc_run_row(const npc_actor* npc) { return npc_run_rows[status_index(npc)]; }

// One remaining procedure, move or draw, is enough to count as alive; an actor with neither is
// treated like null.
bool npc_actor_alive(const Actor* actor) {
    return actor != nullptr && (actor->move != nullptr || actor->draw != nullptr);
}

bool npc_player_in_view(const npc_actor* npc, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const float dx = player->world.pos.x - npc_base(npc)->world.pos.x;
    const float dz = player->world.pos.z - npc_base(npc)->world.pos.z;
    // In view means nearer than 120 units on the ground and at most 0x3000 (67.5 degrees) to
    // either side of the facing. Height is ignored.
    return dx * dx + dz * dz < 120.0f * 120.0f &&
           angle_gap(npc_base(npc)->shape_angle.y, angle_to(npc, player->world.pos.x, player->world.pos.z)) <= 0x3000;
}

// Left squared, since most uses compare with a squared limit; watch_state takes the root itself.
float npc_distance_sq(const npc_actor* npc, float x, float z) {
    const float dx = x - npc_base(npc)->world.pos.x, dz = z - npc_base(npc)->world.pos.z;
    return dx * dx + dz * dz;
}

void npc_set_status(npc_actor* npc, uint8_t status, int32_t hours) {
    uint8_t* record = npc->town_record;
    if (record == nullptr) return;
    constexpr float kHour = 3600.0f; // the status timer's frames per hour
    // The same status with time left is extended, anything else starts anew. With 1800 remaining,
    // two more hours give 9000, while a different status gives 7200. The comparison must come
    // before the record is overwritten below.
    if (record[kVrTalkState] == status && npc->status_timer > 0.0f)
        npc->status_timer += kHour * static_cast<float>(hours);
    else
        npc->status_timer = kHour * static_cast<float>(hours);
    record[kVrTalkState] = status;
}

// A position without a field unit is not walkable. An empty unit is, and so is one whose item has
// class 1 to 3.
bool npc_unit_walkable(float x, float z) {
    const Vec3f at{x, 0.0f, z};
    const uint16_t* item = field_item_ptr_at_pos(&at);
    if (item == nullptr) return false;
    const int32_t cls = item_code_class(*item);
    return *item == 0 || (cls >= 1 && cls <= 3);
}
