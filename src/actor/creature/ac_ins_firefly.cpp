// The firefly (kind 27): placed near water, it hovers and bobs around a point 70 above the
// ground, blinks through a six-step glow cycle, flees from movers and rises away when netted, let
// go or at the end of its life, lit by a point light.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// stage is 0 while hovering and 1 while fleeing. The hover point moves with walls and scares; home
// is the fixed centre of the block.
struct FireflyWork {
    int32_t stage;
    int32_t target_angle;
    int32_t bob;
    float hover_x, hover_z;
    float home_x, home_z;
    float glow_timer;
    int32_t glow_index;
    uint8_t wall_latch;
};
FireflyWork& W(InsectRecord* r) { return insect_work<FireflyWork>(r); }

// The starting spot first, then 40 and 80 units away along both axes.
constexpr float kPlaceOffsets[9][2] = {{0, 0},  {40, 0},  {-40, 0}, {0, 40}, {0, -40},
                                       {80, 0}, {-80, 0}, {0, 80},  {0, -80}};
constexpr float kGlowSequence[6] = {0, 1, 2, 3, 2, 1};

extern const InsectAction firefly_actions[3];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, firefly_actions, action);
}

// Crossfade between two frames: the new one gains alpha while the old one loses it. With a frame
// factor of 1, ten steps of 25 bring them to 250 and 5 before the next swap.
void glow_step(InsectRecord* r) {
    FireflyWork& w = W(r);
    if (w.glow_timer > 0.0f) {
        const auto step = static_cast<int32_t>(std::floor(25.0f * ins_factor()));
        w.glow_timer -= ins_factor();
        r->alpha = r->alpha + step < 255 ? r->alpha + step : 255;
        r->glow_alpha = r->glow_alpha - step > 0 ? r->glow_alpha - step : 0;
        return;
    }
    w.glow_timer = 10.0f;
    r->glow_alpha = 255;
    // The old frame must be stored before the index advances. With index 2 the outgoing frame is 2
    // and the incoming one is 3.
    r->anime_frame2 = kGlowSequence[w.glow_index];
    r->alpha = 0;
    if (++w.glow_index > 5) w.glow_index = 0;
    r->anime_frame = kGlowSequence[w.glow_index];
}

void bob(InsectRecord* r, bool leaving) {
    Actor& a = r->actor;
    FireflyWork& w = W(r);
    if (leaving) {
        a.speed = 1.5f;
        w.bob += static_cast<int32_t>(std::floor(1024.0f * ins_factor()));
    } else {
        w.bob += static_cast<int32_t>((256.0f + 768.0f * random_float01()) * ins_factor());
    }
    // The speed is the gap between the bob height and the present height, so errors do not add up.
    // With home at 170, the insect at 165 and a sine of 0 it is 5.
    a.velocity.y = 10.0f * angle_sin_f32(static_cast<int16_t>(w.bob)) + a.home.pos.y - a.world.pos.y;
}

void wall_step(InsectRecord* r) {
    Actor& a = r->actor;
    FireflyWork& w = W(r);
    if (!ins_wall_contact(r)) {
        w.wall_latch = 0;
        return;
    }
    // One shift for one contact: the latch holds until the wall is clear, or the hover point would
    // run on by 40 at each move.
    if (w.wall_latch != 0) return;
    w.wall_latch = 1;
    const auto angle = static_cast<uint16_t>(a.world.angle.y);
    const float dx = w.home_x - a.world.pos.x, dz = w.home_z - a.world.pos.z;
    // The heading's quarter of the circle picks the axis along which the hover point is shifted. A
    // heading of 20000 falls in the first range and lowers hover_x by 40.
    if (angle >= 8193 && angle <= 24576) {
        if (dx >= -200.0f) w.hover_x -= 40.0f;
    } else if (angle >= 24577 && angle <= 40960) {
        if (dz >= -200.0f) w.hover_z -= 40.0f;
    } else if (angle >= 40961 && angle <= 57344) {
        if (dx <= 200.0f) w.hover_x += 40.0f;
    } else if (dz <= 200.0f) {
        w.hover_z += 40.0f;
    }
}

void hovering_setup(InsectRecord* r, PlayState*) {
    W(r).stage = 0;
    r->actor.world.angle.x = 0;
}

