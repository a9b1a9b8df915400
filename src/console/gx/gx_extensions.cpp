// The layer's own GX calls: statistics, frame mode, offscreen passes, debug groups, raw viewport,
// scissor and projection loads, depth bias and pipeline priority.
#include <atomic>
#include <cstring>

#include "console/gx/command_stream.h"
#include "console/gx/gfx_recorder.h"
#include "console/gx/gx.h"
#include "console/gx/readback.h"

namespace vantor::gx {
namespace {

// Written by any thread, taken by the back end at frame start.
std::atomic<int32_t> g_requested_frame_mode{-1};
// Atomic so that one thread can install a source while another is asking for the size.
std::atomic<FramebufferSizeSource> g_framebuffer_size_source{nullptr};

} // namespace

// Reads and resets in one step, so a request stored at the same moment is either returned now or
// kept for the next call. -1 means that nothing was requested; of several requests between two
// calls, only the last is seen.
int32_t take_requested_frame_mode() { return g_requested_frame_mode.exchange(-1); }
void set_framebuffer_size_source(FramebufferSizeSource source) { g_framebuffer_size_source.store(source); }

} // namespace vantor::gx

using namespace vantor::gx;

float gx_get_frame_rate() { return gfx().frame_rate(); }
vantor::gfx::FrameStats* gx_get_frame_stats() { return gfx().frame_stats(); }

void gx_get_framebuffer_size(int32_t* out_width, int32_t* out_height) {
    uint32_t width = 0, height = 0;
    // Loads the pointer once, so the test and the call use the same function even if another
    // thread replaces it in between.
    if (FramebufferSizeSource source = g_framebuffer_size_source.load()) source(&width, &height);
    if (out_width) *out_width = static_cast<int32_t>(width);
    if (out_height) *out_height = static_cast<int32_t>(height);
}

void gx_request_frame_mode(int32_t mode) { g_requested_frame_mode.store(mode); }

void gx_begin_offscreen(uint32_t width, uint32_t height) {
    write_vantor_header(GX_VANTOR_BEGIN_OFFSCREEN);
    gx_write_u32(width);
    gx_write_u32(height);
    // Published only after both sizes are written, so a decoder never reaches the header without
    // its operands.
    fifo::publish();
}

void gx_end_offscreen() {
    write_vantor_header(GX_VANTOR_END_OFFSCREEN);
    fifo::publish();
}

void gx_push_debug_group(const char* text) {
    write_vantor_header(GX_VANTOR_PUSH_DEBUG_GROUP);
    // A null text is sent with length 0, which keeps strlen off a null pointer. The group is still
    // opened, so the matching pop stays balanced.
    gx_write_debug_string(text, text ? std::strlen(text) : 0);
}

void gx_pop_debug_group() { write_vantor_header(GX_VANTOR_POP_DEBUG_GROUP); }

void gx_insert_debug_marker(const char* text) {
    write_vantor_header(GX_VANTOR_INSERT_DEBUG_MARKER);
    gx_write_debug_string(text, text ? std::strlen(text) : 0);
}

void gx_set_raw_viewport(float left, float top, float width, float height, float near_z, float far_z) {
    write_vantor_header(GX_VANTOR_SET_VIEWPORT);
    // The list order is the stream layout: six floats, 24 bytes. The decoder has to read them in
    // the same order.
    for (float v : {left, top, width, height, near_z, far_z}) gx_write_f32(v);
}

void gx_set_raw_scissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    write_vantor_header(GX_VANTOR_SET_SCISSOR);
    for (uint32_t v : {left, top, width, height}) gx_write_u32(v);
}

void gx_load_projection_matrix(const float matrix[16]) {
    write_vantor_header(GX_VANTOR_LOAD_PROJECTION_MATRIX);
    // Copies the sixteen values in array order without transposing, so the caller's layout must be
    // the one the decoder expects.
    for (int i = 0; i < 16; ++i) gx_write_f32(matrix[i]);
}

void gx_set_depth_bias(float constant_a, float slope_a, float constant_b, float slope_b, float clamp) {
    write_vantor_header(GX_VANTOR_SET_DEPTH_BIAS);
    for (float v : {constant_a, slope_a, constant_b, slope_b, clamp}) gx_write_f32(v);
}

void gx_set_pipeline_priority(uint8_t flag) {
    write_vantor_header(GX_VANTOR_SET_PIPELINE_PRIORITY);
    gx_write_u8(flag);
}

bool gx_readback_capture_color(uint64_t handle, uint64_t key, uint32_t* out_width, uint32_t* out_height) {
    uint32_t width = 0, height = 0;
    // Asks the recorder directly instead of writing a command, because the caller needs the result
    // at once.
    bool ok = gfx().capture_color_target(handle, key, width, height);
    if (ok) {
        if (out_width) *out_width = width;
        if (out_height) *out_height = height;
    }
    return ok;
}

uint64_t gx_readback_create_handle() { return vantor::gfx::readback::create_handle(); }
void gx_readback_release_handle(uint64_t handle) { vantor::gfx::readback::release_handle(handle); }

bool gx_readback_peek(uint64_t handle, const vantor::gx::readback::PeekItem* items, uint32_t count) {
    // The alpha read mode is taken from the API state at the moment of this call, so set it before
    // peeking.
    return readback::peek_efb(handle, items, count, api_state().alpha_read_mode);
}

bool gx_readback_copy(uint64_t handle, const vantor::gx::readback::CopyItem* items, uint32_t count) {
    return readback::request_copy_readback(handle, items, count);
}

bool gx_readback_read(uint64_t handle, vantor::gx::readback::ReadItem* items, uint32_t count) {
    return readback::read_result(handle, items, count);
}
