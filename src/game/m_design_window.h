// The original design window (kind 23): the current player's eight designs in two columns of
// four, the slot operations the item tags, the hand, the design storage and the link window use,
// and the drawing of designs and their marks. As the backdrop of the design storage (arg_a 2) or
// of the link window (arg_a 3, 4) it works on a private copy written back only by the commit.
#pragma once

#include <cstdint>

#include "game/original_design.h"

struct submenu_manager;
struct PlayState;
struct TwoEndArena;

struct design_window {
    uint16_t mark_bits; // bit n: slot n marked
    uint16_t held_bits; // bit n: slot n's design is in the hand
    original_design designs[8];
    uint8_t order[8];
};

// Window-table procedures.
void design_window_ct(submenu_manager* manager);
void design_window_dt(submenu_manager* manager);
void design_window_set(submenu_manager* manager);
void design_window_move(submenu_manager* manager);
void design_window_draw(submenu_manager* manager, PlayState* play);
design_window* design_window_record(submenu_manager* manager);

// True while the window exists with arg_a 2, 3 or 4: the slot operations then use its copy.
bool design_window_uses_copy(submenu_manager* manager);
// Slot n (0-7) is a display position; its design index is order entry n. Without a manager the
// live window (if any) decides.
uint8_t submenu_design_byte(submenu_manager* manager, int32_t slot);
uint8_t* submenu_design_record(submenu_manager* manager, int32_t slot);
uint8_t* submenu_design_record_at(submenu_manager* manager, int32_t slot);
const uint16_t* submenu_design_palette(submenu_manager* manager, int32_t slot);
uint8_t* submenu_design_texture(submenu_manager* manager, int32_t slot);
void submenu_design_swap_slots(submenu_manager* manager, int32_t a, int32_t b);
bool design_window_is_marked(submenu_manager* manager, int32_t slot);
bool design_window_is_held(submenu_manager* manager, int32_t slot);
void design_window_hold(submenu_manager* manager, int32_t slot);
void design_window_clear_marks(submenu_manager* manager);
void design_window_clear_held(submenu_manager* manager);
// The player's order and each design of the same index from the copy.
void design_window_commit(submenu_manager* manager);

// Drawing shared with other windows.
void design_draw_icon(submenu_manager* manager, TwoEndArena* list, float x, float y, float scale, int32_t slot,
                      int32_t dim);
void design_mark_glow(TwoEndArena* list);
void design_draw_mark(TwoEndArena* list, float x, float y);
