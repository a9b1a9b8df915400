/*
 * Answers whether the weather is changing through the current table, whose default entry is the
 * weather actor's own function; installing another table replaces that answer.
 */
#include "game/svc_control.h"

#include "actor/control/ac_weather.h"
#include "game/svc_table.h"

ControlServices control_program_table() {
    ControlServices s{};
    s.weather_is_changing = weather_actor_is_changing;
    return s;
}

ControlServices& control_services() { return service_table<ControlServices, control_program_table>(); }
void install_control_services(const ControlServices& table) { control_services() = table; }

int32_t weather_is_changing(void) { return control_services().weather_is_changing(); }
