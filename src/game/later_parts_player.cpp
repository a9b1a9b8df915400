// Least forms of the held-item and frame-service procedures until those modules land: no tool use is
// made, the stage stays, a registration is accepted, nothing lies ahead.
#include "game/later_parts.h"

#include "game/m_player.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"

uint16_t sun_counter = 0;
int32_t m_player_axe_use(PlayState*, int32_t) { return 0; }
int32_t m_player_shovel_use(PlayState*, int32_t) { return 0; }
int32_t m_player_umbrella_use(PlayState*, int32_t) { return 0; }
int32_t m_player_toy_use(PlayState*, int32_t, int32_t, int32_t) { return 0; }
void m_player_axe_stage_change(PlayerActor*, uint16_t) {}
int32_t m_player_cooldown_register(PlayerActor*, PlayState*, uint16_t, int32_t, int32_t, int32_t) { return 1; }
void m_player_set_action_flag(PlayerActor* player, int32_t value) {
    player->action_flag_b = static_cast<uint8_t>(value);
}
bool m_player_pick_up_button(PlayState*) { return false; }
bool m_player_shake_button(PlayState*) { return false; }
int32_t m_player_item_ahead(PlayerActor*, uint16_t* code, Vec3f*, Vec3f*) {
    *code = 0;
    return 0;
}
int32_t player_lib_idle_item_anime(int32_t) { return -1; }
int32_t player_lib_base_anime(int32_t) { return -1; }
int32_t player_lib_anime_split_kind(int32_t) { return 0; }
void m_player_umbrella_spawn(PlayerActor*, PlayState*) {}
void m_player_pose_apply(PlayerActor* player, int32_t default_part, int32_t, float, float, float, int32_t* part,
                         int32_t* split_kind) {
    player->tool_kind_set = static_cast<int8_t>(m_player_tool_kind(player, player->requested_action));
    *part = default_part;
    *split_kind = 0;
}
void m_player_pose_by_held_item(PlayerActor* player, int32_t default_part, float morph, int32_t* part,
                                int32_t* split_kind) {
    m_player_pose_apply(player, default_part, -1, 0.5f, morph, -1.0f, part, split_kind);
}

int32_t m_player_net_button(PlayState*) { return 0; }
int32_t m_player_rod_button(PlayState*) { return 0; }
