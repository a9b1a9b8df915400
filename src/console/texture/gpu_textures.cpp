/*
 * Builds GPU textures for replacements by two routes. A decoded image is already in its upload
 * format, so its texture and view are created directly through WebGPU and then filled. A raw
 * registration still holds console data and is checked first, then passed to the shared
 * static-texture path. Both routes set is_replacement on the textures they return.
 */
#include "console/texture/gpu_textures.h"

#include <fmt/format.h>

#include <string>

#include "console/gfx/texture/host_formats.h"
#include "console/gfx/texture/texture_objects.h"
#include "console/gx/texture/texture_runtime.h"
#include "console/log/log.h"
#include "console/texture/registry.h"
#include "console/texture/replacement_loading.h"

namespace vantor::texture {

namespace {

std::string label_for(uint64_t id, std::string_view label) {
    return label.empty() ? fmt::format("TextureReplacement {}", id) : std::string(label);
}

// The view borrows the characters, so the string must stay alive until the WebGPU call using it
// returns; a temporary must not be passed.
WGPUStringView text(const std::string& s) { return WGPUStringView{s.data(), s.size()}; }

} // namespace

gfx::TextureHandle create_gpu_texture(uint64_t registration_id, std::string_view label, const DecodedImage& image) {
    const std::string name = label_for(registration_id, label);
    auto ref = std::make_shared<gfx::TextureRef>();
    ref->width = image.width;
    ref->height = image.height;
    ref->depth = 1;
    ref->format = image.format;
    ref->mip_count = image.mip_count;
    ref->gx_format = -1;
    ref->is_replacement = true;
    WGPUDevice device = gx::texture_runtime().device();
    // Without a device the caller still gets a non-null handle with size, format and level count
    // filled in, but with no texture or view.
    if (device == nullptr) return ref;
    WGPUTextureDescriptor desc{};
    desc.label = text(name);
    desc.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {image.width, image.height, 1};
    desc.format = static_cast<WGPUTextureFormat>(image.format);
    desc.mipLevelCount = image.mip_count;
    desc.sampleCount = 1;
    ref->texture = gpu::Handle<WGPUTexture>(wgpuDeviceCreateTexture(device, &desc));
    if (ref->texture.get() != nullptr) {
        const std::string view_name = fmt::format("{} view", name);
        WGPUTextureViewDescriptor view{};
        view.label = text(view_name);
        view.format = desc.format;
        view.dimension = WGPUTextureViewDimension_2D;
        view.baseMipLevel = 0;
        view.mipLevelCount = image.mip_count;
        view.baseArrayLayer = 0;
        view.arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
        view.aspect = WGPUTextureAspect_Undefined;
        ref->view = gpu::Handle<WGPUTextureView>(wgpuTextureCreateView(ref->texture.get(), &view));
    }
    const uint64_t size = image.data.size();
    // The span length has 32 bits, so any size that reaches kUnsizedSpan is passed as kUnsizedSpan
    // itself.
    gfx::write_texture(ref, {image.data.data(), size < gfx::kUnsizedSpan ? uint32_t(size) : gfx::kUnsizedSpan});
    return ref;
}

gfx::TextureHandle create_raw_replacement(const Registration& registration) {
    const RawImage& raw = registration.raw;
    if (raw.data == nullptr || raw.size == 0 || raw.width == 0 || raw.height == 0 || raw.mip_count == 0) return {};
    const std::string name = registration.label.empty() ? std::to_string(registration.id) : registration.label;
    // raw.format is the console format; the support and alignment checks need the format it will
    // have on the GPU, while the creation call below takes the console format.
    const uint32_t upload = gfx::host_texture_format(raw.format);
    if (format_unsupported(upload)) {
        log_at(modules::texture, VANTOR_LOG_WARNING,
               "texture_replacement: failed to load raw replacement {} due to unsupported format: {}", name, upload);
        return {};
    }
    if (!check_block_alignment(name, upload, raw.width, raw.height)) return {};
    // Unlike the decoded route, an oversized length is capped one below kUnsizedSpan, so it never
    // equals that special value.
    const uint32_t size = raw.size < gfx::kUnsizedSpan ? uint32_t(raw.size) : gfx::kUnsizedSpan - 1;
    gfx::TextureHandle texture =
        gfx::new_static_texture_2d(raw.width, raw.height, raw.mip_count, raw.format, {raw.data, size}, false,
                                   label_for(registration.id, registration.label));
    // Creation may yield an empty handle, which is returned unmarked.
    if (texture) texture->is_replacement = true;
    return texture;
}

} // namespace vantor::texture
