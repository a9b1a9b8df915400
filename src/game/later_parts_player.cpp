// Least forms of the shovel's dig decision (nothing to dig), the fishing camera steps and the
// villager hit count until those modules land.
#include "game/later_parts.h"

int32_t m_player_shovel_decision(PlayerActor*, PlayState*, bool, Vec3f*, uint16_t*, Actor**) { return -1; }
void m_player_camera_fishing_reset(PlayerActor*, PlayState*) {}
void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
int32_t m_player_npc_hit(Actor*) { return 0; }
void m_player_trip_puff(PlayerActor*, PlayState*, uint16_t) {}
