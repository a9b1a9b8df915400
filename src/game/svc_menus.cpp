#include "game/svc_menus.h"

namespace {
MenuServices g_menus = menu_standins();
} // namespace

MenuServices menu_standins() {
    MenuServices s{};
    s.hold_gauge_update = [] {};
    s.hold_gauge_draw = [](GameState*) {};
    return s;
}

MenuServices& menu_services() { return g_menus; }
void install_menu_services(const MenuServices& table) { g_menus = table; }

void hold_gauge_update(void) { g_menus.hold_gauge_update(); }
void hold_gauge_draw(GameState* state) { g_menus.hold_gauge_draw(state); }
