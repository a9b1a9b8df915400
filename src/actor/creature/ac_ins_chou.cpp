// Butterflies (kinds 0 to 3): loops over one block, landing on flowers, startled flight and
// leaving in a steepening climb.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/play.h"

namespace {

// Before it runs the current action, dispatch tests for a net catch, the end of life and a
// position outside units 1 to 14 of the block; each of these starts leaving. Wandering steers
// around four corners set about a target point and may pick a new target after each round; over a
// landing flower it passes to approach, flapping and still, then back to wandering. A scare during
// these landing actions sends kinds 2 and 3 into startled flight and the others straight back to
// wandering. New targets are stepped from target_ux and target_uz, so these must be valid before
// wandering begins.
struct ChouWork {
    float timer;
    int16_t phase;
    int32_t corner;
    int32_t target_ux, target_uz;
    int32_t latch;
    float target_x, target_z;
    float wall_timer;
    float landing_timer;
    int32_t zigzag;
};
ChouWork& W(InsectRecord* r) { return insect_work<ChouWork>(r); }

constexpr float kCornerX[4] = {10, 10, -10, -10};
constexpr float kCornerZ[4] = {10, -10, 10, -10};
// Signs for the pass test of each corner: a negative product means the butterfly is beyond that
// corner in x or z. For corner 0 at (10, 10) both signs are -1, so a larger x or a larger z counts
// as passed.
constexpr float kPassX[4] = {-1, 1, 1, -1};
constexpr float kPassZ[4] = {-1, 1, -1, 1};
constexpr float kPerch[3][3] = {{-11, -22, -4}, {10, -22, -8}, {2, -24, 14}};
constexpr uint16_t kLandingFlower = 2117;

extern const InsectAction chou_actions[6];
void set_action(InsectRecord* r, PlayState* play, int32_t action) { insect_set_action(r, play, chou_actions, action); }

void animate(InsectRecord* r) { ins_animate(r, 0.2f); }

bool unit_in_block(const InsectRecord* r, int32_t* ux, int32_t* uz) {
    return field_pos_to_unit_in_block(ux, uz, &r->actor.world.pos);
}

void unit_centre(const InsectRecord* r, int32_t ux, int32_t uz, float* x, float* z) {
    field_block_origin(x, z, r->actor.block_x, r->actor.block_z);
    *x += static_cast<float>(ux * 40 + 20);
    *z += static_cast<float>(uz * 40 + 20);
}

uint16_t item_here(const InsectRecord* r) {
    const uint16_t* cell = ins_item_cell(r->actor.world.pos);
    return cell != nullptr ? *cell : 0;
}

bool scared(InsectRecord* r, PlayState* play) {
    Vec3f p;
    if (ins_ball_near(r, 60.0f)) r->fear = 100.0f;
    // A swing that catches is left to dispatch, so only a near miss raises fear.
    if (!ins_is_net_catch(r, play) && ins_net_swing(play, &p) && ins_near(r, p, 60.0f)) r->fear = 100.0f;
    if (ins_work_position(play, &p) && ins_near(r, p, 60.0f)) r->fear = 100.0f;
    return r->fear >= 90.0f;
}

void react_to_scare(InsectRecord* r, PlayState* play) { set_action(r, play, r->kind >= 2 ? 0 : 2); }

void keep_height(InsectRecord* r, float margin) {
    Actor& a = r->actor;
    float reference = m_collision_bg_water_height(&a.world.pos);
    // A water height of -100 is taken as no water here, and the ground serves instead.
    if (reference == -100.0f) reference = m_collision_bg_ground_height(nullptr, &a.world.pos, 0.0f);
    // Below the margin the butterfly gets an upward kick of 2 to 3, which the next line wears down
    // toward max_fall, so it bobs above the surface instead of holding a level.
    if (a.world.pos.y < reference + margin) a.velocity.y = 2.0f + random_float01();
    math_chase_f32(&a.velocity.y, a.max_fall, a.gravity * 0.5f * ins_factor());
}

float margin_of(const InsectRecord* r, float base, float kind2, float kind3) {
    return r->kind == 2 ? kind2 : (r->kind == 3 ? kind3 : base);
}

// A new target unit one (or, on the second try, two) units away; false when both tries fail.
bool try_target(InsectRecord* r, int32_t spread, bool clearable) {
    ChouWork& w = W(r);
    const int32_t steps[3] = {-spread, 0, spread};
    int32_t nx = w.target_ux + steps[static_cast<int32_t>(random_float01() * 3.0f)];
    int32_t nz = w.target_uz + steps[static_cast<int32_t>(random_float01() * 3.0f)];
    // A step off the inner units 1 to 14 is dropped for that axis alone: from 14, +1 gives 15 and
    // the axis stays at 14.
    if (nx < 1 || nx > 14) nx = w.target_ux;
    if (nz < 1 || nz > 14) nz = w.target_uz;
    Vec3f centre{};
    unit_centre(r, nx, nz, &centre.x, &centre.z);
    if (clearable) {
        const uint16_t* cell = ins_item_cell(centre);
        if (cell == nullptr || !field_item_is_clearable(*cell)) return false;
    }
    // Refused when the ground at the centre is 20 or more above the butterfly. The target fields
    // are written only past this point, so a failed try leaves the old target whole.
    if (!(m_collision_bg_ground_height_corner(&centre, 0.0f) - r->actor.world.pos.y < 20.0f)) return false;
    w.target_x = centre.x;
    w.target_z = centre.z;
    w.target_ux = nx;
    w.target_uz = nz;
    return true;
}

bool choose_target_unit(InsectRecord* r, bool clearable) {
    return try_target(r, 1, clearable) || try_target(r, 2, true);
}

void choose_loop_target(InsectRecord* r) {
    if (r->kind == 3) return;
    const uint16_t here = item_here(r);
    // Over one of these items it keeps the present target half the time and goes on circling
    // there.
    if (here >= 2117 && here <= 2125 && random_float01() < 0.5f) return;
    choose_target_unit(r, true);
}

void landing_test(InsectRecord* r, PlayState* play) {
    ChouWork& w = W(r);
    // The timer loses 0.5 a call, so the 120 set by wandering_setup bars landing for 240 calls; a
    // butterfly that has just taken off cannot settle on the same flower at once.
    if (std::fabs(w.landing_timer) >= 0.008f) {
        w.landing_timer -= 0.5f;
        if (w.landing_timer < 0.0f) w.landing_timer = 0.0f;
        return;
    }
    if (item_here(r) == kLandingFlower) set_action(r, play, 3);
}

void turn_to_point(InsectRecord* r, float x, float z, float k) {
    Actor& a = r->actor;
    const auto target = static_cast<int16_t>(angle_atan2_s16(z - a.world.pos.z, x - a.world.pos.x));
    ins_turn_toward(&a.world.angle.y, target, k);
    a.shape_angle.y = a.world.angle.y;
}

// ---- Actions ----------------------------------------------------------------------------------
void startled_setup(InsectRecord* r, PlayState*) {
    r->collision_height = 0.0f;
    r->target_speed = 3.0f;
    r->speed_step = 0.3f;
    r->actor.speed = 2.0f;
}

void startled_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ChouWork& w = W(r);
    animate(r);
    keep_height(r, margin_of(r, 60.0f, 80.0f, 100.0f));
    w.zigzag += static_cast<int32_t>(std::fmax(1.0f, ins_factor() * 65536.0f));
    int32_t ux, uz;
    const bool in_field = unit_in_block(r, &ux, &uz);
    if (in_field && (ux == 0 || ux == 15 || uz == 0 || uz == 15)) {
        float cx, cz;
        unit_centre(r, 8, 8, &cx, &cz);
        turn_to_point(r, cx, cz, 1536.0f);
    } else if (ins_player(play) != nullptr) {
        // The upper 16 bits hold the whole count: 32 counts with -4096, then 32 with +4096, which
        // is 22.5 degrees to either side of straight away from the player.
        const int16_t zig = ((w.zigzag >> 16) % 64) < 32 ? -4096 : 4096;
        ins_turn_toward(&a.world.angle.y, static_cast<int16_t>(a.angle_to_player + 0x8000 + zig), 1536.0f);
        a.shape_angle.y = a.world.angle.y;
    }
    if (r->fear < 70.0f) {
        // wandering_setup does not set the unit, so it is taken from the present position before
        // the switch; otherwise the next target would be stepped from the place where the fright
        // began.
        unit_in_block(r, &w.target_ux, &w.target_uz);
        set_action(r, play, 2);
    }
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    ins_start_leaving(r);
    r->actor.shape_angle.x = 0;
    r->collision_height = 0.0f;
    W(r).phase = 0;
    r->actor.speed = 1.5f;
    int16_t heading;
    if (ins_leave_heading(r, play, &heading)) ins_face(r, heading);
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    ChouWork& w = W(r);
    // The difference of two sines 2048 apart gives a bob of about 1.95 up or down, a full wave in
    // 32 steps of 2048. gravity is added as upward speed and keeps growing, so the bob turns into
    // a steady climb.
    a.velocity.y =
        10.0f * angle_sin_f32(static_cast<int16_t>(w.phase + 2048)) - 10.0f * angle_sin_f32(w.phase) + a.gravity;
    w.phase = static_cast<int16_t>(w.phase + ins_step(2048.0f));
    a.gravity += 0.1f * ins_factor();
    animate(r);
}

