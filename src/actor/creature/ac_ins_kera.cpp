// The mole cricket (kind 33): chirps hidden underground until the player digs its unit, bursts
// out in a spray of dirt, scurries about with a pulsing body, drowns in water it runs into, and
// digs itself back in (or walks off) when it strays from its block.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// Work fields laid over the record's own work area. The home point is written only when the insect
// starts hidden and read only by scurrying_move; an insect started in the leaving action never
// reaches that move.
struct KeraWork {
    int32_t steps;
    float steps_fraction;
    // Index into the two pulse tables: 0 shrinks to 0.008, 1 grows back to 0.01.
    int32_t pulse;
    float dirt;
    float home_x, home_z;
};
KeraWork& W(InsectRecord* r) { return insect_work<KeraWork>(r); }

constexpr float kPulseTarget[2] = {0.008f, 0.01f};
constexpr float kPulseDirection[2] = {-1.0f, 1.0f};

extern const InsectAction kera_actions[7];
void set_action(InsectRecord* r, PlayState* play, int32_t action) { insect_set_action(r, play, kera_actions, action); }

// Multiplying by the direction lets one test catch either end: shrinking to 0.0075 gives (0.0075 -
// 0.008) x -1 = 0.0005, so both scales snap to 0.008 and the phase flips. The step is per call,
// not scaled by the frame factor.
void pulse(InsectRecord* r) {
    Actor& a = r->actor;
    KeraWork& w = W(r);
    const float target = kPulseTarget[w.pulse], direction = kPulseDirection[w.pulse];
    a.scale.y += direction * 0.001f;
    a.scale.z += direction * 0.001f;
    if ((a.scale.y - target) * direction >= 0.0f) {
        a.scale.y = a.scale.z = target;
        w.pulse ^= 1;
    }
}

// True means action 4 has already been set up, so the caller must return at once and leave the new
// action's values alone.
bool edge_test(InsectRecord* r, PlayState* play) {
    if (!ins_water_ahead(r)) return false;
    set_action(r, play, 4);
    return true;
}

void turning(InsectRecord* r) {
    ins_wall_turn(r);
    ins_turn_toward(&r->actor.shape_angle.y, r->actor.world.angle.y, 2048.0f);
}

void dirt(InsectRecord* r, PlayState* play, int32_t variant) {
    ins_effect(84, r->actor.world.pos, 2, r->actor.shape_angle.y, play, 0xFFFF, 0,
               static_cast<int16_t>(0x4000 | variant));
}

void body_arc(InsectRecord* r) {
    r->actor.shape_angle.x = static_cast<int16_t>(angle_atan2_s16(r->actor.speed, -r->actor.velocity.y));
}

void scurrying_setup(InsectRecord* r, PlayState*) {
    r->target_speed = 1.5f;
    r->actor.shape_angle.x = 0;
    W(r).steps_fraction = 0.0f;
    r->speed_step = 0.3f;
}

void scurrying_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    KeraWork& w = W(r);
    ins_turn_toward(&a.shape_angle.x, 0, 4096.0f);
    ins_count_down(&w.steps, &w.steps_fraction);
    // A new speed is drawn about every ten whole frames, between 1.35 and 1.65: a draw of 0.5
    // gives (1.1 - 0.1) x 1.5 = 1.5.
    if (w.steps < 1) {
        w.steps = 10;
        r->target_speed = (1.1f - 0.2f * random_float01()) * 1.5f;
    }
    pulse(r);
    if (edge_test(r, play)) return;
    const Vec3f home = {w.home_x, 0.0f, w.home_z};
    if (ins_distance_xz(a.world.pos, home) <= 400.0f) {
        int32_t ux, uz;
        ins_unit_of(a.world.pos, &ux, &uz);
        // Mode 4 comes from bursting_setup and lasts until the insect has left the unit it hid in.
        if (r->collision_mode == 4 && (ux != r->unit_x || uz != r->unit_z)) r->collision_mode = 2;
        turning(r);
        sound_source_level_start(r, 69, &a.world.pos);
        return;
    }
    // More than 400 from the block centre, it digs in where the ground can take an item and
    // otherwise walks off.
    set_action(r, play, m_collision_bg_attr_item_placeable(m_collision_bg_attr_at(&a.world.pos)) ? 6 : 1);
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    ins_start_leaving(r);
    r->actor.gravity = 1.0f;
    r->actor.max_fall = -20.0f;
    scurrying_setup(r, play);
    r->collision_mode = 2;
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState* play) {
    pulse(r);
    if (edge_test(r, play)) return;
    turning(r);
    sound_source_level_start(r, 69, &r->actor.world.pos);
}

