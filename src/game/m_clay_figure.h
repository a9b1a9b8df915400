// The clay figure's windows: the text board (window kind 2) where the figure's four-line message
// is typed in the keyboard; the stall (the hni window, kind 14) beside the pockets with its four
// slots and the figure's own line; and the portrait (kind 33) that draws the figure inside them.
#pragma once

#include <cstdint>

#include "actor/prop/ac_house_figure.h"
#include "game/keyframe.h"

struct submenu_manager;
struct PlayState;
struct item_tag;

inline constexpr int32_t kStallSlots = 4;
inline constexpr int32_t kStallLineChars = 22;
inline constexpr int32_t kFigureLines = 4;
inline constexpr int32_t kFigureLineWidth = 192;

// Slot states: 0 free to take, 2 for sale, others display only.
struct stall_slot {
    uint16_t item;
    uint16_t state;
    int32_t price;
};
// The stall slots of a house (in its record).
stall_slot stall_slot_of(int32_t house, int32_t slot);
void stall_set_slot(int32_t house, int32_t slot, const stall_slot& value);

// The stall window's record.
struct hni_window_record {
    int32_t current_message; // -1 none
    int32_t forced_message;  // -1 none
    int32_t forced_grid;
    int32_t forced_cell;
    int32_t forced_timer;
    int32_t shown_chars; // 0-22
    int32_t price_shown;
    uint8_t line[kStallLineChars];
    // What the tag actions call to have the figure say a message about a cell.
    void (*say)(int32_t message, const item_tag* tag);
};

// The figure says a message about the tag's cell for 120 frames.
void figure_stall_say(int32_t message, const item_tag* tag);

// The message laid out as the board shows it: up to four lines of at most 192 units, each ended
// by a character that would pass the width or after a line break (not drawn). Gives each line's
// start and character count, and where the caret after the last of n characters stands.
struct figure_message_layout {
    int32_t line_start[kFigureLines];
    int32_t line_count[kFigureLines];
    int32_t lines;
    int32_t caret_line;
    int32_t caret_x;
};
void figure_message_wrap(const uint8_t* text, int32_t n, int32_t capacity, figure_message_layout* out);

// The portrait's record: the figure's skeleton dancing in place (no skeleton when the game data
// has none) and the two procedures its owners call.
struct figure_portrait_record {
    SkeletonAnime skeleton;
    RotAngles joint_table[kFigureJoints];
    RotAngles morph_table[kFigureJoints];
    void (*move)(submenu_manager* manager);
    void (*draw)(submenu_manager* manager, PlayState* play, float x, float y);
};

// Text board: opened with argument b the house.
void text_board_construct(submenu_manager* manager);
void text_board_destruct(submenu_manager* manager);
void text_board_set(submenu_manager* manager);
void text_board_move(submenu_manager* manager);
void text_board_draw(submenu_manager* manager, PlayState* play);
// Stall: opened with argument a 0 (mode 2) or 1 (mode 3) and argument b the house.
void hni_window_construct(submenu_manager* manager);
void hni_window_destruct(submenu_manager* manager);
void hni_window_set(submenu_manager* manager);
void hni_window_move(submenu_manager* manager);
void hni_window_draw(submenu_manager* manager, PlayState* play);
// Portrait (a companion window of kinds 2 and 14).
void figure_portrait_construct(submenu_manager* manager);
void figure_portrait_destruct(submenu_manager* manager);
void figure_portrait_set(submenu_manager* manager);
