/*
 * Gives the tank fish their common physics and behaviour: random and angle helpers, pushes between
 * fish and weeds, tank limits, water flow, steering near walls and a few shared states. Three
 * passes over the exhibit shift the fish and record contacts in flags, push_dir, push_total,
 * collider and nearest. museum_fish_tank_bounds then confines one fish and stores its wall flags,
 * wall_dir and the room on four sides; the steering tests read these stored values, so they are as
 * fresh as its last call. A state is a function held in behaviour that eases yaw, speed and bend
 * toward targets written by a start function or a decision.
 */
#include "actor/museum/museum_fish_mechanics.h"

#include "effect/ef_service.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Heading of a vector on (x, z): 0 along +z, 0x4000 along +x.
int16_t heading_of(float dx, float dz) { return static_cast<int16_t>(angle_atan2_s16(dz, dx)); }
int16_t degrees(float d) { return angle_from_units(d * kFishDegree); }
float sin_deg(float d) { return angle_sin_f32(degrees(d)); }
float cos_deg(float d) { return angle_cos_f32(degrees(d)); }
float random01() { return random_float01(); }
bool excluded(int32_t index, std::initializer_list<int32_t> list) {
    for (int32_t i : list)
        if (i == index) return true;
    return false;
}
// The index is not checked here, so the fish must have a valid tank; museum_fish_rock_clip tests
// the range before it calls this.
const Vec3f& tank_centre(const MuseumFish* f) { return museum_tanks[f->tank].centre; }
constexpr float kPushHeld = 30.0f;

} // namespace

// The cast to 16 bits takes the short way round: 0x7000 and 0x9000 are 0x2000 apart. The absolute
// value is taken in 32 bits, so a half turn gives 0x8000 without overflow.
int32_t museum_fish_angle_gap(int32_t a, int32_t b) {
    return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b)));
}

// The wobble swings the target by up to wiggle to either side; with wiggle at 0 it is plain
// yaw_target.
int16_t museum_fish_wobbled_target(const MuseumFish* f) {
    return static_cast<int16_t>(f->yaw_target + static_cast<int32_t>(angle_sin_f32(f->wiggle_phase) * f->wiggle));
}

// The integer division raises the step once per 364 units, about two degrees: a wiggle of 3640
// gives 0.05 and 7280 gives 0.25. museum_fish_cruise calls it for values above 3640.
float museum_fish_wobble_speed_step(int16_t wiggle) {
    return (static_cast<float>((wiggle - 3640) / 364) * 0.04f + 0.1f) * 0.5f;
}

// Random value from 0 to x that favours both ends. The second draw can move u outward but not
// inward: u = 0.2 with v = 0.49 becomes 0.7, and the result is 0.85 x.
float museum_fish_random_edge(float x) {
    float u = random01() * 2.0f - 1.0f;
    const float v = random01();
    if (v > u * u) u = std::copysign(std::sqrt(v), u);
    return (u + 1.0f) * x * 0.5f;
}

// The same draw centred on zero, from -x/2 to x/2.
float museum_fish_random_spread(float x) {
    float u = random01() * 2.0f - 1.0f;
    const float v = random01();
    if (v > u * u) u = std::copysign(std::sqrt(v), u);
    return u * x * 0.5f;
}

float museum_fish_random_centered() { return random01() - 0.5f; }

int16_t museum_fish_random_angle() { return static_cast<int16_t>(static_cast<int32_t>(random01() * 65536.0f)); }

// Going through 32 bits first lets large angles wrap: 270 degrees comes out as -90. Converting
// such a float straight to 16 bits would be undefined.
int16_t museum_fish_degrees(float d) { return static_cast<int16_t>(static_cast<int32_t>(d * kFishDegree)); }

int16_t museum_fish_clamp_angle(int32_t v, int32_t lo, int32_t hi) {
    return static_cast<int16_t>(v > hi ? hi : (v < lo ? lo : v));
}

void museum_fish_draw_skeleton_here(MuseumFish* f, PlayState* play, KeyframeJointCallback joint) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxLoadModelMatrix, gfx_addr32(m), m);
    keyframe_draw_skeleton(play, &f->skeleton, museum_joint_matrices(play, &f->skeleton), joint, nullptr, f);
}

// timer and timer_start get the same value, so their difference later tells how many ticks the
// current decision has lasted.
void museum_fish_new_timer(MuseumFish* f) {
    f->timer = f->timer_start =
        static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
}

void museum_fish_skeleton_ct(MuseumFish* f) {
    // A fish may have no model; it still needs the timer and the angles below.
    if (f->model != nullptr) {
        keyframe_skeleton_ct(&f->skeleton, f->model, f->animation, f->joints, f->morph);
        if (f->animation != nullptr) keyframe_set_animation_loop_speed(&f->skeleton, f->animation, nullptr, 1.0f, 0.0f);
    }
    museum_fish_new_timer(f);
    f->pitch = 0;
    f->yaw = static_cast<int16_t>(0xC000);
    f->aux_angle = 0;
    f->drift = {0.0f, 0.0f, 0.0f};
}

