/*
 * Runs one group of museum insects as a state machine: `proc` holds the current state and
 * hopper_move calls it once per move, after the disturbance check and before the shared movement
 * steps. A walk turns the insect to its heading and ends in a wait or a rest; those lead to a hop
 * or another walk, and landing starts a walk again. Enough disturbance forces a hop from the
 * ground. The floor flag set late in one move is what hopper_air reads in the next.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr uint16_t kSongs[4] = {159, 158, 160, 157};
// Both tables are read from index 6 down to 0. At 0.23 a move, the 0.65 swing here takes three
// moves and the 0.25 swing of kSongPump takes two.
constexpr float kWingBeat[7] = {1.15f, 0.5f, 1.15f, 0.5f, 1.15f, 0.5f, 1.15f};
constexpr float kSongPump[7] = {1.15f, 0.9f, 1.15f, 0.9f, 1.15f, 0.9f, 1.15f};
constexpr int16_t kWalkPitch = -1274;

// Probes 30 units ahead at a random angle and swaps in an inward heading if that point leaves the
// bed. Heading 0 is +z and 0x4000 is +x: from x 140 an angle of 0xC000 probes x 110, so 0x4000 is
// taken. The x tests come first and decide alone in a corner.
void enter_walk(ExhibitInsect* r) {
    const int16_t a = insect_random_angle();
    const float x = r->pos.x + angle_sin_f32(a) * 30.0f, z = r->pos.z + angle_cos_f32(a) * 30.0f;
    int16_t heading = a;
    if (x < 130.0f)
        heading = 0x4000;
    else if (x > 430.0f)
        heading = insect_heading_near(0xC000, 45.0f);
    else if (z > 510.0f)
        heading = insect_heading_near(0x8000, 45.0f);
    else if (z < 370.0f)
        heading = insect_heading_near(0, 45.0f);
    r->work[0] = heading;
    r->work[4] = kWalkPitch;
    r->work[5] = 0;
    r->proc = &hopper_walk;
}

// Clearing work[2] gives the next walk its extra turn back; enter_rest leaves it as it is.
void enter_wait(ExhibitInsect* r) {
    r->work[2] = 0;
    r->timer = static_cast<int16_t>(r->awake ? 120 + insect_random(360.0f) : 600 + 5 * insect_random(360.0f));
    r->work[4] = r->work[5] = 0;
    r->proc = &hopper_wait;
}

void enter_rest(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(r->awake ? 600 + 5 * insect_random(360.0f) : 240 + 2 * insect_random(360.0f));
    r->proc = &hopper_rest;
}

void hop(ExhibitInsect* r) {
    // Assigned, not added, because on the ground gravity keeps lowering vel.y while the floor
    // clamp holds pos.y. At -0.05 a move the hop climbs 0.75 + 0.70 + ... + 0.05 = 6 units.
    r->vel.y = 0.75f;
    r->speed = 1.0f + random_float01();
    if (random_float01() < 0.4f || insect_reg(2882) != 0) {
        r->work[5] = 1;
        r->work[6] = 7;
    }
    r->proc = &hopper_air;
}

// The body's pitch along the arc.
int16_t arc_pitch(const ExhibitInsect* r) {
    return static_cast<int16_t>(-static_cast<int16_t>(angle_atan2_s16(r->speed, r->vel.y)));
}

bool crawling_neighbour(const ExhibitInsect& o) {
    return (o.flags & kInsectInUse) && ((o.kind >= 13 && o.kind <= 18) || (o.kind == 33 && o.proc == &burrower_crawl));
}

} // namespace

void hopper_init(ExhibitInsect* r, PlayState*) {
    r->pos = {280.0f + random_float_centered() * 300.0f, 45.0f, 440.0f + random_float_centered() * 140.0f};
    r->rot = {0, insect_random_angle(), 0};
    r->vel = {0, 0, 0};
    r->accel = {0, -0.05f, 0};
    r->work[0] = insect_random_angle();
    r->value_a = 1.0f;
    for (int32_t k = 1; k < 10; k++) r->work[k] = 0;
    enter_walk(r);
}

// Only r moves, and each neighbour is tested from where the last push left it. A neighbour 3 away
// on x and 4 on z is at distance 5, so r goes out to 6 and 8.
void hopper_separate(ExhibitInsect* r) {
    if (insect_exhibit == nullptr) return;
    const float gap = 10.0f + insect_reg(2970);
    for (int32_t k = 13; k <= 33; k++) {
        if (k > 18 && k != 33) continue;
        const ExhibitInsect& o = insect_exhibit->current[k];
        if (&o == r || !crawling_neighbour(o)) continue;
        const float dx = r->pos.x - o.pos.x, dz = r->pos.z - o.pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d >= gap) continue;
        if (d > 0.0f) {
            r->pos.x = o.pos.x + dx / d * gap;
            r->pos.z = o.pos.z + dz / d * gap;
        } else {
            r->pos.x = o.pos.x + gap;
        }
    }
}

void hopper_fences(ExhibitInsect* r) {
    const float x = r->pos.x;
    if (!((x > 162.0f && x < 195.0f) || (x > 325.0f && x < 358.0f))) return;
    // Takes back this move's step to find the side it started from, so it must follow
    // insect_exhibit_walk. A step from z 509 to 506 ends at 508.
    const float before = r->pos.z - r->vel.z;
    if (before >= 508.0f && r->pos.z < 508.0f) r->pos.z = 508.0f;
    if (before <= 500.0f && r->pos.z > 500.0f) r->pos.z = 500.0f;
}

void hopper_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    const bool airborne = r->proc == &hopper_air;
    insect_exhibit_scare(r, play, 60.0f, &r->work[7]);
    r->work[7] = static_cast<int16_t>(r->work[7] - 1);
    if (r->work[7] < 0) r->work[7] = 0;
    if (r->work[7] > 1600) r->work[7] = 1600;
    // A running player 45 units away adds 45 / 60 x 8 = 6 a move, less the 1 taken off above, so
    // an awake insect starting from 0 hops on the 31st move, at 155.
    if (r->work[7] > (r->awake ? 150 : 1000) && !airborne) {
        hop(r);
        r->work[7] = 0;
    }
    // Reads proc again because the hop above may have just changed it. Leaving out kinds 13 and 14
    // also keeps the kSongs index from going negative.
    if (r->kind >= 15 && r->proc != &hopper_air) {
        const bool resting = r->proc == &hopper_rest;
        if ((r->awake && !resting) || (!r->awake && resting)) {
            if (r->kind == 17 && insect_exhibit_chase_table(&r->work[9], &r->value_a, 0.23f, kSongPump)) r->work[9] = 7;
            if (insect_player_distance_xz(play, &r->pos) < 200.0f)
                sound_source_level_start(r, kSongs[r->kind - 15], &r->pos);
        }
    }
    r->proc(r, play);
    insect_exhibit_walk(r);
    r->vel.y += r->accel.y;
    hopper_separate(r);
    insect_exhibit_push_pillars(r);
    insect_exhibit_push_stones(r);
    hopper_fences(r);
    // Comes after the pushes so that none of them can leave the insect outside the bed.
    insect_exhibit_bound_ground(r, 510.0f, 370.0f);
    math_ease_angle(&r->work[3], r->work[4], 0.119888246f, 136, 45);
}

void hopper_walk(ExhibitInsect* r, PlayState*) {
    if (r->work[3] == kWalkPitch && r->work[4] != 0) r->work[4] = 0;
    if (math_ease_angle(&r->rot.y, r->work[0], 0.15910357f, 2730, 45) != 0) return;
    // One extra turn of about 20 to 50 degrees either way; work[2] prevents a second.
    if (r->work[2] == 0 && random_float01() < 0.7f) {
        r->work[2] = 1;
        const int32_t turn = 3640 + static_cast<int32_t>(random_float01() * 30.0f * kInsectDegree);
        r->work[0] = static_cast<int16_t>(r->work[0] + (random_float01() < 0.5f ? turn : -turn));
        r->work[4] = kWalkPitch;
        return;
    }
    if (insect_reg(2882) == 0 && random_float01() < 0.8f)
        enter_wait(r);
    else
        enter_rest(r);
}

void hopper_wait(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) hop(r);
}

void hopper_rest(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer >= 0) return;
    if (random_float01() < 0.4f)
        hop(r);
    else
        enter_walk(r);
}

void hopper_air(ExhibitInsect* r, PlayState*) {
    r->rot.x = arc_pitch(r);
    // The floor flag is still set from standing when a hop begins, so without the vel.y test the
    // insect would land at take-off.
    if (r->vel.y < 0.0f && (r->flags & kInsectFloor)) {
        r->speed = 0.0f;
        r->rot.x = 0;
        enter_walk(r);
        return;
    }
    if (insect_exhibit_chase_table(&r->work[6], &r->value_a, 0.23f, kWingBeat)) r->work[6] = 7;
}

void hopper_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    mtxstk_rotate_zyx(r->work[3], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    if (r->work[5] || r->kind == 17) {
        insect_draw_env_colour(play, kListTranslucent, 0xFFFFFFFFu);
        // Scaled only after the body is drawn, so the pulse widens the second layer alone.
        mtxstk_scale(r->value_a, 1.0f, 1.0f, kMtxCompose);
        insect_draw_matrix(play, kListTranslucent);
        insect_draw_frame(play, kListTranslucent, r->kind, 1);
    }
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}
