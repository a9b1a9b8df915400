// Room furniture: holding a piece and pushing, pulling or turning it, opening and closing
// storage, lying in a bed and sitting on a chair, together with the furniture service.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_move.h"
#include "game/play.h"

namespace {

// The facing of a furniture side 0-3, and the side of a facing.
int16_t side_facing(int32_t side) { return static_cast<int16_t>(m_player_direction_angle_b(side)); }
int32_t facing_side(int16_t facing) { return m_player_angle_direction_b(facing); }

// The hold request after a move: the side of the facing, the position, morph -12 and flag 1.
void request_hold(PlayState* play, PlayerActor* p, int32_t id, int32_t flag, int32_t priority) {
    // The buffer starts zeroed so that the two bytes behind the 16-bit facing at 4 are defined.
    // The layout is the one setup_room_hold and main_room_hold read.
    uint8_t d[28] = {};
    act_put(d, 0, id);
    // Going from angle to side and back snaps the facing to the exact angle of one side, so small
    // turning errors do not carry over into the next hold.
    act_put(d, 4, side_facing(facing_side(p->actor.shape_angle.y)));
    act_put(d, 8, p->actor.world.pos);
    act_put(d, 20, -12.0f);
    act_put(d, 24, flag);
    m_player_lower_priority(p);
    act_request(play, 19, priority, d, sizeof d);
}

// ---- Hold (19) -------------------------------------------------------------------------------
// Request: i32 id, s16 facing at 4, point at 8, f32 morph at 20, i32 flag at 24.
// Work: i32 id, s16 facing at 4, grab point at 8.
void setup_room_hold(PlayerActor* p, PlayState* play) {
    // The first 20 bytes (id, facing, grab point) have the same layout in request and work, so one
    // copy moves them. Morph and flag are used here only and stay in the request.
    const uint8_t* d = p->request_data.bytes;
    std::memcpy(p->action_work, d, 20);
    // Bit 0 of the flag decides whether pose 6 starts afresh; without it the running animation
    // goes on. The morph is forced negative, so 12 and -12 both give -12.
    if (act_get<int32_t>(d, 24) & 1) act_pose(p, play, 6, -std::fabs(act_get<float>(d, 20)));
    m_player_change_action(p, play);
}

// Moves the value about 5.1 percent of the remaining way per call, at least 0.5 and at most 500. A
// gap of 100 gives a step of 5.13; a gap of 5 would give 0.26 and is raised to 0.5.
void ease_to(float* value, float target) {
    const float diff = target - *value;
    float step = diff * 0.051316738f;
    if (std::fabs(step) > 500.0f) step = step > 0.0f ? 500.0f : -500.0f;
    // The minimum step is used only while the gap is 0.5 or more, so it cannot overshoot. With a
    // gap of 0.3 the step becomes 0.3 itself and the value lands exactly on the target.
    if (std::fabs(step) < 0.5f) step = std::fabs(diff) < 0.5f ? diff : (diff > 0.0f ? 0.5f : -0.5f);
    *value += step;
}

// main_room_hold comes here on each frame with the same answer, so the pose is set only when it
// changes; otherwise the animation would restart on its first frame again and again.
void pose_unless(PlayerActor* p, PlayState* play, int32_t animation) {
    if (p->anime_main_index != animation) act_pose(p, play, animation, -4.0f);
}

// Turns and eases the player toward the grab point, steps the animation, then lets the furniture
// service decide by its answer whether the hold goes on or another action is requested.
void main_room_hold(PlayerActor* p, PlayState* play) {
    const int32_t id = act_get<int32_t>(p->action_work, 0);
    const auto facing = act_get<int16_t>(p->action_work, 4);
    const Vec3f grab = act_get<Vec3f>(p->action_work, 8);
    math_ease_angle(&p->actor.shape_angle.y, facing, kActTurnFraction, 8192, 50);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    ease_to(&p->actor.world.pos.x, grab.x);
    ease_to(&p->actor.world.pos.z, grab.z);
    m_player_apply_place_override(p, play);
    m_player_anime_step(p, nullptr);
    m_player_turn_smoothing(p);
    act_after_anime(p, play);
    // Both points go to the service by pointer, and the cases below use what they hold afterwards.
    // They start as the grab point and the player's position.
    Vec3f point = grab, position = p->actor.world.pos;
    const int32_t answer = player_act_neighbours.furniture_use_pose(id, &point, &position);
    // One buffer serves pull and turn, with id, facing and point in the first 20 bytes. Byte 20
    // onward depends on the case: a pull adds a 12-byte offset and sends 32, a turn adds a 4-byte
    // kind and sends 24.
    uint8_t d[32] = {};
    act_put(d, 0, id);
    act_put(d, 4, facing);
    act_put(d, 8, point);
    switch (answer) {
    case 0: m_player_request_stand(play, -5.0f, 0.0f, 0, 34); break;
    case 1: pose_unless(p, play, 6); break;
    case 2: m_player_request_push_furniture(play, id, static_cast<uint16_t>(facing), &point, 21); break;
    case 3: {
        // The offset leads from the point to the position, so main_pull ends at the position. With
        // point x 100 and position x 60 it is -40.
        const Vec3f offset = {position.x - point.x, position.y - point.y, position.z - point.z};
        act_put(d, 20, offset);
        act_request(play, 21, 21, d, 32);
        break;
    }
    case 4:
    case 5:
        // The answer itself travels along as the kind: setup_turn picks the animation by it, and
        // main_turn waits until the service answers something else.
        act_put(d, 20, answer);
        act_request(play, 22, 21, d, 24);
        break;
    case 6:
    case 7:
    case 8: {
        // Answers 6, 7 and 8 index this table and give animations 45, 43 and 44; main_open later
        // derives the matching standing pose from the same number.
        static constexpr int32_t kOpen[3] = {45, 43, 44};
        // This layout differs from the shared buffer: facing at 0, point at 4, animation at 16.
        // setup_open reads the facing and the animation.
        uint8_t o[20] = {};
        act_put(o, 0, facing);
        act_put(o, 4, point);
        act_put(o, 16, kOpen[answer - 6]);
        act_request(play, 23, 21, o, sizeof o);
        break;
    }
    // Answers 9 and 10 stay in the hold and only change the pose, as answer 1 does with pose 6.
    case 9: pose_unless(p, play, 63); break;
    case 10: pose_unless(p, play, 62); break;
    // An unlisted answer requests nothing, and the hold continues with its present pose.
    default: break;
    }
}

// ---- Push (20), pull (21) --------------------------------------------------------------------
// Work of 21: id, end point at 4, offset at 16, f32 pull timer at 28.
void setup_push_or_pull(PlayerActor* p, PlayState* play) {
    // Push and pull share this setup. The bytes from 20 on are read for a pull only.
    const uint8_t* d = p->request_data.bytes;
    const auto facing = act_get<int16_t>(d, 4);
    const Vec3f point = act_get<Vec3f>(d, 8);
    act_put(p->action_work, 0, act_get<int32_t>(d, 0));
    // Facing and position are set at once, without easing, before the path starts, because the
    // path takes the current position as its target.
    p->actor.shape_angle.y = p->actor.world.angle.y = facing;
    p->actor.world.pos.x = point.x;
    p->actor.world.pos.z = point.z;
    const bool pull = p->requested_action == 21;
    act_pose(p, play, pull ? 5 : 4, -5.0f, false);
    act_path_start(p, &p->actor.world.pos, facing, 0.0f, kRootMoveXZ);
    if (pull) {
        act_put(p->action_work, 4, point);
        act_put(p->action_work, 16, act_get<Vec3f>(d, 20));
        // main_pull adds to this timer, so it has to start from zero for each pull.
        act_put(p->action_work, 28, 0.0f);
    }
    m_player_change_action(p, play);
}

// At the end of the path the hold is requested again with flag 1, since the push animation has to
// give way to pose 6.
void main_push(PlayerActor* p, PlayState* play) {
    if (act_path_frame(p, play)) request_hold(play, p, act_get<int32_t>(p->action_work, 0), 1, 22);
}

// The timer decides how far the furniture offset has been covered: nothing before 6, a straight
// line up to 34, all of it from then on. At 20 the share is 14 / 28 = 0.5, so an offset of -40 has
// moved the player by -20.
void main_pull(PlayerActor* p, PlayState* play) {
    const float t = act_get<float>(p->action_work, 28) + act_frame_factor();
    act_put(p->action_work, 28, t);
    // The path frame runs before x and z are written, so the timed position has the last word over
    // the root motion. Height is left alone.
    const bool end = act_path_frame(p, play);
    const Vec3f start = act_get<Vec3f>(p->action_work, 4), offset = act_get<Vec3f>(p->action_work, 16);
    const float k = t < 6.0f ? 0.0f : (t < 34.0f ? (t - 6.0f) / 28.0f : 1.0f);
    p->actor.world.pos.x = start.x + offset.x * k;
    p->actor.world.pos.z = start.z + offset.z * k;
    // Asked for after the position is written, because request_hold copies the current position as
    // the new grab point.
    if (end) request_hold(play, p, act_get<int32_t>(p->action_work, 0), 1, 22);
}

// Puts the player at the full offset even when the action is left before the timer reaches 34. The
// position is written after the path is closed so that it stands.
void leave_pull(PlayerActor* p, PlayState*) {
    act_path_end(p);
    const Vec3f start = act_get<Vec3f>(p->action_work, 4), offset = act_get<Vec3f>(p->action_work, 16);
    p->actor.world.pos.x = start.x + offset.x;
    p->actor.world.pos.z = start.z + offset.z;
}

// ---- Turn (22) -------------------------------------------------------------------------------
// Work: id, offset x at 4, z at 8, hold-pose flag at 12, kind at 16.
void setup_turn(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const int32_t id = act_get<int32_t>(d, 0), kind = act_get<int32_t>(d, 20);
    // Starting from the player's own position makes the stored offset zero if the service leaves
    // the value untouched.
    Vec3f centre = p->actor.world.pos;
    player_act_neighbours.furniture_get_position(id, &centre);
    act_put(p->action_work, 0, id);
    act_put(p->action_work, 4, centre.x - p->actor.world.pos.x);
    act_put(p->action_work, 8, centre.z - p->actor.world.pos.z);
    act_put(p->action_work, 12, 0);
    act_put(p->action_work, 16, kind);
    // Kind 4 plays animation 9, the other kind 8. The pose does not loop back into the turn:
    // main_turn replaces it when it ends.
    act_pose(p, play, kind == 4 ? 9 : 8, -5.0f, false);
    m_player_change_action(p, play);
}

void main_turn(PlayerActor* p, PlayState* play) {
    const bool end = act_plain_frame(p, play);
    // The flag at 12 lets the change to pose 6 happen once. After that the player waits in it
    // while the furniture is still turning.
    if (end && !act_get<int32_t>(p->action_work, 12)) {
        act_pose(p, play, 6, -12.0f);
        act_put(p->action_work, 12, 1);
    }
    const int32_t id = act_get<int32_t>(p->action_work, 0);
    // These two are only there to satisfy the call; the turn uses the answer and ignores the
    // points.
    Vec3f point = p->actor.world.pos, position = p->actor.world.pos;
    // The service repeats the kind while the turn is under way, and a different answer ends it. If
    // pose 6 is already running the hold is requested with flag 0, so it does not restart;
    // otherwise with flag 1.
    if (player_act_neighbours.furniture_use_pose(id, &point, &position) != act_get<int32_t>(p->action_work, 16))
        request_hold(play, p, id, act_get<int32_t>(p->action_work, 12) ? 0 : 1, 22);
}

// ---- Open (23), open stand (24), close (25) --------------------------------------------------
void setup_open(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const auto facing = act_get<int16_t>(d, 0);
    const int32_t animation = act_get<int32_t>(d, 16);
    p->actor.shape_angle.y = p->actor.world.angle.y = facing;
    // The animation number is kept for main_open, and the step flag at 4 is cleared because
    // two_step_end counts on finding zero there.
    act_put(p->action_work, 0, animation);
    act_put(p->action_work, 4, 0);
    act_pose(p, play, animation, -5.0f, false);
    act_path_start(p, &p->actor.world.pos, facing, 5.0f, kRootMoveXZAngle);
    m_player_change_action(p, play);
}

// The two-step stop: the frame after the end stops the animation, the next one asks.
bool two_step_end(PlayerActor* p, bool end) {
    // Open and close both keep their step flag at offset 4 of the work. The first finished frame
    // sets it and returns false, the next finished frame returns true.
    if (!end) return false;
    if (act_get<int32_t>(p->action_work, 4) == 0) {
        act_put(p->action_work, 4, 1);
        p->anime_main.frame.speed = 0.0f;
        return false;
    }
    return true;
}

void main_open(PlayerActor* p, PlayState* play) {
    if (!two_step_end(p, act_path_frame(p, play))) return;
    const int32_t opened = act_get<int32_t>(p->action_work, 0);
    // Animation 43 leads to pose 54, 44 to 55, and the remaining one, 45, to 56.
    const int32_t stand = opened == 43 ? 54 : (opened == 44 ? 55 : 56);
    m_player_lower_priority(p);
    act_request(play, 24, 22, &stand, sizeof stand);
}

void setup_open_stand(PlayerActor* p, PlayState* play) {
    act_pose(p, play, act_get<int32_t>(p->request_data.bytes, 0), -5.0f);
    act_put(p->action_work, 4, 0);
    m_player_change_action(p, play);
}

// Asks for no follow-up action, so the player stays in this pose until a request comes from
// elsewhere.
void main_open_stand(PlayerActor* p, PlayState* play) { act_plain_frame(p, play); }

// The closing animation is chosen by the requester and is the first value of the request. The flag
// at 4 is cleared for two_step_end.
void setup_close(PlayerActor* p, PlayState* play) {
    act_pose(p, play, act_get<int32_t>(p->request_data.bytes, 0), -5.0f, false);
    act_put(p->action_work, 4, 0);
    m_player_change_action(p, play);
}

void main_close(PlayerActor* p, PlayState* play) {
    if (!two_step_end(p, act_plain_frame(p, play))) return;
    m_player_lower_priority(p);
    m_player_request_stand(play, -10.0f, 0.0f, 0, 1);
}

// ---- Bed (26-29) -----------------------------------------------------------------------------
// Request of 26: i32 bed type, s16 facing at 4, point at 8, i32 value at 20.
void setup_get_in(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const int32_t type = act_get<int32_t>(d, 0);
    const auto facing = act_get<int16_t>(d, 4);
    const Vec3f point = act_get<Vec3f>(d, 8);
    act_put(p->action_work, 0, act_get<int32_t>(d, 20));
    // The animation depends on both the facing and the bed type. The cast keeps the bits of the
    // angle, so -16384 is passed as 49152.
    act_path_setup(p, play, m_player_bed_anime(26, static_cast<uint16_t>(facing), type), -5.0f, &point, facing, 17.0f,
                   kRootMoveXZAngle);
}

void main_get_in(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_lie_in_bed(play, 21);
}

// Lays the actor down after the path is closed: 49152 wraps to -16384 as a 16-bit angle, a quarter
// turn about x. leave_get_out takes back both this tilt and the hidden shadow.
void leave_get_in(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shadow_size_scale = 0.0f;
    p->actor.shape_angle.x = static_cast<int16_t>(49152);
}

void setup_lie(PlayerActor* p, PlayState* play) {
    // Zero means that the stick has not yet been let go since lying down; main_lie ignores pushes
    // until this becomes 1.
    act_put(p->action_work, 0, 0);
    act_pose(p, play, 39, 0.0f);
    m_player_change_action(p, play);
    m_player_set_eye_texture(p, 2);
}

// The direction 1-4 of a stick push by the bed side of the facing; 0 when the push lies in no
// window.
int32_t bed_direction(int16_t facing, int16_t a) {
    // Sides 1 and 2 accept pushes near 0 or the half turn, the other sides pushes near a quarter
    // turn either way. Each window reaches about 15 degrees to both sides: on side 1 an angle of
    // 31000 gives 3, 1000 gives 4 and 16384 gives 0. The half turn needs two tests because the
    // angle changes sign there.
    const int32_t side = m_player_angle_direction(facing);
    if (side == 1 || side == 2) {
        if (a > 30038 || a < -30038) return 3;
        if (a > -2729 && a < 2729) return 4;
        return 0;
    }
    if (a >= 13655 && a <= 19113) return 1;
    if (a >= -19113 && a <= -13655) return 2;
    return 0;
}

// A push counts only after a frame with a weak stick or one outside the windows. This keeps a
// stick still held from the previous action from starting another move at once.
void main_lie(PlayerActor* p, PlayState* play) {
    act_plain_frame(p, play);
    m_player_set_eye_texture(p, 2); // eyes closed instead of the blink
    if (m_player_stick_strength(play) <= 0.5f) {
        act_put(p->action_work, 0, 1);
        return;
    }
    const int32_t d = bed_direction(p->actor.shape_angle.y, m_player_stick_world_angle(play));
    if (d == 0) {
        act_put(p->action_work, 0, 1);
        return;
    }
    if (!act_get<int32_t>(p->action_work, 0)) return;
    // Without a furniture service the answer is taken as 1, a turn in bed. An answer of 2 leads
    // out of the bed, and other values leave the player lying.
    const int32_t answer =
        player_act_neighbours.furniture_present() ? player_act_neighbours.furniture_unit_ahead_kind(d) : 1;
    if (answer == 1)
        m_player_request_turn_in_bed(play, d, 22);
    else if (answer == 2)
        m_player_request_get_out_bed(play, d, 22);
}

void setup_turn_over(PlayerActor* p, PlayState* play) {
    const int32_t d = act_get<int32_t>(p->request_data.bytes, 0);
    act_pose(p, play, m_player_bed_anime(28, static_cast<uint16_t>(p->actor.shape_angle.y), d), -5.0f, false);
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 5.0f, kRootMoveXZAngle);
    m_player_change_action(p, play);
}

