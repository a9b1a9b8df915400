// Balloon presents: at minutes 3, 8, ... 58 of the game clock a chance that grows with every
// miss decides whether a balloon (actor profile 178) floats into the town.
#pragma once

#include <cstdint>

struct PlayState;

struct BalloonRecord {
    int16_t state; // 0 idle, 1 checked this slot, 2 out, 3 came near the player, 4 spawn to retry
    int16_t last_minute;
    float chance;
};

inline constexpr int16_t kBalloonProfile = 178;

extern BalloonRecord balloon_record;
extern int32_t balloon_marker_flag;

void balloon_init(PlayState* play);
void balloon_step(PlayState* play);
void balloon_try_chance(PlayState* play);
void balloon_spawn(PlayState* play);
void balloon_set_idle(void);
void balloon_set_near_end(void);