void museum_fish_random_start(MuseumFish* f) {
    f->speed = random01() * 2.0f;
    f->yaw = f->yaw_target = static_cast<int16_t>(static_cast<int32_t>(random01() * 65536.0f));
    f->velocity = {angle_sin_f32(f->yaw) * f->speed, 0.0f, angle_cos_f32(f->yaw) * f->speed};
    if (f->index == 4 || f->index == 9)
        f->depth_offset = 0.0f;
    else if (f->index == 27)
        f->depth_offset = random01() * 5.0f;
    else
        f->depth_offset = random01() * 10.0f - 5.0f;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    f->bob_phase = static_cast<int16_t>(static_cast<int32_t>(random01() * 65536.0f));
    f->turn_rate = f->yaw;
}

void museum_fish_animate(MuseumFish* f) {
    if (f->skeleton.skeleton != nullptr) keyframe_play(&f->skeleton);
}

void museum_fish_advance_phases(MuseumFish* f) {
    f->swim_phase = static_cast<int16_t>(f->swim_phase + static_cast<int32_t>((1.5f + random01()) * kFishDegree));
    f->fin_phase = static_cast<int16_t>(f->fin_phase + static_cast<int32_t>((0.5f + random01() * 0.5f) * kFishDegree));
}

// Walls, weeds and collisions are tested at this point ahead of the position, so it must be
// refreshed after position or yaw changes and before such a test.
void museum_fish_update_pivot(MuseumFish* f) {
    f->pivot = {f->position.x + angle_sin_f32(f->yaw) * f->params.pivot_offset, f->position.y,
                f->position.z + angle_cos_f32(f->yaw) * f->params.pivot_offset};
}

void museum_fish_weed_push(MuseumFishExhibit* ex) {
    for (MuseumFish& f : ex->fish) {
        if (!(f.flags & kFishPresent) || excluded(f.index, {26, 31, 33})) continue;
        // Cleared on each pass, so the flag speaks for the latest one.
        f.flags &= ~kFishTouchedWeed;
        float sx = 0.0f, sz = 0.0f;
        int32_t count = 0;
        for (int32_t i = 0; i < kMuseumWeeds; i++) {
            const MuseumWeedRow& row = museum_weeds[i];
            MuseumWeed& w = ex->weeds[i];
            if (row.tank != f.tank || !(row.touch_height > f.pivot.y)) continue;
            const bool wide = row.tank == 4 && f.index != 31;
            // g is the contact distance and always h plus the radius, so the push below is
            // positive for any contact and grows with the overlap.
            const float g = f.params.radius + (wide ? 10.0f : 5.0f), h = wide ? 10.0f : 5.0f;
            const float dx = f.pivot.x - (row.x + w.bend.x), dz = f.pivot.z - (row.z + w.bend.z);
            if (!(dx * dx + dz * dz < g * g)) continue;
            const int16_t dir = heading_of(dx, dz);
            const float reach = std::sqrt(dx * dx + dz * dz);
            const float push = (h + f.params.radius - reach) * 0.1f;
            const float s = angle_sin_f32(dir), c = angle_cos_f32(dir);
            // In tank 4 the z share has a positive floor, so weeds there bend toward low z and
            // fish are pushed toward high z, whichever side the contact is on.
            const float weed_c = row.tank == 4 ? std::fmax(c, 0.1f) : c;
            w.bend.x -= s * f.params.weight * 1.5f * push;
            w.bend.z -= weed_c * f.params.weight * 1.5f * push;
            const float len = std::sqrt(w.bend.x * w.bend.x + w.bend.z * w.bend.z);
            // Limits the bend to a length of 4 and keeps its direction: (6, 8) becomes (2.4, 3.2).
            if (len > 4.0f) {
                w.bend.x *= 4.0f / len;
                w.bend.z *= 4.0f / len;
            }
            w.sway_target = 637;
            sx += s * push;
            sz += (row.tank == 4 ? std::fmax(c, 0.2f) : c) * push;
            count++;
        }
        // The mean of the contacts is applied after the loop, so several weeds together push no
        // harder than one and all were tested against the same pivot.
        if (count > 0) {
            f.flags |= kFishTouchedWeed;
            f.position.x += sx / static_cast<float>(count);
            f.position.z += sz / static_cast<float>(count);
        }
    }
}

