/*
 * Answers the runtime from the decoded register state and the GX back end. Register values are
 * read when the hook is called, so they reflect the commands decoded so far and not those still
 * waiting in the FIFO. The pipeline hooks first convert the runtime's layout and variant with the
 * layout_mapping functions, then call the back end's function of the same name.
 */
#include "console/gx/bridge/runtime_hooks.h"

#include "console/gx/bridge/layout_mapping.h"
#include "console/gx/fifo.h"
#include "console/gx/register_state.h"
#include "console/gx/shader/pipeline.h"
#include "console/gx/shader/viewport.h"
#include "console/gx/texture/texture_cache.h"

namespace vantor::gx::bridge {

void GxRuntimeHooks::fifo_flush() { fifo::flush(); }

std::array<float, 4> GxRuntimeHooks::copy_clear_color() {
    const Vec4& c = register_state().clear_color;
    return {c.x, c.y, c.z, c.w};
}

uint32_t GxRuntimeHooks::copy_clear_depth() { return register_state().clear_z; }
uint8_t GxRuntimeHooks::pipeline_priority() { return register_state().pipeline_priority; }

void GxRuntimeHooks::forget_staged_arrays() {
    // An empty storage range is what makes submit_draw push an array again, so after this the next
    // indexed draw stages fresh bytes instead of using an old offset.
    for (VertexArray& array : register_state().arrays) array.storage = {};
}

// Each frame's EFB pass starts with the GX viewport and scissor mapped to its size.
std::array<float, 6> GxRuntimeHooks::current_viewport() { return viewport_to_target(register_state().gx_viewport); }
std::array<uint32_t, 4> GxRuntimeHooks::current_scissor() { return scissor_to_target(register_state().gx_scissor); }

void GxRuntimeHooks::initialize() { gx::initialize(); }
// The shared objects go with the texture cache: its textures belong to the ending device.
void GxRuntimeHooks::release_layouts() {
    gx::release_layouts();
    // The slots refer to textures too, so they are emptied along with the cache; until the next
    // binding they count as unbound.
    for (BoundTexture& bound : register_state().bound_textures) bound = {};
    reset_texture_cache();
}
WGPUBindGroup GxRuntimeHooks::empty_texture_bind_group() { return gx::empty_texture_bind_group(); }

WGPUBindGroupLayout GxRuntimeHooks::immediate_bind_group_layout() {
    // Null tells the runtime that no bind group stands in for immediates.
    return uses_immediate_fallback() ? gx::immediate_bind_group_layout() : nullptr;
}

BlendInputs GxRuntimeHooks::blend_inputs(const PipelineConfig& config) { return blend_inputs_of(config); }

WGPUShaderModule GxRuntimeHooks::create_shader_module(const PipelineConfig& config,
                                                      const gfx::RenderTargetLayout& layout, uint8_t alpha_mode) {
    return gx::create_shader_module(config, to_target_layout(layout), alpha_mode);
}

WGPURenderPipeline GxRuntimeHooks::create_pipeline(const PipelineConfig& config, const gfx::RenderTargetLayout& layout,
                                                   const PipelineVariant& variant, WGPUShaderModule module,
                                                   const char* label) {
    return gx::create_pipeline(config, to_target_layout(layout), to_variant(variant), module, label);
}

} // namespace vantor::gx::bridge
