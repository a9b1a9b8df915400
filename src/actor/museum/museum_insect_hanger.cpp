/*
 * Animates and draws four museum insects: a bagworm and a spider on threads, a bee on a flower
 * head and a mosquito that can bite the player. They share the ExhibitInsect record, whose general
 * fields such as work, value_a, accel and vel mean something different for each group. For the
 * hangers and the bee, move calls the state function in proc, which sets targets and may pick the
 * next state, then eases angles towards them. The mosquito keeps its state in work[2] instead.
 * Draw uses what the last move left behind, so init and move must run first.
 */
#include "actor/creature/ac_ins_lib.h"
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

// ---- Hangers (35 the bagworm, 37 the spider) ----------------------------------------------------

enum : uint16_t { kMoving = 0x2, kAtTop = 0x4, kAtBottom = 0x8, kSpurt = 0x10 };

constexpr Vec3f kBagwormAnchor = {135, 64, 474};
constexpr Vec3f kSpiderAnchor = {330, 64.5f, 229};
// Body scales that breathe steps through from index 6 down to 0. X and Y go opposite ways around
// 0.01, so the body widens as it shortens, and index 0 brings both back to the resting scale.
constexpr float kBreathX[7] = {0.01f, 0.00875f, 0.01125f, 0.00875f, 0.01125f, 0.00875f, 0.01125f};
constexpr float kBreathY[7] = {0.01f, 0.01125f, 0.00875f, 0.01125f, 0.00875f, 0.01125f, 0.00875f};

void hanger_rest(ExhibitInsect* r, PlayState* play);
void hanger_crawl(ExhibitInsect* r, PlayState* play);
void hanger_climb(ExhibitInsect* r, PlayState* play);
void hanger_drop(ExhibitInsect* r, PlayState* play);
void hanger_hide(ExhibitInsect* r, PlayState* play);

bool spider(const ExhibitInsect* r) { return r->kind == 37; }

void enter_rest(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(40 + insect_random(360.0f));
    r->proc = &hanger_rest;
}

void enter_climb(ExhibitInsect* r) {
    r->speed = 0.165f;
    // accel.x is a one-off push: swing builds the sway up to it and then clears it, so setting it
    // once is enough.
    r->accel.x = spider(r) ? 10.0f : 30.0f;
    // Takes the present twist angle as the direction of the sway, so the push acts along the way
    // the body faces at this moment.
    r->work[7] = r->work[4];
    r->timer = static_cast<int16_t>(50 + insect_random(20.0f));
    r->proc = &hanger_climb;
}

void enter_drop(ExhibitInsect* r) {
    if (spider(r)) {
        r->work[7] = 0x4000;
        r->accel.x = 60.0f;
    } else {
        r->work[7] = r->work[4];
    }
    // value_c decides how long the drop lasts, while speed decides how far it falls on each call;
    // hanger_drop eases both to zero.
    r->value_c = 1.8f;
    r->work[9] = 0;
    r->speed = 4.0f;
    r->proc = &hanger_drop;
}

// Starting from 80, a step of 0.45 passes 64 on the 36th call (80 - 16.2 = 63.8). That fits within
// a timer of 40, so a descent from the top ends at the bottom and not by running out of time.
void descend(ExhibitInsect* r) {
    r->speed = -0.45f;
    r->timer = static_cast<int16_t>(40 + insect_random(20.0f));
    r->flags = static_cast<uint16_t>((r->flags & ~(kAtTop | kAtBottom)) | kMoving);
}

void hanger_rest(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    // The state ends when the timer drops below zero, so a timer of 40 lasts 41 calls.
    if (r->timer >= 0) return;
    if (random_float01() < 0.5f) {
        // The expired timer is handed on as it is, so with kMoving clear the crawl chooses an
        // action on its very next call.
        r->proc = &hanger_crawl;
    } else {
        r->timer = static_cast<int16_t>(40 + insect_random(360.0f));
    }
}

