// The hooks around every game frame: the engine's frame begin asks `begin_frame` until it
// returns true, its frame end calls `end_frame` once.
#pragma once

namespace hmts {

// How long a refused frame waits for an event before the engine asks again.
inline constexpr int kRefusedFrameWaitMs = 10;

bool begin_frame();
void end_frame();
void toggle_speedhack();

namespace video {
// Takes the framebuffer size into pc_render_width/height, logging each new size once.
void log_render_size();
} // namespace video

} // namespace hmts
