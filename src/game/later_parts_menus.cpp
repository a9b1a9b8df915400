// Stand-ins of the menus for the parts that are not built yet (subsystem 17): the menu services
// the game core calls, the overlay's runtime, the item tags' menus, labels, marks and design
// transfers, and the window kinds whose windows are not built, each in its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_item_tag.h"
#include "game/m_submenu_ovl.h"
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

// A window kind whose window is not built: it opens, slides out at once and returns, so the
// window below it goes on; companion kinds do nothing.
namespace {
void not_built_move(submenu_manager* manager) {
    submenu_window_state* w = submenu_window(manager, manager->current_kind);
    if (w == nullptr) return;
    if (w->parent_move != nullptr) w->parent_move(manager);
    if (w->state == 0)
        submenu_ovl_slide_step(manager, w);
    else
        submenu_ovl_open_window(manager, w);
}
void not_built_draw(submenu_manager* manager, PlayState* play) {
    const submenu_window_state* w = submenu_window(manager, manager->current_kind);
    if (w != nullptr && w->parent_draw != nullptr) w->parent_draw(manager, play);
}
void not_built_set(submenu_manager* manager) {
    manager->overlay->move_proc = not_built_move;
    manager->overlay->draw_proc = not_built_draw;
}
void not_built_dt(submenu_manager*) {}
} // namespace

void menu_window_not_built(submenu_manager* manager) {
    LATER_REACHED();
    const int32_t kind = manager->requested_kind;
    if (kind <= 0 || kind >= kSubmenuStateKinds) return;
    submenu_ovl_slide_start(submenu_window(manager, kind), 0);
    not_built_set(manager);
}
LATER_CALL(17, menu_window_not_built);

submenu_window_entry submenu_window_not_built(int32_t kind) {
    if (kind >= kSubmenuItemTag) return {not_built_dt, not_built_dt, not_built_dt, 0};
    return {menu_window_not_built, not_built_dt, not_built_set, 0};
}

namespace later {

void design_copy_palette(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void design_copy_texture(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void score_unpack_melody(uint8_t*, const uint8_t*) { LATER_REACHED(); }
void sound_position_from_listener(uint8_t* record) { LATER_REACHED(); }
void town_tune_reset() { LATER_REACHED(); }
void town_designs_reset() { LATER_REACHED(); }
void player_designs_reset_all() { LATER_REACHED(); }
void player_designs_reset(int32_t player) { LATER_REACHED(); }
void menu_saved_slots_reset(uint8_t* record) { LATER_REACHED(); }

uint8_t submenu_design_byte(submenu_manager*, int32_t position) {
    LATER_REACHED();
    return static_cast<uint8_t>(position & 7);
}
void design_order_swap(int32_t, int32_t) { LATER_REACHED(); }
void design_choice_write_back(submenu_manager*) { LATER_REACHED(); }

int32_t tag_menu_choose(submenu_manager*, submenu_window_state*, item_tag*) {
    LATER_REACHED();
    return 0;
}
const tag_menu* tag_menu_get(int32_t) {
    LATER_REACHED();
    static const tag_menu none{nullptr, 0};
    return &none;
}
int32_t item_tag_compose_label(submenu_manager*, item_tag*, const uint8_t*, uint16_t, uint32_t) {
    LATER_REACHED();
    return 0;
}
void item_tag_mark(submenu_manager*, submenu_window_state*, item_tag*) { LATER_REACHED(); }
void item_tag_mark_op(submenu_manager*, int32_t, int32_t, int32_t) { LATER_REACHED(); }
int32_t item_tag_action_step(submenu_manager*, submenu_window_state*) {
    LATER_REACHED();
    return 0;
}
void item_tag_price_input(submenu_manager*, submenu_window_state*, item_tag*) { LATER_REACHED(); }
void item_tag_grab_design(submenu_manager*, submenu_window_state*, item_tag*) { LATER_REACHED(); }
void link_window_take_design(submenu_manager*, int32_t, int32_t, uint16_t) { LATER_REACHED(); }
int32_t design_window_is_held(submenu_manager*, int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
// Without the drop test the item stays where it was: the hand puts it back.
void item_tag_use_on_ground(submenu_manager* manager, submenu_window_state*, uint16_t, int32_t) {
    LATER_REACHED();
    item_tag_work* work = item_tag_record(manager);
    if (work != nullptr) item_tag_hand_return(manager, &work->tags[0]);
}

} // namespace later

void later_menu_slots(MenuServices& s) {
    LATER_SLOT(s, 17, design_copy_palette);
    LATER_SLOT(s, 17, design_copy_texture);
    LATER_SLOT(s, 17, score_unpack_melody);
    LATER_SLOT(s, 17, sound_position_from_listener);
    LATER_SLOT(s, 17, town_tune_reset);
    LATER_SLOT(s, 17, town_designs_reset);
    LATER_SLOT(s, 17, player_designs_reset_all);
    LATER_SLOT(s, 17, player_designs_reset);
    LATER_SLOT(s, 17, menu_saved_slots_reset);
}

void later_item_tag_slots(ItemTagParts& s) {
    LATER_SLOT(s, 17, tag_menu_choose);
    LATER_SLOT(s, 17, tag_menu_get);
    LATER_SLOT(s, 17, item_tag_compose_label);
    LATER_SLOT(s, 17, item_tag_mark);
    LATER_SLOT(s, 17, item_tag_mark_op);
    LATER_SLOT(s, 17, item_tag_action_step);
    LATER_SLOT(s, 17, item_tag_price_input);
    LATER_SLOT(s, 17, item_tag_grab_design);
    LATER_SLOT(s, 17, link_window_take_design);
    LATER_SLOT(s, 17, design_window_is_held);
    LATER_SLOT(s, 17, item_tag_use_on_ground);
}

void later_menu_runtime_slots(MenuRuntime& s) {
    LATER_SLOT(s, 17, submenu_design_byte);
    LATER_SLOT(s, 17, design_order_swap);
    LATER_SLOT(s, 17, design_choice_write_back);
}
