/*
 * Carries the player along a fixed line of waypoints, from the call to board to the step ashore.
 * boat_ct picks the direction and starts state 0; each frame boat_move bobs and rolls the hull,
 * runs the step of the current state and then sets the passenger back in place. The states advance
 * on the player's action number, on the boat's own progress and on the step of the transfer
 * director, an actor that the boat spawns and then finds as its parent; the boat reports back
 * through the director's stage. State -1 ends the boat. Turning works in whole angle units, with
 * fractions carried over to the next frame.
 */
#include "actor/structure/ac_boat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actor/control/ac_island_transfer.h"
#include "actor/npc/npc_actor.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// The two ends are the docks; direction 0 runs up the list and direction 1 down. z must keep
// rising from entry to entry, because boat_steer decides by z alone which points are behind the
// boat.
const Vec3f boat_waypoints[kBoatWaypoints] = {
    {3420.0f, 0.0f, 4260.0f}, {3380.0f, 0.0f, 4300.0f}, {3340.0f, 0.0f, 4380.0f}, {3340.0f, 0.0f, 4620.0f},
    {3740.0f, 0.0f, 4980.0f}, {3740.0f, 0.0f, 5220.0f}, {3700.0f, 0.0f, 5300.0f}, {3660.0f, 0.0f, 5340.0f},
};

