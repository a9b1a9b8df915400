// The player's animation pair, its steps and frame tests, and the shadow ratios.
#include "game/m_player_anime.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"

#include <array>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"

// Plays the player's body as a pair of animations, main and part, joined by a per-joint split
// table, and handles the held item's model and animation beside it. A setter stores the indices
// and split kind and starts both animations; step functions then set the speed, advance the pair
// and report its end. Frame tests work back from the current frame and speed to tell which frames
// the last advance crossed, so they belong after a step. The tables of animations, skeletons and
// item models are registered with checks that reject data the player's fixed arrays cannot hold.
const KeyAnimation* m_player_anime_table[157];

const Skeleton* m_player_skeletons[2];

namespace {

// Links an animation to a row of m_player_joint_split_tables; animations not listed get kind 0.
struct SplitRow {
    int16_t animation;
    uint8_t kind;
};
constexpr SplitRow kSplitKinds[] = {{2, 1},  {7, 2},  {18, 3},  {29, 3},  {67, 1},  {77, 2},  {81, 2},
                                    {82, 2}, {83, 1}, {131, 3}, {132, 2}, {133, 2}, {139, 3}, {140, 3}};

constexpr int16_t kStepSoundAnimations[] = {1,  3,  4,  5,  11, 19, 22, 23, 42, 43, 44, 45,  50,
                                            51, 52, 53, 64, 65, 68, 71, 74, 75, 84, 85, 122, 134};

// Step-frame lists: the animations with frames; every other list holds only -1.
struct StepRow {
    int16_t animation;
    int16_t a[6];
    int16_t b[5];
};
constexpr StepRow kStepRows[] = {
    {1, {9, -1}, {1, -1}},
    {3, {9, -1}, {1, -1}},
    {19, {9, -1}, {1, -1}},
    {122, {9, -1}, {1, -1}},
    {4, {23, -1}, {15, -1}},
    {5, {11, 24, -1}, {6, 17, -1}},
    {7, {-1}, {9, 20, -1}},
    {11, {26, -1}, {26, -1}},
    {22, {-1}, {25, 43, -1}},
    {23, {9, -1}, {6, -1}},
    {30, {10, -1}, {7, -1}},
    {31, {5, 23, -1}, {13, 29, -1}},
    {42, {8, 28, 50, 71, 88, 111}, {19, 40, 61, 82, 101}},
    {43, {12, -1}, {6, -1}},
    {44, {-1}, {7, -1}},
    {45, {-1}, {7, -1}},
    {50, {21, -1}, {5, 21, -1}},
    {51, {16, -1}, {-1}},
    {52, {6, -1}, {-1}},
    {53, {6, -1}, {-1}},
    {60, {5, 24, 37, -1}, {12, 33, -1}},
    {141, {5, 24, 37, -1}, {12, 33, -1}},
    {61, {5, 40, -1}, {14, -1}},
    {64, {-1}, {23, -1}},
    {65, {31, -1}, {21, -1}},
    {66, {17, -1}, {10, -1}},
    {68, {-1}, {18, -1}},
    {71, {-1}, {27, -1}},
    {74, {13, 27, -1}, {9, 33, -1}},
    {75, {-1}, {21, -1}},
    {78, {13, 41, -1}, {10, 25, -1}},
    {79, {14, 41, 51, -1}, {10, 23, 48}},
    {80, {13, 29, -1}, {10, 17, 35, -1}},
    {84, {10, 22, -1}, {15, -1}},
    {85, {15, 41, -1}, {10, 38, -1}},
    {86, {13, 43, 51, -1}, {10, 27, 51, -1}},
    {87, {12, -1}, {16, -1}},
    {88, {33, 61, -1}, {30, 45, -1}},
    {89, {21, 48, 58, -1}, {17, 30, 55, -1}},
    {134, {9, -1}, {-1}},
};

const StepRow* step_row(int32_t animation) {
    for (const StepRow& r : kStepRows)
        if (r.animation == animation) return &r;
    return nullptr;
}

bool list_passed(const int16_t* list, int32_t count, float current, float speed, float end) {
    for (int32_t i = 0; i < count && list[i] >= 0; ++i)
        if (m_player_anime_frame_passed_at(current, speed, end, static_cast<float>(list[i]))) return true;
    return false;
}

const KeyAnimation* animation_of(int32_t index) {
    return index >= 0 && index < kPlayerAnimations ? m_player_anime_table[index] : nullptr;
}

// The table is copied only when the kind changes, so the stored kind and the copied table must
// stay in agreement. A kind outside 0 to 4 is recorded but leaves the previous table in place.
void set_split(PlayerActor* p, int32_t kind) {
    if (kind == p->joint_split_kind) return;
    p->joint_split_kind = kind;
    if (kind >= 0 && kind <= 4) std::memcpy(p->joint_split_table, m_player_joint_split_tables[kind], 27);
}

// A negative index means "keep what is there", so a call without a part animation leaves the old
// part index stored.
void store_indices(PlayerActor* p, int32_t main, int32_t part) {
    if (main >= 0 && main != p->anime_main_index) p->anime_main_index = main;
    if (part >= 0 && part != p->anime_part_index) p->anime_part_index = part;
}

// Asking again for animation 0 while it plays continues it without a blend.
void continuation(PlayerActor* p, int32_t main, int32_t part, float* main_start, float* part_start, float* morph,
                  int32_t split) {
    // Applies only if no blend is under way, the caller passes a negative morph and both starts
    // are 1. It compares the request with the stored indices, so it has to run before
    // store_indices overwrites them; afterwards every request would look like a repeat.
    if (p->anime_main.morph == 0.0f && *morph < 0.0f && main == p->anime_main_index && part == p->anime_part_index &&
        *main_start == 1.0f && *part_start == 1.0f && main == 0 && !(split == 0 && part != 0)) {
        *main_start = p->anime_main.frame.current;
        *part_start = p->anime_part.frame.current;
        *morph = 0.0f;
    }
}

int32_t start_one(SkeletonAnime* anime, int32_t index, float start, float speed, float morph, int32_t mode) {
    const KeyAnimation* animation = animation_of(index);
    // With an index out of range or an empty table entry, the running animation stays and only its
    // morph changes.
    if (index < 0 || animation == nullptr) {
        anime->morph = morph;
        return 0;
    }
    keyframe_set_animation_full(anime, anime->skeleton, animation, 1.0f, static_cast<float>(animation->frame_count),
                                start, speed, morph, mode, nullptr);
    return 1;
}

} // namespace

