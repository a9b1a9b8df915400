// Balloon presents: at minutes 3, 8, ... 58 of the game clock a chance that grows with every
// miss decides whether a balloon (actor profile 178) floats into the town.
#pragma once

#include <cstdint>

struct Actor;
struct DebugShape;
struct GraphContext;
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
// The balloon actor's debug marker: while the debug display mode is on and the marker flag is set,
// a shape of kind 4 in (250, 100, 120, 128), scale 1, turned to the balloon's heading + 0x8000,
// 30 from the player against that heading and 60 above it. Null when none is added.
DebugShape* balloon_marker_add(const Actor* balloon, const Actor* player, GraphContext* graph);
