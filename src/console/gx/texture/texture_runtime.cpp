/*
 * Supplies the default texture runtime, which works directly on the device's queue, and holds the
 * installed runtime and texture replacement. Each of the two has a built-in object that stands in
 * when null is installed, so the accessors need no null check by callers. The setters take no
 * ownership, so an installed object must outlive its use.
 */
#include "console/gx/texture/texture_runtime.h"

#include "console/gpu/context.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"
#include "console/gx/texture/replacement.h"

namespace vantor::gx {
namespace {

TextureRuntime g_default_runtime;
TextureRuntime* g_runtime = &g_default_runtime;

} // namespace

WGPUDevice TextureRuntime::device() { return gpu::device.get(); }

// Rows are rows of blocks for compressed formats while the height is in texels: an 8x8 BC1 level
// has 16 bytes per row, 2 rows and height 8. Without a queue or a GPU texture the upload is
// dropped silently, but the handle itself must not be null.
void TextureRuntime::push_texture_data(const void* data, uint32_t bytes_per_row, uint32_t rows,
                                       const gfx::TextureHandle& texture, uint32_t mip_level, uint32_t width,
                                       uint32_t height) {
    if (gpu::queue.get() == nullptr || texture->texture.get() == nullptr) return;
    WGPUTexelCopyTextureInfo destination{texture->texture.get(), mip_level, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferLayout layout{0, bytes_per_row, rows};
    WGPUExtent3D extent{width, height, 1};
    // A queue write has no 256-byte row alignment rule, unlike a buffer-to-texture copy, so the
    // pitch is passed unchanged.
    wgpuQueueWriteTexture(gpu::queue.get(), &destination, data, size_t{bytes_per_row} * rows, &layout, &extent);
}

// Each conversion gets its own command buffer, submitted before returning, so it runs after
// earlier queue writes and before work submitted later. The conversion module is initialized on
// first use.
void TextureRuntime::push_palette_conversion(PaletteConversionOp op) {
    WGPUDevice dev = device();
    if (dev == nullptr || gpu::queue.get() == nullptr) return;
    if (!gfx::tex_palette_conv::initialized()) gfx::tex_palette_conv::initialize();
    WGPUCommandEncoderDescriptor ed{};
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(dev, &ed);
    gfx::tex_palette_conv::encode(encoder, op);
    WGPUCommandBufferDescriptor cd{};
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, &cd);
    wgpuQueueSubmit(gpu::queue.get(), 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
}

bool TextureRuntime::has_copy_pipeline(uint32_t) { return false; }
uint16_t TextureRuntime::anisotropy_limit() { return gpu::graphics_config.max_anisotropy; }
uint32_t TextureRuntime::efb_color_format() { return gpu::graphics_config.color_format; }

TextureRuntime* set_texture_runtime(TextureRuntime* runtime) {
    // The built-in runtime is reported as null, so passing the result back to this function
    // restores the earlier state.
    TextureRuntime* previous = g_runtime == &g_default_runtime ? nullptr : g_runtime;
    g_runtime = runtime != nullptr ? runtime : &g_default_runtime;
    return previous;
}
TextureRuntime& texture_runtime() { return *g_runtime; }

} // namespace vantor::gx

namespace vantor::texture {
namespace {
Replacement g_inactive;
Replacement* g_replacement = &g_inactive;
} // namespace

Replacement* set_replacement(Replacement* replacement) {
    Replacement* previous = g_replacement == &g_inactive ? nullptr : g_replacement;
    g_replacement = replacement != nullptr ? replacement : &g_inactive;
    return previous;
}
Replacement& replacement() { return *g_replacement; }

} // namespace vantor::texture
