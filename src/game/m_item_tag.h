// The item tag overlay (window kind 31): the cursor over the source grids of the windows that
// carry items, the label tag that names what lies under it, up to three menu tags stacked on it,
// the windows' per-frame cell input (pad and the port's mouse pointer), and the drawing of the
// tags against the hand. Built together with every window whose flag byte asks for it.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

struct PlayState;

inline constexpr int32_t kTagGrids = 27;
inline constexpr int32_t kTagLineChars = 35;

// Source grids.
enum TagGrid : int32_t {
    kGridPocketItems = 0,
    kGridLetters = 1,
    kGridWallet = 2,
    kGridTool = 3,
    kGridBelowPockets = 4,
    kGridMailbox = 5,
    kGridStall = 6,
    kGridCollection = 7,
    kGridPageTabs = 8,
    kGridStorageLetters = 9,
    kGridStorageTabs = 10,
    kGridStoragePageName = 11,
    kGridSmallA = 12,
    kGridSmallB = 13,
    kGridCatalogueList = 14,
    kGridCatalogueTabs = 15,
    kGridMusic = 16,
    kGridDesigns = 17,
    kGridStoredDesigns = 18,
    kGridDesignTab = 19,
    kGridOwnDesigns = 20,
    kGridDesignTabs = 21,
    kGridDesignPageName = 22,
    kGridLinkReceived = 23,
    kGridLinkOwn = 24,
    kGridLinkSingle = 25,
    kGridLinkOwnSingle = 26,
};

// One tag: the label (menu 0) or a menu tag.
struct item_tag {
    uint8_t menu;
    uint8_t label_side; // label: 0 hidden, 1 hangs right, 2 mirrored left
    uint8_t label_kind; // 0 one name line; 1 a delivery; 2-11 a letter label
    uint8_t fit_flags;
    float width_units, height_units;
    float x, y;
    float scale_x, scale_y;
    float inner_scale_x, inner_scale_y;
    float body_x, body_y;
    float text_x, text_y;
    float frame_scale;
    int32_t grid;
    int32_t column;
    int32_t row;
    float open_scale;
    uint8_t line1[kTagLineChars], line2[kTagLineChars], line3[kTagLineChars];
};

// A flying letter drawn during a transfer.
struct item_tag_flying_letter {
    const uint8_t* letter;
    float x, y;
};

// A letter swap between the pocket letters and the letter storage page: the pair in flight.
struct item_tag_letter_swap {
    int32_t state;          // 0 none, 1 a pair in flight
    int32_t from[2], to[2]; // [0] pocket side, [1] storage side: source and target cells
    int32_t to_side[2];     // the side of each target (0 pockets, 1 storage)
    float from_x[2], from_y[2], to_x[2], to_y[2];
    float progress;
    uint32_t hidden[2]; // cells not drawn in their place while the pair flies, by side
};
// A design swap between the player's designs and the design storage page.
struct item_tag_design_swap {
    int32_t state;     // 0 none, 1 next pair, 2 in flight
    uint32_t marks[2]; // player designs (8), stored designs (12)
    int32_t cell[2];
    float x[2], y[2];
    float from_x[2], from_y[2], to_x[2], to_y[2];
    float progress;
};

// Bits of tag_flags.
enum : uint16_t {
    kTagCloseAll = 0x1,
    kTagReopenPending = 0x2,
    kTagReopened = 0x4,
    kTagHandOverTags = 0x8,
};

