// Stand-ins of the player's neighbours for the parts that are not built yet, each in its least
// form: the footstep sounds of the ground kinds, the held tools' sounds and the music's door step
// (27).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_neighbours.h"

namespace later {

// ---- Sounds and music states of the game audio (27) ----------------------------------------------
uint16_t sound_ground_kind_to_se(int32_t) {
    LATER_REACHED();
    return 0;
}
void axe_stage_sound(PlayerActor*, int32_t) { LATER_REACHED(); }
void pinwheel_sound(PlayerActor*, float) { LATER_REACHED(); }
void music_door_step(PlayState*) { LATER_REACHED(); }

} // namespace later

void later_player_neighbour_slots(PlayerNeighbours& n) {
    LATER_SLOT(n, 27, sound_ground_kind_to_se);
    LATER_SLOT(n, 27, axe_stage_sound);
    LATER_SLOT(n, 27, pinwheel_sound);
    LATER_SLOT(n, 27, music_door_step);
}
