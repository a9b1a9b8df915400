// Stand-ins of the player's neighbours for the parts that are not built yet, each in its least
// form: the structures (21).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_neighbours.h"

namespace later {

// ---- Structures (21) -----------------------------------------------------------------------------
const SceneExit* scene_exit_record(PlayState*) {
    LATER_REACHED();
    return nullptr;
}

} // namespace later

void later_player_neighbour_slots(PlayerNeighbours& n) { LATER_SLOT(n, 21, scene_exit_record); }
