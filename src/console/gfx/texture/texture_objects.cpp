/*
 * Creates WebGPU textures for console texture codes and fills them with converted or unchanged
 * data. Creation chooses the host format, builds the texture with its view and records the console
 * code in gx_format. Data then passes through convert_for, and upload_levels hands either the
 * converted texels or the caller's own bytes to texture_runtime() level by level. write_texture
 * repeats that path on an existing texture, so it depends on the format, level count and gx_format
 * stored at creation. Render and resolve textures get a single level and a render view, with no
 * upload.
 */
#include "console/gfx/texture/texture_objects.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_codes.h"
#include "console/gx/texture/texture_runtime.h"
#include "console/log/log.h"

namespace vantor::gfx {

using namespace vantor::gx;

namespace {

// Every texture can also be copied from: readbacks of copy destinations and dumps read them.
constexpr WGPUTextureUsage kCopyUsage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc;

// The result borrows the string's storage, so the string has to be a local that outlives the
// WebGPU call reading the descriptor; a temporary would leave the label dangling.
WGPUStringView text(const std::string& s) { return WGPUStringView{s.data(), s.size()}; }

// Takes mip_count as given, so callers clamp it first. Without a device the handle still comes
// back with its size and format filled in, but with no texture or views.
TextureHandle make_texture(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t format, WGPUTextureUsage usage,
                           std::string_view label, bool render) {
    std::string name(label);
    WGPUTextureDescriptor desc{};
    desc.label = text(name);
    desc.usage = usage;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {width, height, 1};
    desc.format = static_cast<WGPUTextureFormat>(format);
    desc.mipLevelCount = mip_count;
    desc.sampleCount = 1;
    auto ref = std::make_shared<TextureRef>();
    WGPUDevice device = texture_runtime().device();
    if (device != nullptr) {
        ref->texture = gpu::Handle<WGPUTexture>(wgpuDeviceCreateTexture(device, &desc));
        std::string view_name = fmt::format("{} view", label);
        WGPUTextureViewDescriptor view{};
        view.label = text(view_name);
        view.format = desc.format;
        view.dimension = WGPUTextureViewDimension_2D;
        view.baseMipLevel = 0;
        // Undefined means all remaining levels. Both callers that ask for a render view create a
        // single level, as WebGPU demands of a view used as an attachment.
        view.mipLevelCount = render ? WGPU_MIP_LEVEL_COUNT_UNDEFINED : mip_count;
        view.baseArrayLayer = 0;
        view.arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
        view.aspect = WGPUTextureAspect_Undefined;
        if (ref->texture.get() != nullptr) {
            ref->view = gpu::Handle<WGPUTextureView>(wgpuTextureCreateView(ref->texture.get(), &view));
        }
        if (render) ref->render_view = ref->view;
    }
    ref->width = width;
    ref->height = height;
    ref->depth = 1;
    ref->format = format;
    ref->mip_count = mip_count;
    return ref;
}

// Uploads every level from `bytes` (converted texels or the caller's bytes) and returns the
// number of bytes used. Never reads past `available`: missing bytes upload as zero.
uint64_t upload_levels(const TextureHandle& texture, const uint8_t* bytes, uint64_t available) {
    uint32_t info = texture_format_info(texture->format);
    uint64_t needed = texture_upload_size(texture->format, texture->width, texture->height, texture->mip_count);
    std::vector<uint8_t> padded;
    // A short or null source is copied into a zeroed buffer of the full size, so the loop below
    // needs no bounds checks. Callers with an unsized span pass the largest 64-bit value, which
    // skips this copy; their buffer must then really hold every level.
    if (available < needed || bytes == nullptr) {
        padded.assign(needed, 0);
        if (bytes != nullptr && available != 0) std::memcpy(padded.data(), bytes, available);
        bytes = padded.data();
    }
    uint64_t offset = 0;
    for (uint32_t level = 0; level < texture->mip_count; ++level) {
        uint32_t w = texture->width >> level, h = texture->height >> level;
        // Small levels of a compressed texture are uploaded at their padded size: level 1 of a 12
        // x 12 BC1 texture is 6 x 6, becomes 8 x 8, and so takes 2 rows of 16 bytes. This is the
        // same rounding as in texture_upload_size, which keeps offset within the needed bytes.
        WGPUExtent3D extent = block_aligned_extent({w ? w : 1, h ? h : 1, 1}, texture->format);
        uint32_t bytes_per_row = extent.width / block_width(info) * block_bytes(info);
        uint32_t rows = extent.height / block_height(info);
        texture_runtime().push_texture_data(bytes + offset, bytes_per_row, rows, texture, level, extent.width,
                                            extent.height);
        offset += uint64_t{bytes_per_row} * rows;
    }
    return offset;
}

} // namespace

// Rounds up to whole blocks, so 10 x 6 in BC1 becomes 12 x 8; formats with 1 x 1 blocks come back
// unchanged. The layer count is never rounded.
WGPUExtent3D block_aligned_extent(WGPUExtent3D extent, uint32_t format) {
    uint32_t info = texture_format_info(format);
    uint32_t bw = block_width(info), bh = block_height(info);
    return {(extent.width + bw - 1) / bw * bw, (extent.height + bh - 1) / bh * bh, extent.depthOrArrayLayers};
}

TextureHandle create_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t code,
                                       std::string_view label) {
    uint32_t format = host_texture_format(code);
    // A compressed texture must be whole blocks: other sizes are decoded to RGBA8 instead.
    if (block_compressed(texture_format_info(format)) && !texture_size_is_block_aligned(format, width, height)) {
        // convert_for later recognises this case by finding RGBA8 on a BC1 texture although the
        // device supports BC1.
        format = WGPUTextureFormat_RGBA8Unorm;
    }
    mip_count = clamp_mip_count(width, height, mip_count);
    TextureHandle ref =
        make_texture(width, height, mip_count, format, kCopyUsage | WGPUTextureUsage_TextureBinding, label, false);
    ref->gx_format = static_cast<int32_t>(code);
    return ref;
}

