// Behaviour group 3: the koi and the dace of the pond. Long slow curves driven by tail kicks that
// squeeze the body; the two koi come to the glass for a player carrying their food and back off
// when the player comes close.
#pragma once

#include "actor/museum/museum_fish.h"

inline int16_t& koi_kick_timer(MuseumFish* f) { return f->group_word[0]; }
// The strength of the current kick and the body length factor (1 at rest).
inline float& koi_kick_gain(MuseumFish* f) { return f->draw_offset.x; }
inline float& koi_stretch(MuseumFish* f) { return f->draw_offset.z; }

void koi_init(MuseumFish* fish, PlayState* play);
void koi_move(MuseumFish* fish, PlayState* play);
void koi_draw(MuseumFish* fish, PlayState* play);
int16_t koi_roll(int16_t bend);
int32_t koi_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                  void* arg, RotAngles* rotation, Vec3f* translation);
// Kind 0 always; kinds 1 and 2 only when no kick runs.
void koi_kick(MuseumFish* fish, int32_t kind);

void koi_brain(MuseumFish* fish, PlayState* play);
void koi_motion(MuseumFish* fish, PlayState* play);
void koi_wall_steer(MuseumFish* fish);

void koi_new_cruise(MuseumFish* fish, PlayState* play);
void koi_start_turn_away(MuseumFish* fish, PlayState* play);
void koi_start_hover(MuseumFish* fish, PlayState* play);
void koi_start_turn_in_place(MuseumFish* fish, PlayState* play);
void koi_start_approach(MuseumFish* fish, PlayState* play);

void koi_cruise(MuseumFish* fish, PlayState* play);
void koi_turn_away(MuseumFish* fish, PlayState* play);
void koi_hover(MuseumFish* fish, PlayState* play);
void koi_turn_in_place(MuseumFish* fish, PlayState* play);