// Pushes overlapping fish apart. A pair comes up from both sides, and on each visit p alone is
// moved, by its own share. Distances come from the pivots, which are not refreshed here, so fish
// moved earlier in the pass do not change the later overlap tests.
void museum_fish_collide(MuseumFishExhibit* ex) {
    for (MuseumFish& f : ex->fish) f.flags &= ~kFishOverlap;
    for (MuseumFish& p : ex->fish) {
        // Index 32 is missing from the inner list: it pushes other fish but is not pushed itself.
        if (!(p.flags & kFishPresent) || excluded(p.index, {10, 26, 32, 33, 39})) continue;
        float nearest = FLT_MAX, hx = 0.0f, hz = 0.0f, vsum = 0.0f;
        int32_t hn = 0, vn = 0;
        for (MuseumFish& q : ex->fish) {
            if (&q == &p || !(q.flags & kFishPresent) || q.tank != p.tank || excluded(q.index, {10, 26, 33, 39}))
                continue;
            const float dx = p.pivot.x - q.pivot.x, dy = p.pivot.y - q.pivot.y, dz = p.pivot.z - q.pivot.z;
            const float e = dx * dx + dz * dz;
            const float dist = std::sqrt(e + dy * dy);
            // Kept even without an overlap, because museum_fish_water_flow uses the nearest fish
            // for its push at a distance.
            if (dist < nearest) {
                p.nearest = &q;
                nearest = dist;
            }
            const float hh = p.params.half_height + q.params.half_height;
            const float rr = p.params.radius + q.params.radius;
            if (!(std::fabs(dy) < hh && e < rr * rr)) continue;
            const int16_t w = heading_of(dx, dz);
            p.flags |= kFishOverlap;
            // push_dir points away from the other fish, so the two get opposite headings.
            p.push_dir = w;
            q.push_dir = static_cast<int16_t>(w + 0x8000);
            p.collider = &q;
            // A signed fifth of the vertical overlap: with hh = 5, dy = 2 gives 0.6 and dy = -2
            // gives -0.6.
            const float v = dy > 0.0f ? 0.2f * (hh - dy) : 0.2f * (-dy - hh);
            float a = q.params.weight;
            if ((q.flags & kFishWalls) && museum_fish_angle_gap(q.wall_dir, p.push_dir) <= 0x3FFF) a *= 2.0f;
            // The heavier the other fish, the larger p's share: weights of 0.2 for p and 0.6 for q
            // give 0.75 * 0.8 = 0.6. A fish of weight 1 does not move.
            const float b = a / (a + p.params.weight) * (1.0f - p.params.weight);
            const float s = 0.2f * (rr - std::sqrt(e)) * b;
            // The smaller of the two shifts separates the pair. Swim kind 10 and index 31 are
            // moved sideways in either case.
            if (s < std::fabs(b * v) || p.swim_kind == 10 || p.index == 31) {
                hx += angle_sin_f32(w) * s;
                hz += angle_cos_f32(w) * s;
                hn++;
            } else {
                vsum += b * v;
                vn++;
            }
            // The sum is held only past the largest multiple of the radius a group reacts at (30),
            // so every group's reaction can still come.
            if (q.params.weight > p.params.weight && p.push_total <= kPushHeld * p.params.radius) p.push_total += s;
        }
        if (hn > 0) {
            p.position.x += hx / static_cast<float>(hn);
            p.position.z += hz / static_cast<float>(hn);
        }
        if (vn > 0) {
            const float m = vsum / static_cast<float>(vn);
            // One tick moves the fish by at most 0.5. For kinds 0 and 11 the depth offset shifts
            // too, so their resting depth moves along with the push.
            p.position.y += std::fmin(std::fmax(m, -0.5f), 0.5f);
            if (p.swim_kind == 0 || p.swim_kind == 11) p.depth_offset += m;
            if (hn > 0 && p.collider != nullptr)
                p.push_dir = heading_of(p.collider->position.x - p.position.x, p.collider->position.z - p.position.z);
        }
    }
}

// Handles the two fish that museum_fish_collide leaves out, treating the pair as boxes. The
// table's index is a slot in ex->fish. The small fish takes nearly the whole shift.
void museum_fish_push_big_fish(MuseumFishExhibit* ex) {
    struct Big {
        int32_t index;
        float z_limit;
    };
    static constexpr Big kBig[] = {{39, 430.0f}, {10, 530.0f}};
    for (MuseumFish& p : ex->fish) {
        if (!(p.flags & kFishPresent) || p.tank != 3 || p.swim_kind == 7) continue;
        for (const Big& big : kBig) {
            MuseumFish& q = ex->fish[big.index];
            if (&q == &p || !(q.flags & kFishPresent)) continue;
            const Vec3f d{p.pivot.x - q.pivot.x, p.pivot.y - q.pivot.y, p.pivot.z - q.pivot.z};
            // The reach depends on heading: the full radius when facing high z, 0.4 of it when
            // facing low z, plus a fixed 10 for the big fish.
            const float lz = (0.7f + 0.3f * angle_cos_f32(p.yaw)) * p.params.radius + 10.0f;
            if (!(std::fabs(d.z) < lz)) continue;
            const float hh = p.params.half_height + q.params.half_height;
            if (!(std::fabs(d.y) < hh)) continue;
            const float lx = (0.7f + 0.3f * angle_sin_f32(p.yaw)) * p.params.radius + q.params.radius;
            if (!(std::fabs(d.x) < lx)) continue;
            const float ox = lx - std::fabs(d.x), oz = lz - std::fabs(d.z), oy = hh - std::fabs(d.y);
            // The axis with the least overlap is used, since it needs the shortest way out.
            if (std::fmin(ox, oz) > oy) {
                const float side = d.y < 0.0f ? -1.0f : 1.0f;
                p.position.y += side * std::fmin(oy, 0.25f);
                q.position.y -= side * std::fmin(oy, 0.05f);
            } else if (ox > oz) {
                // The shift is at least 0.5 or the fish's own speed along z, so it cannot swim in
                // faster than it is pushed out, but no more than the overlap: speed 1.2 with an
                // overlap of 0.8 gives 0.8.
                const float b = std::fmin(std::fmax(0.5f, std::fabs(angle_cos_f32(p.yaw) * p.speed)), oz);
                const float m = std::fmin(oz, 0.05f);
                if (d.z < 0.0f) {
                    p.position.z -= b;
                    // The big fish gives way by at most 0.05, and only while that keeps it near
                    // its own z: the one with limit 430 stops yielding this way at 440.
                    if (q.pivot.z < big.z_limit + 10.0f) q.position.z += m;
                } else {
                    p.position.z += b;
                    if (q.pivot.z > big.z_limit - 10.0f) q.position.z -= m;
                }
            } else {
                const float b = std::fmin(std::fmax(0.5f, std::fabs(angle_sin_f32(p.yaw) * p.speed)), ox);
                const float side = d.x < 0.0f ? -1.0f : 1.0f;
                p.position.x += side * b;
                q.position.x -= side * std::fmin(ox, 0.05f);
            }
        }
    }
}