// Works in two phases that share the timer: with kMoving set it changes height, and with kMoving
// clear it waits and then chooses. Setting kMoving clears both end flags, and reaching an end
// clears kMoving.
void hanger_crawl(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->flags & kMoving) {
        if (r->speed < 0.0f) {
            r->pos.y += r->speed;
            if (r->pos.y < 64.0f) {
                r->flags = static_cast<uint16_t>((r->flags & ~kMoving) | kAtBottom);
                r->timer = static_cast<int16_t>(40 + insect_random(360.0f));
                return;
            }
        } else {
            // The upward crawl goes in spurts: kSpurt flips every 12 calls, so a full spurt of 12
            // steps at 0.165 lifts the insect about 2 units before it holds still for the next 12.
            if (r->timer % 12 == 0) r->flags ^= kSpurt;
            if (r->flags & kSpurt) r->pos.y += r->speed;
            if (r->pos.y > 80.0f) {
                r->pos.y = 80.0f;
                // No new timer is drawn here; what remains of the moving time becomes the wait at
                // the top.
                r->flags = static_cast<uint16_t>((r->flags & ~kMoving) | kAtTop);
                return;
            }
        }
        // Time ran out between the two ends. No end flag is set, so the next call chooses among
        // all the mid-height actions.
        if (r->timer < 0) r->flags &= ~kMoving;
        return;
    }
    if (r->timer >= 0) return;
    if (r->flags & kAtTop) {
        if (random_float01() < 0.5f)
            enter_drop(r);
        else
            descend(r);
        return;
    }
    // From the bottom the only way is up. At mid-height this branch is taken half the time;
    // otherwise the insect rests (15% overall) or descends (35%).
    if ((r->flags & kAtBottom) || random_float01() < 0.5f) {
        if (random_float01() < (spider(r) ? 0.1f : 0.4f)) {
            enter_climb(r);
            return;
        }
        r->speed = 0.165f;
        r->work[7] = r->work[4];
        r->timer = static_cast<int16_t>(50 + insect_random(20.0f));
        // Adds to a push that may still be building, where enter_climb replaces it.
        r->accel.x += spider(r) ? 5.0f : 40.0f;
        r->flags = static_cast<uint16_t>((r->flags & ~(kAtTop | kAtBottom)) | kMoving | kSpurt);
        return;
    }
    if (random_float01() < 0.3f)
        enter_rest(r);
    else
        descend(r);
}

void hanger_climb(ExhibitInsect* r, PlayState*) {
    r->pos.y += r->speed;
    if (r->pos.y > 80.0f) {
        r->pos.y = 80.0f;
        // Only the bagworm may let go at the top; the spider settles into rest there.
        if (!spider(r) && random_float01() < 0.5f)
            enter_drop(r);
        else
            enter_rest(r);
        return;
    }
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer >= 0) return;
    r->work[7] = r->work[4];
    if (spider(r)) {
        r->speed = 0.165f;
        r->timer = static_cast<int16_t>(50 + insect_random(20.0f));
        return;
    }
    r->accel.x = 30.0f;
    // The bagworm climbs in pulls: speed switches between 0.165 and 0 each time the timer runs
    // out, with a fresh push at each switch. The spider above keeps climbing without a pause.
    if (r->speed > 0.0f) {
        r->speed = 0.0f;
        r->timer = 10;
    } else {
        r->speed = 0.165f;
        r->timer = static_cast<int16_t>(50 + insect_random(20.0f));
    }
}

void hanger_drop(ExhibitInsect* r, PlayState*) {
    math_ease_f32(&r->speed, 0.0f, 0.1339746f, 1.5f, 0.05f);
    math_ease_f32(&r->value_c, 0.0f, 0.29289323f, 0.04f, 0.005f);
    // The exact comparison relies on the easing landing on its target; any remainder would keep
    // the insect in this state.
    if (r->value_c == 0.0f) {
        r->accel.x = spider(r) ? 40.0f : 30.0f;
        enter_rest(r);
    } else {
        r->pos.y -= r->speed;
        if (!spider(r)) {
            // Holds the sway at zero during the bagworm's fall, so it comes down straight and
            // starts swaying from the push given at landing. The spider keeps the push from
            // enter_drop and sways as it falls.
            r->accel.x = r->value_b = 0.0f;
            r->work[9] = static_cast<int16_t>(r->work[9] + static_cast<int32_t>(25.0f * kInsectDegree));
        }
    }
    // Adds a vertical bounce that fades with value_c. On the call that ends the drop value_c is
    // zero, so nothing is added.
    if (!spider(r)) r->pos.y += r->value_c * angle_sin_f32(r->work[9]);
    // A drop may reach 54, lower than the 64 where crawling stops. A spider hidden at 100 is
    // brought to 80 by this clamp on its first call.
    r->pos.y = std::fmin(std::fmax(r->pos.y, 54.0f), 80.0f);
}

