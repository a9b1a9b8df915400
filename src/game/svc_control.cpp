#include "game/svc_control.h"

#include "game/svc_table.h"

ControlServices control_standins() {
    ControlServices s{};
    s.weather_is_changing = []() -> int32_t { return 0; };
    return s;
}

ControlServices& control_services() { return service_table<ControlServices, control_standins>(); }
void install_control_services(const ControlServices& table) { control_services() = table; }

int32_t weather_is_changing(void) { return control_services().weather_is_changing(); }
