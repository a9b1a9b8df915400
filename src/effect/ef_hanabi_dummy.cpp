// HANABI_DUMMY: a burst that is not seen, only its light flash and its bang, 80 frames.
#include "effect/ef_hanabi.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

namespace {
// Two thirds of the real bursts' colours, by kind.
const uint8_t kDummyColours[6][3] = {{50, 30, 20}, {20, 60, 20}, {40, 10, 60},
                                     {40, 20, 20}, {20, 40, 20}, {60, 60, 30}};
uint16_t dummy_sound(int16_t kind) {
    switch (kind) {
    case 2: return 8464;
    case 3:
    case 4: return 8465;
    case 5: return 8466;
    default: return 8463;
    }
}
} // namespace

int32_t ef_hanabi_dummy_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(HANABI_DUMMY, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_hanabi_dummy_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 80;
    e->work[0] = static_cast<int16_t>(random_float01() * 6.0f);
    e->work[1] = 0;
}

void ef_hanabi_dummy_move(effect_instance* e, PlayState* play) {
    const int16_t kind = e->work[0] >= 0 && e->work[0] < 6 ? e->work[0] : 0;
    hanabi_flash_and_bang(e, play, 80.0f - e->time_left, &e->work[1], kDummyColours[kind], 2, 1, dummy_sound(kind));
}
