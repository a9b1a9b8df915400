// The pad records the debug overlay's input window shows: the ones the engine's pad handling read
// for the game this frame, copied, so that the window shows what the game received.
#pragma once

#include "port/core/services.h"

namespace hmts {

// Copies the engine's four records; reads no pad itself.
void copy_game_pad_status(PadStatus (&out)[4]);

} // namespace hmts
