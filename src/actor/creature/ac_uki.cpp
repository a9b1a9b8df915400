// The fishing float: its states from the rest at the rod tip through the cast, the floating, the
// nibbles and the bite to the reel-in and the landed catch, the flights, the water check, the
// bobbing, the drift, the colour under water, and the player's side of it.
#include "actor/creature/ac_uki.h"

#include <cmath>
#include <cstring>

#include "actor/creature/ac_creature_lib.h"
#include "actor/creature/ac_gyo_control.h"
#include "assets/data_tables.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_neighbours.h"
#include "game/m_rumble.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// The pulse shape for one hooked size. The request's kind is not held here: a bite passes 1 and
// the pull passes 9. The request also takes the strength before the kind, so the fields can't be
// forwarded straight through in order.
struct Rumble {
    int32_t strength, attack, hold, release;
};
// These five tables are indexed by the size class, 0 to 7. fight() halves the turn, so size 0
// turns 924 angle units and moves 0.1 per step, a circle about 1.1 units in radius, while size 7
// turns 640 and moves 0.8, a circle of about 13.
constexpr float kFightTurn[8] = {1848, 1723, 1598, 1598, 1473, 1348, 1280, 1280};
constexpr float kFightSpeed[8] = {0.1f, 0.2f, 0.3f, 0.3f, 0.4f, 0.6f, 0.8f, 0.8f};
constexpr int16_t kPullFrames[8] = {26, 39, 39, 39, 52, 65, 78, 78};
constexpr Rumble kBiteRumble[8] = {{60, 0, 1, 10},  {70, 0, 1, 10}, {80, 0, 1, 10}, {90, 0, 1, 10},
                                   {100, 0, 1, 10}, {100, 1, 2, 9}, {100, 2, 2, 7}, {100, 2, 2, 7}};
constexpr Rumble kFightRumble[8] = {{40, 5, 60, 3}, {50, 5, 60, 3}, {60, 5, 60, 3},  {70, 5, 60, 3},
                                    {80, 5, 60, 3}, {90, 5, 60, 3}, {100, 5, 60, 3}, {100, 5, 60, 3}};
const ColliderPipeData kColliderData = {0x3D, 0x20, 0x01, 0x01, 8, 8, 0, 0, 0, 0};
const ColliderStatusData kStatusData = {0, 8, 8, 0, 50};

// With no fish the kind is -1 and the size falls back to 0. The mask keeps the result in 0 to 7,
// the range of the size tables, so callers index them without a further check.
int32_t size_of_hooked(const FishingFloat* f) {
    const int32_t k = f->hooked_kind;
    return k >= 0 && k < kFishKinds ? fish_kind_table[k].size_class & 7 : 0;
}

const Actor* player_of(PlayState* play) { return play->actors.lists[kPartPlayer].head; }
int16_t player_facing(PlayState* play) {
    const Actor* p = player_of(play);
    return p != nullptr ? p->shape_angle.y : 0;
}

void rumble(const Rumble& r, int32_t kind) {
    rumble_request_one_kind(r.strength, kind, r.attack, r.hold, r.release, 0.0f);
}
void bite_rumble(const FishingFloat* f) { rumble(kBiteRumble[size_of_hooked(f)], 1); }

