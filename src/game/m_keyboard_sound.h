// The keyboard window's key sounds and its reading of the main stick as four cursor directions.
#pragma once

#include <cstdint>

struct submenu_manager;
struct keyboard_state;

// Sound numbers by key kind (kinds 7 and 8 are decided before the table is read).
extern const uint16_t mKB_key_sound_table[10];
// 1 for the characters whose next form speaks with its own voice.
extern const uint8_t mKB_form_voice_flags[256];

// Plays the sound of the key action that took effect this frame.
void mKB_key_sound(submenu_manager* manager);
// Turns the play stick into direction 0 left, 2 up, 4 right, 6 down or 8 none; the diagonal bands
// keep the direction before.
void mKB_stick_direction(keyboard_state* keyboard);
