// What the GX back end needs of the graphics runtime and the device, answered by the runtime:
// uniform staging, viewport and scissor commands, pass and render sizes, pipeline resolution,
// the shared layouts and the sampler and bind-group caches.
#pragma once

#include "console/gx/shader/runtime.h"

namespace vantor::gx::bridge {

class RuntimeBackend : public BackendRuntime {
public:
    uint32_t uniform_alignment() override;
    BufferRange push_uniform(const void* bytes, uint32_t size) override;
    void set_viewport(const std::array<float, 6>& viewport) override;
    void set_scissor(const std::array<uint32_t, 4>& scissor) override;
    void current_pass_size(uint32_t& width, uint32_t& height) override;
    bool offscreen_active() override;
    void render_size(uint32_t& width, uint32_t& height) override;
    void set_aspect_flag(bool flag) override;
    uint64_t resolve_gx_pipeline(const PipelineConfig& config) override;
    // The textures the texture cache bound for the draw (RegisterState::bound_textures).
    BoundTextureInfo bound_texture(uint32_t map) override;
    WGPUTextureView bound_texture_view(uint32_t map) override;
    WGPUSampler bound_sampler(uint32_t map) override;
    WGPUDevice device() override;
    bool core_features() override;
    uint32_t max_immediate_size() override;
    WGPUBindGroupLayout static_bind_group_layout() override;
    WGPUBindGroupLayout uniform_bind_group_layout() override;
    WGPUSampler sampler_cache_get(const WGPUSamplerDescriptor& descriptor) override;
    uint64_t bind_group_cache_get(const WGPUBindGroupDescriptor& descriptor) override;
};

} // namespace vantor::gx::bridge