void museum_fish_rock_clip(MuseumFish* f, float px, float pz) {
    // The tables below have four entries, so other tanks must leave here.
    if (f->tank < 0 || f->tank > 3) return;
    const Vec3f& c = tank_centre(f);
    struct Rock {
        float x0, x1, z0, z1;
    };
    // Offsets from the tank centre; 1000 in either direction stands for an open side.
    static constexpr Rock kRocks[4] = {
        {-20.0f, 1000.0f, -1000.0f, -25.0f},
        {-5.0f, 1000.0f, -1000.0f, -10.0f},
        {-1000.0f, -5.0f, -1000.0f, -20.0f},
        {-20.0f, 1000.0f, -1000.0f, -5.0f},
    };
    static constexpr float kTops[4] = {85.0f, 75.0f, 80.0f, 75.0f};
    const Rock& r = kRocks[f->tank];
    float top = kTops[f->tank];
    // The top of this rock is a wave along x: 70 at five units left of the centre and 80 at 70
    // units from there.
    if (f->tank == 1) top = 75.0f - 5.0f * cos_deg((f->pivot.x - (c.x - 5.0f)) * 180.0f / 70.0f);
    if (!(f->position.y < top)) return;
    const float t = f->params.tail_offset;
    const float rx = c.x + r.x1 - (f->position.x + t * px), lx = c.x + r.x0 - (f->position.x - t * px);
    const float rz = c.z + r.z1 - (f->position.z + t * pz), bz = c.z + r.z0 - (f->position.z - t * pz);
    if (!(rx > 0.0f && lx < 0.0f && rz > 0.0f && bz < 0.0f)) return;
    float xp, zp;
    if (rx > -lx) {
        xp = lx;
        // The rock is on the fish's high x side, so it is flagged like the wall there. This is
        // skipped when the fish already touches the opposite wall, so that the two flags are not
        // set together here.
        if (!(f->flags & kFishWallLowX)) f->flags |= kFishWallHighX;
    } else {
        xp = rx;
        if (!(f->flags & kFishWallHighX)) f->flags |= kFishWallLowX;
    }
    if (rz > -bz) {
        zp = bz;
        if (!(f->flags & kFishWallBack)) f->flags |= kFishWallFront;
    } else {
        zp = rz;
        if (!(f->flags & kFishWallFront)) f->flags |= kFishWallBack;
    }
    const float climb = top - f->position.y;
    // Lifting onto the top is chosen when it is shorter than both ways out sideways; otherwise the
    // fish leaves by the shorter horizontal way.
    if (climb < std::fabs(zp) && climb < std::fabs(xp) && f->swim_kind != 10) {
        f->position.y = top;
        if (f->swim_kind == 3) f->pitch_target = 0x2000;
        if (f->index == 15) {
            if (f->pitch_target > 5461)
                f->pitch_target = static_cast<int16_t>(f->pitch_target - 364);
            else if (f->pitch_target < -5461)
                f->pitch_target = static_cast<int16_t>(f->pitch_target + 364);
        }
    } else if (std::fabs(zp) < std::fabs(xp)) {
        f->position.z += zp;
    } else {
        f->position.x += xp;
    }
}

