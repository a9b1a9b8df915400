// Group 18, the crayfish of the river tank: it walks on the bowl floor with a leg gait, rests,
// rears up and turns at a wall, and with a wall close ahead sometimes escapes with a backward
// tail flip through the water.
#pragma once

#include "actor/museum/museum_fish.h"

// What the gait phase (bob_phase) gains each step.
inline int16_t& zari_gait_speed(MuseumFish* f) { return f->group_word[0]; }
// Flag: standing on the floor.
inline constexpr uint16_t kZariOnFloor = kFishGroupFlag;

void zari_init(MuseumFish* fish, PlayState* play);
void zari_move(MuseumFish* fish, PlayState* play);
// The bowl floor of the river tank under the crayfish.
float zari_floor(const MuseumFish* fish);
void zari_draw(MuseumFish* fish, PlayState* play);
// The draw's matrix: position plus the body shift, the pivot shift, the model's own turn.
void zari_matrix(const MuseumFish* fish);
int32_t zari_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                   void* arg, RotAngles* rotation, Vec3f* translation);

void zari_walk_start(MuseumFish* fish);
void zari_rest_start(MuseumFish* fish);
void zari_rear_start(MuseumFish* fish);
void zari_flip_start(MuseumFish* fish);
void zari_walk(MuseumFish* fish, PlayState* play);
void zari_rest(MuseumFish* fish, PlayState* play);
void zari_rear(MuseumFish* fish, PlayState* play);
void zari_flip(MuseumFish* fish, PlayState* play);
