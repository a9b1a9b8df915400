// The villager's think step: npc_service_table::think with its common checks, the generic think
// processes 0-8 and the free-roam choice.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

// Inclusive upper bounds for standing and walking, indexed by villager kind. With {3, 6} a draw up
// to 3 stands, 4 to 6 walks and anything higher runs.
constexpr NpcRoamThresholds kRoam[6] = {{3, 6}, {6, 8}, {5, 7}, {2, 4}, {3, 6}, {4, 8}};
constexpr NpcRoamThresholds kRoamOther = {4, 8};

// The cast to 16 bits wraps the difference, giving the shorter way round: 0x7FFF against -0x7FFF
// differs by 65534, which wraps to -2 and yields 2.
int32_t angle_gap(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

bool town(const npc_actor* npc) { return npc_id_kind(npc_base(npc)->name_id) == 0xE && npc->town_record != nullptr; }

// The const_cast is needed only because demo_is_running takes a plain Actor pointer.
bool talking_demo(const Actor* a) {
    return demo_is_running(8, const_cast<Actor*>(a)) != 0 || demo_is_running(7, const_cast<Actor*>(a)) != 0;
}

// The lower-x, lower-z corner of the villager's home unit (the home position without a record).
void home_corner(const npc_actor* npc, float* x, float* z) {
    // Callers add 20 to reach the middle of the unit. Without a home the position is rounded down
    // to a unit edge, so 130 becomes 120.
    const uint8_t* r = npc->town_record;
    if (r != nullptr && npc_has_home(r)) {
        *x = r[kVrHomeBlockX] * 640.0f + r[kVrHomeUnitX] * 40.0f;
        *z = r[kVrHomeBlockZ] * 640.0f + r[kVrHomeUnitZ] * 40.0f;
        return;
    }
    *x = std::floor(npc_base(npc)->home.pos.x / 40.0f) * 40.0f;
    *z = std::floor(npc_base(npc)->home.pos.z / 40.0f) * 40.0f;
}

bool action_ended(const npc_actor* npc) { return npc->action_state == kNpcNone; }

// A town villager in status 0 with the player using a tool near and in front of it.
bool player_in_front_and_near(const npc_actor* npc, PlayState* play) {
    if (!town(npc) || npc_town_status(npc) != 0 || player_lib_tool_action(play) == 0) return false;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const Actor* a = npc_base(npc);
    // Distances are compared squared to spare a root. 0x3000 is 67.5 degrees to either side of the
    // facing.
    return npc_distance_sq(npc, player->world.pos.x, player->world.pos.z) < 120.0f * 120.0f &&
           angle_gap(a->shape_angle.y, vec3_angle_y_to(&a->world.pos, &player->world.pos)) <= 0x3000;
}

bool in_player_block(const npc_actor* npc, PlayState* play) {
    int32_t bx, bz;
    return field_pos_to_block(&bx, &bz, &npc_base(npc)->world.pos) && bx == play->player_block_x &&
           bz == play->player_block_z;
}

// The player approach of a free villager: fleeing when it dislikes the player, going up to the
// player when it likes the player (and then asking to talk).
bool player_approach(npc_actor* npc, PlayState* play) {
    // Bit 1 of think_flags permits the approach. npc_think sets it for a new process, and going
    // home, the status walk and resting drop it by setting 4, 12 and 14.
    if (!(npc->think_flags & 1) || !town(npc)) return false;
    if (npc_walking_talk(npc) == 0 && npc->walk_done && npc_record_is_free(npc->town_record)) return false;
    const uint8_t kind = npc->action_kind;
    // An unfinished action of a kind above kNpcActRun is left to end; standing, walking and
    // running may be replaced.
    if (!action_ended(npc) && kind > kNpcActRun) return false;
    // Cleared before the decision, so that the bit stays set only when this call ends in going up
    // to the player.
    npc->flags &= ~0x2000u;
    if (npc->memory_index < 0 || !in_player_block(npc, play)) return false;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const int32_t liking = npc_friendship(npc) + npc->friendship_offset;
    const float d = std::sqrt(npc_distance_sq(npc, player->world.pos.x, player->world.pos.z));
    npc_request_argument to_player{};
    to_player.target_kind = 1;
    // Below 0 the villager flees, running within 120 units and walking within 160. From 0 to 128
    // it ignores the player, and above 128 it comes closer.
    if (liking < 0) {
        if (d < 120.0f)
            npc_request_action(npc, 1, kNpcActRun, 1, &to_player);
        else if (d < 160.0f)
            npc_request_action(npc, 1, kNpcActWalk, 1, &to_player);
        else
            return false;
        return true;
    }
    if (liking <= 128) return false;
    int32_t group = 0, state = 0;
    npc_neighbours.player_greeting(&state, &group);
    if (group == npc_kind_group(npc->town_record[kVidKind])) return false;
    // A waypoint is used only if the villager may enter it; sub kind 3 then replaces the direct
    // approach of sub kind 2.
    const bool detour = npc->waypoint_mode != 0 && npc_may_enter(npc, npc->waypoint_x, npc->waypoint_z);
    const uint8_t sub = detour ? 3 : 2;
    if (d > 120.0f)
        npc_request_action(npc, 1, kNpcActRun, sub, &to_player);
    else if (d > 60.0f)
        npc_request_action(npc, 1, kNpcActWalk, sub, &to_player);
    else
        npc_request_action(npc, 1, kNpcActStand, sub, &to_player);
    npc->flags |= 0x2000u;
    // Asks to talk once: a request already pending is left alone, and think_timer must have run
    // out.
    if (npc->talk_pending == 0 && npc->think_timer <= 0.0f) npc->talk_pending = 1;
    return true;
}

bool creature_watch(npc_actor* npc, PlayState* play) {
    if (!town(npc) || npc_town_status(npc) != 0) return false;
    const Vec3f& at = npc_base(npc)->world.pos;
    npc_request_argument arg{};
    // The fish is tried before the insect, so a fish 130 units away wins over an insect at 50. The
    // squared limits stand for 140 and 100 units.
    if (Actor* fish = npc_resolve_target(npc, play, 8, 0);
        fish != nullptr && npc_distance_sq(npc, fish->world.pos.x, fish->world.pos.z) < 19600.0f) {
        arg.target_kind = 8;
        npc_request_action(npc, 1, kNpcActWatchFish, 2, &arg);
        return true;
    }
    if (Actor* insect = npc_resolve_target(npc, play, 7, 0);
        insect != nullptr && npc_distance_sq(npc, insect->world.pos.x, insect->world.pos.z) < 10000.0f) {
        arg.target_kind = 7;
        npc_request_action(npc, 1, kNpcActWatchInsect, 2, &arg);
        return true;
    }
    (void)at;
    return false;
}

bool runs_after_object(npc_actor* npc, PlayState* play) {
    if (!town(npc)) return false;
    const Actor* object = m_actor_find_profile(&play->actors, 9, kPartObjects);
    if (object == nullptr || (object->flags & 4) != 0) return false;
    const Actor* a = npc_base(npc);
    // 40000 is 200 units squared; an object exactly that far away is already out of reach.
    if (npc_distance_sq(npc, object->world.pos.x, object->world.pos.z) >= 40000.0f) return false;
    if (std::abs(static_cast<int32_t>(vec3_angle_y_to(&a->world.pos, &object->world.pos))) > 0x3000) return false;
    npc_request_argument arg{};
    arg.target_kind = 6;
    npc_request_action(npc, 1, kNpcActRun, 2, &arg);
    return true;
}

bool structure_front_check(npc_actor* npc) {
    // Needs bit 8 of think_flags, so a process that leaves it out, such as going home, skips this
    // reaction.
    if (!(npc->think_flags & 8) || npc->structure_front != 2) return false;
    const Actor* touched = npc->collider.head.partner;
    if (touched != nullptr && touched->part == 3) {
        npc_request_action(npc, 2, kNpcActStand, 0);
    } else {
        // Aims at the middle of the next unit towards higher z: from unit z 4 that is 5 * 40 + 20
        // = 220.
        const float x = npc->unit_x * 40.0f + 20.0f, z = (npc->unit_z + 1) * 40.0f + 20.0f;
        const npc_request_argument arg = npc_point_argument(x, z);
        // Facing 0 points towards higher z. Within 22.5 degrees of it the villager walks at once,
        // otherwise it turns first.
        if (angle_gap(npc_base(npc)->shape_angle.y, 0) <= 4096)
            npc_request_action(npc, 2, kNpcActWalk, 3, &arg);
        else
            npc_request_action(npc, 2, kNpcActTurn, 3, &arg);
    }
    npc->inside_circle = 0;
    return true;
}

bool flower_check(npc_actor* npc) {
    if (!town(npc) || npc->unit_item == nullptr) return false;
    const uint16_t item = *npc->unit_item;
    // Items 42 to 66, both included, are the ones that get trampled.
    if (item < 42 || item > 66) return false;
    npc_neighbours.field_item_trample(item, npc->unit_x, npc->unit_z, npc_base(npc)->name_id);
    // The home schedule reads flower_trampled to choose settling over going in, and think_settle
    // clears it. Setting think_done is what makes the schedule move on.
    npc->flower_trampled = 1;
    npc->think_done = 1;
    return true;
}

// Step 1 of the common checks; 1 handled, 0 go on.
int32_t partner_check(npc_actor* npc) {
    Actor* a = npc_base(npc);
    // A partner without a running conversation starts a chat, unless either side is in a talking
    // demo. In that case the link is dropped.
    if (npc->chat_partner != nullptr && npc->conversation_state == 0) {
        npc_actor* partner = npc->chat_partner;
        if (!talking_demo(a) && !talking_demo(npc_base(partner))) {
            npc_request_action(npc, 4, kNpcActChat, 2);
            return 1;
        }
        // The partner's link is cleared only if it still points here, so a partner already paired
        // with someone else keeps that pairing.
        if (partner->chat_partner == npc) partner->chat_partner = nullptr;
        npc->chat_partner = nullptr;
    }
    if (npc->conversation_state == 1) {
        npc_request_action(npc, 4, npc->conversation_kind, 0);
        return 1;
    }
    // A running conversation keeps the villager: no umbrella, flower or other request may take its
    // conversation action away before the talk has ended.
    if (npc->conversation_state == 2) {
        // Whatever the handover returns, the result is 1, so callers start nothing else while the
        // conversation runs.
        if (npc->umbrella_wish == 0) npc_handover_start(npc, nullptr);
        return 1;
    }
    return 0;
}

// Think processes: init (mode 0) and main (mode 1).
using ThinkProc = int32_t (*)(npc_actor* npc, PlayState* play, int32_t mode);

// The main mode does nothing, not even the common checks; a caller that wants them runs them
// itself, as the stand schedule does.
int32_t think_stand(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 0) npc_request_action(npc, 1, kNpcActStand, 0);
    return 0;
}

