// What the game core uses of the control actors and scenes.
#pragma once

#include <cstdint>

struct ControlServices {
    // True while the weather actor is changing the shown weather.
    int32_t (*weather_is_changing)();
};

ControlServices& control_services();
// The program's table: the control actors' calls.
ControlServices control_program_table();
void install_control_services(const ControlServices& table);

int32_t weather_is_changing(void);