namespace {

// Converts console data for a texture as created; empty when the bytes upload unchanged.
ConvertedTexture convert_for(const TextureRef& texture, uint32_t code, TextureSpan data) {
    // An unsized span is taken to hold exactly the console data of the whole mip chain, so the
    // pointer must cover that many bytes.
    uint64_t size = data.size == kUnsizedSpan
                        ? texture_source_size(code, texture.width, texture.height, texture.mip_count)
                        : data.size;
    // A null pointer becomes an empty span whatever size was passed, so no length is ever paired
    // with missing data.
    ByteSpan span(data.data, data.data ? size : 0);
    if (code == GX_TF_BC1_PC && texture.format == WGPUTextureFormat_RGBA8Unorm && host_format_supported(code)) {
        // Native BC1 refused for an unaligned size: decode like a device without BC.
        ConvertedTexture out;
        // The decoder gets a buffer of the full source size: missing bytes read as zero blocks and
        // surplus bytes are dropped.
        uint64_t needed = texture_source_size(code, texture.width, texture.height, texture.mip_count);
        std::vector<uint8_t> padded(needed, 0);
        if (span.data() && !span.empty())
            std::memcpy(padded.data(), span.data(), std::min<uint64_t>(needed, span.size()));
        out.format = WGPUTextureFormat_RGBA8Unorm;
        out.data = decode_bc1(padded.data(), texture.width, texture.height, texture.mip_count);
        return out;
    }
    return convert_texture(code, texture.width, texture.height, texture.mip_count, span);
}

// Reports only surplus data. Short data is not mentioned here, and an unsized span has no length
// to compare.
void warn_unused(uint64_t used, uint32_t given, std::string_view prefix) {
    if (given != kUnsizedSpan && used < given) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}texture used {} bytes, but given {} bytes", prefix, used, given);
    }
}

} // namespace

// For a palette, width is the number of entries, which sets both the source size and the
// conversion, and mip_count is ignored in favour of one level.
TextureHandle new_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t code,
                                    TextureSpan data, bool palette, std::string_view label) {
    TextureHandle ref = create_static_texture_2d(width, height, palette ? 1 : mip_count, code, label);
    ConvertedTexture converted;
    if (palette) {
        uint64_t size = data.size == kUnsizedSpan ? palette_source_size(width) : data.size;
        converted = convert_tlut(code, width, ByteSpan(data.data, data.data ? size : 0));
        ref->format = WGPUTextureFormat_RGBA8Unorm;
    } else {
        // Conversion comes after creation because it reads the final format and the clamped level
        // count from the texture, not the arguments.
        converted = convert_for(*ref, code, data);
    }
    uint64_t used;
    if (!converted.data.empty()) {
        ref->has_arbitrary_mips = converted.hasArbitraryMips;
        used = upload_levels(ref, converted.data.data(), converted.data.size());
    } else {
        // No converted data means the caller's bytes already have the upload layout, so they go up
        // directly without an extra copy.
        used = upload_levels(ref, data.data, data.size == kUnsizedSpan ? ~uint64_t{0} : data.size);
    }
    warn_unused(static_cast<uint32_t>(used), data.size, fmt::format("new_static_texture_2d[{}]: ", label));
    return ref;
}

void write_texture(const TextureHandle& texture, TextureSpan data) {
    ConvertedTexture converted;
    // A gx_format of -1 marks a texture without a console code; its data is uploaded as it is, in
    // the layout of the host format.
    if (texture->gx_format != -1) {
        converted = convert_for(*texture, static_cast<uint32_t>(texture->gx_format), data);
        // Set again on every write, since new contents can change the answer for the same texture.
        texture->has_arbitrary_mips = converted.hasArbitraryMips;
    }
    uint64_t used = converted.data.empty()
                        ? upload_levels(texture, data.data, data.size == kUnsizedSpan ? ~uint64_t{0} : data.size)
                        : upload_levels(texture, converted.data.data(), converted.data.size());
    warn_unused(static_cast<uint32_t>(used), data.size, "write_texture: ");
}

// Has no CopyDst usage, so WebGPU refuses copies and queue writes into it; its contents have to
// come from a render pass.
TextureHandle new_render_texture_2d(uint32_t width, uint32_t height, uint32_t code, std::string_view label) {
    TextureHandle ref = make_texture(
        width, height, 1, host_texture_format(code),
        WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment, label, true);
    ref->gx_format = static_cast<int32_t>(code);
    return ref;
}

// The format comes from the runtime's EFB colour format, not from code, which is only recorded.
// WebGPU requires a resolve target to have the same format as its colour attachment, so deriving
// it from code could break that match.
TextureHandle new_resolve_texture_2d(uint32_t width, uint32_t height, uint32_t code, std::string_view label) {
    TextureHandle ref =
        make_texture(width, height, 1, texture_runtime().efb_color_format(),
                     kCopyUsage | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment, label, true);
    ref->gx_format = static_cast<int32_t>(code);
    return ref;
}

} // namespace vantor::gfx
