// The fixed frame clock of --fixed-step: the game-time clock reads a counter that each frame's
// end advances by 1/60 s, so a run's frame times do not depend on the machine.
#pragma once

#include <cstdint>

namespace hmts {

// Installs the frame clock and starts the console's time base at the wall clock's instant with
// the --date and --time fields in place of its own.
void fixed_step_install();
// That instant, in 100-ns units since 1970-01-01, for a wall clock at `wall_units`.
int64_t fixed_step_origin(int64_t wall_units);
void fixed_step_advance();
int64_t fixed_step_frames();

} // namespace hmts
