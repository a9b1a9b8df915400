// The program's service and hook tables: each is built by the module that owns it from the real
// calls and, where nothing gives more of a call, the owning module's registered least form; the
// program installs all of them here.
#pragma once

#include <cstdint>

struct GameTableView {
    const char* name;
    const void* table; // function pointers only
    uint32_t size;
};

// Builds and installs every table as the program runs with it.
void game_tables_install(void);
// The installed tables; the number written (at most max).
int32_t game_tables_view(GameTableView* out, int32_t max);
