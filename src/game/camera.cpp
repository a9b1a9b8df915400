/*
 * Keeps the play state's camera: it takes requests for camera modes, runs the current mode's
 * update and hands the result to the view. A request made through take succeeds only if its
 * priority beats the stored one; it then fills the parameter block of its mode. camera_update runs
 * the current mode's update from camera_mode_table and afterwards the setup of a pending request,
 * and camera_mode_switch makes the requested mode current. The rest converts between eye position
 * and angles, keeps points within the field, places the sound listener and flags structures that
 * stand in front of what the camera looks at.
 */
#include "game/camera.h"

#include "game/camera_field.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

namespace {

// One full turn is 65536 angle units, so this is 2 * pi / 65536; 0x4000 units give about 1.5708, a
// quarter turn.
constexpr float kAngleToRadians = 9.58738e-05f;

// The angles carry a half-turn bias: 0xA000 less 0x8000 is 0x2000, an elevation of 45 degrees. The
// request priority starts at -1 so that even a request of priority 0 is accepted.
const Camera kCameraDefault = [] {
    Camera c{};
    c.eye = {0.0f, 876.812f, 876.812f};
    c.up = {0.0f, 1.0f, 0.0f};
    c.fovy = 20.0f;
    c.aspect = 1.3333334f;
    c.near_z = 200.0f;
    c.far_z = 1600.0f;
    c.scale = 1.0f;
    c.angles = {static_cast<int16_t>(0xA000), static_cast<int16_t>(0x8000), 0};
    c.distance = 620.0f;
    c.distance_level = 1;
    c.yaw_level = 1;
    c.mode = 1;
    c.previous_mode = 1;
    c.requested_mode = 1;
    c.request_priority = -1;
    c.listener = {0.0f, 876.812f, 876.812f};
    return c;
}();

// Accepts a request of mode m at priority p; the caller then fills the parameters.
bool take(PlayState* play, int32_t mode, int32_t p) {
    // The new priority must be strictly higher. With 5 stored, another request at 5 is refused and
    // the parameters of the first stay untouched.
    if (camera_request_priority_diff(play, p) <= 0) return false;
    camera_request_set(play, mode, p);
    return true;
}

} // namespace

Actor* camera_player(PlayState* play) { return play->actors.lists[kPartPlayer].head; }

void camera_ct(PlayState* play) { play->camera = kCameraDefault; }

// Clearing the pending mark here keeps camera_request_apply from running the same setup again on
// the next update. The stored priority is left as it is, so later requests still have to beat it.
void camera_mode_switch(PlayState* play) {
    Camera& c = play->camera;
    c.previous_mode = c.mode;
    c.mode = c.requested_mode;
    c.request_pending = 0;
}

// The range check comes before the table lookup because camera_request_set stores any mode number
// it is given. The pending mark is not cleared here.
void camera_request_apply(PlayState* play) {
    Camera& c = play->camera;
    if (!c.request_pending || c.requested_mode < 0 || c.requested_mode >= kCameraModes) return;
    if (CameraProc setup = camera_mode_table[c.requested_mode].setup) setup(play);
}

// The request is applied after the mode's update, so one made during that update gets its setup in
// the same call. A mode out of range or without an update returns early and leaves the request
// pending.
void camera_update(PlayState* play) {
    const int32_t mode = play->camera.mode;
    if (mode < 0 || mode >= kCameraModes) return;
    CameraProc update = camera_mode_table[mode].update;
    if (update == nullptr) return;
    update(play);
    camera_request_apply(play);
}

// The hide flags are cleared first because camera_mark_hidden_actors only ever sets them; without
// this an actor once hidden would stay hidden.
void play_camera_step(PlayState* play) {
    camera_clear_hide_flags(play);
    camera_update(play);
}

int32_t camera_field_is_room(void) {
    const uint32_t kind = camera_field_kind();
    return kind == 3 || kind == 4 || kind == 6 ? 1 : 0;
}

