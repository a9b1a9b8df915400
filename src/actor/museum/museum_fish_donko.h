// Group 13, the goby: it hops along the wavy floor of one corner of tank 1, gliding between hops,
// following the walls of its box and tilting with the slope ahead.
#pragma once

#include "actor/museum/museum_fish.h"

void donko_init(MuseumFish* fish, PlayState* play);
void donko_move(MuseumFish* fish, PlayState* play);
// Its own box and floor in place of the tank walls.
void donko_floor(MuseumFish* fish);
// The floor height at x (the tank centre at cx): one full wave per 110 units.
float donko_floor_height(float x, float cx);
void donko_draw(MuseumFish* fish, PlayState* play);
int32_t donko_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                    void* arg, RotAngles* rotation, Vec3f* translation);