// A flight from the current point to b over n frames: mode 0 uniform, mode 1 an arc.
void flight_set(const Vec3f& a, const Vec3f& b, int32_t n, int32_t mode, Vec3f* velocity, Vec3f* accel) {
    const float fn = static_cast<float>(n);
    if (mode == 0) {
        *velocity = {(b.x - a.x) / fn, (b.y - a.y) / fn, (b.z - a.z) / fn};
        *accel = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float half = fn / 2.0f;
    const float dy = b.y - a.y;
    // g sets how steeply the arc starts; a rise of more than 100 units needs the larger one. For n
    // = 50 and dy = 0, fall is 2 * 225 / 2500 = 0.18, so the climb starts at 4.32 per step and
    // turns downward after 24 steps.
    const float g = dy > 100.0f ? 12.0f : 4.5f;
    const float fall = 2.0f * (fn * g - dy) / (fn * fn);
    // Horizontal speed starts at twice the average and fades. A dx of 100 over 50 steps starts at
    // 4, loses 0.08 per step and adds up to 102, so the arc ends close to b rather than exactly on
    // it.
    velocity->x = (b.x - a.x) / half;
    velocity->z = (b.z - a.z) / half;
    velocity->y = g - fall;
    accel->x = velocity->x / fn;
    accel->z = velocity->z / fn;
    accel->y = fall;
}

// Moves first and slows afterwards, so the first step uses the full starting velocity. Once no
// steps are left the point stays where it is, which lets a state keep calling this while its own
// timer runs on.
void fly(Vec3f* position, Vec3f* velocity, const Vec3f& accel, int16_t* left) {
    if (*left <= 0) return;
    --*left;
    position->x += velocity->x;
    position->y += velocity->y;
    position->z += velocity->z;
    velocity->x -= accel.x;
    velocity->y -= accel.y;
    velocity->z -= accel.z;
}

// Modes 0 and 1 fly the float itself. Mode 2 flies the rest point along an arc with its own
// velocity and counter, so a catch can travel to the hand while the float returns to the rod tip.
void start_flight(FishingFloat* f, const Vec3f& to, int32_t frames, int32_t mode) {
    if (mode == 2) {
        flight_set(f->rest_point, to, frames, 1, &f->rest_velocity, &f->rest_accel);
        f->rest_flight_left = static_cast<int16_t>(frames);
        return;
    }
    flight_set(f->actor.world.pos, to, frames, mode, &f->flight_velocity, &f->flight_accel);
    f->flight_left = static_cast<int16_t>(frames);
}

// Zeroing the step count matters as much as the velocity, since fly() would otherwise go on
// applying the accel. The rest point's flight is left running.
void clear_velocity(FishingFloat* f) {
    f->actor.speed = 0.0f;
    f->actor.velocity = {0.0f, 0.0f, 0.0f};
    f->flight_velocity = {0.0f, 0.0f, 0.0f};
    f->flight_left = 0;
}

// Answers true on the call that reaches zero and on each call after it, so a state whose timer has
// run out can wait for a command and act at once. A timer of 12 gives true on the 12th call.
bool count_down(int16_t* timer) {
    if (*timer > 0) --*timer;
    return *timer <= 0;
}

float water_under(FishingFloat* f) { return m_collision_bg_water_height(&f->actor.world.pos); }
uint32_t attr_under(const FishingFloat* f) { return m_collision_bg_attr_at(&f->actor.world.pos); }

// Beyond 130 units from the player the float heads back to him at 0.8, except over attribute 13.
// Otherwise it follows the angle from creature_upstream, easing to 0.45, or to half of that while
// a fish nibbles.
void drift(FishingFloat* f, PlayState* play) {
    Actor& a = f->actor;
    const Actor* p = player_of(play);
    const float to_player = p != nullptr ? creature_distance_xz(a.world.pos, p->world.pos) : 0.0f;
    if (to_player >= 130.0f && attr_under(f) != 13 && p != nullptr) {
        a.world.angle.y =
            static_cast<int16_t>(angle_atan2_s16(p->world.pos.z - a.world.pos.z, p->world.pos.x - a.world.pos.x));
        a.speed = 0.8f;
    } else {
        a.world.angle.y = creature_upstream(&a);
        math_chase_f32(&a.speed, f->fish_state == 1 ? 0.225f : 0.45f, 0.1f);
    }
    if (to_player > 127.0f && graph_timer_elapsed(&play->state, &f->drift_splash_timer, 10.0f))
        creature_effect(69, &a.world.pos, 0, play, 4);
    // Modes 2 to 4 are the progress of a nibble's dip and mode 5 is the rise after the cast's
    // splash, so neither may be reset here; bobbing() ends mode 5 itself.
    if (f->fish_state != 1 && f->bob_mode != 5) f->bob_mode = 0;
    m_actor_move_by_speed(&a, play);
}

// Sets state 10 directly because float_state_set has no entry work for it. Sub-state 6 is what
// tells cancelled() that a flight is under way, and the timer matches the flight's 52 steps.
void reel_in_at_once(FishingFloat* f, PlayState* play) {
    clear_velocity(f);
    start_flight(f, f->rod_tip, 52, 1);
    f->timer = 52;
    f->sub_state = 6;
    creature_effect(70, &f->actor.world.pos, 0, play, 1);
    sound_source_se_start(268, &f->actor.world.pos);
    f->state = 10;
}

// Commands 7 and 8: answers true when one of them took the float into state 10.
bool reel_commands(FishingFloat* f, PlayState* play) {
    if (f->command == 7) {
        reel_in_at_once(f, play);
        return true;
    }
    // No flight starts here: the sub-state is left alone, so cancelled() holds the float in place
    // and keeps polling until command 7 reels it in.
    if (f->command == 8) {
        f->state = 10;
        return true;
    }
    return false;
}

// ---- States ---------------------------------------------------------------------------------------
void rest(FishingFloat* f, PlayState* play) {
    f->actor.world.pos = f->rod_tip;
    f->rest_point = f->rod_tip;
    // 1024 of 65536 units per step makes one full swing in 64 steps; line_step() turns it into the
    // line's sway.
    f->line_swing = static_cast<int16_t>(f->line_swing + 1024);
    // The timer runs only while command 2 is held, because the count is the second operand of the
    // &&.
    if (f->command == 2 && count_down(&f->timer)) float_state_set(f, play, 1);
}

// The timer of 32 outlasts the 20-step flight, so the float hangs behind the player for 12 steps
// at least, then waits there for command 3 to cast or 4 to return.
void back_swing(FishingFloat* f, PlayState* play) {
    fly(&f->actor.world.pos, &f->flight_velocity, f->flight_accel, &f->flight_left);
    if (!count_down(&f->timer)) return;
    if (f->command == 3)
        float_state_set(f, play, 3);
    else if (f->command == 4)
        float_state_set(f, play, 2);
}

void swing_return(FishingFloat* f, PlayState* play) {
    fly(&f->actor.world.pos, &f->flight_velocity, f->flight_accel, &f->flight_left);
    if (!count_down(&f->timer)) return;
    clear_velocity(f);
    float_state_set(f, play, 0);
}

void cast(FishingFloat* f, PlayState* play) {
    fly(&f->actor.world.pos, &f->flight_velocity, f->flight_accel, &f->flight_left);
    count_down(&f->timer);
    // Contact ends the cast, not the timer, whose answer is dropped. The state runs before
    // water_check() in a step, so the flag seen here dates from an earlier collision check.
    if ((f->actor.bg.flags & (1u << 22)) == 0) return;
    f->splash = 1;
    creature_effect(70, &f->actor.world.pos, 0, play, 3);
    rumble_request_one_kind(50, 1, 0, 1, 15, 0.0f);
    f->sub_state = 4;
    sound_source_se_start(267, &f->actor.world.pos);
    f->bob_mode = 5;
    float_state_set(f, play, 4);
}

// The order of the tests sets their priority: reeling commands, then a nibble, then command 6. A
// nibble that starts during command 6's 12-step count moves to state 6, which sets the count back
// to 12.
void floating(FishingFloat* f, PlayState* play) {
    f->rest_point = f->actor.world.pos;
    f->splash = 0;
    if (reel_commands(f, play)) return;
    // The 40 steps set at the cast run down only here, so a fish can't take the float into state 6
    // until it has lain in the water that long.
    if (f->settle_timer > 0) --f->settle_timer;
    if (f->settle_timer == 0 && f->fish_state == 1) {
        float_state_set(f, play, 6);
        return;
    }
    if (f->command == 6) {
        clear_velocity(f);
        if (count_down(&f->timer)) float_state_set(f, play, 5, 1);
        return;
    }
    const uint32_t kind = attr_under(f);
    // On these attributes the float stops instead of drifting, and the quiet mark makes the next
    // entry to state 5 skip its effect.
    if (kind == 11 || kind == 22) {
        f->actor.speed = 0.0f;
        f->quiet = 1;
        return;
    }
    drift(f, play);
}

void reel_in(FishingFloat* f, PlayState* play) {
    fly(&f->actor.world.pos, &f->flight_velocity, f->flight_accel, &f->flight_left);
    fly(&f->rest_point, &f->rest_velocity, f->rest_accel, &f->rest_flight_left);
    if (!count_down(&f->timer)) return;
    // bitten() sets phase 5 when a catch is on its way to the hand. With any other phase the
    // reel-in was empty, and the fish state is cleared before the rest.
    if (f->phase == 5) {
        float_state_set(f, play, 8);
        return;
    }
    f->fish_state = f->phase = 0;
    float_state_set(f, play, 0);
}

// The bite is tested before command 6, so a bite arriving while the 12-step reel count runs, even
// on its last step, still hooks the fish.
void nibbled(FishingFloat* f, PlayState* play) {
    if (reel_commands(f, play)) return;
    if (f->fish_state == 2) {
        bite_rumble(f);
        float_state_set(f, play, 7);
        return;
    }
    if (f->command == 6) {
        if (count_down(&f->timer)) float_state_set(f, play, 5, 1);
        return;
    }
    drift(f, play);
}

void fight(FishingFloat* f, PlayState* play) {
    Actor& a = f->actor;
    const int32_t size = size_of_hooked(f);
    a.world.angle.y = static_cast<int16_t>(a.world.angle.y + static_cast<int32_t>(kFightTurn[size] * 0.5f));
    a.speed = kFightSpeed[size];
    m_actor_move_by_speed(&a, play);
}

// A fish that leaves state 2 sends the float back to state 4, which forgets the hooked kind. The
// pull timer counts only while command 6 is held; without it the bite rumble repeats on its own
// timer and the count stands still.
void bitten(FishingFloat* f, PlayState* play) {
    if (reel_commands(f, play)) return;
    if (f->fish_state != 2) {
        float_state_set(f, play, 4);
        return;
    }
    if (f->command != 6) {
        if (graph_timer_elapsed(&play->state, &f->bite_rumble_timer, 10.0f)) bite_rumble(f);
        return;
    }
    if (!count_down(&f->timer)) {
        fight(f, play);
        f->rest_point = f->fish_position;
        f->phase = 4;
        // Sub-state 5 doubles as a guard, so the long rumble is requested once per pull and not on
        // each step.
        if (f->sub_state != 5) {
            f->sub_state = 5;
            rumble(kFightRumble[size_of_hooked(f)], 9);
        }
        return;
    }
    // The order matters: state 5 starts the float's own flight, then the second flight takes the
    // rest point from the fish's last position to the hand. Both last 52 steps, and phase 5 makes
    // reel_in() finish in state 8 instead of at rest.
    clear_velocity(f);
    float_state_set(f, play, 5, 3);
    start_flight(f, f->hand_point, 52, 2);
    f->phase = 5;
}

// The float stays pinned to the rod tip and the rest point to the hand while the player decides:
// command 1 ends the catch with phase 8, command 5 goes on to state 9.
void landed(FishingFloat* f, PlayState* play) {
    f->actor.world.pos = f->rod_tip;
    f->rest_point = f->hand_point;
    if (f->command == 1) {
        f->fish_state = 0;
        f->phase = 8;
        float_state_set(f, play, 0);
    } else if (f->command == 5) {
        float_state_set(f, play, 9);
    }
}

void shown(FishingFloat* f, PlayState* play) {
    f->actor.world.pos = f->rod_tip;
    f->rest_point = f->hand_point;
    if (f->command != 1) return;
    f->fish_state = f->phase = 0;
    float_state_set(f, play, 0);
}

// Sub-state 6 means the float is flying home. Until then only the reel commands are polled, so a
// float stopped by command 8 stays put.
void cancelled(FishingFloat* f, PlayState* play) {
    if (f->sub_state != 6) {
        reel_commands(f, play);
        return;
    }
    fly(&f->actor.world.pos, &f->flight_velocity, f->flight_accel, &f->flight_left);
    if (count_down(&f->timer)) float_state_set(f, play, 0);
}

// Indexed by the state number, so the order must match the cases of float_state_set. A new state
// also needs the bounds check in fishing_float_move widened.
constexpr FloatProc kStates[11] = {&rest,    &back_swing, &swing_return, &cast,  &floating, &reel_in,
                                   &nibbled, &bitten,     &landed,       &shown, &cancelled};

// ---- Per-step checks ---------------------------------------------------------------------------------
void water_check(FishingFloat* f) {
    Actor& a = f->actor;
    const uint32_t kind = attr_under(f);
    const float depth = water_under(f) - m_collision_bg_ground_height_at(&a.world.pos);
    float radius = 12.0f, offset = -12.0f;
    if (kind == 11 || kind == 22 || kind == 24) {
        radius = 5.0f;
        offset = depth < 10.0f ? 0.0f : -12.0f;
        if (f->state == 6 && depth < 20.0f) a.world.angle.y = static_cast<int16_t>(a.world.angle.y + 0x8000);
    } else if (kind == 13) {
        radius = 11.0f;
    } else if (f->state == 4 && f->settle_timer != 0) {
        offset = 0.0f;
    } else if (f->state == 4) {
        // Once settled in state 4 on any other attribute, the collision radius grows gradually
        // from its last value toward 40 instead of jumping there.
        math_chase_f32(&f->wall_radius, 40.0f, 0.05f);
        radius = f->wall_radius;
    }
    // Outside the growing case the stored radius follows the one in use, so the next growth starts
    // from there, usually 12.
    if (!(f->state == 4 && f->settle_timer == 0 && kind != 11 && kind != 22 && kind != 24 && kind != 13))
        f->wall_radius = radius;
    Vec3f push{};
    const int16_t first = (f->state == 0 || f->state == 3 || f->state == 5) ? 1 : 0;
    m_collision_bg_check_actor(&push, &a, radius, offset, first, 0, 1);
}

// Sets only the limit and the rate; the actor's move does the moving. The sign of max_fall carries
// the direction, so a target above the float gives a positive limit and lets it rise.
void bob_toward(FishingFloat* f, float target, float allowance, float rate) {
    f->actor.max_fall = target > f->actor.world.pos.y ? allowance : -allowance;
    f->actor.gravity = rate;
}

bool floating_state(const FishingFloat* f) { return f->state == 4 || f->state == 6 || f->state == 7; }

// The cases run from the most specific to the most general, each returning: a fish being pulled
// holds the float 7.5 above the water, a bite drags it 7.5 below, a nibble dips it, and then come
// the cases with no fish.
void bobbing(FishingFloat* f, PlayState* play) {
    Actor& a = f->actor;
    const float w = water_under(f);
    const float y = a.world.pos.y;
    if (f->fish_state == 2 && f->phase == 4) {
        if (y < w + 7.5f)
            bob_toward(f, w + 7.5f, 2.0f, 1.0f);
        else
            bob_toward(f, w + 7.5f, 0.3f, 0.1f);
        return;
    }
    if (f->fish_state == 2) {
        if (y > w - 7.5f)
            bob_toward(f, w - 7.5f, 1.5f, 0.5f);
        else
            bob_toward(f, w - 7.5f, 0.3f, 0.1f);
        return;
    }
    if (f->fish_state == 1) {
        // The nibble is a one-shot mark: it is cleared here, and mode 2 starts a new dip even when
        // the last one is not finished.
        if (f->nibble != 0) {
            f->nibble = 0;
            f->bob_mode = 2;
            creature_effect(69, &a.world.pos, 0, play, 2);
            bite_rumble(f);
        }
        // With water at 100, modes 0 and 2 sink the float until it is below 98.3, mode 3 lifts it
        // back to 100, and mode 4 holds it there until the next nibble.
        if (f->bob_mode == 0 || f->bob_mode == 2) {
            bob_toward(f, w - 1.7f, 0.9f, 1.0f);
            if (y < w - 1.7f) f->bob_mode = 3;
        } else if (f->bob_mode == 3) {
            bob_toward(f, w, 0.9f, 1.0f);
            if (y >= w) f->bob_mode = 4;
        } else {
            bob_toward(f, w, 0.3f, -0.05f);
        }
        return;
    }
    if (floating_state(f)) {
        const int16_t up = creature_upstream(&a);
        // The 16-bit cast wraps the difference to the shorter way round: 0x7000 against 0x9000
        // gives -0x2000, or 45 degrees. More than 90 degrees off turns at the faster 1024.
        const int16_t off = static_cast<int16_t>(up - a.shape_angle.y);
        math_chase_angle(&a.shape_angle.y, up, static_cast<int16_t>(std::abs(off) > 0x4000 ? 1024 : 256));
    }
    if (attr_under(f) == 13) {
        if (y >= w)
            bob_toward(f, w, 3.0f, 3.0f), a.max_fall = -3.0f;
        else if (f->bob_mode == 5)
            bob_toward(f, w, 0.9f, 1.0f);
        else
            bob_toward(f, w, 0.3f, -0.05f);
        if (floating_state(f)) {
            f->phase = 1;
            f->fish_state = 0;
            a.velocity.y = 0.0f;
        }
        return;
    }
    if (f->bob_mode == 5) {
        bob_toward(f, w, 0.9f, 1.0f);
        if (y >= w) {
            creature_effect(69, &a.world.pos, 0, play, 1);
            f->bob_mode = 0;
        }
    } else {
        bob_toward(f, w, 0.3f, -0.05f);
    }
}

// Snapping within one step keeps the channel from overshooting. Red falls from 255 by 26 to 125 in
// five steps, then lands on 100 in the sixth; blue takes seven steps from 255 to 128.
void colour_channel(int32_t* c, int32_t target, int32_t step) {
    if (std::abs(*c - target) <= step)
        *c = target;
    else
        *c += *c < target ? step : -step;
}

void colour_step(FishingFloat* f) {
    const bool under = f->actor.world.pos.y < water_under(f) - 3.0f;
    colour_channel(&f->colour_r, under ? 100 : 255, 26);
    colour_channel(&f->colour_g, under ? 100 : 255, 26);
    colour_channel(&f->colour_b, under ? 128 : 255, 21);
}

int16_t degrees_to_angle(float degrees) { return angle_from_units(degrees * (65536.0f / 360.0f)); }

// The line's matrix turns about x and then z. At rest the line swings with the player's velocity;
// on the back-swing and its return it points from the rest point to the float; in flight, on the
// water and while reeling its x turn eases toward the state's fixed angle.
void line_step(FishingFloat* f) {
    switch (f->state) {
    case 0: {
        const float swing = angle_sin_f32(f->line_swing);
        // A still player leaves the line at 180 degrees. A z velocity of 2 sways it between 170
        // and 190.
        f->line_angle_x = degrees_to_angle(swing * f->player_velocity.z * 5.0f + 180.0f);
        f->line_angle_z = degrees_to_angle(swing * f->player_velocity.x * 5.0f + 180.0f);
        f->line_angle_y = 0;
        break;
    }
    case 1:
    case 2: {
        const Vec3f& p = f->actor.world.pos;
        const Vec3f& r = f->rest_point;
        const float dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
        // Coinciding points give no direction, so the last angles are kept.
        if (dx == 0.0f && dy == 0.0f && dz == 0.0f) break;
        // The turned line (-cos x sin z, cos x cos z, sin x) lies along (dx, dy, dz).
        f->line_angle_x = static_cast<int16_t>(angle_atan2_s16(std::sqrt(dx * dx + dy * dy), dz));
        f->line_angle_z = static_cast<int16_t>(angle_atan2_s16(dy, -dx));
        f->line_angle_y = 0;
        break;
    }
    case 3: math_ease_angle(&f->line_angle_x, 0x4000, 0.05f, 0x800, 0x10); break;
    case 4:
    case 6:
    case 7: math_ease_angle(&f->line_angle_x, 0, 0.025f, 0x800, 0x10); break;
    case 5:
    case 10: math_ease_angle(&f->line_angle_x, static_cast<int16_t>(0xC000), 0.05f, 0x800, 0x10); break;
    default: break;
    }
}

bool rod_is_2203() { return m_player_tool_equipped_item() == 0x2203; }

} // namespace

