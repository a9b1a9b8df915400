// What the game core uses of the player character.
#pragma once

#include <cstdint>

struct PlayerServices {
    // The record's clothing item and clothing index.
    void (*player_clothing_set)(uint8_t* record, uint16_t item);
};

PlayerServices& player_services();
PlayerServices player_standins();
void install_player_services(const PlayerServices& table);

void player_clothing_set(uint8_t* record, uint16_t item);
