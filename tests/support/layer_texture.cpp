#include "support/layer_texture.h"

#include "console/gpu/texture_read.h"

namespace orv::test {

std::vector<uint8_t> read_layer_texture(WGPUTexture texture, uint32_t width, uint32_t height, uint32_t bpp,
                                        WGPUTextureAspect aspect) {
    std::vector<uint8_t> out = vantor::gpu::read_texture(texture, width, height, bpp, aspect);
    // A copy that could not be mapped reads as zeros.
    out.resize(size_t(width) * height * bpp);
    return out;
}

} // namespace orv::test
