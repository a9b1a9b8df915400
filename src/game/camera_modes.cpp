// The thirteen camera modes and the functions they share.
#include "game/camera.h"

#include "game/camera_field.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

namespace {

// Two steps of this fraction close a quarter of a gap, since 0.866 * 0.866 leaves 0.75 of it; two
// steps of kAngleFraction close a tenth.
constexpr float kCenterFraction = 0.13397461f; // 1 - sqrt(0.75)
constexpr float kAngleFraction = 0.05131668f;  // 1 - sqrt(0.9)
// 1 - sqrt(0.8): two steps close a fifth of the gap, twice what kAngleFraction does.
constexpr float kFastAngleFraction = 0.10557282f;
constexpr float kTurn = 6.2831855f;

constexpr float kOutdoorDistanceAdd[3] = {-200.0f, 0.0f, 200.0f};
constexpr float kRoomDistanceAdd[3] = {-280.0f, 0.0f, 300.0f};
// Added to 16-bit angles, where 65536 is a full circle: -4230 is about -23 degrees and 3480 about
// 19.
constexpr int16_t kPitchAdd[3] = {-4230, 0, 3480};
constexpr int16_t kYawAdd[3] = {-2930, 0, 2930};

// A level outside 0 to 2 falls back to 1, the entry that adds nothing in each of the four tables
// above, and so cannot index past their ends.
int32_t level_index(int32_t level) { return level >= 0 && level <= 2 ? level : 1; }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3f lerp3(const Vec3f& a, const Vec3f& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)};
}
void counter_up(float* counter, float cap) { *counter = std::min(cap, *counter + math_frame_factor()); }
void count_down(float* frames) { *frames = *frames <= 0.0f ? 0.0f : *frames - math_frame_factor(); }

// The change is taken before the centre is overwritten; the other way round it would come out as
// zero.
void set_center(Camera& c, const Vec3f& target) {
    vec3_sub(&target, &c.center, &c.center_change);
    c.center = target;
}

// A jump records no change, so readers of center_change do not take a cut for a fast movement.
void ease_center(Camera& c, const Vec3f& target, bool at_once) {
    if (at_once) {
        c.center = target;
        c.center_change = {0, 0, 0};
        return;
    }
    const Vec3f old = c.center;
    math_ease_f32(&c.center.x, target.x, kCenterFraction, 8.75f, 0.25f);
    math_ease_f32(&c.center.y, target.y, kCenterFraction, 8.75f, 0.25f);
    math_ease_f32(&c.center.z, target.z, kCenterFraction, 8.75f, 0.25f);
    vec3_sub(&c.center, &old, &c.center_change);
}

void ease_distance(Camera& c, float target, bool at_once) {
    if (at_once) {
        c.distance = target;
        c.distance_change = 0.0f;
        return;
    }
    const float old = c.distance;
    math_ease_f32(&c.distance, target, kCenterFraction, 8.75f, 0.25f);
    c.distance_change = c.distance - old;
}

// The casts wrap each difference to the short way round: from 32512 to -32512 the plain difference
// is -65024, stored as 512.
void record_angles(Camera& c, const RotAngles& old) {
    c.angle_change = {static_cast<int16_t>(c.angles.x - old.x), static_cast<int16_t>(c.angles.y - old.y),
                      static_cast<int16_t>(c.angles.z - old.z)};
}

void ease_angles(Camera& c, const RotAngles& target, bool at_once) {
    const RotAngles old = c.angles;
    if (at_once) {
        c.angles = target;
        c.angle_change = {0, 0, 0};
        return;
    }
    math_ease_angle(&c.angles.x, target.x, kAngleFraction, 11000, 100);
    math_ease_angle(&c.angles.y, target.y, kAngleFraction, 11000, 75);
    math_ease_angle(&c.angles.z, target.z, kAngleFraction, 11000, 150);
    record_angles(c, old);
}

// Angles moved 1/n of the remaining way, or set at once when n is 0.
void lerp_angles(Camera& c, const RotAngles& target, float n) {
    const RotAngles old = c.angles;
    if (n <= 0.0f) {
        c.angles = target;
    } else {
        // When n falls by one per call the steps come out equal: a quarter of the way with 4 left,
        // then a third of the remaining three quarters with 3 left.
        const float t = 1.0f / n;
        keyframe_morph_angle(&c.angles.x, target.x, t);
        keyframe_morph_angle(&c.angles.y, target.y, t);
        keyframe_morph_angle(&c.angles.z, target.z, t);
    }
    record_angles(c, old);
}

void approach3(Vec3f* v, const Vec3f& target, int32_t n) {
    math_approach_frames(&v->x, target.x, n);
    math_approach_frames(&v->y, target.y, n);
    math_approach_frames(&v->z, target.z, n);
}

void approach_center(Camera& c, const Vec3f& target, int32_t n) {
    const Vec3f old = c.center;
    approach3(&c.center, target, n);
    vec3_sub(&c.center, &old, &c.center_change);
}

// For modes that steer by centre, distance and angles: these three must be final for the frame,
// because the eye is placed from them before the view receives it.
void finish(PlayState* play) {
    camera_place_eye(&play->camera);
    camera_apply_to_view(play);
}

