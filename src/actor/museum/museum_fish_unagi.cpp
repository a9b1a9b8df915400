/*
 * Moves a long fish along fixed waypoint paths while its body waves. unagi_move sets speed, wave
 * values and the chain of bends, then calls the behaviour, which steps the position through follow
 * and aims yaw_target at the next waypoint. Routes are swum forward or backward; loop A leads from
 * forward to backward swimming and loop B back again. All paths meet at the same first point,
 * where the next route or loop is chosen. unagi_route, unagi_waypoint and unagi_passed hold the
 * place on the path, and unagi_joint turns the wave and bends into joint rotations.
 */
#include "actor/museum/museum_fish_unagi.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

// The three routes and both loops start at {228, 57, 192}, and the loops end there too. Paths are
// switched at that point, so a table starting elsewhere would send the fish straight across the
// tank.
constexpr Vec3f kRoute0[] = {{228, 57, 192}, {231, 57, 203}, {237, 57, 215}, {245, 58, 225}, {252, 59, 233},
                             {254, 60, 245}, {248, 60, 255}, {238, 60, 256}, {231, 60, 247}, {222, 60, 240},
                             {212, 60, 243}, {203, 60, 249}, {196, 60, 248}, {191, 60, 241}, {191, 60, 234},
                             {187, 60, 223}, {183, 60, 212}, {181, 60, 203}, {182, 57, 191}, {187, 56, 183},
                             {193, 56, 176}, {201, 56, 172}, {209, 56, 173}, {216, 56, 176}, {221, 56, 182}};
constexpr Vec3f kRoute1[] = {{228, 57, 192}, {236, 57, 201}, {244, 57, 204}, {250, 58, 213}, {254, 59, 225},
                             {250, 60, 238}, {243, 60, 242}, {235, 60, 238}, {226, 60, 233}, {215, 60, 229},
                             {205, 60, 228}, {198, 60, 229}, {191, 60, 227}, {186, 60, 222}, {181, 60, 216},
                             {181, 60, 207}, {184, 60, 196}, {191, 60, 186}, {201, 57, 177}, {213, 56, 178}};
constexpr Vec3f kRoute2[] = {{228, 57, 192}, {231, 57, 203}, {229, 57, 213}, {222, 58, 225}, {212, 59, 226},
                             {204, 60, 227}, {197, 60, 230}, {193, 60, 236}, {195, 60, 246}, {201, 60, 253},
                             {212, 60, 256}, {222, 60, 255}, {237, 60, 254}, {243, 60, 246}, {240, 60, 232},
                             {232, 60, 227}, {223, 60, 225}, {209, 60, 225}, {198, 60, 220}, {190, 60, 209},
                             {187, 60, 196}, {191, 60, 184}, {197, 60, 178}, {207, 59, 173}, {221, 57, 180}};
// The number of points is repeated as 10, 11 and 12 in unagi_loop_a and unagi_wave_control, which
// must change along with this table.
constexpr Vec3f kLoopA[] = {{228, 57, 192}, {236, 57, 201}, {244, 57, 204}, {250, 58, 213},
                            {254, 59, 225}, {250, 60, 238}, {243, 60, 242}, {235, 60, 236},
                            {226, 60, 228}, {225, 60, 219}, {228, 58, 208}, {228, 57, 192}};
// Swum from the last point to the first. Its 19 points are repeated as 18 and 19 in
// unagi_loop_b_start, unagi_loop_b and unagi_wave_control.
constexpr Vec3f kLoopB[] = {{228, 57, 192}, {218, 56, 178}, {204, 57, 176}, {191, 58, 186}, {184, 59, 196},
                            {189, 60, 208}, {198, 60, 215}, {205, 60, 224}, {204, 60, 235}, {196, 60, 242},
                            {188, 60, 241}, {183, 60, 233}, {180, 60, 219}, {181, 60, 207}, {184, 60, 196},
                            {191, 59, 186}, {204, 57, 176}, {218, 56, 178}, {228, 57, 192}};
