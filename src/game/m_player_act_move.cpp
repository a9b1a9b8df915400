// Standing, walking, running and dashing under the stick, the mishaps of fast running (trip,
// get up, skid turn), falling and the timed standing pauses.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/module_entry_points.h"
#include "game/m_player_item.h"
#include "game/m_player_sound.h"
#include "game/m_island.h"
#include "game/m_player_check.h"
#include "game/m_lib.h"
#include "game/play.h"

namespace {

// Both limits are compared with the g x v that gait_frame returns, not with the bare speed. Walk,
// run and dash use the same numbers in both directions, so the gaits meet without a gap or an
// overlap.
constexpr float kRunFrom = 3.525f;
constexpr float kDashFrom = 4.875f;
// In units of 65536 to the full circle, 18203 is about 100 degrees: the stick must point more than
// sideways to start a skid.
constexpr int32_t kSharpTurn = 18203;

// ---- Timed stands (1, 4, 5, 6) ---------------------------------------------------------------
void setup_intro(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 0, -5.0f);
    act_put(p->action_work, 0, 0.0f);
    m_player_change_action(p, play);
}

void main_intro(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    // The stand is asked for with a blend of 0, since both actions show animation 0.
    if (act_count(p, 0) >= 4.0f) m_player_request_stand(play, 0.0f, 0.0f, 0, 1);
}

// Work: elapsed, duration, next action.
void setup_timed(PlayerActor* p, PlayState* play) {
    const int32_t next = act_get<int32_t>(p->request_data.bytes, 0);
    const float duration = act_get<float>(p->request_data.bytes, 4);
    // Action 4 has a fixed blend and its request is not read at 8. For 5 and 6 the sign is
    // dropped, so 5 and -5 both give -5.
    const float blend = p->requested_action == 4 ? -5.0f : -std::fabs(act_get<float>(p->request_data.bytes, 8));
    act_pose(p, play, 0, blend);
    act_put(p->action_work, 0, 0.0f);
    act_put(p->action_work, 4, duration);
    act_put(p->action_work, 8, next);
    m_player_change_action(p, play);
}

// Serves 4, 5 and 6. The brake and the animation go on during the wait, and the next action is
// asked for in each frame from the duration onward until a request is accepted.
void main_timed(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    act_count(p, 0);
    const float t = act_get<float>(p->action_work, 0);
    if (t < act_get<float>(p->action_work, 4)) return;
    const int32_t next = act_get<int32_t>(p->action_work, 8);
    // 5 does not carry out its next action itself but passes it to 6 for a further count of 3.
    // With a duration of 20 and next 74, the talk comes after 20 in action 5 and 3 more in action
    // 6.
    if (p->action == 5)
        act_request_timed(play, 6, next, 3.0f, -5.0f, 1);
    else if (next == 74)
        m_player_request_talk(play, 0, nullptr, 19);
    else
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// ---- Stand (7) -------------------------------------------------------------------------------
void setup_stand(PlayerActor* p, PlayState* play) {
    const float blend = act_get<float>(p->request_data.bytes, 0);
    const uint32_t flags = act_get<uint32_t>(p->request_data.bytes, 8);
    int32_t fresh = 0;
    // Flag 4 lets a waiting gesture survive the change to this stand. Without it the delay and the
    // next gesture are reset, and the 1 in the work tells the first frame that the record starts
    // anew.
    if (!(flags & 4)) {
        p->gesture_delay = 0.0f;
        p->gesture_next = -1;
        fresh = 1;
    }
    act_pose(p, play, 0, blend);
    act_put(p->action_work, 0, fresh);
    m_player_change_action(p, play);
    if (flags & 1) act_tool_effect(p, play);
    // Standing free, a player who came out of a door has taken its place in the scene.
    common_data.rt.door_arrival = 0;
}

// The checks that every free action runs first.
bool falls(PlayerActor* p, PlayState* play) {
    // The callers stop their frame on true, so that no tool or gait request is made in the same
    // frame as the fall. The 1 before the priority makes setup_fall clear the vertical speed.
    if (act_on_ground(p)) return false;
    act_request_fall(play, -5.0f, 1, 1);
    return true;
}

// The tool checks of the free actions in their order (each asks at its own priority; the
// request arbitration keeps the strongest): axe, net (the dash readies its own form), rod,
// shovel, umbrella, toy and the tree shake.
void tool_checks(PlayState* play, bool dash) {
    m_player_axe_use(play, 4);
    if (m_player_net_button(play)) {
        if (dash)
            m_player_request_ready_net_dash(play, 4);
        else
            m_player_request_ready_net(play, 4);
    }
    if (m_player_rod_button(play)) m_player_request_ready_rod(play, 4);
    m_player_shovel_use(play, 4);
    m_player_umbrella_use(play, 4);
    m_player_toy_use(play, 1, 1, 4);
    m_player_shake_check(play);
}

void main_stand(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.23925f);
    act_plain_frame(p, play);
    m_player_record_gesture_input(p, play, act_get<int32_t>(p->action_work, 0));
    // The fresh mark holds for one frame only; left standing, it would be given to the gesture
    // record again in every frame.
    act_put(p->action_work, 0, 0);
    // The pitfall is tested before the loss of ground, and both before the tools: a player who
    // drops must not also begin to use something.
    if (act_pitfall_check(p, play)) return;
    if (falls(p, play)) return;
    tool_checks(play, false);
    // Flag 4 makes setup_walk begin the walk animation at frame 1, as the frame of the standing
    // animation has no meaning for it.
    if (act_stick_pushed(play)) m_player_request_walk(play, nullptr, -5.0f, 4, 1);
    m_player_pick_up_check(play);
    m_player_gesture_check(play, false);
}

