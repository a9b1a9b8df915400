// Stand-ins of the menus for the parts that are not built yet (subsystem 17): the menu services
// the game core calls, the overlay's runtime, the item tags' menus, labels, marks and design
// transfers, and the window kinds whose windows are not built, each in its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_item_tag.h"
#include "game/m_submenu_ovl.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_stall.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/svc_menus.h"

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

void sound_position_from_listener(uint8_t* record) { LATER_REACHED(); }
void menu_saved_slots_reset(uint8_t* record) { LATER_REACHED(); }

// The indoor forms of pocket items are town data not built yet: an item keeps its code.
uint16_t item_room_form(uint16_t item) {
    LATER_REACHED();
    return item;
}

} // namespace later

void later_tag_ground_slots(TagGroundNeighbours& s) { LATER_SLOT(s, 14, item_room_form); }

void later_tag_stall_slots(TagStallNeighbours&) {}

void later_menu_slots(MenuServices& s) {
    LATER_SLOT(s, 17, sound_position_from_listener);
    LATER_SLOT(s, 17, menu_saved_slots_reset);
}

void later_item_tag_slots(ItemTagParts& s) {}

void later_menu_runtime_slots(MenuRuntime& s) {}