// The common end of the look modes: ease distance and angles, place, apply, then the listener,
// the settling counter and the hidden actors.
void settle_frame(PlayState* play, float distance, const RotAngles& angles, float* counter, float cap) {
    Camera& c = play->camera;
    ease_distance(c, distance, false);
    ease_angles(c, angles, false);
    finish(play);
    camera_update_listener(play);
    counter_up(counter, cap);
    camera_mark_hidden_actors(play);
}

// A missing actor gives 0, which lift() and the distance sums accept as no separation.
float separation(const Actor* a, const Actor* b) {
    return a != nullptr && b != nullptr ? vec3_distance(&a->world.pos, &b->world.pos) : 0.0f;
}

// How far the look-at point is lowered below the eyes: 23 at a separation of 10, 17.5 at 120. The
// test near zero keeps the division from blowing up when both actors share a spot or one is
// missing.
float lift(float sep) { return std::fabs(sep) < 0.008f ? 17.0f : 17.0f + 60.0f / sep; }

// One full sine per period: with a period of 4600 it is 0 at the start, 1 at 1150 and -1 at 3450.
float wave(float timer, float period) { return std::sin(timer / period * kTurn); }

// Gives -1 without a player, a value that matches neither of the columns 1 and 5 the callers test
// for.
int32_t player_block_column(PlayState* play) {
    const Actor* player = camera_player(play);
    if (player == nullptr) return -1;
    int32_t column = 0, row = 0;
    camera_field_calls.pos_to_block(&column, &row, &player->world.pos);
    return column;
}

// Mode 1.

void follow_step(PlayState* play, bool at_once) {
    Camera& c = play->camera;
    CameraFollowWork& w = c.work.follow;
    const float F = math_frame_factor();
    // A new distance or yaw level starts a quick phase of 80 counts. follow_setup copies the
    // current levels into the work values, so entering the mode does not start it.
    if (c.distance_level != w.distance_level || c.yaw_level != w.yaw_level) {
        w.distance_level = c.distance_level;
        w.yaw_level = c.yaw_level;
        w.counter = 80.0f;
    }
    float distance;
    RotAngles angles;
    camera_mode_base(play, &distance, &angles);
    // The at_once flag counts only outside the quick phase; follow_setup enters with the counter
    // at 0, so its jump is honoured.
    if (w.counter <= 0.0f) {
        ease_distance(c, distance, at_once);
        ease_angles(c, angles, at_once);
    } else {
        const float old = c.distance;
        // The quick phase takes a share of the remaining gap, scaled to the frame's length, with
        // no step limits as in ease_distance.
        c.distance += (distance - c.distance) * math_frame_fraction(0.2f);
        c.distance_change = c.distance - old;
        const RotAngles before = c.angles;
        math_ease_angle(&c.angles.x, angles.x, kFastAngleFraction, 0x7FFF, 2);
        math_ease_angle(&c.angles.y, angles.y, kFastAngleFraction, 0x7FFF, 2);
        math_ease_angle(&c.angles.z, angles.z, kFastAngleFraction, 0x7FFF, 2);
        record_angles(c, before);
    }
    Vec3f target;
    camera_follow_target(play, &target);
    if (w.counter <= 0.0f) {
        ease_center(c, target, at_once);
    } else {
        const float f = math_frame_fraction(0.2f);
        set_center(c, {c.center.x + (target.x - c.center.x) * f, c.center.y + (target.y - c.center.y) * f,
                       c.center.z + (target.z - c.center.z) * f});
    }
    // Distance, angles and centre have all moved by now; placing the eye earlier would combine it
    // with last frame's values.
    camera_place_eye(&c);
    if (w.counter > 0.0f) w.counter -= F;
    camera_apply_to_view(play);
}

void follow_setup(PlayState* play) {
    Camera& c = play->camera;
    // The request is a union, so this must read the same member that the follow request fills.
    const int32_t value = c.request.close.value; // the follow request's one value
    c.work.follow = {0, c.distance_level, c.yaw_level, 0.0f};
    camera_mode_switch(play);
    // Bit 0 of the value makes the first step a cut to the follow position; otherwise the camera
    // eases over from where the last mode left it.
    follow_step(play, (value & 1) != 0);
    c.request_priority = 0;
}

void follow_update(PlayState* play) {
    follow_step(play, false);
    camera_update_listener(play);
}

// Mode 2.

void move_setup(PlayState* play) {
    Camera& c = play->camera;
    const CameraMoveWork r = c.request.move;
    // The move starts at the present centre, whatever mode set it, so there is no jump on entry.
    c.work.move = {c.center, r.target, r.frames, 0.0f};
    camera_mode_switch(play);
    // Held at 9 for the length of the move; move_update drops it when the time is up.
    c.request_priority = 9;
}

void move_update(PlayState* play) {
    Camera& c = play->camera;
    CameraMoveWork& w = c.work.move;
    const float t = math_ease_in_out(w.timer, 0.0f, w.frames, 1.2f, 34.8f);
    // The target itself is used at the end, because the interpolation can miss it by a rounding
    // error.
    set_center(c, t >= 1.0f ? w.target : lerp3(w.start, w.target, t));
    float distance;
    RotAngles angles;
    camera_mode_base(play, &distance, &angles);
    ease_distance(c, distance, false);
    // The frames left serve as the divisor, so the angles arrive together with the centre; with 0
    // left they are set outright.
    lerp_angles(c, angles, w.frames - w.timer);
    finish(play);
    camera_update_listener(play);
    w.timer += math_frame_factor();
    // The test is strict so that the end position is shown once: with 10 frames and a factor of 1,
    // the update at timer 10 draws the target, then the timer becomes 11 and the mode ends.
    if (w.timer > w.frames) {
        // Lowered first, so that the return to the follow mode, asked for at 5, is not weighed
        // against the move's own 9.
        c.request_priority = 0;
        camera_request_mode(play, 0, 5);
    }
}

