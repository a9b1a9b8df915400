/*
 * Flies the dragonflies, kinds 9 to 12, in straight legs with a stop and a turn between them, and
 * lets them settle on six twigs or on the player's held tool. The proc pointer goes from patrol to
 * seeking a perch, landing, perched and ascending, then back to patrol; patrol and seeking share
 * fly_phases. Perch claims are bits in insect_exhibit, taken when seeking starts or a sleeper is
 * placed, and released on giving up or at take-off. accel is not an acceleration here but the
 * point flown to, and dragonfly_move gathers wall hits in work[1] for bounce.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTwigs = 6;
// The index and bit after the six twigs, so loops that run up to and including it cover all seven
// perches.
constexpr int kPlayerPerch = 6;
constexpr Vec3f kPerches[kTwigs] = {{215, 68, 403}, {232, 60, 381}, {372, 65, 482},
                                    {390, 68, 469}, {328, 72, 501}, {351, 72, 501}};
constexpr uint16_t kWallBits = kInsectBounds | kInsectPillarPush;
enum : int16_t { kFlying = 0, kBraking = 1, kTurning = 2 };

float kind_factor(int32_t kind, float k9, float k11, float k12) {
    switch (kind) {
    case 9: return k9;
    case 11: return k11;
    case 12: return k12;
    default: return 1.0f;
    }
}
// Distance from the leg's end, on each axis, at which braking starts: 49.5 for kind 9, 55 for kind
// 10 and 93.5 for kind 12.
float reach(const ExhibitInsect* r) { return 55.0f * kind_factor(r->kind, 0.9f, 1.5f, 1.7f); }
float leg_length(const ExhibitInsect* r) {
    const float base = r->kind == 12 ? 41.25f : 27.5f;
    return 4.0f * (base + random_float01() * 5.0f) * kind_factor(r->kind, 0.9f, 1.1f, 1.7f);
}
float leg_speed(const ExhibitInsect* r) { return (random_float01() + 1.75f) * kind_factor(r->kind, 0.9f, 1.5f, 1.7f); }

uint16_t& perches_taken() { return insect_exhibit->perch_taken; }
bool perch_free(int32_t p) { return insect_exhibit != nullptr && !(insect_exhibit->perch_taken & (1u << p)); }
void release_perch(const ExhibitInsect* r) {
    if (insect_exhibit != nullptr) perches_taken() = static_cast<uint16_t>(perches_taken() & ~(1u << r->work[2]));
}

PlayerActor* player_of(PlayState* play) { return reinterpret_cast<PlayerActor*>(player_lib_get_actor(play)); }

// Where on the held tool the player's perch lies, by the body of the current player (the sex byte:
// the two bodies hold the tool differently): forward along the facing and up from the tip.
struct ToolPerch {
    float forward, up;
};
constexpr ToolPerch kToolPerches[2] = {{1.0f, 22.0f}, {-12.0f, 27.0f}};

const ToolPerch& tool_perch() {
    const uint8_t* record = player_current();
    return kToolPerches[record != nullptr && record[kPrSex] != 0 ? 1 : 0];
}

// A perch's point; the player's perch is a point on the held tool (false without a player).
bool perch_point(PlayState* play, int32_t p, Vec3f* out) {
    if (p < kTwigs) {
        *out = kPerches[p];
        return true;
    }
    const PlayerActor* player = player_of(play);
    if (player == nullptr) return false;
    const ToolPerch& pose = tool_perch();
    const float forward = pose.forward;
    const float up = insect_reg(2897) != 0 ? insect_reg(2897) * 0.01f : pose.up;
    const int16_t facing = player->actor.shape_angle.y;
    *out = {player->net_head_point.x + angle_sin_f32(facing) * forward, player->net_head_point.y + up,
            player->net_head_point.z + angle_cos_f32(facing) * forward};
    return true;
}

// The tool shaft's two angles (pitch and roll) from the two points the player publishes.
void shaft_angles(PlayState* play, int16_t* pitch, int16_t* roll) {
    *pitch = *roll = 0;
    const PlayerActor* player = player_of(play);
    if (player == nullptr) return;
    const Vec3f& a = player->net_handle_points[0];
    const Vec3f& b = player->net_handle_points[1];
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    *pitch = static_cast<int16_t>(angle_atan2_s16(std::sqrt(dx * dx + dz * dz), dy));
    *roll = static_cast<int16_t>(angle_atan2_s16(dz, dx));
}

void enter_perched(ExhibitInsect* r) {
    r->frame_speed = 0.0f;
    r->timer = static_cast<int16_t>(60 + insect_random(540.0f));
    r->proc = &dragonfly_perched;
}

void enter_patrol(ExhibitInsect* r, int16_t phase) {
    r->work[4] = phase;
    if (r->work[5]) {
        // work[5] marks a flight caused by the player while on the tool. The next patrol speed is
        // half as fast again and begins at a third of that: value_b 1.4 gives 2.1 and a speed of
        // 0.7. The mark is used once.
        r->value_b *= 1.5f;
        r->speed = r->value_b / 3.0f;
        r->work[5] = 0;
    }
    r->proc = &dragonfly_patrol;
}

void enter_seek(ExhibitInsect* r, PlayState* play) {
    // Draws of 6 and above all become 6, so the search starts at the player's perch more often
    // than at any one twig. It then wraps round: from 5 it tries 5, 6, 0, 1 and so on.
    const int32_t first = std::min(insect_random(16.0f), kPlayerPerch);
    for (int32_t k = 0; k <= kPlayerPerch; k++) {
        const int32_t p = (first + k) % (kPlayerPerch + 1);
        Vec3f at{};
        // A missing player makes perch_point fail, so the tool is passed over before it is
        // claimed. If no perch qualifies, the state stays as it was.
        if (!perch_free(p) || !perch_point(play, p, &at)) continue;
        perches_taken() = static_cast<uint16_t>(perches_taken() | (1u << p));
        r->work[2] = static_cast<int16_t>(p);
        r->value_b = (random_float01() + 1.75f) * (r->kind == 12 ? 1.7f : 1.0f);
        r->proc = &dragonfly_seek_perch;
        return;
    }
}

void take_off(ExhibitInsect* r) {
    release_perch(r);
    r->value_b = (random_float01() + 1.75f) * 0.7f * kind_factor(r->kind, 0.9f, 1.5f, 1.7f);
    const float ahead = 0.3f * leg_length(r);
    r->accel.x = r->pos.x + angle_sin_f32(r->rot.y) * ahead;
    r->accel.z = r->pos.z + angle_cos_f32(r->rot.y) * ahead;
    // accel.y still holds the last target height. For a sleeper's twig at 68 the sum is at most
    // 88, so the clamp raises the goal to 100.
    r->accel.y = std::clamp(r->accel.y + 10.0f + random_float01() * 10.0f, 100.0f, 125.0f);
    r->frame_speed = 0.5f;
    r->speed = 0.0f;
    r->timer = 0;
    r->proc = &dragonfly_ascend;
}

// The wall reaction: a new wanted heading away from what the last steps hit; true when it fired.
bool bounce(ExhibitInsect* r) {
    const uint16_t f = r->flags;
    if (!(f & kWallBits)) return false;
    // The low z wall alone does not break off the flight; fly_phases deals with it once the leg
    // has braked.
    if ((f & kInsectLowZ) && !(f & (kInsectLowX | kInsectHighX)) && !(f & kInsectPillarPush)) return false;
    // flags says whether the last step hit something, while work[1] holds what was hit since the
    // last bounce. A pillar outranks the walls, and the x walls come before the z walls.
    const auto hit = static_cast<uint16_t>(r->work[1]);
    int32_t heading = r->work[0];
    if (hit & kInsectPillarPush) {
        const int32_t turn = 0x4000 + static_cast<int32_t>(random_float01() * 90.0f * kInsectDegree);
        heading = r->rot.y + (random_float01() < 0.5f ? turn : -turn);
    } else if (hit & kInsectLowX) {
        heading = insect_heading_near(0x4000, 45.0f);
    } else if (hit & kInsectHighX) {
        heading = insect_heading_near(0xC000, 45.0f);
    } else if (hit & kInsectHighZ) {
        heading = insect_heading_near(0x8000, 45.0f);
    } else if (hit & kInsectLowZ) {
        heading = insect_heading_near(0, 45.0f);
    }
    r->work[0] = static_cast<int16_t>(heading);
    r->work[1] = 0;
    r->speed = 0.0f;
    return true;
}

// Turns the heading away from a wall 30 units ahead.
void look_ahead(ExhibitInsect* r) {
    // Tests the wanted heading, not the current yaw, so a bad choice is corrected before the turn
    // begins. x is tested first, so in a corner only the x wall counts.
    const float x = r->pos.x + angle_sin_f32(r->work[0]) * 30.0f, z = r->pos.z + angle_cos_f32(r->work[0]) * 30.0f;
    if (x < 80.0f)
        r->work[0] = 0x4000;
    else if (x > 480.0f)
        r->work[0] = insect_heading_near(0xC000, 45.0f);
    else if (z > 560.0f)
        r->work[0] = insect_heading_near(0x8000, 45.0f);
    else if (z < 80.0f)
        r->work[0] = insect_heading_near(0, 45.0f);
}

// The patrol's phases; seeking, the legs lead to the perch.
void fly_phases(ExhibitInsect* r, PlayState* play, bool seeking) {
    // A turning insect already has its new heading, so the same hit must not choose another.
    if (r->work[4] != kTurning && bounce(r)) {
        if (!seeking) {
            // One chance in ten, then one in ten of the rest. enter_seek may change proc, but
            // seeking keeps its value until the next step.
            if (random_float01() < 0.1f)
                enter_seek(r, play);
            else if (random_float01() < 0.1f)
                dragonfly_check_perches(r, play);
        }
        r->work[4] = kTurning;
        r->timer = 0;
    }
    const float near = reach(r);
    switch (r->work[4]) {
    case kFlying:
        math_ease_f32_simple(&r->speed, r->value_b, 0.29289323f, 0.3f);
        // Compares x and z only, as a box rather than a circle; a difference in height does not
        // delay braking.
        if (std::fabs(r->pos.x - r->accel.x) < near && std::fabs(r->pos.z - r->accel.z) < near) r->work[4] = kBraking;
        break;
    case kBraking:
        math_ease_f32(&r->speed, 0.0f, 0.051316738f, 0.25f, 0.005f);
        if (r->speed != 0.0f) break;
        r->work[4] = kTurning;
        r->timer = 0;
        if (r->work[1] & kInsectLowZ) {
            r->work[0] = insect_heading_near(0, 45.0f);
        } else if (seeking) {
            // About one stop in five abandons the search. The claim has to be released here,
            // because a patrolling insect holds none.
            if (random_float01() < 0.2f) {
                release_perch(r);
                enter_patrol(r, kTurning);
                r->work[0] = insect_heading_near(r->rot.y, 45.0f);
                break;
            }
            Vec3f at{};
            perch_point(play, r->work[2], &at);
            r->work[0] = insect_heading_near(vec3_angle_y_to(&r->pos, &at), 22.5f);
        } else {
            r->work[0] = insect_heading_near(r->rot.y, 45.0f);
        }
        look_ahead(r);
        // work[6] is set when the first full leg starts. An insect that begins awake is already at
        // its own target and brakes at once, and this keeps it from seeking a perch at that first
        // stop.
        if (!seeking && r->work[6]) {
            if (random_float01() < 0.1f)
                enter_seek(r, play);
            else if (random_float01() < 0.1f)
                dragonfly_check_perches(r, play);
            if (r->proc == &dragonfly_seek_perch) r->work[4] = kTurning;
        }
        break;
    default:
        // Goes on only once the yaw has arrived; with the timer at 0 the next test then passes in
        // that same step.
        if (math_ease_angle(&r->rot.y, r->work[0], 0.20472926f, 2730, 45) != 0) break;
        r->timer = static_cast<int16_t>(r->timer - 1);
        if (r->timer >= 0) break;
        if (seeking) {
            Vec3f at{};
            if (perch_point(play, r->work[2], &at)) {
                const float d = vec3_distance_xz(&r->pos, &at);
                // Lands only from within 50 units and not too steeply: at 40 units above the
                // perch, d must lie between 20 and 50. Otherwise another leg is flown.
                if (d < 50.0f && d > 0.5f * (r->pos.y - at.y)) {
                    r->speed = 2.0f;
                    r->proc = &dragonfly_landing;
                    return;
                }
            }
        }
        r->value_b = leg_speed(r);
        const float length = leg_length(r);
        r->accel.x = r->pos.x + angle_sin_f32(r->rot.y) * length;
        r->accel.z = r->pos.z + angle_cos_f32(r->rot.y) * length;
        r->accel.y = std::clamp(r->accel.y + random_float_centered() * 30.0f + 5.0f, 100.0f, 125.0f);
        r->work[6] = 1;
        r->work[4] = kFlying;
        break;
    }
    Vec3f target = r->accel;
    const uint16_t f = r->flags;
    // Aims below the goal by a share of the distance left, so the flight sags and then recovers:
    // at 0.15, the aim is 18 lower from 120 units away but only 3 lower from 20. Touching a wall
    // other than low z drops the sag.
    if (!(f & kInsectBounds) || (f & kInsectLowZ))
        target.y -= (r->kind == 12 ? 0.01f : 0.15f) * vec3_distance(&r->pos, &r->accel);
    vec3_step_toward(&r->pos, &target, r->speed);
}

} // namespace

void dragonfly_check_perches(ExhibitInsect* r, PlayState* play) {
    // The last perch must be free, so an insect that still holds a claim cannot take a second one.
    if (!perch_free(r->work[2])) return;
    for (int32_t p = 0; p <= kPlayerPerch; p++) {
        Vec3f at{};
        if (!perch_point(play, p, &at) || vec3_distance(&r->pos, &at) >= 80.0f) continue;
        // A near perch only triggers the search; enter_seek draws its own, which may be a
        // different one.
        enter_seek(r, play);
        return;
    }
}

void dragonfly_init(ExhibitInsect* r, PlayState*) {
    r->vel = {0, 0, 0};
    r->rot = {0, insect_random_angle(), 0};
    r->work[0] = insect_random_angle();
    r->work[1] = 0;
    if (r->awake) {
        r->pos = {280.0f + random_float_centered() * 460.0f, 100.0f + random_float01() * 30.0f,
                  440.0f + random_float_centered() * 280.0f};
        r->frame_speed = 0.5f;
        r->frame = 1.0f;
        r->accel = r->pos;
        r->work[2] = 0;
        r->work[3] = insect_random_angle();
        r->value_b = leg_speed(r);
        enter_patrol(r, kFlying);
        return;
    }
    // Sleepers of kinds 9 to 12 start on twigs 0 to 3, each on its own, and claim them at once.
    r->work[2] = static_cast<int16_t>(r->kind - 9);
    if (insect_exhibit != nullptr) perches_taken() = static_cast<uint16_t>(perches_taken() | (1u << r->work[2]));
    r->pos = r->accel = kPerches[r->work[2]];
    enter_perched(r);
}

void dragonfly_move(ExhibitInsect* r, PlayState* play) {
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
    r->proc(r, play);
    if (r->proc == &dragonfly_landing || r->proc == &dragonfly_perched || r->proc == &dragonfly_ascend) {
        // At a perch the bob fades out and its phase returns to 0, so hovering later resumes from
        // the middle of the swing.
        math_decay_f32(&r->value_a, 0.1f, 4.0f);
        r->work[3] = 0;
    } else {
        // 910 is about five degrees, so one bob takes about 72 steps.
        r->work[3] = static_cast<int16_t>(r->work[3] + 910);
        r->value_a = 4.0f * angle_sin_f32(r->work[3]);
    }
    insect_exhibit_push_pillars(r);
    insect_exhibit_bound_wide(r, 600.0f, 280.0f);
    if (r->flags & kInsectHighZ) r->pos.z = 600.0f;
    if (r->flags & kWallBits) r->work[1] = static_cast<int16_t>(r->work[1] | (r->flags & kWallBits));
    r->frame += r->frame_speed;
    // Wraps to 1 because frame 0 is the part that dragonfly_draw draws separately in the opaque
    // list.
    if (!insect_exhibit_has_frame(r->kind, static_cast<int32_t>(r->frame))) r->frame = 1.0f;
}

void dragonfly_patrol(ExhibitInsect* r, PlayState* play) { fly_phases(r, play, false); }
void dragonfly_seek_perch(ExhibitInsect* r, PlayState* play) { fly_phases(r, play, true); }

void dragonfly_landing(ExhibitInsect* r, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    // Any movement of the player ends a landing on the tool, whereas a settled dragonfly tolerates
    // speeds up to 1.9.
    if (r->work[2] == kPlayerPerch && (player == nullptr || player->speed > 0.0f || player->world.pos.x > 500.0f)) {
        r->work[5] = 1;
        take_off(r);
        return;
    }
    Vec3f at{};
    if (!perch_point(play, r->work[2], &at)) return;
    if (math_ease_angle(&r->rot.y, vec3_angle_y_to(&r->pos, &at), 0.20472926f, 2730, 45) != 0) return;
    vec3_step_toward(&r->pos, &at, r->speed);
    math_ease_f32_simple(&r->speed, 0.25f, 0.1f, 0.25f);
    if (r->work[2] == kPlayerPerch && vec3_distance(&r->pos, &at) < 6.0f) {
        int16_t pitch = 0, roll = 0;
        shaft_angles(play, &pitch, &roll);
        const auto step = static_cast<int16_t>(0.6f * kInsectDegree);
        // Both chases run before the test, because a short-circuit would hold roll back until
        // pitch was done.
        const bool a = math_chase_angle(&r->work[7], pitch, step) != 0;
        const bool b = math_chase_angle(&r->work[8], roll, step) != 0;
        if (!(a && b)) return;
    }
    if (std::fabs(r->pos.x - at.x) < 0.008f && std::fabs(r->pos.y - at.y) < 0.008f &&
        std::fabs(r->pos.z - at.z) < 0.008f)
        enter_perched(r);
}

void dragonfly_perched(ExhibitInsect* r, PlayState* play) {
    Vec3f at{};
    if (perch_point(play, r->work[2], &at)) r->pos = at;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->frame_speed > 0.0f) {
        if (static_cast<int32_t>(r->frame) == 1 && r->timer < 0) {
            r->frame_speed = 0.0f;
            const int32_t pause = 60 + insect_random(540.0f);
            r->timer = static_cast<int16_t>(r->awake ? pause : pause * 5);
        }
    } else if (r->timer < 0) {
        if (r->awake && random_float01() > 0.75f) {
            take_off(r);
            return;
        }
        r->frame_speed = 0.5f;
        r->timer = 16;
    }
    insect_exhibit_scare(r, play, 80.0f, &r->work[9]);
    r->work[9] = static_cast<int16_t>(std::clamp(r->work[9] - 1, 0, 1600));
    // A sleeper needs ten times the alarm. The return matters: the tool check below could
    // otherwise call take_off again and draw a new target over the first.
    if (r->work[9] > (r->awake ? 150 : 1500)) {
        take_off(r);
        return;
    }
    if (r->work[2] == kPlayerPerch) {
        const Actor* player = player_lib_get_actor(play);
        if (player == nullptr || player->speed > 1.9f || player->world.pos.x > 500.0f) {
            r->work[5] = 1;
            take_off(r);
        }
    }
}

void dragonfly_ascend(ExhibitInsect* r, PlayState*) {
    if (bounce(r)) {
        enter_patrol(r, kTurning);
        r->timer = 0;
        return;
    }
    vec3_step_toward(&r->pos, &r->accel, r->speed);
    math_ease_f32_simple(&r->speed, r->value_b, 0.45227742f, 0.5f);
    const float near = reach(r);
    // Joins the patrol in its braking phase, so the next heading is chosen after a stop.
    if (std::fabs(r->pos.y - r->accel.y) < 10.0f && std::fabs(r->pos.x - r->accel.x) < near &&
        std::fabs(r->pos.z - r->accel.z) < near)
        enter_patrol(r, kBraking);
}

bool dragonfly_on_player(const ExhibitInsect* r) {
    // work[2] keeps the last perch after take-off, so the state has to be checked as well.
    return r->work[2] == kPlayerPerch && (r->proc == &dragonfly_landing || r->proc == &dragonfly_perched);
}

void dragonfly_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    Vec3f at{};
    // The perch point is read again at draw time, so the insect stays with the tool between steps.
    // The bob is not added in this branch.
    if (dragonfly_on_player(r) && perch_point(play, kPlayerPerch, &at)) {
        mtxstk_translate(at.x, at.y, at.z, 0);
        mtxstk_rotate_zyx(r->work[7], 0, r->work[8], kMtxCompose);
    } else {
        mtxstk_translate(r->pos.x, r->pos.y + r->value_a, r->pos.z, 0);
    }
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_frame(play, kListTranslucent, r->kind, static_cast<int32_t>(r->frame));
    insect_draw_matrix(play, kListOpaque);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    mtxstk_pop();
    insect_exhibit_draw_shadow(r, play);
}
