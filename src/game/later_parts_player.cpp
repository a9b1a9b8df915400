// Least forms of the shared player action procedures until their module lands.
#include "game/later_parts.h"

void m_player_trip_puff(PlayerActor*, PlayState*, uint16_t) {}
