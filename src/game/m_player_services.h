// The player character as the game core reaches it: the program's player table (declared with the
// table, svc_player.h) and the player's actor profile, installed when the program starts the game.
#pragma once

#include "game/svc_player.h"

void install_player_actor(void);