// Mode 3.

void look_setup(PlayState* play) {
    Camera& c = play->camera;
    const CameraLookWork r = c.request.look;
    // Bit 0 of the request (fixed point) becomes bit 1 here, since bit 0 of the running flags
    // records a blocked view.
    c.work.look = {r.a, r.b, r.point, 0.0f, (r.flags & 1) * 2u, c.center};
    camera_mode_switch(play);
    c.request_priority = 0;
}

void look_update(PlayState* play) {
    Camera& c = play->camera;
    CameraLookWork& w = c.work.look;
    // One missing actor is replaced by the other below, but with neither there is nothing to look
    // at and the camera stays as it is.
    if (w.a == nullptr && w.b == nullptr) return;
    const bool fixed = (w.flags & 2) != 0;
    float sep = separation(w.a, w.b);
    // With a fixed point the second actor may be null, so the separation is measured from the
    // first actor to the point instead.
    if (fixed && w.a != nullptr) sep = vec3_distance(&w.a->world.pos, &w.point);
    Vec3f p = (w.b != nullptr ? w.b : w.a)->eye.pos;
    const Vec3f q = (w.a != nullptr ? w.a : w.b)->eye.pos;
    if (fixed) p = w.point;
    // Halfway between the two eyes, lowered by lift(), which grows as the two come closer.
    w.center_target = {(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f - lift(sep), (p.z + q.z) / 2.0f};
    ease_center(c, w.center_target, false);
    float distance;
    RotAngles angles;
    camera_mode_base(play, &distance, &angles);
    angles.x = static_cast<int16_t>(angles.x + 1440);
    // A blocked view replaces the base values altogether, including the 1440 just added: the
    // distance becomes 620 * 0.75 = 465 and no longer depends on the separation.
    if (camera_view_blocked(play, &w.center_target)) {
        camera_player_default(play, &angles, &distance);
        angles.x = static_cast<int16_t>(angles.x - 500);
        w.flags |= 1;
        distance *= 0.75f;
    } else {
        camera_yaw_adjust(play, w.a, w.b, &angles);
        w.flags &= ~1u;
        // Backs off as the two move apart: at a separation of 100 the base of 290 becomes 436.
        distance += sep * 1.46f;
    }
    settle_frame(play, distance, angles, &w.counter, 15.0f);
}

// Mode 4.

void script_setup(PlayState* play) {
    Camera& c = play->camera;
    c.work.script = c.request.script;
    c.work.script.timer = 0.0f;
    camera_mode_switch(play);
    // Cuts to the start pose and shows it at once, so the first update interpolates from a picture
    // already on screen.
    c.center = c.work.script.start_center;
    c.distance = c.work.script.start_distance;
    c.angles = c.work.script.start_angles;
    finish(play);
    c.request_priority = 0;
}

void script_update(PlayState* play) {
    Camera& c = play->camera;
    CameraScriptWork& w = c.work.script;
    // Clamped to the exact frame count, after which the end pose is held; this mode asks for no
    // follow-up mode of its own.
    if (w.timer != w.frames) w.timer = std::min(w.frames, w.timer + math_frame_factor());
    const float t = math_ease_in_out(w.timer, 0.0f, w.frames, w.accel, w.decel);
    set_center(c, lerp3(w.start_center, w.end_center, t));
    const float old_distance = c.distance;
    c.distance = lerp(w.start_distance, w.end_distance, t);
    c.distance_change = c.distance - old_distance;
    const RotAngles old = c.angles;
    // The cast picks the short way round. From 0x7000 to 0x9000 the difference is 0x2000, and at t
    // = 0.5 the angle is 0x8000.
    const auto dp = static_cast<int16_t>(w.end_angles.x - w.start_angles.x);
    const auto dy = static_cast<int16_t>(w.end_angles.y - w.start_angles.y);
    // Worked out from the start angle rather than the current one, so rounding does not build up
    // over the frames.
    c.angles.x = static_cast<int16_t>(w.start_angles.x + static_cast<int32_t>(dp * t));
    c.angles.y = static_cast<int16_t>(w.start_angles.y + static_cast<int32_t>(dy * t));
    c.angles.z = 0;
    record_angles(c, old);
    finish(play);
}

// Mode 5.

void close_setup(PlayState* play) {
    Camera& c = play->camera;
    c.work.close = {c.request.close.value, 0.0f};
    camera_mode_switch(play);
    c.request_priority = 0;
}

void close_update(PlayState* play) {
    Camera& c = play->camera;
    CameraCloseWork& w = c.work.close;
    const Actor* player = camera_player(play);
    Vec3f target = player != nullptr ? player->world.pos : c.center;
    // Only a value of 0 shifts the look-at point; other values aim at the player's position
    // itself.
    if (w.value == 0) {
        target.x += 3.167068f;
        target.y += 28.884293f - 15.0f;
        target.z += 17.341202f;
    }
    ease_center(c, target, false);
    float distance;
    RotAngles angles;
    camera_mode_base(play, &distance, &angles);
    angles.x = static_cast<int16_t>(angles.x - 1400);
    // Mode 5 has a base distance of 620 without level adjustments, so this eases towards 370, or
    // 680 in far view (930 - 250).
    settle_frame(play, distance - 250.0f, angles, &w.counter, 6.0f);
}

// Mode 6.

void direct_setup(PlayState* play) {
    // The request priority is left as it stands, unlike in the look, script and close set-ups,
    // which clear it.
    Camera& c = play->camera;
    c.work.direct = c.request.direct;
    camera_mode_switch(play);
}

void direct_update(PlayState* play) {
    Camera& c = play->camera;
    CameraDirectWork& w = c.work.direct;
    // Truncated to whole frames and shared by the centre, eye, field of view and planes, so that
    // they run on one schedule.
    const auto n = static_cast<int32_t>(w.frames);
    approach_center(c, w.center, n);
    approach3(&c.eye, w.eye, n);
    math_approach_frames(&c.fovy, w.fovy, n);
    math_approach_frames(&c.near_z, w.near_z, n);
    math_approach_frames(&c.far_z, w.far_z, n);
    count_down(&w.frames);
    // Centre and eye were moved independently here, so the angles have to be derived from them
    // afterwards, the reverse of finish().
    camera_angles_from_eye(&c);
    camera_apply_to_view(play);
    camera_update_listener(play);
}

// Mode 7.

void low_setup(PlayState* play) {
    Camera& c = play->camera;
    const CameraLowWork r = c.request.low;
    const bool slow = (r.flags & 1) != 0;
    // The actor must not be null. Its eye position is copied once, so the camera keeps to that
    // spot even if the actor walks on.
    c.work.low = {r.flags, slow ? 140.0f : 0.0f, r.actor->eye.pos, r.actor};
    camera_mode_switch(play);
    // Only the immediate form gives up its priority; the 140-frame approach keeps it.
    if (!slow) c.request_priority = 0;
}

void low_update(PlayState* play) {
    Camera& c = play->camera;
    CameraLowWork& w = c.work.low;
    const auto n = static_cast<int32_t>(w.frames);
    approach_center(c, w.point, n);
    const float old_distance = c.distance;
    math_approach_frames(&c.distance, 350.0f, n);
    c.distance_change = c.distance - old_distance;
    const RotAngles old = c.angles;
    // The test avoids dividing by zero. Once no frames are left the pose is set outright, which is
    // also the only place where the roll is cleared.
    if (w.frames != 0.0f) {
        const float t = 1.5f / w.frames;
        keyframe_morph_angle(&c.angles.x, static_cast<int16_t>(0x8E6C), t);
        keyframe_morph_angle(&c.angles.y, static_cast<int16_t>(0x8000), t);
    } else {
        c.angles = {static_cast<int16_t>(0x8E6C), static_cast<int16_t>(0x8000), 0};
    }
    record_angles(c, old);
    // The eye is computed straight from the centre, distance and angles updated above, so this has
    // to follow them.
    camera_spherical_point(&c.eye, &c.center, &c.angles, c.distance);
    count_down(&w.frames);
    camera_apply_to_view(play);
    camera_update_listener(play);
    camera_mark_hidden_actors(play);
}

// Mode 8.

void focus_setup(PlayState* play) {
    // The priority is not cleared on entry here, as in direct_setup.
    Camera& c = play->camera;
    c.work.focus = c.request.focus;
    c.work.focus.counter = 0.0f;
    camera_mode_switch(play);
}

void focus_update(PlayState* play) {
    Camera& c = play->camera;
    CameraFocusWork& w = c.work.focus;
    const auto n = static_cast<int32_t>(w.frames);
    approach_center(c, w.point, n);
    const float old_distance = c.distance;
    math_approach_frames(&c.distance, w.distance, n);
    // With no frames the distance is a cut, so no change is recorded.
    c.distance_change = n != 0 ? c.distance - old_distance : 0.0f;
    lerp_angles(c, w.angles, static_cast<float>(n));
    finish(play);
    camera_update_listener(play);
    // Only a settle value of exactly 1 counts up and hides actors in the way; any other value
    // leaves the counter at 0.
    if (w.settle == 1) {
        counter_up(&w.counter, 6.0f);
        camera_mark_hidden_actors(play);
    }
}

// Mode 9.

void pair_setup(PlayState* play) {
    Camera& c = play->camera;
    c.work.pair = c.request.pair;
    c.work.pair.counter = 0.0f;
    camera_mode_switch(play);
    c.request_priority = 0;
}

void pair_update(PlayState* play) {
    Camera& c = play->camera;
    CameraPairWork& w = c.work.pair;
    // A single actor stands in for both; with none the update is skipped.
    if (w.a == nullptr && w.b == nullptr) return;
    const float sep = separation(w.a, w.b);
    const Vec3f ea = (w.a != nullptr ? w.a : w.b)->eye.pos;
    const Vec3f eb = (w.b != nullptr ? w.b : w.a)->eye.pos;
    // The ratio slides the look-at point along the line between the eyes: 0 is the first actor,
    // 0.5 the middle, 1 the second.
    ease_center(c, lerp3(ea, eb, w.ratio), false);
    float distance;
    RotAngles angles;
    camera_mode_base(play, &distance, &angles);
    angles.x = static_cast<int16_t>(angles.x + w.pitch_offset);
    // The yaw replaces the base value, whereas the pitch offset above is added to it.
    angles.y = w.yaw;
    // At a separation of 100 and nothing added, the distance is 290 + 146 = 436, the same rule as
    // the unblocked look mode.
    settle_frame(play, distance + sep * 1.46f + w.distance_add, angles, &w.counter, 15.0f);
}

// Modes 10 and 12.

void curve_setup(PlayState* play) {
    Camera& c = play->camera;
    c.work.curve = c.request.curve;
    // The start given in the request is dropped for the present camera, so the curve joins on
    // without a jump; the end points still come from the request.
    if (c.request.curve.flags & 1) {
        c.work.curve.start_center = c.center;
        c.work.curve.start_eye = c.eye;
    }
    c.work.curve.timer = 0.0f;
    // A new curve runs forward: the end marker of an earlier one is no longer pending.
    c.flags &= ~(kCameraCurveEnd | kCameraLandmarkEnd);
    camera_mode_switch(play);
    c.request_priority = 0;
}

// Moves the curve's clock: forward to the last frame, where it holds, or back to 0 once an end
// flag is set. The curve end is tested first and so wins if both flags are up.
void curve_timer(PlayState* play) {
    Camera& c = play->camera;
    CameraCurveWork& w = c.work.curve;
    const float F = math_frame_factor();
    if (c.flags & kCameraCurveEnd) {
        if (w.timer <= 0.0f) {
            w.timer = 0.0f;
            // Value 0 leaves bit 0 clear, so the follow mode eases away from the curve's start
            // instead of cutting.
            camera_request_mode(play, 0, 5);
        } else {
            w.timer -= F;
        }
    } else if (c.flags & kCameraLandmarkEnd) {
        if (w.timer <= 0.0f) {
            w.timer = 0.0f;
            int32_t column = 0, row = 0;
            // Looks up the landmark's block, takes its world origin and steps 320 and 400 into it;
            // the height comes from the player, or from the present centre without one.
            camera_field_calls.find_block_of_kind(&column, &row, 4);
            const Vec3f zero{0, 0, 0};
            Vec3f point;
            camera_field_calls.block_local_to_world(&point, &zero, column, row);
            point.x += 320.0f;
            point.z += 400.0f;
            const Actor* player = camera_player(play);
            point.y = player != nullptr ? player->world.pos.y : c.center.y;
            RotAngles angles;
            float distance;
            camera_player_default(play, &angles, &distance);
            // With 0 frames the focus mode sets its angles at once, so the turn to the landmark is
            // a cut.
            camera_request_focus_actor(play, &point, &angles, distance, 0, 6);
        } else {
            w.timer -= F;
        }
    } else {
        w.timer = w.timer + F < w.frames ? w.timer + F : w.frames;
    }
}

void curve_update(PlayState* play) {
    Camera& c = play->camera;
    CameraCurveWork& w = c.work.curve;
    // A curve of no length stays at its start instead of dividing by zero. Otherwise t runs from 0
    // to 1, with the two slopes shaping how it leaves and arrives.
    const float t =
        w.frames == 0.0f ? 0.0f : keyframe_hermite(w.timer / w.frames, 1.0f, 0.0f, 1.0f, w.slope0, w.slope1);
    set_center(c, lerp3(w.start_center, w.end_center, t));
    c.eye = lerp3(w.start_eye, w.end_eye, t);
    // The clock moves after the pose is set, so the first update shows the curve at timer 0.
    curve_timer(play);
    camera_angles_from_eye(&c);
    camera_apply_to_view(play);
    camera_update_listener(play);
}

// Mode 11.

void orbit_setup(PlayState* play) {
    Camera& c = play->camera;
    CameraOrbitWork& w = c.work.orbit;
    const CameraOrbitWork r = c.request.orbit;
    // Keeps the present centre, eye, distance and angles for the way back at the end, and starts
    // the intro with 320 frames to go. Only the two actors are taken from the request.
    w = {c.center, c.eye, c.distance, 0.0f, 40.0f, 20.0f, 320.0f, 1u, c.angles, r.a, r.b};
    camera_mode_switch(play);
    c.request_priority = 0;
}

// Whether the event slot of the orbit signals its end: bit 15 of the area's second word. A
// missing slot has signalled nothing yet.
bool orbit_end_signalled() {
    const uint8_t* slot = event_slot_data(71, 10);
    if (slot == nullptr) return false;
    uint16_t word;
    // Copied bytewise, so the slot needs no 16-bit alignment; the word is read in the machine's
    // own byte order.
    std::memcpy(&word, slot + 2, 2);
    return (word & 0x8000) != 0;
}

void wrap_timer(float* timer, float period) {
    *timer += math_frame_factor();
    // Restarts at 0 and drops the excess: with a period of 2600 and a factor of 1, 2600 is kept
    // and 2601 becomes 0.
    if (*timer > period) *timer = 0.0f;
}

void orbit_update(PlayState* play) {
    Camera& c = play->camera;
    CameraOrbitWork& w = c.work.orbit;
    if (w.a == nullptr && w.b == nullptr) return;
    const float F = math_frame_factor();
    // Bit 1 lets the signal act once; without it the 240 frames would restart at each update and
    // the return would never finish. Assigning 2 also ends an intro still in progress.
    if (orbit_end_signalled() && !(w.flags & 2)) {
        w.frames = 240.0f;
        w.flags = 2;
    }
    if (w.flags & 2) {
        const auto n = static_cast<int32_t>(w.frames);
        approach_center(c, w.start_center, n);
        approach3(&c.eye, w.start_eye, n);
        camera_angles_from_eye(&c);
        if (w.frames > 0.0f) {
            w.frames -= F;
        } else {
            // Puts back the exact saved values in place of those derived from the eye, so the
            // follow mode starts from the pose the orbit was entered with.
            c.distance = w.start_distance;
            c.angles = w.start_angles;
            c.request_priority = 0;
            camera_request_mode(play, 0, 5);
        }
    } else if (w.flags & 1) {
        Vec3f target;
        // The ramp rises from 0 with 320 frames left to 0.5 with 160 left and 1 at the end,
        // swinging the centre out gradually.
        camera_orbit_center(play, (320.0f - w.frames) / 320.0f, &target);
        const auto n = static_cast<int32_t>(w.frames);
        approach_center(c, target, n);
        // Must come before the eye target, which uses the orbit's angles and distance. The angles
        // are then overwritten below by those of the eye's actual position on its way there.
        camera_orbit_angles(play);
        Vec3f eye_target;
        camera_spherical_point(&eye_target, &target, &c.angles, c.distance);
        approach3(&c.eye, eye_target, n);
        if (w.frames > 0.0f)
            w.frames -= F;
        else
            w.flags &= ~1u;
        camera_angles_from_eye(&c);
    } else {
        Vec3f target;
        camera_orbit_center(play, 1.0f, &target);
        ease_center(c, target, false);
        camera_orbit_angles(play);
        camera_place_eye(&c);
        // Only the full orbit advances these two timers; during the intro they stay at 20 and 40,
        // while the yaw timer below runs in all phases.
        wrap_timer(&w.distance_timer, 4600.0f);
        wrap_timer(&w.pitch_timer, 4000.0f);
    }
    wrap_timer(&w.yaw_timer, 2600.0f);
    camera_apply_to_view(play);
    camera_update_listener(play);
}

} // namespace

