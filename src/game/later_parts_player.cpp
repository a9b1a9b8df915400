// Least forms of the held-item procedures, the action cues, the fish talk start and the fishing
// camera steps until those modules land.
#include "game/later_parts.h"
#include "game/m_player_item.h"

int32_t m_player_net_button(PlayState*) { return 0; }
int32_t m_player_rod_button(PlayState*) { return 0; }
int32_t m_player_item_anime_for_action(PlayerActor*, int32_t, int32_t, float, float, int32_t, int32_t) { return 0; }
void m_player_camera_fishing_reset(PlayerActor*, PlayState*) {}
void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
void m_player_item_state_move(PlayerActor*, PlayState*) {}
void m_player_cue_step(PlayerActor*, PlayState*, float) {}
void m_player_talk_start_fish(Actor*, PlayState*) {}
