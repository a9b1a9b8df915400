// Least forms of the player's checks-and-talks messages until that module lands.
#include "game/later_parts.h"

int32_t m_player_net_catch_message(int32_t) { return 0; }
int32_t m_player_fish_catch_message(int32_t) { return 0; }