// The look-at point circles the middle of the two actors instead of resting on it. At full ramp
// the radius swings between 27 and 45 (45 * 0.6 to 45 * 1.0).
void camera_orbit_center(PlayState* play, float ramp, Vec3f* out) {
    const CameraOrbitWork& w = play->camera.work.orbit;
    const Vec3f ea = (w.a != nullptr ? w.a : w.b)->eye.pos;
    const Vec3f eb = (w.b != nullptr ? w.b : w.a)->eye.pos;
    const float sep = separation(w.a, w.b);
    const float y = (ea.y + eb.y) / 2.0f - lift(sep);
    const float radius =
        (0.8f + 0.2f * wave(w.distance_timer, 4600.0f)) * 45.0f * keyframe_hermite(ramp, 1.0f, 0.0f, 1.0f, 0.49f, 0.0f);
    // A quarter turn from the yaw that camera_orbit_angles derives from the same timer, so the
    // offset turns along with the view.
    const auto phi =
        static_cast<int16_t>(w.start_angles.y - static_cast<int32_t>(w.yaw_timer / 2600.0f * 65535.0f) - 0x4000);
    *out = {(ea.x + eb.x) / 2.0f + angle_sin_f32(phi) * radius, y, (ea.z + eb.z) / 2.0f + angle_cos_f32(phi) * radius};
}

