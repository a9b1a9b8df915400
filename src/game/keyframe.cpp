/*
 * Turns tables of keys and constants into poses of 16-bit angles, and moves an actor by the pose's
 * root. A play step computes the pose at the current frame, adds offsets, blends if a morph is
 * running and only then advances the frame control. Root motion works on the same joints array:
 * keyframe_root_move_init records the starting blend, keyframe_root_move_update reads the fresh
 * pose, and keyframe_root_apply then overwrites the root it read. The last part measures loaded
 * data, and the measure decides which pairings may be posed.
 */
#include "game/keyframe.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "console/os/system_calls.h"

#include "game/graph.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A range that runs downward negates the speed, so 20 to 1 at speed 0.5 moves by -0.5. Equal ends
// count as downward.
float signed_speed(const FrameControl* fc) { return fc->start >= fc->end ? -fc->speed : fc->speed; }
float frame_step(const FrameControl* fc) { return signed_speed(fc) * math_frame_factor(); }

// One animation read in value order: the next key count, the next constant, the first key of
// the next track.
struct Channel {
    const KeyAnimation* anim;
    float frame;
    int32_t count_index, constant_index, first_key;
};

// Tracks have no index, so the cursors alone locate them. A keyed track takes its count and skips
// that many keys, however few the frame needs.
int32_t channel_read(Channel& ch, bool keyed) {
    if (!keyed) return ch.anim->constants[ch.constant_index++];
    const int32_t count = ch.anim->key_counts[ch.count_index++];
    const int32_t v = keyframe_key_value(ch.first_key, count, ch.anim->keys, ch.frame);
    ch.first_key += count;
    return v;
}

// Flag byte 0 serves two entries: these bits tell which root components are keyed, the low three
// bits below do the same for joint 0.
constexpr uint8_t kRootBits[3] = {0x20, 0x10, 0x08};
constexpr uint8_t kJointBits[3] = {0x04, 0x02, 0x01};

int16_t* component(RotAngles& r, int i) { return i == 0 ? &r.x : (i == 1 ? &r.y : &r.z); }

// Computes the pose into out (joint count + 1 entries). Without a selection table channel 0
// supplies every value; with one, each entry's byte names the supplying channel.
void compute_pose(RotAngles* out, int32_t joint_count, Channel* channels, int n, const uint8_t* selection) {
    for (int32_t entry = 0; entry <= joint_count; ++entry) {
        const int32_t flag_byte = entry == 0 ? 0 : entry - 1;
        const int sel = selection != nullptr ? selection[entry] : 0;
        for (int i = 0; i < 3; ++i) {
            const uint8_t bit = entry == 0 ? kRootBits[i] : kJointBits[i];
            for (int c = 0; c < n; ++c) {
                const bool keyed = (channels[c].anim->flags[flag_byte] & bit) != 0;
                // Every channel is read, chosen or not, since a skipped read would leave its
                // cursors behind and shift all its later values to wrong tracks.
                const int32_t v = channel_read(channels[c], keyed);
                if (c != sel) continue;
                *component(out[entry], i) = entry == 0 ? static_cast<int16_t>(v) : keyframe_tenths_to_angle(v);
            }
        }
    }
}

bool animation_poses(const Skeleton* skeleton, const KeyAnimation* animation);
void note_refused_pairing(const Skeleton* skeleton, const KeyAnimation* animation);

// The pose reads its tables and writes joint_count + 1 entries without further tests, so a misfit
// must be refused here.
bool can_play(const SkeletonAnime* anime) {
    return anime != nullptr && anime->skeleton != nullptr && anime->animation != nullptr && anime->joints != nullptr &&
           anime->animation->flags != nullptr && anime->animation->constants != nullptr &&
           anime->skeleton->joint_count <= kSkeletonMaxJoints && animation_poses(anime->skeleton, anime->animation);
}

// A counter nearer zero than 0.008 counts as finished. Without a table there is no place for a
// target, so the pose is shown at once.
bool morphing(const SkeletonAnime* anime) { return std::fabs(anime->morph) >= 0.008f && anime->morph_table != nullptr; }

// During a morph the animation's pose is only the target; joints holds what was last shown and is
// moved toward it afterwards.
RotAngles* pose_output(SkeletonAnime* anime) { return morphing(anime) ? anime->morph_table : anime->joints; }

