// BALL_TOSS: a red or white ball thrown on an arc that bounces off the ground and walls with its
// sounds, stretching with its vertical speed, and settles into the basket when it comes down on
// the basket's unit.
#include <algorithm>
#include <cmath>

#include "effect/ef_draw.h"
#include "effect/ef_scene_assets.h"
#include "effect/ef_scene_effects.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Flies a ball from a random launch speed and the given heading and elevation until it is caught
// or its time runs out. Each step moves the ball first and then looks at the ground below it: a
// rise since the last step is a wall, a basket's unit draws the ball in, and other ground bounces
// it. offset.y and offset.z hold the ground now and one step earlier, and the flags in work[2]
// record that the catch has begun and has sounded.
constexpr uint16_t kThrowSound = 338, kWallSound = 339, kBasketSound = 340, kBounceSound = 341;
constexpr int16_t kCaught = 1, kCaughtSounded = 2;

// The ball's centre rests 3 above the ground. The draw takes the same 3 off to lay the shadow, so
// the two must change together.
float ball_ground(const Vec3f* p) { return m_collision_bg_ground_height(nullptr, p, 0.0f) + 3.0f; }

bool over_basket(const Vec3f* p) {
    const uint16_t* item = field_item_ptr_at_pos(p);
    return item != nullptr && *item == kBallTossBasket;
}

// Runs on each step that finds the ball below the ground line of the basket's unit. It eases the
// ball towards the unit's centre, 60 above the flat ground, and slows it, then ends the effect
// once the distance is under 1: 0.5 off on each axis gives 0.87.
void into_basket(effect_instance* e) {
    Vec3f target = e->pos;
    field_snap_to_unit_center(&target);
    target.y = m_collision_bg_ground_height_flat(&target, 0.0f) + 60.0f;
    const float fraction = 1.0f - std::sqrt(0.5f);
    math_ease_f32_simple(&e->pos.x, target.x, fraction, 1.0f);
    math_ease_f32_simple(&e->pos.y, target.y, fraction, 0.5f);
    math_ease_f32_simple(&e->pos.z, target.z, fraction, 1.0f);
    math_decay_f32(&e->velocity.x, fraction, 0.25f);
    math_decay_f32(&e->velocity.y, fraction, 0.25f);
    math_decay_f32(&e->velocity.z, fraction, 0.25f);
    e->pos.y = std::max(e->pos.y, target.y);
    if ((e->work[2] & kCaughtSounded) == 0) {
        sound_source_se_start(kBasketSound, &e->pos);
        e->work[2] = static_cast<int16_t>(e->work[2] | kCaughtSounded);
    }
    e->work[2] = static_cast<int16_t>(e->work[2] | kCaught);
    const float dx = e->pos.x - target.x, dy = e->pos.y - target.y, dz = e->pos.z - target.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f) {
        // The draw's fade reads time_left, so clearing it along with timer makes the ball
        // invisible at once.
        e->timer = 0;
        e->time_left = 0.0f;
    }
}
} // namespace

int32_t ef_ball_toss_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(BALL_TOSS, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_ball_toss_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    const int16_t elevation = e->param_b;
    e->timer = 200;
    e->scale = {0.005f, 0.005f, 0.005f};
    const float speed = random_float01() * 1.5f + 4.9f;
    const float ce = angle_cos_f32(elevation);
    // Splits the speed by elevation, then the level part by heading: 45 degrees at speed 5 gives
    // about 3.54 up and 3.54 level.
    e->velocity = {ce * angle_sin_f32(a) * speed, angle_sin_f32(elevation) * speed, ce * angle_cos_f32(a) * speed};
    e->accel = {0.0f, -0.15f, 0.0f};
    e->offset.x = e->pos.y;
    e->offset.y = e->offset.z = ball_ground(&e->pos);
    e->work[0] = effect_random_angle();
    e->work[1] = static_cast<int16_t>(static_cast<int32_t>((random_float_centered() * 7.5f + 2.5f) * 182.04445f));
    e->work[2] = 0;
    if (e->param_a != 0) e->param_a = 1;
    sound_source_se_start(kThrowSound, &e->pos);
}

void ef_ball_toss_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    e->offset.z = e->offset.y;
    effect_integrate(e, f);
    const float g = ball_ground(&e->pos);
    e->offset.y = g;
    if (g > e->pos.y) {
        // Tested before the basket, so a basket catches only a ball that was over ground at least
        // as high on the step before; one coming in from lower ground rebounds.
        if (g > e->offset.z) {
            // The ground rose: a wall or a step.
            e->pos.x -= e->velocity.x;
            e->pos.z -= e->velocity.z;
            e->velocity.x = -(random_float01() * 0.8f) * e->velocity.x;
            e->velocity.y *= -0.5f;
            e->velocity.z = -(random_float01() * 0.8f) * e->velocity.z;
            // The ball is back over the old ground. Keeping the higher value would hide the wall
            // from the next step's comparison and let the ball be set on top of it.
            e->offset.y = e->offset.z;
            sound_source_se_start(kWallSound, &e->pos);
        } else if (over_basket(&e->pos)) {
            into_basket(e);
        } else {
            const float w = std::pow(0.5f, f);
            e->pos.y = g;
            e->velocity.x *= w;
            e->velocity.y = -w * e->velocity.y;
            e->velocity.z *= w;
            e->work[1] = static_cast<int16_t>(e->work[1] >> 1);
            // velocity.y is already reversed and damped here: at f = 1 a fall of 6 rebounds at 3
            // and sounds, while a fall of 3 rebounds at 1.5 and stays silent.
            if (e->velocity.y > 2.0f) sound_source_se_start(kBounceSound, &e->pos);
        }
    }
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(static_cast<float>(e->work[1]) * f));
    // Normal height at a vertical speed of 1, squashed to 0.9 at rest and stretched to 1.5 at 6.
    e->scale.y = (std::abs(e->velocity.y) * 0.1f + 0.9f) * 0.005f;
}

void ef_ball_toss_draw(effect_instance* e, PlayState* play) {
    GraphContext* graph = play->state.graph;
    const float fade = lerp_by_time(e->time_left, 0.0f, 20.0f, 0.0f, 1.0f);
    gfx_setup_translucent(graph);
    if ((e->work[2] & kCaught) == 0) {
        mtxstk_translate(e->pos.x, e->offset.y - 3.0f, e->pos.z, 0);
        mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
        if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
            TwoEndArena* shadow = graph_list(graph, kListShadow);
            gfx_list_append(shadow, 0xDA380003u, gfx_addr32(m), m);
            // Strongest at ground level with 0.5, then 0.25 at a height of 150 and nothing from
            // 300 up.
            const float near = std::clamp((e->offset.y - e->pos.y + 300.0f) / 300.0f * 0.5f, 0.0f, 0.5f);
            const auto s =
                static_cast<uint8_t>(static_cast<int32_t>(near * static_cast<float>(play->env.shadow_strength) * fade));
            effect_prim_colour(shadow, 0xFF, effect_rgba(0, 0, 0, s));
            effect_call(shadow, &effect_scene_models.ball_shadow);
        }
    }
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    // Composed inside the scale, so the picture spins while the stretch stays upright.
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF,
                       effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(fade * 255.0f))));
    effect_call(list, &effect_scene_models.ball[e->param_a != 0 ? 1 : 0]);
}
