// Ground walkers (kinds 36 and 38): the pill bug hides in its unit until the player strikes it,
// jumps out, curls when scared, walks when calm, drowns in water it walks into and walks off when
// it strays; an ant let go from the pockets simply walks away.
#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/play.h"

namespace {

// Centre from which walking_move measures straying. It is filled when the insect hides; one that
// leaves at once never reads it.
struct WalkerWork {
    float home_x, home_z;
};
WalkerWork& W(InsectRecord* r) { return insect_work<WalkerWork>(r); }

extern const InsectAction walker_actions[8];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, walker_actions, action);
}

bool on_ground(const InsectRecord* r) { return (r->actor.bg.flags & kBgOnGround) != 0; }

// Water ahead: the insect falls in (the frame's move ends).
bool edge_test(InsectRecord* r, PlayState* play) {
    if (!ins_water_ahead(r)) return false;
    set_action(r, play, 5);
    return true;
}

void turning(InsectRecord* r) {
    ins_wall_turn(r);
    // The body follows the heading by up to 2048 units, about 11 degrees, so a turn at a wall
    // looks smooth.
    ins_turn_toward(&r->actor.shape_angle.y, r->actor.world.angle.y, 2048.0f);
}

bool scared(InsectRecord* r, PlayState* play) {
    // While the hiding unit is still recorded nothing scares the insect. walking_move sets both to
    // -1 once it has left that unit.
    if (r->unit_x != -1 || r->unit_z != -1) return false;
    Vec3f p;
    if (ins_ball_near(r, 60.0f)) r->fear = 100.0f;
    if (ins_net_swing(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    if (ins_work_position(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    if (ins_ground_target(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    return r->fear > 90.0f;
}

// Shared by walking, leaving and jumping. If ins_leave_heading gives no heading, the insect keeps
// the one it has.
void walking_settings(InsectRecord* r, PlayState* play) {
    r->actor.speed = 1.5f;
    r->target_speed = 1.5f;
    r->speed_step = 0.3f;
    r->anime_frame = 1.0f;
    int16_t heading;
    if (ins_leave_heading(r, play, &heading)) ins_face(r, heading);
}

void walking_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    if (edge_test(r, play)) return;
    // The height of 0 does not matter because the distance is taken in x and z.
    const Vec3f home = {W(r).home_x, 0.0f, W(r).home_z};
    if (ins_distance_xz(a.world.pos, home) > 400.0f) {
        // Beyond 400 from its hiding place the insect goes over to leaving for good; none of the
        // leaving moves lead back to walking.
        set_action(r, play, 7);
        return;
    }
    turning(r);
    // Mode 4 dates from hidden_setup and lasts until the insect crosses into another unit. Until
    // then the scare test is skipped.
    if (r->collision_mode != 4) {
        if (scared(r, play)) set_action(r, play, 2);
        return;
    }
    int32_t ux, uz;
    ins_unit_of(a.world.pos, &ux, &uz);
    if (ux != r->unit_x || uz != r->unit_z) {
        // Clearing the unit and the mode together opens the scare test from the next move on.
        r->unit_x = r->unit_z = -1;
        r->collision_mode = 2;
    }
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    ins_start_leaving(r);
    r->actor.shape_angle.x = 0;
    r->collision_mode = 2;
    // Set here as well because an insect let go from the pockets has never been through
    // hidden_setup.
    r->actor.gravity = 2.0f;
    r->actor.max_fall = -20.0f;
    walking_settings(r, play);
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState* play) {
    if (edge_test(r, play)) return;
    turning(r);
}

// Slows to a stop instead of halting at once: from 1.5 in steps of 0.05 that takes 30 steps.
void curled_setup(InsectRecord* r, PlayState*) {
    r->speed_step = 0.05f;
    r->target_speed = 0.0f;
    r->anime_frame = 0.0f;
}

void curled_move(InsectRecord* r, PlayState* play) {
    if (edge_test(r, play)) return;
    // The insect curls above 90 and uncurls below 50. The gap keeps it from flickering between the
    // two states.
    if (r->fear < 50.0f) set_action(r, play, 0);
}

void hidden_setup(InsectRecord* r, PlayState*) {
    r->collision_mode = 4;
    r->actor.gravity = 2.0f;
    r->actor.max_fall = -20.0f;
    // Hidden means not drawn; jumping_setup makes it visible again.
    r->actor.drawn = 0;
}

void hidden_move(InsectRecord* r, PlayState* play) {
    if (ins_disturbed(1, r->actor.world.pos) || ins_disturbed(2, r->actor.world.pos)) set_action(r, play, 4);
}

void jumping_setup(InsectRecord* r, PlayState* play) {
    walking_settings(r, play);
    r->actor.drawn = 1;
    // Must follow walking_settings, which sets frame 1.
    r->anime_frame = 0.0f;
    r->actor.velocity.y = 12.0f;
}

void jumping_move(InsectRecord* r, PlayState* play) {
    // Landing leads into the curled action. If fear is below 50 by then, the next curled_move
    // sends it walking.
    if (on_ground(r)) set_action(r, play, 2);
}

void falling_setup(InsectRecord* r, PlayState*) {
    // From the fall on it can no longer be netted, and drowning follows as soon as it reaches the
    // water height.
    r->insect_flags |= kInsectNotNetted;
    r->actor.speed = 1.5f;
    r->speed_step = 0.3f;
    r->target_speed = 1.5f;
    r->actor.velocity.y = 8.0f;
    r->anime_frame = 0.0f;
}

void falling_move(InsectRecord* r, PlayState* play) {
    if (r->actor.world.pos.y <= m_collision_bg_water_height(&r->actor.world.pos)) set_action(r, play, 6);
}

void drowning_setup(InsectRecord* r, PlayState* play) { ins_drown(r, play); }

// Unlike leaving_setup this leaves speed and heading alone, so a walking insect carries on without
// a jerk.
void strayed_setup(InsectRecord* r, PlayState*) {
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
    r->actor.shape_angle.x = 0;
    ins_start_leaving(r);
    r->collision_mode = 2;
}

// Indexed by action number. Drowning has no move function, as its work is started in the setup;
// straying shares its move with leaving.
const InsectAction walker_actions[8] = {
    {&walking_settings, &walking_move}, {&leaving_setup, &leaving_move}, {&curled_setup, &curled_move},
    {&hidden_setup, &hidden_move},      {&jumping_setup, &jumping_move}, {&falling_setup, &falling_move},
    {&drowning_setup, nullptr},         {&strayed_setup, &leaving_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    ins_dispatch(r, play, walker_actions, 1, true, false); // its life is not looked at
}

} // namespace

void insect_walker_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->insect_flags &= ~kInsectKeepInBlock;
    r->collision_radius = 2.0f;
    r->item = r->kind == 38 ? 0x2D26 : 0x2D24;
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        // Made visible here because this path never passes through jumping_setup.
        a.drawn = 1;
        set_action(r, play, 1);
        return;
    }
    // Fills in the home position before the insect can walk and measure its distance from it.
    ins_hide_here(r, &W(r).home_x, &W(r).home_z);
    set_action(r, play, 3);
}