int32_t think_roam(npc_actor* npc, PlayState* play, int32_t mode) {
    Actor* a = npc_base(npc);
    if (mode == 0) {
        int32_t ux, uz;
        // On the outermost ring of units in a block, the home position and the walk circle move to
        // the block the villager is in now. Block 1 puts the circle's centre at 1.5 * 640 = 960.
        if (field_pos_to_unit_in_block(&ux, &uz, &a->world.pos) && (ux == 0 || ux == 15 || uz == 0 || uz == 15)) {
            a->home.pos = a->world.pos;
            int32_t bx, bz;
            if (field_pos_to_block(&bx, &bz, &a->world.pos)) {
                npc->home_x = (bx + 0.5f) * 640.0f;
                npc->home_z = (bz + 0.5f) * 640.0f;
            }
            npc->inside_circle = 0;
        }
        npc->flags = 0;
        npc->talk_pending = 0;
        npc_request_action(npc, 1, kNpcActStand, 0);
        return 0;
    }
    if (npc_common_checks(npc, play)) return 1;
    // A new choice is made only after the last action has ended. The process number goes along
    // because processes 1 and 2 share this function.
    if (action_ended(npc)) npc_free_roam(npc, play, npc->think_process);
    return 0;
}

bool unit_occupied(float x, float z) {
    const Vec3f at{x, 0.0f, z};
    const uint16_t* item = field_item_ptr_at_pos(&at);
    return item != nullptr && *item != 0;
}