// Works on the stored camera as well as the view: the corrections to the eye, field of view and
// clipping planes persist into the next frame.
void camera_apply_to_view(PlayState* play) {
    Camera& c = play->camera;
    const float F = math_frame_factor();
    Vec3f d;
    vec3_sub(&c.eye, &c.center, &d);
    // With eye and centre at the same point there is no viewing direction, so the eye is moved one
    // unit along z.
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 0.008f) c.eye.z = c.center.z + 1.0f;
    // These close-up cases set the near plane to 20 at once. Mode 6 skips both branches and keeps
    // the planes it already has, and other cases move the near plane towards its goal by a step
    // scaled with the frame factor.
    if ((c.distance_level == 0 && camera_field_is_room()) || (play->scene == 12 && c.mode == 3)) {
        c.near_z = 20.0f;
        c.far_z = 1600.0f;
    } else if (c.mode != 6) {
        const Actor* player = camera_player(play);
        // With no player this is false, and the near plane heads for 200.
        const bool close = player != nullptr && vec3_distance(&c.eye, &player->world.pos) < 540.0f;
        math_chase_f32(&c.near_z, close ? 145.0f : 200.0f, 4.0f * F);
        c.far_z = 1600.0f;
    }
    if (std::fabs(c.fovy) < 0.008f) c.fovy += 1.0f;
    view_set_scale(&play->view, c.scale);
    view_set_perspective(&play->view, c.fovy, c.near_z, c.far_z);
    Vec3f eye, center;
    // The offsets are added to local copies, so they displace the picture without building up in
    // the stored eye and centre. The play state receives the displaced eye.
    vec3_add(&c.eye, &c.eye_offset, &eye);
    vec3_add(&c.center, &c.center_offset, &center);
    view_set_look_at(&play->view, &eye, &center, &c.up);
    play->camera_eye = eye;
}

void camera_draw_debug(void) {}

// Requests.

int32_t camera_request_priority_diff(PlayState* play, int32_t p) { return p - play->camera.request_priority; }

// Makes no priority check and replaces a request that is still pending, so callers that must
// respect priorities test camera_request_priority_diff first, as take does.
void camera_request_set(PlayState* play, int32_t mode, int32_t p) {
    Camera& c = play->camera;
    c.requested_mode = mode;
    c.request_priority = p;
    c.request_pending = 1;
}

// Overwrites the priority in either direction; lowering it lets weaker requests through again.
int32_t camera_set_request_priority(PlayState* play, int32_t p) {
    play->camera.request_priority = p;
    return 1;
}

// The mode requested is fixed at 1; the value argument is only stored as a parameter.
int32_t camera_request_mode(PlayState* play, int32_t value, int32_t p) {
    if (!take(play, 1, p)) return 0;
    play->camera.request.close.value = value; // the follow request's one value
    return 1;
}

int32_t camera_request_move_to(PlayState* play, const Vec3f* point, float frames, int32_t p) {
    if (!take(play, 2, p)) return 0;
    CameraMoveWork& r = play->camera.request.move;
    // The target is limited to the field when the request is made, not while the camera moves.
    camera_clamp_to_field(play, point, &r.target);
    r.frames = frames;
    return 1;
}

int32_t camera_request_look_actor(PlayState* play, Actor* a, Actor* b, int32_t p) {
    if (!take(play, 3, p)) return 0;
    CameraLookWork& r = play->camera.request.look;
    r.a = a;
    r.b = b;
    // With no second actor the point is zeroed so that no coordinates of an earlier request
    // remain.
    r.point = b != nullptr ? b->eye.pos : Vec3f{0, 0, 0};
    r.flags = 0;
    return 1;
}

int32_t camera_request_look_point(PlayState* play, Actor* a, const Vec3f* point, int32_t p) {
    Camera& c = play->camera;
    // A request for nearly the same point, less than one unit away, is dropped before take, so it
    // neither raises the priority nor restarts the mode. The caller gets 0, just as for a refusal.
    if ((c.mode == 3 || c.requested_mode == 3) && vec3_distance(point, &c.request.look.point) < 1.0f) return 0;
    if (!take(play, 3, p)) return 0;
    CameraLookWork& r = c.request.look;
    r.a = a;
    r.b = nullptr;
    r.point = *point;
    r.flags = 1;
    return 1;
}

