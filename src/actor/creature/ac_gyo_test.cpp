// The fish behaviour of most kinds: a fish swims about as a shadow, idles facing upstream, darts
// off from a float landing beside it, flees from the player or a disturbance, and notices, nibbles,
// bites, fights and is landed at the fishing float. The partner states are shared with the other
// module.
#include <cmath>

#include "actor/creature/ac_creature_lib.h"
#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_uki.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

// Carries a fish from idle swimming to being caught, as a state machine over one FishRecord.
// fish_test_entry sets the size and behaviour and enters idle; fish_test_frame then runs
// state_proc each frame, and fish_change_state sets that proc and runs the enter proc. Approach,
// nibble, hooked and landed work against the fishing float: the fish reads its phase and answers
// through fish_state and the hooked fields. They look the float up again through fish_partner each
// frame, since it may have gone. The leading tables are indexed by size class, or by values from
// the kind's row and the rod row.
const float fish_approach_speed[8] = {1.0f, 1.25f, 1.25f, 1.5f, 1.75f, 2.0f, 2.2f, 2.2f};
const float fish_backoff_speed[8] = {-0.38f, -0.4f, -0.42f, -0.42f, -0.45f, -0.5f, -0.7f, -0.7f};
const int16_t fish_nibble_pause[8] = {19, 19, 19, 19, 20, 22, 24, 24};
const float fish_bite_distance[8] = {12, 13, 15, 15, 20, 25, 30, 30};
const float fish_scale[8] = {0.3f, 0.4f, 0.5f, 0.5f, 0.6f, 0.8f, 1.2f, 10.0f};
const float fish_splash_offset[8] = {3, 3.5f, 4, 4, 4.5f, 5, 5, 5};
const float fish_pull_step[8] = {-8, -10, -12, -12, -15, -20, -25, -25};
const int32_t fish_junk_kind[8] = {41, 41, 42, 42, 42, 43, 43, 43};
const int16_t fish_struggle_splash[8] = {8, 7, 4, 4, 5, 6, 6, 6};
const float fish_hold_offset[8] = {6, 7, 8, 8, 9, 10, 15, 15};
// Indexed by the approach value of the kind's row; the smallest, 40, is above the largest bite
// distance, 30, so a fish can notice a float before it is in reach.
const float fish_notice_distance[5] = {40, 40, 40, 50, 60};
const float fish_notice_angle[2][5] = {{3, 7, 30, 50, 180}, {7.5f, 15, 40, 60, 180}};
// First index the rod row, second the count of the kind's row; fish_hooked_enter doubles the
// value, so 10 lasts 20 frames.
const int16_t fish_bite_frames[2][5] = {{10, 11, 12, 15, 45}, {11, 12, 13, 18, 60}};