// ---- Walk, run, dash (8, 9, 10) --------------------------------------------------------------
void setup_gait(PlayerActor* p, PlayState* play, int32_t animation, float blend, float start) {
    // Whatever sign the request gives, the blend is passed on as negative.
    act_pose_move(p, play, animation, -std::fabs(blend), start);
}

void setup_walk(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const uint32_t flags = act_get<uint32_t>(d, 16);
    // The position in the request counts only with flag 2; without it the player walks on from
    // where it is.
    if (flags & 2) p->actor.world.pos = act_get<Vec3f>(d, 0);
    // Without flag 4 the walk takes over the current frame, so a player slowing from a run keeps
    // its place in the step and the legs do not jump.
    setup_gait(p, play, 1, act_get<float>(d, 12), (flags & 4) ? 1.0f : p->anime_main.frame.current);
    m_player_change_action(p, play);
    if (flags & 1) act_tool_effect(p, play);
}

void setup_run_or_dash(PlayerActor* p, PlayState* play) {
    // 9 and 10 share this setup and differ in the animation alone: 3 for the run, 19 for the dash.
    // Both go on at the current frame for the same reason as the walk.
    setup_gait(p, play, p->requested_action == 9 ? 3 : 19, act_get<float>(p->request_data.bytes, 0),
               p->anime_main.frame.current);
    m_player_change_action(p, play);
    if (act_get<uint32_t>(p->request_data.bytes, 4) & 1) act_tool_effect(p, play);
}

// The input, animation and collision steps of the three gaits; answers g x v.
float gait_frame(PlayerActor* p, PlayState* play) {
    float g = 1.0f;
    // The stick step fills g, which then scales two things alike: the pace of the animation and
    // the value by which the callers choose their gait.
    m_player_move_stick_run(p, play, &g);
    m_player_apply_place_override(p, play);
    float before;
    // The frame before the step goes to the cue step, so that cues lying between the two frames
    // are found.
    m_player_anime_walk_step(p, g, &before);
    m_player_cue_step(p, play, before);
    act_running_lean(p);
    act_after_anime(p, play);
    return g * p->actor.speed;
}

