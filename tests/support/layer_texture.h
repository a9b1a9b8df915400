// Read-back of a texture on the console layer's own device, for tests and benchmarks.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>
#include <vector>

namespace orv::test {

// The texels of level 0, row by row without padding; waits for the copy on the layer's instance.
std::vector<uint8_t> read_layer_texture(WGPUTexture texture, uint32_t width, uint32_t height, uint32_t bytes_per_texel,
                                        WGPUTextureAspect aspect = WGPUTextureAspect_All);

} // namespace orv::test
