// MUSIC_NOTE: a coloured musical note that floats up (or is shot out and slows with param_a),
// throbbing and fading.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

namespace {
// Primitive, then environment colour of each colouring.
constexpr uint8_t kNoteColours[5][2][3] = {{{255, 255, 0}, {100, 50, 0}},
                                           {{255, 150, 255}, {150, 0, 150}},
                                           {{0, 255, 0}, {0, 70, 0}},
                                           {{100, 120, 255}, {0, 0, 200}},
                                           {{255, 100, 50}, {150, 0, 0}}};
// Pi / 180, for angles handed to std::sin and std::cos in radians; 30 degrees becomes about
// 0.5236.
constexpr float kDegree = 0.017453292f;
} // namespace

int32_t ef_music_note_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    // The constructor is handed the address of this by-value parameter, so it has to copy the
    // angle instead of holding on to the pointer.
    return ef_spawn(MUSIC_NOTE, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

// Fills the working values that the other methods read: work[0] the model (0-2), work[2] the throb
// phase, work[3] the colouring (0-4) and work[4] the tilt. param_a 0 makes a drifting note, 1 a
// shot leaning towards the angle, and other values a shot around the vertical; MUSIC_NOTE_POP
// passes 2.
void ef_music_note_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    e->timer = 72;
    // Truncation turns 0.7 * 3 = 2.1 into model 2. The clamp keeps the index in range even if the
    // random value were exactly 1.
    e->work[0] = static_cast<int16_t>(std::clamp(static_cast<int32_t>(random_float01() * 3.0f), 0, 2));
    e->work[1] = angle;
    e->work[2] = 0;
    e->work[3] = static_cast<int16_t>(std::clamp(static_cast<int32_t>(random_float01() * 5.0f), 0, 4));
    // The tilt is drawn once here, so the note keeps the same slant for its whole life.
    e->work[4] = effect_degrees(random_float_centered() * 60.0f);
    if (e->param_a == 0) {
        effect_random_direction(&e->velocity, 0.435f, 30.0f, 30.0f);
        e->accel = {0.0f, 0.006f, 0.0f};
        // Started before the shift below, so the position is still the requested one at this call.
        sound_source_se_start(1087, &e->pos);
        // 6 units up and 13 along the z axis turned by the angle, so the note starts beside the
        // requested point and not on it.
        const Vec3f at = mark_turned({0.0f, 6.0f, 13.0f}, angle);
        e->pos = {e->pos.x + at.x, e->pos.y + at.y, e->pos.z + at.z};
    } else {
        // Starting speed: (0 to 4 + 8) / 2 gives 4 to 6 for param_a 1, and (0 to 2 + 8) / 2 gives
        // 4 to 5 for the others.
        const float g = (random_float01() * (e->param_a == 1 ? 4.0f : 2.0f) + 8.0f) / 2.0f;
        const float a = random_float_centered(), b = random_float_centered();
        const float el = b * 30.0f * kDegree, l = a * 30.0f * kDegree;
        // A unit vector times g, so the two angles change the direction but not the speed. With
        // both at 0 it is (0, g, 0), straight up.
        e->velocity = {g * std::sin(el), g * std::cos(el) * std::cos(l), g * std::cos(el) * std::sin(l)};
        e->accel = {};
        if (e->param_a == 1) {
            // Tilts the shot by 25 degrees about x first and then turns it about y. In the reverse
            // order the lean would stay on one world axis instead of following the angle.
            vec3_rotate_x_radians(&e->velocity, 0.43633232f);
            vec3_rotate_y_radians(&e->velocity, effect_angle_radians(angle));
        } else {
            // Among the shot notes param_a 1 stays silent; the other values start the sound at the
            // unshifted position.
            sound_source_se_start(1087, &e->pos);
        }
    }
    // The size that draw computes from at age 0.
    e->scale = {0.00156f, 0.00156f, 0.00156f};
}

void ef_music_note_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // With a factor of 1 a full turn of 65536 takes about 32 frames. The cast back to 16 bits
    // wraps the phase, which is harmless for an angle.
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(2047.0f * f));
    effect_integrate(e, f);
    if (e->param_a != 0) {
        // The drag is raised to the frame factor so that the slowing does not depend on the step
        // length: two steps of factor 1 and one of factor 2 both leave about 0.8 of the speed. It
        // comes after the integration, so a step moves with the speed it began with.
        const float drag = std::pow(0.8944272f, f);
        e->velocity = {e->velocity.x * drag, e->velocity.y * drag, e->velocity.z * drag};
    }
}

// Works out size, throb and alpha from the age alone, apart from the phase that move advances. The
// base size grows fivefold over 18 frames while the throb calms from 0.05-1.35 to 0.55-0.85 over
// 30.
void ef_music_note_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 72.0f);
    const float o = lerp_by_time(t, 0.0f, 18.0f, 0.00156f, 0.0078f);
    const float hi = lerp_by_time(t, 0.0f, 30.0f, 1.35f, 0.85f);
    const float lo = lerp_by_time(t, 0.0f, 30.0f, 0.05f, 0.55f);
    // (sin + 1) / 2 maps the sine to 0-1 before it is spread over lo to hi. At phase 0 and age 0
    // this gives (0.05 + 1.35) / 2 = 0.7 times the base size.
    e->scale.x = ((angle_sin_f32(e->work[2]) + 1.0f) / 2.0f * (hi - lo) + lo) * o;
    // Half a turn from x, so the note is widest when it is lowest. As hi + lo is 1.4 at both ends
    // of the calming, the average of the two stays at 0.7.
    e->scale.y = ((angle_sin_f32(static_cast<int16_t>(e->work[2] - 0x8000)) + 1.0f) / 2.0f * (hi - lo) + lo) * o;
    e->scale.z = o;
    // Fades over the last 12 frames; at age 66 the value 127.5 is truncated to 127.
    const uint8_t alpha = mark_byte(lerp_by_time(t, 60.0f, 72.0f, 255.0f, 0.0f));
    mark_billboard(play, e->pos);
    // The tilt is composed onto the camera-facing matrix before the scale, so the note stretches
    // along its own tilted axes. The stack matrix is loaded after both, or the model would miss
    // them.
    mtxstk_rotate_z(e->work[4], kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    const int32_t colour = std::clamp<int32_t>(e->work[3], 0, 4);
    const uint8_t* p = kNoteColours[colour][0];
    const uint8_t* v = kNoteColours[colour][1];
    TwoEndArena* list = effect_translucent(play);
    // Both colours have to be in the list before the model call that uses them. The fade is
    // carried by the primitive alpha; the environment alpha stays 255.
    effect_prim_colour(list, 0xFF, effect_rgba(p[0], p[1], p[2], alpha));
    effect_env_colour(list, effect_rgba(v[0], v[1], v[2], 255));
    effect_call(list, &effect_mark_models.note[std::clamp<int32_t>(e->work[0], 0, 2)]);
}