// The frame is moved first and the checks follow on the new position. The area edge is handled
// before the fall test and so is not missed in a frame where the ground ends.
void main_walk(PlayerActor* p, PlayState* play) {
    const float gv = gait_frame(p, play);
    if (act_pitfall_check(p, play)) return;
    m_player_queue_area_edge_walk(p, play, 1);
    if (falls(p, play)) return;
    tool_checks(play, false);
    m_player_pick_up_check(play);
    // Standing needs both a speed of exactly 0 and a released stick. With the speed alone, a walk
    // just begun from rest would be ended before it could gain speed.
    if (gv >= kRunFrom)
        m_player_request_run(play, -5.0f, 0, 1);
    else if (p->actor.speed == 0.0f && !act_stick_pushed(play))
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

void main_run(PlayerActor* p, PlayState* play) {
    const float gv = gait_frame(p, play);
    if (act_pitfall_check(p, play)) return;
    m_player_queue_area_edge_walk(p, play, 1);
    if (falls(p, play)) return;
    tool_checks(play, false);
    m_player_pick_up_check(play);
    // A product of 4.0 lies between the limits and keeps the run. The run has no way of its own to
    // the stand; it slows into the walk first.
    if (gv < kRunFrom)
        m_player_request_walk(play, nullptr, -5.0f, 0, 1);
    else if (gv >= kDashFrom)
        m_player_request_dash(play, -5.0f, 0, 1);
}

// Tells whether the dash should end in a trip in this frame. The fixed conditions come first, so a
// random number is drawn only when a trip is possible at all.
bool trip_due(PlayerActor* p, PlayState* play) {
    (void)play;
    if (act_demo_playback()) return false;
    const uint8_t* record = common_data.rt.player_record;
    // The byte at 0x10A2 of the player's record must be 3; with any other value, or without a
    // record, the player does not trip.
    if (record == nullptr || record[0x10A2] != 3) return false;
    if (!m_player_flat_ahead(p)) return false;
    // With the division worked out, the speed must be at least 5.625, three quarters of 7.5.
    if (p->actor.speed / 7.5f < 0.75f) return false;
    // The draw is a whole number from 0 to 65535. 110 of these are multiples of 600, from 0 to
    // 65400, so the chance is about 1 in 596 for each frame that gets this far.
    const auto draw = static_cast<int32_t>(random_float01() * 65536.0f);
    return draw % 600 == 0;
}

void main_dash(PlayerActor* p, PlayState* play) {
    const float gv = gait_frame(p, play);
    if (act_pitfall_check(p, play)) return;
    m_player_queue_area_edge_walk(p, play, 1);
    if (falls(p, play)) return;
    tool_checks(play, true);
    m_player_pick_up_check(play);
    // The skid, the run and the trip are asked for independently at 3, 1 and 6. The arbitration
    // keeps the strongest, so a trip wins over a skid and a skid over slowing down, without any
    // else between them.
    if (m_player_stick_turn(p, play) > kSharpTurn) act_request_skid(play, m_player_stick_world_angle(play), 3);
    if (gv < kDashFrom) m_player_request_run(play, -5.0f, 0, 1);
    if (trip_due(p, play)) m_player_request_trip(play, 6);
}

void leave_walk(PlayerActor* p, PlayState*) {
    // A last step is heard only when the walk ends in a stand; the change to a run or another
    // action stays silent here.
    if (p->requested_action != 7) return;
    const float f = p->anime_main.frame.current;
    // The sound is played when the walk stops between frames 2 and 9 or after 10. Frame 5 gives a
    // step, frame 9.5 or frame 1 does not.
    if ((f > 2.0f && f < 9.0f) || f > 10.0f) m_player_step_sound_auto(p);
}

// ---- Trip, get up (11, 12) -------------------------------------------------------------------
void start_once(PlayerActor* p, PlayState* play, int32_t animation) {
    m_player_anime_set_pair(p, play, animation, animation, 1.0f, 1.0f, 0.5f, -5.0f, 0, 0);
}

void setup_trip(PlayerActor* p, PlayState* play) {
    // A negative kind means an empty hand: neither branch below then touches the item.
    const int32_t kind = m_player_tool_kind(p, 11);
    start_once(p, play, m_player_tool_trip_animation(kind, 11, 33));
    // The held tool's pose: a net plays its fall once, every other tool its idle animation.
    if (tool_is_net(kind)) {
        m_player_item_anime_set(p, kind, 10, 0.5f, -5.0f, -1.0f, 0);
        m_player_item_state_change(p, 5);
    } else if (kind >= 0) {
        m_player_item_anime_set(p, kind, player_lib_idle_item_anime(kind), 0.5f, -5.0f, -1.0f, 1);
        m_player_item_state_change(p, m_player_tool_item_state[kind]);
    }
    // Kept for the next action: setup_get_up takes the tool from here and does not ask for it
    // again.
    p->tool_kind_set = static_cast<int8_t>(kind);
    m_player_change_action(p, play);
    m_player_trip_puff(p, play, 0);
    activity_count(0x400000);
}

// The tilt eases to 0 by 1 - sqrt(1 - 1 / (17 - frame)) of the rest, at most 1820 a frame, below
// frame 17; after frame 16 the root would be of a negative number and the whole rest is taken,
// and from frame 17 the tilt is 0.
void trip_tilt(PlayerActor* p) {
    const float rest = 17.0f - p->anime_main.frame.current;
    if (rest <= 0.0f) {
        p->actor.shape_angle.x = 0;
        return;
    }
    // At frame 10 the rest is 7 and the fraction 1 - sqrt(6 / 7), about 0.07; at frame 1 it is
    // about 0.03. The share grows toward the end, so the tilt fades slowly and then closes.
    const float fraction = rest > 1.0f ? 1.0f - std::sqrt(1.0f - 1.0f / rest) : 1.0f;
    math_ease_angle(&p->actor.shape_angle.x, 0, fraction, 1820, 1);
}

void main_trip(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.175f);
    m_player_apply_place_override(p, play);
    float before;
    const bool end = m_player_anime_step(p, &before);
    m_player_cue_step(p, play, before);
    trip_tilt(p);
    act_after_anime(p, play);
    // Both are needed: a player still sliding after the animation stays down until the speed is
    // exactly 0. The tilt is 0 by then if the frame has reached 17.
    if (end && p->actor.speed == 0.0f) m_player_request_get_up(play, 21);
}

