// Behaviour group 4: the coelacanth of the large tank. It patrols slowly along the tank's length at
// a fixed depth, turns back at either end through the roomier side and otherwise changes course
// only a little at long intervals. `yaw_goal` holds the largest heading step of its turn.
#pragma once

#include "actor/museum/museum_fish.h"

void kaseki_init(MuseumFish* fish, PlayState* play);
void kaseki_move(MuseumFish* fish, PlayState* play);
void kaseki_draw(MuseumFish* fish, PlayState* play);
int32_t kaseki_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);

void kaseki_start_patrol(MuseumFish* fish, PlayState* play);
void kaseki_patrol(MuseumFish* fish, PlayState* play);
void kaseki_wall_turn(MuseumFish* fish);
