// APPEAR_LIGHT: the light sphere in which a special character appears at the shrine (param_a 1)
// or leaves (0): it swells with a point light, bursts into sixteen sparkles at frame 150 and
// fades, ending at frame 196; its ground circle glows under it.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_actor.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Flips between 0 and 1 at each burst, so a reader must look for a change and not for a particular
// value.
uint8_t appear_light_burst_flag;

int32_t ef_appear_light_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(APPEAR_LIGHT, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_appear_light_ct(effect_instance* e, PlayState* play, const void*) {
    // Only an upper limit: the move step derives its age from it as 2000 - time_left and ends the
    // effect itself at 196. The two 2000s must stay equal.
    e->timer = 2000;
    // Stage marker: 0 before the burst, 1 after it, 2 once the effect has ended.
    e->work[1] = 0;
    e->scale = {};
    if (e->param_a == 1) {
        e->pos.y += 30.0f;
        // -1 means no light is held, so a second appearance does not add another. The light
        // outlives the appearing effect; a leaving one dims and removes it.
        if (effect_appear_light_handle == -1) {
            const Vec3f at{e->pos.x, e->pos.y, e->pos.z + 20.0f};
            effect_appear_light_handle =
                env_light_add(play, &at, 0, 0, 0, static_cast<int16_t>(100 + effect_debug_register(3168)));
        }
        ef_request(LIGHT_CIRCLE, &e->pos, 2, 0, play, 0xFFFF, 0, 0);
        sound_source_se_start(1128, &e->pos);
    } else {
        e->pos.y += 20.0f;
        // Leaving takes away the ground circle that the appearance requested. The service table
        // may be null, hence the test.
        if (effect_service_table* service = effect_service()) service->kill(LIGHT_CIRCLE, 0xFFFF);
        sound_source_se_start(1129, &e->pos);
    }
}

namespace {
// Places the sparkles on a circle of radius 20 around the sphere, at heights from 10 below its
// centre to 15 above.
void burst(effect_instance* e, PlayState* play) {
    e->work[1] = 1;
    appear_light_burst_flag = appear_light_burst_flag == 0 ? 1 : 0;
    for (int i = 0; i < 16; i++) {
        const auto a = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 66536.0f));
        Vec3f at;
        at.x = e->pos.x + angle_sin_f32(a) * 20.0f;
        at.y = e->pos.y + random_float01() * 25.0f - 10.0f;
        at.z = e->pos.z + angle_cos_f32(a) * 20.0f;
        ef_request(LIGHT_SPARKLE, &at, 2, 0, play, 0xFFFF, 0, 0);
    }
}
} // namespace

// Two values are driven here: work[0], the sphere's alpha, rises and falls in both modes, while d,
// the light's level, only rises when appearing and only falls when leaving. In the remaining
// phases d keeps its 1.0, so the light stays full after an appearance.
void ef_appear_light_move(effect_instance* e, PlayState* play) {
    const float elapsed = 2000.0f - e->time_left;
    const auto frame = static_cast<int16_t>(static_cast<int32_t>(elapsed));
    const bool appearing = e->param_a == 1;
    float d = 1.0f;
    if (frame <= 120) {
        const float rise = effect_lerp_by_frame(frame, 0, 120, 0.0f, 1.0f);
        if (appearing) d = rise;
        e->work[0] = static_cast<int16_t>(rise * 255.0f);
    } else if (frame <= 150) {
        e->work[0] = 255;
        // The stage test limits this to one burst, even if several moves fall within frame 150.
        if (e->work[1] < 1 && elapsed >= 150.0f) burst(e, play);
    } else {
        const float fall = effect_lerp_by_frame(frame, 151, 195, 1.0f, 0.0f);
        if (!appearing) d = fall;
        e->work[0] = static_cast<int16_t>(fall * 255.0f);
        if (e->work[1] < 2 && elapsed >= 196.0f) {
            e->work[1] = 2;
            // Both counters are cleared so that the effect ends now and does not wait out the rest
            // of the 2000 frames.
            e->timer = 0;
            e->time_left = 0.0f;
            if (e->param_a == 0 && effect_appear_light_handle != -1) {
                env_light_remove(effect_appear_light_handle, play);
                effect_appear_light_handle = -1;
            }
        }
    }
    // The target is the same in every phase, so the sphere vanishes through its alpha and not by
    // shrinking.
    math_ease_f32(&e->scale.x, 0.575f, 0.05f, 0.1f, 0.001f);
    // Skips the update when no light is held, since -1 lies outside the accepted handles 0 to 3.
    if (effect_appear_light_handle >= 0 && effect_appear_light_handle <= 3) {
        const auto level = static_cast<uint8_t>(static_cast<int32_t>(d * 255.0f));
        env_light_set_colour(effect_appear_light_handle, level, level, level);
    }
}

void ef_appear_light_draw(effect_instance* e, PlayState* play) {
    // Only scale.x is eased, so it serves all three axes.
    const float s = e->scale.x * 0.01f;
    m_actor_lights_translucent(&e->pos, play);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_scale(s, s, s, kMtxCompose);
    gfx_setup_translucent(play->state.graph);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(e->work[0])));
    effect_load_stack_matrix(play);
    effect_call(list, &effect_night_models.sphere);
}
