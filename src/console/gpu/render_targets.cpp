/*
 * Creates the textures a frame is drawn into and keeps the current set in `render_targets`. Each
 * creator passes its usage, format and sample count to make_target, which returns the texture with
 * its view and, if asked, a sampler. resize_render_targets replaces the set when the size changes,
 * and enable_scene_normals adds the normals target to a set that already has a size. Both read
 * graphics_config, so formats and sample count must be settled before the first resize.
 */
#include "console/gpu/render_targets.h"

#include "console/gpu/context.h"
#include "console/log/log.h"

namespace vantor::gpu {

RenderTargets render_targets;

namespace {

// Clamping to the edge keeps linear filtering at the border from blending in texels of the
// opposite side.
Handle<WGPUSampler> make_sampler(const char* label) {
    WGPUSamplerDescriptor desc{};
    desc.label = string_view(label);
    desc.addressModeU = desc.addressModeV = desc.addressModeW = WGPUAddressMode_ClampToEdge;
    desc.magFilter = desc.minFilter = WGPUFilterMode_Linear;
    desc.mipmapFilter = WGPUMipmapFilterMode_Linear;
    desc.lodMinClamp = 0.0f;
    desc.lodMaxClamp = 1000.0f;
    desc.compare = WGPUCompareFunction_Undefined;
    desc.maxAnisotropy = 1;
    return Handle<WGPUSampler>(wgpuDeviceCreateSampler(device.get(), &desc));
}

// A null view label leaves the view unnamed, while a null sampler label leaves `sampler` null, so
// such a target cannot supply a sampler binding. The size and format are recorded in the result
// because later resize checks compare against them.
TextureWithView make_target(const char* label, WGPUTextureUsage usage, WGPUTextureFormat format, uint32_t width,
                            uint32_t height, uint32_t samples, const char* view_label, const char* sampler_label) {
    TextureWithView out;
    WGPUTextureDescriptor desc{};
    desc.label = string_view(label);
    desc.usage = usage;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {width, height, 1};
    desc.format = format;
    desc.mipLevelCount = 1;
    desc.sampleCount = samples;
    out.texture.reset(wgpuDeviceCreateTexture(device.get(), &desc));
    WGPUTextureViewDescriptor view{};
    view.label = view_label ? string_view(view_label) : WGPUStringView{nullptr, 0};
    view.format = format;
    view.dimension = WGPUTextureViewDimension_2D;
    view.mipLevelCount = 1;
    view.arrayLayerCount = 1;
    view.aspect = WGPUTextureAspect_All;
    out.view.reset(wgpuTextureCreateView(out.texture.get(), &view));
    out.size = desc.size;
    out.format = format;
    if (sampler_label) out.sampler = make_sampler(sampler_label);
    return out;
}

} // namespace

TextureWithView create_render_texture(uint32_t width, uint32_t height, bool multisampled) {
    // resize_render_targets filters out zero sizes beforehand, so this catches direct callers.
    if (width == 0 || height == 0)
        log_fatal(modules::gpu, "Invalid render texture size! {}x{}, multisampled {}, format {}", width, height,
                  multisampled, static_cast<uint32_t>(graphics_config.color_format));
    return make_target("Render texture",
                       WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
                           WGPUTextureUsage_RenderAttachment,
                       graphics_config.color_format, width, height, multisampled ? graphics_config.sample_count : 1,
                       "Render texture view", "Render sampler");
}

TextureWithView create_depth_texture(uint32_t width, uint32_t height) {
    return make_target("Depth texture",
                       WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
                       graphics_config.depth_format, width, height, graphics_config.sample_count, "Depth texture view",
                       "Depth sampler");
}

// The usage has no texture binding, so shaders cannot sample this target; its contents can only be
// copied out. It always has one sample.
TextureWithView create_normals_texture(uint32_t width, uint32_t height) {
    return make_target("Scene normals", WGPUTextureUsage_CopySrc | WGPUTextureUsage_RenderAttachment,
                       WGPUTextureFormat_RGB10A2Unorm, width, height, 1, nullptr, nullptr);
}

void resize_render_targets(uint32_t width, uint32_t height) {
    // A zero size, such as a minimised window may report, keeps the existing targets.
    if (!device || width == 0 || height == 0) return;
    TextureWithView& color = render_targets.color;
    // Only the size of the colour target is compared, so the other targets must always be replaced
    // together with it. A null view forces a rebuild even at the same size.
    if (color.view && color.size.width == width && color.size.height == height) return;
    render_targets.color = create_render_texture(width, height, true);
    render_targets.resolved_color = create_render_texture(width, height, false);
    render_targets.depth = create_depth_texture(width, height);
    if (graphics_config.scene_normals) render_targets.scene_normals = create_normals_texture(width, height);
}

// Returns true at once when already enabled. Otherwise it needs a sized colour target, so it fails
// before the first resize, when the width is still 0. The sample count must be 1 because
// attachments of one pass must agree on it and the normals texture is single-sampled.
bool enable_scene_normals() {
    if (graphics_config.scene_normals) return true;
    const TextureWithView& color = render_targets.color;
    if (!capabilities.coreFeatures || graphics_config.sample_count != 1 || !device || color.size.width == 0 ||
        color.size.height == 0)
        return false;
    render_targets.scene_normals = create_normals_texture(color.size.width, color.size.height);
    // Set only once the texture has been requested; from here on each rebuild in
    // resize_render_targets recreates the normals too.
    graphics_config.scene_normals = true;
    return true;
}

// Drops the references held here; copies held elsewhere keep their textures alive. The
// scene_normals setting is untouched, so the next resize rebuilds that target as well.
void release_render_targets() { render_targets = RenderTargets{}; }

} // namespace vantor::gpu
