// What the game core uses of the in-game 8-bit console. Until it is wired the archive mount is
// empty and the 8-bit game state ends at once back to play.
#pragma once

#include <cstdint>

struct GameState;
using CardReader = int32_t (*)(int32_t* value, int32_t* status);

struct TovarinServices {
    void (*tovarin_mount_archive)();
    void (*tovarin_set_card_reader)(CardReader reader);
    void (*tovarin_state_init)(GameState* state);
    void (*tovarin_state_cleanup)(GameState* state);
};

TovarinServices& tovarin_services();
TovarinServices tovarin_standins();
void install_tovarin_services(const TovarinServices& table);

void tovarin_mount_archive(void);
void tovarin_set_card_reader(CardReader reader);
// Rows of the state table: forward to the table's entries.
void tovarin_state_init(GameState* state);
void tovarin_state_cleanup(GameState* state);
