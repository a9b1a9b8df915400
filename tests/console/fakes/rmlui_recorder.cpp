/*
 * Keeps what the render interface sends to its graphics recorder, so tests can inspect it without
 * a GPU. begin_pass appends a pass, and later draws, viewports and scissors attach to the newest
 * one. Buffer pushes share a single running offset, while pipeline and bind group handles are
 * computed from their inputs.
 */
#include "fakes/rmlui_recorder.h"

#include <cstring>

namespace orv::fakes {

using vantor::rmlui::BufferRange;

RmlUiRecorder::RmlUiRecorder() { previous_ = vantor::rmlui::set_gfx_recorder(this); }
RmlUiRecorder::~RmlUiRecorder() { vantor::rmlui::set_gfx_recorder(previous_); }

namespace {
// Copies the bytes, since the caller's memory may not outlive the push, and returns the offset
// before advancing it. The next offset is rounded up to a multiple of 256: 300 bytes at offset 0
// return {0, 300} and move next to 512. An empty push moves nothing.
BufferRange keep(std::vector<std::vector<uint8_t>>& into, uint32_t& next, const void* data, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    into.emplace_back(bytes, bytes + size);
    BufferRange r{next, size};
    next += (size + 255) & ~255u;
    return r;
}
} // namespace

BufferRange RmlUiRecorder::push_verts(const void* data, uint32_t size, uint32_t) {
    return keep(vertices, next_offset, data, size);
}
BufferRange RmlUiRecorder::push_indices(const void*, uint32_t size, uint32_t) {
    // The index bytes are not kept, but the offset advances as in keep, so ranges of all three
    // kinds stay apart.
    BufferRange r{next_offset, size};
    next_offset += (size + 255) & ~255u;
    return r;
}
BufferRange RmlUiRecorder::push_uniform(const void* data, uint32_t size) {
    return keep(uniforms, next_offset, data, size);
}
void RmlUiRecorder::push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, WGPUTexture,
                                      uint32_t mip_level, WGPUExtent3D extent) {
    RecordedUpload u{bytes_per_row, row_count, mip_level, extent, {}};
    const auto* b = static_cast<const uint8_t*>(rows);
    // Reads every row at full stride, the last one included, so the source must hold all of it.
    // Widening first keeps the product from wrapping at 32 bits.
    u.bytes.assign(b, b + size_t(bytes_per_row) * row_count);
    uploads.push_back(std::move(u));
}
uint64_t RmlUiRecorder::resolve_pipeline(const vantor::rmlui::PipelineConfig& config) {
    // Equal configurations share a handle. Handles start at 1, so 0 is never returned.
    for (size_t i = 0; i < pipelines.size(); ++i)
        if (pipelines[i] == config) return i + 1;
    pipelines.push_back(config);
    return pipelines.size();
}
void RmlUiRecorder::push_draw(const vantor::rmlui::DrawCommand& draw) {
    // A draw outside an open pass is dropped and will be missing from draw_count.
    if (!pass_open || passes.empty()) return;
    passes.back().draws.push_back(draw);
}
void RmlUiRecorder::begin_pass(const vantor::rmlui::PassDesc& d) {
    RecordedPass p;
    // A null label becomes an empty string, as std::string must not be built from null.
    p.label = d.label ? d.label : "";
    p.color_load = d.color_load;
    p.stencil = d.stencil;
    p.stencil_load = d.stencil_load;
    p.width = d.width;
    p.height = d.height;
    passes.push_back(std::move(p));
    pass_open = true;
}
void RmlUiRecorder::end_current_pass() { pass_open = false; }
void RmlUiRecorder::set_viewport(float x, float y, float width, float height, float, float) {
    // Goes to the newest pass whether or not it has ended; before the first pass it is ignored.
    if (!passes.empty()) passes.back().viewports.push_back({x, y, width, height});
}
void RmlUiRecorder::copy_texture(WGPUTexture source, WGPUOrigin3D origin, WGPUTexture destination,
                                 WGPUExtent3D extent) {
    copies.push_back({source, destination, origin, extent});
}
void RmlUiRecorder::set_scissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (!passes.empty()) passes.back().scissors.push_back({x, y, width, height});
}
// Derived from the view pointer alone, so the same view gives the same handle and a test can work
// out which one to expect.
uint64_t RmlUiRecorder::texture_group(WGPUTextureView view) { return 0x7700 + reinterpret_cast<uintptr_t>(view); }

// Leaves pipelines and next_offset alone: handles resolved earlier remain valid for config, and
// offsets keep growing.
void RmlUiRecorder::clear() {
    passes.clear();
    uploads.clear();
    copies.clear();
    uniforms.clear();
    vertices.clear();
    pass_open = false;
}
std::vector<std::string> RmlUiRecorder::labels() const {
    std::vector<std::string> out;
    for (const RecordedPass& p : passes) out.push_back(p.label);
    return out;
}
const vantor::rmlui::PipelineConfig& RmlUiRecorder::config(uint64_t pipeline) const {
    // Handle 0 wraps to a huge index, so at throws for it just as for an unknown handle.
    return pipelines.at(pipeline - 1);
}
size_t RmlUiRecorder::draw_count() const {
    size_t n = 0;
    for (const RecordedPass& p : passes) n += p.draws.size();
    return n;
}

} // namespace orv::fakes
