// Keyframe skeletal animation: the frame control, Hermite key tracks, the play step with
// morphing, split play and additive offsets, root motion, and the recursive joint draw.
#pragma once

#include <cstdint>
#include <string>

#include "console/mtx/mtx.h"
#include "game/gfx_list.h"
#include "static/gamemath/gamemath.h"

struct PlayState;

struct FrameControl {
    float start;
    float end;
    float count;
    float speed;
    float current;
    float previous;
    int32_t mode; // 0 stop at the end, 1 repeat
};

struct SkeletonJoint {
    const GfxCommand* list;
    uint8_t child_count;
    uint8_t flags; // bit 0: translucent list
    int16_t x, y, z;
};

inline constexpr int32_t kSkeletonMaxJoints = 200;

struct Skeleton {
    uint8_t joint_count;
    uint8_t second_count;
    const SkeletonJoint* joints;
};

struct AnimKey {
    int16_t frame, value, slope;
};

struct KeyAnimation {
    const uint8_t* flags;
    const AnimKey* keys;
    const int16_t* key_counts;
    const int16_t* constants;
    int16_t unused;
    int16_t frame_count;
};

enum : uint32_t {
    kRootMoveXZ = 1,
    kRootMoveY = 2,
    kRootMoveAngle = 4,
};
inline constexpr uint32_t kRootMoveXZAngle = kRootMoveXZ | kRootMoveAngle;

struct SkeletonAnime {
    FrameControl frame;
    const Skeleton* skeleton;
    const KeyAnimation* animation;
    float morph;
    RotAngles* joints;      // entry 0 the root translation, 1 + i joint i's rotation
    RotAngles* morph_table; // the pose being morphed toward
    const RotAngles* additive;
    uint32_t root_flags;
    Vec3f root_base;
    int16_t root_base_angle;
    Vec3f root_override;
    RotAngles root_override_angles;
    RotAngles root_angles;
    float root_blend_frames;
    Vec3f root_blend_offset;
    int16_t root_angle_offset;
};

using KeyframeJointCallback = int32_t (*)(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list,
                                          uint8_t* flags, void* arg, RotAngles* rotation, Vec3f* translation);

// Frame control.
void keyframe_frame_ct(FrameControl* fc);
void keyframe_frame_init(FrameControl* fc);
void keyframe_frame_set(FrameControl* fc, float start, float end, float count, float current, float speed,
                        int32_t mode);
int32_t keyframe_frame_step(FrameControl* fc);
int32_t keyframe_frame_crossed(FrameControl* fc, float frame, float* overshoot);
int32_t keyframe_frame_wrap(FrameControl* fc);
int32_t keyframe_frame_stop(FrameControl* fc);
int32_t keyframe_frame_passed(const FrameControl* fc, float frame);

// Keys.
float keyframe_hermite(float t, float scale, float p0, float p1, float m0, float m1);
int32_t keyframe_key_value(int32_t first, int32_t count, const AnimKey* keys, float frame);
// A rotation in tenths of a degree as a 16-bit angle.
int16_t keyframe_tenths_to_angle(int32_t tenths);

// Setting up.
// Declares the skeleton and animation records as record types of the game data.
void keyframe_data_tables(void);
// For a check of game data that pairs them: the animation's flags, key counts, constants and
// keys hold what posing the skeleton reads (true when either is null).
bool keyframe_data_drives(const Skeleton* skeleton, const KeyAnimation* animation, std::string& reason);
// The joints an animation poses: what the loader worked out for an animation of the game data,
// every joint a skeleton may have for one of the program's. A skeleton of more joints is never
// posed by it: playing the pair leaves the pose as it was.
int32_t keyframe_animation_joints(const KeyAnimation* animation);
// For a check of game data: a skeleton (or null) fits an actor's pose of `slots` entries (the root
// translation, then one rotation per joint).
bool keyframe_data_fits(const Skeleton* skeleton, int32_t slots, std::string& reason);
// Both: a skeleton and the animation the program plays on it, posed into `slots` entries.
bool keyframe_data_pair(const Skeleton* skeleton, const KeyAnimation* animation, int32_t slots, std::string& reason);

void keyframe_skeleton_clear(SkeletonAnime* anime);
void keyframe_skeleton_ct(SkeletonAnime* anime, const Skeleton* skeleton, const KeyAnimation* animation,
                          RotAngles* joints, RotAngles* morph_table);
void keyframe_skeleton_dt(SkeletonAnime* anime);
void keyframe_set_animation_full(SkeletonAnime* anime, const Skeleton* skeleton, const KeyAnimation* animation,
                                 float start, float end, float current, float speed, float morph, int32_t mode,
                                 const RotAngles* additive);
void keyframe_set_animation_loop(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive);
void keyframe_set_animation_loop_morph(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float morph);
void keyframe_set_animation_loop_speed(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float speed, float morph);
void keyframe_set_animation_loop_ex(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                    float current, float speed, float morph);
void keyframe_set_animation_once(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive);
void keyframe_set_animation_once_morph(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float morph);
void keyframe_set_animation(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                            float current, float speed, float morph, int32_t mode);
void keyframe_set_animation_reverse(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                    float speed, float morph, int32_t mode);

// Playing.
int32_t keyframe_play(SkeletonAnime* anime);
int32_t keyframe_play_split(SkeletonAnime* a, SkeletonAnime* b, const uint8_t* selection);
void keyframe_play_split3(int32_t* result_a, int32_t* result_b, int32_t* result_c, SkeletonAnime* a, SkeletonAnime* b,
                          SkeletonAnime* c, const uint8_t* selection);
void keyframe_morph_step(SkeletonAnime* anime);
void keyframe_morph_translation(int16_t* value, int16_t target, float t);
void keyframe_morph_angle(int16_t* value, int16_t target, float t);

// Root motion.
void keyframe_root_set(SkeletonAnime* anime, float x, float y, float z, int16_t ax, int16_t ay, int16_t az);
void keyframe_root_move_init(const Vec3f* actor_pos, const Vec3f* reference, int16_t actor_angle, int16_t base_angle,
                             float frames, SkeletonAnime* anime, uint32_t flags);
void keyframe_root_move_update(Vec3f* actor_pos, int16_t* facing, const Vec3f* scale, int16_t reference_angle,
                               SkeletonAnime* anime);
void keyframe_root_apply(SkeletonAnime* anime);
void keyframe_root_world_position(Vec3f* out, const Vec3f* base, float ref_x, float ref_y, float ref_z, int16_t angle,
                                  const Vec3f* scale, const SkeletonAnime* anime, uint32_t flags);

// Drawing.
inline constexpr uint32_t kGfxSegment13 = 0xDB060034u;
inline constexpr uint32_t kGfxLoadModelMatrix = 0xDA380003u;
void keyframe_draw_skeleton(PlayState* play, SkeletonAnime* anime, Q64Mtx* matrices, KeyframeJointCallback before,
                            KeyframeJointCallback after, void* arg);
// The same with every joint's list in one list (a model drawn among the menus' pieces).
void keyframe_draw_skeleton_into(PlayState* play, SkeletonAnime* anime, Q64Mtx* matrices, KeyframeJointCallback before,
                                 KeyframeJointCallback after, void* arg, TwoEndArena* list);
void keyframe_draw_joint(PlayState* play, SkeletonAnime* anime, int32_t* joint, KeyframeJointCallback before,
                         KeyframeJointCallback after, void* arg, Q64Mtx** slot);