namespace {

// Angle units per degree, 65536 / 360, so a 30 degree limit is 5461 units.
constexpr float kDegree = 182.04445f;

float r01() { return random_float01(); }
float rc() { return random_float_centered(); }
bool one_in(float n) { return random_float01() * n < 1.0f; }

int32_t size_of(const FishRecord* fish) { return fish->size_class & 7; }
const FishKindRow& row_of(const FishRecord* fish) {
    return fish_kind_table[fish->kind >= 0 && fish->kind < kFishKinds ? fish->kind : 0];
}

int16_t angle_to(const Vec3f& from, const Vec3f& to) {
    return static_cast<int16_t>(angle_atan2_s16(to.z - from.z, to.x - from.x));
}

void turn_upstream(FishRecord* fish) {
    Actor& a = fish->actor;
    const int16_t up = creature_upstream(&a);
    // The cast wraps the difference to the short way round: upstream 0x7000 and yaw -0x7000 differ
    // by 0xE000, which becomes -0x2000, or 45 degrees, and takes the slow step of 256 rather than
    // 1024.
    const int16_t off = static_cast<int16_t>(up - a.world.angle.y);
    math_chase_angle(&a.world.angle.y, up, static_cast<int16_t>(std::abs(off) > 0x4000 ? 1024 : 256));
    a.shape_angle.y = a.world.angle.y;
}

// ---- Swim (pattern by the idle's draw) ----------------------------------------------------------
void fish_swim_enter(FishRecord* fish, PlayState*) {
    Actor& a = fish->actor;
    switch (fish->swim_pattern) {
    case 0: fish->swim_angle = 50.0f; break;
    case 1: {
        fish->swim_angle = 0.0f;
        const auto t = static_cast<int16_t>(static_cast<int32_t>(rc() * 32768.0f));
        a.world.angle.y = static_cast<int16_t>(a.world.angle.y + t);
        fish->turn_target = t;
        break;
    }
    default:
        fish->fish_flags |= kFishCircling;
        fish->swim_angle = 0.0f;
        // Here turn_step holds the upstream heading for a while; fish_swim replaces it with a turn
        // per frame when swim_angle reaches 5.
        fish->turn_step = creature_upstream(&a);
        a.shape_angle.y = a.world.angle.y;
        fish->turn_target = static_cast<int16_t>(a.world.angle.y + static_cast<int32_t>(rc() * 16384.0f));
        break;
    }
    a.speed = 0.0f;
    a.max_fall = 0.0f;
}

void fish_swim(FishRecord* fish, PlayState* play) {
    Actor& a = fish->actor;
    if (fish_obstacle_turn(fish)) {
        fish_change_state(fish, play, 2);
        return;
    }
    bool arrived = false;
    switch (fish->swim_pattern) {
    case 0:
        arrived = math_chase_f32(&fish->swim_angle, 360.0f, 2.5f) != 0;
        a.speed = fish_sin_degrees(fish->swim_angle) * 0.5f;
        break;
    case 1:
        arrived = math_chase_f32(&fish->swim_angle, 180.0f, 2.5f) != 0;
        a.speed = fish_sin_degrees(fish->swim_angle) * 0.5f;
        if (arrived) a.world.angle.y = a.shape_angle.y;
        break;
    default:
        // First part of the third pattern: the fish turns on the spot, 1024 a frame, with
        // swim_angle and speed still 0, until it is less than one step from its target.
        if ((fish->fish_flags & kFishCircling) != 0) {
            math_chase_angle(&a.world.angle.y, fish->turn_target, 1024);
            a.shape_angle.y = a.world.angle.y;
            if (std::abs(static_cast<int16_t>(fish->turn_target - a.world.angle.y)) < 1024)
                fish->fish_flags &= ~kFishCircling;
            break;
        }
        arrived = math_chase_f32(&fish->swim_angle, 180.0f, 2.5f) != 0;
        // The exact comparison works because the angle goes 0, 2.5, 5 with no rounding; another
        // step or start could miss it. An upstream heading 3600 units from the travel yaw gives a
        // step of 100, added to the body yaw on each of the 70 later frames up to 180.
        if (fish->swim_angle == 5.0f)
            fish->turn_step = static_cast<int16_t>((fish->turn_step - a.world.angle.y) / 36);
        else if (fish->swim_angle > 5.0f)
            a.shape_angle.y = static_cast<int16_t>(a.shape_angle.y + fish->turn_step);
        a.speed = fish_sin_degrees(fish->swim_angle);
        if (arrived) a.world.angle.y = a.shape_angle.y;
        break;
    }
    if (arrived) {
        fish_change_state(fish, play, 1);
        return;
    }
    if (fish_flee_check(fish, play)) return;
    if (fish_notice_check(fish, play)) fish_change_state(fish, play, 3);
}

constexpr FishProc kTestEnter[7] = {&fish_swim_enter,   &fish_idle_enter,   &fish_dart_enter,  &fish_approach_enter,
                                    &fish_nibble_enter, &fish_hooked_enter, &fish_landed_enter};
constexpr FishProc kTestFrame[7] = {&fish_swim,   &fish_idle,   &fish_dart,  &fish_approach,
                                    &fish_nibble, &fish_hooked, &fish_landed};

// The shadow takes the fish's travel yaw, so a fleeing fish must be faced away before the call.
void spawn_shadow(FishRecord* fish, PlayState* play) {
    const Vec3f& p = fish->actor.world.pos;
    m_actor_spawn(&play->actors, play, kFishShadowProfile, p.x, fish_water_y(fish), p.z, 0, fish->actor.world.angle.y,
                  0, static_cast<uint8_t>(play->player_block_x), static_cast<uint8_t>(play->player_block_z), -1, 0,
                  fish->size_class, 0, -1);
}

// The position held at the float while the fish fights or is pulled back.
void hold_at_float(FishRecord* fish, FishingFloat* f, PlayState* play, bool pulling) {
    Actor& a = fish->actor;
    // The frame proc has already put the fish 8 below the water, so this is the limit for the
    // height taken from the float: with the float over ground attribute 13 the fish may not go
    // above it, elsewhere not below it.
    const float previous = a.world.pos.y;
    const int32_t size = size_of(fish);
    const Vec3f& fp = f->actor.world.pos;
    const bool falls = creature_ground_attr(&f->actor) == 13;
    if (pulling) {
        if (falls) {
            a.world.pos = fp;
            if (a.world.pos.y > previous) a.world.pos.y = previous;
        } else {
            const PlayerActor* p = creature_player(play);
            const int16_t pf = p != nullptr ? p->actor.shape_angle.y : 0;
            const int16_t ff = f->actor.shape_angle.y;
            const float off = fish_hold_offset[size];
            // Eight units along the player's yaw, then sideways to the float's yaw: with both yaws
            // 0 and class 0 the fish sits at x - 6, z + 8 from the float.
            a.world.pos = {fp.x + 8.0f * angle_sin_f32(pf) - angle_cos_f32(ff) * off, fp.y,
                           fp.z + 8.0f * angle_cos_f32(pf) + angle_sin_f32(ff) * off};
            if (a.world.pos.y < previous) a.world.pos.y = previous;
        }
        fish_face(fish, f->actor.shape_angle.y);
        return;
    }
    a.world.pos.x = fp.x;
    a.world.pos.z = fp.z;
    a.world.pos.y = falls ? (fp.y < previous ? fp.y : previous) : (fp.y > previous ? fp.y : previous);
    fish_face(fish, f->actor.shape_angle.y);
    a.world.pos.x += fish_pull_step[size] * angle_sin_f32(a.world.angle.y);
    a.world.pos.z += fish_pull_step[size] * angle_cos_f32(a.world.angle.y);
}

// While the event manager holds the player the fish lets go of the float and darts off.
bool breaks_off(FishRecord* fish, FishingFloat* f, PlayState* play) {
    if (player_lib_event_flag() == 0) return false;
    f->fish_state = 0;
    fish_change_state(fish, play, fish_module_of(fish).dart);
    return true;
}

void escape(FishRecord* fish, FishingFloat* f, PlayState* play) {
    if (f != nullptr) f->fish_state = 0;
    fish_leave_as_shadow(fish, play, false);
}

} // namespace

