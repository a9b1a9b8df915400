// The shared texture handle of the graphics runtime. The runtime's own definition is used
// once it exists in the tree; until then this one stands in with the same field names.
#pragma once

#include <cstdint>
#include <memory>

#if __has_include("console/gfx/texture_ref.h")
#include "console/gfx/texture_ref.h"
#else
#include "console/gpu/handle.h"

namespace vantor::gfx {

struct TextureRef {
  gpu::Handle<WGPUTexture> texture;
  gpu::Handle<WGPUTextureView> view;
  gpu::Handle<WGPUTextureView> render_view;  // none for sampled-only textures
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t format = 0;  // WebGPU texture format
  uint32_t mip_count = 1;
  int32_t gx_format = -1;  // console texture code, -1 for none
  bool has_arbitrary_mips = false;
  bool is_replacement = false;
};

}  // namespace vantor::gfx
#endif

namespace vantor::gfx {
// Shared ownership: the last holder releases the texture and its views.
using TextureHandle = std::shared_ptr<TextureRef>;
}  // namespace vantor::gfx
