// AXE_PIECES: one piece of a broken axe (param_a: 0 and 1 the handle halves, 2 and up blade
// fragments) that flies off, spins, bounces with damping, splashes in water and fades.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

// Throws one of three kinds of axe debris away from the stroke and lets it tumble until it fades.
// The constructor picks a table row by param_a, turns its launch by the stroke's angle and draws
// speed, spin and lifetime at random. Each move step then integrates and, once the opening flight
// is over, compares heights with the floor before and after, to tell a landing from a run into a
// step. offset carries those heights between steps: x the last height, y the current floor, z the
// floor before it.
struct AxePiece {
    Vec3f start;              // lateral, up, forward
    float yaw_from, yaw_span; // degrees
    float across_from, across_span;
    float up_from, up_span;
    float floor_margin;
};

constexpr AxePiece kPieces[3] = {
    {{-17.0f, 34.0f, 20.0f}, 40.0f, 20.0f, 0.25f, 0.75f, 4.0f, 1.0f, 10.0f},
    {{-4.0f, 27.0f, 17.0f}, 20.0f, 20.0f, 0.75f, 0.5f, 3.75f, 1.5f, 15.0f},
    {{}, 0.0f, 80.0f, 1.0f, 1.75f, 4.0f, 2.5f, 3.0f},
};

// Numbers other than 0 and 1, negative ones included, get the last row, so the index stays inside
// the table.
const AxePiece& piece_of(int16_t n) { return kPieces[n == 0 ? 0 : (n == 1 ? 1 : 2)]; }
// The floor margin while flying: blade fragments lose theirs after the start.
float flying_margin(int16_t n) { return n == 0 ? 10.0f : (n == 1 ? 15.0f : 0.0f); }
float ground_under(const Vec3f* p) { return m_collision_bg_ground_height(nullptr, p, 0.0f); }

} // namespace

int32_t ef_axe_pieces_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(AXE_PIECES, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_axe_pieces_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    const AxePiece& p = piece_of(e->param_a);
    const bool handle = e->param_a == 0 || e->param_a == 1;
    // The draw is cut to a whole number before doubling, so lifetimes are even: 0.37 gives 3 and
    // thus 76. The least, 70, still exceeds the 65 at which collisions begin.
    e->work[5] = e->timer = static_cast<int16_t>(70 + 2 * static_cast<int32_t>(random_float01() * 10.0f));
    const float scale = handle ? 0.01f : 0.01f * (1.0f + random_float01());
    e->scale = {scale, scale, scale};
    e->offset.x = e->pos.y;
    e->offset.y = ground_under(&e->pos) + p.floor_margin;
    e->offset.z = e->offset.y;
    // Half a turn is added, so pieces fly back against the stroke: piece 0 leaves 40 to 60 degrees
    // off the opposite direction. The cast wraps the sum into a 16-bit angle.
    const auto yaw = static_cast<int16_t>(a + 0x8000 + effect_degrees(p.yaw_from + p.yaw_span * random_float01()));
    Vec3f start = p.start;
    if (!handle)
        start = {random_float_centered() * 10.0f, random_float_centered() * 10.0f, random_float_centered() * 10.0f};
    // Turns the start point by the stroke: its z runs along (s, c) and its x along (c, -s). At
    // angle 0, piece 0 starts at x - 17, y + 34, z + 20.
    const float s = angle_sin_f32(a), c = angle_cos_f32(a);
    e->pos.x += s * start.z + c * start.x;
    e->pos.y += start.y;
    e->pos.z += c * start.z - s * start.x;
    if (handle) {
        e->work[0] = effect_degrees(-20.0f);
        e->work[2] = 0;
        e->work[4] = static_cast<int16_t>(a - effect_degrees(77.0f));
        e->work[1] = static_cast<int16_t>(random_u32() & 0xFFF);
        e->work[3] = static_cast<int16_t>(random_u32() & 0xFFF);
    } else {
        e->work[0] = static_cast<int16_t>(random_u32());
        e->work[2] = static_cast<int16_t>(random_u32());
        e->work[4] = a;
        e->work[1] = static_cast<int16_t>(random_u32() & 0x1FFF);
        e->work[3] = static_cast<int16_t>(random_u32() & 0x1FFF);
    }
    const float across = p.across_from + p.across_span * random_float01();
    const float up = p.up_from + p.up_span * random_float01();
    e->velocity = {angle_sin_f32(yaw) * across, up, angle_cos_f32(yaw) * across};
    e->accel = {0.0f, -0.25f, 0.0f};
}

void ef_axe_pieces_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    Vec3f under = e->pos;
    const bool water = m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&under, nullptr)) != 0;
    const float previous_height = e->offset.x = e->pos.y;
    // offset.z must take the old floor before offset.y gets the new one. This runs ahead of the
    // early return, so the first collision test already has values from the step before.
    const float previous_floor = e->offset.z = e->offset.y;
    const float floor = e->offset.y = ground_under(&e->pos) + flying_margin(e->param_a);
    effect_integrate(e, f);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(e->work[1] * f));
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(e->work[3] * f));
    // The first frames of its flight the piece passes through the ground.
    if (e->time_left > 65.0f) return;
    if (floor > e->pos.y && water) {
        e->velocity.x *= 0.8f;
        e->velocity.y *= 0.8f;
        e->velocity.z *= 0.8f;
        const float fraction = 1.0f - std::sqrt(0.9f);
        math_ease_angle(&e->work[1], 0, fraction, 182, 9);
        math_ease_angle(&e->work[3], 0, fraction, 182, 9);
    }
    // A landing counts only on the step that crosses the floor downward. In water the piece isn't
    // lifted back, so it sinks, and later steps that start below the floor make no new splash. On
    // land a fall of 4 becomes a rise of 2.4 at f = 1.
    if (floor > e->pos.y && previous_height >= floor && e->velocity.y < 0.0f) {
        if (water) {
            if (e->param_a == 0 || e->param_a == 1) {
                ef_request(WATER_CROWN, &e->pos, e->priority, 0, play, e->argument, 0, 0);
                ef_request(WATER_RING, &e->pos, e->priority, 0, play, e->argument, 0, 0);
            }
        } else {
            const float k = std::pow(0.6f, f);
            e->pos.y = floor;
            e->velocity.y = -k * e->velocity.y;
            e->velocity.x *= k;
            e->velocity.z *= k;
            e->work[1] = static_cast<int16_t>(e->work[1] / 2);
            e->work[3] = static_cast<int16_t>(e->work[3] / 2);
        }
    }
    // Below the new floor yet not below the last one means the ground rose: floor 0, then 20, with
    // the piece at 10. A bounce has just put pos.y on the floor and fails this test.
    if (floor > e->pos.y && e->pos.y >= previous_floor) {
        // It ran into a step: back out and turn round.
        e->pos.x -= e->velocity.x;
        e->pos.y -= e->velocity.y;
        e->pos.z -= e->velocity.z;
        e->velocity.x *= -0.6f;
        e->velocity.z *= -0.6f;
    }
}

void ef_axe_pieces_draw(effect_instance* e, PlayState* play) {
    // Fades over the last 30 of time_left; 15 gives 127.5, cut to 127.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 30.0f, 0.0f, 255.0f)));
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_y(e->work[4], kMtxCompose);
    mtxstk_rotate_zyx(e->work[0], 0, e->work[2], kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_models.axe[e->param_a == 0 ? 0 : (e->param_a == 1 ? 1 : 2)]);
}