namespace {

// Half a turn apart: 0xE000 is -45 degrees and 0x6000 is 135 degrees.
constexpr int16_t kDirectionFacing[2] = {static_cast<int16_t>(0xE000), 0x6000};
constexpr int32_t kLastWaypoint[2] = {7, 0};
// The boat already lies at one end of the line, so the first target is the point next to it.
constexpr int32_t kFirstWaypoint[2] = {1, 6};
constexpr int32_t kOutwardRow = 6;
constexpr uint32_t kBoatPaletteLoad = 0xF08F4010u;
constexpr uint32_t kGfxEnvColour = 0xFB000000u;
constexpr int32_t kBoatmanRowAnimation = 123;

boat_actor* boat_of(Actor* actor) { return reinterpret_cast<boat_actor*>(actor); }
float ff(void) { return math_frame_factor(); }

// The director that made itself the boat's parent.
island_transfer_actor* director_of(boat_actor* b) {
    // The parent may be missing or of another kind, so its profile is checked before the cast.
    Actor* p = b->s.actor.parent;
    return p != nullptr && p->profile_id == kIslandTransferProfile ? reinterpret_cast<island_transfer_actor*>(p)
                                                                   : nullptr;
}
// Without a director the answer is -1, which no state waits for, so the boat stays in its state.
int32_t director_step(boat_actor* b) {
    const island_transfer_actor* d = director_of(b);
    return d != nullptr ? d->step : -1;
}
void set_stage(boat_actor* b, int32_t stage) {
    if (island_transfer_actor* d = director_of(b)) d->stage = stage;
}

int16_t facing(const boat_actor* b) { return b->s.actor.world.angle.y; }
void set_facing(boat_actor* b, int16_t a) { b->s.actor.world.angle.y = a; }
int32_t state(const boat_actor* b) { return b->s.action; }
int32_t player_action(PlayState* play) { return player_lib_action(play); }

bool in_current_block(const Vec3f& pos, PlayState* play) {
    int32_t column = 0, row = 0;
    if (!field_pos_to_block(&column, &row, &pos)) return false;
    return column == play->player_block_x && row == play->player_block_z;
}

// A point 56 units to the boat's side.
void side_point(const boat_actor* b, float* x, float* z) {
    // The cosine goes to x and the sine to z, which puts the point beside the hull at the two dock
    // facings: 0xE000 gives about (+40, +40), 0x6000 about (-40, -40). The callers use it only
    // while the boat lies at the dock.
    const auto a = static_cast<int16_t>(facing(b) + 0x4000);
    *x = b->s.actor.world.pos.x + 56.0f * angle_cos_f32(a);
    *z = b->s.actor.world.pos.z + 56.0f * angle_sin_f32(a);
}

// ---- State entries and steps -------------------------------------------------------------------

void enter_none(boat_actor*, PlayState*) {}

// State 0 is kept until the spawn succeeds, so a failed spawn is tried again next frame.
void step_spawn_director(boat_actor* b, PlayState* play) {
    if (m_actor_spawn(&play->actors, play, kIslandTransferProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 255, 255, -1, 0, -1, 255,
                      -1) != nullptr)
        boat_set_state(b, play, 1);
}

void enter_wait(boat_actor* b, PlayState*) { b->s.actor.speed = 0.0f; }
// Leaving the block is checked first, so the boat goes even if the director calls in the same
// frame. States 2 to 13 have no such check, which keeps the boat alive through the crossing.
void step_wait(boat_actor* b, PlayState* play) {
    if (!in_current_block(b->s.actor.world.pos, play))
        boat_set_state(b, play, -1);
    else if (director_step(b) == 2)
        boat_set_state(b, play, 2);
}

// The request is repeated each frame until the player's action shows that it was taken up;
// boarding and leaving work the same way.
void step_call_player(boat_actor* b, PlayState* play) {
    if (player_action(play) == 75) {
        boat_set_state(b, play, 3);
        return;
    }
    float x, z;
    side_point(b, &x, &z);
    player_lib_request_75(play, x, z, 1.0f, 0);
}

void step_wait_arrival(boat_actor* b, PlayState* play) {
    if (player_lib_board_9() != 0) boat_set_state(b, play, 4);
}

void step_board(boat_actor* b, PlayState* play) {
    if (player_action(play) == 112) {
        boat_set_state(b, play, 5);
        return;
    }
    float x, z;
    side_point(b, &x, &z);
    player_lib_request_scene_move(play, x, z, static_cast<uint16_t>(facing(b) - 0x4000));
}

void step_sit(boat_actor* b, PlayState* play) {
    if (player_action(play) == 113) boat_set_state(b, play, 6);
}

void enter_aboard(boat_actor* b, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    // From here on carry_passenger moves the player with the hull.
    b->s.actor.child = player;
    if (island_transfer_actor* d = director_of(b); d != nullptr && player != nullptr) {
        const Vec3f& p = player->world.pos;
        const Vec3f& o = b->s.actor.world.pos;
        // The offset from hull to player is measured once and added to the hull's position each
        // frame, so the player keeps the spot where he sat down.
        d->passenger_offset = {p.x - o.x, p.y - o.y, p.z - o.z};
    }
    // Rocks the hull as the player gets in; boat_roll brings the speed back to its rest value.
    b->roll_speed += 800;
    b->s.actor.velocity.y = -0.2f;
}
void step_aboard(boat_actor* b, PlayState* play) {
    if (player_action(play) == 114) boat_set_state(b, play, 7);
}

void enter_ready(boat_actor* b, PlayState*) { set_stage(b, 2); }
void step_ready(boat_actor* b, PlayState* play) {
    if (director_step(b) == 4) boat_set_state(b, play, 8);
}

// The waypoint is set here and not in enter_last_leg, because state 9 continues the same course
// with the same step.
void enter_row(boat_actor* b, PlayState*) {
    b->waypoint = kFirstWaypoint[b->direction];
    b->yaw_rate_carry = 0.0f;
}
void enter_last_leg(boat_actor* b, PlayState*) { set_stage(b, 4); }
void step_row(boat_actor* b, PlayState* play) {
    boat_steer(b);
    // Steering may have moved the waypoint past the end of the list, so this must come before the
    // next frame steers by it.
    if ((b->direction == 0 && b->waypoint > 7) || (b->direction == 1 && b->waypoint < 0)) {
        boat_set_state(b, play, 10);
        return;
    }
    const bool last = b->waypoint == kLastWaypoint[b->direction];
    // Limited to state 8, so entering state 9, which reports stage 4, happens once and not on each
    // frame of the last leg.
    if (state(b) == 8 && last) boat_set_state(b, play, 9);
    // Braking on the last leg is about six times gentler than speeding up, 0.0017 against 0.01.
    if (last)
        math_chase_f32(&b->s.actor.speed, 0.0f, 0.0017f * ff());
    else
        math_chase_f32(&b->s.actor.speed, kBoatTopSpeed, 0.01f * ff());
}

void enter_dock(boat_actor* b, PlayState*) {
    b->s.actor.speed = 0.0f;
    b->yaw_carry = 0.0f;
    b->dock_carry = 0.0f;
}
// Turns the hull to its dock facing and draws it to the final waypoint at the same time; the state
// ends only when the angle, x and z have all arrived. Height is left to boat_bob.
void step_dock(boat_actor* b, PlayState* play) {
    math_chase_f32(&b->yaw_rate, 16.0f, 0.5f * ff());
    // With a frame factor of 0.5 and a rate of 5 the total is 2.5: the hull turns 2 units now and
    // the 0.5 left makes it 3 in the next frame.
    const float total = ff() * static_cast<float>(static_cast<int32_t>(b->yaw_rate)) + b->dock_carry;
    const auto n = static_cast<int32_t>(total);
    b->dock_carry = total - static_cast<float>(n);
    Actor& a = b->s.actor;
    const int16_t before = a.shape_angle.y;
    const bool turned = math_chase_angle(&a.shape_angle.y, kDirectionFacing[b->direction], static_cast<int16_t>(n));
    if (turned) b->dock_carry = 0.0f;
    // Here the facing follows the drawn angle; in boat_steer it is the other way round.
    set_facing(b, a.shape_angle.y);
    boat_joint_lag(b, static_cast<int16_t>(a.shape_angle.y - before));
    const Vec3f& end = boat_waypoints[kLastWaypoint[b->direction]];
    const bool at_x = math_chase_f32(&a.world.pos.x, end.x, 0.05f * ff());
    const bool at_z = math_chase_f32(&a.world.pos.z, end.z, 0.05f * ff());
    if (turned && at_x && at_z) boat_set_state(b, play, 11);
}

void enter_docked(boat_actor* b, PlayState*) { set_stage(b, 5); }
void step_docked(boat_actor* b, PlayState* play) {
    if (director_step(b) == 12) boat_set_state(b, play, 12);
}

// Ends the carrying, or carry_passenger would pull the player back aboard while he steps off.
void enter_leave(boat_actor* b, PlayState*) { b->s.actor.child = nullptr; }
void step_leave(boat_actor* b, PlayState* play) {
    if (player_action(play) == 116) {
        boat_set_state(b, play, 13);
        return;
    }
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    // A quarter turn from the facing, with the sine on x this time: at facing 0xE000 the point
    // lies about 33 units towards lower x and lower z from the player.
    const auto a = static_cast<int16_t>(facing(b) - 0x4000);
    const Vec3f point = {player->world.pos.x + 47.0f * angle_sin_f32(a), 40.0f,
                         player->world.pos.z + 47.0f * angle_cos_f32(a)};
    player_lib_request_scene_turn(play, &point, static_cast<uint16_t>(a));
}

void enter_ashore(boat_actor* b, PlayState*) { b->roll_speed += 800; }
void step_ashore(boat_actor* b, PlayState* play) {
    if (player_action(play) != 74) return;
    const Actor* player = player_lib_get_actor(play);
    int32_t bc = 0, br = 0, pc = 0, pr = 0;
    // The play state may still hold the block the player came from. It is moved on only when boat
    // and player stand in one block and that is not the current one.
    if (player != nullptr && field_pos_to_block(&bc, &br, &b->s.actor.world.pos) &&
        field_pos_to_block(&pc, &pr, &player->world.pos) && bc == pc && br == pr &&
        !(pc == play->player_block_x && pr == play->player_block_z))
        field_set_actor_block(play, &player->world.pos, 0);
    boat_set_state(b, play, 14);
}

void enter_gone(boat_actor* b, PlayState* play) {
    set_stage(b, 7);
    player_lib_request_4(play);
}
// The boat stays at the dock until the player's current block is another one.
void step_gone(boat_actor* b, PlayState* play) {
    if (!in_current_block(b->s.actor.world.pos, play)) boat_set_state(b, play, -1);
}

using BoatProc = void (*)(boat_actor*, PlayState*);
struct BoatState {
    BoatProc enter, step;
};
// The position in the table is the state number. States 8 and 9 share a step and differ only in
// what they do on entry.
const BoatState kStates[15] = {
    {&enter_none, &step_spawn_director}, {&enter_wait, &step_wait},     {&enter_none, &step_call_player},
    {&enter_none, &step_wait_arrival},   {&enter_none, &step_board},    {&enter_none, &step_sit},
    {&enter_aboard, &step_aboard},       {&enter_ready, &step_ready},   {&enter_row, &step_row},
    {&enter_last_leg, &step_row},        {&enter_dock, &step_dock},     {&enter_docked, &step_docked},
    {&enter_leave, &step_leave},         {&enter_ashore, &step_ashore}, {&enter_gone, &step_gone},
};
// The structure head's step procedure: the current state's step.
void step_current(StructureActor* s, PlayState* play) {
    auto* b = reinterpret_cast<boat_actor*>(s);
    // A step may change the state; the new entry then runs at once and the new step first runs in
    // the next frame.
    if (b->s.action >= 0 && b->s.action < 15) kStates[b->s.action].step(b, play);
}

// ---- Passenger and boatman ---------------------------------------------------------------------

void carry_passenger(boat_actor* b, PlayState* play) {
    if (b->s.actor.child == nullptr) return;
    const island_transfer_actor* d = director_of(b);
    PlayerActor* player = player_lib_player(play);
    if (d == nullptr || player == nullptr) return;
    const Vec3f& o = b->s.actor.world.pos;
    const Vec3f pos = {o.x + d->passenger_offset.x, o.y + d->passenger_offset.y, o.z + d->passenger_offset.z};
    // The passenger sits facing backwards, half a turn from the hull.
    const RotAngles angles = {0, static_cast<int16_t>(b->s.actor.shape_angle.y - 0x8000), 0};
    if (player->service_table.set_place_override != nullptr)
        player->service_table.set_place_override(play, &pos, &angles, 0x2E);
    player_lib_set_ride_angle(play, b->s.actor.shape_angle.z);
}

// Takes over the frame of the boatman's rowing so that boat and man stay in time, and sets the
// roll speed anew as he passes frames 35 and 52. Without a boatman, or while he plays another
// animation, the boat's own animation just runs on.
void boatman_sync(boat_actor* b) {
    const island_transfer_actor* d = director_of(b);
    const auto* man = d != nullptr ? reinterpret_cast<const npc_actor*>(d->boatman) : nullptr;
    if (man != nullptr && man->animation == kBoatmanRowAnimation) {
        b->s.anime.frame.current = man->anime[0].frame.current;
        if (keyframe_frame_passed(&man->anime[0].frame, 35.0f) || keyframe_frame_passed(&man->anime[0].frame, 52.0f))
            b->roll_speed = 400;
    }
    b->s.anime_result = keyframe_play(&b->s.anime);
}

// ---- Draw --------------------------------------------------------------------------------------

int32_t boat_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                          RotAngles* rotation, Vec3f*) {
    const auto* b = static_cast<const boat_actor*>(arg);
    const Actor& a = b->s.actor;
    // Joint 3 starts from a fresh matrix at the hull's place, and the turn and scale are composed
    // onto it in that order. Joints 5 and 6 get the swing that boat_joint_lag works out.
    if (joint == 3) {
        mtxstk_translate(a.world.pos.x, a.world.pos.y, a.world.pos.z, 0);
        mtxstk_rotate_y(a.shape_angle.y, kMtxCompose);
        mtxstk_scale(a.scale.x, a.scale.y, a.scale.z, kMtxCompose);
    } else if (joint == 5) {
        *rotation = {0, 0, static_cast<int16_t>(static_cast<int32_t>(b->joint5))};
    } else if (joint == 6) {
        *rotation = {0, 0, static_cast<int16_t>(static_cast<int32_t>(b->joint6))};
    }
    return 1;
}

