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
// Without the drop test the item stays where it was: the hand puts it back.
void item_tag_use_on_ground(submenu_manager* manager, submenu_window_state*, uint16_t, int32_t) {
    LATER_REACHED();
    item_tag_work* work = item_tag_record(manager);
    if (work != nullptr) item_tag_hand_return(manager, &work->tags[0]);
}

} // namespace later

void later_menu_slots(MenuServices& s) {
    LATER_SLOT(s, 17, sound_position_from_listener);
    LATER_SLOT(s, 17, menu_saved_slots_reset);
}

void later_item_tag_slots(ItemTagParts& s) {
    LATER_SLOT(s, 17, item_tag_compose_label);
    LATER_SLOT(s, 17, item_tag_mark);
    LATER_SLOT(s, 17, item_tag_mark_op);
    LATER_SLOT(s, 17, item_tag_action_step);
    LATER_SLOT(s, 17, item_tag_price_input);
    LATER_SLOT(s, 17, item_tag_use_on_ground);
}

void later_menu_runtime_slots(MenuRuntime& s) {}
