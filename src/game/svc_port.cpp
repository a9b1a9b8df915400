// The port interface host's flags as the game reads them; the host sets them.
#include "game/svc_port.h"

std::int32_t host_menu_open = 0;
std::int32_t host_release_hold = 0;