void boat_ct(Actor* actor, PlayState* play) {
    boat_actor* b = boat_of(actor);
    // A second boat gives up before it sets anything up, so one stays in the list.
    for (const Actor* a = play->actors.lists[kPartStructures].head; a != nullptr; a = a->next) {
        if (a != actor && a->name_id == kBoatItem) {
            m_actor_delete_request(actor);
            return;
        }
    }
    actor->world.pos.y = m_collision_bg_water_height(&actor->world.pos) + 1.0f;
    // The dock at z 4260 lies in block row 6 (4260 / 640 = 6.66), so a boat made there goes out;
    // one in another row comes back.
    b->direction = actor->block_z == kOutwardRow ? 0 : 1;
    actor->world.angle.y = actor->shape_angle.y = kDirectionFacing[b->direction];
    // Taken after the water height is set: boat_bob uses this y as the rest height, and boat_dt
    // puts the item back at this place.
    actor->home.pos = actor->world.pos;
    const StructureModels* models = structure_models_of(&b->s);
    const Skeleton* skeleton = models != nullptr ? models->skeleton[0] : nullptr;
    const KeyAnimation* animation = models != nullptr ? models->animation[0][0] : nullptr;
    keyframe_skeleton_ct(&b->s.anime, skeleton, animation, b->s.joints, b->s.morph);
    if (skeleton != nullptr && animation != nullptr)
        keyframe_set_animation_full(&b->s.anime, skeleton, animation, 1.0f, 81.0f, 1.0f, 0.0f, 0.0f, 1, nullptr);
    else
        keyframe_frame_set(&b->s.anime.frame, 1.0f, 81.0f, 81.0f, 1.0f, 0.0f, 1);
    b->s.anime_result = keyframe_play(&b->s.anime);
    actor->gravity = 0.003f;
    actor->max_fall = 0.1f;
    actor->velocity.y = 0.1f;
    b->roll_phase = 0;
    b->roll_speed = kBoatRestRollSpeed;
    b->roll_accum = b->roll_fraction = b->yaw_rate_carry = b->yaw_carry = 0.0f;
    b->dock_carry = 0.0f;
    boat_set_state(b, play, 0);
    // The collision side gets the addresses of the live position and angle, so boat_dt must take
    // the boat out before the actor's memory goes.
    m_collision_bg_boat_add(actor, &actor->world.pos, &actor->shape_angle.y);
}

