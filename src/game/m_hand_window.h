// The hand (window kind 32): a companion of the item windows that follows the item tag's cursor
// cell (or the port's mouse pointer), closes on what it grabs and opens where it puts it down,
// applying the rules of putting: swaps, stack merges, money bags into the wallet, dressing and
// equipping the player. The same hand also serves as the mouse cursor outside the menus.
#pragma once

#include <cstdint>

#include "game/mail_letter.h"
#include "game/menu_runtime.h"

struct GameState;
struct GfxCommand;
struct PlayState;

enum HandAnim : int16_t {
    kHandOpenIdle = 0,
    kHandSecondIdle = 1,
    kHandClose = 2,
    kHandClosed = 3,
    kHandOpen = 4,
    kHandCloseAgain = 5,
    kHandDesignToPlayer = 6,
};

enum HandSide : int16_t {
    kHandFollow = 0,
    kHandPut = 1,
    kHandLeaveLeft = 2,
    kHandLeaveRight = 3,
};

struct hand_window {
    int32_t active;
    float x, y;
    float grip_x, grip_y;
    int16_t hand_side;
    int16_t money_timer;
    // The hand animation's frame counter: current frame, first and last frame, speed, repeating.
    float frame, frame_start, frame_end, frame_speed;
    int32_t frame_repeat;
    int32_t grab_result;
    int16_t hand_anim;
    int16_t hand_anim_request;
    uint16_t held_item;
    uint8_t held_letter[kMailLetterBytes];
    uint32_t held_condition;
    uint8_t source_grid, source_cell;
    uint8_t held_from_source;
    int16_t held_extra_a;
    int32_t held_extra_b;
    void (*uninstall)(submenu_manager* manager);
    void (*install)(submenu_manager* manager);
    // The page the thing came from (letter storage, design storage).
    uint8_t source_page;
    float money_fraction;
};

// The hand model's back and front halves, one list per animation frame 0-59 (game data; none:
// the hand counts its frames and draws only what it carries).
inline constexpr int32_t kHandModelFrames = 60;
struct hand_model_data {
    const GfxCommand* back[kHandModelFrames];
    const GfxCommand* front[kHandModelFrames];
};
void hand_set_model_data(const hand_model_data* data);
// Declares the hand model as game data.
void hand_window_data_tables(void);

// Window-table procedures of kind 32.
void hand_window_ct(submenu_manager* manager);
void hand_window_dt(submenu_manager* manager);
void hand_window_set(submenu_manager* manager);
hand_window* hand_record(submenu_manager* manager);
void hand_install(submenu_manager* manager);
void hand_uninstall(submenu_manager* manager);
void hand_window_move(submenu_manager* manager);
void hand_window_draw(submenu_manager* manager, PlayState* play);
// True when the hand carries nothing (no item and an empty letter).
bool hand_is_empty(const hand_window* hand);
// The animation asked for now (frames, repeat, speed) started.
void hand_start_anim(hand_window* hand, int16_t anim);
// The target of the hand over a cell of a grid with what it carries.
void hand_target_of(submenu_manager* manager, const hand_window* hand, int32_t grid, int32_t cell, float* x, float* y);

// Puts: the carried thing into the cell of the grid (source cell when held_from_source is set).
void hand_put(submenu_manager* manager, hand_window* hand);
void hand_swap(submenu_manager* manager, hand_window* hand, int32_t grid, int32_t cell, uint16_t* target);
// The stack merge of a carried item onto a slot's item: the slot's result and the hand's rest
// (0 when nothing is left); false when the two do not stack.
bool hand_stack_merge(uint16_t carried, uint16_t slot, uint16_t* slot_result, uint16_t* hand_result);
void hand_put_wallet(submenu_manager* manager, hand_window* hand);
void hand_put_player(submenu_manager* manager, hand_window* hand);
void hand_put_worn_cloth(submenu_manager* manager, hand_window* hand);
void hand_design_to_player(submenu_manager* manager, hand_window* hand);

// The mouse cursor outside the menus: the click animation timer (each game frame) and the
// fingertip offset of the hand from the grip offset (16, 6).
void hand_pointer_step(void);
float hand_pointer_timer(void);
void hand_pointer_hotspot(float* x, float* y);
// The cursor's animation frame (and copy-texture slot) for the click timer: 0-29 of the close up
// to 3, 30-59 of the open above.
int32_t hand_pointer_frame(float timer);
// The hand as the mouse cursor: rendered into the copy-texture slot of its frame when the slot
// needs it and drawn at the pointer; nothing when the hand window drew this frame, without the
// pointer, while the play state shows the design editor, or without the hand model.
void hand_pointer_draw(GameState* state);
// The overlay runtime's hand notice (page or drawer turn start and end).
void hand_window_notice_real(submenu_manager* manager, int32_t notice);

// The held-item image's offset for the current hand pose, which the copy slots ask for when they
// capture the hand (the start-up installs it into their services): the grip offset of the menus'
// hand (the open hand's while no hand is built) turned by the hand's fixed angles, in screen
// axes (x to the right, y down), so the captured hand sits where the hand window draws it.
void hand_overlay_image_offset(float* x, float* y);