void setup_get_up(PlayerActor* p, PlayState* play) {
    // The kind that setup_trip stored decides all that follows, including the animation of getting
    // up.
    int32_t kind = p->tool_kind_set;
    int32_t balloon = -1;
    // The held tool first: a balloon flies off from the hand at the string's present sway, a net
    // plays its rise once, every other tool its idle animation.
    if (kind >= 55 && kind <= 62 && p->balloon_actor != nullptr) {
        balloon = player_lib_balloon_index(kind);
        // During a demo playback the player's record is left alone; otherwise the two bytes at
        // 0x4A4 are set to 0 as the balloon goes.
        if (!act_demo_playback() && common_data.rt.player_record != nullptr)
            act_put<uint16_t>(common_data.rt.player_record, 0x4A4, 0);
        const PlayerBalloon* b = m_player_balloon(p);
        // The string, the side sway and the bob add up to one tilt, so the freed balloon continues
        // from the angle it had in the hand.
        const RotAngles angles = {static_cast<int16_t>(b->string_angle + b->side_angle + b->bob_angle),
                                  p->actor.shape_angle.y, 0};
        player_act_neighbours.balloon_let_go(p->balloon_actor, balloon, &angles, b->swing_angle, &p->hand_position,
                                             p->item_anime.frame.current, 7.0f);
        // From here on the hand counts as empty: the animation is the one without a tool,
        // item_state becomes 0 and tool_kind_set -1. The index was saved before this for
        // main_get_up.
        kind = -1;
    } else if (tool_is_net(kind)) {
        m_player_item_anime_set(p, kind, 9, 0.5f, -5.0f, -1.0f, 0);
        m_player_item_state_change(p, 6);
    } else if (kind >= 0) {
        m_player_item_anime_set(p, kind, player_lib_idle_item_anime(kind), 0.5f, -5.0f, -1.0f, 1);
        m_player_item_state_change(p, m_player_tool_item_state[kind]);
    }
    // -1 means that no balloon was lost; an index is 0 or more.
    act_put(p->action_work, 0, balloon);
    start_once(p, play, m_player_tool_trip_animation(kind, 12, 34));
    if (kind < 0) p->item_state = 0;
    p->tool_kind_set = static_cast<int8_t>(kind);
    m_player_change_action(p, play);
}

void main_get_up(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.175f);
    if (!act_plain_frame(p, play)) return;
    m_player_lower_priority(p);
    const int32_t balloon = act_get<int32_t>(p->action_work, 0);
    // With a balloon lost, getting up leads on to showing it, and the request carries the index
    // and the actor. Otherwise the player simply stands. The priority is lowered before both, as
    // the stand asks at only 1.
    if (balloon >= 0) {
        uint8_t block[16] = {};
        act_put(block, 0, balloon);
        m_player_request_show_item(play, 2, 0, block, p->balloon_actor, 30);
    } else {
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
    }
}

