/*
 * Decides whether ground can hold a print, lays and draws that print, and runs the flight and
 * landing of thrown drops and clumps. The start functions fill the effect's work fields, position
 * and timer, and the matching draw or step reads them back, so a start has to run first. A start
 * that makes nothing leaves the timer at 0.
 */
#include "effect/ef_ground_marks.h"

#include "effect/ef_draw.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "static/gamemath/gamemath.h"

bool effect_ground_takes_mark(int32_t kind) {
    if (effect_ground_is_sand(kind)) return true;
    return effect_season() == 3 && kind >= 0 && kind <= 3;
}

void effect_ground_tilt(const Vec3f* position, int16_t* tilt_x, int16_t* tilt_z) {
    static constexpr Vec3f kSamples[3] = {{2.0f, 0.0f, -2.0f}, {-2.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 2.0f}};
    // The sums are 32 bits wide because three 16-bit tilts can exceed the 16-bit range. Tilts
    // summing to -301 give -100.
    int32_t sx = 0, sz = 0;
    for (const Vec3f& o : kSamples) {
        const Vec3f at{position->x + o.x, position->y + o.y, position->z + o.z};
        RotAngles tilt{};
        (void)m_collision_bg_ground_height(&tilt, &at, 0.0f);
        sx += tilt.x;
        sz += tilt.z;
    }
    *tilt_x = static_cast<int16_t>(sx / 3);
    *tilt_z = static_cast<int16_t>(sz / 3);
}

uint32_t effect_mark_colour(bool sand, uint8_t alpha) {
    return sand ? effect_rgba(70, 50, 50, alpha) : effect_rgba(0, 50, 100, alpha);
}

void effect_print_start(effect_instance* e, int32_t kind, int16_t heading) {
    if (!effect_ground_takes_mark(kind)) {
        e->timer = 0;
        return;
    }
    e->pos.y = m_collision_bg_ground_height(nullptr, &e->pos, 0.0f) + 2.0f;
    e->work[2] = heading;
    effect_ground_tilt(&e->pos, &e->work[0], &e->work[1]);
    e->work[3] = effect_ground_is_sand(kind) ? 1 : 0;
    e->timer = 160;
}

void effect_print_draw(effect_instance* e, PlayState* play, const Vec3f& scale, uint8_t alpha, bool white_env,
                       const EffectModel* model) {
    // Refused: its fields are the slot's old ones until the step loop frees it.
    if (e->timer <= 0) return;
    gfx_setup_translucent(play->state.graph);
    // The model is scaled first, then rolled by work[1], turned to its heading by work[2] and
    // tilted by work[0], so reordering these calls would tilt the print about other axes.
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_x(e->work[0], kMtxCompose);
    mtxstk_rotate_y(e->work[2], kMtxCompose);
    mtxstk_rotate_z(e->work[1], kMtxCompose);
    mtxstk_scale(scale.x, scale.y, scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_mark_colour(e->work[3] == 1, alpha));
    if (white_env) effect_env_colour(list, effect_rgba(255, 255, 255, 255));
    effect_call(list, model);
}

float effect_size_factor(void) { return 1.0f + static_cast<float>(effect_debug_register(3195)) / 100.0f; }

const int16_t effect_throw_directions[12] = {0,     1820,  12014,  5461,   -6371,  -9830,
                                             21845, 16384, -14563, -22937, -16384, 0};

void effect_thrown_start(effect_instance* e, int16_t angle, const EffectThrow* kinds, int32_t kind_count,
                         int32_t direction_count, float gravity) {
    // Going through uint16_t keeps a negative param_b from sign-extending into the shift: 0x2005
    // gives kind 2 and index 5, 0xF003 gives kind 15 and index 3.
    const auto bits = static_cast<uint16_t>(e->param_b);
    const int32_t k = bits >> 12, i = bits & 0xFFF;
    // Past the ends of the tables: nothing thrown.
    if (k >= kind_count || i >= direction_count) {
        e->timer = 0;
        return;
    }
    e->timer = 50;
    e->work[2] = static_cast<int16_t>(k);
    e->work[3] = static_cast<int16_t>(i);
    e->work[0] = 0;
    e->work[1] = 1;
    e->accel = {0.0f, gravity, 0.0f};
    const EffectThrow& t = kinds[k];
    e->velocity = {0.0f, random_float01() * t.spread + t.base, t.sideways};
    // The sum wraps to 16 bits, a full turn being 65536: -22937 + -16384 = -39321 becomes 26215,
    // the same direction.
    effect_rotate_xz(&e->velocity, effect_angle_radians(static_cast<int16_t>(effect_throw_directions[i] + angle)));
    e->velocity.x += angle_sin_f32(angle) * t.push;
    e->velocity.z += angle_cos_f32(angle) * t.push;
    e->pos.x += random_float_centered() * 6.0f;
    e->pos.z += random_float_centered() * 6.0f;
    e->offset.y = m_collision_bg_ground_height(nullptr, &e->pos, 0.0f) + 3.0f;
}

void effect_thrown_step(effect_instance* e, PlayState* play) {
    if (e->work[0] == 0) {
        // The old level must move to offset.z before offset.y is refreshed, and offset.x must take
        // the height before the move. Once work[0] leaves 0 all three stay frozen, so the landing
        // test keeps passing and the count can run on.
        e->offset.z = e->offset.y;
        e->offset.y = m_collision_bg_ground_height(nullptr, &e->pos, 0.0f) + 3.0f;
        e->offset.x = e->pos.y;
        e->velocity.x += e->accel.x;
        e->velocity.y += e->accel.y;
        e->velocity.z += e->accel.z;
        e->pos.x += e->velocity.x;
        e->pos.y += e->velocity.y;
        e->pos.z += e->velocity.z;
    }
    const float g = e->offset.y, h = e->offset.x, before = e->offset.z;
    // Passed the ground from above, or the ground rose past the height it had.
    const bool down = (e->pos.y <= g && g < h) || (h < g && before <= h);
    if (!down) return;
    // Snaps to the ground only if the fall speed exceeds the depth below it: at speed -3, being 1
    // under snaps (-3 < -1), while being 10 under leaves the height alone.
    if (e->velocity.y < e->pos.y - g) {
        if (e->work[0] == 0 && m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&e->pos, nullptr))) {
            const Vec3f ring{e->pos.x, m_collision_bg_water_height(&e->pos), e->pos.z + 14.0f};
            ef_request(WATER_RING, &ring, e->priority, 0, play, e->argument, 2, 0);
        }
        e->pos.y = g;
    }
    // The toggle starts at 1, so the landing step itself raises the count to 1. It reaches 2 on
    // the third step and 6 on the eleventh, and the thirteenth ends the effect.
    if (e->work[1] == 1) {
        if (e->work[0] >= 6) {
            e->timer = 0;
        } else {
            e->work[0]++;
            e->work[1] = 0;
        }
    } else {
        e->work[1] = 1;
    }
}