// One byte for each of 27 joints, handed to keyframe_play_split through the player's copy. The
// length must match the memcpy in set_split. Kind 4 is not in kSplitKinds, so it is used only when
// a caller passes it as the split.
const uint8_t m_player_joint_split_tables[5][27] = {
    {},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1}};
const uint8_t m_player_carried_anime[5] = {98, 99, 100, 101, 102};

uint8_t m_player_anime_split_kind(int32_t animation) {
    for (const SplitRow& r : kSplitKinds)
        if (r.animation == animation) return r.kind;
    return 0;
}

uint8_t m_player_anime_step_sound(int32_t animation) {
    for (int16_t a : kStepSoundAnimations)
        if (a == animation) return 1;
    return 0;
}

// Same as m_player_anime_set_pair with the mode fixed at 1. The result is the part's when a part
// is given and the main's otherwise.
int32_t m_player_anime_set_pair_loop(PlayerActor* p, PlayState* play, int32_t main, int32_t part, float main_start,
                                     float part_start, float speed, float morph, int32_t split) {
    (void)play;
    continuation(p, main, part, &main_start, &part_start, &morph, split);
    set_split(p, split);
    store_indices(p, main, part);
    int32_t r = start_one(&p->anime_main, main, main_start, speed, morph, 1);
    if (part >= 0)
        r = start_one(&p->anime_part, part, part_start, speed, morph, 1);
    else
        p->anime_part.morph = morph;
    return r;
}

