// The actor file of every town villager (profile 113, name ids 0xE000 and up): construction,
// destruction, save and steps through npc_service_table.
#pragma once

#include "game/m_actor.h"

inline constexpr int16_t kNpcTownProfile = 113;
extern const ActorProfile npc_town_profile;

// Registers the villager controller's and the villagers' profiles and installs the villager
// framework's neighbour table as the program runs with them.
void install_villager_actors(void);
