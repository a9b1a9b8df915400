// The player character as the game core reaches it: the real player table and the player's
// actor profile, installed when the program starts the game.
#pragma once

#include "game/svc_player.h"

PlayerServices player_real_services(void);
void install_player_actor(void);
