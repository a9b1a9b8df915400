// Read-back of a texture on the layer's device: the copy submitted and waited for at once.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>
#include <vector>

namespace vantor::gpu {

// The texels of level 0, row by row without padding; empty when the copy could not be mapped.
// Blocks until the copy is done: for captures and tests, not for every frame.
std::vector<uint8_t> read_texture(WGPUTexture texture, uint32_t width, uint32_t height, uint32_t bytes_per_texel,
                                  WGPUTextureAspect aspect = WGPUTextureAspect_All);

} // namespace vantor::gpu
