// The fish behaviour of the sea and rare kinds: cruising and side-stepping between idles, keeping to
// water at least 20 deep near the shore, lying still in deep-sea blocks, and the same partnership
// with the float as the other module.
#include <cmath>

#include "actor/creature/ac_creature_lib.h"
#include "actor/creature/ac_gyo_behaviour.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"

namespace {

// Runs a fish as a small state machine whose states share one FishRecord. fish_kaseki_entry sizes
// the fish, points behaviour at fish_kaseki_frame and picks the first state; from then on the
// frame sets the height and calls state_proc. Idle leads to a cruise or a side-step and both lead
// back to idle, while an obstacle turns them into a dart. Noticing a float moves on to the
// approach, nibble, hooked and landed procs shared with the other module.
constexpr float kProbeX[4] = {0, 0, -80, 80};
// Paired with kProbeX by index: points 80 units to -z, +z, -x and +x of the fish.
constexpr float kProbeZ[4] = {-80, 80, 0, 0};

bool land_like(uint32_t attribute) {
    return attribute == 10 || attribute == 22 || attribute == 25 || attribute == 26 || attribute == 36 ||
           attribute == 37 || attribute == 38;
}

void back_and_face(FishRecord* fish, int16_t angle) {
    fish->actor.world.pos = fish->actor.last_pos;
    fish_face(fish, angle);
    fish->fish_flags |= kFishAvoiding;
}

} // namespace

bool fish_kaseki_obstacle_check(FishRecord* fish) {
    Actor& a = fish->actor;
    const uint32_t flags = a.bg.flags;
    // Bits 11 to 13 hold the wall count, and the loop stops at two records whatever it says: flags
    // 0x1840 pass the 0x7C0 test through 0x40 and give a count of 3, so two are looked at.
    const uint32_t count = (flags >> 11) & 7u;
    if ((flags & 0x7C0u) != 0)
        for (uint32_t i = 0; i < count && i < 2; ++i) {
            if (a.bg.walls[i].kind != 0) continue;
            fish_face(fish, a.bg.walls[i].angle);
            fish->fish_flags |= kFishAvoiding;
            return true;
        }
    const Vec3f probe = {a.world.pos.x, a.world.pos.y - 10.0f, a.world.pos.z};
    const float depth = m_collision_bg_water_height(&probe) - m_collision_bg_ground_height_at(&probe);
    if (land_like(m_collision_bg_attr_at(&probe)) || depth < 20.0f) {
        back_and_face(fish, 0);
        return true;
    }
    const uint32_t kind = field_block_kind_flags(a.block_x, a.block_z);
    bool near_shore = false;
    if ((kind & 0x800u) != 0 && (kind & 0x400000u) == 0)
        for (int i = 0; i < 4; ++i) {
            const Vec3f p = {a.world.pos.x + kProbeX[i], a.world.pos.y, a.world.pos.z + kProbeZ[i]};
            if (m_collision_bg_attr_is_water(m_collision_bg_attr_at(&p)) == 0) near_shore = true;
        }
    // A probe without water means shore within 80 units, and the fish may swim on. With water on
    // all four sides, or in a block whose flags skip the probes, it is put back and faced to
    // 0x8000.
    if (near_shore) return false;
    back_and_face(fish, static_cast<int16_t>(0x8000));
    return true;
}

