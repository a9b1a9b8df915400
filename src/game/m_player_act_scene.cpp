// Actions of scenes run by other actors: the stand-still forms, the scene walk, the moves to a
// spot and the boat ride.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "actor/control/ac_island_transfer.h"
#include "game/camera.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/module_entry_points.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/play.h"

namespace {

// ---- Stand-still forms (2, 18, 79, 81, 82) ---------------------------------------------------
void setup_scene_hold(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

// Brakes instead of stopping dead, so speed left from the previous action runs out over several
// frames. Action 77 uses this function too, with its own pose.
void main_scene_hold(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
}

void setup_demo_wait(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    // Unlike the plain hold, the wait drops the speed at once.
    p->actor.speed = 0.0f;
    m_player_change_action(p, play);
}

void main_demo_wait(PlayerActor* p, PlayState* play) {
    m_player_move_stop(&p->actor, false);
    // A nonzero cell 5 asks for a turn toward the angle in cell 6. When the easing reports nothing
    // left to turn, cell 5 is cleared, which ends the request and tells the scene that the turn is
    // done.
    if (demo_board_get(0, 5) != 0) {
        const auto angle = static_cast<int16_t>(demo_board_get(0, 6));
        if (math_ease_angle(&p->actor.shape_angle.y, angle, kActTurnFraction, 2500, 50) == 0)
            m_player_board_set_cell_5(0);
        // The movement angle follows the visible one on each turning frame, so the two do not
        // drift apart.
        p->actor.world.angle.y = p->actor.shape_angle.y;
    }
    act_plain_frame(p, play);
}

// Steps no animation, so the player keeps the frame it had. The action has no setup either, and
// the earlier pose stays as it was.
void main_freeze(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    m_player_turn_smoothing(p);
}

// The pose starts with morph 0 here, where the other stand-still setups use -5.
void setup_stand_still(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, 0.0f);
    m_player_change_action(p, play);
}

void main_stand_still(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    m_player_anime_play(p);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
}

// ---- Scene walk (75) -------------------------------------------------------------------------
// Request: f32 x, f32 z, f32 ratio, i32 value.
void setup_demo_walk(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const float x = act_get<float>(d, 0), z = act_get<float>(d, 4), ratio = act_get<float>(d, 8);
    const int32_t value = act_get<int32_t>(d, 12);
    // Target, ratio and value go to the shared board, where the later frames read them. Cell 9 is
    // zeroed as "not arrived"; main_demo_walk sets it to 1 on arrival.
    player_lib_set_demo_position(x, z, ratio);
    player_lib_set_board_8(static_cast<uint16_t>(value));
    player_lib_set_board_9(0);
    const float dx = x - p->actor.world.pos.x, dz = z - p->actor.world.pos.z;
    // Squares are compared, which avoids a root. An offset of 60 and 80 gives 3600 + 6400 = 10000
    // and already counts as far. A nonzero value asks for the walking pose at any distance.
    const bool far = dx * dx + dz * dz >= 100.0f * 100.0f || value != 0;
    act_pose(p, play, far ? 1 : 0, -5.0f);
    m_player_change_action(p, play);
}

void main_demo_walk(PlayerActor* p, PlayState* play) {
    // The move to the point can change this factor, which then drives the walking animation; 1 is
    // the starting value.
    float g = 1.0f;
    const bool reached = m_player_move_to_point(p, play, &g);
    m_player_apply_place_override(p, play);
    float before;
    // Pose 0 is the standing pose a short move keeps, so it gets the plain step; the walk is
    // stepped with the factor from the move. Both fill in the earlier frame that the step cue
    // needs.
    if (p->anime_main_index == 0)
        m_player_anime_step(p, &before);
    else
        m_player_anime_walk_step(p, g, &before);
    m_player_cue_step(p, play, before);
    act_running_lean(p);
    act_after_anime(p, play);
    // Until the point is reached the action queues itself again on each frame, and the arrival
    // part below is skipped.
    if (!reached) {
        m_player_queue_demo_walk(p);
        return;
    }
    player_lib_set_board_9(1);
    // With cell 8 at zero the walk passes over into talk by itself. Otherwise only the arrival
    // mark is set and the action stays, leaving the next move to the scene.
    if (player_lib_board_8() == 0) {
        m_player_request_talk(play, 0, nullptr, 19);
        // Cell 1 is cleared only if it still holds 1, so another value in it is kept.
        if (demo_board_get(0, 1) == 1) m_player_board_set_cell_1(0);
    }
}

// ---- Move to a spot (76, 77) -----------------------------------------------------------------
// Request: s16 facing, point at 4.
void setup_go_to_spot(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 4);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    // The path takes in height and angle as well as x and z, so the player ends on the spot and
    // facing as requested.
    act_path_setup(p, play, 42, -5.0f, &point, facing, 5.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

// The end of the path leads to action 77, which waits in pose 76.
void main_go_to_spot(PlayerActor* p, PlayState* play) { act_path_then(p, play, 77, 19); }

void setup_spot_wait(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 76, -5.0f);
    m_player_change_action(p, play);
}

// ---- Carried (84, 85) -------------------------------------------------------------------------
// Request: point at 0 (x and z taken), point at 12, u16 facing value at 24, the carrier's hold
// point at 32.
void setup_carried(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const Vec3f point = act_get<Vec3f>(d, 0);
    // Starting from an empty record clears the step and end fields that main_carried tests.
    PlayerCarriedHold w{};
    w.facing = act_get<uint16_t>(d, 24);
    // The request carries the address of the hold point as a 64-bit number, not its value. The
    // point must stay alive until leave_carried reads it.
    w.hold = reinterpret_cast<const Vec3f*>(static_cast<uintptr_t>(act_get<uint64_t>(d, 32)));
    std::memcpy(p->action_work, &w, sizeof w);
    p->actor.world.pos.x = point.x;
    p->actor.world.pos.z = point.z;
    // The facing is zero during the carry; the requested one is kept in the work and applied on
    // leaving.
    p->actor.shape_angle.y = p->actor.world.angle.y = 0;
    m_player_anime_set_pair(p, play, 98, 98, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0);
    m_player_change_action(p, play);
}

void main_carried(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    float before = 0.0f;
    m_player_anime_carried_step(p, play, &before);
    PlayerCarriedHold w;
    // The work is copied after the animation step, so the tests below see the state as it stands
    // after that step.
    std::memcpy(&w, p->action_work, sizeof w);
    // An unchanged frame means the animation stood still, and effect 30 is removed.
    if (m_player_anime_frame_is(p, before))
        player_neighbours.effect_kill(30, 0);
    else if (w.step.next == 0)
        act_put<int32_t>(p->action_work, offsetof(PlayerCarriedHold, step.started), 1);
    m_player_turn_smoothing(p);
    m_player_face_step(p, false);
    if (w.end != 0) {
        m_player_lower_priority(p);
        m_player_request_carried_end(play, 19);
    }
}

// The hold point is read at this moment, so the player is set down where it is now, not where it
// was when the carry began. With a null pointer the position stays.
void leave_carried(PlayerActor* p, PlayState*) {
    PlayerCarriedHold w;
    std::memcpy(&w, p->action_work, sizeof w);
    if (w.hold != nullptr) p->actor.world.pos = *w.hold;
    p->actor.shape_angle.y = p->actor.world.angle.y = static_cast<int16_t>(w.facing);
    // Removed here as well, because the carry can end while the animation is still moving.
    player_neighbours.effect_kill(30, 0);
}

// Called after the action change and again on each frame after turn smoothing, so that this face
// holds for the whole action.
void carried_end_face(PlayerActor* p) {
    m_player_set_eye_texture(p, 4);
    m_player_set_mouth_texture(p, 4);
}

void setup_carried_end(PlayerActor* p, PlayState* play) {
    m_player_anime_set_pair(p, play, 97, 97, 1.0f, 1.0f, 0.5f, 0.0f, 0, 0);
    m_player_change_action(p, play);
    carried_end_face(p);
}

void main_carried_end(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    m_player_apply_place_override(p, play);
    float before = 0.0f;
    m_player_anime_step(p, &before);
    // Sound and effect belong to frame 10. The first test drops frames in which the animation did
    // not advance, so a standstill at that frame does not set them off again.
    if (!m_player_anime_frame_is(p, before) && m_player_anime_frame_passed(&p->anime_main.frame, 10.0f)) {
        m_player_sound_344_346(p);
        player_neighbours.effect_make(1, &p->head_position, 2, p->actor.shape_angle.y, play, -1, 0, 0);
    }
    m_player_turn_smoothing(p);
    carried_end_face(p);
    // Collider and ground check are called directly, as this action does not go through
    // act_after_anime.
    m_player_collider_update(p, play);
    m_player_bg_check_for_action(p);
}

// ---- Boat ride (112 to 117) --------------------------------------------------------------------
void setup_board(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 12);
    m_player_sun_counter_reset(p);
    act_path_setup(p, play, 134, -5.0f, &point, facing, 5.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

void main_board(PlayerActor* p, PlayState* play) { act_path_then(p, play, 113, 19); }

// After boarding, the facing is turned back a quarter turn, and the cast wraps the result: -20000
// becomes -36384 and then 29152. The hidden shadow comes back in leave_step_ashore.
void leave_board(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shape_angle.y = static_cast<int16_t>(p->actor.shape_angle.y - 16384);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    p->actor.shadow_size_scale = 0.0f;
}

// Work: s16 roll angle at 0, eased toward the boat's ride angle.
void setup_sit_boat(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 135, -5.0f, false);
    act_put<int16_t>(p->action_work, 0, 0);
    m_player_change_action(p, play);
}

// The boat's forced place is eased into instead of taken at once; its angles are taken.
void move_sit_boat(PlayerActor* p, PlayState* play) {
    const PlayerPlaceOverride& o = p->place_override;
    // All three bits of 0x0E must be set; a place with only some of them is left untouched, and so
    // is its mask.
    if ((o.mask & 0x0E) == 0x0E) {
        Vec3f& pos = p->actor.world.pos;
        math_ease_f32(&pos.x, o.position.x, 0.5527864f, 0.2f, 0.15f);
        math_ease_f32(&pos.y, o.position.y, 0.5527864f, 0.2f, 0.15f);
        math_ease_f32(&pos.z, o.position.z, 0.5527864f, 0.2f, 0.15f);
        // The angles are fetched before the mask is cleared, since the clearing marks the forced
        // place as used.
        p->service_table.forced_placement(play, nullptr, &p->actor.world.angle);
        p->service_table.forced_placement(play, nullptr, &p->actor.shape_angle);
        p->place_override.mask = 0;
    }
    auto roll = act_get<int16_t>(p->action_work, 0);
    // The roll lives in the work between frames, so it approaches the ride angle gradually from
    // the zero set in setup_sit_boat.
    math_ease_angle(&roll, p->ride_angle, 0.5527864f, 150, 100);
    act_put(p->action_work, 0, roll);
}

void main_sit_boat(PlayerActor* p, PlayState* play) {
    move_sit_boat(p, play);
    // The pose does not repeat; its end starts the ride, which needs no request data.
    if (act_plain_frame(p, play)) {
        m_player_lower_priority(p);
        act_request(play, 114, 19, nullptr, 0);
    }
}

void setup_ride(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 136, -5.0f);
    m_player_change_action(p, play);
}