void camera_orbit_angles(PlayState* play) {
    Camera& c = play->camera;
    const CameraOrbitWork& w = c.work.orbit;
    const RotAngles old = c.angles;
    // Converted to 32 bits first because the value can exceed the 16-bit range: at timer 3000 it
    // is 49152, which wraps to -16384 and gives a pitch of -5000.
    const auto pa = static_cast<int16_t>(static_cast<int32_t>(w.pitch_timer / 4000.0f * 65536.0f));
    c.angles.x = static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(pa) * 5000.0f));
    c.angles.y =
        static_cast<int16_t>(w.start_angles.y - static_cast<int32_t>(w.yaw_timer / 2600.0f * 65535.0f) - 0x8000);
    c.angles.z = 0;
    record_angles(c, old);
    // Breathes between 345 and 575 in step with the radius in camera_orbit_center, as both use the
    // same timer and wave.
    ease_distance(c, (0.8f + 0.2f * wave(w.distance_timer, 4600.0f)) * 575.0f, false);
}

// Indexed by mode number, so the order of the rows matters. Mode 0 has neither function, and 10
// and 12 share the curve, differing only in how it ends through the camera's flags.
const CameraModeProcs camera_mode_table[kCameraModes] = {
    {nullptr, nullptr},
    {follow_setup, follow_update},
    {move_setup, move_update},
    {look_setup, look_update},
    {script_setup, script_update},
    {close_setup, close_update},
    {direct_setup, direct_update},
    {low_setup, low_update},
    {focus_setup, focus_update},
    {pair_setup, pair_update},
    {curve_setup, curve_update},
    {orbit_setup, orbit_update},
    {curve_setup, curve_update},
};

