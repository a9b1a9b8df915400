// Flags through which the interface host pauses the game; the game reads them on the main thread.
#pragma once

#include <cstdint>

// 1 while an interface document is shown (the play state's move step and the pad poll stop).
extern std::int32_t gameplay_paused;
// Set when the menu closes; the pad poll hands out neutral pads until every pad is released.
extern std::int32_t pad_release_pending;