void fish_face(FishRecord* fish, int16_t angle) {
    fish->actor.world.angle.y = angle;
    fish->actor.shape_angle.y = angle;
}

float fish_sin_degrees(float degrees) {
    // The step through int32_t is needed: 270 degrees is 49152, outside int16_t, where a direct
    // cast from float is undefined; this way it wraps to -16384.
    return angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>(degrees * kDegree)));
}

const FishModule fish_test_module = {kTestEnter, kTestFrame, 7, 1, 2, 3, 4, 5, 6, false};

// Tells the modules apart by the behaviour pointer, and the entry proc counts too, so the right
// tables are found before the first frame. A pointer other than the two kaseki ones gives the test
// module.
const FishModule& fish_module_of(const FishRecord* fish) {
    return fish->behaviour == &fish_kaseki_frame || fish->behaviour == &fish_kaseki_entry ? fish_kaseki_module
                                                                                          : fish_test_module;
}

void fish_change_state(FishRecord* fish, PlayState* play, int32_t state) {
    const FishModule& m = fish_module_of(fish);
    if (state < 0 || state >= m.states) return;
    // State and proc are stored before the enter proc runs, so it sees the new state. The new
    // frame proc first runs at the next call through state_proc, so a caller should return after
    // the change.
    fish->state = state;
    fish->state_proc = m.frame[state];
    m.enter[state](fish, play);
}