// The boat's speed while the director record holds the island transfer (kind 4), else none: the
// margin is 0.9 times it, or 0.9 x 0.625.
float ride_boat_speed(void) {
    const DirectorRecord* r = service_table_pointers().director_35;
    // The kind has to be tested before the cast below, because the actor pointer is read as an
    // island transfer actor. A missing record or actor also gives the default.
    if (r == nullptr || r->kind != kIslandTransferDirectorKind || r->actor == nullptr) return 0.625f;
    return reinterpret_cast<const island_transfer_actor*>(r->actor)->boat_speed;
}

void main_ride(PlayerActor* p, PlayState* play) {
    // Here the boat's place is taken directly, while move_sit_boat eased the player into it.
    m_player_apply_place_override(p, play);
    m_player_anime_step(p, nullptr);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    // The boat may carry the player into another block: the field follows at once.
    int32_t column, row;
    // The block is compared only if the conversion succeeded, since column and row have no value
    // otherwise. The field is updated only when the block really changes.
    if (field_pos_to_block(&column, &row, &p->actor.world.pos) &&
        (column != play->player_block_x || row != play->player_block_z))
        field_set_actor_block(play, &p->actor.world.pos, 1);
    const float speed = ride_boat_speed();
    // Adding 0x8000 turns the direction by half a turn, so a facing of -16384 gives 16384. With
    // the default speed the margin is 0.9 x 0.625 = 0.5625.
    m_player_queue_scene_walk(p, static_cast<int16_t>(p->actor.shape_angle.y + 0x8000), 0.9f * speed);
}

