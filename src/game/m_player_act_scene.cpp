// Actions of scenes run by other actors: the stand-still forms, the scene walk, the moves to a
// spot and the boat ride.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/later_parts.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/play.h"

namespace {

// ---- Stand-still forms (2, 18, 79, 81, 82) ---------------------------------------------------
void setup_hold(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

void main_hold(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
}

void setup_demo_wait(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    p->actor.speed = 0.0f;
    m_player_change_action(p, play);
}

void main_demo_wait(PlayerActor* p, PlayState* play) {
    m_player_move_stop(&p->actor, false);
    if (demo_board_get(0, 5) != 0) {
        const auto angle = static_cast<int16_t>(demo_board_get(0, 6));
        if (math_ease_angle(&p->actor.shape_angle.y, angle, kActTurnFraction, 2500, 50) == 0) demo_board_set(0, 5, 0);
        p->actor.world.angle.y = p->actor.shape_angle.y;
    }
    act_plain_frame(p, play);
}

void main_freeze(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    act_tilt_recover(p);
}

void setup_stand_still(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, 0.0f);
    m_player_change_action(p, play);
}

void main_stand_still(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    m_player_anime_play(p);
    act_tilt_recover(p);
    act_after_anime(p, play);
}

// ---- Scene walk (75) -------------------------------------------------------------------------
// Request: f32 x, f32 z, f32 ratio, i32 value.
void setup_demo_walk(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const float x = act_get<float>(d, 0), z = act_get<float>(d, 4), ratio = act_get<float>(d, 8);
    const int32_t value = act_get<int32_t>(d, 12);
    player_lib_set_demo_position(x, z, ratio);
    player_lib_set_board_8(static_cast<uint16_t>(value));
    player_lib_set_board_9(0);
    const float dx = x - p->actor.world.pos.x, dz = z - p->actor.world.pos.z;
    const bool far = dx * dx + dz * dz >= 100.0f * 100.0f || value != 0;
    act_pose(p, play, far ? 1 : 0, -5.0f);
    m_player_change_action(p, play);
}

void main_demo_walk(PlayerActor* p, PlayState* play) {
    float g = 1.0f;
    const bool reached = m_player_move_to_point(p, play, &g);
    m_player_apply_place_override(p, play);
    if (p->anime_main_index == 0)
        m_player_anime_step(p, nullptr);
    else
        m_player_anime_walk_step(p, g, nullptr);
    act_running_lean(p);
    act_after_anime(p, play);
    if (!reached) {
        m_player_queue_demo_walk(p);
        return;
    }
    player_lib_set_board_9(1);
    if (player_lib_board_8() == 0) {
        m_player_request_talk(play, 0, nullptr, 19);
        if (demo_board_get(0, 1) == 1) demo_board_set(0, 1, 0);
    }
}

// ---- Move to a spot (76, 77) -----------------------------------------------------------------
// Request: s16 facing, point at 4.
void setup_go_to_spot(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 4);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    act_path_setup(p, play, 42, -5.0f, &point, facing, 5.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

void main_go_to_spot(PlayerActor* p, PlayState* play) { act_path_then(p, play, 77, 19); }

void setup_spot_wait(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 76, -5.0f);
    m_player_change_action(p, play);
}

// ---- Boat ride (112 to 117) --------------------------------------------------------------------
void setup_board(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 12);
    act_path_setup(p, play, 134, -5.0f, &point, facing, 5.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

void main_board(PlayerActor* p, PlayState* play) { act_path_then(p, play, 113, 19); }

void leave_board(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shape_angle.y = static_cast<int16_t>(p->actor.shape_angle.y - 16384);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    p->actor.shadow_size_scale = 0.0f;
}

void setup_sit_boat(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 135, -5.0f, false);
    m_player_change_action(p, play);
}

void main_sit_boat(PlayerActor* p, PlayState* play) {
    if (act_plain_frame(p, play)) {
        m_player_lower_priority(p);
        act_request(play, 114, 19, nullptr, 0);
    }
}

void setup_ride(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 136, -5.0f);
    m_player_change_action(p, play);
}

// The boat's speed while its service is in state 4, else none: the margin is 0.9 times it, or
// 0.9 x 0.625.
float (*ride_boat_speed)() = nullptr;

void main_ride(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    m_player_anime_step(p, nullptr);
    act_tilt_recover(p);
    act_after_anime(p, play);
    const float speed = ride_boat_speed != nullptr ? ride_boat_speed() : 0.625f;
    m_player_queue_scene_walk(p, static_cast<int16_t>(p->actor.shape_angle.y + 0x8000), 0.9f * speed);
}

// ---- House scene (87, 88) ----------------------------------------------------------------------
// Request: point, s16 facing at 12.
void setup_house_path(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 12);
    act_path_setup(p, play, p->requested_action == 87 ? 105 : 156, -5.0f, &point, facing, 5.0f,
                   kRootMoveXZ | kRootMoveY | kRootMoveAngle);
}

void main_house_enter(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    p->actor.home.pos = p->actor.world.pos;
    m_player_request_house_scene(play, &p->actor.home.pos, static_cast<uint16_t>(p->actor.shape_angle.y), 19);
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
    act_put<int16_t>(p->action_work, 14, 0);
    act_pose(p, play, 137, -18.0f, false);
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 18.0f, kRootMoveXZ | kRootMoveY | kRootMoveAngle);
    m_player_change_action(p, play);
}

void main_leave_boat(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    act_request(play, 117, 19, p->action_work, 14);
}

void setup_step_ashore(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto value = act_get<int16_t>(p->request_data.bytes, 12);
    const float s = angle_sin_f32(value), c = angle_cos_f32(value);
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

void leave_step_ashore(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shadow_size_scale = 1.0f;
}

} // namespace

void m_player_act_scene_install(void) {
    act_install({
        {2, &setup_hold, &main_hold, nullptr},
        {18, &setup_hold, &main_hold, nullptr},
        {79, &setup_demo_wait, &main_demo_wait, nullptr},
        {81, nullptr, &main_freeze, nullptr},
        {82, &setup_stand_still, &main_stand_still, nullptr},
        {75, &setup_demo_walk, &main_demo_walk, nullptr},
        {76, &setup_go_to_spot, &main_go_to_spot, &act_leave_path},
        {77, &setup_spot_wait, &main_hold, nullptr},
        {112, &setup_board, &main_board, &leave_board},
        {113, &setup_sit_boat, &main_sit_boat, nullptr},
        {114, &setup_ride, &main_ride, nullptr},
        {87, &setup_house_path, &main_house_enter, &act_leave_path},
        {88, &setup_house_path, &main_house_scene, &act_leave_path},
        {116, &setup_leave_boat, &main_leave_boat, &act_leave_path},
        {117, &setup_step_ashore, &main_step_ashore, &leave_step_ashore},
    });
}
