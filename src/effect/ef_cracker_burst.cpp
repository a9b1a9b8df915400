// CRACKER_BURST: the unseen centre of a party cracker that rises and slows, throws three tapes
// and twenty confetti pieces in its 4th frame and sparkles as it goes; its make starts a dust
// billow first.
#include <cmath>

#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

int32_t ef_cracker_burst_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b) {
    ef_request(DUST_BILLOW, position, priority, 0, play, argument, param_a, 3);
    return ef_spawn(CRACKER_BURST, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_cracker_burst_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    e->timer = 80;
    e->work[0] = a;
    const float tilt = angle_sin_f32(0x1000);
    // The launch leans 0x1000 units, 22.5 degrees, off the vertical towards the angle: about 4.25
    // up and 1.76 sideways.
    e->velocity = {4.6f * tilt * angle_sin_f32(a), 4.6f * angle_cos_f32(0x1000), 4.6f * tilt * angle_cos_f32(a)};
    e->accel = {0.0f, -0.125f, 0.0f};
    e->work[1] = e->work[2] = 0;
}

namespace {
void throw_pieces(effect_instance* e, PlayState* play) {
    const int16_t a = e->work[0];
    // The tapes leave at about +10, +125 and -120 degrees from the burst's angle, which spreads
    // them round the circle.
    const int16_t tapes[3] = {static_cast<int16_t>(a + 1820), static_cast<int16_t>(a + 22755),
                              static_cast<int16_t>(a - 21845)};
    for (int16_t angle : tapes) ef_request(TAPE_PIECE, &e->pos, e->priority, angle, play, e->argument, a, 4096);
    // The division by 5 makes four groups of five: pieces 0 to 4 get colour 0 and pieces 15 to 19
    // colour 3. The 4096 is the tilt, 22.5 degrees, that each confetti throw uses.
    for (int16_t i = 0; i < 20; i++)
        ef_request(CONFETTI, &e->pos, e->priority, a, play, e->argument, static_cast<int16_t>(i / 5), 4096);
}
} // namespace

void ef_cracker_burst_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The 80 must match the timer set in the constructor, or the delays below shift.
    const float elapsed = 80.0f - e->time_left;
    if (elapsed >= 12.0f) {
        e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(f * 100.0f));
        // The counter gains 100 per unit of frame factor and pays 800 per sparkle, so one appears
        // about every 8 frames. The remainder is kept, which holds the rate when steps are large:
        // a step of factor 10 gives one sparkle and carries 200 over.
        while (e->work[2] >= 800) {
            e->work[2] = static_cast<int16_t>(e->work[2] - 800);
            Vec3f at;
            at.x = e->pos.x + 100.0f * random_float_centered();
            at.y = e->pos.y + 30.0f * random_float_centered();
            at.z = e->pos.z + 100.0f * random_float_centered();
            ef_request(SPARKLE, &at, e->priority, 0, play, e->argument, 0, 0);
        }
    }
    if (elapsed >= 4.0f) {
        // The flag makes the throw happen once, before the centre first moves.
        if (e->work[1] == 0) {
            e->work[1] = 1;
            throw_pieces(e, play);
        }
        effect_integrate(e, f);
        // Speed drops to 0.9 for every two units of frame factor, equally on all axes, so the path
        // keeps its direction apart from gravity.
        const float slow = std::pow(0.9f, f / 2.0f);
        e->velocity = {e->velocity.x * slow, e->velocity.y * slow, e->velocity.z * slow};
    }
}
