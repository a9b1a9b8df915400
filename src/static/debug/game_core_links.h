// What the static library's debug, boot-screen and reset modules read of the game core: its
// boot flags, its double-size display flag, its pad manager and the port-2 button word. The
// game installs these at start-up; tests point them at records of their own.
#pragma once

#include <cstdint>

struct PadCallbackSlot {
    void (*proc)(void* argument);
    void* argument;
};

struct GameCoreLinks {
    uint32_t* boot_flags = nullptr;          // word 15 of the reset-preserved application buffer
    const uint8_t* double_size = nullptr;    // the game core's printer flags, set when a game state starts
    PadCallbackSlot* pad_callback = nullptr; // the pad manager's callback slot
    void* pad_manager = nullptr;             // the pad manager record handed to the hook
    uint16_t (*port2_buttons)(void* pad_manager) = nullptr;
    int32_t (*pad_connected)(int32_t port) = nullptr;
};
GameCoreLinks& game_core_links();

// The boot flags word (0 when no game core is linked).
uint32_t boot_flags_word();
void boot_flags_set(uint32_t bits);
void boot_flags_clear(uint32_t bits);
