// Runtime keys read straight from a GX texture object: its size, format and data address, and
// the palette loaded under its palette name (or one the caller gives).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/gx/register_state.h"
#include "console/gx/texture/replacement.h"

namespace vantor::texture {

// A palette in console memory: data address and entry count (2 bytes each).
struct PaletteData {
    uint64_t data = 0;
    uint32_t entry_count = 0;
};

// Bytes of the base level, by the object's format; 0 for an empty size or unknown format.
uint32_t base_level_size(const gx::TextureMap& object);
// The palette loaded under the object's palette name; none for a format other than 8, 9, 10, a
// name of 20 or more, or a name without palette data.
std::optional<PaletteData> loaded_palette(const gx::TextureMap& object);
std::optional<uint64_t> palette_range_hash(const gx::TextureMap& object, std::span<const uint8_t> palette);
std::optional<uint64_t> loaded_palette_hash(const gx::TextureMap& object);

TextureKey make_runtime_key(const gx::TextureMap& object);
TextureKey runtime_key(const gx::TextureMap& object);
TextureKey runtime_key_with_palette(const gx::TextureMap& object, const PaletteData& palette);
std::string dump_file_name_for_texture(const gx::TextureMap& object);

// Whether a replacement exists for the object (its data address, or its runtime key with the
// given palette or the loaded one); loads nothing.
bool has_replacement(const gx::TextureMap& object, const std::optional<PaletteData>& palette = std::nullopt);

} // namespace vantor::texture
