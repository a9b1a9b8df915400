// What the graphics runtime needs of the GX front and back ends. The GX side installs its
// implementation at start-up; the default one answers with the GX reset state.
#pragma once

#include "console/gfx/hook_slot.h"

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>

namespace vantor::gfx {
struct RenderTargetLayout;
}

namespace vantor::gx {

struct PipelineConfig;

// How one GX pipeline build writes colour, alpha and depth (mode 0 normal, 1 output alpha
// forced to 1.0, 2 dual-source blending).
struct PipelineVariant {
    uint8_t mode = 0;
    uint8_t color_write = 0;
    uint8_t alpha_write = 0;
    uint8_t depth_write = 0;
};
static_assert(sizeof(PipelineVariant) == 4);

// The fields of a pipeline configuration that decide how its blending is built.
struct BlendInputs {
    uint32_t blend_mode = 0; // GX_BM_*
    uint32_t src_factor = 0; // GX_BL_*
    uint32_t dst_factor = 0;
    uint32_t dst_alpha = 0xFFFFFFFF; // 0xFFFFFFFF = destination alpha off
    bool color_update = true;
    bool alpha_update = true;
    bool depth_update = true;
};

class RuntimeHooks {
public:
    virtual ~RuntimeHooks() = default;
    // Front end.
    virtual void fifo_flush() {}
    virtual std::array<float, 4> copy_clear_color() { return {0, 0, 0, 0}; }
    virtual uint32_t copy_clear_depth() { return 0xFFFFFF; }
    virtual uint8_t pipeline_priority() { return 0; }
    // Forgets the staged ranges of the 26 vertex arrays (they point into the ended frame).
    virtual void forget_staged_arrays() {}
    // Back end: the current viewport (x, y, width, height, near, far) and scissor in target pixels.
    virtual std::array<float, 6> current_viewport() { return {0, 0, 640, 480, 0, 1}; }
    virtual std::array<uint32_t, 4> current_scissor() { return {0, 0, 640, 480}; }
    virtual void initialize() {}
    virtual void release_layouts() {}
    // Borrowed; bound as group 2 at the start of every render pass.
    virtual WGPUBindGroup empty_texture_bind_group() { return nullptr; }
    // Borrowed; set when GX shaders read their 64-byte per-draw record from a uniform buffer at
    // group 3 (binding 0, dynamic offset) because the device offers too few immediate bytes.
    virtual WGPUBindGroupLayout immediate_bind_group_layout() { return nullptr; }
    virtual BlendInputs blend_inputs(const PipelineConfig&) { return {}; }
    // Owned results (null on failure).
    virtual WGPUShaderModule create_shader_module(const PipelineConfig&, const gfx::RenderTargetLayout&, uint8_t) {
        return nullptr;
    }
    virtual WGPURenderPipeline create_pipeline(const PipelineConfig&, const gfx::RenderTargetLayout&,
                                               const PipelineVariant&, WGPUShaderModule, const char*) {
        return nullptr;
    }
};

inline gfx::HookSlot<RuntimeHooks>& runtime_hooks_slot() {
    static gfx::HookSlot<RuntimeHooks> slot;
    return slot;
}
inline RuntimeHooks& runtime_hooks() { return runtime_hooks_slot().get(); }
// Installs `hooks` (null restores the default) and returns the previous ones.
inline RuntimeHooks* set_runtime_hooks(RuntimeHooks* hooks) { return runtime_hooks_slot().set(hooks); }

} // namespace vantor::gx
