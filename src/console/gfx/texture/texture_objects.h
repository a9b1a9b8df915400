// GPU textures of the GX back end: sampled textures filled from console data, render textures
// written by GPU passes and resolve textures that receive copies of the render target, and the
// uploads of every mip level.
#pragma once

#include <webgpu/webgpu.h>

#include <cstdint>
#include <string_view>

#include "console/gfx/texture_ref.h"

namespace vantor::gfx {

// Bytes handed in by a caller; a size of kUnsizedSpan means "unknown" (no size check).
inline constexpr uint32_t kUnsizedSpan = 0xFFFFFFFF;
struct TextureSpan {
    const uint8_t* data = nullptr;
    uint32_t size = kUnsizedSpan;
};

TextureHandle create_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t code,
                                       std::string_view label);
// Creates, converts and uploads. With `palette` the data are `width` palette entries of texture
// code `code` (height 1, one level).
TextureHandle new_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t code,
                                    TextureSpan data, bool palette, std::string_view label);
// Converts and uploads new contents of the same size.
void write_texture(const TextureHandle& texture, TextureSpan data);
TextureHandle new_render_texture_2d(uint32_t width, uint32_t height, uint32_t code, std::string_view label);
TextureHandle new_resolve_texture_2d(uint32_t width, uint32_t height, uint32_t code, std::string_view label);
WGPUExtent3D block_aligned_extent(WGPUExtent3D extent, uint32_t format);

} // namespace vantor::gfx
