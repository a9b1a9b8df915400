// The player's small services of every move frame: the front probe with the door and exit
// demos, tree bumping and the touched-unit memory, the pitfall probe, the camera buttons, the
// foot effect, the tool quick switch, the sun level and the body glow.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;
struct PlayerActor;

void m_player_front_probe(PlayerActor* player, PlayState* play);
// The entrance check of the front probe (also used on its own).
void m_player_entrance_check(PlayerActor* player, PlayState* play);
void m_player_exit_demo_start(Actor* actor, PlayState* play);
void m_player_door_demo_start(Actor* actor, PlayState* play);

void m_player_tree_bump(PlayerActor* player, PlayState* play);
int32_t m_player_cooldown_register(PlayerActor* player, PlayState* play, uint16_t item, int32_t ux, int32_t uz,
                                   int32_t bump);
void m_player_cooldown_tick(PlayerActor* player);
bool m_player_bump_sound_tree(uint16_t item);

void m_player_pitfall_probe(PlayerActor* player, PlayState* play);
void m_player_camera_buttons(PlayerActor* player, PlayState* play);
void m_player_foot_effect(PlayerActor* player, PlayState* play);

// Tool quick switch.
extern int32_t tool_cycle_index;
extern int32_t tool_cycle_direction;
void m_player_tool_switch(PlayerActor* player, PlayState* play);
void m_player_tool_put_away(PlayerActor* player, PlayState* play);
void m_player_tool_cycle(PlayerActor* player, PlayState* play, int32_t direction, bool wheel);

// Sun level.
extern uint16_t sun_counter;
void m_player_sun_start(PlayerActor* player, PlayState* play);
void m_player_sun_step(PlayerActor* player, PlayState* play);
void m_player_sun_end(PlayerActor* player, PlayState* play);
int32_t m_player_sun_fade_apply(PlayerActor* player);
int32_t m_player_sun_raise_apply(PlayerActor* player);
void m_player_sun_counter_reset(PlayerActor* player);

// Body glow: the fog colour and range of the body draw while the glow runs (0 when it does not).
int32_t m_player_glow_fog(PlayerActor* player, PlayState* play, int32_t colour[3], int32_t fog[2]);

// The frame hooks with these services, the held item and its filter installed (the rest in their
// least forms); the actions' install puts them in place.
struct PlayerFrameHooks;
PlayerFrameHooks player_frame_hooks_real(void);
