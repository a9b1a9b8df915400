// What the two fish behaviour modules share: their tables by size class and rod row, the state
// changes, the flee, notice and obstacle checks, and the states of the partnership with the
// fishing float (approach, nibble, hooked, landed).
#pragma once

#include <cstdint>

#include "actor/creature/ac_gyo_control.h"

struct FishingFloat;

inline constexpr int16_t kFishShadowProfile = 133;
inline constexpr int16_t kReleasedFishProfile = 129;

extern const float fish_approach_speed[8];
extern const float fish_backoff_speed[8];
extern const int16_t fish_nibble_pause[8];
extern const float fish_bite_distance[8];
extern const float fish_scale[8];
extern const float fish_splash_offset[8];
extern const float fish_pull_step[8];
extern const int32_t fish_junk_kind[8];
extern const int16_t fish_struggle_splash[8];
extern const float fish_hold_offset[8];
extern const float fish_notice_distance[5];
extern const float fish_notice_angle[2][5];
extern const int16_t fish_bite_frames[2][5];

// A module: its tables of state entries and per-frame procedures and the numbers of its shared
// states.
struct FishModule {
    const FishProc* enter;
    const FishProc* frame;
    int32_t states;
    int32_t idle, dart, approach, nibble, hooked, landed;
    bool kaseki;
};
extern const FishModule fish_test_module;
extern const FishModule fish_kaseki_module;
const FishModule& fish_module_of(const FishRecord* fish);

// Facing and shape facing both; the sine of an angle in degrees.
void fish_face(FishRecord* fish, int16_t angle);
float fish_sin_degrees(float degrees);

void fish_change_state(FishRecord* fish, PlayState* play, int32_t state);
// The rod row of the notice and bite tables: 1 with the rod of item 0x223C.
int32_t fish_rod_row(void);
float fish_water_y(const FishRecord* fish);
// The float a fish is partnered with while it is still out on the water (null when put away).
FishingFloat* fish_partner(FishRecord* fish, PlayState* play);
bool fish_flee_check(FishRecord* fish, PlayState* play);
bool fish_notice_check(FishRecord* fish, PlayState* play);
// The wall turn of the swimming states; true when the fish was turned.
bool fish_obstacle_turn(FishRecord* fish);
// The sea fish's check (true when the fish was turned): a wall faces it along the wall; shallow or
// land-like water sends it back facing 0; open water far from the shore sends it back facing 0x8000.
bool fish_kaseki_obstacle_check(FishRecord* fish);
// Leaves as a fish shadow (with the ripple when asked) and ends the record.
void fish_leave_as_shadow(FishRecord* fish, PlayState* play, bool ripple);
bool fish_in_good_water(FishRecord* fish);

void fish_approach_enter(FishRecord* fish, PlayState* play);
void fish_approach(FishRecord* fish, PlayState* play);
void fish_nibble_enter(FishRecord* fish, PlayState* play);
void fish_nibble(FishRecord* fish, PlayState* play);
void fish_hooked_enter(FishRecord* fish, PlayState* play);
void fish_hooked(FishRecord* fish, PlayState* play);
void fish_landed_enter(FishRecord* fish, PlayState* play);
void fish_landed(FishRecord* fish, PlayState* play);
void fish_idle_enter(FishRecord* fish, PlayState* play);
void fish_idle(FishRecord* fish, PlayState* play);
void fish_dart_enter(FishRecord* fish, PlayState* play);
void fish_dart(FishRecord* fish, PlayState* play);

void fish_test_frame(FishRecord* fish, PlayState* play);
void fish_kaseki_frame(FishRecord* fish, PlayState* play);
