/*
 * Holds the recorder and back end that the GX front end calls through, together with the fallbacks
 * used until real ones are installed. The accessors return whatever the two global pointers refer
 * to, and the setters turn null into the built-in fallback, so callers need no null check. The
 * fallback recorder discards everything, while the fallback back end still writes viewport and
 * scissor into the shared register state and passes readback requests on to the readback
 * interface.
 */
#include "console/gx/draw_backend.h"

#include <cmath>

#include "console/gx/reader.h"
#include "console/gx/readback.h"
#include "console/gx/register_state.h"

namespace vantor::gx {
namespace {

class NullRecorder final : public GfxRecorder {
public:
    // The empty ranges mean that nothing was stored, while push_gx_draw still reports success, so
    // callers carry on as after a recorded draw.
    BufferRange push_verts(const void*, uint32_t, uint32_t) override { return {}; }
    BufferRange push_indices(const void*, uint32_t, uint32_t) override { return {}; }
    BufferRange push_storage(const void*, uint32_t) override { return {}; }
    bool push_gx_draw(const GxDrawCommand&) override { return true; }
    GxDrawCommand* last_gx_draw() override { return nullptr; }
    void note_draw_call() override {}
    uint64_t current_render_target_layout_hash() override { return 0; }
    void push_debug_group(std::string_view) override {}
    void insert_debug_marker(std::string_view) override {}
    void pop_debug_group() override {}
    void begin_offscreen(uint32_t, uint32_t) override {}
    void end_offscreen() override {}
    void current_pass_size(uint32_t& width, uint32_t& height) override { width = height = 0; }
    void record_efb_copy(const EfbCopyRecord&) override {}
    float frame_rate() override { return 0; }
    gfx::FrameStats* frame_stats() override { return nullptr; }
    bool capture_color_target(uint64_t, uint64_t, uint32_t&, uint32_t&) override { return false; }
};

NullRecorder g_null_recorder;
GfxRecorder* g_recorder = &g_null_recorder;
DrawBackend g_default_backend;
DrawBackend* g_backend = &g_default_backend;

} // namespace

// Returns null when the fallback was active, so passing the result back later restores the earlier
// state exactly. Ownership stays with the caller. The pointer is not atomic, so swap it only while
// no other thread uses gfx().
GfxRecorder* set_gfx_recorder(GfxRecorder* recorder) {
    GfxRecorder* previous = g_recorder == &g_null_recorder ? nullptr : g_recorder;
    g_recorder = recorder != nullptr ? recorder : &g_null_recorder;
    return previous;
}
GfxRecorder& gfx() { return *g_recorder; }

DrawBackend* set_draw_backend(DrawBackend* backend) {
    DrawBackend* previous = g_backend == &g_default_backend ? nullptr : g_backend;
    g_backend = backend != nullptr ? backend : &g_default_backend;
    return previous;
}
DrawBackend& backend() { return *g_backend; }

PipelineBuild DrawBackend::build_pipeline(uint8_t, uint8_t) {
    PipelineBuild build;
    // The other fields keep their defaults, so skip stays false and this build never asks for a
    // draw to be dropped.
    build.range_fog = register_state().fog_range_enabled != 0;
    return build;
}
uint64_t DrawBackend::texture_generation() { return 0; }
uint64_t DrawBackend::bind_textures(const PipelineBuild&) { return 0; }
BufferRange DrawBackend::build_uniform(const PipelineBuild&) { return {}; }

void DrawBackend::set_gx_viewport(const std::array<float, 6>& viewport) {
    RegisterState& s = register_state();
    // The raw form is kept beside the mapped one. Here both are equal, and the virtual call lets
    // an override of the mapped store see the value too.
    s.gx_viewport = viewport;
    store_mapped_viewport(viewport);
}

void DrawBackend::set_gx_scissor(const std::array<uint32_t, 4>& scissor) {
    register_state().gx_scissor = scissor;
    store_mapped_scissor(scissor);
}

void DrawBackend::store_mapped_viewport(const std::array<float, 6>& viewport) {
    RegisterState& s = register_state();
    // Only elements 0, 2 and 3 set the uniform dirty bit, and only on a real change, so repeated
    // identical viewports do not force a uniform rebuild.
    if (s.target_viewport[0] != viewport[0] || s.target_viewport[2] != viewport[2] ||
        s.target_viewport[3] != viewport[3]) {
        s.dirty |= 4;
    }
    s.target_viewport = viewport;
}

void DrawBackend::store_mapped_scissor(const std::array<uint32_t, 4>& scissor) {
    register_state().target_scissor = scissor;
}

std::array<uint32_t, 4> DrawBackend::scissor_to_target(const std::array<uint32_t, 4>& rect) { return rect; }
void DrawBackend::target_size(uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
}

void DrawBackend::note_texture_data_changed() {}
void DrawBackend::release_texture_object(uint32_t) {}
void DrawBackend::release_palette_object(uint32_t) {}
void DrawBackend::invalidate_textures_from(uint64_t) {}
std::shared_ptr<void> DrawBackend::copy_destination_texture(uint64_t, uint32_t, uint32_t, uint32_t) { return {}; }

void DrawBackend::capture_efb(Reader& reader) { readback::capture_efb(reader); }
void DrawBackend::copy_readback(Reader& reader) { readback::copy_readback(reader); }

} // namespace vantor::gx