const ActorProfile fishing_float_profile = {kFloatProfile,
                                            kPartObjects,
                                            0x10,
                                            static_cast<int16_t>(0x8012),
                                            48,
                                            sizeof(FishingFloat),
                                            &fishing_float_ct,
                                            &fishing_float_dt,
                                            &fishing_float_move,
                                            nullptr,
                                            nullptr};

// Indexed by the hooked kind. Kinds 39 and 40 share an item, 41 to 43 lie outside the 0x23xx run,
// and 44 repeats the item of kind 22.
const uint16_t float_item_of_kind[45] = {
    0x2300, 0x2301, 0x2302, 0x2303, 0x2304, 0x2305, 0x2306, 0x2307, 0x2308, 0x2309, 0x230a, 0x230b,
    0x230c, 0x230d, 0x230e, 0x230f, 0x2310, 0x2311, 0x2312, 0x2313, 0x2314, 0x2315, 0x2316, 0x2317,
    0x2318, 0x2319, 0x231a, 0x231b, 0x231c, 0x231d, 0x231e, 0x231f, 0x2320, 0x2321, 0x2322, 0x2323,
    0x2324, 0x2325, 0x2326, 0x2327, 0x2327, 0x250e, 0x250f, 0x2510, 0x2316,
};

uint16_t float_hooked_item(FishingFloat* f) {
    const int32_t k = f->hooked_kind;
    return k < 0 || k > 44 ? 0 : float_item_of_kind[k];
}