int32_t fish_rod_row(void) { return m_player_tool_equipped_item() == 0x223C ? 1 : 0; }

float fish_water_y(const FishRecord* fish) { return m_collision_bg_water_height(&fish->actor.world.pos) - 8.0f; }

FishingFloat* fish_partner(FishRecord* fish, PlayState* play) {
    // The stored pointer may outlive its actor, so it is only compared with the live list, and the
    // float is read through the list entry. A float with command 0 counts as no partner but stays
    // stored; one no longer listed is forgotten.
    Actor* stored = fish->float_actor;
    if (stored == nullptr) return nullptr;
    for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        if (a == stored) {
            auto* f = reinterpret_cast<FishingFloat*>(a);
            return f->command != 0 ? f : nullptr;
        }
    fish->float_actor = nullptr;
    return nullptr;
}

void fish_leave_as_shadow(FishRecord* fish, PlayState* play, bool ripple) {
    const int32_t size = size_of(fish);
    Vec3f surface = fish->actor.world.pos;
    // Adds back the 8 that fish_water_y takes off, so the ripple lies on the surface.
    surface.y = fish_water_y(fish) + 8.0f;
    if (ripple && size <= 6) creature_effect(69, &surface, 0, play, size >= 4 ? 2 : 3);
    spawn_shadow(fish, play);
    fish->fish_flags |= kFishEnd;
}

// True means the fish has been marked ended and a shadow made, so the caller must leave it alone
// for the rest of the step. A disturbance counts even without a player, in which case the fish
// keeps its yaw.
bool fish_flee_check(FishRecord* fish, PlayState* play) {
    Actor& a = fish->actor;
    const PlayerActor* p = creature_player(play);
    bool flee = fish->disturbed != 0;
    if (p != nullptr) {
        const float d = creature_distance_xz(a.world.pos, p->actor.world.pos);
        if (d < 110.0f && p->action == 10) flee = true;
        if (d < 150.0f &&
            (creature_player_ground_target(play) || creature_player_net_swing(play) || creature_player_work_hit(play)))
            flee = true;
    }
    if (!flee) return false;
    if (p != nullptr) fish_face(fish, static_cast<int16_t>(angle_to(a.world.pos, p->actor.world.pos) + 0x8000));
    fish_leave_as_shadow(fish, play, true);
    return true;
}

// Looks up the float afresh and stores it, null included, for fish_partner. A false result does
// not mean that nothing happened: a splash close by turns the fish round and enters the dart here,
// so callers must not assume the old state.
bool fish_notice_check(FishRecord* fish, PlayState* play) {
    Actor* found = m_actor_find_profile(&play->actors, kFloatProfile, kPartObjects);
    fish->float_actor = found;
    if (found == nullptr) return false;
    auto* f = reinterpret_cast<FishingFloat*>(found);
    Actor& a = fish->actor;
    const float d = creature_distance_xz(a.world.pos, found->world.pos);
    if (f->splash != 0 && d < (fish->size_class <= 1 ? 17.0f : 22.0f)) {
        fish_face(fish, static_cast<int16_t>(angle_to(a.world.pos, found->world.pos) + 0x8000));
        fish_change_state(fish, play, fish_module_of(fish).dart);
        return false;
    }
    if ((fish->fish_flags & kFishSomeApproach) != 0 || f->settle_timer != 0) return false;
    const FishKindRow& row = row_of(fish);
    const int32_t column = row.approach;
    if (!(d < fish_notice_distance[column]) || !(std::fabs(found->world.pos.y - a.world.pos.y) < 10.0f)) return false;
    // Wrapped to 16 bits so that the offset is measured the short way round. In column 0 with rod
    // row 0 the limit is 3 degrees, 546 units: an offset of 500 is noticed, 600 is not.
    const auto off = static_cast<int16_t>(angle_to(a.world.pos, found->world.pos) - a.shape_angle.y);
    const float limit = fish_notice_angle[fish_rod_row()][column] * kDegree;
    return std::fabs(static_cast<float>(off)) < limit;
}

