// The port interface host's flags as the game reads them; the host sets them.
#include "game/svc_port.h"

#include "port/ui/game_flags.h"

std::int32_t& host_menu_open = gameplay_paused;
std::int32_t& host_release_hold = pad_release_pending;
