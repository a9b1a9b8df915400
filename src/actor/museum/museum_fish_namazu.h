// Group 17, the two catfish of tank 1: they lie on the bowl floor, set off in short bursts, stop
// with a sideways turn at walls and other fish, settle into a heading and now and then lift the
// front of the body for a few seconds.
#pragma once

#include "actor/museum/museum_fish.h"

// The front lift in use, its target, the steps of lifting left and the root's rise at full lift.
inline int16_t& namazu_lift(MuseumFish* f) { return f->group_angle[0]; }
inline int16_t& namazu_lift_target(MuseumFish* f) { return f->group_angle[1]; }
inline int16_t& namazu_lift_time(MuseumFish* f) { return f->group_word[0]; }
inline float& namazu_lift_height(MuseumFish* f) { return f->draw_offset.y; }

void namazu_init(MuseumFish* fish, PlayState* play);
void namazu_move(MuseumFish* fish, PlayState* play);
void namazu_crawl(MuseumFish* fish);
void namazu_phases(MuseumFish* fish);
// The floor of tank 1 under the fish: a shallow bowl around the centre.
float namazu_floor(const MuseumFish* fish);
void namazu_draw(MuseumFish* fish, PlayState* play);
int32_t namazu_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);

void namazu_swim_start(MuseumFish* fish);
void namazu_turn_start(MuseumFish* fish);
void namazu_stop_start(MuseumFish* fish);
void namazu_settle_start(MuseumFish* fish);
void namazu_swim(MuseumFish* fish, PlayState* play);
void namazu_turn(MuseumFish* fish, PlayState* play);
void namazu_stop(MuseumFish* fish, PlayState* play);
void namazu_settle(MuseumFish* fish, PlayState* play);