bool fish_obstacle_turn(FishRecord* fish) {
    Actor& a = fish->actor;
    const uint32_t flags = a.bg.flags;
    const uint32_t count = (flags >> 11) & 7u;
    if ((flags & 0x7C0u) == 0 || count == 0) return false;
    for (uint32_t i = 0; i < count && i < 2; ++i) {
        if (a.bg.walls[i].kind != 0) continue;
        // Only the sign matters: it picks a quarter turn to one side or the other, and 0 goes to
        // the negative side.
        const auto rel = static_cast<int16_t>(a.bg.walls[i].angle - a.world.angle.y + 0x8000);
        fish_face(fish, static_cast<int16_t>(a.world.angle.y + (rel > 0 ? 0x4000 : -0x4000)));
        fish->fish_flags |= kFishAvoiding;
        return true;
    }
    return false;
}

bool fish_in_good_water(FishRecord* fish) {
    if ((fish->fish_flags & kFishOutOfWater) != 0) return false;
    Actor& a = fish->actor;
    // These are state numbers of the test module: swim, idle and approach test the ground kind,
    // while hooked and landed skip the last test, because there the float sets the fish's height.
    const int32_t s = fish->state;
    if ((s == 0 || s == 1 || s == 3) && (a.bg.flags & (1u << 22)) != 0) {
        Vec3f at = a.world.pos;
        const uint32_t ground = m_collision_bg_ground_kind_at(&at, nullptr);
        if (ground == 7 || ground == 23) return false;
    }
    if (s != 5 && s != 6 && creature_ground_attr(&a) == 13 && a.last_pos.y > a.world.pos.y) return false;
    return true;
}

// ---- Idle and dart (both modules) ---------------------------------------------------------------
void fish_idle_enter(FishRecord* fish, PlayState*) {
    fish->fish_flags &= ~kFishApproaching;
    fish->counter = static_cast<int32_t>((r01() * 30.0f + 100.0f) * 2.0f);
    fish->actor.speed = rc() * 0.2f - 0.15f;
    fish->actor.max_fall = 0.0f;
}

void fish_idle(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    turn_upstream(fish);
    if (fish->counter > 0) --fish->counter;
    if (fish->counter > 0) {
        if (m.kaseki && fish_kaseki_obstacle_check(fish)) {
            fish_change_state(fish, play, m.dart);
            return;
        }
        if (fish_flee_check(fish, play)) return;
        if (fish_notice_check(fish, play)) fish_change_state(fish, play, m.approach);
        return;
    }
    if (m.kaseki) {
        fish->actor.speed = 0.0f;
        fish->actor.max_fall = 0.0f;
        // Cruise stands twice, so it is drawn twice as often as the side-step. The remainder keeps
        // a draw of exactly 1 from indexing past the end.
        constexpr int32_t kNext[3] = {0, 1, 0};
        fish_change_state(fish, play, kNext[static_cast<int32_t>(r01() * 3.0f) % 3]);
        return;
    }
    const float r = r01() * 3.0f;
    fish->swim_pattern = static_cast<uint8_t>(r < 1.0f ? 0 : (r < 2.0f ? 1 : 2));
    fish_change_state(fish, play, 0);
}

void fish_dart_enter(FishRecord* fish, PlayState*) {
    fish->counter = 100;
    fish->counter2 = 0;
    // At 0.02 a frame, 2.0 lasts for about the whole 100 frames, while 1.0 is used up after 50 and
    // the fish waits out the rest.
    fish->actor.speed = fish_module_of(fish).kaseki ? 1.0f : 2.0f;
}

