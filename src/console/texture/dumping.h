// Dumping of console textures without replacement: the base level in direct colour, written as a
// one-level RGBA8 DDS file named after the runtime key in the dump folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "console/texture/texture_names.h"

namespace vantor::texture {

struct PaletteSource {
    uint32_t format = 0;
    uint16_t entry_count = 0;
    std::span<const uint8_t> bytes;
};

// Palette formats need `palette`; true when the file was written.
bool dump_texture(const TextureKey& key, uint32_t format, uint32_t width, uint32_t height,
                  std::span<const uint8_t> data, const std::optional<PaletteSource>& palette);

} // namespace vantor::texture
