/*
 * Bridges the GX readback interface to the recorder and the VI render size by changing argument
 * and result types.
 */
#include "console/gfx/services/gx_readback_runtime.h"

#include "console/gfx/recorder.h"
#include "console/vi/vi.h"

namespace vantor::gfx {

void GxReadbackRuntime::efb_size(uint32_t& width, uint32_t& height) {
    uint32_t size[2] = {0, 0};
    // The call takes the address of the whole two-element array and fills in width first, then
    // height.
    vi_get_render_size(&size);
    width = size[0];
    height = size[1];
}

gx::readback::PassInfo GxReadbackRuntime::current_pass() {
    PassInfo info = current_pass_info();
    return {info.valid != 0, info.offscreen != 0, info.width, info.height};
}

gx::BufferRange GxReadbackRuntime::push_uniform(const void* bytes, uint32_t size) {
    // The gfx:: prefix matters: inside the class the bare name finds this method instead of the
    // recorder's function.
    Range r = gfx::push_uniform(bytes, size);
    return {r.offset, r.size};
}

gx::BufferRange GxReadbackRuntime::push_storage(const void* bytes, uint32_t size) {
    Range r = gfx::push_storage(bytes, size);
    return {r.offset, r.size};
}

bool GxReadbackRuntime::prepare_capture(std::shared_ptr<readback::Job> job, bool split) {
    return gfx::prepare_capture(std::move(job), split);
}

} // namespace vantor::gfx