constexpr Vec3f kLoopBEntry = {228, 57, 192};

template <int N>
constexpr UnagiPath path_of(const Vec3f (&p)[N]) {
    return {p, static_cast<int16_t>(N)};
}

float random01() { return random_float01(); }
int16_t heading_to(const Vec3f& from, const Vec3f& to) {
    return static_cast<int16_t>(angle_atan2_s16(to.z - from.z, to.x - from.x));
}
// Only eases yaw_target toward the point, and unagi_move eases yaw after it. The position goes
// straight from point to point, so this double smoothing is what rounds the corners for the eye.
void aim_at(MuseumFish* f, const Vec3f& point) {
    math_ease_angle(&f->yaw_target, heading_to(f->position, point), 0.29289322f, 0x1C7, 0x2D);
}
float distance(const Vec3f& a, const Vec3f& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Moves toward the waypoint by the step's speed; on arrival `next` takes the next waypoint (false
// when it started another path, which ends the step) and the rest of the distance is moved on
// toward `rest_toward`'s point of the new index.
template <typename Next>
void follow(MuseumFish* f, Next next) {
    // Fetched before next runs, because next may change the route or behaviour and with it what
    // unagi_path returns. The paths are global constants, so the reference stays valid.
    const UnagiPath& before = unagi_path(f);
    const Vec3f target = before.points[unagi_waypoint(f)];
    // Measured before the step, as the leftover needs the full distance: speed 0.5 with 0.3 to go
    // leaves 0.2 for the next leg.
    const float full = distance(f->position, target);
    if (vec3_step_toward(&f->position, &target, f->speed) < 0.008f) {
        const float rest = f->speed - full;
        const UnagiPath* toward = next(&before);
        // The start function has already set the waypoint and aimed, so the wave and aim updates
        // below are left out for this frame.
        if (toward == nullptr) return;
        const int16_t w = unagi_waypoint(f);
        if (rest > 0.0f) {
            // toward may be the path just left, so the index is checked against its count before
            // use.
            const Vec3f& p = w < toward->count ? toward->points[w] : unagi_path(f).points[w];
            vec3_step_toward(&f->position, &p, rest);
        }
    }
    const UnagiPath& now = unagi_path(f);
    const bool loop_a = f->behaviour == &unagi_loop_a;
    unagi_wave_control(f);
    aim_at(f, now.points[unagi_waypoint(f)]);
    // A bent body waves less: a bend of 60 degrees halves both targets, and from 90 degrees on
    // they are zero.
    const float straight = std::fmax(angle_cos_f32(f->bend), 0.0f);
    // pitch_target holds the wave size here, not a pitch. Loop A lets the size change at half the
    // step limit of the other paths.
    math_ease_angle(&f->wiggle, static_cast<int16_t>(f->pitch_target * straight), loop_a ? 0.0513167f : 0.10557282f,
                    loop_a ? 0x88 : 0x111, 0);
    math_ease_angle(&unagi_wave_speed(f), static_cast<int16_t>(unagi_wave_speed_target(f) * straight), 0.0513167f, 0x12,
                    0);
}

} // namespace

const UnagiPath unagi_routes[kUnagiRoutes] = {path_of(kRoute0), path_of(kRoute1), path_of(kRoute2)};
const UnagiPath unagi_loop_a_path = path_of(kLoopA);
const UnagiPath unagi_loop_b_path = path_of(kLoopB);

// The answer follows behaviour and switches the moment a start function assigns it. Anything that
// is not a loop falls back to the current route.
const UnagiPath& unagi_path(MuseumFish* f) {
    if (f->behaviour == &unagi_loop_a) return unagi_loop_a_path;
    if (f->behaviour == &unagi_loop_b) return unagi_loop_b_path;
    return unagi_routes[unagi_route(f)];
}

