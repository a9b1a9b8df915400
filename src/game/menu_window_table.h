// The procedures of the menu windows for the overlay's window table, by window kind.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

// The constructor, destructor and set procedure of a window kind (all null for kinds not built
// here); the constructed flag is 0.
submenu_window_entry menu_window_procedures(int32_t kind);
