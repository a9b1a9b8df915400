// Group 14, the two big fish of the tropical tank (snakehead and arapaima), and group 15, the
// river tank's big fish: they hover along the tank's long axis, back off their far wall and now and
// then push off with a slow body wave or sweep their tail.
#pragma once

#include "actor/museum/museum_fish.h"

// The body wave: its phase, its gain per step, the amplitude aimed at and the one in use.
inline int16_t& raigyo_wave_phase(MuseumFish* f) { return f->group_angle[0]; }
inline int16_t& raigyo_wave_step(MuseumFish* f) { return f->group_angle[1]; }
inline int16_t& raigyo_wave_goal(MuseumFish* f) { return f->group_word[0]; }
inline int16_t& raigyo_wave_amplitude(MuseumFish* f) { return f->group_word[1]; }
inline int16_t raigyo_wave_phase(const MuseumFish* f) { return f->group_angle[0]; }
inline int16_t raigyo_wave_amplitude(const MuseumFish* f) { return f->group_word[1]; }

void raigyo_init(MuseumFish* fish, PlayState* play);
void raigyo_move(MuseumFish* fish, PlayState* play);
// The room behind the fish: to the high-x wall for the arapaima (facing -x), else the low-x wall.
float raigyo_room_behind(const MuseumFish* fish);
void raigyo_draw(MuseumFish* fish, PlayState* play);
int32_t raigyo_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                     void* arg, RotAngles* rotation, Vec3f* translation);

void ito_init(MuseumFish* fish, PlayState* play);
void ito_move(MuseumFish* fish, PlayState* play);