void unagi_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    f->swim_kind = 8;
    f->position = {225.0f, 55.0f, 185.0f};
    unagi_passed(f) = 0;
    unagi_waypoint(f) = 1;
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    unagi_slow_speed(f) = 0.1f;
    unagi_wave_speed_target(f) = -546;
    f->speed = 0.05f;
    f->yaw = 0x238E;
    f->pitch_target = museum_fish_degrees(25.0f);
    unagi_route(f) = 0;
    // Comes last because it aims from the position at a point of the route, so both must be set.
    unagi_route_forward_start(f);
}

int16_t unagi_pick_route(MuseumFish* f) {
    auto r = static_cast<int16_t>(random01() * 3.0f);
    // A repeated draw moves on to the next route, so the current one is not returned. From route 1
    // the draws 0, 1 and 2 give 0, 2 and 2, which makes the following route twice as likely.
    // random01 must stay below 1 for the index to fit.
    if (r == unagi_route(f)) r = static_cast<int16_t>(r == 2 ? 0 : r + 1);
    return r;
}

void unagi_route_forward_start(MuseumFish* f) {
    unagi_passed(f) = 0;
    unagi_waypoint(f) = 1;
    aim_at(f, unagi_routes[unagi_route(f)].points[1]);
    f->behaviour = &unagi_route_forward;
}

void unagi_route_backward_start(MuseumFish* f) {
    const UnagiPath& r = unagi_routes[unagi_route(f)];
    unagi_passed(f) = 0;
    // The fish is at point 0 when this is called, so going backward begins with the last point.
    unagi_waypoint(f) = static_cast<int16_t>(r.count - 1);
    aim_at(f, r.points[r.count - 1]);
    f->behaviour = &unagi_route_backward;
}

void unagi_loop_a_start(MuseumFish* f) {
    unagi_passed(f) = 0;
    unagi_waypoint(f) = 1;
    aim_at(f, kLoopA[1]);
    f->behaviour = &unagi_loop_a;
}

void unagi_loop_b_start(MuseumFish* f) {
    unagi_passed(f) = 0;
    // The last point has the same coordinates as point 0, where the backward route ended, so it is
    // reached at once and the loop then runs down from 17.
    unagi_waypoint(f) = 18;
    aim_at(f, kLoopBEntry);
    f->behaviour = &unagi_loop_b;
}

void unagi_route_forward(MuseumFish* f, PlayState*) {
    follow(f, [f](const UnagiPath* before) -> const UnagiPath* {
        int16_t& passed = unagi_passed(f);
        // On a route of 25 points passed rises to 24 when point 24 is reached, and the waypoint
        // wraps to 0. Reaching point 0 then finds passed at 24, and the choice between loop A and
        // another route is made there.
        if (passed < before->count - 1) {
            passed = static_cast<int16_t>(passed + 1);
        } else {
            passed = 0;
            if (random01() > 0.5f) {
                unagi_loop_a_start(f);
                return nullptr;
            }
            unagi_route(f) = unagi_pick_route(f);
        }
        const UnagiPath& now = unagi_routes[unagi_route(f)];
        int16_t& w = unagi_waypoint(f);
        w = static_cast<int16_t>(w >= now.count - 1 ? 0 : w + 1);
        // The rest of the step still heads for the previous route's point of that index.
        return before;
    });
}

void unagi_route_backward(MuseumFish* f, PlayState*) {
    follow(f, [f](const UnagiPath* before) -> const UnagiPath* {
        int16_t& passed = unagi_passed(f);
        // Here passed equals the index of the point just reached: 0 at the start, then 24, 23 and
        // so on for 25 points. Finding 1 therefore means that point 0 has now been reached and the
        // route is over.
        if (passed >= 2) {
            passed = static_cast<int16_t>(passed - 1);
        } else if (passed == 1) {
            passed = 0;
            if (random01() > 0.5f) {
                unagi_loop_b_start(f);
                return nullptr;
            }
            unagi_route(f) = unagi_pick_route(f);
        } else {
            passed = static_cast<int16_t>(before->count - 1);
        }
        const UnagiPath& now = unagi_routes[unagi_route(f)];
        int16_t& w = unagi_waypoint(f);
        // At a route change w is 0, so it takes the last index of the new route, which may have a
        // different number of points.
        w = static_cast<int16_t>(w == 0 ? now.count - 1 : w - 1);
        return &now;
    });
}