int32_t think_home(npc_actor* npc, PlayState* play, int32_t mode) {
    float hx, hz;
    home_corner(npc, &hx, &hz);
    if (mode == 0) {
        npc->inside_circle = 0;
        // Leaves only the obstacle bit: on the way home the villager neither approaches the player
        // nor stops for restlessness.
        npc->think_flags = 4;
        // The target is the middle of the unit in front of the house, one unit of 40 beyond the
        // home unit's own middle at 20.
        npc_set_walk_target(npc_base(npc), hx + 20.0f, hz + 60.0f);
        npc_request_action(npc, 1, kNpcActWalk, 0);
        return 0;
    }
    if (npc_common_checks(npc, play) || talking_demo(npc_base(npc))) return 1;
    if (!action_ended(npc)) return 0;
    // Tells the walk's own end from that of an action that came in between; after such an action
    // the walk has to be requested again.
    const bool walked = npc->action_kind == kNpcActWalk;
    if (npc->structure_front != 0) {
        // With both the home unit and the one in front of it occupied, the villager stands and
        // tries again when that action ends.
        if (unit_occupied(hx + 20.0f, hz + 20.0f) && unit_occupied(hx + 20.0f, hz + 60.0f))
            npc_request_action(npc, 1, kNpcActStand, 0);
        else if (walked)
            npc->think_done = 1;
        else
            think_home(npc, play, 0);
    } else if (!walked) {
        // Calls its own init mode to renew the walk; that mode returns before any of the checks,
        // so the recursion goes one level deep.
        think_home(npc, play, 0);
    }
    return 0;
}

