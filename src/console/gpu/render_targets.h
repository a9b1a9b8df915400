// The frame's render targets: colour, resolved colour, depth and scene normals.
#pragma once

#include "console/gpu/handle.h"

#include <cstdint>

namespace vantor::gpu {

struct TextureWithView {
    Handle<WGPUTexture> texture;
    Handle<WGPUTextureView> view; // null: the target does not exist yet
    WGPUExtent3D size{0, 1, 1};
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    Handle<WGPUSampler> sampler;

    // Copies share the handles (each copy holds its own references).
    TextureWithView() = default;
    TextureWithView(TextureWithView&&) noexcept = default;
    TextureWithView& operator=(TextureWithView&&) noexcept = default;
    TextureWithView(const TextureWithView&) = default;
    TextureWithView& operator=(const TextureWithView&) = default;
};

struct RenderTargets {
    TextureWithView color;
    TextureWithView resolved_color;
    TextureWithView depth;
    TextureWithView scene_normals;
};

extern RenderTargets render_targets;

// Colour-format target; a zero size is fatal.
TextureWithView create_render_texture(uint32_t width, uint32_t height, bool multisampled);
TextureWithView create_depth_texture(uint32_t width, uint32_t height);
TextureWithView create_normals_texture(uint32_t width, uint32_t height);
void resize_render_targets(uint32_t width, uint32_t height);
bool enable_scene_normals();
void release_render_targets();

} // namespace vantor::gpu
