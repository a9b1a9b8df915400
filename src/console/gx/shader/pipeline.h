// GX render pipelines: the shared layouts and empty texture objects, shader modules, pipeline
// creation from a configuration, texture bind groups and the frame-mode request.
#pragma once

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>

#include "console/gx/shader/config.h"
#include "console/gx/shader/shader_info.h"

namespace vantor::gx {

// The formats and sample count of a pass, as a pipeline needs them.
struct TargetLayout {
    struct Target {
        uint8_t role = 0; // 0 EFB colour, 1 scene normals
        WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
    };
    uint32_t color_count = 1;
    std::array<Target, 8> colors{};
    WGPUTextureFormat depth_format = WGPUTextureFormat_Undefined;
    uint32_t sample_count = 1;
};

// Alpha output mode, colour writes, alpha writes, depth writes.
using VariantBytes = std::array<uint8_t, 4>;

void initialize();
void release_layouts();
WGPUBindGroup empty_texture_bind_group();
WGPUPipelineLayout gx_pipeline_layout();
// Whether the device offers the 64 immediate bytes; otherwise the per-draw record is a uniform
// buffer at group 3.
bool uses_immediate_fallback();
WGPUBindGroupLayout immediate_bind_group_layout();

// The position of the scene-normal target (the last with role 1), or -1.
int32_t normal_target_index(const TargetLayout& layout);
uint64_t shader_hash(const ShaderConfig& config, int32_t normal_target, uint8_t alpha_mode);
WGPUShaderModule create_shader_module(const PipelineConfig& config, const TargetLayout& layout, uint8_t alpha_mode);

// Fills a descriptor's blend state and reports whether the configuration can be drawn at all.
struct BlendResult {
    WGPUBlendState blend{};
    bool logic_fallback = false;
};
BlendResult blend_state(const PipelineConfig& config, uint8_t alpha_mode);
WGPUCompareFunction depth_compare(uint32_t gx_compare);

// Takes a reference of `module`; returns null when the device refuses the pipeline (logged once
// per label).
WGPURenderPipeline create_pipeline(const PipelineConfig& config, const TargetLayout& layout,
                                   const VariantBytes& variant, WGPUShaderModule module, const char* label);

// The runtime's cache key of the bind group of the textures the shader samples (0 = none).
uint64_t texture_bind_group(const ShaderInfo& info);
void begin_frame();

} // namespace vantor::gx