// ---- Skid turn (13) --------------------------------------------------------------------------
// The ground attribute the background check found under the player.
int32_t surface_under(const PlayerActor* p) { return static_cast<int32_t>((p->actor.bg.flags >> kBgAttrShift) & 0x3F); }

void setup_skid(PlayerActor* p, PlayState* play) {
    // The angle is the stick's direction at the moment of the turn. It stays fixed for the whole
    // skid, even if the stick moves on.
    act_put(p->action_work, 0, act_get<int16_t>(p->request_data.bytes, 0));
    act_pose(p, play, 20, -5.0f);
    m_player_change_action(p, play);
    player_neighbours.effect_make(47, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, surface_under(p), 0);
}

void main_skid(PlayerActor* p, PlayState* play) {
    act_brake(p, 0.261f);
    const auto target = act_get<int16_t>(p->action_work, 0);
    // Only the drawn angle is turned here. The moving direction is brought into line in
    // leave_skid, so the player can slide on along the old way while it already faces the new one.
    math_ease_angle(&p->actor.shape_angle.y, target, kActTurnFraction, 2500, 50);
    act_plain_frame(p, play);
    if (act_pitfall_check(p, play)) return;
    // Where the blocks join, a skid over a block edge changes the block as walking does.
    if (player_lib_border_mode()) m_player_queue_area_edge_walk(p, play, 1);
    // The skid ends when the player has both stopped and reached the exact angle; whichever comes
    // first waits for the other.
    if (p->actor.speed == 0.0f && p->actor.shape_angle.y == target) {
        m_player_lower_priority(p);
        m_player_request_stand(play, -12.0f, 0.0f, 0, 1);
    }
}

void leave_skid(PlayerActor* p, PlayState* play) {
    player_neighbours.effect_make(45, &p->actor.world.pos, 2, p->actor.shape_angle.y, play, -1, surface_under(p), 0);
    // Done on leaving, so the next action sets off in the direction the player now faces, also
    // when something else cut the skid short.
    p->actor.world.angle.y = p->actor.shape_angle.y;
}

// ---- Fall (14) -------------------------------------------------------------------------------
void setup_fall(PlayerActor* p, PlayState* play) {
    const float blend = act_get<float>(p->request_data.bytes, 0);
    // A fall from a free action starts with no vertical speed. The restart in main_fall passes 0
    // for this flag, so a change of item in the air does not slow the fall.
    if (act_get<uint32_t>(p->request_data.bytes, 4) & 1) p->actor.velocity.y = 0.0f;
    act_pose(p, play, 0, -std::fabs(blend));
    m_player_change_action(p, play);
}

// A change of the held item while falling falls again at once with the new item's pose.
void main_fall(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    // Landing asks for the walk, not the stand. If the stick is released and the speed is 0,
    // main_walk goes on to the stand by itself.
    if (act_on_ground(p))
        m_player_request_walk(play, nullptr, -5.0f, 4, 1);
    else if (p->tool_kind_set != static_cast<int8_t>(m_player_tool_kind(p, p->action)))
        act_request_fall(play, 0.0f, 0, 1);
}

} // namespace

// 4, 5 and 6 share one pair of functions that tell them apart by the action number, as 9 and 10 do
// in their setup. Only the walk and the skid have something to do when they are left.
void m_player_act_move_install(void) {
    act_install({
        {1, &setup_intro, &main_intro, nullptr},
        {4, &setup_timed, &main_timed, nullptr},
        {5, &setup_timed, &main_timed, nullptr},
        {6, &setup_timed, &main_timed, nullptr},
        {7, &setup_stand, &main_stand, nullptr},
        {8, &setup_walk, &main_walk, &leave_walk},
        {9, &setup_run_or_dash, &main_run, nullptr},
        {10, &setup_run_or_dash, &main_dash, nullptr},
        {11, &setup_trip, &main_trip, nullptr},
        {12, &setup_get_up, &main_get_up, nullptr},
        {13, &setup_skid, &main_skid, &leave_skid},
        {14, &setup_fall, &main_fall, nullptr},
    });
}
