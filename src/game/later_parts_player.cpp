// Least forms of the fishing camera steps, the fish talk start, the villager hit count and the
// shovel's dig decision until those modules land.
#include "game/later_parts.h"
#include "game/m_player_item.h"

void m_player_camera_fishing_reset(PlayerActor*, PlayState*) {}
void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
void m_player_talk_start_fish(Actor*, PlayState*) {}
int32_t m_player_npc_hit(Actor*) { return 0; }
int32_t m_player_shovel_decision(PlayerActor*, PlayState*, bool, Vec3f*, uint16_t*, Actor**) { return -1; }
