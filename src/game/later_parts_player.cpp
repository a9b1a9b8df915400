// Least forms of the player's frame services until that module lands.
#include "game/later_parts.h"

int32_t m_player_cooldown_register(PlayerActor*, uint16_t, int32_t, int32_t, int32_t) { return 0; }