// Keeps the pivot inside the tank and records walls and room. px and pz shrink or widen the limits
// with the heading, as a long fish takes less space across its body. Position changes made after
// the call are not seen until the next one.
void museum_fish_tank_bounds(MuseumFish* f, PlayState*) {
    const Vec3f& c = tank_centre(f);
    const float t = f->params.tail_offset;
    const float sy = std::fabs(angle_sin_f32(f->yaw)), cy = std::fabs(angle_cos_f32(f->yaw));
    const float cb = std::fabs(angle_cos_f32(f->bend));
    float px = 1.0f, pz = 1.0f;
    switch (f->swim_kind) {
    case 0:
    case 1:
    case 2:
    case 11:
        // Facing along x with a straight body gives 1, facing along z gives 0.3; a bend of 90
        // degrees brings the first down to 0.65.
        px = 0.7f * sy * (0.5f + 0.5f * cb) + 0.3f;
        pz = 0.7f * cy * (0.5f + 0.5f * cb) + 0.3f;
        break;
    case 7:
    case 9:
    case 10:
        px = 0.4f * sy * (0.6f + 0.4f * cb) + 0.6f;
        pz = 0.4f * cy * (0.6f + 0.4f * cb) + 0.6f;
        break;
    default: break;
    }
    float w, front, back;
    int16_t g = 0;
    if (f->tank != 4) {
        w = 54.0f + t * px;
        front = c.z + 54.0f + t * pz;
        back = c.z - (54.0f + t * pz);
    } else {
        // The back wall of tank 4 is curved: the x offset is used as an angle in degrees, the
        // cosine gives the depth and the sine in g the matching tilt of the wall direction, up to
        // 10 degrees.
        const float phi = f->pivot.x - c.x;
        w = 189.0f + t * px;
        front = c.z + 14.0f + t * pz;
        back = c.z - (t * pz + 46.0f + 9.0f * cos_deg(phi));
        g = static_cast<int16_t>(static_cast<int32_t>(sin_deg(phi) * -10.0f * kFishDegree));
    }
    f->flags &= ~kFishWalls;
    f->wall_dir = 0;
    museum_fish_update_pivot(f);
    if (f->pivot.x > c.x + w) {
        f->flags |= kFishWallHighX;
        f->position.x += c.x + w - f->pivot.x;
    } else if (f->pivot.x < c.x - w) {
        f->flags |= kFishWallLowX;
        f->position.x += c.x - w - f->pivot.x;
    }
    if (f->pivot.z > front) {
        f->flags |= kFishWallFront;
        f->position.z += front - f->pivot.z;
    } else if (f->pivot.z < back) {
        f->flags |= kFishWallBack;
        f->position.z += back - f->pivot.z;
    }
    // The position may have been corrected above, so the pivot is taken again before the room is
    // measured.
    museum_fish_update_pivot(f);
    f->room_high_x = c.x + w - f->pivot.x;
    f->room_front = front - f->pivot.z;
    f->room_low_x = f->pivot.x - (c.x - w);
    f->room_back = f->pivot.z - back;
    if (f->tank <= 3 && f->index != 26) museum_fish_rock_clip(f, px, pz);
    int16_t dir = 0;
    if (f->flags & kFishWallLowX)
        dir = static_cast<int16_t>(0xC000);
    else if (f->flags & kFishWallHighX)
        dir = 0x4000;
    const bool side = (f->flags & (kFishWallLowX | kFishWallHighX)) != 0;
    if (f->flags & kFishWallBack)
        dir = side ? static_cast<int16_t>((g >> 1) - (dir >> 1) + 0x8000) : static_cast<int16_t>(g + 0x8000);
    else if (f->flags & kFishWallFront)
        dir = side ? static_cast<int16_t>(dir >> 1) : int16_t{0};
    // 0 stands for the front wall as well as for no wall, so readers must test the kFishWalls
    // flags first.
    f->wall_dir = dir;
}

// Works out the current at the fish from a local eddy, a rotating stream and a push off the
// nearest fish, then eases f->drift toward it. The old drift is the starting point, so the water's
// push changes gradually.
void museum_fish_water_flow(Vec3f* drift, MuseumFish* f, PlayState*) {
    static constexpr float kStrength[kMuseumTanks] = {0.05f, 0.06f, 0.2f, 0.05f, 0.08f};
    const Vec3f& c = tank_centre(f);
    const Vec3f d{f->position.x - c.x, f->position.y - c.y, f->position.z - c.z};
    const float e = std::sqrt(d.x * d.x + d.z * d.z);
    const float l = 0.2f + 0.1f * sin_deg(e / 2.0f);
    Vec3f v{cos_deg(6.0f * d.x) * l, cos_deg(d.y * 180.0f / 70.0f) * l * 0.5f, cos_deg(6.0f * d.z) * l};
    const int16_t m = heading_of(d.x, d.z);
    const int16_t o = museum_fish_exhibit != nullptr ? museum_fish_exhibit->flow_phase[f->tank] : int16_t{0};
    const float strength = f->tank == 2 ? 2.0f : 1.5f;
    const auto mo = static_cast<int16_t>(m + o);
    v.x += angle_cos_f32(mo) * strength;
    v.z += angle_sin_f32(mo) * strength;
    const float cp = angle_cos_f32(f->pitch);
    // Water moves a fish mostly from the side: facing along z it takes the full x push and almost
    // none along z.
    v.x *= std::fabs(cp * angle_cos_f32(f->yaw));
    v.z *= std::fabs(cp * angle_sin_f32(f->yaw));
    if (f->swim_kind != 3) {
        v.x *= angle_cos_f32(f->bend);
        v.z *= angle_cos_f32(f->bend);
    }
    if (f->tank == 4) v.z += -angle_sin_f32(f->yaw) * 0.5f;
    if (f->tank == 2) {
        v.x -= std::fabs(angle_cos_f32(f->yaw)) * 0.02f;
        // In tank 2 a fish heading within 100 degrees of low x is carried that way by at least 1
        // before the tank's strength is applied.
        if (museum_fish_angle_gap(f->yaw, 0xC000) <= 18204) v.x = std::fmin(v.x, -1.0f);
    }
    if (const MuseumFish* n = f->nearest) {
        const float reach = n->params.radius * (f->tank == 4 ? 10.0f : 5.0f) + 2.0f * f->params.radius;
        const Vec3f u{f->position.x - n->position.x, f->position.y - n->position.y, f->position.z - n->position.z};
        const float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // Two fish at one point have no direction between them: no push.
        if (len < reach && len > 0.0f) {
            // The push fades with the square of the remaining distance: at half the reach it is a
            // quarter of the neighbour's weight. Dividing by len turns u into a pure direction.
            const float k = (len - reach) * (len - reach) / (reach * reach) * n->params.weight / len;
            v.x += u.x * k;
            v.y += u.y * k;
            v.z += u.z * k;
        }
    }
    if (f->tank == 2 && v.x < 0.0f) v.x *= 1.1f;
    const float b = kStrength[f->tank];
    math_ease_f32_simple(&f->drift.x, v.x * b, 0.5f, 0.1f);
    math_ease_f32_simple(&f->drift.y, v.y * b, 0.5f, 0.1f);
    math_ease_f32_simple(&f->drift.z, v.z * b, 0.5f, 0.1f);
    *drift = f->drift;
}

