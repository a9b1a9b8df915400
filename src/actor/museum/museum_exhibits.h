// The fossil and painting rooms: the plaque talk of an exhibit the player faces, and the paintings
// drawn as their models once donated (a placeholder frame before).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kMuseumFossilProfile = 192;
inline constexpr int16_t kMuseumPaintingProfile = 184;
inline constexpr int32_t kMuseumFossils = 25;
inline constexpr int32_t kMuseumPaintings = 15;

struct MuseumFossilPlaques {
    Actor actor;
    int16_t facing_goal;
    int32_t message;
};
struct MuseumPaintings {
    Actor actor;
    int32_t message;
};

struct MuseumFossilSpot {
    uint16_t ux, uz;
    uint32_t code;
};
extern const MuseumFossilSpot museum_fossil_spots[kMuseumFossils];

struct MuseumPaintingRow {
    int16_t ux, uz;
};
extern const MuseumPaintingRow museum_paintings[kMuseumPaintings];
// Game data: each painting's model once donated [0] and before [1]; null where not filled.
extern const GfxCommand* museum_painting_models[kMuseumPaintings][2];

// 0 gives 12193, 1-4 12191 (names the donor), 5 and any other code 12192.
int32_t museum_plaque_message_of(int32_t donor);
Vec3f museum_fossil_spot_point(int32_t i);
Vec3f museum_painting_spot_point(int32_t i);
bool museum_painting_in_reach(PlayState* play, const Vec3f* point);

void museum_fossil_move(Actor* actor, PlayState* play);
void museum_fossil_talk_start(Actor* actor, PlayState* play);
void museum_painting_move(Actor* actor, PlayState* play);
void museum_painting_talk_start(Actor* actor, PlayState* play);
void museum_painting_draw(Actor* actor, PlayState* play);

extern const ActorProfile museum_fossil_profile;
extern const ActorProfile museum_painting_profile;

// Declares the paintings' models (painting by painting, donated first) as a game data table.
void museum_exhibits_data_tables(void);