// Does the entry work of a state and stores its number last. Timers, phase and sub-state set here
// are what the state procedures and float_player_stage rely on, so changing state by assignment
// skips them.
void float_state_set(FishingFloat* f, PlayState* play, int32_t state, int32_t splash_variant) {
    Actor& a = f->actor;
    switch (state) {
    case 0:
        a.velocity.y = 0.0f;
        f->timer = 4;
        f->sub_state = 1;
        break;
    case 1: {
        f->timer = 32;
        const int16_t facing = player_facing(play);
        // Subtracting the facing vector puts the point 30 units behind: facing 0 gives z - 30,
        // reached at 1.5 units per step.
        const Vec3f behind = {a.world.pos.x - 30.0f * angle_sin_f32(facing), a.world.pos.y,
                              a.world.pos.z - 30.0f * angle_cos_f32(facing)};
        start_flight(f, behind, 20, 0);
        f->sub_state = 2;
        break;
    }
    case 2:
        f->timer = 14;
        start_flight(f, f->rest_point, 14, 0);
        f->sub_state = 1;
        break;
    case 3:
        f->timer = 50;
        f->settle_timer = 40;
        start_flight(f, f->cast_target, 50, 1);
        f->sub_state = 3;
        break;
    case 4:
        f->timer = 12;
        f->phase = 1;
        f->hooked_kind = -1;
        f->hooked_fish = nullptr;
        break;
    case 5:
        // Taken before the flight moves the float, so it keeps the place where the reel-in began.
        play->submenu.release_position = a.world.pos;
        f->timer = 52;
        start_flight(f, f->rod_tip, 52, 1);
        f->sub_state = 6;
        if (f->quiet != 0)
            f->quiet = 0;
        else
            creature_effect(70, &a.world.pos, 0, play, splash_variant);
        sound_source_se_start(268, &a.world.pos);
        break;
    case 6:
        clear_velocity(f);
        drift(f, play);
        f->timer = 12;
        f->phase = 2;
        break;
    case 7: {
        clear_velocity(f);
        creature_effect(70, &a.world.pos, 0, play, 0);
        const int32_t k = f->hooked_kind;
        // Kinds 41 to 43 take a fixed 26 steps whatever their size class. Other kinds use twice
        // the table value, so size 3 takes 39 * 2 = 78.
        f->timer = static_cast<int16_t>(k >= 41 && k <= 43 ? 26 : kPullFrames[size_of_hooked(f)] * 2);
        f->phase = 3;
        break;
    }
    case 8:
        f->timer = 20;
        f->phase = 6;
        f->sub_state = 7;
        break;
    case 9: f->phase = 7; break;
    default: break;
    }
    f->state = static_cast<int16_t>(state);
}

