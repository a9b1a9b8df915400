// The player's one-line sound and rumble procedures: each plays one fixed sound at a fixed place
// or starts one fixed rumble envelope; the footstep, rolling and furniture sounds; the two song
// choosers.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayerActor;

// The sounds played at the player's own position, by number.
#define PLAYER_SOUNDS(X)                                                                                               \
    X(90)                                                                                                              \
    X(1045) X(1046) X(1047) X(105) X(64) X(87) X(1066) X(1067) X(266) X(265) X(1093) X(1097) X(116) X(117) X(118)      \
        X(1125) X(1072) X(352) X(1082) X(329) X(328) X(330) X(286) X(289) X(1025) X(1096) X(288) X(16681) X(359)       \
            X(1074) X(284)
#define PLAYER_SOUND_DECLARE(n) void m_player_sound_##n(PlayerActor* player);
PLAYER_SOUNDS(PLAYER_SOUND_DECLARE)
#undef PLAYER_SOUND_DECLARE
void m_player_sound_1097_b(PlayerActor* player);

void m_player_sound_at(const Vec3f* point, uint16_t sound);
void m_player_sound(PlayerActor* player, uint16_t sound);
void m_player_item_sound_90(PlayerActor* player);
void m_player_item_sound_92(PlayerActor* player);
void m_player_item_sound_93(PlayerActor* player);
void m_player_unit_sound_1053(PlayerActor* player, const Vec3f* point);
void m_player_unit_sound_1054(PlayerActor* player, const Vec3f* point);
void m_player_tree_sound_308(const Vec3f* point);
void m_player_tree_sound_309(const Vec3f* point);
void m_player_sound_351_at(const Vec3f* point);
void m_player_sound_344_346(PlayerActor* player);
void m_player_ground_sound(PlayerActor* player);
void m_player_furniture_open_sound(PlayerActor* player, int32_t kind);
void m_player_furniture_close_sound(PlayerActor* player, int32_t kind);
void m_player_system_sound_1037(void);
void m_player_system_sound_1038(void);
void m_player_step_sound(PlayerActor* player, uint16_t sound);
void m_player_step_sound_auto(PlayerActor* player);
void m_player_roll_sound(PlayerActor* player, float value);

void m_player_rumble_light_hit(void);
void m_player_rumble_hard_hit(void);
void m_player_rumble_dig(void);
void m_player_rumble_dig_end(void);
void m_player_rumble_fill(void);
void m_player_rumble_tree_shake(void);
void m_player_rumble_trip(void);
void m_player_rumble_long(void);
void m_player_rumble_tap(void);
void m_player_rumble_net_hit(void);
void m_player_rumble_hard_hit_b(void);
void m_player_rumble_light_hit_b(void);

int32_t m_player_exit_song(void);
int32_t m_player_fanfare_song(int32_t kind);
