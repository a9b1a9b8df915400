// The sampler descriptor of a texture map.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>

#include "console/gfx/texture_ref.h"

namespace vantor::gx {

// The sampler of a texture map from its mode and LOD words and the bound texture (may be null).
WGPUSamplerDescriptor sampler_descriptor(const gfx::TextureRef* texture, uint32_t mode, uint32_t lod);

} // namespace vantor::gx
