// Mishaps and small objects: the pitfall with its struggle, the bee sting, the insect bite, the
// mailbox, the lighthouse switch and pushing a snowball.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// The common way out of a mishap. The priority of the running action is lowered first, because the
// stand is asked for at 1 and would otherwise lose to the high priority at which the mishap was
// started.
void to_stand(PlayerActor* p, PlayState* play) {
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// ---- Pitfall (92-95) -------------------------------------------------------------------------
void setup_drop(PlayerActor* p, PlayState* play) {
    // The point is the pit's centre on the ground, as act_pitfall_check sends it.
    const Vec3f pit = act_get<Vec3f>(p->request_data.bytes, 0);
    act_pose(p, play, 113, -5.0f, false);
    // The root moves in height as well as over the ground, so the animation itself carries the
    // player down into the pit.
    act_path_start(p, &pit, p->actor.shape_angle.y, 5.0f, kRootMoveXZ | kRootMoveY);
    m_player_change_action(p, play);
}

// The pitfall runs as a chain: 92 goes to 93 and 93 to 94 when their paths end, and 94 to 95 by
// the player's struggle. The requests are made at 26, 28, 28 and 29, so no step is weaker than the
// one it replaces.
void main_drop(PlayerActor* p, PlayState* play) { act_path_then(p, play, 93, 28); }

void leave_drop(PlayerActor* p, PlayState*) {
    act_path_end(p);
    // No handle was kept for effect 30, so it is ended by its number with 0 as the handle.
    player_neighbours.effect_kill(30, 0);
}

// The pit's animations by the tool the action shows: an open umbrella has its own.
int32_t pit_animation(PlayerActor* p, bool stuck) {
    // This is called from setups, where requested_action already names the new action; the tool
    // kind must be the one shown in that action.
    return m_player_pitfall_anime(stuck, m_player_tool_kind(p, p->requested_action));
}

void setup_stuck(PlayerActor* p, PlayState* play) {
    act_pose(p, play, pit_animation(p, true), -5.0f, false);
    activity_count(8192);
    // The path's goal is the player's own position, so the pose plays on the spot. Height is left
    // out of the root movement here, unlike in the drop before and the climb after.
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 5.0f, kRootMoveXZ);
    m_player_change_action(p, play);
}

void main_stuck(PlayerActor* p, PlayState* play) { act_path_then(p, play, 94, 28); }

// Work: the mash step's record (accumulator, level), f32 animation speed at 8.
void setup_struggle(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, 0.0f);
    act_put(p->action_work, 4, 0.0f);
    // The mash step finds its record in these three slots, so they must hold their start values
    // before the first frame. The animation starts at 0.5, and main_struggle leaves the rest to
    // that step.
    act_put(p->action_work, 8, 0.5f);
    act_pose(p, play, 114, -5.0f);
    p->head_effect = 31;
    m_player_change_action(p, play);
}

// Does the usual frame by hand because the mash step takes the place of the plain animation step.
// The action has no time limit: it ends when that step reports success, and 95 then needs no
// request data.
void main_struggle(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    const bool done = m_player_anime_mash_step(p, play);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    if (done) act_request(play, 95, 29, nullptr, 0);
}

void leave_struggle(PlayerActor*, PlayState*) { player_neighbours.effect_kill(30, 0); }

void setup_climb_out(PlayerActor* p, PlayState* play) {
    act_pose(p, play, pit_animation(p, false), -5.0f, false);
    player_act_neighbours.hole_at_player(&p->actor.world.pos);
    // Height is part of the root movement again, so the animation can lift the player out of the
    // pit.
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 5.0f, kRootMoveXZ | kRootMoveY);
    m_player_change_action(p, play);
}

void main_climb_out(PlayerActor* p, PlayState* play) {
    if (act_path_frame(p, play)) to_stand(p, play);
}

// ---- Sting (96, 97) --------------------------------------------------------------------------
void setup_stung(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, 0.0f);
    act_pose(p, play, 119, -5.0f, false);
    bgm_start_kind2(360);
    // The bee music is stopped only if it is on, and its mark is cleared along with it so that the
    // stop is not asked for twice.
    if (p->bee_music_on) {
        p->bee_music_on = 0;
        bgm_stop_kind4(67, 0);
    }
    m_player_change_action(p, play);
}

void main_stung(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    // t is the time before this frame; the turn below uses it, while the change to 97 uses the
    // advanced time. With a frame factor of 1 the turn begins in the frame where t is 95, and 97
    // is requested when the time reaches 253, since 252 itself is not enough.
    const float t = act_get<float>(p->action_work, 0);
    if (t > 94.0f) {
        // 32768 does not fit in 16 bits signed and becomes -32768, half a turn from angle 0. The
        // goal is fixed, whatever direction the player was stung in.
        math_ease_angle(&p->actor.shape_angle.y, static_cast<int16_t>(32768), kActTurnFraction, 2500, 50);
        p->actor.world.angle.y = p->actor.shape_angle.y;
    }
    // The sting's animation goes on to its second part once it has ended.
    if (act_plain_frame(p, play) && p->anime_main_index == 119) act_pose(p, play, 120, -5.0f, false);
    const float now = t + act_frame_factor();
    act_put(p->action_work, 0, now);
    if (now > 252.0f) act_request(play, 97, 26, nullptr, 0);
}