// Shared functions.

void camera_mode_base(PlayState* play, float* distance, RotAngles* angles) {
    const Camera& c = play->camera;
    // A mode number out of range is treated as 0, which gets the general values of 620 and 0xA000.
    const int32_t mode = c.mode >= 0 && c.mode < kCameraModes ? c.mode : 0;
    *distance = mode == 3 || mode == 9 ? 290.0f : 620.0f;
    const int32_t pitch = mode == 3 ? 0x8B4C : (mode == 9 ? 0x8A84 : 0xA000);
    *angles = {static_cast<int16_t>(pitch), static_cast<int16_t>(0x8000), 0};
    // Only the follow and move modes obey the player's distance and yaw levels. Outdoors at
    // distance level 2 the distance is 820; in a room at level 0 it is 340.
    if (mode == 1 || mode == 2) {
        const bool room = camera_field_is_room() != 0;
        // The event flag suppresses the level adjustments outdoors only; a room applies them
        // regardless.
        if (!event_player_flag_b() || room) {
            const int32_t dl = level_index(c.distance_level), yl = level_index(c.yaw_level);
            *distance += room ? kRoomDistanceAdd[dl] : kOutdoorDistanceAdd[dl];
            angles->x = static_cast<int16_t>(angles->x + kPitchAdd[dl]);
            angles->y = static_cast<int16_t>(angles->y + kYawAdd[yl]);
        }
        if (!room && !player_lib_wide_view_active() && !(c.flags & kCameraFarView)) camera_edge_pitch(play, angles);
    }
    // Scales the sum, level adjustment included: 820 becomes 1230. Either condition is enough, and
    // both together still scale once.
    if ((mode == 1 && (c.work.follow.flags & 1)) || (c.flags & kCameraFarView)) *distance *= 1.5f;
}

