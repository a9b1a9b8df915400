// What the game core uses of the console-interface platform core beyond its landed calls
// (reports, time, threads, queues and the arena bounds are called directly).
#pragma once

#include <cstdint>

struct OsServices {
    // The game memory size that the engine's second start-up step fixed.
    void (*os_get_memory_size)(uint32_t* size, uint32_t* second, uint32_t* third);
    // The boot's waits (the start-up voice's lag); the landed sleep by default.
    void (*delay_ms)(uint32_t milliseconds);
};

OsServices& os_services();
// The program's table: the OS layer's calls.
OsServices os_program_table();
void install_os_services(const OsServices& table);

uint32_t OSGetResetCode(void);
void OSGetSaveRegion(void** start, void** end);
void os_get_memory_size(uint32_t* size, uint32_t* second, uint32_t* third);
