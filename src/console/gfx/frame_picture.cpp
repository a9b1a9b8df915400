/*
 * Reads the colour of the frame's render target back into memory. The calling thread queues one
 * task on the render worker; that task picks the single-sampled target, fetches its texels and
 * packs them into the caller's picture, while the caller waits for the worker. When there is no
 * device, no target or no texels, the picture stays empty.
 */
#include "console/gfx/frame_picture.h"

#include "console/gfx/render_worker.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/texture_read.h"

namespace vantor::gfx {

namespace {

// The single-sampled target that holds the frame's colour.
const gpu::TextureWithView* frame_target() {
    const gpu::TextureWithView& color = gpu::render_targets.color;
    if (!color.texture) return nullptr;
    if (gpu::graphics_config.sample_count <= 1) return &color;
    const gpu::TextureWithView& resolved = gpu::render_targets.resolved_color;
    return resolved.texture ? &resolved : nullptr;
}

// On the render worker, after the frame's own work: the target's texels as red, green and blue.
void read_target(const gpu::TextureWithView& target, FramePicture& out) {
    const bool bgra = target.format == WGPUTextureFormat_BGRA8Unorm;
    // Other formats are refused, as the packing below knows only four-byte texels in these two
    // channel orders.
    if (!bgra && target.format != WGPUTextureFormat_RGBA8Unorm) return;
    const uint32_t width = target.size.width, height = target.size.height;
    const std::vector<uint8_t> texels = gpu::read_texture(target.texture.get(), width, height, 4);
    if (texels.empty()) return;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* texel = &texels[i * 4];
        uint8_t* rgb = &out.rgb[i * 3];
        rgb[0] = texel[bgra ? 2 : 0];
        rgb[1] = texel[1];
        rgb[2] = texel[bgra ? 0 : 2];
    }
}

} // namespace

FramePicture read_frame_picture() {
    FramePicture picture;
    if (!gpu::device) return picture;
    render_worker::submit_task([&picture] {
        if (const gpu::TextureWithView* target = frame_target()) read_target(*target, picture);
    });
    // The task holds a reference to the local picture, so it must have run before this returns.
    render_worker::sync();
    return picture;
}

} // namespace vantor::gfx
