// Small creation helpers for device objects made from WGSL text and entry lists.
#pragma once

#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <span>
#include <string_view>

namespace vantor::gfx {

gpu::Handle<WGPUShaderModule> create_wgsl_module(std::string_view source, const char* label);
gpu::Handle<WGPUBindGroupLayout> create_bind_group_layout(const char* label,
                                                          std::span<const WGPUBindGroupLayoutEntry> entries);
gpu::Handle<WGPUBindGroup> create_bind_group(WGPUBindGroupLayout layout, std::span<const WGPUBindGroupEntry> entries,
                                             const char* label = nullptr);

} // namespace vantor::gfx
