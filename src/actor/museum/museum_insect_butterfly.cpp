/*
 * Runs the butterflies of the insect room as a small state machine held in each record's proc
 * pointer: fly, approach, rest, rise and back to fly. butterfly_move calls the current state
 * first, then turns, walks, animates and bounds the insect, so in flight a state steers through
 * work[1] (wanted heading), speed and value_a (the height it holds). Kinds other than 3 share the
 * flower bits in insect_exhibit, claimed when heading for a flower and given back at take-off;
 * kind 3 uses the trunk instead. insect_exhibit must be set before these run.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr float kHeights[4] = {85.0f, 95.0f, 90.0f, 90.0f};
constexpr int kFlowers = 8;
constexpr Vec3f kFlowerPoints[kFlowers] = {{147, 66, 169}, {238, 66, 201}, {264, 66, 164},    {165, 66, 219},
                                           {181, 66, 235}, {199, 66, 188}, {327.5f, 66, 154}, {410, 66, 190}};
constexpr Vec3f kTrunk = {360, 85, 265};
// One heading for each leg of the circuit. Legs 0 and 3 point towards +z and the others towards
// -z, which is why butterfly_fly ends those two at the high z wall and the rest at the low one.
constexpr int16_t kLegHeadings[6] = {
    0x2000, 0x6000, static_cast<int16_t>(0xA000), static_cast<int16_t>(0xE000), static_cast<int16_t>(0xA000), 0x6000};
constexpr float kGravity = -0.075f;

uint16_t& flowers() { return insect_exhibit->flower_taken; }

Vec3f target_of(const ExhibitInsect* r) { return r->kind == 3 ? kTrunk : kFlowerPoints[r->work[2] & 7]; }

void wing_beat(ExhibitInsect* r) {
    // Lift comes only below value_a: gravity pulls the insect down and a kick of about 1.0 to 1.5
    // sends it up again. Lowering value_a is therefore how an approach loses height.
    if (r->value_a > r->pos.y) r->vel.y = (random_float01() + 2.0f) * 0.5f;
}

void land(ExhibitInsect* r) {
    r->proc = &butterfly_rest;
    // butterfly_rest slides from this point to the target, so it must be the position at
    // touchdown.
    r->pos2 = r->pos;
    r->accel.y = 0.0f;
    r->vel = {0, 0, 0};
    r->frame_speed = 0.25f;
    r->frame = 0.0f;
    r->timer = 16;
    r->work[3] = 0;
}

void head_for_flower(ExhibitInsect* r) {
    if (r->kind != 3) {
        const int32_t f = insect_random(8.0f);
        // Scans round from a random flower to the first free one: with f = 6 and flowers 6 and 7
        // taken, it claims flower 0. If all eight are taken, work[2] keeps its old value.
        for (int32_t k = 0; k < kFlowers; k++) {
            const int32_t n = (f + k) % kFlowers;
            if (flowers() & (1u << n)) continue;
            flowers() = static_cast<uint16_t>(flowers() | (1u << n));
            r->work[2] = static_cast<int16_t>(n);
            break;
        }
    }
    const Vec3f target = target_of(r);
    r->work[1] = vec3_angle_y_to(&r->pos, &target);
    r->timer = static_cast<int16_t>(insect_random(20.0f) + 40);
    r->proc = &butterfly_approach;
}

void take_off(ExhibitInsect* r) {
    r->value_a = kHeights[r->kind];
    if (r->kind != 3) flowers() = static_cast<uint16_t>(flowers() & ~(1u << (r->work[2] & 7)));
    r->frame_speed = 0.25f;
    r->speed = 0.75f;
    r->accel.y = kGravity;
    r->vel.y = (random_float01() + 2.0f) * 0.5f;
    if (r->kind == 3) r->pos.z += 2.0f;
    r->proc = &butterfly_rise;
}

void flap_again(ExhibitInsect* r) {
    r->frame_speed = 0.25f;
    r->timer = 16;
}

} // namespace

void butterfly_init(ExhibitInsect* r, PlayState*) {
    r->value_a = kHeights[r->kind];
    r->vel = {0, 0, 0};
    r->accel = {0, kGravity, 0};
    r->frame = 0.0f;
    r->frame_speed = 0.25f;
    r->work[0] = static_cast<int16_t>(insect_random(5.0f));
    if (r->awake) {
        r->pos = {280.0f + random_float_centered() * 460.0f, 100.0f, 180.0f + random_float_centered() * 200.0f};
        r->pos.y = r->value_a + random_float01() * 5.0f;
        r->rot = {0, insect_random_angle(), 0};
        r->speed = 0.75f;
        r->proc = &butterfly_fly;
        return;
    }
    if (r->kind == 3) {
        r->pos = kTrunk;
        r->rot.y = static_cast<int16_t>(0x8000);
    } else {
        r->pos = kFlowerPoints[r->kind];
        r->work[2] = static_cast<int16_t>(r->kind);
        // Kinds 0 to 2 start on flowers 0 to 2, so no two sleepers begin on the same one.
        flowers() = static_cast<uint16_t>(flowers() | (1u << r->kind));
        r->rot.y = insect_random_angle();
    }
    r->rot.x = r->rot.z = 0;
    r->speed = 0.0f;
    // Must follow the setting of position and gravity, because land copies pos to pos2 and clears
    // the fall. It also zeroes work[3], so that value is set after it.
    land(r);
    r->work[3] = static_cast<int16_t>(0x8000);
}

void butterfly_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    // Runs before the walk and the bounds, so the wall flags a state reads come from an earlier
    // step.
    r->proc(r, play);
    math_ease_angle(&r->rot.y, r->work[1], 0.08530879f, 227, 45);
    insect_exhibit_walk(r);
    r->frame += r->frame_speed;
    r->vel.y += r->accel.y;
    if (!insect_exhibit_has_frame(r->kind, static_cast<int32_t>(r->frame))) r->frame = 0.0f;
    if (r->proc != &butterfly_rest) insect_exhibit_push_pillars(r);
    insect_exhibit_bound_wide(r, 360.0f, 40.0f);
}

void butterfly_fly(ExhibitInsect* r, PlayState*) {
    const int16_t before = r->timer;
    r->timer = static_cast<int16_t>(r->timer - 1);
    const bool outward = r->work[0] == 0 || r->work[0] == 3;
    const bool leg_end = before < 1 || (r->flags & (outward ? kInsectHighZ : kInsectLowZ)) != 0;
    if (leg_end) {
        r->timer = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 20.0f + 40.0f));
        bool flower = false;
        // After leg 5 the circuit starts over, and about one time in five the insect leaves it for
        // a flower.
        if (r->work[0] > 4) {
            r->work[0] = 0;
            flower = random_float01() > 0.8f;
        } else {
            r->work[0] = static_cast<int16_t>(r->work[0] + 1);
        }
        if (flower) {
            head_for_flower(r);
        } else {
            r->work[1] = static_cast<int16_t>(kLegHeadings[r->work[0]] +
                                              static_cast<int32_t>(random_float_centered() * 20.0f * kInsectDegree));
            // Legs 0 and 3 last longer: a drawn 45 becomes 100 steps.
            if (r->work[0] % 3 == 0) r->timer = static_cast<int16_t>(r->timer * 2 + 10);
        }
    }
    wing_beat(r);
    math_ease_f32_simple(&r->speed, 0.75f, 0.10557282f, 0.05f);
}

void butterfly_approach(ExhibitInsect* r, PlayState*) {
    const Vec3f target = target_of(r);
    const float height_before = r->pos.y;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        r->work[1] = static_cast<int16_t>(vec3_angle_y_to(&r->pos, &target) +
                                          static_cast<int32_t>(random_float_centered() * 90.0f * kInsectDegree));
        r->timer = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 20.0f + 40.0f));
        // The unsigned test picks headings from -16383 to 16383, those pointing towards +z. For
        // kind 3 such a heading, or a place behind the trunk point, is turned by a further 30
        // degrees: 8192 becomes 13653.
        if (r->kind == 3 && (static_cast<uint16_t>(r->work[1] + 0x3FFF) <= 32766 || r->pos.z < target.z)) {
            r->work[1] = static_cast<int16_t>(r->work[1] + (r->work[1] < 1 ? -5461 : 5461));
            r->timer = static_cast<int16_t>(r->timer + 10);
        }
    }
    wing_beat(r);
    const float d = vec3_distance_xz(&r->pos, &target);
    const bool near = d < 30.0f || (r->kind == 3 && d < 50.0f && r->pos.z > target.z);
    if (!near) return;
    math_ease_f32_simple(&r->speed, 0.2f, 0.051316738f, 0.05f);
    math_ease_f32_simple(&r->value_a, target.y, 0.29289323f, 0.5f);
    const float reach = 10.0f + static_cast<float>(insect_reg(3495));
    if (height_before - target.y < 10.0f && target.y - height_before < 10.0f && d < reach) land(r);
}

void butterfly_rest(ExhibitInsect* r, PlayState*) {
    const Vec3f target = target_of(r);
    r->timer = static_cast<int16_t>(r->timer - 1);
    // work[0] is the settling progress. With the register at 0 it grows by 1024 a step from 0,
    // wraps to -32768 after 32 steps and then stops growing. Its magnitude then gives d = 1 and
    // the cosine term is 1 as well, so the insect sits exactly on the target.
    const float d = static_cast<float>(r->work[0] < 0 ? -r->work[0] : r->work[0]) / 32768.0f;
    const float target_z = r->kind == 3 ? target.z - 20.0f : target.z;
    r->pos.x = r->pos2.x + d * (target.x - r->pos2.x);
    r->pos.z = r->pos2.z + d * (target_z - r->pos2.z);
    r->pos.y = r->pos2.y + (1.0f - angle_cos_f32(r->work[0])) * 0.5f * (target.y - r->pos2.y);
    if (r->work[0] >= 0) r->work[0] = static_cast<int16_t>(r->work[0] + 1024 + insect_reg(3497));
    if (r->frame_speed > 0.0f) {
        if (static_cast<int32_t>(r->frame) == 1 && r->timer < 0) {
            r->frame_speed = 0.0f;
            const int32_t pause = insect_random(540.0f) + 60;
            // A sleeper holds still five times as long, about 3000 steps at most, which still fits
            // the 16-bit timer.
            r->timer = static_cast<int16_t>(r->awake ? pause : pause * 5);
        }
    } else if (r->timer < 0) {
        // Only an awake butterfly may leave, about one time in four.
        if (!r->awake || random_float01() <= 0.75f)
            flap_again(r);
        else
            take_off(r);
    }
    // take_off may just have changed the state; turning flat against the trunk would then work
    // against butterfly_rise.
    if (r->kind == 3 && r->proc == &butterfly_rest) {
        math_ease_angle(&r->work[1], static_cast<int16_t>(0x8000), 0.0853f, 455, 45);
        math_ease_angle(&r->rot.x, static_cast<int16_t>(0xC000), 0.0853f, 455, 45);
    }
}

void butterfly_rise(ExhibitInsect* r, PlayState*) {
    if (r->kind == 3) {
        math_ease_angle(&r->rot.y, 0x4000, 0.15910357f, 455, 45);
        math_ease_angle(&r->rot.x, 0, 0.15910357f, 682, 91);
    }
    // Waits for a level pitch as well as for height, so kind 3 does not start its circuit while
    // still tilted from the trunk.
    if (r->pos.y > r->value_a && r->rot.x == 0) {
        r->proc = &butterfly_fly;
    } else if (r->vel.y < 0.0f) {
        r->vel.y = (random_float01() + 2.0f) * 0.5f;
    }
}

void butterfly_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    mtxstk_scale(1.0f + insect_reg(2880) * 0.01f, 1.0f + insect_reg(2881) * 0.01f, 1.0f + insect_reg(2882) * 0.01f,
                 kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, static_cast<int32_t>(r->frame));
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}
