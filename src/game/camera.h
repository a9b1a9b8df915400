// The play camera: one record in the play state, thirteen modes (a set-up run on entry and an
// update run every frame), prioritised requests that switch between them, and the hand-over of
// eye, look-at point and planes to the play state's view. Also the listener point of positional
// sounds and the hiding of actors that stand between the camera and what it looks at.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;

inline constexpr int kCameraModes = 13;

enum : uint32_t {
    kCameraFarView = 1,
    kCameraCurveEnd = 2,   // mode 10 runs back and returns to the follow mode
    kCameraLandmarkEnd = 4 // mode 12 turns to the landmark
};

struct CameraFollowWork {
    uint32_t flags; // bit 0: far distances
    int32_t distance_level, yaw_level;
    float counter;
};
struct CameraMoveWork {
    Vec3f start, target;
    float frames, timer;
};
struct CameraLookWork {
    Actor* a;
    Actor* b;
    Vec3f point;
    float counter;
    uint32_t flags; // bit 0 view blocked, bit 1 fixed point
    Vec3f center_target;
};
struct CameraScriptWork {
    Vec3f start_center;
    float start_distance;
    RotAngles start_angles;
    Vec3f end_center;
    float end_distance;
    RotAngles end_angles;
    float frames, accel, decel, timer;
};
struct CameraCloseWork {
    int32_t value;
    float counter;
};
struct CameraDirectWork {
    Vec3f center, eye;
    float fovy;
    float frames;
    float near_z, far_z;
};
struct CameraLowWork {
    uint32_t flags; // bit 0: a 140-frame approach
    float frames;
    Vec3f point;
    Actor* actor;
};
struct CameraFocusWork {
    Vec3f point;
    RotAngles angles;
    float distance;
    float frames;
    int32_t settle;
    float counter;
};
struct CameraPairWork {
    Actor* a;
    Actor* b;
    float ratio;
    float counter;
    int16_t pitch_offset, yaw;
    float distance_add;
};
struct CameraCurveWork {
    Vec3f start_center, start_eye, end_center, end_eye;
    float slope0, slope1;
    uint32_t flags; // bit 0: start from the current camera
    float timer, frames;
};
struct CameraOrbitWork {
    Vec3f start_center, start_eye;
    float start_distance;
    float yaw_timer, pitch_timer, distance_timer;
    float frames;
    uint32_t flags; // bit 0 intro, bit 1 end
    RotAngles start_angles;
    Actor* a;
    Actor* b;
};

// The running mode's own values, and the parameters of the pending request.
union CameraWork {
    CameraFollowWork follow; // 1
    CameraMoveWork move;     // 2
    CameraLookWork look;     // 3
    CameraScriptWork script; // 4
    CameraCloseWork close;   // 5
    CameraDirectWork direct; // 6
    CameraLowWork low;       // 7
    CameraFocusWork focus;   // 8
    CameraPairWork pair;     // 9
    CameraCurveWork curve;   // 10, 12
    CameraOrbitWork orbit;   // 11
    uint8_t bytes[96];
};

struct Camera {
    Vec3f eye;
    Vec3f center;
    Vec3f up;
    float fovy;
    float aspect;
    float near_z;
    float far_z;
    float scale;
    RotAngles angles; // pitch and yaw stored with 0x8000 added
    RotAngles angle_change;
    Vec3f center_change;
    float distance;
    float distance_change;
    int32_t distance_level;
    int32_t yaw_level;
    int32_t mode;
    int32_t previous_mode;
    int32_t requested_mode;
    int32_t request_priority;
    int32_t request_pending;
    int32_t unused;
    CameraWork work;
    CameraWork request;
    Vec3f listener;
    uint32_t flags;
    Vec3f eye_offset;
    Vec3f center_offset;
};

// Life and frame.
// The running play's player actor.
Actor* camera_player(PlayState* play);
void camera_ct(PlayState* play);
void camera_update(PlayState* play);
void camera_request_apply(PlayState* play);
void camera_mode_switch(PlayState* play);
void camera_apply_to_view(PlayState* play);
void camera_draw_debug(void);
// The play state's camera step: hide flags cleared, then the update.
void play_camera_step(PlayState* play);

// Requests: 1 when accepted.
int32_t camera_request_priority_diff(PlayState* play, int32_t p);
void camera_request_set(PlayState* play, int32_t mode, int32_t p);
int32_t camera_set_request_priority(PlayState* play, int32_t p);
int32_t camera_request_mode(PlayState* play, int32_t value, int32_t p);
int32_t camera_request_move_to(PlayState* play, const Vec3f* point, float frames, int32_t p);
int32_t camera_request_look_actor(PlayState* play, Actor* a, Actor* b, int32_t p);
int32_t camera_request_look_point(PlayState* play, Actor* a, const Vec3f* point, int32_t p);
int32_t camera_request_eye_center(PlayState* play, const Vec3f* start_center, float start_distance,
                                  const RotAngles* start_angles, const Vec3f* end_center, float end_distance,
                                  const RotAngles* end_angles, float frames, float accel, float decel, int32_t p);