void add_offsets(SkeletonAnime* anime, RotAngles* out) {
    if (anime->additive == nullptr) return;
    for (int32_t j = 0; j < anime->skeleton->joint_count; ++j) {
        RotAngles& r = out[1 + j];
        const RotAngles& a = anime->additive[j];
        r.x = static_cast<int16_t>(r.x + a.x);
        r.y = static_cast<int16_t>(r.y + a.y);
        r.z = static_cast<int16_t>(r.z + a.z);
    }
}

// The morph of a play step: false when a positive counter holds the frame.
bool morph_and_continue(SkeletonAnime* anime) {
    if (!morphing(anime)) return true;
    // Blend before lowering the counter: at frame factor 1 a counter of 0.5 gives a fraction of 1
    // and lands on the target, then drops to 0.
    keyframe_morph_step(anime);
    const float h = math_frame_factor() * 0.5f;
    // A positive counter falls while the animation waits; a negative one climbs to 0 while it
    // plays on. Both change by half the frame factor, so 5 lasts ten steps at factor 1.
    if (anime->morph > 0.0f) {
        anime->morph = anime->morph - h <= 0.0f ? 0.0f : anime->morph - h;
        return false;
    }
    anime->morph = anime->morph + h >= 0.0f ? 0.0f : anime->morph + h;
    return true;
}

} // namespace

// Frame control.

void keyframe_frame_ct(FrameControl* fc) {
    std::memset(fc, 0, sizeof *fc);
    fc->start = fc->end = fc->count = fc->speed = fc->current = fc->previous = 1.0f;
    fc->mode = 0;
}
void keyframe_frame_init(FrameControl* fc) { keyframe_frame_ct(fc); }

void keyframe_frame_set(FrameControl* fc, float start, float end, float count, float current, float speed,
                        int32_t mode) {
    fc->start = start;
    fc->end = end < 1.0f ? count : end;
    fc->count = count;
    fc->speed = speed;
    fc->current = current;
    fc->mode = mode;
    fc->previous = current;
}

// The step crosses a frame that lies from the current frame (included) to the landing frame
// (excluded): landing exactly on the end shows the end, and the step after it wraps. Standing on
// the frame counts only when the step leaves the played range there, so a step away from the
// start is no crossing.
int32_t keyframe_frame_crossed(FrameControl* fc, float frame, float* overshoot) {
    *overshoot = 0.0f;
    const float cur = fc->current, step = frame_step(fc), next = cur + step;
    // From 9.8 with step 0.5, frame 10 is crossed and the overshoot is 0.3. From 9.5 the step
    // lands on 10 and crosses nothing.
    bool crossed = step >= 0.0f ? cur <= frame && frame < next : next < frame && frame <= cur;
    if (crossed && cur == frame) crossed = next < std::min(fc->start, fc->end) || next > std::max(fc->start, fc->end);
    if (!crossed) return 0;
    *overshoot = next - frame;
    return 1;
}

// Carries the overshoot to the other end so a loop keeps its pace: in 1 to 10, 9.8 plus 0.5 goes
// to 1.3. The second test serves a negative speed there: 1.2 minus 0.5 goes to 9.7.
int32_t keyframe_frame_wrap(FrameControl* fc) {
    float over;
    if (keyframe_frame_crossed(fc, fc->end, &over)) {
        fc->current = fc->start + over;
        return 2;
    }
    if (keyframe_frame_crossed(fc, fc->start, &over)) {
        fc->current = fc->end + over;
        return 2;
    }
    return 0;
}

// Answers 1 on the step that reaches the end and on later ones, as current then stays there.
int32_t keyframe_frame_stop(FrameControl* fc) {
    float over;
    // The step that lands on the end already stops there.
    if (fc->current == fc->end || fc->current + frame_step(fc) == fc->end ||
        keyframe_frame_crossed(fc, fc->end, &over) || keyframe_frame_crossed(fc, fc->start, &over)) {
        fc->current = fc->end;
        return 1;
    }
    return 0;
}

