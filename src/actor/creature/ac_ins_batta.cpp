// Grasshoppers and crickets (kinds 13 to 18): sitting in the grass of one block, turning,
// resting and chirping, hopping, fleeing in long hops and drowning where they land in water.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// A placed insect cycles through choosing a heading, resting and hopping around its block centre;
// fear of 90 or more while resting sends it fleeing, and fear below 85 brings it back to choosing.
// Choosing only writes world.angle.y, and resting eases the visible angle onto it before the next
// hop. The timer field serves both the rest and the ground pause between flight hops, so the
// setups that rely on it set it first. Water contact found while resting, fleeing or leaving
// switches to drowning.
struct BattaWork {
    float timer;
    int32_t place_checks;
    int32_t tries;
    int32_t netted;
    float home_x, home_z;
    int32_t rest_cycle;
};
BattaWork& W(InsectRecord* r) { return insect_work<BattaWork>(r); }

constexpr int16_t kTurnSpread[16] = {4096,  4096,  8192,  8192,  8192,  12288, 12288, 12288,
                                     12288, 12288, 16384, 16384, 16384, 16384, 16384, 16384};
constexpr int32_t kRestCycle = 200 << 16;

extern const InsectAction batta_actions[6];
void set_action(InsectRecord* r, PlayState* play, int32_t action) { insect_set_action(r, play, batta_actions, action); }

void animate(InsectRecord* r) { ins_animate(r, r->kind == 17 ? 1.0f : 0.3f); }

bool in_water(const InsectRecord* r) { return (r->actor.bg.flags & kBgInWater) != 0; }
bool on_ground(const InsectRecord* r) { return (r->actor.bg.flags & kBgOnGround) != 0; }

bool place_check(InsectRecord* r) {
    const Vec3f& p = r->actor.world.pos;
    const uint16_t* cell = ins_item_cell(p);
    bool ok = !m_collision_bg_has_raised_ground(&p) && ins_weather() != 1 && cell != nullptr;
    if (ok) {
        const uint16_t code = *cell;
        const int32_t cls = code >> 12;
        // The top four bits give a class: 0x5000 is class 5 and is refused, while 17 to 41 are
        // class 0 and need their own range test. 0xFFFF is class 15, which the class tests would
        // let through.
        ok = code != 0xFFFF && !(code >= 17 && code <= 41) && cls != 1 && cls != 2 && cls != 3 && cls != 5;
    }
    if (!ok) r->insect_flags |= kInsectEnd;
    return ok;
}

bool in_home(InsectRecord* r, int16_t* toward_home) {
    const Actor& a = r->actor;
    const float dx = W(r).home_x - a.world.pos.x, dz = W(r).home_z - a.world.pos.z;
    // 57600 is 240 squared, which saves a square root; toward_home is written only when the result
    // is false.
    if (dx * dx + dz * dz < 57600.0f) return true;
    *toward_home = static_cast<int16_t>(angle_atan2_s16(dz, dx));
    return false;
}

void set_facing(InsectRecord* r, int16_t facing) {
    Actor& a = r->actor;
    // A wall overrides the requested heading: the insect turns a quarter to one side or the other
    // of its present heading, with even chances.
    if (ins_wall_contact(r))
        facing = static_cast<int16_t>(a.world.angle.y + (random_float01() < 0.5f ? 0x4000 : -0x4000));
    ins_face(r, facing);
}

void jump(InsectRecord* r) {
    Actor& a = r->actor;
    if (r->kind == 14) {
        a.speed = 7.5f;
        a.velocity.y = 9.0f;
        a.gravity = 0.6f;
        return;
    }
    a.speed = 5.0f;
    a.gravity = 0.3f;
    a.velocity.y = 3.0f;
    RotAngles tilt{};
    m_collision_bg_ground_height(&tilt, &a.world.pos, 0.0f);
    // Facing more than a quarter turn from zero on ground with a positive x tilt, the hop gets
    // extra lift: a tilt of 0x2000 (45 degrees) gives 3 + 3 * 0.707, about 5.1.
    if (std::abs(static_cast<int32_t>(a.shape_angle.y)) > 0x4000 && tilt.x > 0)
        a.velocity.y = 3.0f + 3.0f * angle_sin_f32(tilt.x);
}

void hop_sound(InsectRecord* r) {
    if (r->kind == 13 || r->kind == 14) sound_source_level_start(r, r->kind == 13 ? 162 : 163, &r->actor.world.pos);
}

