#include "game/svc_furniture.h"
#include "game/svc_table.h"

FurnitureServices furniture_standins() {
    FurnitureServices s{};
    s.furniture_item_size_class = [](uint16_t) -> int32_t { return -1; };
    s.furniture_reload_banks = [] {};
    return s;
}

FurnitureServices& furniture_services() { return service_table<FurnitureServices, furniture_standins>(); }
void install_furniture_services(const FurnitureServices& table) { furniture_services() = table; }

int32_t furniture_item_size_class(uint16_t code) { return furniture_services().furniture_item_size_class(code); }
void furniture_reload_banks(void) { furniture_services().furniture_reload_banks(); }