// Tells whether a wall is closer than 20 units and gives its direction, averaged in a corner. When
// it returns false, dir is not written, so callers must not read it.
bool museum_fish_near_wall(const MuseumFish* f, int16_t* dir) {
    if (f->room_low_x >= 20.0f && f->room_high_x >= 20.0f && f->room_back >= 20.0f && f->room_front >= 20.0f)
        return false;
    int16_t c = 0;
    if (f->room_high_x < 20.0f)
        c = 0x4000;
    else if (f->room_low_x < 20.0f)
        c = static_cast<int16_t>(0xC000);
    if (f->room_front < 20.0f)
        *dir = static_cast<int16_t>(c >> 1);
    else if (f->room_back < 20.0f)
        *dir = c == 0 ? static_cast<int16_t>(0x8000) : static_cast<int16_t>(-(c >> 1) - 0x8000);
    else
        *dir = c;
    return true;
}

bool museum_fish_room_below(const MuseumFish* f, float limit) {
    return f->room_low_x < limit || f->room_high_x < limit || f->room_back < limit || f->room_front < limit;
}

void museum_fish_wall_steer(MuseumFish* f) {
    int16_t d;
    if (!museum_fish_near_wall(f, &d)) return;
    // The angle to the wall serves the slowing and the turn alike.
    const auto a = static_cast<int16_t>(f->yaw - d);
    const bool close = museum_fish_room_below(f, 5.0f);
    // The brake applies within 45 degrees of head-on. The two states that bring a fish up to the
    // player are exempt, or they would be stopped short of the glass.
    if ((f->speed > 0.0f || close) && f->behaviour != &museum_fish_back_off && f->behaviour != &ugui_approach &&
        std::abs(a) <= 8191)
        math_decay_f32(&f->speed, angle_cos_f32(static_cast<int16_t>(a * 2)) * 0.1f, 0.02f);
    if (!(f->tank == 0 || f->swim_kind == 10 || f->swim_kind == 11 || f->index == 25)) return;
    // No steering when the fish faces away from the wall or already turns at about 10 degrees a
    // tick.
    if (std::abs(a) > 0x3FFF || std::abs(f->turn_rate) >= 1820) return;
    const float ca = angle_cos_f32(a);
    const int16_t goal = a <= 0 ? static_cast<int16_t>(d - 0x4000) : static_cast<int16_t>(d + 0x4000);
    // The step is larger on the positive side: nearly head-on at speed 1 it is about 6.75 degrees,
    // against 3.25 on the other.
    const float step = ((ca * (a <= 0 ? 5.0f : 12.0f) * f->speed + 1.5f) * kFishDegree) / 2.0f;
    // In the turning state yaw_target follows yaw_goal, so the goal is what has to be corrected.
    int16_t* eased = f->behaviour == &museum_fish_turn_in_place ? &f->yaw_goal : &f->yaw_target;
    math_ease_angle(eased, goal, 0.133975f, static_cast<int16_t>(step), 91);
}

// Looks 30 units ahead along the heading. The limits lie inside those of museum_fish_tank_bounds,
// 45 against 54 for the smaller tanks, so a decision can turn the fish before it touches.
bool museum_fish_wall_ahead(const MuseumFish* f) {
    const Vec3f& c = tank_centre(f);
    const float t = f->params.tail_offset;
    const float x = f->position.x + angle_sin_f32(f->yaw) * 30.0f, z = f->position.z + angle_cos_f32(f->yaw) * 30.0f;
    const bool large = f->tank == 4;
    const float half = (large ? 180.0f : 45.0f) + t;
    const float front = c.z + (large ? 5.0f : 45.0f) + t, back = c.z - (45.0f + t);
    return x > c.x + half || x < c.x - half || z > front || z < back;
}

