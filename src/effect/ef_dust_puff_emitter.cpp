// DUST_PUFF_EMITTER: makes a DUST_PUFF on a circle of radius 18 round its point every fourth step
// from the fifth on, for 40 frames; draws nothing.
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/gamemath.h"

int32_t ef_dust_puff_emitter_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b) {
    return ef_spawn(DUST_PUFF_EMITTER, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_dust_puff_emitter_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 40;
    e->work[0] = 0;
    sound_source_se_start(263, &e->pos);
}

void ef_dust_puff_emitter_move(effect_instance* e, PlayState* play) {
    if (e->work[0] == 4) {
        const auto a = static_cast<int16_t>(random_u32());
        const Vec3f point{e->pos.x + 18.0f * angle_sin_f32(a), e->pos.y + random_float01() * 30.0f - 25.0f,
                          e->pos.z + 18.0f * angle_cos_f32(a) + 5.0f};
        ef_request(DUST_PUFF, &point, e->priority, a, play, e->argument, 0, 0);
        e->work[0] = 0;
    }
    e->work[0]++;
}