// Answers 0 while the frame advances, 1 when stopped and 2 when wrapped. Saving previous first
// gives keyframe_frame_passed the span of this step.
int32_t keyframe_frame_step(FrameControl* fc) {
    fc->previous = fc->current;
    const int32_t r = fc->mode != 0 ? keyframe_frame_wrap(fc) : keyframe_frame_stop(fc);
    if (r == 0) fc->current += frame_step(fc);
    // Folds a frame outside 1 to count back by count - 1, treating first and last as one point:
    // with a count of 20, 20.5 becomes 1.5 and 0.5 becomes 19.5.
    if (fc->current < 1.0f)
        fc->current = fc->current - 1.0f + fc->count;
    else if (fc->current > fc->count)
        fc->current = fc->current - fc->count + 1.0f;
    return r;
}

// The span excludes previous and includes current, so two successive steps do not both claim the
// frame they share. Standing on x keeps answering 1.
int32_t keyframe_frame_passed(const FrameControl* fc, float x) {
    const float cur = fc->current, prev = fc->previous, start = fc->start, end = fc->end;
    if (cur == x) return 1;
    if (signed_speed(fc) >= 0.0f) {
        if (cur >= prev) return prev < x && x <= cur;
        // Moving forward, a current below previous means a wrap, so the span has two pieces. In 1
        // to 10, going from 9.8 to 1.3 passes 10 and 1 but not 5.
        return (end > prev && prev < x && x <= end) || (cur >= start && start <= x && x <= cur);
    }
    if (prev >= cur) return cur <= x && x < prev;
    return (prev > start && start <= x && x < prev) || (end >= cur && cur <= x && x <= end);
}

// Keys.