void hovering_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    FireflyWork& w = W(r);
    wall_step(r);
    a.scale = {0.01f, 0.01f, 0.01f};
    r->target_speed = 1.5f;
    r->speed_step = 0.1f;
    bob(r, false);
    // Within 30 of the hover point on both axes the last target angle stays. Outside, the insect
    // aims back at the point with an error of up to 67.5 degrees either way, which makes the path
    // wander.
    if (std::fabs(w.hover_x - a.world.pos.x) > 30.0f || std::fabs(w.hover_z - a.world.pos.z) > 30.0f)
        w.target_angle = static_cast<int16_t>(angle_atan2_s16(w.hover_z - a.world.pos.z, w.hover_x - a.world.pos.x) +
                                              0x3000 - static_cast<int32_t>(std::floor(0x6000 * random_float01())));
    // Comes after the normal steering so that flight overrides it. More than 240 from home on
    // either axis it heads back to the block's centre, otherwise straight away from the player.
    if (r->fear > 90.0f) {
        if (std::fabs(w.home_x - a.world.pos.x) > 240.0f || std::fabs(w.home_z - a.world.pos.z) > 240.0f)
            w.target_angle = static_cast<int16_t>(angle_atan2_s16(w.home_z - a.world.pos.z, w.home_x - a.world.pos.x));
        else
            w.target_angle = static_cast<int16_t>(a.angle_to_player + 0x8000);
        w.stage = 1;
    } else if (w.stage == 1 && r->fear < 10.0f) {
        Vec3f centre = a.world.pos;
        if (field_snap_to_unit_center(&centre)) {
            w.hover_x = centre.x;
            w.hover_z = centre.z;
        }
        w.stage = 0;
    }
    math_ease_angle(&a.world.angle.y, static_cast<int16_t>(w.target_angle), 1.0f - std::sqrt(0.9f), 250, 1);
}

void leave_setup(InsectRecord* r, PlayState* play) {
    ins_start_leaving(r);
    r->actor.shape_angle.x = 0;
    int16_t heading;
    // The flag is tested before it is set below, so the heading is chosen once and a second pass
    // through this setup keeps it.
    if ((r->insect_flags & kInsectNotNetted) == 0 && ins_leave_heading(r, play, &heading))
        r->actor.world.angle.y = heading;
    r->insect_flags |= kInsectNotNetted;
    W(r).bob = 0;
    W(r).target_angle = 0;
    r->actor.shadow_on |= 1;
}

void let_go_setup(InsectRecord* r, PlayState* play) {
    leave_setup(r, play);
    // Stops the crossfade halfway through and shows frame 0 at full strength.
    r->alpha = 255;
    r->anime_frame = 0.0f;
    r->anime_frame2 = 0.0f;
    r->glow_alpha = 255;
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    leave_setup(r, play);
    r->insect_flags |= kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    bob(r, true);
    // The lift has to be added after bob, which writes velocity.y anew at each move. As gravity
    // keeps growing, the bobbing turns into a climb.
    a.gravity += 0.75f * ins_factor();
    a.velocity.y += a.gravity * ins_factor();
}

const InsectAction firefly_actions[3] = {
    {&let_go_setup, &leaving_move},
    {&leaving_setup, &leaving_move},
    {&hovering_setup, &hovering_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    ins_update_light(r, play);
    // The glow is held still while the player is in action 48.
    if (ins_player_action(play) != 48) glow_step(r);
    ins_dispatch(r, play, firefly_actions, 1, false);
}

void end_now(InsectRecord* r, PlayState* play) {
    insect_service_table* t = service_table_pointers().insect;
    // Does nothing when the service is not available.
    if (t != nullptr && t->release_insect != nullptr) t->release_insect(r, play);
}

} // namespace

void insect_firefly_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->behaviour = &dispatch;
    r->collision_mode = 2;
    r->item = 0x2D1B;
    if (a.argument != 0) {
        r->anime_frame = r->anime_frame2 = 0.0f;
        r->alpha = 255;
        r->glow_alpha = 255;
        r->glow_fade = 0;
        set_action(r, play, 1);
        return;
    }
    if (ins_weather() == 1) {
        end_now(r, play);
        return;
    }
    // The offsets are measured from this copy because the loop moves the actor as it goes.
    const Vec3f start = a.world.pos;
    bool water = false;
    for (const auto& off : kPlaceOffsets) {
        const Vec3f candidate = {start.x + off[0], start.y, start.z + off[1]};
        // The first water spot found is noted and passed over as a place.
        if (!water && m_collision_bg_attr_is_water_body(m_collision_bg_attr_at(&candidate))) {
            water = true;
            continue;
        }
        // The search does not stop at a fit: a later candidate without raised ground replaces an
        // earlier one, so the last of them wins.
        if (!m_collision_bg_has_raised_ground(&candidate)) {
            a.world.pos.x = candidate.x;
            a.world.pos.z = candidate.z;
        }
    }
    if (!water) {
        end_now(r, play);
        return;
    }
    FireflyWork& w = W(r);
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -70.0f);
    // bob swings around this height, so it must be set before the first move.
    a.home.pos.y = a.world.pos.y;
    set_action(r, play, 2);
    // A random phase keeps several fireflies from bobbing in step.
    w.bob = static_cast<int32_t>(random_float01() * 65536.0f);
    // Shifts the start by up to 20 on each axis; the hover point is taken afterwards so that it
    // matches the shifted place.
    a.world.pos.x += 40.0f * random_float01() - 20.0f;
    a.world.pos.z += 40.0f * random_float01() - 20.0f;
    w.hover_x = a.world.pos.x;
    w.hover_z = a.world.pos.z;
    r->speed_step = 0.0f;
    w.glow_index = static_cast<int32_t>(std::floor(5.0f * random_float01()));
    ins_block_centre(r, &w.home_x, &w.home_z);
}
