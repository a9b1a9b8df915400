// The first start's window size, fitted to the primary display.
#pragma once

namespace hmts::video {

// 90 % of the usable area at the desktop's aspect, at least 640x480, rounded down to
// multiples of 8, snapped to the largest standard size of that aspect that fits.
void fit_window_size(int mode_width, int mode_height, int usable_width, int usable_height, int size[2]);
// Asks SDL for the primary display; false (size untouched) when it cannot tell. The video
// subsystem it starts stays started until `release_video`, so that the window layer takes the
// running one over: stopping it in between closes the display connection, and an X server whose
// last client just left resets and refuses the layer's new one.
bool default_window_size(int size[2]);
// Drops the default-size query's hold on the video subsystem (once the window layer holds its own).
void release_video();

} // namespace hmts::video
