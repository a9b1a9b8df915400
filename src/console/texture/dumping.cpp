/*
 * Converts one console texture to direct colour and hands the result to the DDS writer. Palette
 * formats go through the indexed conversion and fail without palette bytes, while other formats
 * are converted directly.
 */
#include "console/texture/dumping.h"

#include "console/gfx/texture/convert.h"
#include "console/texture/image_files.h"
#include "console/texture/registry.h"

namespace vantor::texture {

bool dump_texture(const TextureKey& key, uint32_t format, uint32_t width, uint32_t height,
                  std::span<const uint8_t> data, const std::optional<PaletteSource>& palette) {
    gfx::ConvertedTexture image;
    if (is_palette_format(format)) {
        if (!palette || palette->bytes.empty()) return false;
        image = gfx::convert_indexed_texture(format, width, height, 1, data, palette->format, palette->entry_count,
                                             palette->bytes);
    } else {
        image = gfx::convert_texture(format, width, height, 1, data);
    }
    const uint64_t expected = uint64_t{width} * height * 4;
    // The writer stores bytes unchanged under an RGBA8 header, so a conversion that yields another
    // format or length is refused here.
    if (image.format != kFormatRGBA8 || image.data.empty() || image.data.size() != expected) return false;
    return write_rgba8_dds(dump_folder() / dump_file_name(key), width, height,
                           std::span<const uint8_t>(image.data.data(), image.data.size()));
}

} // namespace vantor::texture
