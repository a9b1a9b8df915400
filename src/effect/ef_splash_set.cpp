// SPLASH_SET: something falls into water: the rings and sprays of its kind at once, then for some
// kinds water drops over the next steps.
#include "effect/ef_splash_set.h"

#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"

// Shared by every live splash set.
float splash_set_timer;

namespace {

// Kinds missing here throw no drops. No count exceeds 4, which keeps the drop slots in work[0] to
// work[3] clear of the counter in work[4] and the angle in work[5].
int32_t splash_drop_count(int16_t kind) {
    switch (kind) {
    case 1:
    case 3:
    case 5:
    case 6: return 4;
    case 4: return 3;
    case 7:
    case 8: return 2;
    default: return 0;
    }
}

} // namespace

void water_splash_emit(const Vec3f* position, int16_t angle, PlayState* play, int16_t kind) {
    // This check must come before the table lookup, which has nine entries.
    if (kind < 0 || kind > 8) return;
    static constexpr int16_t kRingKind[9] = {0, 1, 0, 0, 1, 0, 0, 1, 2};
    ef_request(WATER_RING, position, 1, angle, play, 0, kRingKind[kind], 0);
    const Vec3f raised{position->x, position->y + 3.0f, position->z + 5.0f};
    // Kinds 0 and 3 spray from the raised point. Kinds 4 to 8 spray from the original position
    // with variants 0 to 4, and kinds 1 and 2 make a ring without a spray.
    switch (kind) {
    case 0: ef_request(WATER_SPLASH, &raised, 1, angle, play, 0, 0, 0); break;
    case 3: ef_request(WATER_SPLASH_2, &raised, 1, angle, play, 0, 0, 0); break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: ef_request(WATER_SPLASH, position, 1, angle, play, 0, static_cast<int16_t>(kind - 4), 0); break;
    default: break;
    }
}

int32_t ef_splash_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    // The rings and sprays are requested before the spawn, so they don't depend on its result.
    if (effect_service() != nullptr) water_splash_emit(position, angle, play, param_a);
    return ef_spawn(SPLASH_SET, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_splash_set_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[5] = *static_cast<const int16_t*>(ct_arg);
    e->work[4] = 0;
    if (e->param_a == 0 || e->param_a == 2) {
        e->timer = 16;
        return;
    }
    const int32_t n = splash_drop_count(e->param_a);
    if (n == 0) return;
    e->timer = 20;
    // Each drop gets a random delay of 0 to 9 beats.
    for (int32_t i = 0; i < n; i++) e->work[i] = static_cast<int16_t>(random_float01() * 10.0f);
}

void ef_splash_set_move(effect_instance* e, PlayState* play) {
    // The shared timer is polled before the kind is checked, so kinds 0 and 2 also touch it
    // although they ignore the answer.
    const bool tick = graph_timer_elapsed(&play->state, &splash_set_timer, 2.0f) != 0;
    if (e->param_a == 0 || e->param_a == 2) {
        // For these kinds work[4] is a latch that limits the closing ring to one request.
        if (e->work[4] < 1 && e->time_left <= 1.0f) {
            e->work[4] = 1;
            ef_request(WATER_RING, &e->pos, 1, e->work[5], play, 0, 2, 0);
        }
        return;
    }
    const int32_t n = splash_drop_count(e->param_a);
    if (n == 0 || !tick) return;
    const int16_t c = e->work[4];
    e->work[4] = static_cast<int16_t>(c + 1);
    // Drop delays count from beat 4: a delay of 3 matches when c is 7. Drops with equal delays are
    // requested on the same beat.
    for (int32_t i = 0; i < n; i++)
        if (e->work[i] == c - 4)
            ef_request(TURI_SUITEKI, &e->pos, 1, 0, play, 0, static_cast<int16_t>(i), static_cast<int16_t>(n));
}
