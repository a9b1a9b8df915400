// Behaviour group 7: the sea bream and the striped beakfish of the large tank. They patrol like
// group 6 with a visible wobble that grows with speed, cruise at a steady 0.16 between turns, speed
// up while turning, now and then reverse outright and give way to heavier fish.
#pragma once

#include "actor/museum/museum_fish.h"

void tai_init(MuseumFish* fish, PlayState* play);
void tai_move(MuseumFish* fish, PlayState* play);
void tai_draw(MuseumFish* fish, PlayState* play);
int32_t tai_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                  void* arg, RotAngles* rotation, Vec3f* translation);

void tai_start_swim(MuseumFish* fish, PlayState* play);
void tai_swim(MuseumFish* fish, PlayState* play);
void tai_sharp_turn(MuseumFish* fish, PlayState* play);
void tai_wall_turn(MuseumFish* fish);
