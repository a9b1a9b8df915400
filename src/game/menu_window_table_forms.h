// The procedures of the text-entry and form windows for the overlay's window table, by window
// kind: the keyboard, the name entry, the clock setting, the notice board, the loan, the secret
// codes and the clay figure's windows.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

// The constructor, destructor and set procedure of one of these kinds (all null for others); the
// constructed flag is 0.
submenu_window_entry menu_window_procedures_forms(int32_t kind);
