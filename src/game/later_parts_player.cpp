// Least forms of the fishing camera steps until the camera requests land: nothing.
#include "game/later_parts.h"

void m_player_camera_fishing_reset(PlayerActor*, PlayState*) {}
void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
