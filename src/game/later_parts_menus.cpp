// Stand-ins of the menus for the parts that are not built yet (subsystem 17): the menu services
// the game core calls and the overlay's runtime, each in its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/svc_menus.h"

uint8_t* submenu_design_record(submenu_manager* manager, int32_t slot) {
    LATER_REACHED();
    uint8_t* record = player_current();
    if (record == nullptr) return nullptr;
    const uint8_t index = menu_runtime().submenu_design_byte(manager, slot);
    return record + 0x1240 + 544 * (index & 7);
}
LATER_CALL(17, submenu_design_record);

namespace later {

void hold_gauge_update() { LATER_REACHED(); }
void hold_gauge_draw(GameState*) { LATER_REACHED(); }
int32_t player_list_a_complete() {
    LATER_REACHED();
    return 0;
}
int32_t player_list_b_complete() {
    LATER_REACHED();
    return 0;
}
void submenu_pre_init() { LATER_REACHED(); }
void submenu_manager_clear(void*) { LATER_REACHED(); }
void submenu_manager_step(void*) { LATER_REACHED(); }
void submenu_check_open_button(void*) { LATER_REACHED(); }
void* submenu_draw(void* record, PlayState*) {
    LATER_REACHED();
    return record;
}
void submenu_release_overlay(void*) { LATER_REACHED(); }
void hand_cursor_screen_offset(float*, float*) { LATER_REACHED(); }
void design_copy_palette(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void design_copy_texture(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void score_unpack_melody(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void submenu_scene_setup(PlayState*) { LATER_REACHED(); }
void sound_position_from_listener(uint8_t* record) { LATER_REACHED(); }
void town_tune_reset() { LATER_REACHED(); }
void town_designs_reset() { LATER_REACHED(); }
void player_designs_reset_all() { LATER_REACHED(); }
void player_designs_reset(int32_t player) { LATER_REACHED(); }
void menu_saved_slots_reset(uint8_t* record) { LATER_REACHED(); }

void submenu_set_request(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                         int64_t extra) {
    LATER_REACHED();
    if (manager == nullptr) return;
    manager->requested_kind = kind;
    manager->arg_a = arg_a;
    manager->arg_b = arg_b;
    manager->data = data;
    manager->extra = extra;
}
void submenu_ovl_slide_start(submenu_window_state* window, int16_t flags) {
    LATER_REACHED();
    window->slide_flags = flags;
    window->state = 0;
    window->step_accumulator = 0.0f;
    window->next_state = (flags & kSlideIn) != 0 ? 1 : 4;
}
void submenu_ovl_slide_step(submenu_manager*, submenu_window_state* window) {
    LATER_REACHED();
    window->state = window->next_state;
}
void submenu_ovl_open_window(submenu_manager*, submenu_window_state* window) {
    LATER_REACHED();
    window->state = 0;
    window->parent_kind = 0;
    window->child_kind = 0;
    window->started = 0;
    window->next_state = 0;
}
void submenu_ovl_set_view(submenu_manager*, TwoEndArena*, int32_t) { LATER_REACHED(); }
void submenu_ovl_font_setup(submenu_manager*, PlayState*) { LATER_REACHED(); }
void submenu_ovl_setup_2d(submenu_manager*, TwoEndArena*) { LATER_REACHED(); }
void submenu_ovl_set_model_view(TwoEndArena*, float, float, int32_t, int32_t, int16_t, int32_t, int32_t) {
    LATER_REACHED();
}
void submenu_ovl_draw_item_icon(TwoEndArena*, float, float, float, uint16_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t) {
    LATER_REACHED();
}
void submenu_ovl_draw_letter_icon(TwoEndArena*, float, float, float, const uint8_t*, int32_t, int32_t, int32_t) {
    LATER_REACHED();
}
void submenu_ovl_draw_design(TwoEndArena*, float, float, float, uint16_t, int32_t) { LATER_REACHED(); }
void pocket_item_changed(submenu_manager*) { LATER_REACHED(); }
int32_t pocket_highlight_counter(submenu_manager*) {
    LATER_REACHED();
    return 0;
}
void item_tag_list_open(submenu_manager*, int32_t) { LATER_REACHED(); }
void item_tag_list_frame(submenu_manager*) { LATER_REACHED(); }
void item_tag_list_set(submenu_manager*) { LATER_REACHED(); }
void item_tag_list_draw(submenu_manager*, PlayState*) { LATER_REACHED(); }
void item_tag_turn_end(submenu_manager*) { LATER_REACHED(); }
const item_tag_letter_view* item_tag_letter_state(submenu_manager*) {
    LATER_REACHED();
    static const item_tag_letter_view none{};
    return &none;
}
void item_tag_letter_slot_place(submenu_manager*, int32_t, float* x, float* y) {
    LATER_REACHED();
    *x = 0.0f;
    *y = 0.0f;
}
void hand_window_notice(submenu_manager*, int32_t) { LATER_REACHED(); }
uint8_t submenu_design_byte(submenu_manager*, int32_t position) {
    LATER_REACHED();
    return static_cast<uint8_t>(position & 7);
}
const uint16_t* design_palette(int32_t) {
    LATER_REACHED();
    static const uint16_t blank[16] = {};
    return blank;
}
void design_set_texture(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void design_swap_records(uint8_t*, uint8_t*) { LATER_REACHED(); }
void design_order_swap(int32_t, int32_t) { LATER_REACHED(); }
void design_choice_write_back(submenu_manager*) { LATER_REACHED(); }

} // namespace later

void later_menu_slots(MenuServices& s) {
    LATER_SLOT(s, 17, hold_gauge_update);
    LATER_SLOT(s, 17, hold_gauge_draw);
    LATER_SLOT(s, 17, player_list_a_complete);
    LATER_SLOT(s, 17, player_list_b_complete);
    LATER_SLOT(s, 17, submenu_pre_init);
    LATER_SLOT(s, 17, submenu_manager_clear);
    LATER_SLOT(s, 17, submenu_manager_step);
    LATER_SLOT(s, 17, submenu_check_open_button);
    LATER_SLOT(s, 17, submenu_draw);
    LATER_SLOT(s, 17, submenu_release_overlay);
    LATER_SLOT(s, 17, hand_cursor_screen_offset);
    LATER_SLOT(s, 17, design_copy_palette);
    LATER_SLOT(s, 17, design_copy_texture);
    LATER_SLOT(s, 17, score_unpack_melody);
    LATER_SLOT(s, 17, submenu_scene_setup);
    LATER_SLOT(s, 17, sound_position_from_listener);
    LATER_SLOT(s, 17, town_tune_reset);
    LATER_SLOT(s, 17, town_designs_reset);
    LATER_SLOT(s, 17, player_designs_reset_all);
    LATER_SLOT(s, 17, player_designs_reset);
    LATER_SLOT(s, 17, menu_saved_slots_reset);
}

void later_menu_runtime_slots(MenuRuntime& s) {
    LATER_SLOT(s, 17, submenu_set_request);
    LATER_SLOT(s, 17, submenu_ovl_slide_start);
    LATER_SLOT(s, 17, submenu_ovl_slide_step);
    LATER_SLOT(s, 17, submenu_ovl_open_window);
    LATER_SLOT(s, 17, submenu_ovl_set_view);
    LATER_SLOT(s, 17, submenu_ovl_font_setup);
    LATER_SLOT(s, 17, submenu_ovl_setup_2d);
    LATER_SLOT(s, 17, submenu_ovl_set_model_view);
    LATER_SLOT(s, 17, submenu_ovl_draw_item_icon);
    LATER_SLOT(s, 17, submenu_ovl_draw_letter_icon);
    LATER_SLOT(s, 17, submenu_ovl_draw_design);
    LATER_SLOT(s, 17, pocket_item_changed);
    LATER_SLOT(s, 17, pocket_highlight_counter);
    LATER_SLOT(s, 17, item_tag_list_open);
    LATER_SLOT(s, 17, item_tag_list_frame);
    LATER_SLOT(s, 17, item_tag_list_set);
    LATER_SLOT(s, 17, item_tag_list_draw);
    LATER_SLOT(s, 17, item_tag_turn_end);
    LATER_SLOT(s, 17, item_tag_letter_state);
    LATER_SLOT(s, 17, item_tag_letter_slot_place);
    LATER_SLOT(s, 17, hand_window_notice);
    LATER_SLOT(s, 17, submenu_design_byte);
    LATER_SLOT(s, 17, design_palette);
    LATER_SLOT(s, 17, design_set_texture);
    LATER_SLOT(s, 17, design_swap_records);
    LATER_SLOT(s, 17, design_order_swap);
    LATER_SLOT(s, 17, design_choice_write_back);
}
