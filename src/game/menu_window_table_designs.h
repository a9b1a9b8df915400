// The procedures of the bank, birthday, catalogue, design editor and design storage windows for
// the overlay's window table, by window kind.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

// The constructor, destructor and set procedure of one of these kinds (all null for others); the
// constructed flag is 0.
submenu_window_entry menu_window_procedures_designs(int32_t kind);

// The town's windows: the mailbox, the music list, the town map, the town tune and the hand-held
// link window (an empty entry for the kinds not among them).
submenu_window_entry menu_window_procedures_town(int32_t kind);
