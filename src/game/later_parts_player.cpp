// Least forms of the fishing camera looks until the camera takes look requests: nothing.
#include "game/later_parts.h"

void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