namespace {

bool obstacle_check(FishRecord* fish, PlayState*) { return fish_kaseki_obstacle_check(fish); }

void swim_end_checks(FishRecord* fish, PlayState* play) {
    // The flee check goes first: when it returns true the fish is already marked ended, so no new
    // state may be entered.
    if (fish_flee_check(fish, play)) return;
    if (fish_notice_check(fish, play)) fish_change_state(fish, play, 7);
}

// Starting at 50 and rising 2.5 a frame, the angle takes 124 frames to reach 360; past 180 the
// sine, and so the speed, is negative.
void cruise_enter(FishRecord* fish, PlayState*) { fish->swim_angle = 50.0f; }

void cruise(FishRecord* fish, PlayState* play) {
    if (obstacle_check(fish, play)) {
        fish_change_state(fish, play, 6);
        return;
    }
    const bool arrived = math_chase_f32(&fish->swim_angle, 360.0f, 2.5f) != 0;
    fish->actor.speed = fish_sin_degrees(fish->swim_angle) * 0.5f;
    if (arrived) {
        fish_change_state(fish, play, 4);
        return;
    }
    swim_end_checks(fish, play);
}

void sidestep_enter(FishRecord* fish, PlayState*) {
    fish->swim_angle = 0.0f;
    // Just the travel yaw turns; the body yaw stays, so the fish slides off at an angle until
    // sidestep copies the body yaw back.
    fish->actor.world.angle.y =
        static_cast<int16_t>(fish->actor.world.angle.y + static_cast<int32_t>(random_float_centered() * 32768.0f));
}

void sidestep(FishRecord* fish, PlayState* play) {
    if (obstacle_check(fish, play)) {
        fish_change_state(fish, play, 6);
        return;
    }
    const bool arrived = math_chase_f32(&fish->swim_angle, 180.0f, 2.5f) != 0;
    fish->actor.speed = fish_sin_degrees(fish->swim_angle) * 0.5f;
    if (arrived) {
        fish->actor.world.angle.y = fish->actor.shape_angle.y;
        fish_change_state(fish, play, 4);
        return;
    }
    swim_end_checks(fish, play);
}

// Fills slots 2 and 3 of both tables and is also the frame of state 5, where a fish lying still
// runs no flee or notice check.
void unused_state(FishRecord*, PlayState*) {}

void still_enter(FishRecord* fish, PlayState*) {
    fish->actor.speed = 0.0f;
    fish->actor.max_fall = 0.0f;
}

void kaseki_dart(FishRecord* fish, PlayState* play) {
    if (fish_flee_check(fish, play)) return;
    if (fish_notice_check(fish, play)) {
        fish_change_state(fish, play, 7);
        return;
    }
    if (fish->state != 6) return;
    // One turn per dart: the check raises kFishAvoiding when it finds something, and the flag
    // stays up until the dart runs out.
    if ((fish->fish_flags & kFishAvoiding) == 0) obstacle_check(fish, play);
    if (fish->counter > 0) --fish->counter;
    if (fish->counter > 0) {
        math_chase_f32(&fish->actor.speed, 0.0f, 0.02f);
        return;
    }
    fish->fish_flags &= ~kFishAvoiding;
    fish_change_state(fish, play, 4);
}

constexpr FishProc kKasekiEnter[11] = {&cruise_enter,      &sidestep_enter,    &unused_state,     &unused_state,
                                       &fish_idle_enter,   &still_enter,       &fish_dart_enter,  &fish_approach_enter,
                                       &fish_nibble_enter, &fish_hooked_enter, &fish_landed_enter};
constexpr FishProc kKasekiFrame[11] = {&cruise,      &sidestep,     &unused_state, &unused_state,
                                       &fish_idle,   &unused_state, &kaseki_dart,  &fish_approach,
                                       &fish_nibble, &fish_hooked,  &fish_landed};

} // namespace

// The numbers after the count of 11 are the slots of idle, dart, approach, nibble, hooked and
// landed, so they must move with the tables.
const FishModule fish_kaseki_module = {kKasekiEnter, kKasekiFrame, 11, 4, 6, 7, 8, 9, 10, true};

void fish_kaseki_entry(FishRecord* fish, PlayState* play) {
    Actor& a = fish->actor;
    if (m_collision_bg_attr_is_water(creature_ground_attr(&a)) != 0) a.world.pos.y = fish_water_y(fish);
    const int32_t kind = fish->kind >= 0 && fish->kind < kFishKinds ? fish->kind : 0;
    fish->size_class = fish_kind_table[kind].size_class;
    fish->state = 0;
    fish->shadow_timer = 19.0f;
    const float s = fish_scale[fish->size_class & 7] * 0.02f;
    a.scale = {s, s, s};
    a.speed = 0.0f;
    a.max_fall = 0.0f;
    // Set before fish_change_state, which finds the state tables through this pointer.
    fish->behaviour = &fish_kaseki_frame;
    fish_face(fish, creature_upstream(&a));
    const bool deep = (field_block_kind_flags(a.block_x, a.block_z) & 0x400000u) != 0;
    fish_change_state(fish, play, fish->size_class == 7 || deep ? 5 : 4);
}

void fish_kaseki_frame(FishRecord* fish, PlayState* play) {
    fish->actor.world.pos.y = fish_water_y(fish);
    if (fish->state_proc != nullptr) fish->state_proc(fish, play);
}
