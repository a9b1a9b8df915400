// The perching insect (kind 28): on the ground it walks within a small square and rests, on a
// tree trunk or on the item 12035 it rests and sways; disturbed, it flies off buzzing in an
// ever faster climb.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// Drives the perching insect through percher_actions: 0 and 1 fly, 2 and 3 turn and walk on the
// ground, 4 and 5 rest and sway on a tree, 6 and 7 do the same on an item. insect_perching_init
// places the insect and picks the first action, then dispatch runs the table. The perched moves
// begin with flee_if_scared and return when it has switched to action 0. Timers and the target
// angle pass from one action to the next in PercherWork, so walking_move fills timer before it
// enters turning.
struct PercherWork {
    int32_t stage;
    float timer;
    int32_t target_angle;
    float swing_timer;
    float swing_count;
};
PercherWork& W(InsectRecord* r) { return insect_work<PercherWork>(r); }

// Stage, spawn argument and first action are separate numbers: argument 0 gives stage 5 and action
// 2, while 4 and 6 happen to match in all three. insect_net_radius compares the stage with a
// literal 4, so kStageTree must keep that value.
constexpr int32_t kStageGround = 5, kStageTree = 4, kStageItem = 6;
constexpr uint16_t kPerchItem = 12035;

extern const InsectAction percher_actions[8];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, percher_actions, action);
}

// Each direct cause puts fear straight to 100, but insect_update_fear can also build it past 90
// from movement nearby. The point p is read only after the call that fills it has returned true.
bool scared(InsectRecord* r, PlayState* play) {
    const Actor& a = r->actor;
    PercherWork& w = W(r);
    Vec3f p;
    if (w.stage == kStageTree && (ins_hits_unit_of(play, &a.world.pos) ||
                                  (ins_ground_target_on_unit(play, &a.world.pos) && a.player_dist_xz < 150.0f)))
        r->fear = 100.0f;
    if (ins_ball_near(r, 60.0f)) r->fear = 100.0f;
    if (!ins_is_net_catch(r, play) && ins_net_swing(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    if (ins_work_position(play, &p) && ins_near(r, p, 30.0f)) r->fear = 100.0f;
    // The cell is read again on each call, so taking or replacing the item under the insect sends
    // it off.
    if (w.stage == kStageItem && (r->item_cell == nullptr || *static_cast<uint16_t*>(r->item_cell) != kPerchItem))
        r->fear = 100.0f;
    return r->fear >= 90.0f;
}

// The scare test of the perched actions: true when it sent the insect off.
bool flee_if_scared(InsectRecord* r, PlayState* play) {
    if (!scared(r, play)) return false;
    set_action(r, play, 0);
    return true;
}

void flight_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    ins_climb(r);
    sound_source_level_start(r, 38, &a.world.pos);
    ins_animate(r, 0.5f);
    // Mode 0 skips the background check in collision_step, so the perch does not push the insect
    // until it has left its home unit.
    if (r->collision_mode == 0 && !ins_same_unit(a.world.pos, a.home.pos)) r->collision_mode = 1;
}

void fleeing_setup(InsectRecord* r, PlayState*) {
    ins_flight_setup(r);
    r->actor.shadow_on |= 1;
    r->actor.velocity.y = 0.0f;
    r->insect_flags |= kInsectNotNetted;
    ins_face(r, ins_flee_heading());
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    ins_fly_away(r, play);
    r->actor.velocity.y = 0.0f;
    r->actor.shadow_on |= 1;
}

void turn_to_target(InsectRecord* r) {
    ins_turn_toward(&r->actor.world.angle.y, static_cast<int16_t>(W(r).target_angle), 1536.0f);
    r->actor.shape_angle.y = r->actor.world.angle.y;
}

void turning_setup(InsectRecord* r, PlayState*) {
    r->actor.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
}

void turning_move(InsectRecord* r, PlayState* play) {
    if (flee_if_scared(r, play)) return;
    W(r).timer -= ins_factor();
    if (W(r).timer <= 0.0f) {
        set_action(r, play, 3);
        return;
    }
    turn_to_target(r);
}

void walking_setup(InsectRecord* r, PlayState*) {
    r->target_speed = 0.4f;
    r->speed_step = 0.1f;
    // Drawn only when the last count ran out, so a turn at a wall does not restart it. The range
    // is 180 to 600; a random 0.5 gives 390.
    if (W(r).swing_timer == 0.0f) W(r).swing_timer = std::trunc(2.0f * (90.0f + 210.0f * random_float01()));
}

void walking_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    PercherWork& w = W(r);
    if (flee_if_scared(r, play)) return;
    w.swing_timer -= ins_factor();
    if (w.swing_timer <= 0.0f) {
        w.swing_timer = 0.0f;
        sound_source_level_start(r, 168, &a.world.pos);
        w.timer = std::trunc(2.0f * (90.0f + 90.0f * random_float01()));
        set_action(r, play, 2);
        return;
    }
    const uint32_t walls = ins_keep_in_square(r);
    if (walls != 0) {
        w.timer = 10.0f;
        w.target_angle = ins_turn_back_angle(walls);
        set_action(r, play, 2);
        return;
    }
    turn_to_target(r);
    // On reaching its target the insect picks another within a quarter turn either side: a random
    // 0.75 adds 0x2000. The cast wraps a sum that has left the 16-bit range, so the comparison
    // still works.
    if (a.world.angle.y == static_cast<int16_t>(w.target_angle))
        w.target_angle =
            static_cast<int16_t>(a.world.angle.y + static_cast<int32_t>((random_float01() - 0.5f) * 2.0f * 0x4000));
}