void hanger_hide(ExhibitInsect* r, PlayState*) {
    r->speed = 0.165f;
    r->pos.y = std::fmin(r->pos.y + r->speed, 100.0f);
}

// The thread hangs from height 90. A spider hidden at 100 would give -10, so the floor of 1 keeps
// the divisions in swing and twist valid.
float thread_length(const ExhibitInsect* r) { return std::fmax(1.0f, 90.0f - r->pos.y); }

void swing(ExhibitInsect* r) {
    const bool pushed = r->accel.x != 0.0f;
    // Builds up quickly while a push is pending and dies away slowly afterwards.
    math_ease_f32(&r->value_b, r->accel.x, pushed ? 0.4522774f : 0.16334f, pushed ? 0.75f : 0.25f, 0.05f);
    // Once the sway has reached the push, clearing it makes zero the next target, which starts the
    // decay.
    if (r->value_b == r->accel.x) r->accel.x = 0.0f;
    math_ease_angle(&r->work[6], r->work[7], 0.119888246f, 227, 0);
    r->value_a = thread_length(r);
    // A nonzero register overrides the default in hundredths, so 20 gives 0.2; zero keeps the
    // default. The rate below works the same way.
    const float size = insect_reg(2896) != 0 ? insect_reg(2896) * 0.01f : 0.2f;
    const float rate = insect_reg(2897) != 0 ? insect_reg(2897) * 0.01f : 1.0f;
    // A short thread or a strong sway swings faster. At height 64 the thread is 26 long, so with
    // the default rate the phase advances 35 / 26 * 0.9, about 1.2 degrees at rest, and 2.25
    // degrees when value_b is 30.
    r->work[0] = static_cast<int16_t>(
        r->work[0] + static_cast<int32_t>((r->value_b + 35.0f) / r->value_a * 1.8f * 0.5f * rate * kInsectDegree));
    // value_b counts in degrees before size is applied: 30 with the default 0.2 gives a tilt of up
    // to 6 degrees.
    const auto swing_size = static_cast<int32_t>(r->value_b * size * kInsectDegree);
    r->rot.x = static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(r->work[0]) * static_cast<float>(swing_size)));
}

void twist(ExhibitInsect* r) {
    r->value_a = thread_length(r);
    r->work[1] =
        static_cast<int16_t>(r->work[1] + static_cast<int32_t>(35.0f / r->value_a * 1.2f * 0.5f * kInsectDegree));
    // 5461 is 30 degrees where 65536 is a full turn, so the body turns up to 30 degrees either
    // way.
    r->work[4] = static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(r->work[1]) * 5461.0f));
}

void breathe(ExhibitInsect* r) {
    const int16_t before = r->work[5];
    r->work[5] = static_cast<int16_t>(r->work[5] - 1);
    // When this second countdown runs out it is drawn again and breathing skips one call, leaving
    // its progress untouched.
    if (before < 1) {
        r->work[5] = static_cast<int16_t>(40 + insect_random(360.0f));
        return;
    }
    // Serves as both a wait and a table index: above 6 it counts down idle calls, and from 6 to 0
    // it selects the breath entry.
    int16_t& n = r->work[3];
    if (n > 6) {
        n--;
        return;
    }
    if (n < 0) return;
    // Both axes are chased on every call, and the index moves on only when both have arrived.
    const bool x = math_chase_f32(&r->vel.x, kBreathX[n], 0.001125f) != 0;
    const bool y = math_chase_f32(&r->vel.y, kBreathY[n], 0.001125f) != 0;
    if (!(x && y)) return;
    // Halfway through a breath the body may change its drawn frame. From the second frame it
    // returns with 80% chance; from the first it changes with 60% chance.
    if (n == 3) {
        if (r->work[8])
            r->work[8] = random_float01() < 0.8f ? 0 : 1;
        else
            r->work[8] = random_float01() < 0.6f ? 1 : 0;
    }
    n--;
    // The finished breath gives the thread a small push and starts a new wait. Drawing it here
    // keeps the index from staying negative, which the check above would treat as stopped for
    // good.
    if (n < 0) {
        r->work[7] = r->work[4];
        r->accel.x += 25.0f;
        n = static_cast<int16_t>(307 + insect_random(300.0f));
    }
}