int32_t camera_request_eye_center_from_current(PlayState* play, const Vec3f* end_center, float end_distance,
                                               const RotAngles* end_angles, float frames, float accel, float decel,
                                               int32_t p);
int32_t camera_request_return_default(PlayState* play, const Vec3f* center, float frames, float accel, float decel,
                                      int32_t p);
int32_t camera_request_kind5(PlayState* play, int32_t value, int32_t p);
int32_t camera_request_kind6(PlayState* play, const Vec3f* center, const Vec3f* eye, float fovy, int32_t frames,
                             float near_z, float far_z, int32_t p);
int32_t camera_request_kind7(PlayState* play, Actor* actor, uint32_t flags, int32_t p);
int32_t camera_request_focus_actor(PlayState* play, const Vec3f* point, const RotAngles* angles, float distance,
                                   int32_t frames, int32_t p);
int32_t camera_request_focus_point(PlayState* play, const Vec3f* point, const RotAngles* angles, float distance,
                                   int32_t frames, int32_t settle, int32_t p);
int32_t camera_request_kind9(PlayState* play, Actor* a, Actor* b, float ratio, int16_t pitch_offset, int16_t yaw,
                             float distance_add, int32_t p);
int32_t camera_request_curve(PlayState* play, const Vec3f* start_center, const Vec3f* start_eye,
                             const Vec3f* end_center, const Vec3f* end_eye, float slope0, float slope1, uint32_t flags,
                             float frames, int32_t p);
int32_t camera_request_orbit(PlayState* play, Actor* a, Actor* b, int32_t p);
// Kind 11 on two actors, as the show's callers name it.
inline int32_t camera_request_two_actors(PlayState* play, Actor* a, Actor* b, int32_t p) {
    return camera_request_orbit(play, a, b, p);
}
int32_t camera_request_talk_pair(PlayState* play, const Vec3f* center, const Vec3f* eye);
int32_t camera_request_focus_between(PlayState* play, const Vec3f* a, const Vec3f* b, int32_t p);
int32_t camera_request_focus_player(PlayState* play, int32_t ignored, int32_t p);
int32_t camera_request_focus_near(PlayState* play, const Vec3f* point, int32_t p);
int32_t camera_request_kind9_side(PlayState* play, Actor* second, Actor* actor, int32_t p);
int32_t camera_request_kind9_level(PlayState* play, Actor* second, Actor* actor, int32_t p);

// Readers.
Camera* camera_get(void);
Vec3f* camera_center(void);
int16_t camera_direction_y(PlayState* play);
Vec3f* camera_listener_point(PlayState* play);
int32_t camera_mode_is(PlayState* play, int32_t mode);
int32_t camera_mode_settled(void);
int32_t camera_turn_code(PlayState* play);
int32_t camera_mode_flag_update(void);

// Hiding actors and the listener.
void camera_clear_hide_flags(PlayState* play);
void camera_mark_hidden_actors(PlayState* play);
int32_t camera_height_in_focus_range(float x, float z, float margin);
void camera_update_listener(PlayState* play);
extern const uint8_t camera_listener_table[52];

// Geometry shared by the record and the modes.
void camera_spherical_point(Vec3f* out, const Vec3f* center, const RotAngles* angles, float distance);
void camera_place_eye(Camera* camera);
void camera_angles_from_eye(Camera* camera);
void camera_clamp_to_field(PlayState* play, const Vec3f* point, Vec3f* out);
int32_t camera_field_is_room(void);

// Shared functions of the modes.
void camera_mode_base(PlayState* play, float* distance, RotAngles* angles);
void camera_player_default(PlayState* play, RotAngles* angles, float* distance);
void camera_edge_pitch(PlayState* play, RotAngles* angles);
float camera_zoom_factor(PlayState* play);
float camera_field_margin(void);
float camera_field_z_shift(void);
void camera_field_bounds(PlayState* play, float k, float* xmax, float* xmin, float* zmin, float* zmax);
void camera_bounds_ratio(PlayState* play, const Vec3f* point, float* x_ratio, float* z_ratio);
int32_t camera_view_blocked(PlayState* play, const Vec3f* point);
void camera_yaw_adjust(PlayState* play, Actor* a, Actor* b, RotAngles* angles);
void camera_follow_target(PlayState* play, Vec3f* target);
void camera_orbit_center(PlayState* play, float ramp, Vec3f* out);
void camera_orbit_angles(PlayState* play);

// The set-up and update of each mode (null where a mode has none).
using CameraProc = void (*)(PlayState* play);
struct CameraModeProcs {
    CameraProc setup;
    CameraProc update;
};
extern const CameraModeProcs camera_mode_table[kCameraModes];