int32_t camera_request_eye_center(PlayState* play, const Vec3f* start_center, float start_distance,
                                  const RotAngles* start_angles, const Vec3f* end_center, float end_distance,
                                  const RotAngles* end_angles, float frames, float accel, float decel, int32_t p) {
    if (!take(play, 4, p)) return 0;
    CameraScriptWork& r = play->camera.request.script;
    r.start_center = *start_center;
    r.start_distance = start_distance;
    r.start_angles = *start_angles;
    r.end_center = *end_center;
    r.end_distance = end_distance;
    r.end_angles = *end_angles;
    r.frames = frames;
    r.accel = accel;
    r.decel = decel;
    return 1;
}

int32_t camera_request_eye_center_from_current(PlayState* play, const Vec3f* end_center, float end_distance,
                                               const RotAngles* end_angles, float frames, float accel, float decel,
                                               int32_t p) {
    // The camera is copied so that the start pointers passed on refer to a snapshot, not to the
    // object the request writes into.
    const Camera c = play->camera;
    return camera_request_eye_center(play, &c.center, c.distance, &c.angles, end_center, end_distance, end_angles,
                                     frames, accel, decel, p);
}

// The goal angles and the distance of 620 equal those in kCameraDefault; only the centre is the
// caller's choice.
int32_t camera_request_return_default(PlayState* play, const Vec3f* center, float frames, float accel, float decel,
                                      int32_t p) {
    const RotAngles home{static_cast<int16_t>(0xA000), static_cast<int16_t>(0x8000), 0};
    return camera_request_eye_center_from_current(play, center, 620.0f, &home, frames, accel, decel, p);
}

int32_t camera_request_kind5(PlayState* play, int32_t value, int32_t p) {
    if (!take(play, 5, p)) return 0;
    play->camera.request.close.value = value;
    return 1;
}

int32_t camera_request_kind6(PlayState* play, const Vec3f* center, const Vec3f* eye, float fovy, int32_t frames,
                             float near_z, float far_z, int32_t p) {
    if (!take(play, 6, p)) return 0;
    CameraDirectWork& r = play->camera.request.direct;
    r.center = *center;
    r.eye = *eye;
    r.fovy = fovy;
    r.frames = static_cast<float>(frames);
    r.near_z = near_z;
    r.far_z = far_z;
    return 1;
}

int32_t camera_request_kind7(PlayState* play, Actor* actor, uint32_t flags, int32_t p) {
    // The null test stands before take, so a missing actor cannot claim the mode or the priority.
    if (actor == nullptr || !take(play, 7, p)) return 0;
    CameraLowWork& r = play->camera.request.low;
    r.actor = actor;
    r.flags = flags;
    return 1;
}

int32_t camera_request_focus_point(PlayState* play, const Vec3f* point, const RotAngles* angles, float distance,
                                   int32_t frames, int32_t settle, int32_t p) {
    if (!take(play, 8, p)) return 0;
    CameraFocusWork& r = play->camera.request.focus;
    r.point = *point;
    r.angles = *angles;
    r.distance = distance;
    r.frames = static_cast<float>(frames);
    // For mode 8 camera_mode_settled also demands a settle value of 1, and hiding structures
    // depends on that answer.
    r.settle = settle;
    return 1;
}

// Takes a point, not an actor, and passes settle as 0.
int32_t camera_request_focus_actor(PlayState* play, const Vec3f* point, const RotAngles* angles, float distance,
                                   int32_t frames, int32_t p) {
    return camera_request_focus_point(play, point, angles, distance, frames, 0, p);
}

int32_t camera_request_kind9(PlayState* play, Actor* a, Actor* b, float ratio, int16_t pitch_offset, int16_t yaw,
                             float distance_add, int32_t p) {
    if (!take(play, 9, p)) return 0;
    CameraPairWork& r = play->camera.request.pair;
    r.a = a;
    r.b = b;
    r.ratio = ratio;
    r.pitch_offset = pitch_offset;
    r.yaw = yaw;
    r.distance_add = distance_add;
    return 1;
}

