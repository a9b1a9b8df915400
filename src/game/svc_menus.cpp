/*
 * Connects the plain menu, design, melody and hand pointer calls to the functions that do the
 * work, by way of one table of pointers. menu_program_table builds the normal set, menu_services
 * gives access to the table in use, and each plain function below fetches it and passes its
 * arguments and result through unchanged. Because the table is fetched on every call, nothing here
 * holds on to an old entry after another table is installed.
 */
#include "game/svc_menus.h"
#include "game/module_entry_points.h"
#include "game/m_design_editor.h"
#include "game/m_hand_window.h"
#include "game/m_melody.h"
#include "game/m_submenu.h"
#include "game/original_design.h"
#include "game/svc_table.h"

// The chime's sound position from the current listener: the game's audio gives no listener record
// to copy, so the least form counts its call and leaves the record as the caller cleared it.
namespace least {
void sound_position_from_listener(uint8_t*) { LEAST_FORM_REACHED(); }
} // namespace least
LEAST_FORM_SLOT(27, sound_position_from_listener);

MenuServices menu_program_table() {
    // Value initialisation makes every entry null first, so an entry added to MenuServices also
    // needs a line here before its plain function can be called.
    MenuServices s{};
    // The least:: qualifier matters: the unqualified name is the global function below, which
    // calls through this very entry and would recurse without end.
    s.sound_position_from_listener = &least::sound_position_from_listener;
    s.menu_saved_slots_reset = design_event_blank;
    s.hold_gauge_update = hand_pointer_step;
    s.hold_gauge_draw = hand_pointer_draw;
    // The same trap applies to the names ending in _real. Dropping the suffix still compiles, as
    // the types match, but the entry would then point at its own forwarding function.
    s.player_list_a_complete = player_list_a_complete_real;
    s.player_list_b_complete = player_list_b_complete_real;
    s.submenu_pre_init = submenu_pre_init_real;
    s.submenu_manager_clear = submenu_manager_clear_real;
    s.submenu_manager_step = submenu_manager_step_real;
    s.submenu_check_open_button = submenu_check_open_button_real;
    s.submenu_draw = submenu_draw_real;
    s.submenu_release_overlay = submenu_release_overlay_real;
    s.hand_cursor_screen_offset = hand_pointer_hotspot;
    s.submenu_scene_setup = submenu_scene_setup_real;
    s.design_copy_palette = design_copy_palette_real;
    s.design_copy_texture = design_copy_texture_real;
    s.town_designs_reset = mannequin_designs_reset;
    s.player_designs_reset_all = design_reset_all_players;
    s.player_designs_reset = design_reset_player;
    s.score_unpack_melody = score_unpack_melody_real;
    s.town_tune_reset = score_reset_town_tune;
    return s;
}

MenuServices& menu_services() { return service_table<MenuServices, menu_program_table>(); }
// Assigns the whole structure, null entries included. To replace one call, start from a copy of a
// full table, change that entry and install the copy.
void install_menu_services(const MenuServices& table) { menu_services() = table; }

void hold_gauge_update(void) { menu_services().hold_gauge_update(); }
void hold_gauge_draw(GameState* state) { menu_services().hold_gauge_draw(state); }
int32_t player_list_a_complete(void) { return menu_services().player_list_a_complete(); }
int32_t player_list_b_complete(void) { return menu_services().player_list_b_complete(); }
void submenu_pre_init(void) { menu_services().submenu_pre_init(); }
void submenu_manager_clear(void* record) { menu_services().submenu_manager_clear(record); }
void submenu_manager_step(void* record) { menu_services().submenu_manager_step(record); }
void submenu_check_open_button(void* record) { menu_services().submenu_check_open_button(record); }
void* submenu_draw(void* record, PlayState* play) { return menu_services().submenu_draw(record, play); }
void submenu_release_overlay(void* record) { menu_services().submenu_release_overlay(record); }
void hand_cursor_screen_offset(float* x, float* y) { menu_services().hand_cursor_screen_offset(x, y); }
// The destination comes first and its size is not passed, so the caller must provide room for the
// 32-byte palette; the texture copy below needs 512 bytes.
void design_copy_palette(uint8_t* destination, const uint8_t* design) {
    menu_services().design_copy_palette(destination, design);
}
void design_copy_texture(uint8_t* destination, const uint8_t* design) {
    menu_services().design_copy_texture(destination, design);
}
// Sixteen notes at 4 bits each make 64 bits, so packed must point at 8 readable bytes.
void score_unpack_melody(uint8_t* destination, const uint8_t* packed) {
    menu_services().score_unpack_melody(destination, packed);
}
void submenu_scene_setup(PlayState* play) { menu_services().submenu_scene_setup(play); }
void sound_position_from_listener(uint8_t* record) { menu_services().sound_position_from_listener(record); }
void town_tune_reset(void) { menu_services().town_tune_reset(); }
void town_designs_reset(void) { menu_services().town_designs_reset(); }
void player_designs_reset_all(void) { menu_services().player_designs_reset_all(); }
// The player number reaches the table entry as given, so keeping it in range is up to the caller.
void player_designs_reset(int32_t player) { menu_services().player_designs_reset(player); }
void menu_saved_slots_reset(uint8_t* record) { menu_services().menu_saved_slots_reset(record); }