int32_t think_go_in(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 0) {
        float hx, hz;
        home_corner(npc, &hx, &hz);
        // The middle of the home unit itself, where think_home stops one unit short of it.
        npc_set_walk_target(npc_base(npc), hx + 20.0f, hz + 20.0f);
        npc_request_action(npc, 4, kNpcActGoIn, 0);
        return 0;
    }
    if (action_ended(npc)) {
        // think_come_out ends through this branch too, so both ways through the door leave the
        // flags cleared.
        npc->flags = 0;
        npc->think_done = 1;
    }
    return 0;
}

int32_t think_come_out(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        float hx, hz;
        home_corner(npc, &hx, &hz);
        Actor* a = npc_base(npc);
        // Starts on the edge between the home unit and the one in front, facing higher z, and
        // walks 40 units out to hz + 80.
        a->world.pos.x = hx + 20.0f;
        a->world.pos.z = hz + 40.0f;
        a->world.pos.y = a->bg.ground_y;
        a->shape_angle.y = a->world.angle.y = 0;
        npc_set_walk_target(a, hx + 20.0f, hz + 80.0f);
        npc->inside_circle = 0;
        npc_request_action(npc, 4, kNpcActComeOut, 0);
        return 0;
    }
    return think_go_in(npc, play, 1);
}

// Paired by index with the facings below: place 0 lies 120 units towards lower z and faces 0x8000,
// and place 3 lies 120 towards higher x and faces 0x4000.
constexpr float kStatusPlace[4][2] = {{0, -120}, {0, 120}, {-120, 0}, {120, 0}};
constexpr int16_t kStatusFacing[4] = {static_cast<int16_t>(0x8000), 0, static_cast<int16_t>(0xC000), 0x4000};

int32_t think_status_place(npc_actor* npc, PlayState* play, int32_t mode) {
    Actor* a = npc_base(npc);
    if (mode == 0) {
        // The mask keeps the index inside the two four-entry tables.
        const uint8_t place = npc->status_argument & 3;
        npc->flags = 0xA063;
        npc->think_flags = 12;
        a->shape_angle.y = kStatusFacing[place];
        npc->ground_check_mode = 2;
        npc_set_walk_target(a, a->home.pos.x + kStatusPlace[place][0], a->home.pos.z + kStatusPlace[place][1]);
        npc->target_facing = kStatusFacing[place];
        npc_request_action(npc, 4, kNpcActWalk, 0);
        return 0;
    }
    // A conversation the villager has agreed to comes first, as in the common checks: an umbrella
    // that cannot be made would otherwise hold the talk for good.
    if (partner_check(npc)) return 1;
    if (npc_umbrella_wish(npc, play)) return 1;
    int32_t bx, bz;
    // Being blocked after crossing into another block counts as having arrived, since the target
    // itself may not be reachable.
    const bool elsewhere =
        npc->blocked != 0 && field_pos_to_block(&bx, &bz, &a->world.pos) && (bx != a->block_x || bz != a->block_z);
    if (action_ended(npc) || elsewhere) {
        // The place reached becomes the new home position, from which later moves are measured.
        a->home.pos = a->world.pos;
        npc->think_done = 1;
    }
    return 0;
}