struct item_tag_work {
    int32_t top;
    int32_t target;
    item_tag tags[4];
    // The six procedures the windows reach the tags through.
    void (*cell_position)(int32_t grid, int32_t cell, float* x, float* y);
    void (*use_hand_item)(submenu_manager* manager, submenu_window_state* window);
    void (*refresh_label)(submenu_manager* manager);
    int32_t (*open)(submenu_manager* manager, int32_t grid, int32_t menu, int32_t cell, float x, float y);
    uint8_t* (*cell_letter)(submenu_manager* manager, int32_t grid, int32_t cell, int32_t page);
    int32_t (*cell_index)(const item_tag* tag);
    int16_t label_delay;
    item_tag_flying_letter flying[4];
    uint16_t tag_flags;
    float label_delay_fraction;
    uint8_t pointer_active;
    float pointer_x, pointer_y;
    int32_t hover_grid, hover_cell, hover_column, hover_row;
    int32_t hover_entry;
    float money_fraction;
    // The price the price entry edits (menu 39).
    int32_t stall_price;
    // The pocket's action step's own accumulator.
    float action_fraction;
    // The letters and designs in flight of a swap.
    item_tag_letter_swap letter_swap;
    item_tag_design_swap design_swap;
    // The step counter of the mailbox's moves (its move state is the mailbox record's); the letter
    // storage page's marks and transfer state (1 marked letters go, 2 swap).
    float move_fraction;
    uint32_t storage_marks;
    int32_t storage_transfer;
};

// A menu entry: its 16-character label and its action.
struct tag_action {
    uint8_t label[16];
    void (*action)(submenu_manager* manager, submenu_window_state* window, int32_t entry);
};
struct tag_menu {
    const tag_action* const* entries;
    int32_t count;
};

