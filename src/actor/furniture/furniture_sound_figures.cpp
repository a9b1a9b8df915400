// The sound figures (furniture 364 to 490): each plays its own object sound and dances to it, its
// animation frame set every frame from how far the sound has played, so the dance keeps in step
// with the sound at any frame rate.
#include "actor/furniture/furniture_proc_kinds.h"

#include "game/m_lib.h"

namespace {

constexpr int32_t kFirstFigure = 364;
constexpr float kIdleFrames = 9.0f;

// Held in the slot's music_pending. A switched-on figure goes from starting to waiting to
// sounding; switching it off leads to silent, and switching it on again goes back to waiting.
enum Phase : int16_t { kStarting = 0, kWaiting = 1, kSounding = 2, kSilent = 3 };

const FurnitureProcModel* model_of(const FurnitureSlot* s) { return furniture_proc_model(s->furniture); }

bool double_time(int32_t n) { return n == 371 || n == 376 || n == 402 || n == 403 || n == 412 || n == 453; }
bool half_time(int32_t n) { return n >= 485 && n <= 487; }

float figure_frames(const FurnitureSlot* s) {
    const KeyAnimation* a = model_of(s)->animation;
    // Without an animation the count is 1, so the position formula in sounding stays at frame 1.
    return a != nullptr ? static_cast<float>(a->frame_count) : 1.0f;
}

void set_full(FurnitureSlot* s, const KeyAnimation* animation, float end, float current, float morph) {
    if (s->keyframe.skeleton == nullptr || animation == nullptr) return;
    keyframe_set_animation_full(&s->keyframe, s->keyframe.skeleton, animation, 1.0f, end, current, 0.0f, morph, 0,
                                nullptr);
}
void show_idle(FurnitureSlot* s, float morph) {
    set_full(s, furniture_proc_shared()->figure_idle, kIdleFrames, 0.0f, morph);
}

void figure_ct(FurnitureSlot* s, uint8_t*) {
    const FurnitureProcModel* m = model_of(s);
    if (furniture_build_model(s, m->skeleton, m->animation)) {
        furniture_set_loop(s, m->animation);
        // Speed stays zero through this first play so the opening pose is applied without
        // advancing. The half-speed dance set below runs until the sound takes over the frame.
        s->keyframe.frame.speed = 0.0f;
        furniture_play(s);
        s->keyframe.frame.start = 1.0f;
        s->keyframe.frame.end = figure_frames(s);
        s->keyframe.frame.speed = 0.5f;
    }
    // A figure built switched off skips the waiting phase, and the idle pose replaces the dance
    // set up above.
    if (s->switch_on == 0) {
        s->music_pending = kSilent;
        show_idle(s, 10.0f);
    }
    // figure_move counts down before testing, so 5 starts the sound on the fifth move. With 0 it
    // starts on the second, as the first only leaves kStarting.
    s->proc_timer = s->proc_delay == 0 ? 5.0f : 0.0f;
}

// The sound's progress as the dance's position: doubled for the double-time figures, halved (the
// half chosen by the cycle flag) for the half-time ones.
float dance_position(const FurnitureSlot* s, float x) {
    if (double_time(s->furniture)) return x < 0.5f ? 2.0f * x : 2.0f * (x - 0.5f);
    // At x = 0.5 this gives 0.25 in the first half and 0.75 in the second, so one dance spans two
    // plays of the sound.
    if (half_time(s->furniture)) return x / 2.0f + (s->proc_mode == 1 ? 0.5f : 0.0f);
    return x;
}

// Returns false when the move ends before the animation is stepped.
bool sounding(FurnitureSlot* s) {
    if (s->proc_timer > 0.0f) return false;
    const uint8_t report = sound_object_report(s);
    // 255 means nothing to record, so the last value is kept.
    if (report != 255) s->switch_value = report;
    const int32_t n = s->furniture;
    // The number here counts from one, while the start call in figure_move counts from zero:
    // figure 364 is 1 here and 0 there.
    sound_object_update(s, n - kFirstFigure + 1, &s->position);
    const float x = sound_object_progress(s);
    const float frames = figure_frames(s);
    if (x >= 0.0f) {
        // Progress falling, say from 0.95 to 0.02, means the sound has looped, so the half flips.
        // Compare before storing the new x.
        if (s->proc_phase_timer > x) s->proc_mode = static_cast<int16_t>(s->proc_mode == 0 ? 1 : 0);
        s->proc_phase_timer = x;
        const float y = dance_position(s, x);
        // proc_value is the blend from the previous pose; it eases out and snaps to zero below 1.
        math_ease_f32(&s->proc_value, 0.0f, 0.5f, 1.0f, 0.1f);
        if (s->proc_value < 1.0f) s->proc_value = 0.0f;
        // Maps 0 to 1 onto frames 1 to the last: with 41 frames, y = 0.5 gives frame 21.
        set_full(s, model_of(s)->animation, frames, (frames - 1.0f) * y + 1.0f, s->proc_value);
    } else if (x == -1.0f) {
        set_full(s, model_of(s)->animation, frames, 0.0f, 2.0f);
        s->proc_value = 2.0f;
    } else if (x == -2.0f) {
        show_idle(s, 0.0f);
        s->proc_value = 4.0f;
    }
    // Tested after the pose is set, so the idle pose wins over this move's dance frame.
    if (s->listening && s->switch_on == 0) {
        sound_object_stop(s);
        s->music_pending = kSilent;
        show_idle(s, 10.0f);
    }
    return true;
}

void figure_move(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    if (s->proc_timer > 0.0f) s->proc_timer -= 1.0f;
    switch (s->music_pending) {
    case kStarting: s->music_pending = kWaiting; break;
    case kWaiting:
        if (s->proc_timer <= 0.0f) {
            furniture_object_sound_start(s, s->furniture - kFirstFigure, s->switch_value);
            s->music_pending = kSounding;
        }
        break;
    case kSounding:
        if (!sounding(s)) return;
        break;
    case kSilent:
        if (s->listening && s->switch_on == 1) {
            // Drops the last reported value, so the restart passes 255, and a blend of 10 eases
            // the figure out of idle.
            s->switch_value = 255;
            s->proc_value = 10.0f;
            s->music_pending = kWaiting;
        }
        break;
    default: break;
    }
    furniture_play(s);
}

void figure_draw(FurnitureSlot* s, FurnitureManager*, PlayState* play, uint8_t*) {
    furniture_put_matrix(play, kListOpaque);
    furniture_draw_skeleton(s, play, false);
}

void figure_dt(FurnitureSlot* s, uint8_t*) { sound_object_stop(s); }
void figure_bank_ct(uint16_t, uint8_t*, uint8_t*, int32_t) {}

} // namespace

const FurnitureProcs furniture_kind_sound_figure = {&figure_ct, &figure_move, &figure_draw, &figure_dt,
                                                    &figure_bank_ct};