// Starts in state 0 with no fish. The item lookup is stored as a procedure pointer, which
// float_player_fish_item calls.
void fishing_float_ct(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<FishingFloat*>(actor);
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 4.5f, 8.5f);
    collider_pipe_ct(play, &f->collider);
    collider_pipe_set(play, &f->collider, actor, &kColliderData);
    collider_pipe_set_dims(&actor->collision, &kStatusData);
    actor->max_fall = -20.0f;
    actor->speed = 0.0f;
    actor->gravity = 1.2f;
    mtxf_identity(&f->line_matrix);
    actor->world.pos = f->rod_tip;
    actor->scale = {0.01f, 0.01f, 0.01f};
    f->hooked_item_proc = &float_hooked_item;
    f->hooked_fish = nullptr;
    f->state = 0;
    f->timer = 2;
    f->settle_timer = 0;
    f->fish_state = 0;
    f->phase = 0;
    f->hooked_kind = -1;
    f->colour_r = f->colour_g = f->colour_b = 255;
    f->sub_state = 1;
    f->wall_radius = 12.0f;
}

void fishing_float_dt(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<FishingFloat*>(actor);
    collider_pipe_dt(play, &f->collider);
}

void fishing_float_move(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<FishingFloat*>(actor);
    if (f->command != 0) {
        const int16_t facing = player_facing(play);
        const float s = angle_sin_f32(facing), c = angle_cos_f32(facing);
        // Moves the tip 3 forward, 7 sideways and 6 up relative to the player's facing; facing 0
        // adds 7 to x and 3 to z. The offset is added in place, so it counts on a new rod tip
        // being handed over before each move.
        f->rod_tip.x += 3.0f * s + 7.0f * c;
        f->rod_tip.y += 6.0f;
        f->rod_tip.z += 3.0f * c - 7.0f * s;
    }
    // The float is simulated in whole steps of 1/60 second, however long the frame was; a frame
    // may run none or several.
    const int32_t n = graph_frame_steps(&play->state, &f->step_accumulator);
    GraphContext* graph = play->state.graph;
    const double seconds = graph->frame_seconds, factor = graph->frame_factor;
    // The frame timing is replaced during the steps so that helpers reading it see exactly one
    // step, and it must be restored afterwards for whatever else uses the graph.
    graph->frame_seconds = 1.0 / 60.0;
    graph->frame_factor = 1.0;
    for (int32_t i = 0; i < n && f->command != 0; ++i) {
        ++f->steps_done;
        // A state outside 0 to 10 runs as the rest. The checks after it need the position the
        // state has just set, and the line comes last because it points at the final one.
        kStates[f->state >= 0 && f->state <= 10 ? f->state : 0](f, play);
        water_check(f);
        bobbing(f, play);
        colour_step(f);
        line_step(f);
    }
    graph->frame_seconds = seconds;
    graph->frame_factor = factor;
    // With no step this frame, the states that hold the float at the rod would lag behind a moving
    // tip, so the points are pinned here as well.
    if (n == 0 && f->command != 0 && (f->state == 0 || f->state == 8 || f->state == 9)) {
        actor->world.pos = f->rod_tip;
        f->rest_point = f->state == 0 ? f->rod_tip : f->hand_point;
        water_check(f);
    }
    // Command 0 means no float is out: it is neither drawn nor entered in the collision list.
    if (f->command != 0) {
        actor->draw = &fishing_float_draw;
        collider_pipe_set_center(actor, &f->collider);
        collider_check_list_add(play, &play->collision_check, &f->collider.head);
    } else {
        actor->draw = nullptr;
    }
}

