/*
 * Chooses the sound for the keyboard's current command and reduces the stick to four directions.
 * Both functions work on the shared keyboard_state. A typed character is spoken, as is a variant
 * flagged as having a voice; other commands play an effect from a table. The stick function stores
 * the direction with a flag that tells whether it just changed.
 */
#include "game/m_keyboard_sound.h"

#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/play.h"

// Indexed by the command. Entries 7 and 8 aren't reached from mKB_key_sound, which handles those
// two commands before the lookup.
const uint16_t mKB_key_sound_table[10] = {0, 53, 53, 53, 53, 95, 4148, 54, 51, 0};

namespace {

constexpr uint8_t form_voice(int c) {
    return (c <= 0x1F || c == 0x23 || c == 0x24 || c == 0x5B || c == 0x5D || c == 0x5E || c == 0x60 ||
            (c >= 0x7B && c <= 0x7E) || (c >= 0x86 && c <= 0x8F) || (c >= 0x91 && c <= 0xBE) ||
            (c >= 0xC0 && c <= 0xCC) || c >= 0xCE)
               ? 1
               : 0;
}

enum : uint8_t { kKeyNextForm = 7, kKeyCharacter = 8 };

void speak(int32_t voice) { sound_message_voice(voice, 255, 255, 0, 32, 1); }

} // namespace

const uint8_t mKB_form_voice_flags[256] = {
#define ORV_ROW(b)                                                                                                     \
    form_voice(b + 0), form_voice(b + 1), form_voice(b + 2), form_voice(b + 3), form_voice(b + 4), form_voice(b + 5),  \
        form_voice(b + 6), form_voice(b + 7)
    ORV_ROW(0x00), ORV_ROW(0x08), ORV_ROW(0x10), ORV_ROW(0x18), ORV_ROW(0x20), ORV_ROW(0x28), ORV_ROW(0x30),
    ORV_ROW(0x38), ORV_ROW(0x40), ORV_ROW(0x48), ORV_ROW(0x50), ORV_ROW(0x58), ORV_ROW(0x60), ORV_ROW(0x68),
    ORV_ROW(0x70), ORV_ROW(0x78), ORV_ROW(0x80), ORV_ROW(0x88), ORV_ROW(0x90), ORV_ROW(0x98), ORV_ROW(0xA0),
    ORV_ROW(0xA8), ORV_ROW(0xB0), ORV_ROW(0xB8), ORV_ROW(0xC0), ORV_ROW(0xC8), ORV_ROW(0xD0), ORV_ROW(0xD8),
    ORV_ROW(0xE0), ORV_ROW(0xE8), ORV_ROW(0xF0), ORV_ROW(0xF8),
#undef ORV_ROW
};

void mKB_key_sound(submenu_manager* manager) {
    const keyboard_state* k = submenu_keyboard(manager);
    if (k == nullptr) return;
    if (k->command == kKeyCharacter) {
        int32_t v = mMsg_char_voice_grouped(k->char_code);
        // These voice groups and the result -1 share voice 134, so each typed character makes a
        // sound.
        if (v == 128 || v == 129 || v == 130 || v == 131 || v == 133 || v == -1) v = 134;
        speak(v);
        return;
    }
    if (k->command == kKeyNextForm) {
        const int16_t n = k->variant;
        if (n < 0 || n > 255 || mKB_form_voice_flags[n] == 0) {
            sound_system_se_start(54);
            return;
        }
        speak(mMsg_char_voice_grouped(static_cast<uint8_t>(n)));
        return;
    }
    if (k->command < 10) sound_system_se_start(mKB_key_sound_table[k->command]);
}

void mKB_stick_direction(keyboard_state* keyboard) {
    const uint8_t before = keyboard->stick_dir;
    const PlayState* play = play_running;
    const float strength = play != nullptr ? play->stick.strength2 : 0.0f;
    // Without a running play the strength is 0, so this return also protects the use of play
    // below.
    if (strength < 0.2f) {
        keyboard->stick_dir = 8;
        keyboard->stick_dir_changed = before != 8 ? 1 : 0;
        return;
    }
    const int32_t a = play->stick.angle;
    // Each direction covers 0x2000 around its axis. Between them, as at 0x2000, d stays -1 and the
    // previous direction is kept, reported as unchanged.
    int32_t d = -1;
    if (a < -0x7000 || a >= 0x7000)
        d = 0;
    else if (a >= -0x5000 && a < -0x3000)
        d = 6;
    else if (a >= -0x1000 && a < 0x1000)
        d = 4;
    else if (a >= 0x3000 && a < 0x5000)
        d = 2;
    if (d < 0) {
        keyboard->stick_dir_changed = 0;
        return;
    }
    keyboard->stick_dir = static_cast<uint8_t>(d);
    keyboard->stick_dir_changed = before != d ? 1 : 0;
}
