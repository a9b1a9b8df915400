/*
 * Moves and draws five museum exhibits, kinds 28, 33, 34, 36 and 38, that run, burrow, skate on a
 * pond or follow a path. Each has an init that must run first, a move that steps it and a draw
 * that reads the result. The burrower and the pill bug keep their state as a function in proc,
 * which their move calls untested; the runner uses proc for its talk alone, and the skater works
 * from speed and timer. The kind 38 record is a spawner for ants held in the exhibit's own slots.
 * The work fields change meaning from kind to kind.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"
#include "actor/museum/museum_plaque.h"

#include "effect/ef_service.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_museum.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kWingBeat[7] = {1.15f, 0.5f, 1.15f, 0.5f, 1.15f, 0.5f, 1.15f};
constexpr Vec3f kBurrow = {235, 45, 445};
constexpr Vec3f kPond = {289, 25, 218};
constexpr int kWaypoints = 6;
// An open path, not a ring: pill_bug_next_waypoint turns back at index 0 and at kWaypoints - 1.
constexpr Vec3f kWaypoint[kWaypoints] = {{368, 45, 467}, {363, 45, 482}, {374, 45, 499},
                                         {393, 45, 502}, {407, 45, 488}, {407, 45, 469}};
constexpr float kWobble[7] = {1.0f, 0.85f, 1.15f, 0.75f, 1.05f, 0.65f, 0.95f};
// An ant heads for the middle point first and then for the end opposite its start.
constexpr Vec3f kTrail[3] = {{177, 45, -14}, {242, 45, 10}, {307, 45, -14}};
constexpr int16_t kTalkSeen = 1;

void make_effect(int32_t type, const Vec3f* at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                 int16_t a, int16_t b) {
    if (effect_service_table* effects = service_table_pointers().effect_service)
        effects->make(type, at, priority, angle, play, argument, a, b);
}

// Pitch along the line of flight, from forward speed and vertical velocity. The runner's flight
// and the burrower's hop use it, and both clear rot.x on landing.
int16_t arc_pitch(const ExhibitInsect* r) {
    return static_cast<int16_t>(-static_cast<int16_t>(angle_atan2_s16(r->speed, r->vel.y)));
}

// Without a player the pace is 0, which fails the runner's pace tests, so it behaves as if left
// alone.
float player_speed(PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    return player != nullptr ? player->speed : 0.0f;
}

int32_t timer_40_160() { return 40 + insect_random(120.0f); }
// One of sixteen headings 22.5 degrees apart. A draw of 9 gives 0x9000, which wraps to -28672 and
// is still the same direction.
int16_t random_sixteenth() { return static_cast<int16_t>(insect_random(16.0f) * 0x1000); }

// Leaves its matrix in place so that runner_draw can scale the wings on top of it; the caller must
// push before and pop after.
void draw_opaque_model(ExhibitInsect* r, PlayState* play) {
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
}

// ---- Kind 28, the floor runner -------------------------------------------------------------

void runner_talk_start(Actor*, PlayState*) {
    static constexpr uint32_t kColour = kMuseumPlaqueColour;
    // A stored 1 to 4 names a donor and picks message 12196; other values, such as 0 giving d =
    // -1, pick 12197.
    const int32_t d = museum_donor_40b(28) - 1;
    if (d >= 0 && d <= 3) museum_plaque_name_donor(d + 1);
    demo_set_talk_message(d >= 0 && d <= 3 ? 12196 : 12197);
    demo_set_talk_window_colour(&kColour);
    demo_set_talk_voiced(0);
    demo_set_talk_sounds(1);
    demo_set_talk_turn_param(0);
}

// Readies the talk once the demo runs; done once the demo it saw has ended.
void runner_talk_watch(ExhibitInsect* r, PlayState* play) {
    if (insect_exhibit == nullptr) return;
    // The queued request may not be running yet, so work[5] records that the demo was seen;
    // without it the watch would end before the talk began.
    if (demo_is_running(8, &insect_exhibit->actor)) {
        r->work[5] = kTalkSeen;
        if (!demo_is_talker_ready()) {
            demo_set_talker_ready();
            demo_set_talk_camera(1);
            player_lib_set_status_byte(play, 0);
        }
    } else if (r->work[5] == kTalkSeen) {
        r->work[5] = 0;
        r->proc = nullptr;
    }
}

void runner_fly_up(ExhibitInsect* r) {
    // work[1] marks the flight and work[2] shows the wings. With gravity at 0.225 a step, the
    // climb of 3.25 turns into a fall after 15 steps.
    r->work[1] = 1;
    r->work[2] = 1;
    r->speed = 2.0f + random_float01();
    r->vel.y = 3.25f;
    sound_source_se_start(306, &r->pos);
}

// A heading away from the player (up to 90 degrees either way), on a sixteenth of a turn.
int16_t away_from_player(const ExhibitInsect* r, const Vec3f& player) {
    const int32_t away =
        vec3_angle_y_to(&player, &r->pos) + static_cast<int32_t>(random_float_centered() * 180.0f * kInsectDegree);
    // The mask rounds down, so 0x3A7C becomes 0x3000, and it folds a negative sum into one turn.
    return static_cast<int16_t>(away & 0xF000);
}

// ---- Kind 33, the burrower -----------------------------------------------------------------

void burrower_go_under(ExhibitInsect* r) {
    // Back to the middle of the burrow, since burrower_move plays the underground sound at pos.
    r->pos = kBurrow;
    r->timer = static_cast<int16_t>(300 + insect_random(600.0f));
    r->proc = &burrower_under;
}

void burrower_start_crawl(ExhibitInsect* r) {
    r->speed = 0.65f;
    r->timer = static_cast<int16_t>(24 + insect_random(68.0f));
    // Time to stay out: burrower_crawl will not dig until these 300 to 1800 steps have run down,
    // even right beside the burrow.
    r->work[2] = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 1500.0f + 300.0f));
    r->proc = &burrower_crawl;
}

// ---- Kind 36, the path walker --------------------------------------------------------------

void pill_bug_walking(ExhibitInsect* r, PlayState* play);
void pill_bug_rolled(ExhibitInsect* r, PlayState* play);

void pill_bug_enter_walking(ExhibitInsect* r) {
    r->timer = static_cast<int16_t>(40 + insect_random(560.0f));
    r->proc = &pill_bug_walking;
}

// Entered again every step while disturbed: the timer restarts, the wobble only on the way in.
void pill_bug_enter_rolled(ExhibitInsect* r) {
    // work[7] is the place in the wobble table, or -1 when no wobble is running.
    if (r->work[7] < 0 && r->proc != &pill_bug_rolled) {
        r->work[7] = 10;
        r->work[8] = 1;
    }
    r->timer = static_cast<int16_t>(500 + insect_random(260.0f));
    r->proc = &pill_bug_rolled;
}

void pill_bug_next_waypoint(ExhibitInsect* r) {
    // After a turn-about the walk goes on in the new direction without choosing again.
    if (r->flags & kInsectHighX) {
        // The limit flags serve as the walk's own marks here: HighX for a turn-about just made,
        // LowX for still turning round. Having turned back at 3, the bug goes to 2 and then
        // straight on to 1. If the next index would leave the path, the choice below decides
        // instead.
        r->flags &= ~kInsectHighX;
        const int32_t next = r->work[1] + r->work[3];
        if (next >= 0 && next < kWaypoints) {
            r->work[1] = static_cast<int16_t>(next);
            return;
        }
    }
    const int16_t at = r->work[1];
    // An 85 percent chance to keep the present direction, overruled at either end of the path.
    bool forward = random_float01() < (r->work[3] > 0 ? 0.85f : 0.15f);
    if (at <= 0) forward = true;
    if (at >= kWaypoints - 1) forward = false;
    const int16_t direction = forward ? 1 : -1;
    if (direction != r->work[3]) {
        r->work[3] = direction;
        r->work[4] = static_cast<int16_t>(forward ? 455 : -455);
        r->flags |= kInsectLowX | kInsectHighX;
    }
    r->work[1] = static_cast<int16_t>(at + direction);
}

void pill_bug_walking(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    r->work[6] = 0;
    // Speed 0 is the resting state, in which timer counts the rest; otherwise it counts the walk.
    // Walking speeds start at 0.065, well clear of this limit.
    if (std::fabs(r->speed) < 0.008f) {
        if (r->timer < 0) {
            r->speed = random_float01() * 0.1f + 0.065f;
            r->timer = static_cast<int16_t>(40 + insect_random(560.0f));
        }
        return;
    }
    if (r->timer < 0) {
        r->speed = 0.0f;
        r->timer = static_cast<int16_t>(40 + insect_random(260.0f));
        return;
    }
    const Vec3f& target = kWaypoint[r->work[1]];
    r->work[2] = vec3_angle_y_to(&r->pos, &target);
    // Turns by at most 455 units, about 2.5 degrees, a step; the sign of work[4] drops out.
    math_chase_angle(&r->rot.y, r->work[2], static_cast<int16_t>(std::abs(r->work[4])));
    if (r->flags & kInsectLowX) {
        // During a turn-about the bug walks along its own heading, and so in a curve, until it is
        // within 180 units, about 1 degree, of the target. The int16_t difference stays right
        // across the half-turn wrap.
        insect_exhibit_walk(r);
        const auto off = static_cast<int16_t>(r->rot.y - r->work[2]);
        if (off > -181 && off < 181) r->flags &= ~kInsectLowX;
        return;
    }
    if (vec3_step_toward(&r->pos, &target, r->speed) == 0.0f) pill_bug_next_waypoint(r);
}

// Runs in three parts: a wobble, the ball with work[6] at 1 until the timer ends, and a second
// wobble before walking again. pill_bug_move steps the wobble and sets work[7] to -1 at its end,
// which is what this function waits for.
void pill_bug_rolled(ExhibitInsect* r, PlayState*) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer > 0) {
        if (r->work[7] < 0) {
            r->work[6] = 1;
            r->work[8] = 0;
        }
        return;
    }
    if (r->work[6] == 1) {
        r->work[6] = 0;
        r->work[7] = 10;
        r->work[8] = 1;
        return;
    }
    if (r->work[7] < 0) pill_bug_enter_walking(r);
}

// ---- Kind 38, the ants ---------------------------------------------------------------------

void ant_start(ExhibitInsect* a, float scale) {
    *a = {};
    a->flags = kInsectInUse;
    a->kind = 38;
    a->light_slot = -1;
    a->scale = scale;
    const bool rightward = random_float01() < 2.0f / 3.0f;
    a->pos = rightward ? kTrail[0] : kTrail[2];
    // The direction is added to index 1 in ant_step to find the last target: 2 going right, 0
    // going left.
    a->work[2] = static_cast<int16_t>(rightward ? 1 : -1);
    a->work[0] = 1;
    a->speed = random_float01() * 0.25f + 0.05f;
    a->timer = static_cast<int16_t>(40 + insect_random(1160.0f));
    // A lasting z offset of up to 2.5 either way, so that ants do not share one line.
    a->value_b = random_float_centered() * 5.0f;
}

void ant_step(ExhibitInsect* a) {
    Vec3f target = kTrail[a->work[0]];
    target.z += a->value_b;
    a->timer = static_cast<int16_t>(a->timer - 1);
    if (a->speed > 0.0f) {
        // along is the x distance still to go on the 130 unit trail, mapped to one full sine wave.
        // The sign swap falls at the middle, where the sway is 0, and makes both legs bulge
        // towards +z. Going right at x 209.5, 97.5 is left, which is 270 degrees, and -1 times -5
        // gives 5.
        const float along = a->work[2] < 1 ? a->pos.x - 177.0f : 307.0f - a->pos.x;
        const float sway =
            angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>(along * 360.0f / 130.0f * kInsectDegree)));
        a->value_a = sway * (a->work[0] == 1 ? -5.0f : 5.0f);
        if (vec3_step_toward(&a->pos, &target, a->speed) == 0.0f) {
            if (a->work[0] == 1) {
                a->work[0] = static_cast<int16_t>(1 + a->work[2]);
            } else {
                // Reaching the far end frees the slot, which ant_trail_move can then fill again.
                a->flags = 0;
                return;
            }
        }
        math_ease_angle(&a->rot.y, vec3_angle_y_to(&a->pos, &target), 0.08530879f, 227, 45);
        if (a->timer < 0) {
            a->speed = 0.0f;
            a->timer = static_cast<int16_t>(40 + insect_random(260.0f));
        }
    } else if (a->timer < 0) {
        a->speed = random_float01() * 0.25f + 0.05f;
        a->timer = static_cast<int16_t>(40 + insect_random(1160.0f));
    }
}

} // namespace

// ---- Kind 28 -------------------------------------------------------------------------------

void runner_init(ExhibitInsect* r, PlayState*) {
    r->pos = {280, 40, 320};
    r->vel = r->accel = {0, 0, 0};
    r->accel.y = -0.225f;
    r->speed = 0.0f;
    r->rot = {0, random_sixteenth(), 0};
    r->value_a = 1.0f;
    r->timer = static_cast<int16_t>(180 + insect_random(420.0f));
    // Clearing work[4] allows one talk request; runner_move sets it and does not clear it, so
    // there is one request per init.
    r->work[1] = r->work[2] = r->work[4] = 0;
    r->proc = nullptr;
}

void runner_move(ExhibitInsect* r, PlayState* play) {
    // Comes before the flight branch returns, so a talk is followed to its end even while the
    // runner is airborne.
    if (r->proc != nullptr) r->proc(r, play);
    if (r->work[1]) {
        r->rot.x = arc_pitch(r);
        // The floor flag counts on the way down alone, so one still set at take-off does not end
        // the flight.
        if (r->vel.y < 0.0f && (r->flags & kInsectFloor)) {
            r->rot.x = 0;
            r->work[1] = r->work[2] = 0;
            r->speed = 3.5f;
            r->timer = static_cast<int16_t>(timer_40_160());
            return;
        }
        insect_exhibit_walk(r);
        r->vel.y += r->accel.y;
        // Starting the table again when it runs out keeps the wings beating for the whole flight.
        if (insect_exhibit_chase_table(&r->work[6], &r->value_a, 0.23f, kWingBeat)) r->work[6] = 7;
        insect_exhibit_bound_room(r);
        return;
    }
    Vec3f player{};
    const bool have_player = insect_player_pos(play, &player);
    const float d = have_player ? vec3_distance_xz(&player, &r->pos) : 1.0e9f;
    const float pace = player_speed(play);
    // Rolled on each step that the player is this close and fast, so three such steps leave a 0.4
    // * 0.4 * 0.4 = 6.4 percent chance of still being on the ground.
    if (d < 20.0f && pace > 7.0f && random_float01() < 0.6f) {
        runner_fly_up(r);
        insect_exhibit_bound_room(r);
        return;
    }
    if (d < 15.0f && pace > 1.0f) {
        if (random_float01() < 0.1f) {
            runner_fly_up(r);
            insect_exhibit_bound_room(r);
            return;
        }
        if (r->work[4] == 0 && insect_exhibit != nullptr) {
            r->work[4] = 1;
            demo_queue_request(8, &insect_exhibit->actor, &runner_talk_start);
            r->proc = &runner_talk_watch;
        }
    }
    const bool player_moving = have_player && d < 40.0f && pace > 0.0f;
    if (r->speed > 0.0f) {
        insect_exhibit_turn_from_wall(r);
        insect_exhibit_walk(r);
        sound_source_level_start(r, 168, &r->pos);
        const int16_t before = r->timer;
        r->timer = static_cast<int16_t>(r->timer - 1);
        if (before < 0) {
            // At the end of a run, four in five stop to rest; the others run on with a new heading
            // and timer.
            if (random_float01() < 0.8f) {
                r->speed = 0.0f;
                r->timer = static_cast<int16_t>(180 + insect_random(420.0f));
            } else if (player_moving) {
                r->rot.y = away_from_player(r, player);
                r->timer = static_cast<int16_t>(timer_40_160());
            } else {
                r->timer = static_cast<int16_t>(timer_40_160());
                r->rot.y = random_sixteenth();
            }
        }
    } else {
        r->timer = static_cast<int16_t>(r->timer - 1);
        // At rest, a moving player within 40 units sets it off at once, without waiting for the
        // timer.
        if (player_moving) {
            r->speed = 3.5f;
            r->timer = static_cast<int16_t>(timer_40_160());
            r->rot.y = away_from_player(r, player);
        } else if (r->timer < 0) {
            r->speed = 3.5f;
            r->timer = static_cast<int16_t>(timer_40_160());
            r->rot.y = random_sixteenth();
        }
    }
    insect_exhibit_bound_room(r);
}

void runner_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    draw_opaque_model(r, play);
    if (r->work[2]) {
        // Composed on the body's matrix, so the beat stretches the wings along the body's own x
        // axis.
        mtxstk_scale(r->value_a, 1.0f, 1.0f, kMtxCompose);
        insect_draw_matrix(play, kListTranslucent);
        insect_draw_frame(play, kListTranslucent, r->kind, 1);
    }
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}

// ---- Kind 33 -------------------------------------------------------------------------------

void burrower_init(ExhibitInsect* r, PlayState*) { burrower_go_under(r); }

void burrower_under(ExhibitInsect* r, PlayState* play) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    // A nonzero register 2885 brings it up without waiting for the timer.
    if (r->timer >= 0 && insect_reg(2885) == 0) return;
    const int16_t a = insect_random_angle();
    const float d = random_float01() * 25.0f;
    r->pos = {kBurrow.x + angle_sin_f32(a) * d, kBurrow.y - 2.0f, kBurrow.z + angle_cos_f32(a) * d};
    r->vel = r->accel = {0, 0, 0};
    r->accel.y = -0.05f;
    // With gravity at 0.05 a step the rise lasts 15 steps. burrower_hop ignores the floor flag
    // until vel.y is negative, so it can leave the ground first.
    r->vel.y = 0.75f;
    r->speed = 0.625f;
    r->rot = {0, 0, 0};
    // Coming up on the low z side, it heads roughly towards +z. work[0], the wanted heading, gets
    // the same value, so the crawl starts without a turn.
    r->rot.y = r->work[0] = r->pos.z >= kBurrow.z ? insect_random_angle() : insect_heading_near(0, 90.0f);
    r->work[3] = 0;
    r->proc = &burrower_hop;
    for (int16_t k = 3; k <= 5; k++)
        make_effect(84, &r->pos, 2, r->rot.y, play, 0xFFFF, 0, static_cast<int16_t>(k | 0x4000));
}

void burrower_hop(ExhibitInsect* r, PlayState*) {
    if ((r->flags & kInsectFloor) && r->vel.y < 0.0f) {
        r->rot.x = 0;
        burrower_start_crawl(r);
        return;
    }
    insect_exhibit_walk(r);
    r->vel.y += r->accel.y;
    r->rot.x = arc_pitch(r);
}

void burrower_crawl(ExhibitInsect* r, PlayState* play) {
    insect_exhibit_scare(r, play, 60.0f, &r->work[6]);
    r->work[6] = static_cast<int16_t>(r->work[6] - 1);
    if (r->work[6] < 0) r->work[6] = 0;
    if (r->work[6] > 900) r->work[6] = 900;
    // A fright count above 150 acts on a standing burrower alone. It dashes at 1.615 instead of
    // 0.95, roughly the way the player faces, and the count starts again from 0.
    if (r->work[6] >= 151 && r->speed == 0.0f) {
        r->work[6] = 0;
        r->speed = 1.615f;
        r->timer = static_cast<int16_t>(24 + insect_random(68.0f));
        const Actor* player = player_lib_get_actor(play);
        r->work[0] = insect_heading_near(player != nullptr ? player->shape_angle.y : r->rot.y, 15.0f);
    }
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->work[2] > 0) r->work[2] = static_cast<int16_t>(r->work[2] - 1);
    if (r->speed > 0.0f) {
        // Rocks the body: as the pitch in work[4] reaches its target, the target flips between 0
        // and about -10 degrees.
        if (r->work[4] == r->work[5]) r->work[5] = static_cast<int16_t>(r->work[5] == 0 ? -1820 : 0);
        // It moves once the turn towards work[0] is complete, while timer runs during the turn as
        // well. work[3] is the waddle phase, about 24 steps a cycle.
        if (math_ease_angle(&r->rot.y, r->work[0], 0.15910357f, 910, 45) == 0) {
            r->work[3] = static_cast<int16_t>(r->work[3] + 2730);
            insect_exhibit_walk(r);
            r->vel.y += r->accel.y;
        }
        const uint16_t hits = r->flags & (kInsectBounds | kInsectStonePush);
        if (r->timer < 0 || hits != 0) {
            r->speed = 0.0f;
            r->timer = static_cast<int16_t>(4 + insect_random(76.0f));
            // The cause of the stop is kept through the rest, because the next heading depends on
            // it.
            r->work[8] = static_cast<int16_t>(hits);
        }
    } else if (r->timer < 0) {
        const uint16_t hits = static_cast<uint16_t>(r->work[8]);
        r->work[8] = 0;
        // It digs in after an undisturbed stop, near the burrow and with its time outside used up.
        if (!(hits & kInsectStonePush) && hits == 0 && r->work[2] <= 0 && vec3_distance_xz(&r->pos, &kBurrow) < 35.0f) {
            r->speed = 0.0f;
            r->timer = 10;
            r->work[5] = 0;
            r->proc = &burrower_dig;
            return;
        }
        r->speed = 0.95f;
        r->timer = static_cast<int16_t>(24 + insect_random(68.0f));
        if (hits & kInsectStonePush) {
            r->work[0] = insect_random_angle();
        } else if (hits != 0) {
            const bool x_limit = (hits & (kInsectLowX | kInsectHighX)) != 0;
            // Mirrors the heading at the limit. From 0x2000, moving towards +x and +z, an x limit
            // gives -0x2000 and a z limit 0x6000. With both hit, the x limit decides.
            r->work[0] = static_cast<int16_t>(-r->rot.y + (x_limit ? 0 : 0x8000));
        } else {
            r->work[0] = insect_heading_near(r->rot.y, 60.0f);
        }
    }
    math_ease_angle(&r->work[4], r->work[5], 0.2599172f, 227, 45);
}

void burrower_dig(ExhibitInsect* r, PlayState* play) {
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        // The effect is placed at height 45 instead of pos.y, so it stays at one level while the
        // body sinks.
        const Vec3f at{r->pos.x, 45.0f, r->pos.z};
        make_effect(84, &at, 2, r->rot.y, play, 0xFFFF, 0, static_cast<int16_t>((3 + insect_random(3.0f)) | 0x4000));
        r->timer = 6;
    }
    // Nose down first: sinking starts once the pitch has reached a quarter turn. At 0.2 a step,
    // going from 45 to 40 takes about 25 steps.
    if (math_ease_angle(&r->rot.x, 0x4000, 0.15910357f, 910, 227) != 0) return;
    r->work[3] = static_cast<int16_t>(r->work[3] + 2275);
    r->pos.y -= 0.2f;
    if (r->pos.y < 40.0f) burrower_go_under(r);
}

void burrower_move(ExhibitInsect* r, PlayState* play) {
    r->proc(r, play);
    // Tested after proc has run, so a state entered in this step already chooses the sound and
    // whether the pushes and bounds apply. They are skipped while it digs or is under, when it
    // belongs below ground.
    const bool under = r->proc == &burrower_under;
    if ((under || r->proc == &burrower_hop) && insect_player_distance_xz(play, &r->pos) < 200.0f)
        sound_source_level_start(r, under ? 68 : 69, &r->pos);
    if (under || r->proc == &burrower_dig) return;
    insect_exhibit_push_pillars(r);
    insect_exhibit_push_stones(r);
    hopper_fences(r);
    hopper_separate(r);
    insect_exhibit_bound_ground(r, 510.0f, 370.0f);
}

void burrower_draw(ExhibitInsect* r, PlayState* play) {
    if (r->proc == &burrower_under) return;
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    // Swings the drawn heading by up to 910 units, about 5 degrees, either way; rot.y itself is
    // untouched, so the path stays straight.
    const auto waddle = static_cast<int32_t>(angle_sin_f32(r->work[3]) * 910.0f);
    mtxstk_rotate_zyx(r->rot.x, static_cast<int16_t>(r->rot.y - waddle), r->rot.z, kMtxCompose);
    mtxstk_rotate_zyx(r->work[4], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    mtxstk_pop();
    if (r->proc != &burrower_dig) insect_exhibit_draw_shadow(r, play);
}

// ---- Kind 34 -------------------------------------------------------------------------------

void skater_init(ExhibitInsect* r, PlayState*) {
    r->pos = kPond;
    r->vel = r->accel = {0, 0, 0};
    r->rot = {0, insect_random_angle(), 0};
    r->work[0] = r->rot.y;
    r->speed = 0.0f;
    r->timer = static_cast<int16_t>(insect_random(60.0f));
}

void skater_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->speed > 0.0f) {
        // A glide is one push that dies away. When speed reaches 0 the next heading and wait are
        // chosen, and the wait is ten times longer while out of the window.
        math_ease_f32(&r->speed, 0.0f, 0.051316738f, 0.05f, 0.005f);
        if (r->speed == 0.0f) {
            r->work[0] = insect_heading_near(r->rot.y, 60.0f);
            const int32_t wait = insect_random(60.0f);
            r->timer = static_cast<int16_t>(r->awake ? wait : wait * 10);
        }
        insect_exhibit_walk(r);
    } else if (r->timer < 0) {
        // The next push waits until the turn is complete, and then starts at a speed between 0.575
        // and 1.17.
        if (math_ease_angle(&r->rot.y, r->work[0], 0.29289323f, 910, 91) == 0) {
            r->speed = (random_float01() * 1.19f + 1.15f) * 0.5f;
            if (effect_service_table* effects = service_table_pointers().effect_service)
                effects->make(69, &r->pos, 1, r->rot.y, play, 0, 1, 0);
        }
    }
    // Clamping puts it exactly on the edge, which these strict tests accept, so it is not stopped
    // there again. Timer 0 drops below 0 on the next step, and the turn back starts without a
    // wait.
    if (r->pos.x < kPond.x - 25.0f || r->pos.x > kPond.x + 25.0f) {
        r->pos.x = std::fmin(std::fmax(r->pos.x, kPond.x - 25.0f), kPond.x + 25.0f);
        r->speed = 0.0f;
        r->work[0] = static_cast<int16_t>(-r->rot.y);
        r->timer = 0;
    }
    if (r->pos.z < kPond.z - 18.0f || r->pos.z > kPond.z + 18.0f) {
        r->pos.z = std::fmin(std::fmax(r->pos.z, kPond.z - 18.0f), kPond.z + 18.0f);
        r->speed = 0.0f;
        // Mirrors the heading in z. Worked out from rot.y, it replaces the x result if both edges
        // are crossed in one step.
        r->work[0] = static_cast<int16_t>(-r->rot.y - 0x8000);
        r->timer = 0;
    }
}

void skater_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_translucent(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    // Drawn half a turn round from the heading it moves along.
    mtxstk_rotate_zyx(r->rot.x, static_cast<int16_t>(r->rot.y - 0x8000), r->rot.z, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_env_colour(play, kListTranslucent, 0x00FF9BFFu);
    insect_draw_frame(play, kListTranslucent, r->kind, 0);
    mtxstk_pop();
}

// ---- Kind 36 -------------------------------------------------------------------------------

void pill_bug_init(ExhibitInsect* r, PlayState*) {
    r->work[0] = static_cast<int16_t>(insect_random(5.0f));
    // Walking backwards needs a start other than 0, or work[1] would become -1. Starts are drawn
    // below 5, so forward gives index 5 at most.
    if (random_float_centered() <= 0.0f && r->work[0] != 0) {
        r->work[3] = -1;
        r->work[4] = -455;
    } else {
        r->work[3] = 1;
        r->work[4] = 455;
    }
    r->work[1] = static_cast<int16_t>(r->work[0] + r->work[3]);
    r->pos = kWaypoint[r->work[0]];
    r->work[2] = r->rot.y = vec3_angle_y_to(&r->pos, &kWaypoint[r->work[1]]);
    r->speed = random_float01() * 0.1f + 0.065f;
    r->vel = r->accel = {0, 0, 0};
    r->work[6] = 0;
    r->value_a = 1.0f;
    pill_bug_enter_walking(r);
    r->work[7] = -1;
}

void pill_bug_move(ExhibitInsect* r, PlayState* play) {
    // Steps the wobble ahead of proc, so pill_bug_rolled sees its end in the same step.
    if (r->work[7] >= 0 && insect_exhibit_chase_table(&r->work[7], &r->value_a, 0.115f, kWobble)) r->work[7] = -1;
    insect_exhibit_scare(r, play, 80.0f, &r->work[5]);
    r->work[5] = static_cast<int16_t>(r->work[5] - 1);
    if (r->work[5] < 0) r->work[5] = 0;
    if (r->work[5] > 900) r->work[5] = 900;
    // Above 200 the rolled state is entered afresh each step. From the cap of 900, 700 quiet steps
    // pass before the count is down to 200, and the 500 or more steps of the timer then run out
    // undisturbed.
    if (r->work[5] > 200) pill_bug_enter_rolled(r);
    r->proc(r, play);
}

void pill_bug_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    const bool rolled = r->work[6] != 0;
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    if (rolled) mtxstk_rotate_zyx(static_cast<int16_t>(20.0f * kInsectDegree), 0, 0, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    if (rolled) mtxstk_scale(1.2f, 1.2f, 1.2f, kMtxCompose);
    // The wobble stretches and squeezes the body along its own length, since it is composed after
    // the heading.
    mtxstk_scale(1.0f, 1.0f, r->value_a, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_frame(play, kListOpaque, r->kind, rolled ? 1 : 0);
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}

// ---- Kind 38 -------------------------------------------------------------------------------

void ant_trail_init(ExhibitInsect* r, PlayState*) {
    if (insect_exhibit != nullptr)
        for (int32_t i = 0; i < kInsectAnts; i++) {
            insect_exhibit->current[kInsectFirstAnt + i] = {};
            // Ants hold no light, and -1 is how a record says so.
            insect_exhibit->current[kInsectFirstAnt + i].light_slot = -1;
        }
    r->timer = static_cast<int16_t>(20 + insect_random(100.0f));
}

void ant_trail_move(ExhibitInsect* r, PlayState*) {
    if (insect_exhibit == nullptr) return;
    ExhibitInsect* ants = insect_exhibit->current + kInsectFirstAnt;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        // Restarted even if no slot is free, so a full trail tries again after another wait. At
        // most one ant starts per wait, and it takes its first step in this same call.
        r->timer = static_cast<int16_t>(20 + insect_random(100.0f));
        for (int32_t i = 0; i < kInsectAnts; i++)
            if (!(ants[i].flags & kInsectInUse)) {
                ant_start(&ants[i], r->scale);
                break;
            }
    }
    for (int32_t i = 0; i < kInsectAnts; i++) {
        if (!(ants[i].flags & kInsectInUse)) continue;
        ant_step(&ants[i]);
        ants[i].scale = r->scale;
    }
}

void ant_trail_draw(ExhibitInsect*, PlayState* play) {
    const ExhibitInsect* ants = insect_exhibit_ant_view;
    // The live slots stand in when no view list is set; with neither there is nothing to draw.
    if (ants == nullptr && insect_exhibit != nullptr) ants = insect_exhibit->current + kInsectFirstAnt;
    if (ants == nullptr) return;
    gfx_setup_translucent(play->state.graph);
    for (int32_t i = 0; i < kInsectAnts; i++) {
        const ExhibitInsect& a = ants[i];
        if (!(a.flags & kInsectInUse)) continue;
        mtxstk_push();
        // The sway is added here and not to pos, so ant_step can measure arrival along a straight
        // line.
        mtxstk_translate(a.pos.x, a.pos.y, a.pos.z + a.value_a, 0);
        mtxstk_rotate_zyx(a.rot.x, a.rot.y, a.rot.z, kMtxCompose);
        mtxstk_scale(a.scale, a.scale, a.scale, kMtxCompose);
        insect_draw_matrix(play, kListTranslucent);
        insect_draw_list(play, kListTranslucent, insect_exhibit_models.ant);
        mtxstk_pop();
    }
}
