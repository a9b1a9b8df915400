// The creature actors' profiles and their place in the player's tables.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct PlayerActor;
struct PlayerNeighbours;
struct PlayerActNeighbours;

// Registers the profiles of the insect manager, the fish control, the fishing float, the fish
// shadow and the released fish.
void install_creature_actors(void);
// Puts the insect manager's, the float's and the released fish's calls into the player's tables.
void creature_player_neighbours(PlayerNeighbours& n);
void creature_player_act_neighbours(PlayerActNeighbours& n);

// The player's calls through the insect service (nothing while no manager lives).
int32_t creature_insect_disturbance_offered(void);
void creature_insect_set_disturbance(int32_t kind, int32_t unit_x, int32_t unit_z);
Actor* creature_insect_make_at(PlayState* play, int32_t kind, const Vec3f* point);
void creature_insect_release(Actor* insect, PlayState* play, PlayerActor* player);
