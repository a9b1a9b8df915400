// Least forms of the player's checks and counters until their module lands.
#include "game/later_parts.h"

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