void boat_dt(Actor* actor, PlayState*) {
    boat_actor* b = boat_of(actor);
    keyframe_skeleton_dt(&b->s.anime);
    field_set_item_at_pos(kBoatItem, &actor->home.pos, 0);
    // Cleared only if the director still points at this boat, so that another boat's entry is not
    // lost.
    if (island_transfer_actor* d = director_of(b); d != nullptr && d->boat == actor) d->boat = nullptr;
    m_collision_bg_boat_remove(actor);
}

void boat_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&boat_of(actor)->s, play, kBoatMarker, &boat_move);
}

void boat_draw(Actor* actor, PlayState* play) {
    boat_actor* b = boat_of(actor);
    GraphContext* graph = play->state.graph;
    // The water moves with the boat's speed and stands still at the dock. The value is wrapped at
    // 32, the tile size given below, so -33 becomes -1.
    b->water_scroll -= ff() * actor->speed * 0.5f;
    while (b->water_scroll < -32.0f) b->water_scroll += 32.0f;
    GfxCommand* scroll = gfx_two_tile_scroll(graph, 0, 0, 0, 32, 32, 1, 0,
                                             static_cast<int32_t>(b->water_scroll * 8.0f) & 0xFFFF, 32, 32);
    // Both early returns come before the lists are touched, so a frame without memory adds no
    // half-finished commands.
    if (scroll == nullptr) return;
    Q64Mtx* matrices = structure_joint_matrices(play, &b->s.anime);
    if (matrices == nullptr) return;
    structure_service_table* table = service_table_pointers().structure;
    const void* palette = table != nullptr && table->model_of != nullptr ? table->model_of(kBoatPalette) : nullptr;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
    gfx_list_append(opaque, kBoatPaletteLoad, gfx_addr32(palette), palette);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    gfx_list_append(translucent, kGfxPipeSync, 0, nullptr);
    gfx_list_append(translucent,
                    gfx_segment(9, scroll, kGfxTwoTileScrollCommands * sizeof(GfxCommand), GfxShows::list));
    gfx_list_append(translucent, kBoatPaletteLoad, gfx_addr32(palette), palette);
    gfx_list_append(translucent, kGfxEnvColour, structure_rgba(0x9B, 0x9B, 0xFF, boat_water_alpha(actor->speed)),
                    nullptr);
    keyframe_draw_skeleton(play, &b->s.anime, matrices, &boat_before_joint, nullptr, b);
}

} // namespace

