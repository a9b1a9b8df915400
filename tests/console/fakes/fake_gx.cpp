/*
 * Records the calls made to the gx layer in the shared list, so a test can check their order
 * against those of the other fakes. No gx work is done.
 */
#include "console/gx/layer_hooks.h"
#include "fakes/calls.h"

#include <string>

using orv::fakes::record;

namespace vantor::gx {
namespace fifo {
// The mode becomes part of the entry: init(2) records "gx::fifo::init 2".
void init(int mode) { record("gx::fifo::init " + std::to_string(mode)); }
void begin_frame() { record("gx::fifo::begin_frame"); }
void flush() { record("gx::fifo::flush"); }
void end_frame() { record("gx::fifo::end_frame"); }
void shutdown() { record("gx::fifo::shutdown"); }
} // namespace fifo
void connect_runtime() { record("gx::connect_runtime"); }
void begin_frame() { record("gx::begin_frame"); }
bool remap_viewport_on_resize() {
    record("gx::remap_viewport_on_resize");
    return false;
}
void resolve_textures() { record("gx::resolve_textures"); }
} // namespace vantor::gx
