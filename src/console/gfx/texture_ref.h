// A texture shared between its owner and the frame packets that read or write it.
#pragma once

#include "console/gpu/handle.h"

#include <cstdint>

namespace vantor::gfx {

struct TextureRef {
    gpu::Handle<WGPUTexture> texture;
    gpu::Handle<WGPUTextureView> view;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};

}  // namespace vantor::gfx