// The number is stored before the entry runs. A number outside 0-14 has no step, and of those
// boat_move treats only -1 as the end of the boat.
void boat_set_state(boat_actor* b, PlayState* play, int32_t n) {
    b->s.action = n;
    if (n < 0 || n >= 15) {
        b->s.action_proc = nullptr;
        return;
    }
    b->s.action_proc = &step_current;
    kStates[n].enter(b, play);
}

// Speeds up or brakes the turn by how far the heading is off. A rate against the wanted direction
// gets the full strength of 16; otherwise strength grows from 2 at 256 units off to 16 at 1024, so
// 640 gives 7 + 2 = 9.
void boat_yaw_rate_update(boat_actor* b, int32_t diff) {
    const auto r = static_cast<int16_t>(b->yaw_rate);
    const int32_t magnitude = std::abs(diff);
    int32_t s;
    if (r * diff < 0)
        s = 16;
    else if (magnitude <= 256)
        s = 2;
    else
        s = std::min(16, (magnitude * 14 - 3584) / 768 + 2);
    // Half the strength is used, cut to a whole number, so 9 gives 4.
    const float total =
        ff() * static_cast<float>(static_cast<int32_t>(static_cast<float>(s) * 0.5f)) + b->yaw_rate_carry;
    const auto n = static_cast<int32_t>(total);
    b->yaw_rate_carry = total - static_cast<float>(n);
    if (diff == 0) {
        b->yaw_rate = 0.0f;
        b->yaw_rate_carry = 0.0f;
    } else if (diff < 0) {
        b->yaw_rate = std::fmax(b->yaw_rate - static_cast<float>(n), -kBoatYawRateLimit);
    } else {
        b->yaw_rate = std::fmin(b->yaw_rate + static_cast<float>(n), kBoatYawRateLimit);
    }
}