int32_t camera_request_curve(PlayState* play, const Vec3f* start_center, const Vec3f* start_eye,
                             const Vec3f* end_center, const Vec3f* end_eye, float slope0, float slope1, uint32_t flags,
                             float frames, int32_t p) {
    if (!take(play, 10, p)) return 0;
    CameraCurveWork& r = play->camera.request.curve;
    r.start_center = *start_center;
    r.start_eye = *start_eye;
    r.end_center = *end_center;
    r.end_eye = *end_eye;
    r.slope0 = slope0;
    r.slope1 = slope1;
    r.flags = flags;
    r.frames = frames;
    return 1;
}

int32_t camera_request_orbit(PlayState* play, Actor* a, Actor* b, int32_t p) {
    if (!take(play, 11, p)) return 0;
    play->camera.request.orbit.a = a;
    play->camera.request.orbit.b = b;
    return 1;
}

// Start and end are the same pair, so both ends of the curve agree. The priority is fixed at 5,
// and a stored priority of 5 or more refuses it.
int32_t camera_request_talk_pair(PlayState* play, const Vec3f* center, const Vec3f* eye) {
    return camera_request_curve(play, center, eye, center, eye, 0.6f, 0.3f, 1, 28.0f, 5);
}

// Aims at a weighted point between a and b, with weights that add up to 1. If a is at height 100
// and b at 20, the difference of 80 exceeds 70, so the point's height is 0.55 * 100 + 0.45 * 20 =
// 64 and the distance grows by 15 percent. The difference is signed: b far above a does not count
// as high.
int32_t camera_request_focus_between(PlayState* play, const Vec3f* a, const Vec3f* b, int32_t p) {
    RotAngles angles;
    float distance;
    camera_player_default(play, &angles, &distance);
    const bool high = a->y - b->y > 70.0f;
    const float wa = high ? 0.55f : 0.65f, wb = high ? 0.45f : 0.35f;
    const Vec3f point{wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z};
    if (high) distance *= 1.15f;
    return camera_request_focus_actor(play, &point, &angles, distance, 40, p);
}

int32_t camera_request_focus_player(PlayState* play, int32_t, int32_t p) {
    Vec3f point;
    camera_follow_target(play, &point);
    RotAngles angles;
    float distance;
    camera_player_default(play, &angles, &distance);
    return camera_request_focus_actor(play, &point, &angles, distance, 30, p);
}

// Starts from the player's default view, shifts the point, lowers the pitch by 1000 units (about
// 5.5 degrees), turns the yaw by 2000 (about 11 degrees) and shortens the distance to 80 percent.
int32_t camera_request_focus_near(PlayState* play, const Vec3f* point, int32_t p) {
    RotAngles angles;
    float distance;
    camera_player_default(play, &angles, &distance);
    const Vec3f moved{point->x - 45.0f, point->y, point->z - 105.0f};
    angles.x = static_cast<int16_t>(angles.x - 1000);
    angles.y = static_cast<int16_t>(angles.y + 2000);
    return camera_request_focus_point(play, &moved, &angles, distance * 0.8f, 20, 1, p);
}

int32_t camera_request_kind9_side(PlayState* play, Actor* second, Actor* actor, int32_t p) {
    // The two yaws lie 1992 units, about 11 degrees, on either side of 0x8000; the sign of the
    // sine of the actor's facing picks the side.
    const int16_t yaw = angle_sin_f32(actor->shape_angle.y) < 0.0f ? 30776 : static_cast<int16_t>(34760 - 65536);
    // The actor goes in as the first of the pair and the second actor as the second, the reverse
    // of this function's own parameter order.
    return camera_request_kind9(play, actor, second, 1.0f, 1000, yaw, 0.0f, p);
}

