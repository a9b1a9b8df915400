/*
 * Moves insects that live on one leaf each, at a fixed centre chosen by kind. `proc` holds the
 * state: crawling with pauses, looking about, or, for kind 26 after enough disturbance, a threat
 * pose facing the player. Only the crawling state changes the position, and leaf_keep then returns
 * it to the leaf, reporting the rim through a flag that steers the next step. Pitch values eased
 * in work[] by the states are combined when the model is drawn.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr Vec3f kLeafCentres[4] = {{410, 65, 240}, {213.5f, 65, 155}, {233, 65, 233.5f}, {294, 65, 170.5f}};
// Read from index 6 down to 0, so a pulse ends at 1.0, the natural width.
constexpr float kMantisStretch[7] = {1.0f, 0.95f, 1.15f, 0.95f, 1.15f, 0.95f, 1.15f};
constexpr int16_t kHeadUp = 910, kThreatHead = -7281;

bool snail(const ExhibitInsect* r) { return r->kind == 32; }
int32_t leaf_of(int32_t kind) { return kind == 32 ? 3 : kind - 24; }
const Vec3f& centre(const ExhibitInsect* r) { return kLeafCentres[r->work[0] & 3]; }

void enter_look(ExhibitInsect* r) {
    const int32_t t = 100 + insect_random(300.0f);
    r->timer = static_cast<int16_t>(!r->awake && !snail(r) ? t * 10 : t);
    r->work[6] = static_cast<int16_t>(5 + insect_random(20.0f));
    r->proc = &leaf_look;
}

void enter_walk(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(30 + insect_random(300.0f));
    r->proc = &leaf_walk;
}

void enter_threat(ExhibitInsect* r) {
    r->work[3] = kThreatHead;
    r->timer = static_cast<int16_t>(200 + insect_random(600.0f));
    r->work[6] = static_cast<int16_t>(5 + insect_random(20.0f));
    // An index above 6 only counts down, so 67 to 186 means 61 to 180 moves of stillness before
    // the first stretch.
    r->work[7] = static_cast<int16_t>(67 + insect_random(120.0f));
    r->proc = &leaf_threat;
}

void ease_head(ExhibitInsect* r) {
    if (snail(r))
        math_ease_angle(&r->work[2], r->work[3], 0.0853088f, 91, 45);
    else
        math_ease_angle(&r->work[2], r->work[3], 0.3312597f, 182, 45);
}

} // namespace

void leaf_look(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    r->work[6] = static_cast<int16_t>(r->work[6] - 1);
    if (r->work[6] < 0) {
        if (r->work[3] != 0) {
            r->work[3] = 0;
            r->work[6] = static_cast<int16_t>(5 + insect_random(20.0f));
        } else {
            r->work[3] = kHeadUp;
            r->work[1] = insect_random_angle();
        }
    }
    math_ease_angle(&r->rot.y, r->work[1], 0.08530879f, 45, 22);
    if (snail(r))
        math_ease_angle(&r->work[2], r->work[3], 0.08530879f, 91, 45);
    else
        math_ease_angle(&r->work[2], r->work[3], 0.33125973f, 182, 45);
    // Waits for the pitch to return to 0 as well as for the timer, so crawling starts level.
    if (r->timer < 0 && r->work[2] == 0) enter_walk(r);
}

// Timer and speed together tell the phase. While both are above 0 it crawls; when the timer runs
// out speed drops to 0 and a pause of 100 to 399 moves begins, doubled for kinds other than 32
// when not awake. After the pause, one time in ten it looks about, otherwise it crawls again at
// value_a.
void leaf_walk(ExhibitInsect* r, PlayState*) {
    const int16_t before = r->timer;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (before > 0 && r->speed > 0.0f) {
        if (r->work[2] == r->work[3]) r->work[3] = static_cast<int16_t>(r->work[3] == 0 ? kHeadUp : 0);
        if (r->flags & kInsectLowX) {
            const Vec3f& c = centre(r);
            // At the rim it turns along the edge, a quarter turn from the direction of the centre,
            // on the side nearer its present heading. With the centre at 0 and rot.y 0x3000, left
            // is 0x1000 away and right 0x7000, so it goes left. The 16-bit casts keep the
            // differences right across the wrap.
            const int16_t in = vec3_angle_y_to(&r->pos, &c);
            const int16_t left = static_cast<int16_t>(in + 0x4000), right = static_cast<int16_t>(in - 0x4000);
            const auto to_left = static_cast<int16_t>(left - r->rot.y),
                       to_right = static_cast<int16_t>(right - r->rot.y);
            r->work[1] = std::abs(to_left) <= std::abs(to_right) ? left : right;
        } else {
            const auto off = static_cast<int16_t>(r->rot.y - r->work[1]);
            // Picks a new heading before the old one is reached, so the path keeps bending.
            if (std::abs(off) < static_cast<int32_t>(20.0f * kInsectDegree)) r->work[1] = insect_random_angle();
        }
        if (snail(r))
            math_ease_angle(&r->rot.y, r->work[1], 0.0542584f, 45, 22);
        else
            math_ease_angle(&r->rot.y, r->work[1], 0.1591036f, 386, 45);
    } else if (r->speed > 0.0f) {
        r->speed = 0.0f;
        const int32_t t = 100 + insect_random(300.0f);
        r->timer = static_cast<int16_t>(!r->awake && !snail(r) ? t * 2 : t);
    } else if (r->timer < 0) {
        if (random_float01() < 0.1f) {
            enter_look(r);
        } else {
            r->speed = r->value_a;
            const int32_t t = 30 + insect_random(300.0f);
            r->timer = static_cast<int16_t>(snail(r) ? t * 2 : t);
        }
    }
    insect_exhibit_walk(r);
    r->vel.y += r->accel.y;
    leaf_keep(r);
    ease_head(r);
}

void leaf_threat(ExhibitInsect* r, PlayState* play) {
    if (insect_exhibit_chase_table(&r->work[7], &r->value_b, 0.115f, kMantisStretch))
        r->work[7] = static_cast<int16_t>(67 + insect_random(120.0f));
    r->timer = static_cast<int16_t>(r->timer - 1);
    r->work[6] = static_cast<int16_t>(r->work[6] - 1);
    if (r->work[6] < 0) {
        r->work[6] = static_cast<int16_t>(5 + insect_random(20.0f));
        r->work[5] = static_cast<int16_t>(r->work[5] == 0 ? 1274 : 0);
    }
    Vec3f player{};
    // With no player position the target is its own heading, so it holds still.
    const int16_t to_player = insect_player_pos(play, &player) ? vec3_angle_y_to(&r->pos, &player) : r->rot.y;
    const int32_t degrees = static_cast<int16_t>(r->rot.y - to_player) / static_cast<int32_t>(kInsectDegree);
    // The sway also flips whenever the whole-degree difference is a multiple of 5, zero included:
    // 10 flips it, 12 does not.
    if (degrees % 5 == 0) r->work[5] = static_cast<int16_t>(r->work[5] == 0 ? 1274 : 0);
    math_ease_f32_simple(&r->value_c, r->work[3] != 0 ? 5.0f : 0.0f, 0.051316738f, 0.25f);
    // The threat ends in two steps: the pitch target is cleared first, and the walk resumes only
    // once work[2] has eased back to 0.
    if (r->timer < 0) {
        r->work[3] = 0;
        if (r->work[2] == 0) enter_walk(r);
    }
    math_ease_angle(&r->work[4], r->work[5], 0.3312597f, 182, 0);
    math_ease_angle(&r->rot.y, to_player, 0.08530879f, 455, 22);
    math_ease_angle(&r->work[2], r->work[3], 0.3312597f, 364, 45);
}

void leaf_keep(ExhibitInsect* r) {
    const Vec3f& c = centre(r);
    const float dx = r->pos.x - c.x, dz = r->pos.z - c.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d > 15.0f) {
        // Set at 14.9, inside the 15 limit, so the rim flag clears on the next call unless the
        // insect steps out again. Since d is above 15 here, the division cannot meet zero.
        r->pos.x = c.x + dx / d * 14.9f;
        r->pos.z = c.z + dz / d * 14.9f;
        r->flags |= kInsectLowX;
    } else {
        r->flags &= ~kInsectLowX;
    }
    // Replaces the height that gravity gave in insect_exhibit_walk with the leaf's slope: 8 units
    // toward +z of the centre gives 65 - 2 = 63.
    r->pos.y = 65.0f - (r->pos.z - c.z) * 0.25f;
}

void leaf_init(ExhibitInsect* r, PlayState*) {
    r->work[0] = static_cast<int16_t>(leaf_of(r->kind));
    r->pos = centre(r);
    r->work[2] = r->work[8] = r->work[4] = 0;
    r->rot = {0, insect_random_angle(), 0};
    r->vel = {0, 0, 0};
    r->accel = {0, -0.125f, 0};
    r->speed = 0.0f;
    enter_walk(r);
    r->value_a = snail(r) ? 0.025f : 0.125f;
    r->value_b = 1.0f;
    // Must follow enter_walk, which sets a timer of its own. As speed is 0, this is a first pause
    // of 20 to 119 moves.
    r->timer = static_cast<int16_t>(20 + insect_random(100.0f));
}

void leaf_move(ExhibitInsect* r, PlayState* play) {
    if (r->kind == 26) {
        insect_exhibit_scare(r, play, 80.0f, &r->work[8]);
        r->work[8] = static_cast<int16_t>(r->work[8] - 1);
        if (r->work[8] < 0) r->work[8] = 0;
        if (r->work[8] > 900) r->work[8] = 900;
        // At 50 units a running player adds 50 / 80 x 8 = 5, a net 4 a move, so the threat starts
        // from 0 on move 126, at 504. From the cap of 900 the counter needs 400 quiet moves to
        // fall to 500, and a threat that ends before then starts anew.
        if (r->work[8] > 500 && r->proc != &leaf_threat) enter_threat(r);
    }
    r->proc(r, play);
}

bool leaf_threatening(const ExhibitInsect* r) { return r->proc == &leaf_threat; }

void leaf_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y + r->value_c, r->pos.z, 0);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    // Sway and head pitch are added into one rotation, which tilts the whole model.
    mtxstk_rotate_zyx(static_cast<int16_t>(r->work[4] + r->work[2]), 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_scale(r->value_b, 1.0f, 1.0f, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    mtxstk_pop();
}
