/*
 * Defines the two pause flags, both clear until the host sets them.
 */
#include "port/ui/game_flags.h"

std::int32_t gameplay_paused = 0;
std::int32_t pad_release_pending = 0;