void fish_dart(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    if (fish_flee_check(fish, play)) return;
    if (fish_notice_check(fish, play)) {
        fish_change_state(fish, play, m.approach);
        return;
    }
    if (fish->state != m.dart) return;
    // A wall found during the dart turns the fish once; the flag then stays up until the dart runs
    // out, so it cannot swing back and forth.
    if ((fish->fish_flags & kFishAvoiding) == 0) fish_obstacle_turn(fish);
    if (fish->counter > 0) --fish->counter;
    if (fish->counter > 0) {
        math_chase_f32(&fish->actor.speed, 0.0f, 0.02f);
        return;
    }
    fish->fish_flags &= ~kFishAvoiding;
    fish_change_state(fish, play, m.idle);
}

// ---- The partner states -----------------------------------------------------------------------------
void fish_approach_enter(FishRecord* fish, PlayState*) {
    fish->fish_flags |= kFishApproaching;
    fish->actor.max_fall = 12.0f;
    fish->actor.speed = fish_approach_speed[size_of(fish)];
}

void fish_approach(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    FishingFloat* f = fish_partner(fish, play);
    if (f == nullptr) {
        fish_change_state(fish, play, m.idle);
        return;
    }
    Actor& a = fish->actor;
    const Vec3f& fp = f->actor.world.pos;
    fish_face(fish, angle_to(a.world.pos, fp));
    const float d = creature_distance_xz(a.world.pos, fp);
    if (d > fish_notice_distance[row_of(fish).approach] || std::fabs(fp.y - a.world.pos.y) > 10.0f) {
        fish_change_state(fish, play, m.idle);
        return;
    }
    if (!(d < fish_bite_distance[size_of(fish)])) return;
    // Within reach, the float is taken only in phase 1; in any other phase the fish gives up and
    // idles.
    if (f->phase != 1) {
        fish_change_state(fish, play, m.idle);
        return;
    }
    // Claims the float: the later states follow its phase, and the hooked fields tell it which
    // fish and kind it has.
    f->fish_state = 1;
    f->hooked_kind = fish->kind;
    f->hooked_fish = &fish->actor;
    f->actor.shape_angle.y = a.world.angle.y;
    fish_change_state(fish, play, m.nibble);
}

void fish_nibble_enter(FishRecord* fish, PlayState*) {
    fish->counter = 0;
    fish->wall_radius = 12.0f;
    fish->nibbles_left = 5;
}

void fish_nibble(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    FishingFloat* f = fish_partner(fish, play);
    if (f == nullptr) {
        fish_change_state(fish, play, m.idle);
        return;
    }
    if (breaks_off(fish, f, play)) return;
    Actor& a = fish->actor;
    const int32_t size = size_of(fish);
    f->actor.shape_angle.y = a.world.angle.y;
    if (fish->counter > 0) --fish->counter;
    if (fish->counter == 0) {
        a.speed = fish_approach_speed[size];
        fish_face(fish, angle_to(a.world.pos, f->actor.world.pos));
        if (creature_distance_xz(a.world.pos, f->actor.world.pos) < fish_bite_distance[size]) {
            const bool chance = one_in(4.0f) && (m.kaseki || fish_in_good_water(fish));
            // The order of the tests matters. A lucky draw leaves nibbles_left alone; otherwise
            // the count of 5 allows four nibbles and forces the bite on the fifth try. Testing for
            // 0 first keeps the count from going below 0 while the bite waits for the float.
            const bool bite = chance || fish->nibbles_left == 0 || --fish->nibbles_left == 0;
            if (!bite) {
                f->nibble = 1;
                fish->counter = static_cast<int32_t>((rc() * 30.0f + fish_nibble_pause[size]) * 2.0f);
                a.speed = rc() * 0.2f + fish_backoff_speed[size];
            } else if (f->phase == 2) {
                // A bite needs phase 2. Until then counter stays 0 and the fish tries again on the
                // next frame.
                f->fish_state = 2;
                if (player_lib_pocket_find_free() >= 0 && one_in(20.0f)) {
                    // The kind changes before the hooked state is entered, so the bite window is
                    // looked up with the new kind; the float's copy must follow.
                    fish->kind = fish_junk_kind[size];
                    f->hooked_kind = fish->kind;
                }
                fish_change_state(fish, play, m.hooked);
                return;
            }
        }
    }
    if (f->sub_state == 6) {
        f->fish_state = 0;
        creature_effect(70, &a.world.pos, 0, play, 0);
        fish_leave_as_shadow(fish, play, false);
    }
}

