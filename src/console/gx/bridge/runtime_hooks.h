// What the graphics runtime needs of the GX front and back ends, answered from the decoded
// register state and the back end's pipelines.
#pragma once

#include "console/gx/runtime_hooks.h"

namespace vantor::gx::bridge {

class GxRuntimeHooks : public RuntimeHooks {
public:
    void fifo_flush() override;
    std::array<float, 4> copy_clear_color() override;
    uint32_t copy_clear_depth() override;
    uint8_t pipeline_priority() override;
    void forget_staged_arrays() override;
    std::array<float, 6> current_viewport() override;
    std::array<uint32_t, 4> current_scissor() override;
    void initialize() override;
    void release_layouts() override;
    WGPUBindGroup empty_texture_bind_group() override;
    WGPUBindGroupLayout immediate_bind_group_layout() override;
    BlendInputs blend_inputs(const PipelineConfig& config) override;
    WGPUShaderModule create_shader_module(const PipelineConfig& config, const gfx::RenderTargetLayout& layout,
                                          uint8_t alpha_mode) override;
    WGPURenderPipeline create_pipeline(const PipelineConfig& config, const gfx::RenderTargetLayout& layout,
                                       const PipelineVariant& variant, WGPUShaderModule module,
                                       const char* label) override;
};

} // namespace vantor::gx::bridge