// Work of 97 and 108: f32 talk timer at 0, talk state at 4, value of 108 at 8.
void setup_rise(PlayerActor* p, PlayState* play) {
    // 12 bytes clear the talk timer, the talk state and the slot at 8, so the talk starts from its
    // beginning.
    std::memset(p->action_work, 0, 12);
    act_pose(p, play, 121, -5.0f, false);
    // Only the angle is taken from the root here; the position stays where the player was stung.
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 5.0f, kRootMoveAngle);
    m_player_change_action(p, play);
}

void main_rise(PlayerActor* p, PlayState* play) {
    const bool end = act_path_frame(p, play);
    // The talk is stepped in every frame, also while the animation still runs. Written inside the
    // condition below, after the end test, it would stand still until the animation was over.
    const bool talking = act_player_talk(p, &m_player_talk_start_stung, 4) != 0;
    if (end && !talking) to_stand(p, play);
}

void leave_rise(PlayerActor* p, PlayState*) {
    act_path_end(p);
    // The music stop belongs to leaving, so it also happens when another action cuts 97 short. 96
    // has no leave handler of its own.
    bgm_stop_kind3(68, 360);
}

// ---- Insect bite (107, 108) ------------------------------------------------------------------
void setup_hit_start(PlayerActor* p, PlayState* play) {
    // The pointer is only carried along: main_hit_start passes it on to 108 once the first
    // animation has ended.
    act_put(p->action_work, 0, act_get<void*>(p->request_data.bytes, 0));
    act_pose_split(p, play, 132, -5.0f, 2);
    m_player_change_action(p, play);
}

void main_hit_start(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    if (!act_plain_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_hit_end(play, act_get<void*>(p->action_work, 0), 26);
}

void setup_hit_end(PlayerActor* p, PlayState* play) {
    std::memset(p->action_work, 0, 12);
    // Must come after the clearing, which covers bytes 0 to 11 and would wipe this value at 8.
    act_put(p->action_work, 8, act_get<int32_t>(p->request_data.bytes, 0));
    act_pose_split(p, play, 133, -5.0f, 2);
    m_player_change_action(p, play);
    m_player_set_eye_texture(p, 4);
    m_player_set_mouth_texture(p, 4);
}

// The steps of the frame are written out and the result of the animation step is not used: the
// talk alone decides how long 108 lasts. The player stands up in the first frame in which the talk
// returns 0.
void main_hit_end(PlayerActor* p, PlayState* play) {
    m_player_move_face_front(&p->actor);
    m_player_apply_place_override(p, play);
    m_player_anime_step(p, nullptr);
    m_player_turn_smoothing(p);
    m_player_collider_update(p, play);
    m_player_bg_check_for_action(p);
    if (act_player_talk(p, &m_player_talk_start_hit, 4) == 0) to_stand(p, play);
}

void leave_hit_end(PlayerActor*, PlayState*) { bgm_stop_kind3(68, 360); }

// ---- Mailbox (90, 91) and the lighthouse switch (110) ----------------------------------------
void setup_open_mailbox(PlayerActor* p, PlayState* play) {
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 0);
    const auto facing = act_get<int16_t>(p->request_data.bytes, 12);
    act_path_setup(p, play, 84, -8.0f, &point, facing, 8.0f, kRootMoveXZAngle);
}

// The end of the path is ignored on purpose of the flow: the player stays in 90 until some other
// request, such as the closing in 91, takes over.
void main_open_mailbox(PlayerActor* p, PlayState* play) { act_path_frame(p, play); }

void setup_close_mailbox(PlayerActor* p, PlayState* play) {
    // These are the values for a plain pose; m_player_pose_by_held_item gets both by address and
    // can replace them to suit what the hand holds.
    int32_t part = 84, split = 0;
    m_player_pose_by_held_item(p, 84, -5.0f, &part, &split);
    // Closing is the opening animation 84 run backward, so the frame numbers fall during this
    // action. The limits in main_close_mailbox are to be read in that direction.
    m_player_anime_set_pair_reverse(p, play, 84, part, 0.5f, -5.0f, 0, split);
    m_player_change_action(p, play);
}

void main_close_mailbox(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    m_player_apply_place_override(p, play);
    const bool end = m_player_anime_step(p, nullptr);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    const FrameControl& fc = p->anime_main.frame;
    if (end) {
        to_stand(p, play);
        return;
    }
    // On the way down 16.5 is passed before 16.0 is reached. The priority is therefore already
    // lowered when the stick is first looked at, and the walk, asked for at 1, has a chance to be
    // accepted.
    if (m_player_anime_frame_passed(&fc, 16.5f)) {
        m_player_lower_priority(p);
        m_player_set_action_flag(p, 1);
    }
    if (fc.current <= 16.0f && act_stick_pushed(play)) m_player_request_walk(play, nullptr, -5.0f, 0, 1);
}