void unagi_loop_a(MuseumFish* f, PlayState*) {
    follow(f, [f](const UnagiPath* before) -> const UnagiPath* {
        int16_t& passed = unagi_passed(f);
        // passed reaches 11 at the closing point 11. The waypoint then wraps to point 0 at the
        // same place, so the next step arrives at once and the backward route begins.
        if (passed > 10) {
            passed = 0;
            unagi_route(f) = unagi_pick_route(f);
            unagi_route_backward_start(f);
            return nullptr;
        }
        passed = static_cast<int16_t>(passed + 1);
        int16_t& w = unagi_waypoint(f);
        w = static_cast<int16_t>(w >= 11 ? 0 : w + 1);
        return before;
    });
}

void unagi_loop_b(MuseumFish* f, PlayState*) {
    follow(f, [f](const UnagiPath* before) -> const UnagiPath* {
        int16_t& passed = unagi_passed(f);
        // Counts like unagi_route_backward: 18 after the first arrival, 1 after point 1, so this
        // is the arrival at point 0.
        if (passed == 1) {
            passed = 0;
            unagi_route(f) = unagi_pick_route(f);
            unagi_route_forward_start(f);
            return nullptr;
        }
        passed = static_cast<int16_t>(passed == 0 ? 18 : passed - 1);
        int16_t& w = unagi_waypoint(f);
        w = static_cast<int16_t>(w == 0 ? 18 : w - 1);
        return before;
    });
}

void unagi_wave_control(MuseumFish* f) {
    int32_t length = unagi_routes[unagi_route(f)].count;
    if (f->behaviour == &unagi_loop_a) length = 12;
    if (f->behaviour == &unagi_loop_b) length = 19;
    const int32_t passed = unagi_passed(f);
    // Waves are kept smaller near both ends of a path, where the fish changes over. On 25 points
    // the larger 30 degrees apply while passed is 3 to 20.
    if (passed > length - 5 || passed < 3)
        math_ease_angle(&f->pitch_target, museum_fish_degrees(25.0f), 0.0513167f, 0x88, 0);
    else
        math_ease_angle(&f->pitch_target, museum_fish_degrees(30.0f), 0.0253206f, 0x2D, 0);
    // Lets the fast waves of a push settle back to 3 degrees per frame. The negative sign runs the
    // phase backward.
    math_ease_angle(&unagi_wave_speed_target(f), static_cast<int16_t>(-museum_fish_degrees(3.0f)), 0.0253206f, 4, 0);
}