int32_t m_player_anime_set_pair(PlayerActor* p, PlayState* play, int32_t main, int32_t part, float main_start,
                                float part_start, float speed, float morph, int32_t mode, int32_t split) {
    (void)play;
    continuation(p, main, part, &main_start, &part_start, &morph, split);
    store_indices(p, main, part);
    set_split(p, split);
    int32_t r = start_one(&p->anime_main, main, main_start, speed, morph, mode);
    if (part >= 0)
        r = start_one(&p->anime_part, part, part_start, speed, morph, mode);
    else
        p->anime_part.morph = morph;
    return r;
}

// Plays from the last frame to the first by swapping the range: a 20-frame animation gets start
// 20, end 1 and current frame 20. Both halves are needed, so a negative part starts nothing,
// stores the morphs and returns 0.
int32_t m_player_anime_set_pair_reverse(PlayerActor* p, PlayState* play, int32_t main, int32_t part, float speed,
                                        float morph, int32_t mode, int32_t split) {
    (void)play;
    store_indices(p, main, part);
    set_split(p, split);
    if (part < 0) {
        p->anime_main.morph = morph;
        p->anime_part.morph = morph;
        return 0;
    }
    for (auto [anime, index] : {std::pair{&p->anime_main, main}, std::pair{&p->anime_part, part}}) {
        const KeyAnimation* a = animation_of(index);
        if (a == nullptr) continue;
        const float count = static_cast<float>(a->frame_count);
        keyframe_set_animation_full(anime, anime->skeleton, a, count, 1.0f, count, speed, morph, mode, nullptr);
    }
    return 1;
}

int32_t m_player_anime_play(PlayerActor* p) {
    return keyframe_play_split(&p->anime_main, &p->anime_part, p->joint_split_table);
}

// Reports the end one step late. The call in which playing first returns 1 zeroes both speeds and
// returns false; a later call that again gets 1, now with speed 0, returns true. The frame handed
// back is the one from before the advance.
bool m_player_anime_step(PlayerActor* p, float* frame_before) {
    if (frame_before != nullptr) *frame_before = p->anime_main.frame.current;
    if (m_player_anime_play(p) != 1) return false;
    if (p->anime_main.frame.speed == 0.0f) return true;
    p->anime_main.frame.speed = 0.0f;
    p->anime_part.frame.speed = 0.0f;
    return false;
}

// Unlike m_player_anime_step, this reports the end in the same call and leaves the speeds as they
// are.
bool m_player_anime_step_end(PlayerActor* p, float* current) {
    if (current != nullptr) *current = p->anime_main.frame.current;
    return m_player_anime_play(p) == 1;
}

// Tells whether the last step crossed frame f, with c the current frame, s the speed and e the
// end. The frame before the step is rebuilt as p, and the start of the interval is left out so
// that a frame is not counted by two steps in a row.
bool m_player_anime_frame_passed_at(float c, float s, float e, float f) {
    const float p = c - math_frame_factor() * s;
    if (s > 0.0f) {
        // A rebuilt frame below 1 means the loop wrapped. With e 20, c 1.25 and a step of 0.5, p
        // is 0.75 and the step really began at 19.75, so frames 20 and 1 count as passed while 19
        // does not.
        if (p < 1.0f) return (f > p + e - 1.0f && f <= e) || (1.0f <= f && f <= c);
        return p < f && f <= c;
    }
    if (s < 0.0f) {
        if (p > e) return f <= c && (f > e - p + 1.0f || f >= 1.0f);
        return c <= f && f < p;
    }
    // At speed 0 nothing is crossed, so only an exact match counts.
    return c == f;
}

