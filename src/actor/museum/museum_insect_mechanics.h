// What the insect behaviours share: moving a record along its heading, keeping it inside the
// insect room and clear of its pillars, stones and raised beds, turning it from a wall, how much a
// running player disturbs it, pulsing a value through a short table, the kinds' model frames and
// its shadow.
#pragma once

#include <cstdint>

#include "actor/museum/museum_insect.h"

inline constexpr int kInsectPillars = 8;
inline constexpr int kInsectStones = 2;
extern const float insect_exhibit_pillars[kInsectPillars][2];
extern const float insect_exhibit_stones[kInsectStones][2];

// vel.x and vel.z along rot.y at speed, then pos += vel.
void insect_exhibit_walk(ExhibitInsect* insect);
// Pushes the record to 20.1 from a pillar it is nearer than 20 to (flag bit 7).
void insect_exhibit_push_pillars(ExhibitInsect* insect);
// Pushes the record to 22 from a stone it is nearer than 22 to (flag bit 6).
void insect_exhibit_push_stones(ExhibitInsect* insect);
// x held to 50..510; z only reported against the two limits.
void insect_exhibit_bound_wide(ExhibitInsect* insect, float z_high, float z_low);
// The front bed: x 130..430, z z_low..z_high, y at least 45.
void insect_exhibit_bound_ground(ExhibitInsect* insect, float z_high, float z_low);
// The floor: x 45..515, z 45..595, y at least 40, and out of the two raised beds.
void insect_exhibit_bound_room(ExhibitInsect* insect);
// A new heading after a bound hit (from the first of bits 1-4).
void insect_exhibit_turn_from_wall(ExhibitInsect* insect);
// Adds trunc(distance / radius x 8) to the counter while a player moving faster than 1.4 a frame
// is within the radius.
void insect_exhibit_scare(const ExhibitInsect* insect, PlayState* play, float radius, int16_t* counter);
// Moves the value toward table[index] by step once the index is 6 or less, lowering the index on
// arrival; an index above 6 only counts down. True when the value arrived at table[0] (the caller
// may restart the index).
bool insect_exhibit_chase_table(int16_t* index, float* value, float step, const float table[7]);
// The ground height under a point and the shadow's alpha byte for a height above it.
float insect_exhibit_ground_height(float x, float z);
uint8_t insect_exhibit_shadow_alpha(float y, float ground, PlayState* play);
void insect_exhibit_draw_shadow(const ExhibitInsect* insect, PlayState* play);

// True when the kind's model has a frame at index n.
bool insect_exhibit_has_frame(int32_t kind, int32_t n);
const GfxCommand* insect_exhibit_model_frame(int32_t kind, int32_t n);

// Drawing helpers of the behaviours: the current matrix loaded into a list, the environment
// colour, a model frame of the record's kind called.
void insect_draw_matrix(PlayState* play, int32_t list);
void insect_draw_env_colour(PlayState* play, int32_t list, uint32_t rgba);
void insect_draw_frame(PlayState* play, int32_t list, int32_t kind, int32_t frame);
void insect_draw_list(PlayState* play, int32_t list, const GfxCommand* dl);

// Short helpers over the game's random draws: trunc(r01 x n) and a 16-bit random angle.
int32_t insect_random(float n);
int16_t insect_random_angle(void);
// A heading within `degrees` either way of the base.
int16_t insect_heading_near(int32_t base, float degrees);
// The debug register n (0 in normal play).
int16_t insect_reg(int32_t n);
