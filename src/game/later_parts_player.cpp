// Least forms of the held-item procedures, the action cues, the fish talk start and the fishing
// camera steps until those modules land.
#include "game/later_parts.h"
#include "game/m_player_item.h"

void m_player_camera_fishing_reset(PlayerActor*, PlayState*) {}
void m_player_camera_look_float(PlayerActor*, PlayState*) {}
void m_player_camera_look_player(PlayerActor*, PlayState*) {}
void m_player_cue_step(PlayerActor*, PlayState*, float) {}
void m_player_talk_start_fish(Actor*, PlayState*) {}
void m_player_sun_fix_date(void) {}
void m_player_sun_grace(void) {}
void m_player_sun_fade_check(PlayerActor*) {}
void m_player_sun_count(PlayerActor*) {}
void m_player_repeat_timer(PlayerActor*, PlayState*) {}
uint16_t m_player_shake_target(PlayerActor*, Vec3f*) { return 0; }
uint16_t* m_player_unit_item_near(const Vec3f*, float, float) { return nullptr; }
void m_player_tree_effect(PlayState*, uint16_t, int32_t, int32_t, int32_t) {}
int32_t m_player_shovel_decision(PlayerActor*, PlayState*, bool, Vec3f*, uint16_t*, Actor**) { return -1; }
bool m_player_shake_check(PlayState*) { return false; }
bool m_player_pick_up_check(PlayState*) { return false; }
bool m_player_gesture_check(PlayState*, bool) { return false; }
