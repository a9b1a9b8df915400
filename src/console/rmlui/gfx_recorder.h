// What the render interface records into the graphics runtime's current frame: staging, passes,
// viewport and scissor, pipeline resolution, draws and texture uploads. The default forwards to
// the runtime; tests install a recording fake.
#pragma once

#include "console/rmlui/pipeline.h"

#include <webgpu/webgpu.h>

#include <cstdint>

namespace vantor::rmlui {

// A render pass of the interface: colour attachment and, for layer passes, the shared stencil.
struct PassDesc {
    const char* label = nullptr;
    WGPUTextureView color_view = nullptr;
    uint32_t color_format = 0;
    uint32_t color_load = 0; // WGPULoadOp
    bool stencil = false;    // layer passes carry the shared stencil
    WGPUTextureView stencil_view = nullptr;
    uint32_t stencil_load = 0; // WGPULoadOp, when stencil_view is set
    uint32_t width = 0, height = 0;
};

class GfxRecorder {
public:
    virtual ~GfxRecorder() = default;
    virtual BufferRange push_verts(const void* data, uint32_t size, uint32_t alignment);
    virtual BufferRange push_indices(const void* data, uint32_t size, uint32_t alignment);
    virtual BufferRange push_uniform(const void* data, uint32_t size);
    virtual void push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, WGPUTexture texture,
                                   uint32_t mip_level, WGPUExtent3D extent);
    virtual uint64_t resolve_pipeline(const PipelineConfig& config);
    virtual void push_draw(const DrawCommand& draw);
    virtual void begin_pass(const PassDesc& desc);
    virtual void end_current_pass();
    virtual void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
    virtual void set_scissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // Copies a region of mip 0 between textures (outside any pass).
    virtual void copy_texture(WGPUTexture source, WGPUOrigin3D source_origin, WGPUTexture destination,
                              WGPUExtent3D extent);
    virtual uint64_t texture_group(WGPUTextureView view) { return texture_bind_group(view); }
    virtual uint64_t uniform_group() { return uniform_bind_group(); }
};

GfxRecorder& gfx();
// Installs a recorder (null restores the runtime's) and returns the previous one.
GfxRecorder* set_gfx_recorder(GfxRecorder* recorder);

} // namespace vantor::rmlui
