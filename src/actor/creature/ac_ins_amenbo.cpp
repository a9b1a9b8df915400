// The pond skater (kind 34): glides over the water in spurts, a ripple at each push-off, rests,
// turns back at a bank, and flies away upward when netted, let go or at the end of its life.
#include <cmath>

#include "actor/creature/ac_creature_lib.h"
#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// Movement alternates between two actions: gliding runs until the speed has died away or a wall is
// touched, then resting counts a pause down and starts the next glide. The wall_hit mark set by
// wall_test links them: it survives the rest, cuts the pause to zero and is spent by
// gliding_setup, which adds a half turn. Insects created with a nonzero argument skip this cycle
// and start in the leaving action.
struct SkaterWork {
    float timer;
    int32_t wall_hit;
    float stretch;
    float stretch_rate;
};
SkaterWork& W(InsectRecord* r) { return insect_work<SkaterWork>(r); }

extern const InsectAction skater_actions[4];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, skater_actions, action);
}

void wall_test(InsectRecord* r) {
    if (ins_wall_contact(r) && W(r).wall_hit == 0) W(r).wall_hit = 1;
}

void ripple(InsectRecord* r, PlayState* play) {
    const Actor& a = r->actor;
    Vec3f flow{};
    m_collision_bg_water_flow(&flow, creature_ground_attr(&a));
    // The ripple is put at the height of the water surface, not at the skater's own y.
    const Vec3f at = {a.world.pos.x, m_collision_bg_water_height(&a.world.pos), a.world.pos.z};
    ins_effect(69, at, 1, static_cast<int16_t>(angle_atan2_s16(flow.z, flow.x)), play, 0, 1, 0);
}

void leaving_setup(InsectRecord* r, PlayState* play) { ins_fly_away(r, play); }

void leaving_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    ins_animate(r, 0.5f);
    // Growth is by a factor, so the value compounds: at ins_factor() 1, 2.0 becomes 2.1, then
    // 2.205, until the cap of 12.
    const float g = a.gravity * (1.0f + 0.05f * ins_factor());
    a.gravity = g < 12.0f ? g : 12.0f;
    sound_source_level_start(r, 37, &a.world.pos);
}

void gliding_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    SkaterWork& w = W(r);
    a.gravity = 0.3f;
    a.max_fall = -2.0f;
    // The random part spans about 60 degrees to either side (21845 / 2 = 10922); a wall hit adds
    // 0x8000, a half turn. The cast wraps the sum to 16 bits.
    a.world.angle.y = static_cast<int16_t>(
        a.world.angle.y + static_cast<int32_t>((random_float01() - 0.5f) * 21845.0f) + (w.wall_hit == 1 ? 0x8000 : 0));
    a.shape_angle.y = a.world.angle.y;
    r->target_speed = 0.0f;
    a.speed = 2.3f;
    w.stretch = 0.0f;
    w.stretch_rate = 0.0021f;
    // Cleared only after the heading above has used it.
    w.wall_hit = 0;
    r->speed_step = 0.05f - 0.03f * random_float01();
    ripple(r, play);
}

void gliding_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    SkaterWork& w = W(r);
    math_chase_f32(&w.stretch_rate, -0.0021f, 0.00035f * ins_factor());
    // The rate runs from +0.0021 toward -0.0021, so the stretch rises and then falls back to the
    // clamp at zero; what x gains y loses, keeping their sum at 0.02.
    w.stretch += ins_factor() * w.stretch_rate;
    if (w.stretch < 0.0f) w.stretch = 0.0f;
    a.scale.x = 0.01f + w.stretch;
    a.scale.y = 0.01f - w.stretch;
    wall_test(r);
    if (std::fabs(a.speed) < 0.008f || w.wall_hit != 0) set_action(r, play, 3);
}

void resting_setup(InsectRecord* r, PlayState*) {
    r->actor.speed = 0.0f;
    r->speed_step = 0.0f;
    W(r).timer = W(r).wall_hit != 0 ? 0.0f : 60.0f * random_float01();
    r->actor.scale.y = 0.01f;
}

void resting_move(InsectRecord* r, PlayState* play) {
    wall_test(r);
    W(r).timer -= ins_factor();
    if (W(r).timer <= 0.0f) set_action(r, play, 2);
}

const InsectAction skater_actions[4] = {
    {nullptr, nullptr},
    {&leaving_setup, &leaving_move},
    {&gliding_setup, &gliding_move},
    {&resting_setup, &resting_move},
};

void dispatch(InsectRecord* r, PlayState* play) { ins_dispatch(r, play, skater_actions, 1, true); }

} // namespace

void insect_skater_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->collision_radius = 40.0f;
    r->collision_height = -14.0f;
    r->item = 0x2D22;
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        set_action(r, play, 1);
        return;
    }
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -14.0f);
    r->collision_mode = 2;
    set_action(r, play, 2);
}
