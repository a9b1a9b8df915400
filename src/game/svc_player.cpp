#include "game/svc_player.h"
#include "game/svc_table.h"

#include <cstring>

PlayerServices player_standins() {
    PlayerServices s{};
    s.player_clothing_set = [](uint8_t* record, uint16_t item) {
        const uint16_t index = item >= 0x2400 && item <= 0x24FE ? static_cast<uint16_t>(item - 0x2400) : 0;
        std::memcpy(record + 0x1088, &index, 2);
        std::memcpy(record + 0x108A, &item, 2);
    };
    return s;
}

PlayerServices& player_services() { return service_table<PlayerServices, player_standins>(); }
void install_player_services(const PlayerServices& table) { player_services() = table; }

void player_clothing_set(uint8_t* record, uint16_t item) { player_services().player_clothing_set(record, item); }
