// Behaviour group 6: the salmon and the sea bass of the large tank. They patrol its length, rise
// and sink gently, keep clear of their nearest neighbour, dawdle late in each leg, sprint through
// tight turns, swing about sharply at the glass and edge forward out of the back weeds. Group 7
// shares the neighbour, weed, glass and course-change pieces.
#pragma once

#include "actor/museum/museum_fish.h"

inline int16_t& sake_depth_phase(MuseumFish* f) { return f->group_angle[0]; }
inline float& sake_slow_speed(MuseumFish* f) { return f->accel; }
// How close to the low-x and high-x ends the fish swims before turning.
inline float& sake_end_margin_low(MuseumFish* f) { return f->draw_offset.x; }
inline float& sake_end_margin_high(MuseumFish* f) { return f->draw_offset.z; }

void sake_init(MuseumFish* fish, PlayState* play);
void sake_move(MuseumFish* fish, PlayState* play);
void sake_draw(MuseumFish* fish, PlayState* play);
int32_t sake_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                   void* arg, RotAngles* rotation, Vec3f* translation);

void sake_start_swim(MuseumFish* fish, PlayState* play);
void sake_swim(MuseumFish* fish, PlayState* play);
void sake_sharp_turn(MuseumFish* fish, PlayState* play);
void sake_wall_turn(MuseumFish* fish);

// Shared with group 7.
// The start both groups share: heading, skeleton, speeds, phases, no neighbour, a decision timer.
void sake_common_init(MuseumFish* fish);
// Clear of the nearest fish in height and depth; the depth easing uses z_fraction.
void sake_keep_clear(MuseumFish* fish, float z_fraction);
// Touching a back weed: forward by 0.05 and the target turned toward the front.
void sake_weed_edge(MuseumFish* fish);
// The heading along or away from the glass that a wall turn sets.
int16_t sake_wall_target(const MuseumFish* fish);
// A course change of up to turn_range toward the roomier of front and back.
int16_t sake_roomier_turn(const MuseumFish* fish);
// The fraction-and-step pair of the height easing (gentler while overlapping).
void sake_ease_height(MuseumFish* fish, float step);
// Overlapping a fish this step while the push measure (kept at most 1, decaying) is past its half:
// the push after which a fish of these groups turns aside.
bool sake_pushed(const MuseumFish* fish);
// Whether the turn to a new target is sharp (more than 8,192 away).
bool sake_sharp(int16_t from, int16_t to);
// The turns at the tank's ends with the margins given; a turn that swings over sets the other
// end's next margin to base + random x range. True when the fish is at an end.
bool sake_end_turn(MuseumFish* fish, float margin_low, float margin_high, float* next_low, float* next_high, float base,
                   float range);
