// Behaviour group 0: the river fish of tank 2 and the piranha of tank 3. Its motion step and
// decision cycle are the ones the other groups compare themselves with.
#pragma once

#include "actor/museum/museum_fish.h"

void ugui_init(MuseumFish* fish, PlayState* play);
void ugui_move(MuseumFish* fish, PlayState* play);
void ugui_brain(MuseumFish* fish, PlayState* play);
void ugui_motion(MuseumFish* fish, PlayState* play);

// Decisions.
void ugui_new_cruise(MuseumFish* fish, PlayState* play);
void ugui_start_turn_away(MuseumFish* fish, PlayState* play);
bool ugui_wants_feed(const MuseumFish* fish);
void ugui_start_feed(MuseumFish* fish, PlayState* play);
void ugui_start_approach(MuseumFish* fish, PlayState* play);

// Behaviours.
void ugui_turn_away(MuseumFish* fish, PlayState* play);
void ugui_feed(MuseumFish* fish, PlayState* play);
void ugui_approach(MuseumFish* fish, PlayState* play);