const GfxCommand* float_models[2] = {};
const GfxCommand* float_line_model = nullptr;

void fishing_float_draw(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<FishingFloat*>(actor);
    if (f->command == 0) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListOpaque);
    // The line is drawn unscaled with its own turn, and that matrix is kept in line_matrix. The
    // float then starts again from its position, so the line's rotation does not reach it.
    mtxstk_translate(actor->world.pos.x, actor->world.pos.y, actor->world.pos.z, 0);
    mtxstk_rotate_zyx(f->line_angle_x, f->line_angle_y, f->line_angle_z, kMtxCompose);
    mtxstk_store(&f->line_matrix);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    if (float_line_model != nullptr)
        gfx_list_append(list, kGfxCallList, gfx_addr32(float_line_model), float_line_model);
    mtxstk_translate(actor->world.pos.x, actor->world.pos.y, actor->world.pos.z, 0);
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    // Packed as red, green, blue and a full alpha: the fully sunk colour 100, 100, 128 becomes
    // 0x646480FF.
    const uint32_t colour = static_cast<uint32_t>(f->colour_r) << 24 | static_cast<uint32_t>(f->colour_g) << 16 |
                            static_cast<uint32_t>(f->colour_b) << 8 | 255u;
    gfx_list_append(list, kGfxPrimColour, colour, nullptr);
    const GfxCommand* model = float_models[rod_is_2203() ? 1 : 0];
    if (model != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
}

