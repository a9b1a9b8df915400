// The mid-water swimmers: five behaviour groups that wander freely, change heading and speed at
// random decision times, wobble while they cruise, turn away from walls, dodge other fish and keep
// their height inside a band of the tank. Group 8 (oikawa, wakasa, angelfish), 9 (guppy) and 10
// (killifish) live here with the steps of 12 (loach), whose draw is in its own file; 11 (goldfish)
// adds behaviours of its own in its file.
#pragma once

#include "actor/museum/museum_fish.h"

// The part of the pitch change still to come.
inline int16_t& midwater_pitch_lag(MuseumFish* f) { return f->group_angle[0]; }
inline int16_t midwater_pitch_lag(const MuseumFish* f) { return f->group_angle[0]; }
// Loach: further dives before it rests at the bottom (-1 while resting).
inline int16_t& dojyo_surface_count(MuseumFish* f) { return f->group_word[0]; }
// Goldfish: steps after a decision before it stops pushing and glides.
inline int16_t& kingyo_glide_delay(MuseumFish* f) { return f->group_word[1]; }

enum MidwaterGroup : int8_t { kOikawa = 8, kGupi = 9, kMedaka = 10, kKingyo = 11, kDojyo = 12 };
MidwaterGroup midwater_group(const MuseumFish* fish);

// Shared by the five groups.
void midwater_init(MuseumFish* fish, PlayState* play);
void midwater_move(MuseumFish* fish, PlayState* play);
void midwater_cruise_start(MuseumFish* fish, PlayState* play);
void midwater_wall_turn(MuseumFish* fish, PlayState* play);
// The heading wobble step of the wander and the turn: phase, amplitude (speed x `per_speed`
// degrees) and the eased heading and bend.
void midwater_steer(MuseumFish* fish, int16_t phase_step, float per_speed, int16_t largest);
// The band the height is kept in.
void midwater_band(const MuseumFish* fish, float* low, float* high);
// A decision's new timer and target speed (r1 is the draw that shapes the turn).
float midwater_decide(MuseumFish* fish);
// The turn of a decision: (r1 - 0.3) x 90 degrees either way.
void midwater_decision_turn(MuseumFish* fish, float r1);
// The wander's reactions after its steering: the wall turn, the dodge, a decision, a heavy push.
void midwater_react(MuseumFish* fish, PlayState* play);
// The draw: yaw, the pivot shift, the pitch x `pitch_k`, the scale.
void midwater_matrix(const MuseumFish* fish, float pitch_k);

// Groups 8, 9 and 10.
void oikawa_init(MuseumFish* fish, PlayState* play);
void oikawa_move(MuseumFish* fish, PlayState* play);
void oikawa_draw(MuseumFish* fish, PlayState* play);
void oikawa_wander(MuseumFish* fish, PlayState* play);
void oikawa_turning(MuseumFish* fish, PlayState* play);
void gupi_draw(MuseumFish* fish, PlayState* play);
void medaka_draw(MuseumFish* fish, PlayState* play);
int32_t oikawa_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);
int32_t gupi_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                   void* arg, RotAngles* rotation, Vec3f* translation);
// Joint 2 of the guppy and the goldfish: the stretch while speeding up, the bend, the pitch lag on
// z and the swelling; `y_limit` holds the y angle.
void gupi_tail_joint(const MuseumFish* fish, RotAngles* rotation, int32_t y_limit, float scale_z);

// Group 11.
void kingyo_move_glide(MuseumFish* fish);
void kingyo_wander(MuseumFish* fish, PlayState* play);
void kingyo_turning(MuseumFish* fish, PlayState* play);
void kingyo_approach_start(MuseumFish* fish, PlayState* play);
void kingyo_approach(MuseumFish* fish, PlayState* play);
void kingyo_draw(MuseumFish* fish, PlayState* play);
int32_t kingyo_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);

// Group 12: the steps here, the draw and its joints in the loach's file.
void dojyo_pitch_step(MuseumFish* fish);
void dojyo_animation(MuseumFish* fish);
// The dive rule at the band's edges and inside it.
void dojyo_band(MuseumFish* fish, PlayState* play, float low, float high);
void dojyo_wander(MuseumFish* fish, PlayState* play);
void dojyo_turning(MuseumFish* fish, PlayState* play);
void dojyo_draw(MuseumFish* fish, PlayState* play);
int32_t dojyo_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                    void* arg, RotAngles* rotation, Vec3f* translation);