// Going back to lying runs setup_lie again, which clears the release flag, so one held push gives
// one turn.
void main_turn_over(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_lie_in_bed(play, 26);
}

void setup_get_out(PlayerActor* p, PlayState* play) {
    const int32_t d = act_get<int32_t>(p->request_data.bytes, 0);
    act_pose(p, play, m_player_bed_anime(29, static_cast<uint16_t>(p->actor.shape_angle.y), d), -3.0f, false);
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 3.0f, kRootMoveXZAngle);
    m_player_change_action(p, play);
}

// Shared by leaving the bed and rising from the chair; what differs between them is put right by
// their own leave functions.
void main_to_stand(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

void leave_get_out(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shape_angle.x = p->actor.shape_angle.z = 0;
    p->actor.shadow_size_scale = 1.0f;
}

// ---- Chair (34-36) ---------------------------------------------------------------------------
// Request of 34: s16 facing, point at 4, i32 value at 16.
void setup_sit_down(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    const auto facing = act_get<int16_t>(d, 0);
    const Vec3f point = act_get<Vec3f>(d, 4);
    // This value is not used while sitting down. It is handed on to action 35 and from there to
    // the request for standing up.
    act_put(p->action_work, 0, act_get<int32_t>(d, 16));
    act_path_setup(p, play, 35, -3.0f, &point, facing, 5.0f, kRootMoveXZAngle);
}

void main_sit_down(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    const int32_t value = act_get<int32_t>(p->action_work, 0);
    m_player_lower_priority(p);
    act_request(play, 35, 21, &value, sizeof value);
}

void leave_sit_down(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shadow_size_scale = 0.0f;
}

void setup_sit(PlayerActor* p, PlayState* play) {
    act_put(p->action_work, 0, act_get<int32_t>(p->request_data.bytes, 0));
    act_pose(p, play, 36, -5.0f);
    m_player_change_action(p, play);
}

void main_sit(PlayerActor* p, PlayState* play) {
    act_plain_frame(p, play);
    // Runs on each frame of sitting, before the stick is looked at, with the player's current
    // position.
    player_act_neighbours.furniture_hit_at(&p->actor.world.pos, play);
    if (act_stick_pushed(play)) m_player_request_stand_up(play, act_get<int32_t>(p->action_work, 0), 22);
}

void setup_stand_up(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 37, -3.0f, false);
    act_path_start(p, &p->actor.world.pos, p->actor.shape_angle.y, 5.0f, kRootMoveXZAngle);
    m_player_change_action(p, play);
}

