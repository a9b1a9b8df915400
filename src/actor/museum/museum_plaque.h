// What the museum's plaque talks share: the talk's set-up, the exhibit and donor names put into
// the message window, the player turned toward the exhibit, and the facing table of the spots.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_demo.h"

struct PlayState;

// The window colour of the plaque talks: a pale yellow.
inline constexpr uint32_t kMuseumPlaqueColour = demo_window_rgba(255, 255, 205, 255);

// By the player's facing >> 12: the direction code a spot must have, -1 none.
extern const int32_t museum_facing_codes[16];

// The talk's first message, not voiced, talker ready, camera 1, window sounds, the plaque colour.
void museum_plaque_talk_setup(int32_t message);
// Insert item 0: the item's name with its article; insert word 0: the name of player
// `donor` - 1 for donor codes 1-4 (nothing for other codes).
void museum_plaque_name_item(uint16_t item);
void museum_plaque_name_donor(int32_t donor);

// The player's pose overrides (mask bits 0x02-0x08 position x, y, z; 0x10-0x40 angle x, y, z).
void m_player_force_pose(PlayState* play, const Vec3f* position, const RotAngles* angles, uint8_t mask);
// Eases the player's y angle toward a goal and forces it.
void museum_turn_player(PlayState* play, int16_t goal, float fraction, int16_t largest);
// The plaque talk while the exhibit's talk demo runs (false when it does not): the player turned
// to the plaques; at a continue, answer 0 names the next of `count` entries (`message`, then
// *next advances) while some are left, any other answer or the list's end holds the window.
bool museum_plaque_talk_continue(Actor* exhibit, PlayState* play, int32_t* next, int32_t count,
                                 int32_t (*message)(Actor* exhibit));

// True when the facing table's entry for the player's facing equals code & 3 and the player is
// horizontally nearer to the point than `distance`; the angle from the player to the point
// (0 when the facing does not match).
bool room_player_faces_spot(int16_t* angle, const Vec3f* point, int32_t code, float distance, PlayState* play);