void underground_setup(InsectRecord* r, PlayState*) { r->actor.drawn = 0; }

void underground_move(InsectRecord* r, PlayState* play) {
    if (!ins_disturbed(3, r->actor.world.pos)) {
        sound_source_level_start(r, 68, &r->actor.world.pos);
        return;
    }
    // The facing must be set before the dirt is thrown, because dirt() hands it to the effect. The
    // spread is up to 10922 either side of the player's facing, about 60 degrees.
    ins_face(
        r, static_cast<int16_t>(ins_player_facing(play) + static_cast<int32_t>((random_float01() - 0.5f) * 21845.0f)));
    set_action(r, play, 3);
    for (int32_t i = 3; i <= 5; ++i) dirt(r, play, i);
}

void bursting_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    r->target_speed = 1.5f;
    r->speed_step = 0.3f;
    a.speed = 1.5f;
    a.gravity = 1.0f;
    a.max_fall = -20.0f;
    a.velocity.y = 5.0f;
    a.drawn = 1;
    r->collision_mode = 4;
}

void bursting_move(InsectRecord* r, PlayState* play) {
    body_arc(r);
    if ((r->actor.bg.flags & kBgOnGround) != 0) set_action(r, play, 0);
}

// Gravity and fall limit are not set here: both ways into this action come after a set-up that
// made them 1 and -20.
void falling_setup(InsectRecord* r, PlayState*) {
    r->insect_flags |= kInsectNotNetted;
    r->target_speed = 1.5f;
    r->speed_step = 0.3f;
    r->actor.speed = 1.5f;
    r->actor.velocity.y = 8.0f;
}

void falling_move(InsectRecord* r, PlayState* play) {
    body_arc(r);
    if (m_collision_bg_water_height(&r->actor.world.pos) >= r->actor.world.pos.y) set_action(r, play, 5);
}

void drowning_setup(InsectRecord* r, PlayState* play) { ins_drown(r, play); }

// Stops all forward motion and leaves only a slow sinking, limited to 0.2, with the same life and
// fade marks as ins_start_leaving.
void digging_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
    r->life_timer = 0.0f;
    a.shape_angle.x = 0;
    r->collision_mode = 0;
    a.velocity.y = 0.0f;
    a.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
    a.shadow_on &= ~1;
    r->fade_timer = 80.0f;
    a.gravity = 0.01f;
    a.max_fall = -0.2f;
    W(r).dirt = 1.0f;
}

void digging_move(InsectRecord* r, PlayState* play) {
    KeraWork& w = W(r);
    pulse(r);
    // The count starts at 1 and is refilled to 6: at a frame factor of 1 the first spray comes on
    // the second move and later ones every twelfth.
    w.dirt -= 0.5f * ins_factor();
    if (w.dirt <= 0.0f) {
        dirt(r, play, 3 + static_cast<int32_t>(std::floor(3.0f * random_float01())));
        w.dirt = 6.0f;
    }
    ins_turn_toward(&r->actor.shape_angle.x, 0x7000, 768.0f);
    sound_source_level_start(r, 69, &r->actor.world.pos);
}

const InsectAction kera_actions[7] = {
    {&scurrying_setup, &scurrying_move}, {&leaving_setup, &leaving_move}, {&underground_setup, &underground_move},
    {&bursting_setup, &bursting_move},   {&falling_setup, &falling_move}, {&drowning_setup, nullptr},
    {&digging_setup, &digging_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    ins_dispatch(r, play, kera_actions, 1, true, false); // its life is not looked at
}

} // namespace

void insect_mole_cricket_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->insect_flags &= ~kInsectKeepInBlock;
    r->collision_radius = 5.0f;
    r->item = 0x2D21;
    r->behaviour = &dispatch;
    // A nonzero argument starts it visible and already leaving; without a player the heading call
    // fails and the existing facing stands.
    if (a.argument != 0) {
        int16_t heading;
        if (ins_leave_heading(r, play, &heading)) ins_face(r, heading);
        a.drawn = 1;
        set_action(r, play, 1);
        return;
    }
    ins_hide_here(r, &W(r).home_x, &W(r).home_z);
    set_action(r, play, 2);
}
