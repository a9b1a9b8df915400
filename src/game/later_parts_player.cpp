// Least forms of the held-item and frame-service procedures that the pick-up and cue code use,
// until those modules land.
#include "game/m_player_frame.h"
#include "game/m_player_item.h"

uint16_t sun_counter = 0;
bool m_player_pick_up_button(PlayState*) { return false; }
int32_t m_player_cooldown_register(PlayerActor*, PlayState*, uint16_t, int32_t, int32_t, int32_t) { return 0; }
int32_t m_player_item_ahead(PlayerActor*, uint16_t* code, Vec3f*, Vec3f*) {
    *code = 0;
    return 0;
}