// ---- House scene (87, 88) ----------------------------------------------------------------------
// Request: point, s16 facing at 12.
void setup_house_path(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 12);
    // Both house actions share this setup: 87 plays animation 105, 88 plays 156.
    act_path_setup(p, play, p->requested_action == 87 ? 105 : 156, -5.0f, &point, facing, 5.0f,
                   kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

void main_house_enter(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    // The end of the path becomes the home position first, because the following request is given
    // a pointer to it.
    p->actor.home.pos = p->actor.world.pos;
    m_player_request_house_scene(play, &p->actor.home.pos, static_cast<uint16_t>(p->actor.shape_angle.y), 19);
}

// The camera request is reset: its priority cleared, then the camera mode value 0 asked for.
void leave_house_scene(PlayerActor* p, PlayState* play) {
    act_path_end(p);
    camera_set_request_priority(play, 0);
    camera_request_mode(play, 0, 9);
}

void main_house_scene(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_talk(play, 0, nullptr, 19);
}

// ---- Leaving the boat (116, 117) ---------------------------------------------------------------
// Request and work: point, u16 facing value at 12.
void setup_leave_boat(PlayerActor* p, PlayState* play) {
    std::memcpy(p->action_work, p->request_data.bytes, 16);
    // The copy above takes 16 bytes, but point and facing fill only 14; the last two are zeroed.
    act_put<int16_t>(p->action_work, 14, 0);
    act_pose(p, play, 137, -18.0f, false);
    // The path starts with the player's own position and facing as its target, so the point from
    // the request plays no part until action 117.
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 18.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
    m_player_change_action(p, play);
}

void main_leave_boat(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    // Passes on exactly the 12-byte point and the 2-byte facing, in the layout setup_step_ashore
    // reads.
    act_request(play, 117, 19, p->action_work, 14);
}

void setup_step_ashore(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto value = act_get<int16_t>(p->request_data.bytes, 12);
    const float s = angle_sin_f32(value), c = angle_cos_f32(value);
    // Shifts the point 45 back along the given angle, 2 sideways and 18 down. For angle 0 the
    // target is x + 2, z - 45; for a quarter turn, 16384, it is x - 45, z - 2. The angle serves
    // this shift only: the path itself keeps the player's present facing.
    const Vec3f target = {point.x - 45.0f * s + 2.0f * c, point.y - 18.0f, point.z - 45.0f * c - 2.0f * s};
    act_pose(p, play, 138, -5.0f, false);
    act_path_start(p, &target, p->actor.shape_angle.y, 5.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
    m_player_change_action(p, play);
}

void main_step_ashore(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_talk(play, 0, nullptr, 19);
}

// Ends the boat sequence by restoring the shadow that leave_board had hidden.
void leave_step_ashore(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shadow_size_scale = 1.0f;
}

} // namespace

// Rows hold the action number, setup, main and leave. Actions 2 and 18 are identical, and 81 has
// no setup because it keeps the current pose.
void m_player_act_scene_install(void) {
    act_install({
        {2, &setup_scene_hold, &main_scene_hold, nullptr},
        {18, &setup_scene_hold, &main_scene_hold, nullptr},
        {79, &setup_demo_wait, &main_demo_wait, nullptr},
        {81, nullptr, &main_freeze, nullptr},
        {82, &setup_stand_still, &main_stand_still, nullptr},
        {75, &setup_demo_walk, &main_demo_walk, nullptr},
        {76, &setup_go_to_spot, &main_go_to_spot, &act_leave_path},
        {77, &setup_spot_wait, &main_scene_hold, nullptr},
        {112, &setup_board, &main_board, &leave_board},
        {113, &setup_sit_boat, &main_sit_boat, nullptr},
        {114, &setup_ride, &main_ride, nullptr},
        {84, &setup_carried, &main_carried, &leave_carried},
        {85, &setup_carried_end, &main_carried_end, nullptr},
        {87, &setup_house_path, &main_house_enter, &act_leave_path},
        {88, &setup_house_path, &main_house_scene, &leave_house_scene},
        {116, &setup_leave_boat, &main_leave_boat, &act_leave_path},
        {117, &setup_step_ashore, &main_step_ashore, &leave_step_ashore},
    });
}
