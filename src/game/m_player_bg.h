// The player in collision: the body cylinder registered each frame, the background checks of
// the actions, block keeping and the block-edge tests, and the flat-ground test ahead.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct PlayState;
struct PlayerActor;

// Set while the player library lets the area-edge push skip its edge-point test.
extern uint8_t player_lib_edge_skip;
// The background's wide-edge flag: the edge push margins grow by 40.
extern uint8_t player_bg_wide_edge;

void m_player_collider_update(PlayerActor* player, PlayState* play);
void m_player_collider_update_weighted(PlayerActor* player, PlayState* play);
void m_player_collider_update_root(PlayerActor* player, PlayState* play);
void m_player_bg_check(PlayerActor* player);
void m_player_bg_check_walls(PlayerActor* player);
void m_player_bg_check_ground(PlayerActor* player);
void m_player_bg_check_walk(PlayerActor* player);
void m_player_keep_in_block(PlayerActor* player);
// The background check of an action: 0 none, 1 full, 2 walls only, 3 ground only, 4 walking.
int32_t m_player_bg_check_kind(int32_t action);
void m_player_bg_check_for_action(PlayerActor* player);

// The block-edge margin: 0.20001 in border mode, else 18.00001.
float m_player_block_edge_margin(void);
int32_t m_player_block_edge_ahead(PlayerActor* player);
int32_t m_player_block_edge_z(PlayerActor* player, int32_t angle, float margin);
bool m_player_block_edge_point(PlayState* play, const Vec3f* position, int32_t direction, bool check_actors);
int32_t m_player_block_edge_push(PlayState* play, const Vec3f* position, uint16_t stick_angle, float threshold,
                                 int32_t window, bool check_actors);
void m_player_block_edge_clamp(const Vec3f* position, Vec3f* out, int32_t direction, float margin);
bool m_player_flat_ahead(PlayerActor* player);
