// The design storage window: 96 kept designs in 8 drawers of 12 beside the player's 8, exchanged
// by the list service and the hand through the swap operation, drawer turns with an animation,
// drawer names through the keyboard, and the kept block written back only on "keep".
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;
struct TwoEndArena;

inline constexpr int32_t kStorageDrawers = 8;
inline constexpr int32_t kStorageSlots = 12;
inline constexpr int32_t kStoragePositions = 104;
inline constexpr uint16_t kDesignCodeBase = 0xFE31;
inline constexpr uint32_t kKeepOriginalBytes = 52384;

struct design_storage_work {
    uint8_t* storage; // working copy of the kept block
    uint8_t drawer_order[kStorageDrawers];
    int16_t turn_timer;
    uint8_t next_drawer;
    uint8_t worn_moved;
    uint32_t marked_slots;
    uint16_t hidden_slots[kStorageDrawers];
    uint8_t worn_slot;
    uint8_t worn_position;
    uint8_t position_list[kStoragePositions];
    float turn_accumulator;
    uint8_t started;
    float position_y;
};

// Window-table procedures (kind 24).
void design_storage_construct(submenu_manager* manager);
void design_storage_destruct(submenu_manager* manager);
void design_storage_set(submenu_manager* manager);
void design_storage_move(submenu_manager* manager);
void design_storage_draw(submenu_manager* manager, PlayState* play);
design_storage_work* design_storage_record(void);

void design_storage_init(submenu_manager* manager, design_storage_work* work);
// The turn's frame steps.
void design_storage_turn_step(submenu_manager* manager, design_storage_work* work, int32_t steps);
// After a child window closed (state 2).
void design_storage_child_closed(submenu_manager* manager, design_storage_work* work);

// Operations for the list service and the hand window.
uint8_t design_storage_top_drawer(void);
int32_t design_storage_turn_to(int32_t drawer);
void design_storage_swap(submenu_manager* manager, uint16_t a, uint16_t b);
// The hand's exchange of its carried design with a cell's (both codes 0xFE31-0xFE98).
inline void design_storage_take(submenu_manager* manager, uint16_t carried, uint16_t cell) {
    design_storage_swap(manager, carried, cell);
}
void design_storage_hide_slot(int32_t drawer, int32_t slot);
void design_storage_clear_hidden(void);
void design_storage_clear_marked(void);
bool design_storage_slot_hidden(int32_t drawer, int32_t slot);
bool design_storage_slot_marked(int32_t slot);
bool design_storage_is_storage_position(int32_t position);
const uint8_t* design_storage_drawer_name(int32_t drawer);
uint8_t* design_storage_design(int32_t drawer, int32_t slot);
// The picture of a position, or null (the placeholder) outside the storage.
const uint8_t* design_storage_picture(int32_t position);
int32_t design_storage_palette_number(int32_t position);
int32_t design_storage_worn_moved(void);
// The drawer name's characters without trailing spaces and the left edge that centres them on
// x + 194 at scale 0.875.
int32_t design_storage_name_layout(const uint8_t* name, float x, float* left);

// The window's display lists (window data; none by default): one tab list per drawer, the drawn
// drawer's cloth and frame, and the quad of a design icon (texture in segment 9, palette in 8).
struct GfxCommand;
struct DesignStorageGraphics {
    const GfxCommand* tabs[kStorageDrawers];
    const GfxCommand* drawer;
    const GfxCommand* icon;
    const void* placeholder; // the picture of positions outside the storage
};
void design_storage_set_graphics(const DesignStorageGraphics* graphics);
// Declares the window's display lists as game data.
void design_storage_data_tables(void);
inline constexpr int32_t kStorageCommands = 40;
// The tabs from the last drawer of the order to the first (without the drawer turning in), each in
// its drawer's colours, then the top drawer.
void design_storage_draw_commands(const design_storage_work* work, GfxCommand** cursor);
// A design icon alone (for the hand window) at (x, y): nothing below scale 0.05; the picture and
// palette of the position (the placeholder outside the storage) on the icon quad scaled by scale,
// black at alpha 80 for its shadow, else white.
void design_storage_draw_icon(TwoEndArena* list, float x, float y, float scale, int32_t position, bool shadow);