void hanger_scare(ExhibitInsect* r, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    const float d = vec3_distance(&player->world.pos, &r->pos);
    if (spider(r)) {
        // Between 100 and 200 the current state is kept, so a player standing near one limit does
        // not make the spider flip back and forth.
        if (d > 200.0f)
            r->proc = &hanger_hide;
        else if (d < 100.0f && r->proc == &hanger_hide)
            enter_drop(r);
        return;
    }
    if (r->proc == &hanger_climb || r->proc == &hanger_drop) return;
    if (d < 75.0f && player->speed > 6.0f) {
        // Climbing needs both the 80% chance and a rest that is nearly over. Otherwise the rest
        // restarts with a timer from 40 up, so a player who keeps running nearby tends to hold it
        // still.
        if (random_float01() > 0.2f && r->timer < 30)
            enter_climb(r);
        else
            enter_rest(r);
    }
}

// The body's and the thread's common transforms up to the twist.
void hanger_frame(const ExhibitInsect* r) {
    // Moves to the top of the thread, so that the tilt pivots there and not at the body.
    mtxstk_translate(r->pos.x, r->pos.y + r->value_a, r->pos.z, 0);
    mtxstk_rotate_zyx(0, r->work[6], 0, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    // Undoes the turn made before the tilt. The pair only selects the direction of the sway and
    // leaves the body's own facing to work[4].
    mtxstk_rotate_zyx(0, static_cast<int16_t>(-r->work[6]), 0, kMtxCompose);
    mtxstk_translate(0, -r->value_a, 0, kMtxCompose);
    mtxstk_rotate_zyx(0, r->work[4], 0, kMtxCompose);
}

// ---- The bee (8) on its flower head -----------------------------------------------------------

constexpr Vec3f kFlowerHead = {165.5f, 78.5f, 482.5f};
constexpr float kBuzz[7] = {1.0f, 0.85f, 1.15f, 0.85f, 1.15f, 0.85f, 1.15f};
// About -10 degrees of pitch, with 65536 as a full turn.
constexpr int16_t kFlick = -1820;

void bee_still(ExhibitInsect* r, PlayState* play);
void bee_walk(ExhibitInsect* r, PlayState* play);
void bee_flick(ExhibitInsect* r, PlayState* play);

void enter_bee_still(ExhibitInsect* r) {
    const int32_t t = 40 + insect_random(120.0f);
    // Outside the exhibit window the wait is ten times longer, so a draw of 40 becomes 400.
    r->timer = static_cast<int16_t>(r->awake ? t : t * 10);
    r->proc = &bee_still;
}
void enter_bee_walk(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(360 + insect_random(720.0f));
    r->proc = &bee_walk;
}
void enter_bee_flick(ExhibitInsect* r) {
    r->timer = 0;
    r->work[5] = 0;
    r->proc = &bee_flick;
}
void bee_still_or_flick(ExhibitInsect* r) {
    if (random_float01() < 0.5f)
        enter_bee_still(r);
    else
        enter_bee_flick(r);
}

void bee_still(ExhibitInsect* r, PlayState*) {
    // The pitch has reached its target, so the flick is over: the bee levels out and stops
    // gliding.
    if (r->work[0] == r->work[1]) {
        r->work[1] = 0;
        r->value_a = 0.0f;
    }
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer >= 0) return;
    if (random_float01() < 0.1f) {
        if (random_float01() < 0.5f)
            enter_bee_walk(r);
        else
            enter_bee_flick(r);
        return;
    }
    r->work[1] = kFlick;
    r->work[2] = insect_heading_near(r->work[2], 15.0f);
    enter_bee_still(r);
}