void camera_player_default(PlayState* play, RotAngles* angles, float* distance) {
    *angles = {static_cast<int16_t>(0xA000), static_cast<int16_t>(0x8000), 0};
    *distance = 620.0f;
    // The pitch at the field's edge is adjusted outdoors only, and not in far view.
    if (!camera_field_is_room() && !(play->camera.flags & kCameraFarView)) camera_edge_pitch(play, angles);
}

void camera_edge_pitch(PlayState* play, RotAngles* angles) {
    const Actor* player = camera_player(play);
    if (player == nullptr) return;
    int32_t column = 0, row = 0;
    camera_field_calls.pos_to_block(&column, &row, &player->eye.pos);
    float xr, zr;
    camera_bounds_ratio(play, &player->eye.pos, &xr, &zr);
    // Acts in block row 1 and only on the low-z side of the middle: a ratio of -0.5 takes 125 off
    // the pitch, the limit of -1 takes 250.
    if (row == 1 && zr < 0.0f) angles->x = static_cast<int16_t>(angles->x + static_cast<int32_t>(zr * 250.0f));
}

// The same 1.5 as the far view's distance in camera_mode_base, so the margins at the field's edge
// widen along with the view.
float camera_zoom_factor(PlayState* play) { return (play->camera.flags & kCameraFarView) ? 1.5f : 1.0f; }

float camera_field_margin(void) {
    PlayState* play = play_running;
    if (play != nullptr && play->scene == 7 && player_lib_wide_view_active()) {
        const int32_t column = player_block_column(play);
        // In this scene's wide view the margin vanishes except in columns 1 and 5; a missing
        // player counts as column -1 and gets 0 too.
        if (column != 1 && column != 5) return 0.0f;
    }
    return 110.0f;
}

float camera_field_z_shift(void) { return camera_field_is_room() ? 0.0f : -15.0f; }

// Mind the order of the outputs: xmax comes before xmin, but zmin before zmax.
void camera_field_bounds(PlayState* play, float k, float* xmax, float* xmin, float* zmin, float* zmax) {
    Vec3f origin{80.0f, 40.0f, 0.0f};
    int32_t column = -1, row = -1;
    const Actor* player = camera_player(play);
    // Scene 35 keeps the fixed origin and column -1, so the column cases at the end do not apply
    // to it.
    if (play->scene != 35) {
        const Vec3f at = player != nullptr ? player->world.pos : play->camera.center;
        camera_field_calls.pos_to_block(&column, &row, &at);
        const Vec3f zero{0, 0, 0};
        camera_field_calls.block_local_to_world(&origin, &zero, column, row);
    }
    const float W = camera_field_calls.extent_x(), D = camera_field_calls.extent_z();
    // Outdoors with k = 1 and a margin of 110, x is kept 110 from both sides, z 150 from the low
    // edge and 95 from the high one; in a room both z distances are 110.
    const float m = camera_field_margin(), s = camera_field_z_shift();
    const bool room = camera_field_is_room() != 0;
    *xmin = origin.x + m * k;
    *xmax = origin.x + W - m * k;
    *zmin = origin.z + (m + 40.0f) * k - (room ? 40.0f : 0.0f);
    *zmax = origin.z + D - (m + s) * k;
    // In the outdoor wide view, column 5 loses its margin on the low-x side and column 1 on the
    // high-x side.
    if (!room && camera_field_kind() == 0 && player_lib_wide_view_active()) {
        if (column == 5) *xmin = origin.x;
        if (column == 1) *xmax = origin.x + W;
    }
}

