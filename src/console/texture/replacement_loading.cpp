/*
 * Turns a replacement source, either a file on disk or a name read through a callback, into one
 * decoded image. Both entry points decode the base image themselves and pass it to a shared
 * routine with a reader for the smaller levels. That routine checks format and block alignment,
 * asks the reader for level after level until one is missing or unfit, and joins what it got into
 * one buffer. An unusable base fails the load, while a bad smaller level just ends the chain
 * early.
 */
#include "console/texture/replacement_loading.h"

#include "console/fs/file_access.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gpu/context.h"
#include "console/log/log.h"

#include <cstring>
#include <functional>
#include <vector>

namespace vantor::texture {

namespace {

// Setting bit 0x20 turns an ASCII capital into its small letter: 'P' is 0x50 and becomes 0x70,
// 'p'. The length test comes first so the indexing stays in range.
bool is_png_extension(std::string_view ext) {
    return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
           (ext[3] | 0x20) == 'g';
}

} // namespace

std::optional<DecodedImage> load_image_file(const std::filesystem::path& path) {
    if (is_png_extension(fs::path_to_utf8(path.extension()))) return read_png_file(path);
    return load_dds_file(path);
}

std::optional<DecodedImage> decode_image(std::string_view name, std::span<const uint8_t> bytes) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && is_png_extension(name.substr(dot))) return decode_png(bytes);
    return decode_dds(bytes);
}

bool format_unsupported(uint32_t format) {
    // Both range tests rely on the block formats having consecutive values. A format outside the
    // ranges counts as supported.
    if (format >= WGPUTextureFormat_BC1RGBAUnorm && format <= WGPUTextureFormat_BC7RGBAUnormSrgb) {
        return !gpu::capabilities.textureCompressionBC;
    }
    if (format >= kFormatASTCFirst && format <= kFormatASTCLast) return !gpu::capabilities.textureCompressionASTC;
    return false;
}

bool check_block_alignment(std::string_view name, uint32_t format, uint32_t width, uint32_t height) {
    if (gfx::texture_size_is_block_aligned(format, width, height)) return true;
    uint32_t info = gfx::texture_format_info(format);
    log_at(modules::texture, VANTOR_LOG_WARNING,
           "texture_replacement: failed to load texture {} because {}x{} is not aligned to {}x{} texel blocks for "
           "format {}",
           name, width, height, gfx::block_width(info), gfx::block_height(info), format);
    return false;
}

// Cuts the image down to its first level in place. Images with fewer than two levels pass
// unchanged, and on failure the image is left as it was.
bool slice_first_mip(DecodedImage& image) {
    if (image.mip_count < 2) return true;
    auto size = level_chain_size(image.format, image.width, image.height, 1);
    // Without the upper bound, resize could grow the buffer and fill the missing texels with
    // zeros.
    if (!size || *size == 0 || *size > image.data.size()) return false;
    image.data.resize(*size);
    image.data.shrink_to_fit();
    image.mip_count = 1;
    return true;
}

// The level goes between stem and extension: "pack/a.dds" at level 2 gives "pack/a_mip2.dds".
std::filesystem::path mip_path(const std::filesystem::path& base, uint32_t level) {
    std::filesystem::path name = base.stem();
    name += fs::utf8_to_path("_mip" + std::to_string(level));
    name += base.extension();
    return base.parent_path() / name;
}

std::string mip_name(std::string_view name, uint32_t level) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    std::string_view stem = name, ext;
    // A dot before the last slash belongs to a directory, not to an extension: "a.b/c" at level 1
    // becomes "a.b/c_mip1".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    return std::string(stem) + "_mip" + std::to_string(level) + std::string(ext);
}

