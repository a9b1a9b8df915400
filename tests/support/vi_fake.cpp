// VI's configuration calls, answered without a window: the engine's video object reaches them
// through its start-up and frames.
#include "console/gx/gx_render_mode.h"

extern "C" {
void vi_init() {}
void vi_configure(const GXRenderMode*) {}
void vi_flush() {}
}
