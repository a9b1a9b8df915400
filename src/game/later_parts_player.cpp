// The player's neighbours hold no stand-ins: every call they make is built or has its least form
// in its own module.
#include "game/later_parts.h"
#include "game/m_player_neighbours.h"

void later_player_neighbour_slots(PlayerNeighbours&) {}
