// Least forms of the fishing camera looks until their module lands: nothing.
#include "game/later_parts.h"

void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
