// The letter writing and view window (window kind 12): one letter on its paper, written, edited
// or read; typing runs in the keyboard over the addressing window, and a confirmation decides
// whether the letter is kept.
#pragma once

#include <cstdint>

#include "game/mail_letter.h"

struct submenu_manager;
struct PlayState;

// Modes of the opening request: 0 a new letter, 1 and 4 reading, 2 and 3 editing a kept letter.
enum LetterWindowMode : int32_t {
    kLetterNew = 0,
    kLetterRead = 1,
    kLetterEdit = 2,
    kLetterEditPlain = 3,
    kLetterReadPlain = 4,
};

struct letter_writing_record {
    uint8_t edit_part; // 0 header, 1 body, 2 footer
    uint8_t top_line;
    // 0 normal, 1 the header's cursor stands at the addressee's name slot, 2 typed after the name.
    int8_t name_slot;
    uint8_t name_length;
    uint8_t new_letter;
    uint8_t header_length, body_length, footer_length;
    uint8_t letter[kMailLetterBytes];
    uint8_t* destination;
    float marker_x, marker_y;
};

// The paper's text colour (red, green, blue) by paper index 0-63.
extern const uint8_t letter_paper_colours[64][3];

// Opened with argument a the mode, argument b the pocket slot of the stationery (-1 none) and the
// letter as data.
void letter_window_construct(submenu_manager* manager);
void letter_window_destruct(submenu_manager* manager);
void letter_window_set(submenu_manager* manager);
void letter_window_move(submenu_manager* manager);
void letter_window_draw(submenu_manager* manager, PlayState* play);

// The asset number of a paper: index + 1, except paper 28 which uses 65.
int32_t letter_paper_asset_number(int32_t paper);
