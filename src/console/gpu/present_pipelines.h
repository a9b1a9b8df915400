// The XFB copy pipelines (opaque blit and premultiplied-alpha overlay) and the present-resample
// pipeline that scales a frame to the output with filtered or area sampling.
#pragma once

#include "console/gpu/handle.h"
#include "console/gpu/render_targets.h"

#include <array>
#include <cstdint>

namespace vantor::gpu {

enum SamplerMode : uint32_t {
    kSamplerFiltered = 0,
    kSamplerArea = 1,
};

struct PresentUniforms {
    uint32_t sampler_mode;
    float frame_width;
    float frame_height;
    uint32_t padding;
};
static_assert(sizeof(PresentUniforms) == 16);

// A new reference to the cached pipeline for the format (both variants are made together).
Handle<WGPURenderPipeline> get_copy_pipeline(WGPUTextureFormat format, bool premultiplied);
Handle<WGPUBindGroup> create_copy_bind_group(const TextureWithView& source);
void create_present_pipeline();
PresentUniforms present_uniforms(uint32_t width, uint32_t height);
void encode_present_resample(WGPUCommandEncoder encoder, const TextureWithView& source,
                             const TextureWithView& destination, WGPUBuffer uniforms, uint64_t offset);
void set_sampler_mode(uint32_t mode);
uint32_t get_sampler_mode();
// Number of formats in the copy-pipeline cache.
size_t copy_pipeline_count();
void release_present_pipelines();

} // namespace vantor::gpu