int32_t camera_request_kind9_level(PlayState* play, Actor* second, Actor* actor, int32_t p) {
    const float d = actor->eye.pos.x - second->eye.pos.x;
    const int16_t pitch = std::fabs(d) < 40.0f ? 2500 : 1000;
    // The yaw leans away from 0x8000 in proportion to the x distance. For d = 30 it is 200 - 32768
    // = -32568; for d = -30 the sum is -32968, which the 16-bit cast wraps to 32568, the same lean
    // to the other side. A positive sum falls back to 0x8000.
    const auto y = static_cast<int32_t>(d * 6.6666665f - 32768.0f);
    const int16_t yaw = y <= 0 ? static_cast<int16_t>(y) : static_cast<int16_t>(0x8000);
    return camera_request_kind9(play, actor, second, 0.5f, pitch, yaw, 50.0f, p);
}

// Readers.

Camera* camera_get(void) { return play_running != nullptr ? &play_running->camera : nullptr; }
Vec3f* camera_center(void) { return play_running != nullptr ? &play_running->camera.center : nullptr; }
int16_t camera_direction_y(PlayState* play) { return play->camera.angles.y; }
Vec3f* camera_listener_point(PlayState* play) { return &play->camera.listener; }
int32_t camera_mode_is(PlayState* play, int32_t mode) { return play->camera.mode == mode ? 1 : 0; }

// Reads the running play state and gives 0 if there is none. Mode 7 works the other way round from
// the rest: it counts as settled while its frame value is below 70, not once a counter has been
// reached.
int32_t camera_mode_settled(void) {
    const Camera* c = camera_get();
    if (c == nullptr) return 0;
    switch (c->mode) {
    case 3: return c->work.look.counter >= 15.0f;
    case 5: return c->work.close.counter >= 6.0f;
    case 7: return c->work.low.frames < 70.0f;
    case 8: return c->work.focus.settle == 1 && c->work.focus.counter >= 6.0f;
    case 9: return c->work.pair.counter >= 15.0f;
    default: return 0;
    }
}

// Codes 4 to 7 mean the yaw changed in the last angle update, 1 to 3 that it did not. For example,
// a negative change with the yaw at 0x7E00 gives 7, and a yaw resting at exactly 0x8000 gives 2.
int32_t camera_turn_code(PlayState* play) {
    const Camera& c = play->camera;
    if ((play->scene != 38 && play->scene != 39) || c.mode != 1) return 0;
    const int16_t d = c.angle_change.y;
    // The yaw must be unsigned here: as a signed 16-bit value 0x8000 is negative, and the
    // comparisons below would sort it wrongly.
    const auto y = static_cast<uint16_t>(c.angles.y);
    if (d < 0) return y < 0x8001 ? 7 : 4;
    if (d > 0) return y >= 0x8000 ? 5 : 6;
    if (y == 0x8000) return 2;
    return y < 0x8001 ? 3 : 1;
}

// Only adds flags, never removes them, and returns 1 even when no play state is running.
int32_t camera_mode_flag_update(void) {
    Camera* c = camera_get();
    if (c != nullptr) {
        if (c->mode == 10) c->flags |= kCameraCurveEnd;
        if (c->mode == 12) c->flags |= kCameraLandmarkEnd;
    }
    return 1;
}

// Geometry.

void camera_spherical_point(Vec3f* out, const Vec3f* center, const RotAngles* angles, float distance) {
    // Subtracting 0x8000 removes the half-turn bias, and the 16-bit cast wraps the result. Pitch
    // 0xA000 and yaw 0x8000 at distance 620 become 45 and 0 degrees, which puts the point about
    // 438.4 above the centre and 438.4 along +z.
    const float a = static_cast<float>(static_cast<int16_t>(angles->x - 0x8000)) * kAngleToRadians;
    const float b = static_cast<float>(static_cast<int16_t>(angles->y - 0x8000)) * kAngleToRadians;
    out->y = center->y + std::sin(a) * distance;
    out->x = center->x + std::sin(b) * std::cos(a) * distance;
    out->z = center->z + std::cos(b) * std::cos(a) * distance;
}

void camera_place_eye(Camera* camera) {
    camera_spherical_point(&camera->eye, &camera->center, &camera->angles, camera->distance);
}