int32_t think_settle(npc_actor* npc, PlayState*, int32_t mode) {
    Actor* a = npc_base(npc);
    if (mode == 0) {
        // Settling drops a chat not yet begun, and clears the partner's link only if it points
        // back here.
        if (npc_actor* partner = npc->chat_partner) {
            if (partner->chat_partner == npc) partner->chat_partner = nullptr;
            npc->chat_partner = nullptr;
        }
        // The weight of 255 holds while the villager is settled; the end of this process sets it
        // to 50.
        a->collision.weight = 255;
        npc->chat_cooldown = -1.0f;
        if (npc->town_record != nullptr) npc->town_record[kVrTalkState] = 5;
        npc->status_timer = -3600.0f;
        // Settles in the middle of the unit the villager is standing on.
        npc_set_walk_target(a, npc->unit_x * 40.0f + 20.0f, npc->unit_z * 40.0f + 20.0f);
        npc_request_action(npc, 4, kNpcActSettle, 0);
        return 0;
    }
    // Settled, the villager is free to talk: a conversation started with it takes it over.
    if (partner_check(npc)) return 1;
    if (!action_ended(npc)) return 0;
    // A talk replaced the settled action. Its end must not count as the end of settling, so the
    // item animation is requested and the process goes on.
    if (npc->action_kind == kNpcActTalk) {
        npc_request_action(npc, 4, kNpcActAnimateItem, 0);
        return 0;
    }
    // Undoes what the init set: weight, cooldown and talk state. Clearing flower_trampled as well
    // lets the next walk home lead to the door.
    a->collision.weight = 50;
    npc->chat_cooldown = 0.0f;
    if (npc->town_record != nullptr) npc->town_record[kVrTalkState] = 0;
    npc->talk_pose_mode = 0;
    npc->override_21 = -1;
    npc->flags = 0;
    if (npc->umbrella_state == 1) npc->carry_index = 1;
    npc->flower_trampled = 0;
    npc->think_done = 1;
    return 0;
}

// Sets the timer to 7200 and copies the at-home byte of the record into walk_done; without a
// record it becomes 0.
void refresh_walking_record(npc_actor* npc) {
    npc->walk_record_timer = 7200.0f;
    npc->walk_done = npc->town_record != nullptr ? npc->town_record[kVrActorFlag] : 0;
}

int32_t think_rest(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        if (npc->town_record != nullptr) npc->town_record[kVrTalkState] = 4;
        npc->status_timer = -3600.0f;
        // Everything but bit 1, so a resting villager does not go up to the player or flee.
        npc->think_flags = 14;
        npc->flags = 800;
        npc_request_action(npc, 4, kNpcActStand, 0);
        return 0;
    }
    if (npc_common_checks(npc, play)) return 1;
    if (!action_ended(npc)) return 0;
    // These actions interrupted the rest, so the walking record is brought up to date before
    // standing is requested again.
    if (npc->action_kind == kNpcActTalk || npc->action_kind == kNpcActUmbrellaOut) refresh_walking_record(npc);
    const uint8_t status = npc_town_status(npc);
    // Statuses 7 and 8 keep the record's talk state untouched and request no new standing.
    if (status == 7 || status == 8) return 0;
    if (npc->town_record != nullptr) npc->town_record[kVrTalkState] = 4;
    npc->status_timer = -3600.0f;
    npc_request_action(npc, 4, kNpcActStand, 0);
    return 0;
}

// The handler's mode is passed through: 0 when npc_think starts process 9 and 1 when it advances
// it. Without a handler the process does nothing.
int32_t think_own(npc_actor* npc, PlayState* play, int32_t mode) {
    if (npc->own_think == nullptr) return 0;
    reinterpret_cast<NpcOwnActionProc>(npc->own_think)(npc_base(npc), play, mode);
    return 0;
}

