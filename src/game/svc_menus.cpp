#include "game/svc_menus.h"
#include "game/later_parts.h"
#include "game/svc_table.h"

MenuServices menu_program_table() {
    MenuServices s{};
    later_menu_slots(s);
    return s;
}

MenuServices& menu_services() { return service_table<MenuServices, menu_program_table>(); }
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
void design_copy_palette(uint8_t* destination, const uint8_t* design) {
    menu_services().design_copy_palette(destination, design);
}
void design_copy_texture(uint8_t* destination, const uint8_t* design) {
    menu_services().design_copy_texture(destination, design);
}
void score_unpack_melody(uint8_t* destination, const uint8_t* packed) {
    menu_services().score_unpack_melody(destination, packed);
}
void submenu_scene_setup(PlayState* play) { menu_services().submenu_scene_setup(play); }
void sound_position_from_listener(uint8_t* record) { menu_services().sound_position_from_listener(record); }
void town_tune_reset(void) { menu_services().town_tune_reset(); }
void town_designs_reset(void) { menu_services().town_designs_reset(); }
void player_designs_reset_all(void) { menu_services().player_designs_reset_all(); }
void player_designs_reset(int32_t player) { menu_services().player_designs_reset(player); }
void menu_saved_slots_reset(uint8_t* record) { menu_services().menu_saved_slots_reset(record); }