void bee_walk(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        if (random_float01() < 0.8f) {
            bee_still_or_flick(r);
            return;
        }
        r->timer = static_cast<int16_t>(360 + insect_random(720.0f));
    }
    if (r->work[0] != r->work[1]) return; // a flick under way
    r->work[1] = kFlick;
    const int32_t turn = static_cast<int32_t>((10.0f + random_float01() * 30.0f) * kInsectDegree);
    r->work[2] = static_cast<int16_t>(r->work[2] + (random_float01() < 0.5f ? turn : -turn));
    r->value_a = 1.0f;
    constexpr float kUnitsPerRadian = 32768.0f / 3.14159265f;
    // The sideways part of a half-unit step becomes an angle on a circle of radius 15, the same
    // radius bee_draw pivots on. A full sideways step is 0.5 / 15 radians, or about 347 angle
    // units.
    r->work[3] = static_cast<int16_t>(r->work[3] -
                                      static_cast<int32_t>(angle_sin_f32(r->work[2]) * 0.5f / 15.0f * kUnitsPerRadian));
    r->accel.y += angle_cos_f32(r->work[2]) * 0.5f;
    // At each edge of the flower head the target is pinned and the heading turned back inward. The
    // limits are 10 units along the head and 5461, or 30 degrees, around it.
    if (r->accel.y > 10.0f) {
        r->accel.y = 10.0f;
        r->work[2] = insect_heading_near(0x8000, 30.0f);
    } else if (r->accel.y < -10.0f) {
        r->accel.y = -10.0f;
        r->work[2] = insect_heading_near(0, 30.0f);
    }
    if (r->work[3] > 5461) {
        r->work[3] = 5461;
        r->work[2] = insect_heading_near(0x4000, 30.0f);
    } else if (r->work[3] < -5461) {
        r->work[3] = -5461;
        r->work[2] = insect_heading_near(0xC000, 30.0f);
    }
}

void bee_flick(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer >= 0) return;
    // The limit is drawn again at each check: a draw of 3 gives 22, and the state then ends if the
    // count is 23 or more.
    if (r->work[5] > 16 + 2 * insect_random(10.0f)) {
        enter_bee_still(r);
        return;
    }
    r->work[1] = kFlick;
    r->timer = 10;
    r->work[5] = static_cast<int16_t>(r->work[5] + 1);
}

// ---- The mosquito (39) ------------------------------------------------------------------------

enum : int16_t { kRoaming = 0, kChasing = 1, kBitten = 2 };

int32_t mosquito_timer() { return 600 + insect_random(1200.0f); }

} // namespace

// ---- Hangers ------------------------------------------------------------------------------------

void hanger_init(ExhibitInsect* r, PlayState*) {
    r->pos = spider(r) ? kSpiderAnchor : kBagwormAnchor;
    r->value_b = r->accel.x = 0.0f;
    // For the hangers vel is the scale of the body, not a velocity; breathe changes x and y for
    // the bagworm only.
    r->vel = {0.01f, 0.01f, 0.01f};
    r->rot = {0, 0, 0};
    r->timer = static_cast<int16_t>(40 + insect_random(360.0f));
    r->work[1] = insect_random_angle();
    r->work[3] = static_cast<int16_t>(307 + insect_random(300.0f));
    r->work[5] = static_cast<int16_t>(40 + insect_random(360.0f));
    if (spider(r))
        r->proc = &hanger_hide;
    else
        enter_rest(r);
}

void hanger_move(ExhibitInsect* r, PlayState* play) {
    // Runs first because it may replace proc, and the new state then acts in this same call. swing
    // follows the state so that a push set there takes effect at once.
    hanger_scare(r, play);
    r->proc(r, play);
    swing(r);
    if (!(spider(r) && r->proc == &hanger_hide)) twist(r);
    if (!spider(r)) breathe(r);
}

