// The submenu manager: the part of the play state that pauses play to show a menu. Requests
// name a window kind; the open buttons start the pocket or map menu; the process states freeze
// the picture, link the menu overlay, run it and give play back. Beside it live the pocket
// filters, the player's two catch records, the player's cloth-texture slots and the records
// that mark which side (menu or player) is active.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

struct PlayState;
struct SceneBankList;

enum SubmenuProcess : int32_t {
    kSubmenuIdle = 0,
    kSubmenuWait = 1,
    kSubmenuPrepare = 2,
    kSubmenuRun = 3,
    kSubmenuFinish = 4,
};

// Hand-over action that gives the town tune window's data to the player at finish.
inline constexpr uint8_t kHandoverTownTune = 12;
// A hand-over entry's slot when nothing was chosen.
inline constexpr uint8_t kHandoverNoSlot = 15;

// The play state whose manager this is (the running play state, or the current game state
// when that is a play state holding it); null when none holds it.
PlayState* submenu_play(submenu_manager* manager);

// The manager's entries as the play state calls them (installed in the menu table).
void submenu_manager_clear_real(void* record);
void submenu_manager_step_real(void* record);
void submenu_check_open_button_real(void* record);
void* submenu_draw_real(void* record, PlayState* play);
void submenu_pre_init_real(void);
void submenu_release_overlay_real(void* record);
void submenu_scene_setup_real(PlayState* play);
// A request: the kind (0-30; 0 none) and its arguments. A kind outside 0-30 is refused (logged)
// and the earlier request stays.
void submenu_set_request_real(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                              int64_t extra);
void submenu_request_window_data(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data);

// The process states' procedures.
void submenu_proc_idle(submenu_manager* manager);
void submenu_proc_wait(submenu_manager* manager);
void submenu_prepare(submenu_manager* manager);
void submenu_run(submenu_manager* manager);
void submenu_finish(submenu_manager* manager);
// The map button's test: X pressed, the map owned, a player outside scenes 47 and 48 on a block
// without kind flag 0x100000.
int32_t submenu_map_button_ok(PlayState* play);

// The player's side of the overlay records: linked, linking it (the menu's unlinked first), and
// a procedure resolved while a side is linked (mode 0 or 1 links the menu's side when none is).
int32_t submenu_player_overlay_linked(void);
void submenu_link_player_overlay(submenu_manager* manager);
void submenu_link_menu_overlay(submenu_manager* manager);
// True when a side is linked; otherwise mode 0 or 1 links the menu's side (true), others false.
int32_t submenu_overlay_ready(submenu_manager* manager, int32_t mode);
template <class Proc>
Proc submenu_overlay_proc(Proc proc, submenu_manager* manager, int32_t mode) {
    return submenu_overlay_ready(manager, mode) ? proc : nullptr;
}

// Pocket filters: the 15-bit mask of the pocket slots that pass filter n with the argument
// (0xFFFF for the filters without a procedure; 0 for a filter number outside 0-15).
int32_t submenu_item_filter_mask(int32_t filter, int32_t argument);

// The player's catch records: A the fish (flag bits 794 + n), B the insects (754 + n).
int32_t player_list_a_complete_real(void);
int32_t player_list_b_complete_real(void);
int32_t player_list_a_count(void);
int32_t player_list_b_count(void);
int32_t player_list_a_completes(int32_t n);
int32_t player_list_b_completes(int32_t n);
int32_t player_list_a_has(int32_t n);
int32_t player_list_b_has(int32_t n);
void player_list_a_set(int32_t n);
void player_list_b_set(int32_t n);

// The player's cloth-texture slots: two 512-byte textures and two 32-byte palettes from the play
// state's object banks and the selected slot (negative: none).
struct submenu_cloth_slots {
    uint8_t* texture[2];
    uint8_t* palette[2];
    int8_t selected;
};
submenu_cloth_slots& submenu_cloth(void);
// A block of the play state's object banks (null, and nothing written, once 69 are in use).
uint8_t* play_bank_alloc(PlayState* play, int16_t id, uint32_t size);
void player_cloth_load(PlayState* play, int32_t slot);
void player_cloth_load_all(PlayState* play);
uint8_t* player_cloth_palette(PlayState* play);
uint8_t* player_cloth_texture(PlayState* play);
// The cloth slot flips and loads the current player's pattern.
void player_cloth_flip(PlayState* play);
void player_board_done(PlayState* play);
void player_menu_opened(PlayState* play);

// The town tune window's data pointer handed to the player at finish (kind 8's state record).
void submenu_handover_town_tune(submenu_manager* manager);
// The hand-over list back to {0, 15} in every entry, count 15.
void submenu_handover_reset(submenu_manager* manager);
