// Behaviour group 2: the arowana of the tropical tank. Slow heavy wobbles, gentle turns away from
// the walls, and when its speed runs out it hovers at a steady slow pace or glides to a stop. Its
// body pulses through its own joint callback.
#pragma once

#include "actor/museum/museum_fish.h"

void aroana_init(MuseumFish* fish, PlayState* play);
void aroana_move(MuseumFish* fish, PlayState* play);
void aroana_draw(MuseumFish* fish, PlayState* play);
// The matrix: translation to the position lifted by `lift`, rotation (pitch, yaw, aux_angle) z
// then y then x, the pivot shift along z and the scale. Groups 4, 6 and 7 draw on it too.
void aroana_fish_matrix(const MuseumFish* fish, float lift);
void aroana_draw_with(MuseumFish* fish, PlayState* play, float lift, KeyframeJointCallback joint);
int32_t aroana_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);

void aroana_brain(MuseumFish* fish, PlayState* play);
void aroana_motion(MuseumFish* fish, PlayState* play);
void aroana_new_cruise(MuseumFish* fish, PlayState* play);
void aroana_start_turn_away(MuseumFish* fish, PlayState* play);
void aroana_start_hover(MuseumFish* fish, PlayState* play);
void aroana_start_glide(MuseumFish* fish, PlayState* play);

void aroana_cruise(MuseumFish* fish, PlayState* play);
void aroana_turn_away(MuseumFish* fish, PlayState* play);
void aroana_hover(MuseumFish* fish, PlayState* play);
void aroana_glide(MuseumFish* fish, PlayState* play);