void setup_press_switch(PlayerActor* p, PlayState* play) {
    // The facing comes first and the point at 4, the reverse of the mailbox request, which has the
    // point at 0 and the facing at 12.
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 4);
    act_path_setup(p, play, 143, 9.0f, &point, facing, 9.0f, kRootMoveXZAngle);
}

void main_press_switch(PlayerActor* p, PlayState* play) {
    if (act_path_frame(p, play)) to_stand(p, play);
}

// ---- Snowball (102) --------------------------------------------------------------------------
void setup_push_snowball(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, act_get<Actor*>(p->request_data.bytes, 0));
    // A zero at 8 starts a new push with a clean flag. Otherwise the flag keeps its value, and if
    // it is set, main_push_snowball asks for the stand in the first frame.
    if (act_get<int32_t>(p->request_data.bytes, 8) == 0) p->snowball_flag = 0;
    act_pose(p, play, 122, -5.0f, true, 0.0f);
    m_player_change_action(p, play);
}

void main_push_snowball(PlayerActor* p, PlayState* play) {
    m_player_apply_place_override(p, play);
    // The frame before the step is kept for the cue step, which needs both ends to find the cues
    // that were passed in between.
    float before;
    m_player_anime_step(p, &before);
    m_player_cue_step(p, play, before);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    // A fall into a pit ends the frame here, so that no stand is requested beside it.
    if (act_pitfall_check(p, play)) return;
    if (p->snowball_flag) m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

} // namespace

// Returns 1 only when the fall was accepted, and the callers then skip the rest of their frame.
// The tests go from cheap to costly, and each failure leaves the pitfall and the player untouched.
// Only the actions listed here can fall in; a new free action must be added to the list and must
// also call this function.
int32_t act_pitfall_check(PlayerActor* p, PlayState* play) {
    switch (p->action) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 41:
    case 42:
    case 43:
    case 102: break;
    default: return 0;
    }
    if (!player_act_neighbours.pitfall_offered()) return 0;
    int32_t column, row, ux, uz;
    if (!field_pos_to_block_and_unit(&column, &row, &ux, &uz, &p->actor.world.pos)) return 0;
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return 0;
    // A block holds 16 by 16 units stored row by row along z. Unit x 3, z 2 is entry 2 * 16 + 3 =
    // 35.
    const uint16_t item = items[uz * 16 + ux];
    // Both ends count: 42 and 66 are pitfall items, 41 and 67 are not.
    if (item < 42 || item > 66) return 0;
    // A unit is 40 wide and a block 16 * 40 = 640; the 20 leads to the middle of the unit. Column
    // 1 with unit 3 gives x = 640 + 120 + 20 = 780.
    Vec3f centre = {640.0f * static_cast<float>(column) + 40.0f * static_cast<float>(ux) + 20.0f, 0.0f,
                    640.0f * static_cast<float>(row) + 40.0f * static_cast<float>(uz) + 20.0f};
    const float dx = centre.x - p->actor.world.pos.x, dz = centre.z - p->actor.world.pos.z;
    // 361 is 19 squared, so the pit is a circle just inside its unit and the corners are firm.
    // Offsets of 10 and 15 give 325 and the player falls; 15 and 15 give 450 and it does not.
    if (dx * dx + dz * dz > 361.0f) return 0;
    // The height is looked up after the distance test, which is flat and needs no y.
    centre.y = m_collision_bg_ground_height_at(&centre);
    // The request comes before the pitfall is started. If a stronger request wins, the pit stays
    // closed and can be tried again in a later frame.
    if (!act_request(play, 92, 26, &centre, sizeof centre)) return 0;
    player_act_neighbours.pitfall_start(item, &centre);
    p->item_effect_position = centre;
    p->item_effect_pending = 1;
    return 1;
}

// The path actions 93, 95, 90 and 110 share act_leave_path; 92 and 97 have leave functions of
// their own because they must end an effect or music as well as the path.
void m_player_act_mishap_install(void) {
    act_install({
        {92, &setup_drop, &main_drop, &leave_drop},
        {93, &setup_stuck, &main_stuck, &act_leave_path},
        {94, &setup_struggle, &main_struggle, &leave_struggle},
        {95, &setup_climb_out, &main_climb_out, &act_leave_path},
        {96, &setup_stung, &main_stung, nullptr},
        {97, &setup_rise, &main_rise, &leave_rise},
        {107, &setup_hit_start, &main_hit_start, nullptr},
        {108, &setup_hit_end, &main_hit_end, &leave_hit_end},
        {90, &setup_open_mailbox, &main_open_mailbox, &act_leave_path},
        {91, &setup_close_mailbox, &main_close_mailbox, nullptr},
        {110, &setup_press_switch, &main_press_switch, &act_leave_path},
        {102, &setup_push_snowball, &main_push_snowball, nullptr},
    });
}
