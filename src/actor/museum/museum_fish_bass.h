// Behaviour group 5: the bass and the bluegill. Restless predators: a decision may switch them in
// or out of dashing with wider, faster wobbles, each decision starts with a tail kick and they never
// drop below a small cruising speed. Their vigor makes the small ones livelier than the large bass.
#pragma once

#include "actor/museum/museum_fish.h"

inline int16_t& bass_kick_timer(MuseumFish* f) { return f->group_word[0]; }
// The speed the fish settles on, its vigor (0-1) and the strength of the current kick.
inline float& bass_speed_floor(MuseumFish* f) { return f->draw_offset.x; }
inline float& bass_vigor(MuseumFish* f) { return f->draw_offset.y; }
inline float& bass_kick_gain(MuseumFish* f) { return f->draw_offset.z; }
inline constexpr uint16_t kBassDash = kFishGroupFlag;

void bass_init(MuseumFish* fish, PlayState* play);
void bass_move(MuseumFish* fish, PlayState* play);
void bass_draw(MuseumFish* fish, PlayState* play);
// Kind 0 always; kind 1 only when no kick runs.
void bass_kick(MuseumFish* fish, int32_t kind);
void bass_motion(MuseumFish* fish, PlayState* play);

void bass_new_cruise(MuseumFish* fish, PlayState* play);
void bass_start_turn_away(MuseumFish* fish, PlayState* play);
void bass_start_turn_in_place(MuseumFish* fish, PlayState* play);

void bass_cruise(MuseumFish* fish, PlayState* play);
void bass_turn_away(MuseumFish* fish, PlayState* play);
void bass_turn_in_place(MuseumFish* fish, PlayState* play);