int16_t museum_fish_dodge_heading(MuseumFish* f, PlayState*) {
    const MuseumFish* q = f->collider;
    if (q == nullptr) return f->push_dir;
    const int16_t a = heading_of(q->position.x - f->position.x, q->position.z - f->position.z);
    // A fish that is not in the front half needs no dodge; the direction away from the last
    // contact is enough.
    if (museum_fish_angle_gap(f->yaw, a) > 0x3FFF) return f->push_dir;
    const float full = f->params.cruise_speed + f->params.burst_speed;
    if (f->swim_kind == 1 || f->swim_kind == 2) {
        // Swimming the same way, the fish drops to cruise speed to fall behind; meeting head-on,
        // it speeds up to get past. The target changes as a side effect of asking for the heading.
        if (museum_fish_angle_gap(q->yaw, f->yaw) <= 0x4000)
            math_ease_f32_simple(&f->target_speed, f->params.cruise_speed, 0.05f, 0.3f);
        else
            math_ease_f32_simple(&f->target_speed, full, 0.1f, 0.3f);
    } else if (f->swim_kind == 6) {
        if (f->speed > 0.0f)
            math_ease_f32_simple(&f->speed, full, 0.25f, 0.1f);
        else
            f->speed *= 1.0f - 0.05f * math_frame_factor();
    }
    // Passes at a right angle on the side the fish already leans to: with the other at 0x1000 and
    // a yaw of 0x2000 the result is 0x5000.
    return static_cast<int16_t>(static_cast<int16_t>(f->yaw - a) <= 0 ? a + 0xC000 : a + 0x4000);
}

// Picks a heading along the tank's length, leaning up to 45 degrees. The lean stays on the side of
// the x axis the fish is on: a yaw of 0x5000 gives 90 to 135 degrees. In tank 2 most fish facing
// low x are sent to high x.
int16_t museum_fish_side_heading(const MuseumFish* f) {
    if (f->yaw > 0 || (f->tank == 2 && random01() < 0.8f)) {
        const auto lean = static_cast<int32_t>(random01() * 45.0f * kFishDegree);
        return static_cast<int16_t>(f->yaw >= 0x4001 ? 0x4000 + lean : 0x4000 - lean);
    }
    const auto lean = static_cast<int32_t>(random01() * 45.0f * kFishDegree);
    return static_cast<int16_t>(f->yaw < -0x3FFF ? 0xC000 - lean : 0xC000 + lean);
}

// Aims at a point 40 above the player's position; pitch is negative when that point is higher than
// the fish. The distance is horizontal, and without a player it is FLT_MAX, so tests for closeness
// fail. Each output may be null.
void museum_fish_player_direction(const MuseumFish* f, PlayState* play, int16_t* yaw, int16_t* pitch, float* distance) {
    const Actor* player = player_lib_get_actor(play);
    Vec3f d{0.0f, 0.0f, 0.0f};
    if (player != nullptr)
        d = {player->world.pos.x - f->position.x, player->world.pos.y + 40.0f - f->position.y,
             player->world.pos.z - f->position.z};
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    if (yaw != nullptr) *yaw = heading_of(d.x, d.z);
    if (pitch != nullptr) *pitch = static_cast<int16_t>(angle_atan2_s16(h, -d.y));
    if (distance != nullptr) *distance = player != nullptr ? h : FLT_MAX;
}

bool museum_fish_notices_player(const MuseumFish* f) {
    const MuseumFishExhibit* ex = museum_fish_exhibit;
    if (ex == nullptr || f->tank != ex->player_tank) return false;
    if (f->index == 24) return true;
    const uint8_t* record = player_current();
    // The first item found decides: with 0x2806 in the pockets, indexes 23 and 30 do not react
    // even if an item of kind 8 is carried too.
    if (player_pocket_find(record, 0x2806) >= 0) return f->index == 2 || f->index == 3;
    if (player_pocket_find_kind(record, 8) >= 0) return f->index == 23 || f->index == 30;
    return false;
}

bool museum_fish_startled(const MuseumFish* f, PlayState* play) {
    // Besides a player within 60 units, the fish must touch a wall and face it within 45 degrees.
    if (!(f->flags & kFishWalls) || museum_fish_angle_gap(f->yaw, f->wall_dir) >= 0x2000) return false;
    const Actor* player = player_lib_get_actor(play);
    return player != nullptr && vec3_distance(&player->world.pos, &f->position) < 60.0f;
}

void museum_fish_ripple(MuseumFish* f, PlayState* play) {
    if (!graph_timer_elapsed(&play->state, &f->ripple_timer, 8.0f)) return;
    // At a wall, a fish turned more than about 80 degrees from it makes no ripple.
    if ((f->flags & kFishWalls) && museum_fish_angle_gap(f->yaw, f->wall_dir) > 14562) return;
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects == nullptr) return;
    const Vec3f at{f->position.x, 115.0f, f->position.z};
    effects->make(69, &at, 2, static_cast<int16_t>(f->yaw + 0x8000), play, 0xFFFF, 7, 0);
}

