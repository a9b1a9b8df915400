// The secret-code windows: the code entry (window kind 30, "Enter a secret code.") where a code
// of two lines of 14 characters is typed, and the code make window (kind 29, "Enter a
// receiver.") where a town name and a player name of 8 characters are typed. Each copies the text
// into the opener's buffer when the keyboard ends.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

inline constexpr int32_t kCodeLineChars = 14;
inline constexpr int32_t kReceiverChars = 8;

struct code_record {
    uint8_t active_line; // 0 line 1, 1 line 2
    uint8_t spare[5];
    uint8_t line_1[kCodeLineChars];
    uint8_t line_2[kCodeLineChars];
    uint8_t spare_end[2];
};
static_assert(sizeof(code_record) == 36);

struct receiver_record {
    int32_t active_field; // 0 town name, 1 player name
    uint8_t town_length;
    uint8_t name_length;
    uint8_t town[kReceiverChars];
    uint8_t name[kReceiverChars];
    uint8_t spare[2];
};
static_assert(sizeof(receiver_record) == 24);

// Kind 30: opened with the opener's 28-character buffer as data.
void code_entry_construct(submenu_manager* manager);
void code_entry_destruct(submenu_manager* manager);
void code_entry_set(submenu_manager* manager);
void code_entry_move(submenu_manager* manager);
void code_entry_draw(submenu_manager* manager, PlayState* play);
// Kind 29: opened with the opener's 16-character buffer as data.
void code_make_construct(submenu_manager* manager);
void code_make_destruct(submenu_manager* manager);
void code_make_set(submenu_manager* manager);
void code_make_move(submenu_manager* manager);
void code_make_draw(submenu_manager* manager, PlayState* play);