void wandering_setup(InsectRecord* r, PlayState*) {
    ChouWork& w = W(r);
    w.target_x = r->actor.world.pos.x;
    w.target_z = r->actor.world.pos.z;
    r->collision_height = 0.0f;
    r->actor.gravity = 0.3f;
    r->actor.max_fall = -2.0f;
    r->target_speed = 2.0f;
    r->speed_step = 0.2f;
    w.corner = 0;
    w.latch = 0;
    w.wall_timer = 0.0f;
    w.landing_timer = 120.0f;
    choose_loop_target(r);
}

void wandering_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ChouWork& w = W(r);
    animate(r);
    // A new target is tried only when wall_timer has run out, and the wait starts only when one
    // was found.
    if (ins_wall_contact(r) && w.wall_timer <= 0.0f && choose_target_unit(r, r->kind <= 1)) w.wall_timer = 10.0f;
    w.wall_timer -= 1.0f;
    if (w.wall_timer < 0.0f) w.wall_timer = 0.0f;
    keep_height(r, margin_of(r, 30.0f, 40.0f, 50.0f));
    const float cx = w.target_x + kCornerX[w.corner], cz = w.target_z + kCornerZ[w.corner];
    const float dx = cx - a.world.pos.x, dz = cz - a.world.pos.z;
    turn_to_point(r, cx, cz, std::sqrt(dx * dx + dz * dz) < 15.0f ? 2048.0f : 1024.0f);
    const bool passed =
        (a.world.pos.x - cx) * kPassX[w.corner] < 0.0f || (a.world.pos.z - cz) * kPassZ[w.corner] < 0.0f;
    if (!passed) {
        w.latch = 0;
    } else if (w.latch == 0) {
        // The latch allows one corner per pass: it is released only by a call in which the current
        // corner is not passed, so a single overshoot cannot skip through several corners.
        w.latch = 1;
        if (++w.corner > 3) {
            w.corner = 0;
            choose_loop_target(r);
        }
    }
    // Kind 3 has no landing branch and so does not land; kind 2 tests for a landing only while its
    // fear is 90 or less.
    if (r->kind <= 1) {
        landing_test(r, play);
    } else if (r->fear > 90.0f) {
        set_action(r, play, 0);
    } else if (r->kind == 2) {
        landing_test(r, play);
    }
}

