// The fixed frame clock of --fixed-step: the game-time clock reads a counter that each frame's
// end advances by 1/60 s, so a run's frame times do not depend on the machine.
#pragma once

#include <cstdint>

namespace hmts {

void fixed_step_install();
void fixed_step_advance();
int64_t fixed_step_frames();

} // namespace hmts