// Indexed by process number, so the order must match the numbers the schedules pass. The ten
// entries are why npc_think accepts 0 to 9.
constexpr ThinkProc kThink[10] = {&think_stand,    &think_roam,         &think_roam,   &think_home, &think_go_in,
                                  &think_come_out, &think_status_place, &think_settle, &think_rest, &think_own};

// A free-roam point on the walk circle, up to six tries; after a turn it must lie ahead.
bool roam_point(npc_actor* npc, bool after_turn, float* x, float* z) {
    const Actor* a = npc_base(npc);
    // Tries random directions at exactly walk_radius from the circle's centre, not points inside
    // it. The outputs are written only on success, so they must not be read after a false result.
    for (int32_t i = 0; i < 6; i++) {
        const auto angle = static_cast<int16_t>(random_float01() * 65536.0f);
        const float px = npc->home_x + angle_sin_f32(angle) * npc->walk_radius;
        const float pz = npc->home_z + angle_cos_f32(angle) * npc->walk_radius;
        if (!npc_unit_walkable(px, pz) || !npc_may_enter(npc, px, pz)) continue;
        const Vec3f to{px, a->world.pos.y, pz};
        // 4096 is 22.5 degrees. A villager that has just turned takes a point nearly straight
        // ahead, which avoids one turn after another.
        if (after_turn && angle_gap(a->shape_angle.y, vec3_angle_y_to(&a->world.pos, &to)) > 4096) continue;
        *x = px;
        *z = pz;
        return true;
    }
    return false;
}

} // namespace

NpcRoamThresholds npc_roam_thresholds(const npc_actor* npc) {
    // Kinds from 6 up share kRoamOther, which also keeps the index inside the table.
    const uint8_t kind = npc_villager_kind(npc);
    return kind < 6 ? kRoam[kind] : kRoamOther;
}

uint8_t npc_villager_kind(const npc_actor* npc) {
    return npc->town_record != nullptr ? npc->town_record[kVidKind] : kNpcNone;
}

// The walking slot's schedule state (0 day, 1 home, 2 rest), else the own walking record's byte.
uint8_t npc_walking_talk(const npc_actor* npc) {
    return npc->walk_slot != nullptr ? npc->walk_slot->state : npc->walk_talk;
}

void npc_free_roam(npc_actor* npc, PlayState*, int32_t process) {
    Actor* a = npc_base(npc);
    // A restlessness of 1600 or more makes the villager stand if bit 2 is set; status 4 does so in
    // any case.
    if (((npc->think_flags & 2) && npc->restlessness >= 1600) || npc_town_status(npc) == 4) {
        npc_request_action(npc, 1, kNpcActStand, 0);
        return;
    }
    const bool after_turn = npc->action_kind == kNpcActTurn;
    // Second half of a turn: the point it turned towards is still the target, so the villager now
    // walks there. If it may no longer enter, a new point is drawn below.
    if (after_turn && npc_may_enter(npc, npc->target_x, npc->target_z)) {
        const npc_request_argument arg = npc_point_argument(npc->target_x, npc->target_z);
        npc_request_action(npc, 1, kNpcActWalk, 3, &arg);
        return;
    }
    uint8_t kind = kNpcActStand;
    const int32_t x = random_below(10);
    if (process == 2) {
        // Draws up to 5 stand and from 6 up walk; this process has no run.
        kind = x >= 6 ? kNpcActWalk : kNpcActStand;
    } else {
        const NpcRoamThresholds t = npc_roam_thresholds(npc);
        kind = x <= t.stand ? kNpcActStand : x <= t.walk ? kNpcActWalk : kNpcActRun;
        // With a walking slot in the day state and walk_done set, a drawn run is slowed to a walk.
        if (kind == kNpcActRun && npc->walk_slot != nullptr && npc_walking_talk(npc) == 0 && npc->walk_done)
            kind = kNpcActWalk;
    }
    float px, pz;
    // Standing needs no point. The same branch covers six failed tries, so px and pz are always
    // set beyond it.
    if (kind == kNpcActStand || !roam_point(npc, after_turn, &px, &pz)) {
        npc_request_action(npc, 1, kNpcActStand, 0);
        return;
    }
    const npc_request_argument arg = npc_point_argument(px, pz);
    const Vec3f to{px, a->world.pos.y, pz};
    // More than 90 degrees off, the villager turns first. The drawn kind is not kept, so a run
    // becomes a walk after the turn.
    if (angle_gap(a->shape_angle.y, vec3_angle_y_to(&a->world.pos, &to)) > 0x4000)
        npc_request_action(npc, 1, kNpcActTurn, 3, &arg);
    else
        npc_request_action(npc, 1, kind, 3, &arg);
}

