// The 8-bit console's table of procedures, apart from the plain names so that the file filling
// it with the 8-bit console's own functions (C linkage, same names) can include it.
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

// The table filled with the 8-bit console's functions; also gives that console the game core
// it needs (state record, return to play, engine frame).
TovarinServices eight_bit_console_services();
