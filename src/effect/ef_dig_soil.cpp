// DIG_SOIL: a lump of soil or turf that rises out of the ground, turns over and is thrown aside
// or drops back.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

// One way of throwing the lump. The angle is added to the caller's, tilt is the turn about X that
// the lump eases towards, and life is its lifetime in frames. Angles use 65536 per turn: 10922 is
// 60 degrees and 32585 about 179.
struct SoilRow {
    int16_t mode;
    int16_t angle;
    int16_t tilt;
    int16_t life;
    Vec3f offset; // lateral, up, forward (mode 1)
};

constexpr SoilRow kSoilRows[6] = {
    {0, -0x8000, 32585, 36, {}},          {0, 10922, 32585, 36, {}},
    {0, -10922, 32585, 36, {}},           {1, -16384, 32585, 58, {0, 0, -21}},
    {1, -16384, 32585, 46, {11, 0, -14}}, {1, -16384, 27306, 34, {-3, 0, -8}},
};

// Growing for 6 frames at this rate brings the scale to 0.0065.
constexpr float kGrowth = 0.0065f / 6.0f;

// A parameter outside 0 to 5 uses row 0, so the table is never read past its ends.
const SoilRow& row_of(int16_t param_b) { return kSoilRows[param_b >= 0 && param_b <= 5 ? param_b : 0]; }

} // namespace

int32_t ef_dig_soil_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(DIG_SOIL, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_dig_soil_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    const SoilRow& row = row_of(e->param_b);
    const auto yaw = static_cast<int16_t>(angle + row.angle);
    e->work[0] = yaw;
    e->work[1] = 0;
    e->work[2] = row.life;
    e->work[3] = row.tilt;
    e->work[4] = row.mode;
    e->work[5] = 0;
    e->scale = {};
    const float s = angle_sin_f32(yaw), c = angle_cos_f32(yaw);
    if (row.mode == 1) {
        // Turns the row's lateral and forward distances by the yaw. At yaw 0, row 4 moves the
        // start by +11 in x and -14 in z.
        e->pos.x += s * row.offset.z + c * row.offset.x;
        e->pos.z += c * row.offset.z - s * row.offset.x;
        e->pos.y += 10.0f;
        ef_request(DIRT_CLOD, &e->pos, e->priority, yaw, play, e->argument, e->param_a, 6);
    } else {
        e->pos.x += s * 5.0f;
        e->pos.z += c * 5.0f;
        e->pos.y += 10.0f;
    }
    if (e->param_a == 11) {
        // For rows 0 to 2 the row number is packed into the value: 1 gives (1 | 0x2000) * 2 =
        // 0x4002 and 2 gives 0x4004. The other rows share 0x400A.
        const int16_t drops = e->param_b <= 2 ? static_cast<int16_t>((e->param_b | 0x2000) * 2) : 0x400A;
        const float second_spread = e->param_b > 2 ? 150.0f : 90.0f;
        auto turned = static_cast<int16_t>(angle + effect_degrees(random_float_centered() * 90.0f));
        for (int i = 0; i < 2; i++) {
            const Vec3f at{e->pos.x + random_float_centered() * 10.0f, 21.0f,
                           e->pos.z + random_float_centered() * 10.0f};
            ef_request(MIZUTAMA, &at, e->priority, turned, play, e->argument, e->param_a, drops);
            // The second drop turns on from the first one's direction, not from the original
            // angle.
            turned = static_cast<int16_t>(turned + effect_degrees(random_float_centered() * second_spread));
        }
    }
    // Equal to the life kept in work[2], so the elapsed time in the move starts from 0.
    e->timer = row.life;
}

void ef_dig_soil_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    const float elapsed = static_cast<float>(e->work[2]) - e->time_left;
    const bool mode1 = e->work[4] == 1;
    // The scale grows for 6 frames, and in mode 1 it shrinks again over the last 6; turning fills
    // the time between. Row 3, with a life of 58, grows until 6, turns until 52 and then shrinks.
    // Mode 0 never shrinks and starts turning only at 8.
    if (elapsed < 6.0f) {
        const float s = e->scale.x + kGrowth * f;
        e->scale = {s, s, s};
    } else if (e->time_left < 6.0f && mode1) {
        const float s = e->scale.x - kGrowth * f;
        e->scale = {s, s, s};
    } else if (mode1 || elapsed >= 8.0f) {
        // This easing takes no frame factor, unlike the growth and shrinking above.
        math_ease_angle(&e->work[1], e->work[3], 1.0f - std::sqrt(0.8f), 1820, 91);
    }
    // The launch happens once, at 8 frames. The flag matters because setting the velocity again
    // would undo the pull of gravity on every step. Rows 3 to 5 are thrown aside at 0.75, rows 0
    // to 2 drift at 0.15.
    if (elapsed >= 8.0f && e->work[5] == 0) {
        const float s = e->param_b > 2 ? 0.75f : 0.15f;
        e->velocity = {angle_sin_f32(e->work[0]) * s, 1.0f, angle_cos_f32(e->work[0]) * s};
        e->accel.y = -0.1f;
        e->work[5] = 1;
    }
    // In mode 1 the lump stops where it is after 30 frames and stays there until it has shrunk
    // away; in mode 0 it keeps moving to the end.
    if (!mode1 || elapsed < 30.0f) {
        effect_integrate(e, f);
    }
}

void ef_dig_soil_draw(effect_instance* e, PlayState* play) {
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_y(e->work[0], kMtxCompose);
    // Composed after the yaw, so the lump tips over along its own heading whatever way it was
    // thrown.
    mtxstk_rotate_x(e->work[1], kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    const bool mode1 = e->work[4] == 1;
    // Mode 1 stays opaque because it leaves by shrinking; mode 0 fades over its last 10 frames.
    const auto alpha =
        mode1 ? uint8_t{255}
              : static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 10.0f, 0.0f, 255.0f)));
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    // Kinds 0 to 2 use model 0 in mode 0 and model 1 in mode 1, kinds 11 and 22 use model 2, and
    // other kinds keep model 1.
    int32_t model = 1;
    if (e->param_a >= 0 && e->param_a <= 2) model = mode1 ? 1 : 0;
    if (e->param_a == 11 || e->param_a == 22) model = 2;
    effect_call(list, &effect_models.soil_lump[model]);
}