void fish_hooked_enter(FishRecord* fish, PlayState*) {
    fish->counter2 = 3;
    fish->counter = fish_bite_frames[fish_rod_row()][row_of(fish).count] * 2;
}

void fish_hooked(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    FishingFloat* f = fish_partner(fish, play);
    if (f == nullptr) {
        escape(fish, nullptr, play);
        return;
    }
    if (breaks_off(fish, f, play)) return;
    Actor& a = fish->actor;
    const int32_t size = size_of(fish);
    // In phase 4 the bite countdown stands still. In the other phases except 5 counter runs down,
    // and at 0 the fish escapes.
    if (f->phase == 4) {
        hold_at_float(fish, f, play, true);
        sound_source_level_start(fish, 36, &a.world.pos);
        if (fish_service_table* s = service_table_pointers().fish) s->disturb_fish(&a.world.pos, size);
        if (--fish->counter2 <= 0) {
            // One chance in two of a splash every 3 frames, or every 6 for the kaseki module.
            fish->counter2 = static_cast<int16_t>(m.kaseki ? 6 : 3);
            if (one_in(2.0f)) {
                const PlayerActor* p = creature_player(play);
                const int16_t pf = p != nullptr ? p->actor.shape_angle.y : 0;
                const int16_t ff = f->actor.shape_angle.y;
                const Vec3f& fp = f->actor.world.pos;
                const float off = fish_splash_offset[size];
                const Vec3f at = {fp.x + 4.0f * angle_sin_f32(pf) - angle_cos_f32(ff) * off, fp.y,
                                  fp.z + 4.0f * angle_cos_f32(pf) + angle_sin_f32(ff) * off};
                creature_effect(70, &at, 0, play, fish_struggle_splash[size]);
            }
        }
    } else {
        hold_at_float(fish, f, play, false);
        if (f->phase == 5) {
            a.speed = 0.0f;
            fish_change_state(fish, play, m.landed);
        } else if (--fish->counter <= 0) {
            escape(fish, f, play);
        }
    }
    f->fish_position = a.world.pos;
}

void fish_landed_enter(FishRecord* fish, PlayState*) {
    fish->turn_step = static_cast<int16_t>(1 + static_cast<int32_t>(r01() * 3.0f));
    fish->turn_target = static_cast<int16_t>(15 + static_cast<int32_t>(rc() * 10.0f));
}