void unagi_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    const int16_t was = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    if (was < 0) {
        // A push: big, fast waves.
        f->target_speed = f->params.cruise_speed + museum_fish_random_edge(f->params.burst_speed);
        museum_fish_new_timer(f);
        // The strength of the push relative to the highest speed: cruise 0.2 and burst 0.6 with a
        // target of 0.4 give 0.5, so waves of 37.5 degrees at -4.5 degrees per frame. cruise and
        // burst must not add up to zero.
        const float share = f->target_speed / (f->params.burst_speed + f->params.cruise_speed);
        f->pitch_target = museum_fish_degrees(75.0f * share);
        unagi_wave_speed_target(f) = static_cast<int16_t>(-museum_fish_degrees(9.0f * share));
        unagi_slow_speed(f) = random01() * 0.1f + 0.05f;
    }
    const float ct = angle_cos_f32(f->turn_rate);
    // The push lasts for the first 40 counts of the interval. After that the speed sinks toward
    // unagi_slow_speed, but only in frames where the bend exceeds turn_rate; otherwise it stays as
    // it is.
    if (f->timer > f->timer_start - 40) {
        f->accel = 0.1f * ct;
        math_ease_f32_simple(&f->speed, f->target_speed, 0.15f, f->accel);
    } else if (std::abs(static_cast<int32_t>(f->bend)) > std::abs(static_cast<int32_t>(f->turn_rate))) {
        f->accel = 0.05f * ct;
        math_ease_f32_simple(&f->speed, std::fmax(ct, 0.0f) * unagi_slow_speed(f), 0.025f, f->accel);
    }
    math_decay_f32(&f->draw_offset.x, 0.025f, 0.5f);
    math_decay_f32(&f->draw_offset.z, 0.025f, 0.5f);
    // The body drifts sideways in turns.
    f->draw_offset.x += f->speed * (angle_sin_f32(f->yaw) - angle_sin_f32(f->yaw_target));
    f->draw_offset.z += f->speed * (angle_cos_f32(f->yaw) - angle_cos_f32(f->yaw_target));
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + unagi_wave_speed(f));
    // A faster fish may turn faster: at speed 0.4 it is 30 degrees, and a quarter of that, 7.5, is
    // the step limit.
    const auto largest = static_cast<int16_t>(museum_fish_degrees(50.0f * std::fmax(f->speed, 0.01f) + 10.0f) >> 2);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.0542584f, largest, 0x2D));
    math_ease_angle(&f->bend, f->turn_rate, 0.06939512f, 0xE3, 0x16);
    // Each bend follows the one before it with a smaller fraction, so a turn runs down the body
    // from joint 2 to joint 4. Changing the order would shorten the delay.
    math_ease_angle(&unagi_bend2(f), f->bend, 0.0542584f, 0xE3, 0x16);
    math_ease_angle(&unagi_bend3(f), unagi_bend2(f), 0.0398154f, 0xE3, 0x16);
    // Runs after the speed is settled, because follow uses it as the length of this frame's step.
    // The new yaw_target takes effect on yaw in the next call.
    f->behaviour(f, play);
    math_ease_f32_simple(&f->depth_offset, 0.04f * f->wiggle, 0.25f, 91.0f);
    museum_fish_update_pivot(f);
}

void unagi_matrix(const MuseumFish* f) {
    mtxstk_translate(f->position.x + f->draw_offset.x, f->position.y, f->position.z + f->draw_offset.z, 0);
    mtxstk_rotate_zyx(f->pitch, f->yaw, f->aux_angle, kMtxCompose);
    // Applied between rotation and scale, so the shift runs along the fish's own axis and is not
    // multiplied by params.scale.
    mtxstk_translate(0.0f, 0.0f, f->params.pivot_offset, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
}

void unagi_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    unagi_matrix(f);
    museum_fish_draw_skeleton_here(f, play, &unagi_joint);
    mtxstk_pop();
}

int32_t unagi_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                    Vec3f* translation) {
    auto* f = static_cast<MuseumFish*>(arg);
    const float w = f->wiggle;
    const int16_t p = f->wiggle_phase;
    // The sum is cut to 16 bits so that the phase wraps around the full circle.
    const auto wave = [p](int32_t shift) { return angle_sin_f32(static_cast<int16_t>(p + shift)); };
    float y = 0.0f;
    // Joints 1 to 5 sit a quarter wave apart, which makes the wave travel along the body. For
    // joint 3, a wiggle of 5461, phase 0xC000 and a second bend of 1000 give 5461 * 1 - 1100 =
    // 4361.
    switch (joint) {
    case 1:
        y = 0.5f * w * wave(0);
        translation->z += wave(0x4000) * f->depth_offset;
        break;
    case 2: y = 0.75f * w * wave(0x4000) - 1.0f * f->bend; break;
    case 3: y = w * wave(0x8000) - 1.1f * unagi_bend2(f); break;
    case 4: y = 0.75f * w * wave(-0x4000) - 1.2f * unagi_bend3(f); break;
    case 5: y = 0.5f * w * wave(0); break;
    default: return 1;
    }
    // Replaces the animated y rotation instead of adding to it. The 32-bit value is limited to 90
    // degrees either way before it is stored.
    r->y = museum_fish_clamp_angle(static_cast<int32_t>(y), -0x4000, 0x4000);
    return 1;
}