// Brings back the shadow that leave_sit_down hid. The chair does not tilt the actor, so no angle
// is reset here.
void leave_stand_up(PlayerActor* p, PlayState*) {
    act_path_end(p);
    p->actor.shadow_size_scale = 1.0f;
}

} // namespace

// Each row holds the action number, then its setup, main and leave functions; a null leave means
// there is nothing to undo.
void m_player_act_room_install(void) {
    act_install({
        {19, &setup_room_hold, &main_room_hold, nullptr},
        {20, &setup_push_or_pull, &main_push, &act_leave_path},
        {21, &setup_push_or_pull, &main_pull, &leave_pull},
        {22, &setup_turn, &main_turn, nullptr},
        {23, &setup_open, &main_open, &act_leave_path},
        {24, &setup_open_stand, &main_open_stand, &act_leave_path},
        {25, &setup_close, &main_close, &act_leave_path},
        {26, &setup_get_in, &main_get_in, &leave_get_in},
        {27, &setup_lie, &main_lie, nullptr},
        {28, &setup_turn_over, &main_turn_over, &act_leave_path},
        {29, &setup_get_out, &main_to_stand, &leave_get_out},
        {34, &setup_sit_down, &main_sit_down, &leave_sit_down},
        {35, &setup_sit, &main_sit, nullptr},
        {36, &setup_stand_up, &main_to_stand, &leave_stand_up},
    });
}
