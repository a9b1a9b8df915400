// What the GX back end needs of the graphics runtime and the GPU device: uniform staging and
// alignment, viewport and scissor recording, pass sizes, pipeline resolution, the shared bind
// group layouts and the sampler and bind-group caches. The runtime installs its implementation
// at start-up; the default one stages nothing and answers with the console's 640 x 480.
#pragma once

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>

#include "console/gx/gfx_recorder.h"

namespace vantor::gx {

struct PipelineConfig;

// What the uniform writer needs of the texture bound to one map.
struct BoundTextureInfo {
    bool bound = false;
    bool arbitrary_mips = false;
    uint32_t width = 0;                       // the texture's real width
    uint32_t bind_width = 0, bind_height = 0; // size recorded with the binding, 0 = none
};

class BackendRuntime {
public:
    virtual ~BackendRuntime() = default;

    // Uniform staging: the device's uniform-offset alignment and the frame's uniform area.
    virtual uint32_t uniform_alignment() { return 256; }
    virtual BufferRange push_uniform(const void* bytes, uint32_t size);

    // Render passes.
    virtual void set_viewport(const std::array<float, 6>& viewport);
    virtual void set_scissor(const std::array<uint32_t, 4>& scissor);
    virtual void current_pass_size(uint32_t& width, uint32_t& height);
    virtual bool offscreen_active() { return false; }
    // The console video render size.
    virtual void render_size(uint32_t& width, uint32_t& height);
    virtual void set_aspect_flag(bool flag);

    // Pipelines and textures.
    virtual uint64_t resolve_gx_pipeline(const PipelineConfig& config);
    virtual BoundTextureInfo bound_texture(uint32_t map);
    virtual WGPUTextureView bound_texture_view(uint32_t map); // borrowed, null = none bound
    virtual WGPUSampler bound_sampler(uint32_t map);          // owned reference, null = empty sampler

    // Device objects.
    virtual WGPUDevice device() { return nullptr; }
    virtual bool core_features() { return false; }
    virtual uint32_t max_immediate_size() { return 64; }
    virtual WGPUBindGroupLayout static_bind_group_layout() { return nullptr; }
    virtual WGPUBindGroupLayout uniform_bind_group_layout() { return nullptr; }
    // An owned reference from the runtime's sampler cache.
    virtual WGPUSampler sampler_cache_get(const WGPUSamplerDescriptor& descriptor);
    // The runtime's bind-group cache key of the group (made when missing); 0 = none could be
    // made. Draws carry the key; the encoder finds the group by it.
    virtual uint64_t bind_group_cache_get(const WGPUBindGroupDescriptor& descriptor);
};

// Installs the runtime (null = the default) and returns the previous one.
BackendRuntime* set_backend_runtime(BackendRuntime* runtime);
BackendRuntime& runtime();

} // namespace vantor::gx