// Joints 5 and 6 first swing against the hull's turn by the same amount and then ease back to 0,
// which makes them trail behind it.
void boat_joint_lag(boat_actor* b, int16_t change) {
    auto a = static_cast<int16_t>(static_cast<int32_t>(b->joint5) - change);
    auto c = static_cast<int16_t>(static_cast<int32_t>(b->joint6) - change);
    const auto r = static_cast<int32_t>(std::fabs(b->yaw_rate) * 0.5f);
    const int32_t ma = std::abs(static_cast<int32_t>(a)), mc = std::abs(static_cast<int32_t>(c));
    // Joint 5 returns by 30 up to a swing of 768 and faster beyond, until 1536. With r = 100 and a
    // swing of 1152 it is half of 70 plus 30, which is 65. Joint 6 follows the same rule with its
    // own limits.
    const int32_t rate_a = ma < 768 ? 30
                                    : static_cast<int32_t>(static_cast<float>(std::min(ma, 1536) - 768) / 768.0f *
                                                           static_cast<float>(std::max(r, 40) - 30)) +
                                          30;
    const int32_t rate_c = mc < 1536 ? 20
                                     : static_cast<int32_t>(static_cast<float>(std::min(mc, 2304) - 1536) / 768.0f *
                                                            static_cast<float>(std::max(r, 30) - 20)) +
                                           20;
    math_chase_angle(&a, 0, static_cast<int16_t>(static_cast<float>(rate_a) * ff()));
    math_chase_angle(&c, 0, static_cast<int16_t>(static_cast<float>(rate_c) * ff()));
    b->joint5 = a;
    b->joint6 = c;
}

