// What the game core uses of the menus.
#pragma once

struct GameState;

struct MenuServices {
    void (*hold_gauge_update)();
    void (*hold_gauge_draw)(GameState* state);
};

MenuServices& menu_services();
MenuServices menu_standins();
void install_menu_services(const MenuServices& table);

void hold_gauge_update(void);
void hold_gauge_draw(GameState* state);