void approach_setup(InsectRecord* r, PlayState*) {
    // light_state is reused as the perch number, 0 to 2 from the frame count; approach_move guards
    // the index against other values.
    r->light_state = static_cast<int32_t>(std::fmod(graph_context()->total_frames, 3.0));
    r->actor.velocity.y = 0.0f;
}

void approach_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ChouWork& w = W(r);
    animate(r);
    if (scared(r, play)) {
        react_to_scare(r, play);
        return;
    }
    const float* perch = kPerch[r->light_state >= 0 && r->light_state < 3 ? r->light_state : 0];
    float px, pz;
    unit_centre(r, w.target_ux, w.target_uz, &px, &pz);
    px += perch[0];
    pz += perch[2];
    r->collision_height = perch[1] - (r->kind <= 1 ? 3.0f : 0.0f);
    turn_to_point(r, px, pz, 4096.0f);
    if (std::fabs(r->target_speed) < 0.008f ||
        (std::fabs(px - a.world.pos.x) < 2.0f && std::fabs(pz - a.world.pos.z) < 2.0f))
        set_action(r, play, 4);
}

void flapping_setup(InsectRecord* r, PlayState*) {
    W(r).timer = 10.0f;
    r->actor.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
}

void flapping_move(InsectRecord* r, PlayState* play) {
    animate(r);
    if (scared(r, play)) {
        react_to_scare(r, play);
        return;
    }
    W(r).timer -= ins_factor();
    if (W(r).timer <= 0.0f) set_action(r, play, 5);
}

