/*
 * Forwards the interface renderer's uploads, draws, passes and copies to the shared graphics
 * recorder, translating argument types on the way. Callers reach it through gfx(), which returns
 * the installed recorder or, if there is none, a default one built on first use. The methods keep
 * no state of their own, so calls reach the shared recorder in the order they were made, and
 * draws, viewport and scissor belong between begin_pass and end_current_pass.
 */
#include "console/rmlui/gfx_recorder.h"

#include "console/gfx/recorder.h"

namespace vantor::rmlui {

namespace {
GfxRecorder& runtime_recorder() {
    static GfxRecorder r;
    return r;
}
// Not owned: whoever installs a recorder must keep it alive until it is replaced. Null selects the
// default one.
GfxRecorder* g_recorder = nullptr;
BufferRange to_range(gfx::Range r) { return {r.offset, r.size}; }
} // namespace

GfxRecorder& gfx() { return g_recorder ? *g_recorder : runtime_recorder(); }
// Returns the previous pointer, possibly null, so that a caller can put it back afterwards.
GfxRecorder* set_gfx_recorder(GfxRecorder* recorder) {
    GfxRecorder* previous = g_recorder;
    g_recorder = recorder;
    return previous;
}

BufferRange GfxRecorder::push_verts(const void* data, uint32_t size, uint32_t alignment) {
    return to_range(vantor::gfx::push_verts(data, size, alignment));
}
BufferRange GfxRecorder::push_indices(const void* data, uint32_t size, uint32_t alignment) {
    return to_range(vantor::gfx::push_indices(data, size, alignment));
}
BufferRange GfxRecorder::push_uniform(const void* data, uint32_t size) {
    return to_range(vantor::gfx::push_uniform(data, size));
}
void GfxRecorder::push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, WGPUTexture texture,
                                    uint32_t mip_level, WGPUExtent3D extent) {
    vantor::gfx::TexelCopyTexture destination;
    // The descriptor's handle takes over a reference, so one is added first and the caller keeps
    // its own. Null is skipped because there is nothing to reference.
    if (texture) wgpuTextureAddRef(texture);
    destination.texture.reset(texture);
    destination.mip_level = mip_level;
    vantor::gfx::push_texture_data(rows, bytes_per_row, row_count, std::move(destination), extent);
}
uint64_t GfxRecorder::resolve_pipeline(const PipelineConfig& config) {
    return vantor::gfx::resolve_rmlui_pipeline(config);
}
// The command is handed over as raw bytes with its size, so the receiver has to agree on the
// layout of DrawCommand.
void GfxRecorder::push_draw(const DrawCommand& draw) { vantor::gfx::push_rmlui_draw(&draw, sizeof(draw)); }
// Describes a single-sampled, single-layer pass whose colour result is always stored; only the
// load operation is the caller's choice.
void GfxRecorder::begin_pass(const PassDesc& d) {
    vantor::gfx::PassDescriptor desc;
    desc.label = d.label;
    desc.color_view = d.color_view;
    desc.color_format = d.color_format;
    desc.width = d.width;
    desc.height = d.height;
    desc.depth_or_layers = 1;
    desc.sample_count = 1;
    desc.color_load_op = d.color_load;
    desc.color_store_op = WGPUStoreOp_Store;
    // Both the flag and a view are required; otherwise the pass has no stencil. The stencil view
    // travels in the depth fields with a stencil-only format, and its contents are stored so that
    // a later pass can load them.
    if (d.stencil && d.stencil_view) {
        desc.depth_view = d.stencil_view;
        desc.depth_format = WGPUTextureFormat_Stencil8;
        desc.has_stencil = 1;
        desc.stencil_load_op = d.stencil_load;
        desc.stencil_store_op = WGPUStoreOp_Store;
    }
    vantor::gfx::begin_pass(desc);
}
void GfxRecorder::end_current_pass() { vantor::gfx::end_current_pass(); }
void GfxRecorder::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
    vantor::gfx::set_viewport({x, y, width, height, min_depth, max_depth});
}
void GfxRecorder::set_scissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    vantor::gfx::set_scissor({x, y, width, height});
}
void GfxRecorder::copy_texture(WGPUTexture source, WGPUOrigin3D source_origin, WGPUTexture destination,
                               WGPUExtent3D extent) {
    // Each side gets its own added reference, as in push_texture_data, before both descriptors are
    // moved into the call. Only the source takes an origin; the destination keeps its default.
    vantor::gfx::TexelCopyTexture from, to;
    if (source) wgpuTextureAddRef(source);
    if (destination) wgpuTextureAddRef(destination);
    from.texture.reset(source);
    from.origin = source_origin;
    to.texture.reset(destination);
    vantor::gfx::copy_texture(std::move(from), std::move(to), extent);
}

} // namespace vantor::rmlui
