/*
 * Puts the command processor's recording calls onto the runtime's frame recorder. Vertex, index
 * and storage bytes go in first and come back as ranges, which a draw record then refers to. Draw
 * records cross the boundary as raw bytes in one direction and as a reinterpreted pointer in the
 * other, so the two record types must keep the same layout; the assertions below stop the build
 * when they drift apart.
 */
#include "console/gx/bridge/runtime_recorder.h"

#include "console/gfx/recorder.h"
#include "console/gfx/runtime.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace vantor::gx::bridge {

namespace {

// The front end's draw record and the runtime's are one layout: the front end extends the
// runtime's last record in place when it merges draws.
static_assert(sizeof(GxDrawCommand) == sizeof(gfx::GxDraw));
// Equal size alone would not notice two swapped fields, so the offsets are compared as well. A
// field added to one record has to be added at the same place in the other.
static_assert(offsetof(GxDrawCommand, pipeline) == offsetof(gfx::GxDraw, pipeline));
static_assert(offsetof(GxDrawCommand, bind_group_key) == offsetof(gfx::GxDraw, bind_group_key));
static_assert(offsetof(GxDrawCommand, vertex_range) == offsetof(gfx::GxDraw, vertex_range));
static_assert(offsetof(GxDrawCommand, index_range) == offsetof(gfx::GxDraw, index_range));
static_assert(offsetof(GxDrawCommand, uniform_range) == offsetof(gfx::GxDraw, uniform_range));
// The names differ here: vtx_start is the first word of the block that the runtime's record calls
// immediates.
static_assert(offsetof(GxDrawCommand, vtx_start) == offsetof(gfx::GxDraw, immediates));
static_assert(offsetof(GxDrawCommand, vertex_count) == offsetof(gfx::GxDraw, vertex_count));
static_assert(offsetof(GxDrawCommand, index_count) == offsetof(gfx::GxDraw, index_count));
static_assert(offsetof(GxDrawCommand, instance_count) == offsetof(gfx::GxDraw, instance_count));
static_assert(offsetof(GxDrawCommand, dst_alpha) == offsetof(gfx::GxDraw, dst_alpha));
static_assert(sizeof(BufferRange) == sizeof(gfx::Range));

BufferRange to_buffer_range(gfx::Range r) { return {r.offset, r.size}; }

} // namespace

BufferRange RuntimeRecorder::push_verts(const void* bytes, uint32_t size, uint32_t alignment) {
    return to_buffer_range(gfx::push_verts(bytes, size, alignment));
}
BufferRange RuntimeRecorder::push_indices(const void* bytes, uint32_t size, uint32_t alignment) {
    return to_buffer_range(gfx::push_indices(bytes, size, alignment));
}
BufferRange RuntimeRecorder::push_storage(const void* bytes, uint32_t size) {
    return to_buffer_range(gfx::push_storage(bytes, size));
}

// Reading the flag also clears it, which is why callers read it once before a group of pushes and
// once after.
bool RuntimeRecorder::take_staging_failure() { return gfx::take_staging_failure(); }

bool RuntimeRecorder::push_gx_draw(const GxDrawCommand& draw) {
    gfx::GxDraw record;
    // Copying the bytes avoids reading one struct type through a reference to another. It relies
    // on the equal sizes asserted above.
    std::memcpy(&record, &draw, sizeof(record));
    return gfx::push_gx_draw(record);
}

// The pointer leads to the runtime's own record, so writing through it changes a draw that is
// already recorded. A null result stays null through the cast.
GxDrawCommand* RuntimeRecorder::last_gx_draw() { return reinterpret_cast<GxDrawCommand*>(gfx::last_gx_draw()); }
// Counts a draw that was merged into an earlier record and so never reached push_gx_draw.
void RuntimeRecorder::note_draw_call() { gfx::note_merged_draw(); }
uint64_t RuntimeRecorder::current_render_target_layout_hash() { return gfx::current_render_target_layout().hash; }

// A string_view need not end in a zero byte, so the text is copied into a string before its
// pointer is passed on.
void RuntimeRecorder::push_debug_group(std::string_view text) { gfx::push_debug_group(std::string(text).c_str()); }
void RuntimeRecorder::insert_debug_marker(std::string_view text) {
    gfx::insert_debug_marker(std::string(text).c_str());
}
void RuntimeRecorder::pop_debug_group() { gfx::pop_debug_group(); }
void RuntimeRecorder::begin_offscreen(uint32_t width, uint32_t height) { gfx::begin_offscreen(width, height); }
void RuntimeRecorder::end_offscreen() { gfx::end_offscreen(); }

void RuntimeRecorder::current_pass_size(uint32_t& width, uint32_t& height) {
    auto [w, h] = gfx::current_pass_size();
    width = w;
    height = h;
}

// The pointer cast is unchecked, so copy.texture must really hold a TextureRef. The four rect
// values keep their order and become signed.
void RuntimeRecorder::record_efb_copy(const EfbCopyRecord& copy) {
    // Copy destinations are the runtime's shared textures (made by the texture back end).
    gfx::push_efb_copy(std::static_pointer_cast<gfx::TextureRef>(copy.texture), static_cast<int32_t>(copy.rect[0]),
                       static_cast<int32_t>(copy.rect[1]), static_cast<int32_t>(copy.rect[2]),
                       static_cast<int32_t>(copy.rect[3]), copy.clear_color, copy.clear_alpha, copy.clear_depth,
                       copy.clear_color_value, copy.clear_depth_value, copy.copy_format, copy.pixel_format);
}

float RuntimeRecorder::frame_rate() { return gfx::frame_rate(); }
gfx::FrameStats* RuntimeRecorder::frame_stats() { return &gfx::shared_resources().stats; }

bool RuntimeRecorder::capture_color_target(uint64_t handle, uint64_t key, uint32_t& width, uint32_t& height) {
    return gfx::capture_current_pass(handle, key, &width, &height);
}

} // namespace vantor::gx::bridge