// What the tags ask of their neighbouring parts: the menu chooser of a grid, the menus, the
// labels other than plain items, the marks and the batch actions, the price entry and the design
// transfers. The program's table holds their calls.
struct ItemTagParts {
    // The menu for the label cell (0 none); a chooser may also act at once and give 0.
    int32_t (*tag_menu_choose)(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
    const tag_menu* (*tag_menu_get)(int32_t menu);
    // Fills the label of a letter, a delivery, a category, a page or a design; 0 hides it.
    int32_t (*item_tag_compose_label)(submenu_manager* manager, item_tag* tag, const uint8_t* letter, uint16_t item,
                                      uint32_t condition);
    // X on a cell; a mark operation on one cell (2 clears); the pocket's item animation step.
    void (*item_tag_mark)(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
    void (*item_tag_mark_op)(submenu_manager* manager, int32_t grid, int32_t cell, int32_t operation);
    int32_t (*item_tag_action_step)(submenu_manager* manager, submenu_window_state* window);
    // The price entry's input (menu 39).
    void (*item_tag_price_input)(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
    // A design grabbed from a design grid; a received design copied into a link cell.
    void (*item_tag_grab_design)(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
    void (*link_window_take_design)(submenu_manager* manager, int32_t grid, int32_t cell, uint16_t code);
    // Whether the design of a design cell is in the hand.
    int32_t (*design_window_is_held)(submenu_manager* manager, int32_t grid, int32_t cell);
    // The marks of the windows whose records live elsewhere: the music list's songs (two words)
    // and the mailbox's letters; null while the window is not there.
    uint32_t* (*music_list_marks)(submenu_manager* manager);
    uint16_t* (*mailbox_marks)(submenu_manager* manager);
    // The 16-character name of a design the link window received.
    const uint8_t* (*link_window_design)(submenu_manager* manager, int32_t cell);
};
ItemTagParts& item_tag_parts(void);
ItemTagParts item_tag_parts_program_table(void);
void install_item_tag_parts(const ItemTagParts& table);

// Window-table procedures of kind 31.
void item_tag_ct(submenu_manager* manager);
void item_tag_dt(submenu_manager* manager);
void item_tag_set(submenu_manager* manager);
item_tag_work* item_tag_record(submenu_manager* manager);
// The overlay's tag hooks: each frame of the current window, and its drawing.
void item_tag_move(submenu_manager* manager);
void item_tag_draw(submenu_manager* manager, PlayState* play);

// The published procedures.
void item_tag_cell_position(int32_t grid, int32_t cell, float* x, float* y);
int32_t item_tag_cell_index(const item_tag* tag);
int32_t item_tag_open(submenu_manager* manager, int32_t grid, int32_t menu, int32_t cell, float x, float y);
void item_tag_refresh_label(submenu_manager* manager);
uint8_t* item_tag_cell_letter(submenu_manager* manager, int32_t grid, int32_t cell, int32_t page);
void item_tag_use_hand_item(submenu_manager* manager, submenu_window_state* window);

// The tag stack.
void item_tag_open_next(submenu_manager* manager, submenu_window_state* window, item_tag* tag, int32_t menu);
int32_t item_tag_close_to(submenu_manager* manager, int32_t menu, int32_t keep_anchors);
void item_tag_close_step(submenu_manager* manager);
int32_t item_tag_find_menu(submenu_manager* manager, int32_t menu);
void item_tag_warn(submenu_manager* manager, submenu_window_state* window, int32_t warning);
void item_tag_finish(submenu_manager* manager, submenu_window_state* window, int32_t with_sound);
void item_tag_label_delay(submenu_manager* manager);
int32_t item_tag_label_delay_step(submenu_manager* manager);
int32_t item_tag_step(submenu_manager* manager, submenu_window_state* window);
void item_tag_menu_input(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
void item_tag_cell_input(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
void item_tag_cancel(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
void item_tag_choose(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
void item_tag_pointer_input(submenu_manager* manager, submenu_window_state* window);
// The current window's state record (null outside 0-30); the window whose cells the tags serve:
// the current one or the nearest below it that carries the tags.
submenu_window_state* item_tag_window(submenu_manager* manager);
submenu_window_state* item_tag_owner(submenu_manager* manager);
// 1 for the window kinds that run the item tags (the tag companions and the two that borrow them).
int32_t item_tag_carried_by(int32_t kind);

// Grids and cursor.
struct tag_grid {
    int16_t columns, rows;
    int16_t column_x[11];
    int16_t row_y[9];
};
const tag_grid* item_tag_grid(int32_t grid);
float item_tag_grid_offset(submenu_manager* manager, int32_t grid);
void item_tag_cell_position_in(submenu_manager* manager, int32_t grid, int32_t cell, float* x, float* y);
void item_tag_move_cursor(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
// Moves the label tag to a cell (label refreshed); false when the grid does not hold it.
int32_t item_tag_set_cursor(submenu_manager* manager, int32_t grid, int32_t column, int32_t row);
void item_tag_grab_or_put(submenu_manager* manager, submenu_window_state* window, item_tag* tag, int32_t from_button);
void item_tag_page(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t item_tag_cell_allowed(submenu_manager* manager, const item_tag* tag);
// Whether a grid of the pocket window (0-4) takes the cursor with what the hand carries.
int32_t item_tag_grid_open(submenu_manager* manager, int32_t grid);
// The catalogue list's own moves: jumps of the C stick, line moves by the direction.
int32_t item_tag_catalogue_move(submenu_manager* manager, item_tag* tag, int32_t direction);

// Hand transfers.
void item_tag_grab(submenu_manager* manager, submenu_window_state* window, item_tag* tag, int32_t from_button);
void item_tag_hand_take(submenu_manager* manager, uint8_t* letter, uint16_t* item, uint32_t condition, int32_t grid,
                        int32_t cell, int32_t page);
void item_tag_put(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
void item_tag_put_start(submenu_manager* manager, item_tag* tag);
void item_tag_hand_return(submenu_manager* manager, item_tag* tag);
// A design cell's design into the hand (its slot drawn empty meanwhile).
void item_tag_grab_design_real(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
// A held item handed to the player that needs the ground in front (drop, plant, bury).
void item_tag_use_on_ground(submenu_manager* manager, submenu_window_state* window, uint16_t item, int32_t swap);
int32_t item_tag_take_money(submenu_manager* manager, submenu_window_state* window, uint16_t money);
void item_tag_clear_marks(submenu_manager* manager, submenu_window_state* window);
int32_t item_attachable_to_letter(uint16_t item, uint32_t condition);
// The value of a money bag (0 for other items).
int32_t item_tag_money_value(uint16_t item);

// The overlay runtime's list service for the catalogue, letter storage and design storage.
void item_tag_list_open_real(submenu_manager* manager, int32_t list_kind);
void item_tag_list_frame_real(submenu_manager* manager);
void item_tag_list_set_real(submenu_manager* manager);
void item_tag_list_draw_real(submenu_manager* manager, PlayState* play);
void item_tag_turn_end_real(submenu_manager* manager);
const item_tag_letter_view* item_tag_letter_state_real(submenu_manager* manager);
void item_tag_letter_slot_place_real(submenu_manager* manager, int32_t slot, float* x, float* y);