void still_setup(InsectRecord* r, PlayState*) {
    r->anime_frame = 1.0f;
    W(r).timer = (30.0f + 60.0f * random_float01()) / 2.0f;
}

void still_move(InsectRecord* r, PlayState* play) {
    if (scared(r, play)) {
        react_to_scare(r, play);
        return;
    }
    W(r).timer -= ins_factor();
    if (W(r).timer <= 0.0f) set_action(r, play, 2);
}

const InsectAction chou_actions[6] = {
    {&startled_setup, &startled_move}, {&leaving_setup, &leaving_move},   {&wandering_setup, &wandering_move},
    {&approach_setup, &approach_move}, {&flapping_setup, &flapping_move}, {&still_setup, &still_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    if (ins_is_net_catch(r, play)) {
        r->alpha = 255;
        animate(r);
        set_action(r, play, 1);
        return;
    }
    if (ins_life_over_in_block(r)) {
        set_action(r, play, 1);
        return;
    }
    if (r->action != 1) {
        int32_t ux, uz;
        // The first test short-circuits the rest, as ux and uz count only when it succeeds. Unlike
        // the two cases above, this one goes on to run action_proc in the same frame.
        if (!unit_in_block(r, &ux, &uz) || ux < 1 || ux > 14 || uz < 1 || uz > 14) set_action(r, play, 1);
    }
    r->action_proc(r, play);
}

} // namespace

void insect_butterfly_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    int32_t first = 1;
    if (a.argument == 0) {
        // Kind 3 is placed without these ground and item tests.
        if (r->kind <= 2) {
            const uint16_t* cell = ins_item_cell(a.world.pos);
            if (m_collision_bg_has_raised_ground(&a.world.pos) || cell == nullptr || *cell == 0xFFFF ||
                (*cell >> 12) == 5) {
                r->insect_flags |= kInsectEnd;
                return;
            }
        }
        a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, 30.0f);
        // Has to come before set_action, because wandering_setup may step its first target from
        // this unit.
        unit_in_block(r, &W(r).target_ux, &W(r).target_uz);
        first = 2;
    }
    r->collision_mode = 2;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    r->behaviour = &dispatch;
    set_action(r, play, first);
}
