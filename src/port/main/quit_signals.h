// SIGTERM and SIGINT (the desktop's end request, Ctrl+C) end the run in its normal order: the run
// flag is cleared at once, so that the game's frame loop leaves at the end of the frame it is in
// even while no events are pumped, and the handler installed before (SDL's, which turns the
// signal into its quit event) still runs.
#pragma once

namespace hmts {

// Once the console-interface layer (SDL) is up; again replaces nothing.
void install_quit_signals();
// Whether a quit signal arrived.
bool quit_signal_received();

} // namespace hmts
