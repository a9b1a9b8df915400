// The item tags' menus: the action table, the 77 numbered menus, and the choosers that pick a
// menu for the thing in a cell (by grid).
#pragma once

#include <cstdint>

#include "game/m_item_tag.h"

struct submenu_manager;
struct submenu_window_state;

inline constexpr int32_t kTagMenus = 78;

// The menu of a number (menus 0 and 76 and numbers outside the table are empty).
const tag_menu* tag_menu_get_real(int32_t menu);
// Menu 26 as the wallet allows: 100-999 one amount, up to 9,999 two, up to 29,999 three, more
// four; false below 100 (no menu).
bool tag_menu_money_rewrite(int32_t wallet);
// The grid's chooser for the label tag: a menu number, 0 for none (a chooser may act at once).
int32_t tag_menu_choose_real(submenu_manager* manager, submenu_window_state* window, item_tag* tag);

// Choosers used on their own.
int32_t tag_choose_pocket_item_plain(submenu_manager* manager, uint16_t item, int32_t slot);
int32_t tag_choose_letter(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_choose_wallet(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_choose_design(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_open_design_window(submenu_manager* manager, submenu_window_state* window, item_tag* tag);

// What the actions share: the label tag, the top tag (whose entry was chosen), the label's cell,
// and closing every menu (how an action ends).
item_tag* tag_label(submenu_manager* manager);
item_tag* tag_top(submenu_manager* manager);
int32_t tag_label_cell(submenu_manager* manager);
void tag_close_all(submenu_manager* manager);

// Action procedures (window state, entry).
using tag_action_proc = void (*)(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_grab(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_grab_one(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_quit(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_nothing(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_take_money(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_ask_throw(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_confirm_throw(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_confirm_throw_item(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_ask_use_design(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_ask_drop_design(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_design_on_room(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_pick_design(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_remove_umbrella(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_design_clothes(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_design_umbrella(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_sell(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_sell_all(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_open_present(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_read(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_rewrite(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_write_letter(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_take_present(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_send(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_give(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_give_item(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_open_bag(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_release(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_let_go(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_drop_design_clothes(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_drop_design_umbrella(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_listen(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_give_unwrapped(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_drop(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_drop_indoors(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_drop_all(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_plant(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_bury(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_put_wallpaper(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_spread_carpet(submenu_manager* manager, submenu_window_state* window, int32_t entry);
// "Basic Paste" (entry 0) and "Mix it up" (entry 1) on the walls or floor chosen in menu 58.
void tag_act_paste_design(submenu_manager* manager, submenu_window_state* window, int32_t entry);
// The activity counts of a planted (or buried) item.
void tag_activity_counts(uint16_t item, bool bury);
// Marks and batch actions.
void tag_act_ask_throw_all(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_throw_marked(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_copy_all(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_swap_letters(submenu_manager* manager, submenu_window_state* window, int32_t entry);
void tag_act_swap_designs(submenu_manager* manager, submenu_window_state* window, int32_t entry);
// "That's Fine" to the link window's overwrite question: the held design goes onto the slot.
void tag_act_confirm_overwrite(submenu_manager* manager, submenu_window_state* window, int32_t entry);

// Page switches and renaming.
int32_t tag_switch_storage_page(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_rename_storage_page(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_switch_category(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_switch_design_page(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
int32_t tag_rename_design_page(submenu_manager* manager, submenu_window_state* window, item_tag* tag);
uint16_t tag_money_item(int32_t entry);