int16_t museum_fish_climb_angle(float height, float speed) {
    // Straight up or down when the fish stands still.
    if (speed == 0.0f) return height > 0.0f ? int16_t{0x4000} : height < 0.0f ? int16_t{-0x4000} : int16_t{0};
    return static_cast<int16_t>(static_cast<int32_t>(std::atan(height / speed) * (32768.0f / 3.14159265f)));
}

void museum_fish_glance_off_wall(MuseumFish* f) {
    if (f->speed <= 1.0f || !(f->flags & kFishWalls)) return;
    // 0x5000 is 112.5 degrees from the wall's direction, past parallel, so the fish leaves the
    // wall: wall 0x4000 and yaw 0x5000 give 0x9000. The wiggle is cleared so the wobble cannot
    // swing it back.
    f->yaw_target = static_cast<int16_t>(static_cast<int16_t>(f->yaw - f->wall_dir) <= 0 ? f->wall_dir - 0x5000
                                                                                         : f->wall_dir + 0x5000);
    f->wiggle = 0;
}

bool museum_fish_swims_into_obstacle(const MuseumFish* f) {
    // Obstacles count within 30 degrees of the heading. push_dir points away from the other fish,
    // hence the half turn.
    return ((f->flags & kFishWalls) && museum_fish_angle_gap(f->wall_dir, f->yaw) < 5461) ||
           ((f->flags & kFishOverlap) && museum_fish_angle_gap(f->push_dir + 0x8000, f->yaw) < 5461);
}

// Counts down and reports when a new decision is needed, early if the pushes add up to 20 radii.
// The value before the step is tested, so a timer of 1 still gives false and the next call true.
// The caller must then set a new timer, or it stays due.
bool museum_fish_decision_due(MuseumFish* f) {
    if (f->push_total > 20.0f * f->params.radius) {
        f->push_total = 0.0f;
        f->timer = 0;
    }
    const int16_t before = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    return before <= 0;
}

void museum_fish_cruise(MuseumFish* f, PlayState* play) {
    if (f->wiggle <= 3640) {
        // Without a strong wobble the fish speeds up for just the first 10 ticks of a decision and
        // coasts for the rest.
        if (f->timer > f->timer_start - 10) math_ease_f32(&f->speed, f->target_speed, 0.292893f, 0.75f, 0.05f);
    } else {
        math_ease_f32(&f->speed, f->target_speed, 0.105573f, museum_fish_wobble_speed_step(f->wiggle), 0.05f);
    }
    math_ease_angle(&f->wiggle, 0, 0.159104f, 227, 45);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 1820);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.159104f, 1137, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.159104f, 682, 45);
    if (f->speed < 0.01f || (f->tank == 2 && f->speed < 0.05f)) {
        museum_fish_start_turn(f, play);
    } else {
        museum_fish_glance_off_wall(f);
    }
}

void museum_fish_start_turn(MuseumFish* f, PlayState*) {
    f->yaw_goal = museum_fish_side_heading(f);
    // The current in tank 2 runs toward low x, so a fish turning round to face it needs a target
    // of at least 1.2.
    if (f->tank == 2 && f->yaw < 0 && f->yaw_goal > 0) f->target_speed = std::fmax(f->params.cruise_speed, 1.2f);
    f->behaviour = &museum_fish_turn;
}

void museum_fish_turn_in_place(MuseumFish* f, PlayState*) {
    // Two eases in a row: the target creeps to the goal and the yaw follows the target, so the
    // turn starts softly.
    math_ease_angle(&f->yaw_target, f->yaw_goal, 0.054258f, 682, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.159104f, 910, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.159104f, 910, 45);
}

void museum_fish_turn(MuseumFish* f, PlayState* play) {
    museum_fish_turn_in_place(f, play);
    if (f->tank != 2) return;
    // In tank 2, a target heading toward low x uses up the timer faster, which shortens the time
    // spent drifting with the current. The other way, the fish swims with a fading target speed.
    if (f->yaw_target < 0) {
        f->timer--;
    } else {
        math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, 0.05f);
        math_decay_f32(&f->target_speed, 0.05f, 0.1f);
    }
}

void museum_fish_back_off(MuseumFish* f, PlayState* play) {
    if (std::abs(f->wiggle) > 3640 || f->counter > 0) {
        math_ease_f32_simple(&f->accel, static_cast<float>((f->wiggle - 3640) / 364) * 0.0035f + 0.04f, 0.4f, 0.1f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.225403f, f->accel * 0.5f);
    }
    math_ease_angle(&f->wiggle, 0, 0.012741f, 68, 22);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 546);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.054258f, 455, 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 364, 22);
    if (!museum_fish_startled(f, play)) return;
    // A startled fish is thrown back by a negative speed, while the small positive target brings
    // it slowly forward again. Four times in five the next decision is fixed at 60 ticks.
    f->target_speed = 0.05f;
    if (random01() < 0.8f) {
        f->speed = -0.05f - random01() * 0.1f;
        f->timer = f->timer_start = 60;
    } else {
        f->speed = -0.1f - random01() * 0.05f;
        museum_fish_new_timer(f);
    }
}