// ---- The player's side -----------------------------------------------------------------------------
namespace {
// Checks the profile as well as null, so the player's calls below do nothing, or answer with a
// none value, when the actor handed in is not a float.
FishingFloat* float_of(Actor* actor) {
    return actor != nullptr && actor->profile_id == kFloatProfile ? reinterpret_cast<FishingFloat*>(actor) : nullptr;
}
} // namespace

void float_player_set_command(Actor* actor, int32_t command) {
    if (FishingFloat* f = float_of(actor)) f->command = command;
}

// Answers 0 without a float, 1 at rest or returning from the back-swing, 2 on the back-swing, 3 in
// the cast, 4 in the water, 5 while pulling a fish, 6 while reeling in and 7 with a catch landed.
int32_t float_player_stage(Actor* actor) {
    FishingFloat* f = float_of(actor);
    return f != nullptr ? f->sub_state : 0;
}

void float_player_set(Actor* actor, int32_t kind, const float* v) {
    FishingFloat* f = float_of(actor);
    if (f == nullptr || v == nullptr) return;
    // The turn and the fade are single values, so nothing past v[0] is read for them.
    const Vec3f point = {v[0], kind == kFloatTurn || kind == kFloatFade ? 0.0f : v[1],
                         kind == kFloatTurn || kind == kFloatFade ? 0.0f : v[2]};
    switch (kind) {
    case kFloatPosition: f->grip_point = point; break;
    case kFloatSecondPoint: f->hand_point = point; break;
    case kFloatVelocity: f->player_velocity = point; break;
    case kFloatTurn: f->line_turn = v[0]; break;
    case kFloatLinePoint: f->rod_tip = point; break;
    // The player hands the catch's scale itself; the fish reads it back divided by 100.
    case kFloatScale: f->hooked_scale = v[0] * 100.0f; break;
    case kFloatTarget: f->cast_target = point; break;
    case kFloatFade: f->fade = v[0]; break;
    default: break;
    }
}

// -1 stands both for no float and for no fish, since state 4 resets the hooked kind to -1.
int32_t float_player_fish_kind(Actor* actor) {
    FishingFloat* f = float_of(actor);
    return f != nullptr ? f->hooked_kind : -1;
}

uint16_t float_player_fish_item(Actor* actor) {
    FishingFloat* f = float_of(actor);
    return f != nullptr && f->hooked_item_proc != nullptr ? f->hooked_item_proc(f) : 0;
}

Actor* float_player_fish_actor(Actor* actor) {
    FishingFloat* f = float_of(actor);
    return f != nullptr ? f->hooked_fish : nullptr;
}

void fishing_float_data_tables(void) {
    data_table("float_models", "ref:GfxCommand", float_models);
    data_table("float_line_model", "ref:GfxCommand", float_line_model);
}
