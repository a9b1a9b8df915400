#include "game/svc_control.h"

#include "game/later_parts.h"
#include "game/svc_table.h"

ControlServices control_program_table() {
    ControlServices s{};
    later_control_slots(s);
    return s;
}

ControlServices& control_services() { return service_table<ControlServices, control_program_table>(); }
void install_control_services(const ControlServices& table) { control_services() = table; }

int32_t weather_is_changing(void) { return control_services().weather_is_changing(); }