namespace {

// One level read for the mip chain: none when the level does not exist, else the image (none
// inside when it could not be read).
using MipReader = std::function<std::optional<std::optional<DecodedImage>>(uint32_t level, std::string& text)>;

std::optional<DecodedImage> load_with_mips(const std::string& name, std::optional<DecodedImage> base,
                                           const MipReader& read_mip) {
    if (!base) {
        log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: failed to load texture {}", name);
        return std::nullopt;
    }
    if (format_unsupported(base->format)) {
        log_at(modules::texture, VANTOR_LOG_WARNING,
               "texture_replacement: failed to load texture {} due to unsupported format: {}", name, base->format);
        return std::nullopt;
    }
    if (!check_block_alignment(name, base->format, base->width, base->height)) return std::nullopt;
    // An image that brings its own levels is used as it is, and no "_mip" sources are looked for.
    if (base->mip_count >= 2) return base;

    // The chain never holds more levels than the size allows: the search ends at 1x1.
    const uint32_t most = full_mip_count(base->width, base->height);
    std::vector<DecodedImage> levels;
    for (uint32_t n = 1; n < most; ++n) {
        std::string mip_text;
        auto read = read_mip(n, mip_text);
        // The first missing level ends the search, since a chain cannot have gaps. The levels
        // found before it are still used, here and at the other breaks below.
        if (!read) break;
        auto level = std::move(*read);
        if (!level) {
            log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: could not load mip {}", mip_text);
            break;
        }
        // Each side halves per level but never drops below 1: a 64x16 base expects 2x1 at level 5,
        // as 16 >> 5 is 0.
        uint32_t w = std::max(1u, base->width >> n), h = std::max(1u, base->height >> n);
        if (level->format != base->format || level->width != w || level->height != h) {
            log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: expected {}x{} for mip {}, got {}x{}", w,
                   h, mip_text, level->width, level->height);
            break;
        }
        // A level's own file may hold further levels. They have to go, or their bytes would land
        // in the place of the next level.
        if (!slice_first_mip(*level)) {
            log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: could not slice first mip {}", mip_text);
            break;
        }
        levels.push_back(std::move(*level));
    }
    if (levels.empty()) return base;

    const uint32_t count = 1 + uint32_t(levels.size());
    // The size of the whole chain is worked out from format and dimensions alone, then used to
    // check the joined bytes.
    auto total = level_chain_size(base->format, base->width, base->height, count);
    if (!total || *total == 0) return std::nullopt;
    DecodedImage chain{base->format, base->width, base->height, count, {}, true};
    // The base gives up its buffer here, so later failures return nothing instead of falling back
    // to the base.
    chain.data = std::move(base->data);
    chain.data.reserve(*total);
    if (chain.data.size() > *total) return std::nullopt;
    for (const auto& level : levels) {
        // Comparing with the space left, not with a sum, cannot overflow, because the chain is
        // known to be no longer than the total at this point.
        if (level.data.size() > *total - chain.data.size()) return std::nullopt;
        chain.data.insert(chain.data.end(), level.data.begin(), level.data.end());
    }
    // A short chain is refused too, so a returned chain has exactly the bytes its level count
    // calls for.
    if (chain.data.size() != *total) return std::nullopt;
    return chain;
}

} // namespace

std::optional<DecodedImage> load_file_replacement(const std::filesystem::path& path) {
    return load_with_mips(fs::path_to_utf8(path), load_image_file(path),
                          [&](uint32_t n, std::string& text) -> std::optional<std::optional<DecodedImage>> {
                              std::filesystem::path mip = mip_path(path, n);
                              std::error_code ec;
                              // The error_code overload reports a failed query as false instead of
                              // throwing, so an unreadable path ends the chain like a missing one.
                              if (!std::filesystem::is_regular_file(mip, ec)) return std::nullopt;
                              text = fs::path_to_utf8(mip);
                              return load_image_file(mip);
                          });
}

std::optional<DecodedImage> load_virtual_replacement(const std::string& name,
                                                     const std::shared_ptr<VirtualReadState>& state,
                                                     const VirtualReadCallback& callback) {
    std::vector<uint8_t> bytes;
    std::optional<DecodedImage> base;
    // When the read fails the base stays empty, and load_with_mips logs the failure and returns
    // nothing.
    if (read_virtual(state, callback, name, bytes)) base = decode_image(name, bytes);
    return load_with_mips(name, std::move(base),
                          [&](uint32_t n, std::string& text) -> std::optional<std::optional<DecodedImage>> {
                              text = mip_name(name, n);
                              std::vector<uint8_t> mip;
                              // A failed read counts as a missing level and ends the chain
                              // quietly. Only bytes that were read but not decoded lead to a
                              // warning.
                              if (!read_virtual(state, callback, text, mip)) return std::nullopt;
                              return decode_image(text, mip);
                          });
}

} // namespace vantor::texture
