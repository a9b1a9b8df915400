// What the town uses of the interiors, furniture and held items.
#pragma once

#include <cstdint>

struct FurnitureServices {
    // The size class 0, 1 or 2 of a furniture code; -1 for other codes.
    int32_t (*furniture_item_size_class)(uint16_t code);
    // The room furniture manager's bank reload (when a furniture manager lives).
    void (*furniture_reload_banks)();
};

FurnitureServices& furniture_services();
FurnitureServices furniture_standins();
void install_furniture_services(const FurnitureServices& table);

int32_t furniture_item_size_class(uint16_t code);
void furniture_reload_banks(void);