void hanger_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    const bool switched = r->work[8] != 0;
    mtxstk_push();
    hanger_frame(r);
    mtxstk_translate(0, 0, -2.5f, kMtxCompose);
    mtxstk_rotate_zyx(static_cast<int16_t>(0xC000), static_cast<int16_t>(0x8000), 0, kMtxCompose);
    mtxstk_scale(r->vel.x, r->vel.y, r->vel.z, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    // Frames 0 and 1 are the two bodies, with the spider always using 1; frame 2, drawn below, is
    // the thread.
    insect_draw_frame(play, kListOpaque, r->kind, spider(r) || switched ? 1 : 0);
    mtxstk_pop();
    mtxstk_push();
    hanger_frame(r);
    if (spider(r)) {
        mtxstk_translate(0, 6.5f, 0, kMtxCompose);
        mtxstk_scale(2.0f, r->value_a / 15.5f, 1.0f, kMtxCompose);
        mtxstk_translate(0, -8.7f, 1.0f, kMtxCompose);
    } else {
        mtxstk_translate(0, switched ? 7.5f : 5.0f, 0, kMtxCompose);
        // Stretches the thread model with the length, one scale unit for every 16 units of thread.
        // The offset above changes with the body frame.
        mtxstk_scale(1.5f, r->value_a * 0.0625f, 1.0f, kMtxCompose);
        mtxstk_translate(0.31f, -8.7f, -2.5f, kMtxCompose);
    }
    mtxstk_rotate_zyx(static_cast<int16_t>(0xC000), static_cast<int16_t>(0x8000), 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 2);
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}

// ---- The bee --------------------------------------------------------------------------------------

void bee_init(ExhibitInsect* r, PlayState*) {
    // The bee's pos is an offset on the flower head, not a place in the world, and accel is the
    // target that pos moves towards.
    r->pos = r->accel = {0, 0, 0};
    r->rot = {0, 0, 0};
    r->work[3] = 0;
    r->value_b = 1.0f;
    r->work[4] = static_cast<int16_t>(307 + insect_random(300.0f));
    enter_bee_still(r);
}

void bee_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    if (insect_exhibit_chase_table(&r->work[4], &r->value_b, 0.115f, kBuzz))
        r->work[4] = static_cast<int16_t>(187 + insect_random(180.0f));
    // The state sets targets only; the easing below moves the drawn values towards them, so a
    // change of state never makes the bee jump.
    r->proc(r, play);
    math_ease_angle(&r->work[0], r->work[1], 0.3312597f, 182, 45);
    math_ease_angle(&r->rot.z, r->work[2], 0.119888246f, 227, 0);
    math_ease_angle(&r->rot.y, r->work[3], 0.119888246f, 136, 0);
    math_ease_f32_simple(&r->speed, r->value_a, 0.051316738f, 0.25f);
    vec3_step_toward(&r->pos, &r->accel, r->speed);
}