void camera_bounds_ratio(PlayState* play, const Vec3f* point, float* x_ratio, float* z_ratio) {
    float xmin, xmax, zmin, zmax;
    camera_field_bounds(play, camera_zoom_factor(play), &xmax, &xmin, &zmin, &zmax);
    const auto ratio = [](float v, float lo, float hi) {
        // Maps the range to -1 at the low bound, 0 in the middle and 1 at the high bound: with
        // bounds 100 and 300, 250 gives 0.5. A range of almost no width gives 0 instead of a
        // division by zero.
        const float mid = (lo + hi) / 2.0f, den = mid - lo;
        if (std::fabs(den) < 0.008f) return 0.0f;
        return std::clamp((v - mid) / den, -1.0f, 1.0f);
    };
    *x_ratio = ratio(point->x, xmin, xmax);
    *z_ratio = ratio(point->z, zmin, zmax);
}

int32_t camera_view_blocked(PlayState*, const Vec3f* point) {
    if (camera_field_is_room()) return 0;
    int32_t u = 0, v = 0;
    camera_field_calls.pos_to_unit(&u, &v, point);
    // Samples three rows, three units apart, from the point towards higher z, each over up to nine
    // columns; columns below 0 are left out.
    for (int32_t row : {v, v + 3, v + 6}) {
        for (int32_t col = std::max(u - 4, 0); col <= u + 4; ++col) {
            const uint32_t attr = camera_field_calls.attr_at_unit(col, row);
            const float h = camera_field_calls.height_at_unit(col, row);
            // Attributes 47 to 58 block from 30 above the point, other ground only from 230: for a
            // point at height 40 that means above 70 and above 270.
            if ((attr >= 47 && attr <= 58 && h > point->y + 30.0f) || h > point->y + 230.0f) return 1;
        }
    }
    return 0;
}

void camera_yaw_adjust(PlayState* play, Actor* a, Actor* b, RotAngles* angles) {
    // Reads the look mode's work values, so it is valid only while mode 3 runs.
    const CameraLookWork& w = play->camera.work.look;
    if (a == nullptr || (b == nullptr && !(w.flags & 2))) return;
    const Vec3f* to = (w.flags & 2) ? &w.point : &b->world.pos;
    const auto d = static_cast<uint16_t>(vec3_angle_y_to(&a->world.pos, to));
    // Leaves the yaw alone when the line between the two lies more than 45 degrees off the z axis.
    if ((d >= 0x2001 && d <= 0x5FFF) || (d >= 0xA001 && d <= 0xDFFF)) return;
    const auto sd = static_cast<int16_t>(d);
    // The cosine of twice the angle fades the turn out towards the 45-degree limits, so it does
    // not jump there: full 2730, about 15 degrees, at 0 and nothing at 0x2000.
    auto add = static_cast<int32_t>(angle_cos_f32(static_cast<int16_t>(sd * 2)) * 2730.0f);
    // The sign depends on the quadrant: a direction of 0x1000 gives -1930, 0xF000 gives 1930.
    if (angle_cos_f32(sd) * angle_sin_f32(sd) >= 0.0f) add = -add;
    angles->y = static_cast<int16_t>(angles->y + add);
}

void camera_follow_target(PlayState* play, Vec3f* target) {
    const Camera& c = play->camera;
    const bool room = camera_field_is_room() != 0;
    float k = camera_zoom_factor(play);
    if (room) {
        // In a room the margins follow the distance level: level 0 gives 340 / 620 = 0.55, level 2
        // gives 1.48, cut to 1.31 by the factor 0.88 below.
        k = k * (kRoomDistanceAdd[level_index(c.distance_level)] + 620.0f) / 620.0f;
        if (c.yaw_level == 0 || c.yaw_level == 2) k *= 0.8f;
        if (c.distance_level == 2) k *= 0.88f;
    }
    float xmin, xmax, zmin, zmax;
    camera_field_bounds(play, k, &xmax, &xmin, &zmin, &zmax);
    const Actor* player = camera_player(play);
    *target = player != nullptr ? player->eye.pos : c.center;
    int32_t column = -1, row = -1;
    if (player != nullptr) {
        camera_field_calls.pos_to_block(&column, &row, &player->world.pos);
        if (player_lib_action(play) == 114 && column == 5 && row == 7) target->y += 55.0f;
    }
    const float zmid = (zmin + zmax) / 2.0f;
    // Far view keeps a quarter of the distance from the middle: 200 off becomes 50.
    if (c.flags & kCameraFarView) target->z = zmid + (target->z - zmid) * 0.25f;
    const bool wide = player_lib_wide_view_active() != 0;
    // In wide view x is limited only in the outer columns 1 and 5; between them the target follows
    // the player freely.
    if (!(wide && column != 1 && column != 5)) {
        // If the field is too narrow for the view or the bounds have crossed, the middle is used.
        // This test must come first, as std::clamp is undefined when the low bound exceeds the
        // high one.
        if (k * 330.0f > camera_field_calls.extent_x() || xmin > xmax)
            target->x = (xmin + xmax) / 2.0f;
        else
            target->x = std::clamp(target->x, xmin, xmax);
    }
    // The wide view leaves z unlimited.
    if (!wide) {
        if (camera_field_calls.extent_z() < k * 250.0f || zmax < zmin)
            target->z = zmid;
        else
            target->z = std::clamp(target->z, zmin, zmax);
    }
    // Comes last on purpose: in a room a fixed height replaces the player's eye height and the 55
    // added above.
    if (room) target->y = 73.0f;
}
