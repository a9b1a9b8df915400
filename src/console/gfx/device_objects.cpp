/*
 * Fills WebGPU descriptors on the stack and wraps each created object in a gpu::Handle. The
 * helpers test neither the device nor the result: gpu::device must be set before they are called,
 * and a validation error goes to whatever error scope the caller has open.
 */
#include "console/gfx/device_objects.h"

#include "console/gpu/context.h"

namespace vantor::gfx {

gpu::Handle<WGPUShaderModule> create_wgsl_module(std::string_view source, const char* label) {
    WGPUShaderSourceWGSL wgsl{};
    // sType marks the chained struct as WGSL. The text travels with its length, so source needs no
    // terminator.
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = {source.data(), source.size()};
    WGPUShaderModuleDescriptor desc{};
    desc.nextInChain = &wgsl.chain;
    desc.label = gpu::string_view(label);
    return gpu::Handle<WGPUShaderModule>(wgpuDeviceCreateShaderModule(gpu::device.get(), &desc));
}

gpu::Handle<WGPUBindGroupLayout> create_bind_group_layout(const char* label,
                                                          std::span<const WGPUBindGroupLayoutEntry> entries) {
    WGPUBindGroupLayoutDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.entryCount = entries.size();
    desc.entries = entries.data();
    return gpu::Handle<WGPUBindGroupLayout>(wgpuDeviceCreateBindGroupLayout(gpu::device.get(), &desc));
}

gpu::Handle<WGPUBindGroup> create_bind_group(WGPUBindGroupLayout layout, std::span<const WGPUBindGroupEntry> entries,
                                             const char* label) {
    WGPUBindGroupDescriptor desc{};
    // A null label, the default argument, becomes an empty view.
    desc.label = label ? gpu::string_view(label) : WGPUStringView{nullptr, 0};
    desc.layout = layout;
    desc.entryCount = entries.size();
    desc.entries = entries.data();
    return gpu::Handle<WGPUBindGroup>(wgpuDeviceCreateBindGroup(gpu::device.get(), &desc));
}

} // namespace vantor::gfx