// For example, with end 20, previous 20 and a step of 0.5, current becomes 1.5 and the rebuilt
// frame is exactly 1. The general test would see no wrap and leave out frame 1 as the interval's
// start, so this case is answered first.
bool m_player_anime_frame_passed(const FrameControl* fc, float frame) {
    // A loop that stood on its last frame wraps to one step past frame 1, so the frame before the
    // step reads as 1 exactly: that step passed frame 1 too.
    if (fc->speed > 0.0f && fc->previous == fc->end && fc->current < fc->previous &&
        fc->current - math_frame_factor() * fc->speed == 1.0f && frame >= 1.0f && frame <= fc->current)
        return true;
    return m_player_anime_frame_passed_at(fc->current, fc->speed, fc->end, frame);
}

bool m_player_anime_frame_is(const PlayerActor* p, float frame) { return p->anime_main.frame.current == frame; }

// Animation 4 has frame 23 in this list: with a step of 0.5, arriving at 23.0 returns true and the
// next step, to 23.5, returns false. An animation without a row is never on a step frame.
bool m_player_anime_step_frame_a(float current, float speed, float end, int32_t animation) {
    const StepRow* r = step_row(animation);
    return r != nullptr && list_passed(r->a, 6, current, speed, end);
}

bool m_player_anime_step_frame_b(float current, float speed, float end, int32_t animation) {
    const StepRow* r = step_row(animation);
    return r != nullptr && list_passed(r->b, 5, current, speed, end);
}

uint8_t m_player_anime_step_sound_of(const PlayerActor* p) { return m_player_anime_step_sound(p->anime_main_index); }

namespace {
void set_speeds(PlayerActor* p, float speed) {
    p->anime_main.frame.speed = speed;
    p->anime_part.frame.speed = speed;
}
// Ranges from 0, when the facing is in line with the wall angle, to 1, when it is at a right angle
// to it. The cast to int16_t wraps the difference, so angles on either side of the wrap point
// still compare properly.
float wall_factor(const PlayerActor* p) {
    return std::sqrt(
        std::fabs(angle_sin_f32(static_cast<int16_t>(p->actor.bg.front_wall_angle - p->actor.shape_angle.y))));
}
} // namespace

// Playback speed follows the square root of the movement speed: slope 1 and speed 7.5 give 0.6.
// Slope times speed must not be negative because of the root.
bool m_player_anime_walk_step(PlayerActor* p, float slope, float* frame) {
    const float x = slope * p->actor.speed / 7.5f;
    const float a = std::sqrt(x) * 0.59999996f;
    const uint32_t bits = p->actor.bg.flags & 0x3800;
    float speed;
    // The masked bits are compared as a whole, so a combination of them falls through to the plain
    // speed. In this case the root speed is used only when both 0x300 bits are set, and the 0.22
    // floor below is not applied to it.
    if (bits == 0x1000)
        speed = (p->actor.bg.flags & 0x300) == 0x300 ? a : 0.22f;
    else if (bits == 0x800)
        speed = a * wall_factor(p);
    else
        speed = a;
    if (bits != 0x1000 && speed < 0.22f) speed = 0.22f;
    set_speeds(p, speed);
    return m_player_anime_step(p, frame);
}

// The running form of the same rule: slope 1 and speed 7.2 give a root of 2 and a playback speed
// of 0.504. The 0x1000 case is fixed at 0.22 here, with no look at the 0x300 bits.
bool m_player_anime_run_step(PlayerActor* p, float* frame, float slope) {
    const float a = std::sqrt(slope * p->actor.speed / 1.8f);
    const uint32_t bits = p->actor.bg.flags & 0x3800;
    float speed;
    if (bits == 0x1000)
        speed = 0.22f;
    else {
        speed = a * 0.252f;
        if (bits == 0x800) speed *= wall_factor(p);
        if (speed < 0.22f) speed = 0.22f;
    }
    set_speeds(p, speed);
    return m_player_anime_step(p, frame);
}

