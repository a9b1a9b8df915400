// A recording stand-in for the graphics runtime under the interface's render interface: every
// pass, draw, staging push, upload and pipeline resolution is kept for inspection.
#pragma once

#include "console/rmlui/gfx_recorder.h"

#include <array>
#include <string>
#include <vector>

namespace orv::fakes {

// One pass as described to begin_pass, plus what was recorded while it was the newest.
struct RecordedPass {
    std::string label;
    uint32_t color_load = 0;
    bool stencil = false;
    uint32_t stencil_load = 0;
    uint32_t width = 0, height = 0;
    std::vector<vantor::rmlui::DrawCommand> draws;
    // One entry per set_scissor call: x, y, width, height. Repeated values are kept, so redundant
    // calls show up.
    std::vector<std::array<uint32_t, 4>> scissors;
    std::vector<std::array<float, 4>> viewports; // x, y, width, height
};

// Arguments of one copy_texture call. The handles are plain pointers with no reference added, so
// compare them but do not use them once the textures may be gone.
struct RecordedCopy {
    WGPUTexture source = nullptr, destination = nullptr;
    WGPUOrigin3D origin{};
    WGPUExtent3D extent{};
};

// One texture upload with its own copy of the data.
struct RecordedUpload {
    uint32_t bytes_per_row = 0, rows = 0, mip_level = 0;
    WGPUExtent3D extent{};
    // Holds bytes_per_row * rows bytes, including any row padding the caller sent.
    std::vector<uint8_t> bytes;
};

// Installs itself as the active recorder for its lifetime and puts the previous one back when
// destroyed. Nested recorders must therefore be destroyed in reverse order of construction, as
// scoped locals are.
class RmlUiRecorder : public vantor::rmlui::GfxRecorder {
public:
    RmlUiRecorder();
    ~RmlUiRecorder() override;
    vantor::rmlui::BufferRange push_verts(const void* data, uint32_t size, uint32_t alignment) override;
    vantor::rmlui::BufferRange push_indices(const void* data, uint32_t size, uint32_t alignment) override;
    vantor::rmlui::BufferRange push_uniform(const void* data, uint32_t size) override;
    void push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, WGPUTexture texture,
                           uint32_t mip_level, WGPUExtent3D extent) override;
    uint64_t resolve_pipeline(const vantor::rmlui::PipelineConfig& config) override;
    void push_draw(const vantor::rmlui::DrawCommand& draw) override;
    void begin_pass(const vantor::rmlui::PassDesc& desc) override;
    void end_current_pass() override;
    void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) override;
    void set_scissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    void copy_texture(WGPUTexture source, WGPUOrigin3D origin, WGPUTexture destination, WGPUExtent3D extent) override;
    uint64_t texture_group(WGPUTextureView view) override;
    // A constant, since there is no real uniform bind group behind it.
    uint64_t uniform_group() override { return 0x5500; }

    // Forgets the recorded work between two steps of a test, but not the resolved pipelines.
    void clear();
    // Labels of the recorded passes, in order.
    std::vector<std::string> labels() const;
    // The pipeline configuration behind a resolved handle.
    const vantor::rmlui::PipelineConfig& config(uint64_t pipeline) const;
    // Sum over all recorded passes, ended or not.
    size_t draw_count() const;

    // In begin order; the last element receives new draws, scissors and viewports.
    std::vector<RecordedPass> passes;
    std::vector<RecordedUpload> uploads;
    std::vector<RecordedCopy> copies;
    std::vector<vantor::rmlui::PipelineConfig> pipelines; // handle = index + 1
    std::vector<std::vector<uint8_t>> uniforms;           // every uniform push, in order
    // One element per push_verts call, in order; index pushes have no such list.
    std::vector<std::vector<uint8_t>> vertices;
    // True between begin_pass and end_current_pass; push_draw depends on it.
    bool pass_open = false;
    // Shared by vertex, index and uniform pushes, and a multiple of 256 after each.
    uint32_t next_offset = 0;

private:
    // Not owned; it has to outlive this object because the destructor reinstalls it.
    vantor::rmlui::GfxRecorder* previous_ = nullptr;
};

} // namespace orv::fakes