// The reverse of camera_place_eye for the angles only: the distance field is not updated, so a
// caller that moved the eye must set it before placing the eye again.
void camera_angles_from_eye(Camera* camera) {
    Vec3f v;
    vec3_sub(&camera->eye, &camera->center, &v);
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const RotAngles old = camera->angles;
    // Too short a vector has no direction and would lead to a division by zero, so fixed angles
    // are used.
    if (len < 0.008f) {
        camera->angles.x = 0;
        camera->angles.y = 0;
    } else {
        v.x /= len;
        v.y /= len;
        v.z /= len;
        // The elevation is a quarter turn less the angle from the vertical, so that placing the
        // eye from these angles gives the eye back at any pitch.
        camera->angles.x = static_cast<int16_t>(0xC000 - static_cast<int32_t>(math_acosf(v.y) * kRadiansToAngle));
        camera->angles.y = static_cast<int16_t>(angle_atan2_s16(v.z, v.x) - 0x8000);
    }
    camera->angles.z = 0;
    // The 16-bit casts give the short way round: from 0x7FFF to 0x8001 the change is 2, not
    // -65534. camera_turn_code relies on the sign of the yaw change.
    camera->angle_change = {static_cast<int16_t>(camera->angles.x - old.x),
                            static_cast<int16_t>(camera->angles.y - old.y),
                            static_cast<int16_t>(camera->angles.z - old.z)};
}

// Limits x and z separately and passes y through. Bounds are fetched twice, for the current zoom
// factor k and for a factor of 1: the first decide whether the point is outside, the second limit
// a point only slightly outside.
void camera_clamp_to_field(PlayState* play, const Vec3f* point, Vec3f* out) {
    *out = *point;
    const float k = camera_zoom_factor(play);
    float xmin, xmax, zmin, zmax, xmin1, xmax1, zmin1, zmax1;
    camera_field_bounds(play, k, &xmax, &xmin, &zmin, &zmax);
    camera_field_bounds(play, 1.0f, &xmax1, &xmin1, &zmin1, &zmax1);
    const float m = camera_field_margin(), s = camera_field_z_shift();
    // Both coordinates are read before out is adjusted, so point and out may be the same vector.
    const float x = point->x, z = point->z;
    if (x < xmin) {
        // With k = 1, a lower bound of 100 and a margin of 40, x = 90 is within the margin and
        // becomes 100, while x = 50 is beyond it and becomes 100 - 40 * 2 = 20.
        out->x = x < xmin - m * k ? xmin - m * (k + 1.0f) : std::max(out->x, xmin1);
    } else if (x > xmax) {
        out->x = x > xmax + m * k ? xmax + m * (k + 1.0f) : std::min(out->x, xmax1);
    }
    if (z < zmin) {
        out->z = z < zmin - (m + 40.0f) * k ? zmin - m * (k + 1.0f) - 40.0f * k - s : std::max(out->z, zmin1);
    } else if (z > zmax) {
        out->z = z > (m + s + zmax) * k ? zmax + m * (k + 1.0f) + 40.0f + s * k : std::min(out->z, zmax1);
    }
}

// The listener and hiding.

