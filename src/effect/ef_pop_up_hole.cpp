// POP_UP_HOLE: the hole a special character rises from or sinks into: it opens over 16 frames,
// stays open while its character keeps it (renewed every 120 frames) and closes over 24 frames
// after its kill, throwing volleys of clods while it opens and closes. param_a 1: already open;
// param_b not 0: the smaller size.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"

namespace {

constexpr int16_t kClodDirections[3] = {0, 24576, -16384};

float full_size(const effect_instance* e) {
    if (e->param_b == 0) return 0.01f;
    return (static_cast<float>(effect_debug_register(3498)) * 0.01f + 0.93f) * 0.01f;
}

// Adds 100 per frame to an accumulator; a volley each time it reaches 800.
void accumulate(effect_instance* e, PlayState* play, int16_t* acc, float f) {
    *acc = static_cast<int16_t>(*acc + static_cast<int32_t>(f * 100.0f));
    if (*acc < 800) return;
    *acc = static_cast<int16_t>(*acc - 800);
    effect_clod_volley(e, play, e->work[1], static_cast<int16_t>(0x8007));
    e->work[1]++;
}

} // namespace

void effect_clod_volley(const effect_instance* e, PlayState* play, int32_t n, int16_t clod_param_b) {
    for (const int16_t d : kClodDirections) {
        const auto angle = static_cast<int16_t>(n % 2 == 0 ? d - 0x8000 : d);
        ef_request(DIRT_CLOD, &e->pos, e->priority, angle, play, e->argument, e->param_a, clod_param_b);
    }
}

int32_t ef_pop_up_hole_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    position->y += 1.0f;
    return ef_spawn(POP_UP_HOLE, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_pop_up_hole_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->timer = 16;
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    e->work[1] = e->work[2] = e->work[3] = 0;
    const float c = e->param_a == 1 ? full_size(e) : 0.0f;
    e->scale = {c, c, c};
}

void ef_pop_up_hole_move(effect_instance* e, PlayState* play) {
    if (effect_service_table* service = effect_service(); service != nullptr) service->renew_timer(e, 120);
    const float f = effect_frame_factor(play);
    const float c = full_size(e);
    float s = c;
    if (e->state == kEffectRunning && e->param_a != 1) {
        s = lerp_by_time(e->time_left, 0.0f, 16.0f, c, 0.0f);
        accumulate(e, play, &e->work[2], f);
    } else if (e->state == kEffectEnding) {
        s = lerp_by_time(e->time_left, 0.0f, 24.0f, 0.0f, c);
        if (e->time_left > 8.0f) accumulate(e, play, &e->work[3], f);
    }
    e->scale = {s, s, s};
}

void ef_pop_up_hole_draw(effect_instance* e, PlayState* play) {
    const float k = effect_size_factor();
    const Vec3f size{e->scale.x * k, e->scale.y * k, e->scale.z * k};
    effect_push_scaled_matrix(play, &e->pos, &size);
    effect_call(effect_translucent(play), &effect_ground_models.pop_up_hole);
}
