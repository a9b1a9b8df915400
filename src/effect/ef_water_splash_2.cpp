// WATER_SPLASH_2: the second four-frame water spray model.
#include "effect/ef_types.h"
#include "effect/ef_util.h"

// Makes a spray of one fixed size that ignores the caller's parameters and is drawn as model 1 by
// the effect_spray_draw it shares with WATER_SPLASH.
int32_t ef_water_splash_2_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                               int16_t) {
    return ef_spawn(WATER_SPLASH_2, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_water_splash_2_ct(effect_instance* e, PlayState*, const void*) {
    // Must match the 16 in effect_spray_draw.
    e->timer = 16;
    e->scale = {0.01f, 0.01f, 0.01f};
}

void ef_water_splash_2_draw(effect_instance* e, PlayState* play) { effect_spray_draw(e, play, 1); }
