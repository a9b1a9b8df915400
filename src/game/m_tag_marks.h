// The item tags' marks and the batch actions that follow them.
#pragma once

#include <cstdint>

#include "game/m_item_tag.h"

// Mark operations.
enum : int32_t {
    kMarkTest = 0,
    kMarkSet = 1,
    kMarkClear = 2,
    kMarkToggle = 3,
    kMarkClearAll = 4,
    kMarkAnyZeroByte = 5,
};

// The mailbox's move state (0 none, 1 its marked letters go at the pocket's action timer's end,
// 2 they are being moved into the pockets): its record's mark mode, 0 without the mailbox.
int32_t item_tag_mailbox_state(submenu_manager* manager);
// The mark set of a window kind, first argument, grid and place kind (0 no marks).
int32_t item_tag_mark_set(int32_t kind, int32_t arg_a, int32_t grid, int32_t place_kind);
// A mark operation on a cell of the serving window; false when the cell may not carry the mark
// (set and toggle) or the set does not exist.
int32_t item_tag_mark_op_full(submenu_manager* manager, int32_t grid, int32_t cell, int32_t operation, int32_t* result);
void item_tag_mark_op_real(submenu_manager* manager, int32_t grid, int32_t cell, int32_t operation);
// X on the label cell.
void item_tag_mark_real(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
// The mailbox's and letter storage's own marks.
void item_tag_clear_window_marks(submenu_manager* manager, submenu_window_state* window);
// The pocket's action step: deletions and unwrapping when the action timer ends.
int32_t item_tag_action_step_real(submenu_manager* manager, submenu_window_state* window);
// One step of a running mailbox move (1 while it takes the input).
int32_t item_tag_mailbox_move_step(submenu_manager* manager);
// One step of a running letter swap (1 while it takes the input).
int32_t item_tag_letter_swap_step(submenu_manager* manager);
// The letters of a side of a running swap (0 pocket letters, 1 the storage page) not drawn in their
// cells while they fly: bit n cell n.
uint32_t item_tag_hidden_letters(submenu_manager* manager, int32_t side);
// One step of a running design swap (1 while it takes the input).
int32_t item_tag_design_swap_step(submenu_manager* manager);
// One eased step of a flight's progress toward 1.
float item_tag_ease_progress(float progress);
