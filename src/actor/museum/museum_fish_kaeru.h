// Group 20, the frog on the lotus of tank 1: it loops its resting animation a few times, then
// croaks; a croak sends ripples across the lotus leaf after leaf, each leaf bobbing and raising a
// ring on the water, and the frog rides the bob of its leaf. While the frog is there it animates
// and draws the lotus.
#pragma once

#include "actor/museum/museum_fish.h"

// 0 resting, 1 croaking; loops of the current animation before the switch; the three ripple
// counters (0 idle, else steps since the ripple started).
inline int16_t& kaeru_anim_index(MuseumFish* f) { return f->group_word[0]; }
inline int16_t& kaeru_loops_left(MuseumFish* f) { return f->group_word[1]; }
inline int16_t& kaeru_ripple_a(MuseumFish* f) { return f->group_word[2]; }
inline int16_t& kaeru_ripple_b(MuseumFish* f) { return f->group_word[3]; }
inline int16_t& kaeru_ripple_c(MuseumFish* f) { return f->counter; }

inline constexpr Vec3f kLotusPosition = {420.0f, 0.0f, 220.0f};
inline constexpr uint16_t kFrogCroakSound = 0x77;

void kaeru_init(MuseumFish* fish, PlayState* play);
void kaeru_move(MuseumFish* fish, PlayState* play);
void kaeru_draw(MuseumFish* fish, PlayState* play);
// The frog's matrix: its seat shifted by (-1.5, 0, -2).
void kaeru_matrix(const MuseumFish* fish);
// The ring on the water at leaf 1, 2 or 3.
void kaeru_leaf_ring(PlayState* play, int32_t leaf);
int32_t lotus_leaf_bob(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                       void* arg, RotAngles* rotation, Vec3f* translation);
int32_t lotus_frog_seat(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                        void* arg, RotAngles* rotation, Vec3f* translation);
