// The swimming mechanics every fish group shares: the step's passes over all fish (weeds pushing
// fish, fish pushing each other, the two large fish of tank 3 keeping the others off), the
// operations the groups call (skeleton, random start, tank walls and rocks, water flow, wall
// steering, headings, player tests, ripples) and the behaviour procedures any group may install.
#pragma once

#include <cstdint>

#include "actor/museum/museum_fish.h"

// One degree in 16-bit angle units.
inline constexpr float kFishDegree = 182.04445f;

// The size of the turn between two angles (0-0x8000).
int32_t museum_fish_angle_gap(int32_t a, int32_t b);
// The heading target with the wobble added: yaw_target + sin(wiggle_phase) x wiggle.
int16_t museum_fish_wobbled_target(const MuseumFish* fish);
// The largest speed step of a wobbling fish: ((wiggle - 3640) / 364 whole, x 0.04 + 0.1) / 2.
float museum_fish_wobble_speed_step(int16_t wiggle);

// Random helpers: ends more likely than the middle.
float museum_fish_random_edge(float x);
float museum_fish_random_spread(float x);
// Uniform in [-0.5, 0.5), and a random 16-bit angle, both from the float draw.
float museum_fish_random_centered();
int16_t museum_fish_random_angle();
// d degrees in 16-bit angle units, truncated.
int16_t museum_fish_degrees(float d);
// An angle value held within [lo, hi].
int16_t museum_fish_clamp_angle(int32_t value, int32_t lo, int32_t hi);
// The current matrix into the opaque list and the fish's skeleton drawn on it with a joint callback
// (the fish as user data).
void museum_fish_draw_skeleton_here(MuseumFish* fish, PlayState* play, KeyframeJointCallback joint);

// Set-up.
void museum_fish_skeleton_ct(MuseumFish* fish);
void museum_fish_random_start(MuseumFish* fish);
void museum_fish_animate(MuseumFish* fish);
void museum_fish_advance_phases(MuseumFish* fish);
void museum_fish_update_pivot(MuseumFish* fish);
void museum_fish_new_timer(MuseumFish* fish);

// The step's passes.
void museum_fish_weed_push(MuseumFishExhibit* exhibit);
void museum_fish_collide(MuseumFishExhibit* exhibit);
void museum_fish_push_big_fish(MuseumFishExhibit* exhibit);

// Walls, rocks, flow and steering.
void museum_fish_tank_bounds(MuseumFish* fish, PlayState* play);
void museum_fish_rock_clip(MuseumFish* fish, float px, float pz);
void museum_fish_water_flow(Vec3f* drift, MuseumFish* fish, PlayState* play);
void museum_fish_wall_steer(MuseumFish* fish);
// The direction of the walls within 20 of the pivot (false when none is that near).
bool museum_fish_near_wall(const MuseumFish* fish, int16_t* dir);
// Whether some room distance is below the limit.
bool museum_fish_room_below(const MuseumFish* fish, float limit);
bool museum_fish_wall_ahead(const MuseumFish* fish);

// Headings and the player.
int16_t museum_fish_dodge_heading(MuseumFish* fish, PlayState* play);
int16_t museum_fish_side_heading(const MuseumFish* fish);
void museum_fish_player_direction(const MuseumFish* fish, PlayState* play, int16_t* yaw, int16_t* pitch,
                                  float* distance);
bool museum_fish_notices_player(const MuseumFish* fish);
bool museum_fish_startled(const MuseumFish* fish, PlayState* play);
void museum_fish_ripple(MuseumFish* fish, PlayState* play);
// The climb angle toward a height difference at a speed (groups 0 and 2).
int16_t museum_fish_climb_angle(float height, float speed);

// The decision cycle of the cruising groups: a fish pushed past 20 radii decides at once; the
// timer counts down and a decision is due when it had run out.
bool museum_fish_decision_due(MuseumFish* fish);
// A cruising fish heading (within 30 degrees) into the wall it met or the fish it touched.
bool museum_fish_swims_into_obstacle(const MuseumFish* fish);
// A cruise faster than 1 at a wall swings its target 0x5000 off the wall on its side.
void museum_fish_glance_off_wall(MuseumFish* fish);

// Behaviour procedures.
void museum_fish_cruise(MuseumFish* fish, PlayState* play);
void museum_fish_start_turn(MuseumFish* fish, PlayState* play);
void museum_fish_turn(MuseumFish* fish, PlayState* play);
void museum_fish_turn_in_place(MuseumFish* fish, PlayState* play);
void museum_fish_back_off(MuseumFish* fish, PlayState* play);

// The group-0 approach, which the wall steering leaves alone.
void ugui_approach(MuseumFish* fish, PlayState* play);
