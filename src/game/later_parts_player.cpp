// Least forms of the fishing camera looks and the villager hit count until their modules land:
// nothing.
#include "game/later_parts.h"

void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
int32_t m_player_npc_hit(Actor*) { return 0; }