bool scared(InsectRecord* r, PlayState* play) {
    Vec3f p;
    if (ins_ball_near(r, 60.0f)) r->fear = 100.0f;
    if (ins_net_swing(play, &p) && ins_near(r, p, 70.0f)) {
        // A catch is noted in netted and does not raise fear here; only a swing that misses nearby
        // does.
        if (ins_is_net_catch(r, play))
            W(r).netted = 1;
        else
            r->fear = 100.0f;
    }
    if (ins_work_position(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    return r->fear >= 90.0f;
}

// True while the insect is (or has once been) in the net: nothing more happens this frame.
bool net_test(InsectRecord* r, PlayState* play) {
    if (W(r).netted != 0) return true;
    if (ins_net_swing(play, nullptr) && ins_is_net_catch(r, play)) {
        W(r).netted = 1;
        return true;
    }
    hop_sound(r);
    return false;
}

// Counts the ground pause down; true once it has run out (the pause then restarts at 8).
bool pause_over(InsectRecord* r) {
    // Speed is held at zero while the pause runs; a timer of 0 passes at once, which lets the
    // first hop of a flight start without delay.
    BattaWork& w = W(r);
    if (w.timer > 0.0f) {
        r->actor.speed = 0.0f;
        w.timer -= ins_factor();
        if (w.timer > 0.0f) return false;
    }
    w.timer = 8.0f;
    return true;
}

// ---- Actions ----------------------------------------------------------------------------------
void fleeing_setup(InsectRecord* r, PlayState* play) {
    r->actor.gravity = 0.2f;
    W(r).timer = 0.0f;
    if (ins_player(play) != nullptr)
        ins_face(r, static_cast<int16_t>(r->actor.angle_to_player - 0x8000 +
                                         static_cast<int32_t>((random_float01() - 0.5f) * 16384.0f)));
}

void fleeing_move(InsectRecord* r, PlayState* play) {
    animate(r);
    if (in_water(r)) {
        set_action(r, play, 5);
        return;
    }
    // The order matters: net_test also plays the hop sound, so it has to run in the air too, while
    // the pause counts only on the ground.
    if (net_test(r, play) || !on_ground(r) || !pause_over(r)) return;
    // Stopping below 85 while scared() starts at 90 leaves a gap, so fear near one threshold does
    // not flip the action back and forth.
    if (r->fear < 85.0f) {
        W(r).timer = 2.0f * (5.0f + 10.0f * random_float01());
        set_action(r, play, 2);
        return;
    }
    int16_t facing;
    if (in_home(r, &facing))
        facing = ins_player(play) != nullptr ? static_cast<int16_t>(r->actor.angle_to_player - 0x8000)
                                             : r->actor.shape_angle.y;
    set_facing(r, facing);
    jump(r);
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->fade_timer = 80.0f;
    W(r).timer = 0.0f;
    a.gravity = 0.2f;
    r->life_timer = 0.0f;
    a.speed = 5.0f;
    a.velocity.y = 3.0f;
    int16_t heading;
    if (ins_leave_heading(r, play, &heading)) ins_face(r, heading);
    r->insect_flags |= kInsectNotNetted | kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState* play) {
    animate(r);
    if (in_water(r)) {
        set_action(r, play, 5);
        return;
    }
    if (!on_ground(r)) {
        hop_sound(r);
        return;
    }
    if (!pause_over(r)) return;
    set_facing(r, r->actor.world.angle.y);
    jump(r);
}

void choosing_setup(InsectRecord* r, PlayState*) {
    W(r).tries = 0;
    r->anime_frame = 0.0f;
    r->actor.speed = 0.0f;
}

void choosing_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    BattaWork& w = W(r);
    int16_t toward_home;
    if (!in_home(r, &toward_home)) {
        a.world.angle.y = toward_home;
        set_action(r, play, 3);
        return;
    }
    // Each call tries one heading around the reverse of the visible one. The spread widens from
    // 4096 (22.5 degrees either side) on the first try to 16384 (90 degrees) on the last; with a
    // shape angle of 0 the first candidate lies between 0x7000 and 0x9000.
    const auto candidate = static_cast<int16_t>(
        a.shape_angle.y - 0x8000 + static_cast<int32_t>((random_float01() - 0.5f) * 2.0f * kTurnSpread[w.tries]));
    const float look = r->kind == 14 ? 218.0f : 53.0f;
    const Vec3f ahead = {a.world.pos.x + look * angle_sin_f32(candidate), a.world.pos.y,
                         a.world.pos.z + look * angle_cos_f32(candidate)};
    const float ground = m_collision_bg_ground_height(nullptr, &ahead, 0.0f);
    if (std::fabs(ground - a.world.pos.y) <= 40.0f && !m_collision_bg_attr_is_water(m_collision_bg_attr_at(&ahead))) {
        a.world.angle.y = candidate;
        set_action(r, play, 3);
        return;
    }
    // After 16 refusals it rests with the old heading; leaving here also keeps tries inside the
    // 16-entry table.
    if (++w.tries >= 16) set_action(r, play, 3);
}

void resting_setup(InsectRecord* r, PlayState*) {
    int16_t toward_home;
    W(r).timer = in_home(r, &toward_home) ? 2.0f * (120.0f + 240.0f * random_float01()) : 60.0f;
}

void resting_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    BattaWork& w = W(r);
    const float k = ins_factor();
    if (k > 0.0f) {
        // A 16.16 fixed-point counter that wraps at 200; adding at least 1 keeps it moving when
        // the factor is tiny.
        w.rest_cycle += static_cast<int32_t>(std::fmax(1.0f, k * 65536.0f));
        while (w.rest_cycle >= kRestCycle) w.rest_cycle -= kRestCycle;
    }
    if (in_water(r)) {
        set_action(r, play, 5);
        return;
    }
    if (scared(r, play)) {
        set_action(r, play, 0);
        return;
    }
    // 1 - sqrt(0.5) is about 0.29 of the gap, so two such steps leave half of it.
    math_ease_angle(&a.shape_angle.y, a.world.angle.y, 1.0f - std::sqrt(0.5f), 0x2000, 1);
    if (r->kind >= 15 && on_ground(r) && r->fear < 20.0f) {
        if (r->kind == 17) animate(r);
        static constexpr uint16_t kChirp[4] = {159, 158, 160, 157};
        if (w.netted == 0) sound_source_level_start(r, kChirp[r->kind - 15], &a.world.pos);
    }
    if (w.timer > 0.0f) w.timer -= k;
    if (w.timer > 0.0f) return;
    int16_t toward_home;
    // Out of range the cycle below is ignored and it hops, since choosing_move has already pointed
    // it home.
    if (!in_home(r, &toward_home)) {
        set_action(r, play, 4);
        return;
    }
    // Of the 200 counts, kinds up to 14 hop on 179 (21 to 199) and turn on 21; the other kinds hop
    // on only 20 (0 to 19) and turn on 180.
    const int32_t c = w.rest_cycle >> 16;
    if (r->kind <= 14)
        set_action(r, play, c > 20 ? 4 : 2);
    else
        set_action(r, play, c >= 20 ? 2 : 4);
}

