// A texture shared between its owner and the frame packets that read or write it.
#pragma once

#include "console/gpu/handle.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vantor::gfx {

// Told of each view of a texture reference as the reference is destroyed (the graphics runtime
// drops the cached bind groups that name it); null while no runtime runs.
using TextureReleaseHook = void (*)(WGPUTextureView view);
inline std::atomic<TextureReleaseHook> texture_release_hook{nullptr};

struct TextureRef {
    gpu::Handle<WGPUTexture> texture;
    gpu::Handle<WGPUTextureView> view;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    // Filled by the GX texture back end.
    gpu::Handle<WGPUTextureView> render_view; // none for sampled-only textures
    uint32_t depth = 1;
    uint32_t mip_count = 1;
    int32_t gx_format = -1;          // console texture code, -1 for none
    bool has_arbitrary_mips = false; // the mip levels are not plain down-samples
    bool is_replacement = false;     // a texture-pack texture

    ~TextureRef() {
        if (TextureReleaseHook hook = texture_release_hook.load(std::memory_order_acquire)) {
            if (view) hook(view.get());
            if (render_view) hook(render_view.get());
        }
    }
};

// Shared ownership: the last holder releases the texture and its views.
using TextureHandle = std::shared_ptr<TextureRef>;

} // namespace vantor::gfx