float keyframe_hermite(float t, float scale, float p0, float p1, float m0, float m1) {
    // The weight h runs from 0 to 1, and the slope weights vanish at both ends, so t of 0 gives p0
    // and t of 1 gives p1 whatever the slopes.
    const float t2 = t * t, t3 = t2 * t;
    const float h = 3.0f * t2 - 2.0f * t3;
    return (1.0f - h) * p0 + h * p1 + scale * ((t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1);
}

int32_t keyframe_key_value(int32_t first, int32_t count, const AnimKey* keys, float frame) {
    const AnimKey* k = keys + first;
    if (count <= 0) return 0;
    // Outside its keys a track holds its first or last value. Past these two tests the frame lies
    // between keys, so at least two exist.
    if (frame <= k[0].frame) return k[0].value;
    if (frame >= k[count - 1].frame) return k[count - 1].value;
    // Finds the first key later than the frame, which needs the keys in rising frame order.
    int32_t i = 1;
    while (i < count - 1 && !(k[i].frame > frame)) ++i;
    const AnimKey& k0 = k[i - 1];
    const AnimKey& k1 = k[i];
    const float d = static_cast<float>(k1.frame - k0.frame);
    if (std::fabs(d) < 0.008f) return k0.value;
    // Slopes are per 30 frames, so an interval of 15 frames scales them by 0.5.
    const float v = keyframe_hermite((frame - k0.frame) / d, d * 0.033333335f, k0.value, k1.value, k0.slope, k1.slope);
    return static_cast<int32_t>(v + 0.5f);
}

int16_t keyframe_tenths_to_angle(int32_t tenths) {
    float d = static_cast<float>(tenths) * 0.1f;
    // Removes whole turns and keeps the sign: 4500 tenths are 450 degrees, one turn goes, and 90
    // gives 16384.
    d = d - static_cast<float>(static_cast<int32_t>(d * 0.0027777778f)) * 360.0f;
    // Going through int32_t lets half a turn and more wrap: 270 degrees give 49152, which becomes
    // -16384.
    return static_cast<int16_t>(static_cast<int32_t>(d * 182.04445f));
}

// Setting up.

void keyframe_skeleton_clear(SkeletonAnime* anime) { std::memset(anime, 0, sizeof *anime); }

void keyframe_skeleton_ct(SkeletonAnime* anime, const Skeleton* skeleton, const KeyAnimation* animation,
                          RotAngles* joints, RotAngles* morph_table) {
    // Clearing comes first because it also wipes the frame control. The arrays are kept by
    // pointer, so they must outlive their use here; a null morph_table turns morphing off.
    keyframe_skeleton_clear(anime);
    keyframe_frame_init(&anime->frame);
    anime->skeleton = skeleton;
    anime->animation = animation;
    anime->joints = joints;
    anime->morph_table = morph_table;
    note_refused_pairing(skeleton, animation);
}

void keyframe_skeleton_dt(SkeletonAnime*) {}

// Leaves joints alone, so a morph starts from the pose last shown. The animation must not be null,
// since its frame count is read; a pairing that does not fit is still stored, and refused at play
// time.
void keyframe_set_animation_full(SkeletonAnime* anime, const Skeleton* skeleton, const KeyAnimation* animation,
                                 float start, float end, float current, float speed, float morph, int32_t mode,
                                 const RotAngles* additive) {
    anime->morph = morph;
    anime->skeleton = skeleton;
    anime->animation = animation;
    anime->additive = additive;
    keyframe_frame_set(&anime->frame, start, end, static_cast<float>(animation->frame_count), current, speed, mode);
    note_refused_pairing(skeleton, animation);
}

void keyframe_set_animation(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                            float current, float speed, float morph, int32_t mode) {
    keyframe_set_animation_full(anime, anime->skeleton, animation, 1.0f, static_cast<float>(animation->frame_count),
                                current, speed, morph, mode, additive);
}
void keyframe_set_animation_loop(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive) {
    keyframe_set_animation(anime, animation, additive, 1.0f, 0.5f, 0.0f, 1);
}
// The sign of morph chooses whether the loop waits for the blend (positive) or runs during it
// (negative).
void keyframe_set_animation_loop_morph(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float morph) {
    keyframe_set_animation(anime, animation, additive, 1.0f, 0.5f, morph, 1);
}
void keyframe_set_animation_loop_speed(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float speed, float morph) {
    keyframe_set_animation(anime, animation, additive, 1.0f, speed, morph, 1);
}
void keyframe_set_animation_loop_ex(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                    float current, float speed, float morph) {
    keyframe_set_animation(anime, animation, additive, current, speed, morph, 1);
}
void keyframe_set_animation_once(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive) {
    keyframe_set_animation(anime, animation, additive, 1.0f, 0.5f, 0.0f, 0);
}
void keyframe_set_animation_once_morph(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                       float morph) {
    keyframe_set_animation(anime, animation, additive, 1.0f, 0.5f, morph, 0);
}
void keyframe_set_animation_reverse(SkeletonAnime* anime, const KeyAnimation* animation, const RotAngles* additive,
                                    float speed, float morph, int32_t mode) {
    // Starting at the last frame and ending at 1 makes signed_speed turn a positive speed
    // downward: 20 frames at 0.5 go 20, 19.5, 19.
    const auto count = static_cast<float>(animation->frame_count);
    keyframe_set_animation_full(anime, anime->skeleton, animation, count, 1.0f, count, speed, morph, mode, additive);
}

// Playing.

int32_t keyframe_play(SkeletonAnime* anime) {
    // A pair that cannot be posed answers 1, as a finished animation does, so a caller waiting for
    // the end goes on.
    if (!can_play(anime)) return 1;
    RotAngles* out = pose_output(anime);
    Channel ch{anime->animation, anime->frame.current, 0, 0, 0};
    compute_pose(out, anime->skeleton->joint_count, &ch, 1, nullptr);
    add_offsets(anime, out);
    if (!morph_and_continue(anime)) return 0;
    return keyframe_frame_step(&anime->frame);
}

namespace {

// Asks less than can_play because these channels only supply values: skeleton, joints, offsets and
// morph come from the first animation.
bool can_read(const SkeletonAnime* anime) {
    return anime != nullptr && anime->animation != nullptr && anime->animation->flags != nullptr &&
           anime->animation->constants != nullptr;
}

// Split play over channels a, b, (b or c); false when a positive morph of a holds every frame.
bool split_pose(SkeletonAnime* a, SkeletonAnime* b, SkeletonAnime* c, const uint8_t* selection) {
    RotAngles* out = pose_output(a);
    Channel ch[3] = {{a->animation, a->frame.current, 0, 0, 0},
                     {b->animation, b->frame.current, 0, 0, 0},
                     {c->animation, c->frame.current, 0, 0, 0}};
    compute_pose(out, a->skeleton->joint_count, ch, 3, selection);
    add_offsets(a, out);
    return morph_and_continue(a);
}

} // namespace

int32_t keyframe_play_split(SkeletonAnime* a, SkeletonAnime* b, const uint8_t* selection) {
    if (selection == nullptr || !can_play(a) || !can_read(b) || !animation_poses(a->skeleton, b->animation)) return 0;
    // With b passed twice, selection bytes 1 and 2 both mean b, which is still stepped once. A
    // holding morph of a stops both.
    if (!split_pose(a, b, b, selection)) return 0;
    keyframe_frame_step(&b->frame);
    return keyframe_frame_step(&a->frame);
}

void keyframe_play_split3(int32_t* result_a, int32_t* result_b, int32_t* result_c, SkeletonAnime* a, SkeletonAnime* b,
                          SkeletonAnime* c, const uint8_t* selection) {
    // A refusal leaves the three results unwritten, so the caller has to set them beforehand.
    if (selection == nullptr || !can_play(a) || !can_read(b) || !can_read(c) ||
        !animation_poses(a->skeleton, b->animation) || !animation_poses(a->skeleton, c->animation))
        return;
    if (!split_pose(a, b, c, selection)) {
        *result_a = *result_b = *result_c = 0;
        return;
    }
    *result_b = keyframe_frame_step(&b->frame);
    *result_c = keyframe_frame_step(&c->frame);
    *result_a = keyframe_frame_step(&a->frame);
}

void keyframe_morph_translation(int16_t* value, int16_t target, float t) {
    if (*value == target) return;
    *value = static_cast<int16_t>(static_cast<int32_t>(*value + (target - *value) * t));
}

// Goes the short way round by taking the smaller of the signed and unsigned differences. From
// 0x7000 to 0x9000 these are -57344 and 8192, so half way is 0x8000 and not 0.
void keyframe_morph_angle(int16_t* value, int16_t target, float t) {
    const int32_t ds = target - *value;
    const int32_t us = static_cast<uint16_t>(target), uv = static_cast<uint16_t>(*value);
    const int32_t du = us - uv;
    if (std::abs(ds) < std::abs(du))
        *value = static_cast<int16_t>(static_cast<int32_t>(*value + ds * t));
    else
        *value = static_cast<int16_t>(static_cast<int32_t>(uv + du * t));
}

void keyframe_morph_step(SkeletonAnime* anime) {
    const float counter = std::fabs(anime->morph);
    // The fraction is this step's share of what is left, which makes the blend even: at factor 1 a
    // counter of 2 gives 1/4, 1/3, 1/2, then 1.
    const float t = counter < 0.008f ? 0.0f : std::min(1.0f, math_frame_factor() * 0.5f / counter);
    RotAngles* cur = anime->joints;
    const RotAngles* target = anime->morph_table;
    keyframe_morph_translation(&cur[0].x, target[0].x, t);
    keyframe_morph_translation(&cur[0].y, target[0].y, t);
    keyframe_morph_translation(&cur[0].z, target[0].z, t);
    const auto wrap = [](int32_t v) { return static_cast<int16_t>(v); };
    for (int32_t j = 1; j <= anime->skeleton->joint_count; ++j) {
        RotAngles& v = cur[j];
        const RotAngles& g = target[j];
        if (v.x == g.x && v.y == g.y && v.z == g.z) continue;
        // The same orientation written another way: x and z turned by half a circle, y taken from
        // half a circle. 0x7FFF is one unit short of that half.
        const RotAngles alt{wrap(v.x + 0x7FFF), wrap(0x7FFF - v.y), wrap(v.z + 0x7FFF)};
        const auto dist = [&](const RotAngles& r) {
            return std::abs(wrap(g.x - r.x)) + std::abs(wrap(g.y - r.y)) + std::abs(wrap(g.z - r.z));
        };
        // Blends from the nearer writing, or a joint could swing far to an orientation it almost
        // has. With v all 0 and g all 0x7000, v is 86016 away and alt 12285.
        if (dist(alt) <= dist(v)) v = alt;
        keyframe_morph_angle(&v.x, g.x, t);
        keyframe_morph_angle(&v.y, g.y, t);
        keyframe_morph_angle(&v.z, g.z, t);
    }
}

// Root motion.

void keyframe_root_set(SkeletonAnime* anime, float x, float y, float z, int16_t ax, int16_t ay, int16_t az) {
    // The override is the root pose that counts as no movement: keyframe_root_move_update
    // subtracts it, and keyframe_root_apply puts it in place of the animated root.
    anime->root_override = {x, y, z};
    anime->root_override_angles = {ax, ay, az};
    anime->root_angles = anime->root_override_angles;
}

// Splits the actor's position into base plus offset, so the actor glides to the reference instead
// of jumping. At x 105 with a reference at 100, the base is 100 and the offset 5; without a
// reference the offset is 0.
void keyframe_root_move_init(const Vec3f* actor_pos, const Vec3f* reference, int16_t actor_angle, int16_t base_angle,
                             float frames, SkeletonAnime* anime, uint32_t flags) {
    anime->root_blend_frames = std::fabs(frames);
    anime->root_flags = flags;
    anime->root_base = {0, 0, 0};
    anime->root_blend_offset = {0, 0, 0};
    if (actor_pos != nullptr) {
        const Vec3f* ref = reference != nullptr ? reference : actor_pos;
        if (flags & kRootMoveXZ) {
            anime->root_base.x = ref->x;
            anime->root_base.z = ref->z;
            anime->root_blend_offset.x = actor_pos->x - ref->x;
            anime->root_blend_offset.z = actor_pos->z - ref->z;
        }
        if (flags & kRootMoveY) {
            anime->root_base.y = ref->y;
            anime->root_blend_offset.y = actor_pos->y - ref->y;
        }
    }
    anime->root_base_angle = base_angle;
    anime->root_angle_offset = (flags & kRootMoveAngle) ? static_cast<int16_t>(actor_angle - base_angle) : 0;
}

// Must run after the play step and before keyframe_root_apply, while the animated root and the
// flags remain. Facing is settled first because the position uses it.
void keyframe_root_move_update(Vec3f* actor_pos, int16_t* facing, const Vec3f* scale, int16_t reference_angle,
                               SkeletonAnime* anime) {
    const float h = math_frame_factor() * 0.5f;
    const float d = math_frame_factor() + anime->root_blend_frames;
    // At factor 1 with 5 blend frames e is 0.5 / 6, so an offset of 12 goes to 11, then 10. Once
    // the frames run out, e is 0.5 and the rest halves per call. The test prevents a division by
    // 0.
    const float e = d > 0.0f ? h / d : 0.0f;
    const uint32_t flags = anime->root_flags;
    Vec3f& off = anime->root_blend_offset;
    if (flags & kRootMoveAngle) {
        anime->root_angle_offset =
            d > 0.0f
                ? static_cast<int16_t>(anime->root_angle_offset - static_cast<int32_t>(anime->root_angle_offset * e))
                : 0;
    }
    if (d > 0.0f) {
        if (flags & kRootMoveXZ) {
            off.x -= off.x * e;
            off.z -= off.z * e;
        }
        if (flags & kRootMoveY) off.y -= off.y * e;
    } else {
        off = {0, 0, 0};
    }
    if (facing != nullptr && (flags & kRootMoveAngle)) {
        const RotAngles& r = anime->joints[1];
        mtxstk_push();
        mtxstk_rotate_zyx(r.x, r.y, r.z, 0);
        mtx_to_angles_zyx(mtxstk_current(), &anime->root_angles, 0);
        mtxstk_pop();
        *facing = static_cast<int16_t>(anime->root_angles.x - anime->root_override_angles.x + anime->root_angle_offset +
                                       anime->root_base_angle);
    }
    if (actor_pos != nullptr) {
        const int16_t rel = facing != nullptr ? static_cast<int16_t>(*facing - reference_angle) : 0;
        const RotAngles& root = anime->joints[0];
        const Vec3f& ov = anime->root_override;
        if (flags & kRootMoveXZ) {
            const float cr = angle_cos_f32(rel), sr = angle_sin_f32(rel);
            // The override is turned by rel before it is subtracted, then reference_angle turns
            // the scaled movement. With both angles 0, root x 300, override 100, scale 0.01,
            // offset 5 and base 100 give 107.
            const float u = (root.x - (ov.x * cr + ov.z * sr)) * scale->x;
            const float v = (root.z - (-ov.x * sr + ov.z * cr)) * scale->z;
            const float c = angle_cos_f32(reference_angle), s = angle_sin_f32(reference_angle);
            actor_pos->x = u * c + v * s + off.x + anime->root_base.x;
            actor_pos->z = -u * s + v * c + off.z + anime->root_base.z;
        }
        if (flags & kRootMoveY) actor_pos->y = (root.y - ov.y) * scale->y + off.y + anime->root_base.y;
    }
    anime->root_blend_frames = std::max(0.0f, anime->root_blend_frames - h);
}

// The movement has gone to the actor, so the pose's root is reset or it would show twice. Clearing
// the flags makes a second call change nothing until they are set again.
void keyframe_root_apply(SkeletonAnime* anime) {
    RotAngles& root = anime->joints[0];
    if (anime->root_flags & kRootMoveXZ) {
        root.x = static_cast<int16_t>(anime->root_override.x);
        root.z = static_cast<int16_t>(anime->root_override.z);
    }
    if (anime->root_flags & kRootMoveY) root.y = static_cast<int16_t>(anime->root_override.y);
    if (anime->root_flags & kRootMoveAngle) anime->joints[1] = anime->root_override_angles;
    anime->root_flags = 0;
}

// Turns the root's distance from the reference by angle, scales it and adds base. Axes without a
// flag are not written, so out keeps what it held there.
void keyframe_root_world_position(Vec3f* out, const Vec3f* base, float ref_x, float ref_y, float ref_z, int16_t angle,
                                  const Vec3f* scale, const SkeletonAnime* anime, uint32_t flags) {
    const RotAngles& root = anime->joints[0];
    const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
    const float tx = root.x - ref_x, ty = root.y - ref_y, tz = root.z - ref_z;
    if (flags & kRootMoveXZ) {
        out->x = (s * tz + c * tx) * scale->x + base->x;
        out->z = (-s * tx + c * tz) * scale->z + base->z;
    }
    if (flags & kRootMoveY) out->y = ty * scale->y + base->y;
}

namespace {

// A skeleton's joints as the draw walks them: joint 0, then each joint's children in turn; the
// walk may not pass the joint count, which sizes the pose and the matrices.
bool skeleton_walk_fits(const void* record, std::string& reason) {
    const auto& s = *static_cast<const Skeleton*>(record);
    if (s.joint_count == 0 || s.joint_count > kSkeletonMaxJoints) {
        reason = "a skeleton of " + std::to_string(s.joint_count) + " joints (1 to " +
                 std::to_string(kSkeletonMaxJoints) + ")";
        return false;
    }
    // Children still to visit at each open level of the walk.
    std::vector<uint32_t> open{1};
    int32_t visited = 0;
    while (!open.empty()) {
        if (open.back() == 0) {
            open.pop_back();
            continue;
        }
        --open.back();
        // Tested before the read below, which keeps that read inside the counted joints and bounds
        // the loop.
        if (visited == s.joint_count) {
            reason = "a skeleton whose joints' children pass its " + std::to_string(s.joint_count) + " joints";
            return false;
        }
        open.push_back(s.joints[visited++].child_count);
    }
    return true;
}

} // namespace

namespace {

// The joints an animation of the file poses, up to `limit`: posing reads the root's translation,
// then each joint's rotation, each value a constant or a keyed track as its flag bit says. With
// fewer than `limit`, `why` gets what it runs short of.
int32_t animation_joints_posed(const KeyAnimation* animation, int32_t limit, std::string* why) {
    const uint64_t flags = data_file_bytes_at(animation->flags);
    const uint64_t counts = data_file_bytes_at(animation->key_counts) / sizeof(int16_t);
    const uint64_t constants = data_file_bytes_at(animation->constants) / sizeof(int16_t);
    const uint64_t keys = data_file_bytes_at(animation->keys) / sizeof(AnimKey);
    uint64_t count_index = 0, constant_index = 0, first_key = 0;
    // Only joints before the failing entry are whole. Entry 3 is joint 2, so joints 0 and 1 remain
    // and the answer is 2.
    const auto short_of = [&](int32_t entry, const std::string& what) {
        if (why != nullptr) *why = what;
        return entry > 0 ? entry - 1 : 0;
    };
    for (int32_t entry = 0; entry <= limit; ++entry) {
        const uint64_t flag_byte = entry == 0 ? 0 : static_cast<uint64_t>(entry - 1);
        if (flag_byte >= flags) return short_of(entry, "has " + std::to_string(flags) + " joint flags");
        for (int i = 0; i < 3; ++i) {
            const uint8_t bit = entry == 0 ? kRootBits[i] : kJointBits[i];
            if ((animation->flags[flag_byte] & bit) == 0) {
                if (constant_index++ >= constants)
                    return short_of(entry, "has " + std::to_string(constants) + " constants");
                continue;
            }
            if (count_index >= counts) return short_of(entry, "has " + std::to_string(counts) + " key counts");
            const int16_t n = animation->key_counts[count_index++];
            // The sign is tested first, as a negative count would become a huge unsigned one.
            if (n < 0 || first_key + static_cast<uint64_t>(n) > keys)
                return short_of(entry, "counts keys past its " + std::to_string(keys) + " keys");
            first_key += static_cast<uint64_t>(n);
        }
    }
    return limit;
}

// The joints an animation poses: what the loader worked out for an animation of the file, no
// limit for one of the program's.
int32_t animation_joints_driven(const KeyAnimation* animation) {
    // The fallback equals the most joints can_play allows, so an unmeasured animation passes for
    // every playable skeleton.
    const uint32_t measured = data_file_measure(animation);
    return measured == kDataNoMeasure ? kSkeletonMaxJoints : static_cast<int32_t>(measured);
}

// A pose of the skeleton's joints reads only what the animation holds.
bool animation_poses(const Skeleton* skeleton, const KeyAnimation* animation) {
    // A null counts as a fit, so setting up without a skeleton or animation logs nothing; can_play
    // refuses nulls itself.
    return skeleton == nullptr || animation == nullptr || skeleton->joint_count <= animation_joints_driven(animation);
}

// A pairing of a skeleton with an animation that poses fewer of its joints is never posed; the
// first such pairing is logged.
void note_refused_pairing(const Skeleton* skeleton, const KeyAnimation* animation) {
    static bool logged = false;
    if (logged || animation_poses(skeleton, animation)) return;
    logged = true;
    OSReport("[PC] an animation that poses %d joints is paired with a skeleton of %d: it is not played\n",
             static_cast<int>(animation_joints_driven(animation)), static_cast<int>(skeleton->joint_count));
}

} // namespace

// Measures only as far as this skeleton needs, so why is filled just when the animation falls
// short. Missing tables pass because playing refuses them anyway.
bool keyframe_data_drives(const Skeleton* skeleton, const KeyAnimation* animation, std::string& reason) {
    if (skeleton == nullptr || animation == nullptr || animation->flags == nullptr || animation->constants == nullptr)
        return true;
    std::string why;
    if (animation_joints_posed(animation, skeleton->joint_count, &why) >= skeleton->joint_count) return true;
    reason = "an animation for a skeleton of " + std::to_string(skeleton->joint_count) + " joints " + why;
    return false;
}

int32_t keyframe_animation_joints(const KeyAnimation* animation) {
    return animation == nullptr ? 0 : animation_joints_driven(animation);
}

bool keyframe_data_fits(const Skeleton* skeleton, int32_t slots, std::string& reason) {
    // One slot goes to the root translation, so 20 slots take up to 19 joints.
    if (skeleton == nullptr || skeleton->joint_count < slots) return true;
    reason = "a skeleton of " + std::to_string(skeleton->joint_count) + " joints where " + std::to_string(slots - 1) +
             " are posed";
    return false;
}

bool keyframe_data_pair(const Skeleton* skeleton, const KeyAnimation* animation, int32_t slots, std::string& reason) {
    return keyframe_data_fits(skeleton, slots, reason) && keyframe_data_drives(skeleton, animation, reason);
}

void keyframe_data_tables(void) {
    // Each string lists the fields in the order of its struct, so a change to one needs the same
    // change in the other.
    data_type<SkeletonJoint>("SkeletonJoint", "ref:GfxCommand u8 u8 i16 i16 i16");
    // The joint count counts the joints behind the reference.
    data_type<Skeleton>("Skeleton", "u8#2 u8 ref:SkeletonJoint");
    data_type_check("Skeleton", skeleton_walk_fits);
    data_type<AnimKey>("AnimKey", "i16 i16 i16");
    data_type<KeyAnimation>("KeyAnimation", "ref:u8 ref:AnimKey ref:i16 ref:i16 i16 i16");
    // The joints each animation poses, so that a skeleton of more is never posed by it.
    data_type_measure("KeyAnimation", [](const void* record) {
        const auto* animation = static_cast<const KeyAnimation*>(record);
        // Without these tables the measure is 0, which refuses every skeleton that has a joint.
        if (animation->flags == nullptr || animation->constants == nullptr) return uint32_t{0};
        return static_cast<uint32_t>(animation_joints_posed(animation, kSkeletonMaxJoints, nullptr));
    });
}
