// The burst kinds' shared life: the wobble and spin, the eased size, the light flash and bang,
// and the one- or two-layer draw.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_hanabi.h"
#include "effect/ef_night.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

bool hanabi_lake_position(Vec3f* out) { return night_lake_centre(out, 20.0f); }

// Each event tests for a time reached or passed, not an exact frame, and the phase then keeps it
// from repeating. The phase must start at 0. If t jumps from below 10 to beyond 72, both events
// happen in the same call, flash first.
void hanabi_flash_and_bang(effect_instance* e, PlayState* play, float t, int16_t* phase, const uint8_t colour[3],
                           int32_t num, int32_t den, uint16_t sound) {
    if (*phase < 1 && t >= 10.0f) {
        *phase = 1;
        const uint32_t word =
            colour[0] | static_cast<uint32_t>(colour[1]) << 8 | static_cast<uint32_t>(colour[2]) << 16;
        uint8_t c[4];
        effect_fade_by_distance(c, word, &e->pos, play, 2.0f, 0.0f, 480.0f);
        // A non-zero param_a marks a finale burst. The product is computed as int and cut to a
        // byte, so 75 at 4/3 gives 100, and at that ratio inputs up to 191 fit.
        if (e->param_a != 0)
            for (int i = 0; i < 3; i++) c[i] = static_cast<uint8_t>(c[i] * num / den);
        ef_set_light_colour(c[0] | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16, 20, 50, 1);
    }
    if (*phase < 2 && t >= 72.0f) {
        *phase = 2;
        const Vec3f above{e->pos.x, e->pos.y + 200.0f, e->pos.z};
        sound_source_se_start(sound, &above);
    }
}

// Leaves the phase and the colouring variant alone; the kind's own constructor has to set those
// and the timer.
void hanabi_burst_ct(effect_instance* e) {
    e->offset = {};
    e->work[0] = e->work[1] = e->work[2] = 0;
    e->scale = {0.01f, 0.01f, 0.01f};
}

void hanabi_burst_move(effect_instance* e, PlayState* play, const HanabiBurst& kind) {
    const float f = effect_frame_factor(play);
    // time_left counts down from the kind's life, so t is the elapsed time, provided the
    // constructor set the timer to that same life.
    const float t = kind.life - e->time_left;
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int16_t>(768.0f * f));
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int16_t>(256.0f * f));
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int16_t>(128.0f * f));
    // Cosine is even, so the first branch moves x and z together; sine is odd, so the second moves
    // them in opposite directions.
    if (kind.turns_offset) {
        e->offset.x = 2.0f * angle_cos_f32(e->work[2]);
        e->offset.z = 2.0f * angle_cos_f32(static_cast<int16_t>(-e->work[2]));
    } else {
        e->offset.x = 2.0f * angle_sin_f32(e->work[1]);
        e->offset.z = 2.0f * angle_sin_f32(static_cast<int16_t>(-e->work[1]));
    }
    math_ease_f32_simple(&e->scale.x, kind.size, 0.10557282f, 5.0f);
    // The y burst leaves scale.y and scale.z at their starting value, which does not show because
    // the draw reads scale.x alone.
    if (!kind.turns_offset) e->scale.y = e->scale.z = e->scale.x;
    // The y burst keeps its phase in work[3], the others in work[4] beside their variant.
    int16_t* phase = kind.turns_offset ? &e->work[3] : &e->work[4];
    // For the y burst work[3] is the phase, so reading it as a variant would switch colours once
    // the flash has fired.
    const int variant = kind.turns_offset || kind.two_layers ? 0 : (e->work[3] & 1);
    hanabi_flash_and_bang(e, play, t, phase, kind.light[variant], 4, 3, kind.sound);
}

namespace {
void layer(PlayState* play, const EffectModel* model, const EffectColourKey* keys, int16_t frame, bool env_alpha_key) {
    uint8_t c[9];
    effect_key_colours(c, keys, frame);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, c[4], effect_rgba(c[0], c[1], c[2], c[3]));
    effect_env_colour(list, effect_rgba(c[5], c[6], c[7], env_alpha_key ? c[8] : 255));
    effect_call(list, model);
}
} // namespace

void hanabi_burst_draw(effect_instance* e, PlayState* play, const HanabiBurst& kind) {
    const float t = kind.life - e->time_left;
    // Adds a slow growth on top of the eased size: for a life of 110 it reaches 0.01 at frame 109,
    // so a scale of 0.07 is drawn at 0.08.
    const float grow = lerp_by_time(t, 0.0f, kind.life - 1.0f, 0.0f, 0.01f);
    const float s = (grow + e->scale.x) * (1.0f + effect_debug_register(3195) / 100.0f);
    const int16_t frame = static_cast<int16_t>(static_cast<int32_t>(t));
    const EffectColourKey* outer = kind.keys[kind.two_layers ? 0 : (e->work[3] & 1)];

    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x + e->offset.x, e->pos.y + e->offset.y, e->pos.z + e->offset.z, 0);
    mtxstk_rotate_x(-0x4000, kMtxCompose);
    // Turning by -work[1], stretching x and turning back rotates the axis of the stretch without
    // rotating the picture. The stretch swings between 0.93 and 1.07.
    mtxstk_rotate_z(static_cast<int16_t>(-e->work[1]), kMtxCompose);
    mtxstk_scale((angle_sin_f32(e->work[0]) + 1.0f) * 0.5f * 0.14f + 0.93f, 1.0f, 1.0f, kMtxCompose);
    mtxstk_rotate_z(e->work[1], kMtxCompose);
    // Saves the matrix before the outer scale, so the inner layer's 0.6 * s is not multiplied by s
    // again. The pop below is reached only for two layers, matching this push.
    if (kind.two_layers) mtxstk_push();
    mtxstk_scale(s, s, s, kMtxCompose);
    layer(play, kind.model, outer, frame, kind.two_layers);
    if (!kind.two_layers) return;
    mtxstk_pop();
    mtxstk_scale(0.6f * s, 0.6f * s, 0.6f * s, kMtxCompose);
    gfx_list_append(effect_translucent(play), kGfxPipeSync, 0, nullptr);
    layer(play, kind.model, kind.keys[1], frame, true);
}