void hopping_setup(InsectRecord* r, PlayState*) {
    r->actor.velocity.y = 4.0f;
    r->actor.speed = 5.5f;
    r->actor.gravity = 0.7f;
}

void hopping_move(InsectRecord* r, PlayState* play) {
    if (on_ground(r)) set_action(r, play, 2);
}

void drowning_setup(InsectRecord* r, PlayState* play) { ins_drown(r, play); }

const InsectAction batta_actions[6] = {
    {&fleeing_setup, &fleeing_move}, {&leaving_setup, &leaving_move}, {&choosing_setup, &choosing_move},
    {&resting_setup, &resting_move}, {&hopping_setup, &hopping_move}, {&drowning_setup, nullptr},
};

void dispatch(InsectRecord* r, PlayState* play) { ins_dispatch(r, play, batta_actions, 1, false); }

// The first frames of a placed insect: two more place checks before it settles.
void settling(InsectRecord* r, PlayState* play) {
    BattaWork& w = W(r);
    if (w.place_checks < 2) {
        if (!place_check(r)) return;
        // The post-increment yields 1 on the second passing check, so place_checks ends at 2 and
        // the plain dispatch takes over from the next frame.
        if (w.place_checks++ == 1) r->behaviour = &dispatch;
    }
    dispatch(r, play);
}

} // namespace

void insect_grasshopper_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    a.gravity = 0.2f;
    a.max_fall = -20.0f;
    r->collision_mode = 2;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    r->insect_flags &= ~kInsectKeepInBlock;
    if (a.argument != 0) {
        if (PlayerActor* p = ins_player(play)) a.world.pos.y = p->actor.world.pos.y + 40.0f;
        r->behaviour = &dispatch;
        set_action(r, play, 1);
        return;
    }
    // On refusal the init stops before a behaviour or action is set.
    if (!place_check(r)) return;
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, 0.0f);
    ins_block_centre(r, &W(r).home_x, &W(r).home_z);
    r->behaviour = &settling;
    set_action(r, play, 2);
}
