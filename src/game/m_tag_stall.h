// The item tags' actions on the clay figure's stall, the house's music set and the catalogue: give
// away, display, set price (with the price entry's input), take from the stall, put away, take
// out and order.
#pragma once

#include <cstdint>

#include "game/m_item_tag.h"

struct submenu_manager;
struct submenu_window_state;

// What the stall actions ask of the clay figure's stall window (the hni window, kind 14).
struct TagStallNeighbours {
    // The window says a message for the tag's grid and column (120 frames).
    void (*figure_stall_say)(submenu_manager* manager, int32_t message, const item_tag* tag);
};
TagStallNeighbours& tag_stall_neighbours(void);
TagStallNeighbours tag_stall_program_table(void);
void install_tag_stall_neighbours(const TagStallNeighbours& table);

// A stall slot of a house (4 per house): item, state (0 free to take, 1 shown only, 2 for sale),
// price; the house's stall takings.
struct tag_stall_slot {
    uint16_t item;
    uint16_t state;
    int32_t price;
};
tag_stall_slot tag_stall_get(int32_t house, int32_t slot);
void tag_stall_put(int32_t house, int32_t slot, const tag_stall_slot& value);
void tag_set_stall(int32_t house, int32_t slot, int32_t state, int32_t price);
int32_t tag_stall_takings(int32_t house);

// The house's music storage (two u32, bit n for song 0x2A00 + n): the island cottage's in scene
// 47, else the current player's house's; null without a house.
uint8_t* house_music_words(void);
bool tag_music_owned(int32_t song);
void tag_music_set(int32_t song, bool owned);

void tag_act_give_away(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_display(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_set_price(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_take_from_stall(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_put_away(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_take_out(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_order(submenu_manager* manager, submenu_window_state* window, int32_t entry);
// The price entry's input (menu 39).
void item_tag_price_input_real(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
// The wallet step of a paid change: change / 42, one step toward zero when |change| mod 210 < 42.
int32_t tag_wallet_step_of(int32_t change);
