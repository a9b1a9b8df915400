/*
 * Builds registry keys from a live GX texture object by hashing its texels and palette directly in
 * console memory. The size, format and texel hash come first, then the palette hash for
 * colour-index formats, taken from the loaded palette or from one the caller passes. Data that is
 * missing gives empty spans or a zero hash, not an error, so a key is always returned.
 */
#include "console/texture/texture_object_keys.h"

#include "console/gx/texture/formats.h"
#include "console/gx/texture/runtime_key.h"
#include "console/gx/texture/texture_cache.h"
#include "console/texture/registry.h"
#include "console/texture/texture_names.h"

namespace vantor::texture {
namespace {

constexpr uint64_t kLowestAddress = 0x10000; // addresses below hold no data

// The span views console memory without a copy, so it shows later writes and must not outlive the
// data.
std::span<const uint8_t> bytes_at(uint64_t address, uint64_t size) {
    return {reinterpret_cast<const uint8_t*>(address), static_cast<size_t>(size)};
}

// The base level's texels; empty without data.
std::span<const uint8_t> base_level(const gx::TextureMap& object) {
    uint32_t n = base_level_size(object);
    if (object.data < kLowestAddress || n == 0) return {};
    return bytes_at(object.data, n);
}

std::span<const uint8_t> palette_bytes(const PaletteData& palette) {
    if (palette.data < kLowestAddress) return {};
    return bytes_at(palette.data, gx::palette_source_size(palette.entry_count));
}

} // namespace

uint32_t base_level_size(const gx::TextureMap& object) {
    uint64_t n = gx::base_level_size(gx::record_format(object), gx::record_width(object), gx::record_height(object));
    // A size that does not fit 32 bits becomes 0, which base_level treats as no data.
    return n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
}

std::optional<PaletteData> loaded_palette(const gx::TextureMap& object) {
    const auto& tluts = gx::register_state().tluts;
    // The slot index is checked before it is used, as the object may carry a palette name beyond
    // the table.
    if (!is_palette_format(gx::record_format(object)) || object.tlut >= tluts.size()) return std::nullopt;
    const gx::Palette& slot = tluts[object.tlut];
    if (slot.data < kLowestAddress || slot.entry_count == 0) return std::nullopt;
    return PaletteData{slot.data, slot.entry_count};
}

std::optional<uint64_t> palette_range_hash(const gx::TextureMap& object, std::span<const uint8_t> palette) {
    return palette_range_hash(gx::record_format(object), base_level(object), palette);
}

std::optional<uint64_t> loaded_palette_hash(const gx::TextureMap& object) {
    auto palette = loaded_palette(object);
    if (!palette) return std::nullopt;
    return palette_range_hash(object, palette_bytes(*palette));
}

// Fills in everything but the palette hash, which the two functions below add. Without texel data
// the texture hash keeps its default.
TextureKey make_runtime_key(const gx::TextureMap& object) {
    TextureKey key;
    key.width = gx::record_width(object);
    key.height = gx::record_height(object);
    key.format = gx::record_format(object);
    key.has_palette = is_palette_format(key.format);
    auto base = base_level(object);
    if (!base.empty()) key.texture_hash = texture_hash(base);
    return key;
}

TextureKey runtime_key(const gx::TextureMap& object) {
    TextureKey key = make_runtime_key(object);
    // A palette that is not loaded or cannot be hashed gives 0, while has_palette stays true.
    if (key.has_palette) key.palette_hash = loaded_palette_hash(object).value_or(0);
    return key;
}

TextureKey runtime_key_with_palette(const gx::TextureMap& object, const PaletteData& palette) {
    TextureKey key = make_runtime_key(object);
    if (key.has_palette) key.palette_hash = palette_range_hash(object, palette_bytes(palette)).value_or(0);
    return key;
}

std::string dump_file_name_for_texture(const gx::TextureMap& object) { return dump_file_name(runtime_key(object)); }

bool has_replacement(const gx::TextureMap& object, const std::optional<PaletteData>& palette) {
    // The key is only worth hashing while keyed registrations exist.
    TextureKey key;
    // Hashing reads the whole base level. With no keyed registrations the key stays at its default
    // and only the data address can match.
    if (texture_key_registrations() > 0)
        key = palette ? runtime_key_with_palette(object, *palette) : runtime_key(object);
    return has_replacement(object.data, key);
}

} // namespace vantor::texture
