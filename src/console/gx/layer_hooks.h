// What the console-interface layer calls of the GX front and back ends each frame.
#pragma once

namespace vantor::gx {

namespace fifo {
// Mode 2 runs the FIFO processor thread; modes 0 and 1 decode on the writing thread.
void init(int mode);
void begin_frame();
void flush();
void end_frame();
void shutdown();
} // namespace fifo

// Connects the GX front and back ends to the graphics runtime; called before the runtime starts.
void connect_runtime();
void begin_frame();
// Once per frame after the EFB pass is open (see texture/texture_draw_backend.h).
bool remap_viewport_on_resize();
void resolve_textures();

} // namespace vantor::gx
