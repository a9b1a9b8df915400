// Runs what the render interface records on a real device at once: staging into its own
// buffers, bind groups of its own, passes encoded in order and submitted by `submit`, and
// read-back of any texture. For pixel tests of the render interface on lavapipe.
#pragma once

#include "console/gpu/handle.h"
#include "console/rmlui/gfx_recorder.h"
#include "support/wgpu_device.h"

#include <array>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

namespace orv::test {

// Four bytes in RGBA order without padding, so `read` can copy whole rows of texels into a vector
// of these.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class DirectRecorder : public vantor::rmlui::GfxRecorder {
public:
    // Keeps a reference to `device`, which must outlive the recorder.
    explicit DirectRecorder(TestDevice& device);
    ~DirectRecorder() override;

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
    uint64_t uniform_group() override;

    // Encodes and submits everything recorded since the last submit, then waits.
    void submit();
    // Needs a texture with four bytes per texel and CopySrc usage. Call `submit` first, or steps
    // still waiting won't show in the result.
    std::vector<Rgba> read(WGPUTexture texture, uint32_t width, uint32_t height);
    // Counts for the whole device, so errors from other work on it are included.
    int validation_errors() const { return device_.validation_errors; }

private:
    struct Viewport {
        float v[6];
    };
    struct Scissor {
        uint32_t v[4];
    };
    // `origin` applies to the source; the destination is written from its top left corner. The
    // textures are plain handles and have to stay alive until `submit`.
    struct Copy {
        WGPUTexture source, destination;
        WGPUOrigin3D origin;
        WGPUExtent3D extent;
    };
    using Command = std::variant<vantor::rmlui::DrawCommand, Viewport, Scissor>;
    // Viewports and scissors share one list with the draws because their order matters: a scissor
    // affects the draws recorded after it.
    struct Pass {
        vantor::rmlui::PassDesc desc;
        std::vector<Command> commands;
    };
    using Step = std::variant<Pass, Copy>;

    uint32_t stage(std::vector<uint8_t>& into, const void* data, uint32_t size, uint32_t alignment);
    void encode(WGPURenderPassEncoder pass, const vantor::rmlui::DrawCommand& draw);
    void add_group(WGPUBindGroupLayout layout, const WGPUBindGroupEntry& entry);

    TestDevice& device_;
    // Reinstated by the destructor.
    vantor::rmlui::GfxRecorder* previous_ = nullptr;
    std::vector<uint8_t> verts_, indices_, uniforms_;
    vantor::gpu::Handle<WGPUBuffer> vertex_buffer_, index_buffer_, uniform_buffer_;
    // Runs parallel to `configs_`: pipeline id n is element n - 1 of both.
    std::vector<vantor::gpu::Handle<WGPURenderPipeline>> pipelines_;
    std::vector<vantor::rmlui::PipelineConfig> configs_;
    std::map<WGPUTextureView, uint64_t> texture_ids_;
    std::vector<vantor::gpu::Handle<WGPUBindGroup>> groups_; // id = index + 1
    // 0 until the first call of `uniform_group`, then an id into `groups_`.
    uint64_t uniform_group_ = 0;
    vantor::gpu::Handle<WGPUBindGroup> frame_group_;
    std::vector<Step> steps_;
    // While true, the last element of `steps_` must be a Pass.
    bool pass_open_ = false;
};

} // namespace orv::test
