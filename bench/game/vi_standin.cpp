// VI's configuration calls without a window: the engine's video object, which the benchmarks
// never start, names them.
#include "console/gx/gx_render_mode.h"

extern "C" {
void vi_init() {}
void vi_configure(const GXRenderMode*) {}
void vi_flush() {}
}