void bee_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(kFlowerHead.x, kFlowerHead.y, kFlowerHead.z, 0);
    mtxstk_rotate_zyx(-3640, 0, 0, kMtxCompose);
    mtxstk_translate(0, r->pos.y, 0, kMtxCompose);
    // Shifting by 15 before and after the turn makes the bee go round the curve of the head
    // instead of spinning on the spot.
    mtxstk_translate(0, 0, -15.0f, kMtxCompose);
    mtxstk_rotate_zyx(0, r->rot.y, 0, kMtxCompose);
    mtxstk_translate(0, 0, 15.0f, kMtxCompose);
    mtxstk_rotate_zyx(0, 0, r->rot.z, kMtxCompose);
    mtxstk_rotate_zyx(r->work[0], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(0x4000, 0, static_cast<int16_t>(0x8000), kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    insect_draw_env_colour(play, kListTranslucent, 0xFFFFFFFFu);
    // Only the translucent part is stretched by the buzz, so this scale comes after the body has
    // been drawn.
    mtxstk_scale(r->value_b, 1.0f, 1.0f, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_frame(play, kListTranslucent, r->kind, 1);
    mtxstk_pop();
}

// ---- The mosquito -------------------------------------------------------------------------------

void mosquito_init(ExhibitInsect* r, PlayState*) {
    // The phase is drawn first because the starting height uses it, matching the height
    // mosquito_move works out later.
    r->work[1] = insect_random_angle();
    r->pos = {280.0f + random_float_centered() * 280.0f, 80.0f + 10.0f * angle_sin_f32(r->work[1]),
              320.0f + random_float_centered() * 240.0f};
    r->value_a = 80.0f;
    r->vel = r->accel = {0, 0, 0};
    r->speed = 0.7f;
    r->frame = 1.0f;
    r->frame_speed = 0.5f;
    r->work[0] = insect_random_angle();
    r->rot.y = insect_random_angle();
    r->work[2] = kRoaming;
    r->timer = static_cast<int16_t>(mosquito_timer());
}

void mosquito_move(ExhibitInsect* r, PlayState* play) {
    Vec3f player{};
    const bool have_player = insect_player_pos(play, &player);
    // Without a player the distance is huge and the direction is the current heading, so every
    // range test fails and the turns below change nothing.
    const float d = have_player ? vec3_distance_xz(&player, &r->pos) : 1.0e9f;
    const int16_t to_player = have_player ? vec3_angle_y_to(&r->pos, &player) : r->work[0];
    r->timer = static_cast<int16_t>(r->timer - 1);
    math_ease_angle(&r->rot.y, r->work[0], 0.054258406f, 91, 45);
    // Outside this inner area the mosquito turns towards the player, though the state below can
    // still replace the heading in the same call.
    if (r->pos.x < 60.0f || r->pos.x > 340.0f || r->pos.z < 60.0f || r->pos.z > 540.0f) r->work[0] = to_player;
    switch (r->work[2]) {
    case kRoaming:
        // The player is looked for only when the timer runs out, so coming close does not start a
        // chase at once.
        if (r->timer < 0) {
            if (d < 60.0f) {
                r->work[2] = kChasing;
                r->work[0] = to_player;
            } else {
                r->work[0] = insect_random_angle();
            }
            r->timer = static_cast<int16_t>(mosquito_timer());
        }
        break;
    case kChasing:
        r->work[0] = to_player;
        if (d < 20.0f && insect_exhibit != nullptr) {
            Actor* exhibit = &insect_exhibit->actor;
            // If a bite is already under way the state changes without a second sound or request.
            // While the running demo blocks a bite the chase goes on and tries again on the next
            // call.
            if (ins_is_bitten_by(play, exhibit)) {
                r->work[2] = kBitten;
            } else if (!demo_is_running(8, exhibit)) {
                sound_source_se_start(106, &r->pos);
                ins_request_bitten(play, exhibit);
                r->work[2] = kBitten;
            }
        } else if (r->timer < 0) {
            if (d < 60.0f) {
                r->work[0] = insect_random_angle();
                r->work[2] = kRoaming;
            }
            r->timer = static_cast<int16_t>(mosquito_timer());
        }
        break;
    default:
        // After a bite it wanders and no longer looks for the player; nothing in this function
        // leaves this state, so it lasts until init runs again.
        if (r->timer < 0) {
            r->work[0] = insect_random_angle();
            r->timer = static_cast<int16_t>(mosquito_timer());
        }
        break;
    }
    if (d < 300.0f) sound_source_level_start(r, 207, &r->pos);
    insect_exhibit_walk(r);
    r->frame += r->frame_speed;
    // Frame 0 is the opaque body, so the translucent animation wraps back to 1. At 0.5 per call
    // each frame shows for two calls.
    if (!insect_exhibit_has_frame(r->kind, static_cast<int32_t>(r->frame))) r->frame = 1.0f;
    r->work[1] = static_cast<int16_t>(r->work[1] + 455);
    // Height is set outright after the walk: 10 units either side of value_a, with one full bob
    // taking about 144 calls (65536 / 455).
    r->pos.y = r->value_a + 10.0f * angle_sin_f32(r->work[1]);
    insect_exhibit_push_pillars(r);
    insect_exhibit_bound_wide(r, 600.0f, 40.0f);
    if (r->flags & kInsectHighZ) r->pos.z = 600.0f;
    if (r->flags & kInsectLowZ) r->work[0] = insect_heading_near(0, 45.0f);
}

void mosquito_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_frame(play, kListTranslucent, r->kind, static_cast<int32_t>(r->frame));
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}
