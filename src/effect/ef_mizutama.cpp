// MIZUTAMA: water drops thrown out in a fan that fall, splash on the ground in four frames and
// ring where they land on water. param_b: the kind (0-5) in the top four bits, the fan index
// (0-11) in the rest. Stepped per sub-step without the frame factor.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/m_collision_bg.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>

namespace {

struct DropKind {
    float range, base, fan_speed, angle_speed;
};
constexpr DropKind kDropKinds[6] = {{2.0f, 1.5f, 1.5f, 2.0f},   {1.75f, 2.0f, 1.5f, 1.75f}, {1.75f, 2.0f, 1.5f, 2.25f},
                                    {1.25f, 1.35f, 2.5f, 0.0f}, {1.5f, 3.0f, 1.0f, 0.0f},   {2.0f, 3.0f, 1.0f, 0.0f}};
constexpr int16_t kFan[12] = {0, 1820, 12014, 5461, -6371, -9830, 21845, 16384, -14563, -22937, -16384, 0};

} // namespace

int32_t ef_mizutama_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(MIZUTAMA, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_mizutama_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    const auto bits = static_cast<uint16_t>(e->param_b);
    const int32_t k = bits >> 12, i = bits & 0xFFF;
    // Past the ends of the tables: no drop.
    if (k >= 6 || i >= 12) {
        e->timer = 0;
        return;
    }
    e->timer = 50;
    e->work[2] = static_cast<int16_t>(k);
    e->work[3] = static_cast<int16_t>(i);
    e->work[0] = 0;
    e->work[1] = 1;
    e->accel = {0.0f, -0.375f, 0.0f};
    e->scale = {0.008f, 0.008f, 0.008f};
    const DropKind& d = kDropKinds[k];
    e->velocity = {0.0f, random_float01() * d.range + d.base, d.fan_speed};
    effect_rotate_xz(&e->velocity, effect_angle_radians(static_cast<int16_t>(kFan[i] + angle)));
    e->velocity.x += angle_sin_f32(angle) * d.angle_speed;
    e->velocity.z += angle_cos_f32(angle) * d.angle_speed;
    e->pos.x += random_float_centered() * 6.0f;
    e->pos.z += random_float_centered() * 6.0f;
    e->offset.y = m_collision_bg_ground_height(nullptr, &e->pos, 0.0f) + 3.0f;
}

void ef_mizutama_move(effect_instance* e, PlayState* play) { effect_thrown_step(e, play); }

void ef_mizutama_draw(effect_instance* e, PlayState* play) {
    const int32_t frame = std::clamp(e->work[0] / 2, 0, 3);
    const float s = lerp_by_time(e->time_left, 0.0f, 40.0f, 0.004f, 0.008f);
    e->scale = {s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_drop_frames[frame]);
    effect_call(list, &effect_ground_models.drop);
}