void resting_setup(InsectRecord* r, PlayState*) { W(r).timer = std::trunc(2.0f * (10.0f + 10.0f * random_float01())); }

void resting_move(InsectRecord* r, PlayState* play) {
    if (flee_if_scared(r, play)) return;
    W(r).timer -= ins_factor();
    // Resting and swaying sit next to each other in the table, so 4 leads to 5 and 6 to 7, and
    // swaying_move steps back by one.
    if (W(r).timer <= 0.0f) set_action(r, play, r->action + 1);
}

void swaying_setup(InsectRecord* r, PlayState*) {
    PercherWork& w = W(r);
    // The perched insect faces 0x8000. The targets 32000 and -32000 lie 768 units to either side
    // of that, about four degrees, which keeps the sway small.
    w.target_angle = 32000;
    w.swing_timer = 30.0f;
    w.swing_count = random_float01() < 0.5f ? 3.0f : 4.0f;
}

void swaying_move(InsectRecord* r, PlayState* play) {
    PercherWork& w = W(r);
    if (flee_if_scared(r, play)) return;
    ins_turn_toward(&r->actor.shape_angle.y, static_cast<int16_t>(w.target_angle), 128.0f);
    w.swing_timer -= ins_factor();
    if (w.swing_timer > 0.0f) return;
    // Counted down once per finished swing: at a factor of 1, a count of 3 gives three swings of
    // 30 calls with two reversals between them.
    w.swing_count -= ins_factor();
    if (w.swing_count <= 0.0f) {
        set_action(r, play, r->action - 1);
        return;
    }
    w.swing_timer = 30.0f;
    w.target_angle = -w.target_angle;
}

const InsectAction percher_actions[8] = {
    {&fleeing_setup, &flight_move},  {&leaving_setup, &flight_move},  {&turning_setup, &turning_move},
    {&walking_setup, &walking_move}, {&resting_setup, &resting_move}, {&swaying_setup, &swaying_move},
    {&resting_setup, &resting_move}, {&swaying_setup, &swaying_move},
};

void dispatch(InsectRecord* r, PlayState* play) { ins_dispatch(r, play, percher_actions, 1, false); }

} // namespace

int32_t insect_perch_stage(const InsectRecord* r) {
    return r->kind == 28 ? reinterpret_cast<const PercherWork*>(&r->work)->stage : 0;
}

void insect_perching_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    PercherWork& w = W(r);
    r->item = 0x2D1C;
    r->behaviour = &dispatch;
    r->collision_radius = 6.0f;
    int32_t first;
    switch (a.argument) {
    case 0:
        r->collision_mode = 2;
        a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -19.0f) + 6.0f;
        w.stage = kStageGround;
        first = 2;
        break;
    case 4: {
        const uint16_t* cell = ins_item_cell(a.world.pos);
        const bool tree = cell != nullptr && *cell == 2145;
        a.world.pos.y = m_collision_bg_ground_height_flat(&a.world.pos, tree ? -30.0f : -35.0f);
        a.world.pos.z += tree ? 8.0f : -2.0f;
        a.shape_angle.x = 0x4000;
        a.shape_angle.y = static_cast<int16_t>(0x8000);
        w.stage = kStageTree;
        first = 4;
        break;
    }
    case 6:
        r->item_cell = ins_item_cell(a.world.pos);
        if (r->item_cell == nullptr) {
            // insect_cull sees this flag later in the same frame and ends the record.
            r->insect_flags |= kInsectEnd;
            return;
        }
        a.world.pos.y = m_collision_bg_ground_height_flat(&a.world.pos, 0.0f) + 2.0f + 5.0f;
        a.shape_angle.x = 0x2000;
        a.shape_angle.y = static_cast<int16_t>(0x8000);
        w.stage = kStageItem;
        first = 6;
        break;
    default: set_action(r, play, 1); return;
    }
    // Must follow the height and z adjustments, because flight_move measures leaving the perch
    // from this point.
    a.home.pos = a.world.pos;
    a.argument = 0;
    a.shadow_on &= ~1;
    set_action(r, play, first);
}
