// Group 19, the jellyfish of the large tank: no skeleton, a bell and tentacles squashed and
// stretched by the pulse and wobbled by a slow twist; it drifts where its bell points, turns slowly
// toward random orientations and is eased back from the walls, the floor and the surface.
#pragma once

#include "actor/museum/museum_fish.h"

void kurage_init(MuseumFish* fish, PlayState* play);
void kurage_move(MuseumFish* fish, PlayState* play);
void kurage_draw(MuseumFish* fish, PlayState* play);
// The pulse factor p of the draw: the bell scales by (p, 1 / p^2, p).
float kurage_pulse(const MuseumFish* fish);
// The matrix of the bell before the twist.
void kurage_matrix(const MuseumFish* fish);

void kurage_drift_start(MuseumFish* fish);
void kurage_wall_turn_start(MuseumFish* fish);
void kurage_drift(MuseumFish* fish, PlayState* play);
void kurage_wall_turn(MuseumFish* fish, PlayState* play);