const float m_player_music_speed_scale[18] = {0.5f,  0.5f,  0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f,
                                              0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

// Eases the playback speed towards the music's tempo. A tempo of 100 gives 1.2, halved to 0.6 for
// a gesture whose scale is 0.5. The part copies the main's speed so that the two halves do not
// drift apart.
bool m_player_anime_music_step(PlayerActor* p) {
    float d = player_neighbours.sound_music_tempo() * 0.012f;
    // Written as a negated test so that a NaN tempo takes the default too, not just zero or a
    // negative one.
    if (!(d > 0.0f)) d = 0.5f;
    const int32_t beat = player_neighbours.sound_music_beat_count();
    if (beat != p->music_beat_seen) {
        const int32_t elapsed = beat - p->music_beat_seen;
        // On a call that sees a new beat count the target is multiplied by the beats gone by, so
        // two beats at tempo 100 give 2.4 before scaling. A count that ran backwards, or jumped by
        // more than 5, counts as 5.
        d *= static_cast<float>(elapsed < 0 || elapsed > 5 ? 5 : elapsed);
        p->music_beat_seen = beat;
    }
    int32_t gesture;
    std::memcpy(&gesture, p->action_work, sizeof gesture);
    // The gesture is read from the first word of action_work and indexes an 18-entry table, so any
    // other value falls back to 0.
    if (gesture < 0 || gesture > 17) gesture = 0;
    math_ease_f32_simple(&p->anime_main.frame.speed, d * m_player_music_speed_scale[gesture], 0.3f, 0.5f);
    p->anime_part.frame.speed = p->anime_main.frame.speed;
    return m_player_anime_step_end(p, nullptr);
}

// Cycles through the five carried animations, keeping its state in action_work. The work is copied
// out, changed and copied back at the end, so a change made to w after the last memcpy would be
// lost.
bool m_player_anime_carried_step(PlayerActor* p, PlayState* play, float* frame) {
    PlayerCarriedWork w;
    std::memcpy(&w, p->action_work, sizeof w);
    if (w.next) {
        w.index = w.index >= 4 ? 0 : w.index + 1;
        const int32_t a = m_player_carried_anime[w.index];
        // The same animation goes to both halves with split 0, and the current speed is carried
        // over to the new animation.
        m_player_anime_set_pair(p, play, a, a, 1.0f, 1.0f, p->anime_main.frame.speed, 0.0f, 0, 0);
        w.next = 0;
        w.repeats = 0;
        w.started = 1;
    }
    const bool ended = m_player_anime_step_end(p, frame);
    if (ended) {
        // The first three ends count up and rewind to frame 1; the fourth sets next. Each
        // animation therefore runs four times, and the following one starts on the next call. The
        // function returns true at every one of these ends.
        if (w.repeats < 3) {
            w.repeats++;
            p->anime_main.frame.current = 1.0f;
        } else {
            player_neighbours.effect_kill(30, 0);
            w.next = 1;
        }
    }
    std::memcpy(p->action_work, &w, sizeof w);
    return ended;
}

// Returns true once the accumulator has reached 20. The test comes first, so the call that reaches
// 20 still returns false, and calls after it change nothing.
bool m_player_anime_mash_step(PlayerActor* p, PlayState* play) {
    PlayerMashWork w;
    std::memcpy(&w, p->action_work, sizeof w);
    if (w.accumulator >= 20.0f) return true;
    const PlayStick& s = m_player_stick(play);
    // A button press is worth 1 and the stick half its change in strength. Pushing from 0 to 1
    // adds 0.5 and letting go takes 0.5 back, so only presses and turning build up lasting
    // progress.
    float d = (p->action_button_pressed ? 1.0f : 0.0f) + (s.strength - s.last_strength) * 0.5f;
    // Turning counts only while the stick was held in both samples, since a centred stick has no
    // useful angle. The int16_t cast takes the shorter way round, so a half turn of 32768 adds
    // about 0.66.
    if (s.strength > 0.0f && s.last_strength > 0.0f)
        d += 2e-5f * static_cast<float>(std::abs(
                         static_cast<int16_t>(m_player_stick_angle(play) - m_player_stick_angle_previous(play))));
    w.accumulator += d;
    // The level falls by 0.00435 a call and rises by a quarter of the input, held between 0.5 and
    // 1. The playback speed closes about 11 percent of its gap to the level each time, so it
    // changes gradually.
    w.level = w.level + d * 0.25f - 0.00435f;
    w.level = w.level < 0.5f ? 0.5f : (w.level > 1.0f ? 1.0f : w.level);
    p->anime_main.frame.speed += (w.level - p->anime_main.frame.speed) * 0.10875f;
    std::memcpy(p->action_work, &w, sizeof w);
    return false;
}

// Moving back lowers the frame by 0.5 without playing the pair and has no lower limit, so the
// caller must stop before the frame goes too low.
bool m_player_anime_back_step(PlayerActor* p, float* frame, bool back) {
    if (back) {
        if (frame != nullptr) *frame = p->anime_main.frame.current;
        p->anime_main.frame.current -= 0.5f;
        return false;
    }
    return m_player_anime_step(p, frame);
}

// Fades the shadow in near the animation's end, over a frames with b frames left after it. With
// end 40, a 11 and b 5 it is 0 up to frame 25, 0.5 at 30 and 1 from 35 on. The divisor is a - 1,
// so a must be above 1.
float m_player_shadow_grow(PlayerActor* p, float a, float b) {
    const float e = p->anime_main.frame.end, c = p->anime_main.frame.current;
    Actor& actor = p->actor;
    if (c > e - b) {
        actor.shadow_size_scale = actor.shadow_alpha_scale = 1.0f;
        return 1.0f;
    }
    if (c > e - a - b) {
        const float r = 1.0f - (e - c - b) / (a - 1.0f);
        if (r >= 0.0f) {
            actor.shadow_size_scale = actor.shadow_alpha_scale = r < 1.0f ? r : 1.0f;
            return r;
        }
        actor.shadow_size_scale = actor.shadow_alpha_scale = 0.0f;
        return 0.0f;
    }
    // The shadow is switched on only in this early stretch, so this function has to be called
    // before the fade begins as well as during it.
    actor.shadow_on = 1;
    actor.shadow_size_scale = actor.shadow_alpha_scale = 0.0f;
    return 0.0f;
}

// Fades the shadow out between frames a and b and then switches it off. With a 10 and b 21 the
// ratio is 1 at frame 11, 0.5 at 16 and 0 from 21. Inside the fade it returns the ratio, outside
// it the current frame. b must not equal a + 1, which would make the divisor 0.
float m_player_shadow_shrink(PlayerActor* p, float a, float b) {
    const float c = p->anime_main.frame.current;
    Actor& actor = p->actor;
    if (c < a) return c;
    if (c < b) {
        float r = 1.0f - (c - a - 1.0f) / (b - a - 1.0f);
        r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
        actor.shadow_size_scale = actor.shadow_alpha_scale = r;
        return r;
    }
    actor.shadow_size_scale = actor.shadow_alpha_scale = 0.0f;
    actor.shadow_on = 0;
    return c;
}

// ---- The held item's animation ---------------------------------------------------------------
const void* m_player_item_model_table[50];

void player_anime_data_tables(void) {
    data_table("m_player_anime_table", "ref:KeyAnimation", m_player_anime_table);
    data_table("m_player_skeletons", "ref:Skeleton", m_player_skeletons);
    // Either body is posed into the player's joints, every animation is played on either body,
    // and the body's draw takes one of its matrices for each joint with a display list.
    data_table_check("m_player_skeletons", [](const void* record, std::string& reason) {
        constexpr auto kSlots = static_cast<int32_t>(sizeof(PlayerActor::joint_table) / sizeof(RotAngles));
        constexpr int32_t kMatrices = sizeof(PlayerActor::joint_matrices[0]) / sizeof(Q64Mtx);
        const Skeleton* skeleton = *static_cast<const Skeleton* const*>(record);
        if (!keyframe_data_fits(skeleton, kSlots, reason)) return false;
        // Only joints with a display list use a matrix, so these are counted rather than
        // joint_count.
        int32_t drawn = 0;
        for (int32_t j = 0; skeleton != nullptr && j < skeleton->joint_count; j++)
            drawn += skeleton->joints[j].list != nullptr ? 1 : 0;
        if (drawn <= kMatrices) return true;
        reason = "a body with " + std::to_string(drawn) + " joints drawn where the draw keeps " +
                 std::to_string(kMatrices) + " matrices";
        return false;
    });
    data_table_check("m_player_anime_table", [](const void* record, std::string& reason) {
        const KeyAnimation* animation = *static_cast<const KeyAnimation* const*>(record);
        for (const Skeleton* skeleton : m_player_skeletons)
            if (!keyframe_data_drives(skeleton, animation, reason)) return false;
        return true;
    });
    // Display lists, skeletons or animations by the entry's type.
    data_table("m_player_item_model_table", "ref", m_player_item_model_table);
    data_table_check_at("m_player_item_model_table", [](const void* record, uint32_t index, std::string& reason) {
        const void* model = *static_cast<const void* const*>(record);
        const uint8_t kind = m_player_item_model_type(static_cast<int32_t>(index));
        // Types 2 to 5 are all animations here. Index 5 has type 1 and must hold Skeleton records,
        // while index 41 has type 5 and must hold KeyAnimation records; an empty entry passes.
        const char* wanted = kind == 0 ? "GfxCommand" : kind == 1 ? "Skeleton" : "KeyAnimation";
        const DataType* held = data_type_at(data_file_type_at(model));
        if (model == nullptr || (held != nullptr && held->name == wanted)) return true;
        reason = "model " + std::to_string(index) + " is read as " + wanted + " records";
        return false;
    });
}

// The ranges cover 0 to 49 without a gap. An index outside them also gives 0, the display list
// type, so callers must check the index separately.
uint8_t m_player_item_model_type(int32_t index) {
    struct Range {
        int8_t first, last;
        uint8_t type;
    };
    static constexpr Range kTypes[] = {{0, 3, 0},   {4, 5, 1},   {6, 12, 2},  {13, 14, 1}, {15, 20, 3}, {21, 22, 0},
                                       {23, 30, 1}, {31, 32, 4}, {33, 40, 1}, {41, 41, 5}, {42, 49, 0}};
    for (const Range& r : kTypes)
        if (index >= r.first && index <= r.last) return r.type;
    return 0;
}

namespace {
// The ring: two item skeleton slots, two item animation slots and the slot in use.
enum { kRingSkeleton = 0, kRingAnimation = 2, kRingCurrent = 4 };

const void* item_model(int32_t index) { return index >= 0 && index < 50 ? m_player_item_model_table[index] : nullptr; }
} // namespace

// Puts a tool's model and animation in the hand and returns 1 if the animation index equals the
// previous call's. A negative tool_kind skips the model but still releases an umbrella and resets
// the float.
int32_t m_player_item_anime_set(PlayerActor* p, int32_t tool_kind, int32_t animation, float speed, float morph,
                                float start, int32_t mode) {
    int32_t same = 0;
    if (tool_kind >= 0) {
        const int32_t s = player_frame_hooks.tool_skeleton(tool_kind);
        int32_t* ring = p->item_anime_ring;
        // Flipping the slot keeps the previous entry for comparison: from slot 0 the new pair goes
        // to ring[1] and ring[3], and ring[3] is then compared with ring[2].
        const int32_t slot = ring[kRingCurrent] ^= 1;
        ring[kRingSkeleton + slot] = s < 0 ? -1 : s;
        ring[kRingAnimation + slot] = animation < 0 ? -1 : animation;
        same = ring[kRingAnimation + slot] == ring[kRingAnimation + (slot ^ 1)] ? 1 : 0;
        const auto* skeleton = static_cast<const Skeleton*>(item_model(s));
        if (s >= 0 && m_player_item_model_type(s) != 0 && skeleton != nullptr) {
            SkeletonAnime& item = p->item_anime;
            // The frame is read before keyframe_skeleton_ct touches the item, so a negative start
            // can carry on from where the last animation stood.
            float current = item.frame.current;
            if (start >= 0.0f) {
                keyframe_skeleton_ct(&item, skeleton, nullptr, p->item_joint_table, p->item_morph_table);
                current = start;
            } else if (same) {
                item.skeleton = skeleton;
                item.animation = nullptr;
            } else {
                keyframe_skeleton_ct(&item, skeleton, nullptr, p->item_joint_table, p->item_morph_table);
            }
            if (const auto* a = static_cast<const KeyAnimation*>(item_model(animation)); a != nullptr && animation >= 0)
                keyframe_set_animation_full(&item, skeleton, a, 1.0f, static_cast<float>(a->frame_count), current,
                                            speed, morph, mode, nullptr);
        }
    }
    // An umbrella leaves the hand for any other tool, another umbrella design included.
    if (p->umbrella_actor != nullptr && (tool_kind <= 10 || tool_kind > 50 ||
                                         player_neighbours.tool_actor_index(p->umbrella_actor) + 11 != tool_kind)) {
        player_neighbours.tool_set_state(&p->actor, p->umbrella_actor, 3);
        p->umbrella_actor = nullptr;
        p->umbrella_state = 4;
    }
    if (tool_kind != 51 && tool_kind != 52 && p->float_actor != nullptr)
        player_neighbours.float_set_mode(p->float_actor, 0);
    return same;
}

int32_t m_player_item_anime_play(PlayerActor* p) { return keyframe_play(&p->item_anime); }
bool m_player_item_anime_finished(PlayerActor* p) { return m_player_item_anime_play(p) == 1; }

// The balloon record keeps the frame and speed it advanced from.
float m_player_item_anime_advance(PlayerActor* p) {
    FrameControl& fc = p->item_anime.frame;
    const float frame = fc.current, speed = fc.speed, count = fc.count;
    std::memcpy(p->balloon, &frame, sizeof frame);
    std::memcpy(p->balloon + 4, &speed, sizeof speed);
    // The new frame is at least half the count and at most the count. With count 20 and speed 1,
    // frame 3 jumps to 10, 15 goes to 16 and 19.5 stops at 20.
    if (count < frame + speed)
        fc.current = count;
    else
        fc.current = frame + speed > count * 0.5f ? frame + speed : count * 0.5f;
    return speed;
}

// The frame is set again after playing because playing may advance it, so repeated calls hold the
// same pose.
int32_t m_player_item_anime_pin(PlayerActor* p, float frame) {
    p->item_anime.frame.current = frame;
    const int32_t r = m_player_item_anime_play(p);
    p->item_anime.frame.current = frame;
    return r;
}

// Poses the item again only when its frame differs from the one last posed. Range and speed are
// set from the direction and distance: with count 20, going from 8 to 5 uses start 20, end 1 and
// speed 3. Speed and current frame are put back afterwards, but start and end keep the new
// direction.
void m_player_item_anime_pose(PlayerActor* p) {
    FrameControl& fc = p->item_anime.frame;
    const float current = fc.current;
    if (p->item_posed_frame == current) return;
    const float speed = fc.speed;
    const bool forward = current > p->item_posed_frame;
    fc.start = forward ? 1.0f : fc.count;
    fc.end = forward ? fc.count : 1.0f;
    fc.speed = std::fabs(current - p->item_posed_frame);
    m_player_item_anime_play(p);
    fc.speed = speed;
    fc.current = current;
    p->item_posed_frame = current;
}
