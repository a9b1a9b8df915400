// What the town uses of the interiors, furniture and held items.
#pragma once

#include <cstdint>

struct PlayState;

// The position and facing values the furniture manager finds for a placement.
struct FurniturePlacement {
    int32_t values[4];
};

struct FurnitureServices {
    // The size class 0, 1 or 2 of a furniture code; -1 for other codes.
    int32_t (*furniture_item_size_class)(uint16_t code);
    // The room furniture manager's bank reload (when a furniture manager lives).
    void (*furniture_reload_banks)();
    // Whether the furniture manager's service table is present; where a furniture item can stand
    // in front of the player (a placement value, -2 not allowed, -1 no room) and the queueing of
    // its placement (0 when all three requests are taken).
    int32_t (*furniture_table_present)();
    int32_t (*furniture_place_in_front)(PlayState* play, uint16_t item, FurniturePlacement* out);
    int32_t (*furniture_queue_place)(PlayState* play, uint16_t item, int32_t value, const FurniturePlacement* at);
};

FurnitureServices& furniture_services();
// The program's table: the stand-ins of the furniture parts not built yet.
FurnitureServices furniture_program_table();
void install_furniture_services(const FurnitureServices& table);

int32_t furniture_item_size_class(uint16_t code);
void furniture_reload_banks(void);
int32_t furniture_table_present(void);
int32_t furniture_place_in_front(PlayState* play, uint16_t item, FurniturePlacement* out);
int32_t furniture_queue_place(PlayState* play, uint16_t item, int32_t value, const FurniturePlacement* at);