// clang-format off
const uint8_t camera_listener_table[52] = {
    1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
// clang-format on

void camera_update_listener(PlayState* play) {
    const Actor* player = camera_player(play);
    // Without a player the listener stays where it was.
    if (player == nullptr) return;
    Camera& c = play->camera;
    const int32_t scene = play->scene;
    // The range test must come first, since the table has 52 entries and the scene number indexes
    // it.
    const bool fixed = scene < 0 || scene > 51 || camera_listener_table[scene] == 1;
    if (fixed) {
        c.listener = {player->world.pos.x, player->world.pos.y + 240.0f, player->world.pos.z + 77.0f};
        return;
    }
    // h is the eye's height above the player, measured against 472. At h = 472 the offset o is 261
    // and r is |cos(pitch)| * 261 + g; a higher eye lengthens o and shortens the other part.
    const float h = c.eye.y - player->world.pos.y;
    const float o = (h - 472.0f) * 0.796f + 261.0f;
    float g = 150.0f;
    if (scene == 17 || (scene >= 22 && scene <= 25) || scene == 29) g = 190.0f;
    if (scene == 20) g = 100.0f;
    const float r = std::fabs(angle_cos_f32(c.angles.x) * o) + (g - (h - 472.0f) * 0.186f);
    // The angles are used here with their half-turn bias, so the offset runs from the eye towards
    // the centre, opposite to camera_spherical_point.
    c.listener = {c.eye.x + angle_sin_f32(c.angles.y) * r, c.eye.y + angle_sin_f32(c.angles.x) * o,
                  c.eye.z + angle_cos_f32(c.angles.y) * r};
}

void camera_clear_hide_flags(PlayState* play) {
    for (ActorList& list : play->actors.lists)
        for (Actor* a = list.head; a != nullptr; a = a->next) a->hide_a = 0;
}

namespace {

// The range spans the eye and both focus positions, widened by the margin at each end. With the
// eye at 0, focus at 100 and 140 and a margin of 65, it reaches from -65 to 205.
bool x_between(float x, float eye_x, float f1, float f2, float margin) {
    const float lo = std::min(eye_x - margin, std::min(f1, f2) - margin);
    const float hi = std::max(eye_x + margin, std::max(f1, f2) + margin);
    return lo <= x && x <= hi;
}

// Extra reach in x for the profile, added because the test uses only the actor's position, not its
// extent.
float hide_margin(int16_t profile) {
    switch (profile) {
    case 42:
    case 56:
    case 143: return 90.0f;
    case 95: return 110.0f;
    case 96:
    case 97: return 130.0f;
    case 182: return 142.0f;
    default: return 65.0f;
    }
}

bool never_hidden(int16_t profile) {
    static constexpr int16_t kKept[] = {1, 60, 72, 73, 83, 84, 99, 124, 125, 130, 134, 166, 170, 188, 191, 200};
    for (int16_t k : kKept)
        if (k == profile) return true;
    return false;
}

} // namespace

// Despite its name it tests x and z, not height: the position must lie on the eye's side of the
// centre in z and within the x range of eye and focus.
int32_t camera_height_in_focus_range(float x, float z, float margin) {
    PlayState* play = play_running;
    if (play == nullptr) return 0;
    const Camera& c = play->camera;
    if (c.mode == 8) {
        // Between the eye and the focus point, in front of the centre.
        if (!(z >= c.center.z - 50.0f)) return 0;
        const float px = c.work.focus.point.x;
        // There is a single focus point, so its x is passed for both ends.
        return x_between(x, c.eye.x, px, px, margin + 50.0f) ? 1 : 0;
    }
    const Actor* fa = nullptr;
    const Actor* fb = nullptr;
    if (c.mode == 3) {
        fa = c.work.look.a;
        fb = c.work.look.b;
    } else {
        fa = camera_player(play);
    }
    // This also guarantees that at least one focus actor exists, which the fallback to fb on the
    // next line needs.
    if (z < c.center.z || (fa == nullptr && fb == nullptr)) return 0;
    const float fx1 = fa != nullptr ? fa->world.pos.x : fb->world.pos.x;
    float fx2 = fb != nullptr ? fb->world.pos.x : fx1;
    // With bit 2 set, the look point replaces the second actor's position as the far end of the
    // range.
    if (c.mode == 3 && (c.work.look.flags & 2)) fx2 = c.work.look.point.x;
    return x_between(x, c.eye.x, fx1, fx2, margin) ? 1 : 0;
}

// The play argument supplies only the actor list; the settled test and the range test read
// play_running, so both must be the same play state. It must run after camera_clear_hide_flags in
// a frame, or its marks are wiped.
void camera_mark_hidden_actors(PlayState* play) {
    if (!camera_mode_settled()) return;
    for (Actor* a = play->actors.lists[kPartStructures].head; a != nullptr; a = a->next) {
        if (never_hidden(a->profile_id)) continue;
        if (camera_height_in_focus_range(a->world.pos.x, a->world.pos.z, hide_margin(a->profile_id))) a->hide_a = 1;
    }
}