void boat_steer(boat_actor* b) {
    Actor& a = b->s.actor;
    const int16_t target = vec3_angle_y_to(&a.world.pos, &boat_waypoints[b->waypoint]);
    // The cast to 16 bits picks the shorter way round: from 0x9000 to 0x7000 gives -8192 and not
    // 57344.
    const auto diff = static_cast<int16_t>(target - facing(b));
    boat_yaw_rate_update(b, diff);
    const float l = ff() * (b->yaw_rate * 0.5f) + b->yaw_carry;
    // If the step does not lead towards the target and is longer than the angle left, the target
    // is taken directly. Otherwise whole units are turned and the rest is kept.
    if (static_cast<float>(diff) * l <= 0.0f && std::fabs(l) > std::abs(static_cast<int32_t>(diff))) {
        set_facing(b, target);
        b->yaw_carry = 0.0f;
    } else {
        const auto whole = static_cast<int32_t>(l);
        set_facing(b, static_cast<int16_t>(facing(b) + whole));
        b->yaw_carry = l - static_cast<float>(whole);
    }
    const int16_t before = a.shape_angle.y;
    a.shape_angle.y = facing(b);
    boat_joint_lag(b, static_cast<int16_t>(a.shape_angle.y - before));
    // Waypoints are passed by z alone, as many as the boat has gone by.
    if (b->direction == 1) {
        while (b->waypoint >= 0 && boat_waypoints[b->waypoint].z - a.world.pos.z > 0.0f) b->waypoint--;
    } else {
        while (b->waypoint < kBoatWaypoints && boat_waypoints[b->waypoint].z - a.world.pos.z < 0.0f) b->waypoint++;
    }
}

void boat_bob(boat_actor* b, PlayState* play) {
    Actor& a = b->s.actor;
    // The sign of max_fall tells on which side of the rest height the boat was before, so a new
    // random gravity between 0.003 and 0.005 is drawn once per crossing and the bobbing does not
    // repeat exactly.
    if (a.home.pos.y > a.world.pos.y) {
        if (a.max_fall < 0.0f) a.gravity = 0.003f + 0.002f * random_float01();
        a.max_fall = 0.1f;
    } else {
        if (a.max_fall > 0.0f) a.gravity = 0.003f + 0.002f * random_float01();
        a.max_fall = -0.1f;
    }
    m_actor_move_by_speed(&a, play);
    // However hard the boat is pushed down, it sinks at most 1.6 below its rest height.
    a.world.pos.y = std::fmax(a.world.pos.y, a.home.pos.y - 1.6f);
}

void boat_roll(boat_actor* b) {
    b->roll_accum += 2.0f * ff();
    while (b->roll_accum >= 1.0f) {
        // Close to the rest speed the value snaps to it and the steps left over are dropped.
        if (std::abs(b->roll_speed - kBoatRestRollSpeed) < 2) {
            b->roll_speed = kBoatRestRollSpeed;
            b->roll_accum = 0.0f;
            break;
        }
        b->roll_accum -= 1.0f;
        b->roll_speed += b->roll_speed > kBoatRestRollSpeed ? -1 : 1;
    }
    const float total = static_cast<float>(b->roll_speed) * ff() + b->roll_fraction;
    const auto whole = static_cast<int32_t>(total);
    b->roll_fraction = total - static_cast<float>(whole);
    // The phase wraps at 65536, one full turn, so it can run on without end.
    b->roll_phase = static_cast<int32_t>(static_cast<uint16_t>(b->roll_phase + whole));
    // The sine is scaled to 1024 units, so the hull leans at most about 5.6 degrees to either
    // side.
    b->s.actor.shape_angle.z =
        static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(static_cast<int16_t>(b->roll_phase)) * 1024.0f));
}

// Rises evenly from 0 at rest to 150 at top speed, with 75 at half of it; faster than that adds
// nothing.
int32_t boat_water_alpha(float speed) {
    return static_cast<int32_t>(std::fmin(speed, kBoatTopSpeed) / kBoatTopSpeed * 150.0f);
}

// The order counts: the boatman may set the roll speed that boat_roll uses in the same frame, and
// the passenger is placed after the hull has finished moving, or he would trail a frame behind.
void boat_move(Actor* actor, PlayState* play) {
    boat_actor* b = boat_of(actor);
    if (state(b) == 8) boatman_sync(b);
    boat_bob(b, play);
    boat_roll(b);
    if (b->s.action_proc != nullptr) b->s.action_proc(&b->s, play);
    carry_passenger(b, play);
    if (state(b) == -1) m_actor_delete_request(actor);
}

const ActorProfile boat_profile = {
    kBoatProfile,
    kPartStructures,
    0x20000830,
    static_cast<int16_t>(kBoatItem),
    3,
    static_cast<uint64_t>(sizeof(boat_actor)),
    &boat_ct,
    &boat_dt,
    &boat_first_move,
    &boat_draw,
    nullptr,
};
