// The player's one-line sound and rumble procedures: each plays one fixed sound at a fixed place
// or starts one fixed rumble envelope; the footstep, rolling and furniture sounds; the two song
// choosers.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

// Declares the calls by which player code asks for sounds, rumbles and song numbers. The caller
// picks the moment; the procedure supplies the number, the place or the envelope, and some work
// the number out from the ground, the furniture kind or the player's record. PlayerActor is only
// named here because pointers are all the declarations need, so includers avoid its full
// definition.
struct PlayerActor;

// The sounds played at the player's own position, by number.
void m_player_sound_90(PlayerActor* player);
void m_player_sound_1045(PlayerActor* player);
void m_player_sound_1046(PlayerActor* player);
void m_player_sound_1047(PlayerActor* player);
void m_player_sound_105(PlayerActor* player);
void m_player_sound_64(PlayerActor* player);
void m_player_sound_87(PlayerActor* player);
void m_player_sound_1066(PlayerActor* player);
void m_player_sound_1067(PlayerActor* player);
void m_player_sound_266(PlayerActor* player);
void m_player_sound_265(PlayerActor* player);
void m_player_sound_1093(PlayerActor* player);
// Plays the same sound in the same place as m_player_sound_1097_b.
void m_player_sound_1097(PlayerActor* player);
void m_player_sound_116(PlayerActor* player);
void m_player_sound_117(PlayerActor* player);
void m_player_sound_118(PlayerActor* player);
void m_player_sound_1125(PlayerActor* player);
void m_player_sound_1072(PlayerActor* player);
void m_player_sound_352(PlayerActor* player);
void m_player_sound_1082(PlayerActor* player);
void m_player_sound_329(PlayerActor* player);
void m_player_sound_328(PlayerActor* player);
void m_player_sound_330(PlayerActor* player);
void m_player_sound_286(PlayerActor* player);
void m_player_sound_289(PlayerActor* player);
void m_player_sound_1025(PlayerActor* player);
void m_player_sound_1096(PlayerActor* player);
void m_player_sound_288(PlayerActor* player);
void m_player_sound_16681(PlayerActor* player);
void m_player_sound_359(PlayerActor* player);
void m_player_sound_1074(PlayerActor* player);
void m_player_sound_284(PlayerActor* player);
void m_player_sound_1097_b(PlayerActor* player);

// The general forms, for a sound number without a procedure of its own; the fixed ones are built
// on them.
void m_player_sound_at(const Vec3f* point, uint16_t sound);
void m_player_sound(PlayerActor* player, uint16_t sound);
// Placed at the net head, so that point must be up to date before the call.
void m_player_item_sound_90(PlayerActor* player);
void m_player_item_sound_92(PlayerActor* player);
void m_player_item_sound_93(PlayerActor* player);
// Only the point's x and z matter; the height follows the player.
void m_player_unit_sound_1053(PlayerActor* player, const Vec3f* point);
void m_player_unit_sound_1054(PlayerActor* player, const Vec3f* point);
void m_player_tree_sound_308(const Vec3f* point);
void m_player_tree_sound_309(const Vec3f* point);
void m_player_sound_351_at(const Vec3f* point);
// Picks 346 or 344 from a byte in the current player record, with 344 when there is no record.
void m_player_sound_344_346(PlayerActor* player);
// Samples the ground at the player's position on each call.
void m_player_ground_sound(PlayerActor* player);
// Kinds without a sound of their own still make one, through a fixed fallback for opening and
// another for closing.
void m_player_furniture_open_sound(PlayerActor* player, int32_t kind);
void m_player_furniture_close_sound(PlayerActor* player, int32_t kind);
void m_player_system_sound_1037(void);
void m_player_system_sound_1038(void);
// The number passed in is not final: near a marked point on ground kind 23 another sound replaces
// it.
void m_player_step_sound(PlayerActor* player, uint16_t sound);
// Chooses the footstep itself, and can end up playing nothing for a floor sound out of range.
void m_player_step_sound_auto(PlayerActor* player);
// The sign of value does not matter; its size sets the roll ratio, which is full from 44 upwards.
void m_player_roll_sound(PlayerActor* player, float value);

// No player is passed, so these can be called without an actor at hand.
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

// Both choosers return a number and start nothing; playing the song is left to the caller.
int32_t m_player_exit_song(void);
int32_t m_player_fanfare_song(int32_t kind);