// The order is the priority: conversation, umbrella, flower and handover come before reactions to
// the player. A result of 1 tells the process that something took over and it should do no more in
// this call; 0 lets it go on.
int32_t npc_common_checks(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    if (partner_check(npc)) return 1;
    if (npc_umbrella_wish(npc, play)) return 1;
    if (flower_check(npc) || npc_handover_start(npc, play)) return 1;
    // Does not return, so the checks after it still run and may place a request of their own.
    if (npc_call_out(npc, play)) npc_request_action(npc, 2, kNpcActHit, 0);
    if (structure_front_check(npc)) return 1;
    const bool near = player_in_front_and_near(npc, play);
    // A villager that is practically still gets only the tool and player reactions; those below
    // concern one on the move.
    if (a->speed < 0.008f) {
        if (near) {
            npc_request_action(npc, 1, kNpcActWatchTool, 0);
            return 1;
        }
        return player_approach(npc, play) ? 1 : 0;
    }
    if (near) {
        npc_request_action(npc, 1, kNpcActWatchTool, 0);
        return 1;
    }
    const uint8_t sub = npc->action_sub_kind;
    // Only sub kinds 0 and 3 are stopped by restlessness, so a walk towards the player or after an
    // object goes on.
    if ((npc->think_flags & 2) && town(npc) && (sub == 0 || sub == 3) && npc->restlessness >= 1600) {
        npc_request_action(npc, 1, kNpcActStand, 0);
        return 1;
    }
    if (npc->make_way) {
        // Cleared first, so that one request to make way is answered once. The target lies one
        // unit of 40 away, and npc_free_roam follows the finished turn with the walk to it.
        npc->make_way = 0;
        const float x = a->world.pos.x + angle_sin_f32(npc->make_way_direction) * 40.0f;
        const float z = a->world.pos.z + angle_cos_f32(npc->make_way_direction) * 40.0f;
        npc_set_walk_target(a, x, z);
        const npc_request_argument arg = npc_point_argument(x, z);
        npc_request_action(npc, 1, kNpcActTurn, 3, &arg);
        return 1;
    }
    if ((npc->think_flags & 4) && npc->blocked != 0) {
        // Returns 0 although something was done, so the process goes on and can see whether its
        // action has ended.
        npc_obstacle_reaction(npc, play);
        return 0;
    }
    if (runs_after_object(npc, play) || creature_watch(npc, play)) return 1;
    return player_approach(npc, play) ? 1 : 0;
}

// Mode 0 starts a process, 1 runs only the common checks and 2 advances the stored process, which
// receives that as its own mode 1.
int32_t npc_think(Actor* actor, PlayState* play, int32_t process, int32_t mode) {
    if (npc_room_running()) return npc_room_think(actor, play, process, mode);
    npc_actor* npc = npc_of(actor);
    switch (mode) {
    case 0: {
        if (process < 0 || process > 9) return 0;
        npc->think_process = process;
        // All four permission bits are set before the init, which may then narrow them; set
        // afterwards, they would wipe out its choice.
        npc->think_flags = 15;
        const int32_t result = kThink[process](npc, play, 0);
        // Cleared after the init, so neither the last process nor the init itself can make a new
        // process look finished.
        npc->think_done = 0;
        return result;
    }
    case 1: return npc_common_checks(npc, play);
    case 2:
        // The stored number is tested again because it indexes kThink directly.
        if (npc->think_process < 0 || npc->think_process > 9) return 0;
        return kThink[npc->think_process](npc, play, 1);
    default: return 0;
    }
}