void fish_landed(FishRecord* fish, PlayState* play) {
    const FishModule& m = fish_module_of(fish);
    FishingFloat* f = fish_partner(fish, play);
    Actor& a = fish->actor;
    if (f == nullptr) {
        fish->fish_flags = static_cast<uint16_t>((fish->fish_flags & ~kFishApproaching) | kFishEnd);
        return;
    }
    // Replaces the height the frame proc has just set; from here on the float carries the fish.
    a.world.pos = f->rest_point;
    fish_face(fish, f->actor.shape_angle.y);
    switch (f->phase) {
    case 0:
        f->fish_state = 0;
        f->hooked_fish = nullptr;
        fish->fish_flags = static_cast<uint16_t>((fish->fish_flags & ~kFishApproaching) | kFishEnd);
        break;
    case 3:
        a.world.pos.x += fish_pull_step[size_of(fish)] * angle_sin_f32(a.world.angle.y);
        a.world.pos.z += fish_pull_step[size_of(fish)] * angle_cos_f32(a.world.angle.y);
        if (one_in(10.0f)) creature_effect(69, &a.world.pos, 0, play, 0);
        break;
    case 5:
        // kFishCaught makes this happen once, however long phase 5 lasts: the shadow for the
        // rubbish kinds, and the player's yaw, which is kept for the release in phase 8.
        if ((fish->fish_flags & kFishShownCaught) == 0 && (fish->fish_flags & kFishCaught) == 0) {
            const bool rubbish = m.kaseki ? fish->kind == 43 : (fish->kind >= 41 && fish->kind <= 43);
            if (rubbish) spawn_shadow(fish, play);
            const PlayerActor* p = creature_player(play);
            fish->release_yaw = p != nullptr ? p->actor.shape_angle.y : 0;
            fish->fish_flags |= kFishCaught;
        }
        break;
    case 6:
        fish->fish_flags |= kFishFlapping;
        if (fish->cycle_step == 1) sound_source_se_start(282, &a.world.pos);
        break;
    case 7: fish->fish_flags |= kFishFloatScale; break;
    case 8: {
        // Hands over to the released fish: phase goes back to 0, hooked_fish points at the new
        // actor, and the old fish is marked ended.
        f->phase = 0;
        const Vec3f& p = a.world.pos;
        f->hooked_fish =
            m_actor_spawn(&play->actors, play, kReleasedFishProfile, p.x, p.y, p.z, 0, fish->release_yaw, 0,
                          static_cast<uint8_t>(play->player_block_x), static_cast<uint8_t>(play->player_block_z), -1, 0,
                          static_cast<int16_t>(kFishItemBase + fish->kind), 0, -1);
        fish->fish_flags |= kFishEnd;
        break;
    }
    default: break;
    }
    float scale;
    // The first test wins: once phase 7 has set the flag, the scale follows the float, and a
    // hooked_scale of 1.2 gives 0.012, the same as a class 4 fish at its normal size.
    if ((fish->fish_flags & kFishFloatScale) != 0)
        scale = f->hooked_scale / 100.0f;
    else if (fish->draw_mode == 1)
        scale = 0.01f;
    else
        scale = fish_scale[size_of(fish)] * 0.02f;
    a.scale = {scale, scale, scale};
    f->fish_position = a.world.pos;
}

// ---- The module's entry and frame ---------------------------------------------------------------------
void fish_test_entry(FishRecord* fish, PlayState* play) {
    Actor& a = fish->actor;
    if (m_collision_bg_attr_is_water(creature_ground_attr(&a)) != 0) a.world.pos.y = fish_water_y(fish);
    fish->size_class = row_of(fish).size_class;
    fish->state = 0;
    fish->shadow_timer = 19.0f;
    const float s = fish_scale[size_of(fish)] * 0.02f;
    a.scale = {s, s, s};
    a.speed = 0.0f;
    a.max_fall = 0.0f;
    // Must come before fish_change_state, which picks its tables by this pointer.
    fish->behaviour = &fish_test_frame;
    fish_face(fish, creature_upstream(&a));
    fish_change_state(fish, play, 1);
}

void fish_test_frame(FishRecord* fish, PlayState* play) {
    fish->actor.world.pos.y = fish_water_y(fish);
    if (fish_in_good_water(fish)) {
        if (fish->state_proc != nullptr) fish->state_proc(fish, play);
        return;
    }
    // The first bad frame raises the flag and loads 60; the next 60 frames count down, and the
    // last marks the fish ended. The state proc no longer runs meanwhile, so it cannot reload
    // counter.
    if ((fish->fish_flags & kFishOutOfWater) == 0) {
        fish->fish_flags |= kFishOutOfWater;
        fish->counter = 60;
        return;
    }
    if (--fish->counter <= 0) {
        fish->counter = 0;
        fish->fish_flags |= kFishEnd;
    }
}
