// The runtime replacement key of a console texture: the hash of its base level and, for the
// colour-index formats, the hash of the palette entries its base level uses. The GX texture cache
// and texture replacement build keys only through these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vantor::texture {

// Lowest and highest palette index a base level uses; empty for other formats or no indices.
struct IndexRange {
    uint32_t lowest = 0xFFFFFFFF, highest = 0;
    bool empty() const { return lowest > highest; }
};

inline bool is_palette_format(uint32_t format) { return format == 8 || format == 9 || format == 10; }

uint64_t texture_hash(std::span<const uint8_t> level0);
IndexRange palette_index_range(uint32_t format, std::span<const uint8_t> level0);
// Hash of the palette entries from the lowest to the highest index; none for an empty range or a
// palette that ends before the highest index.
std::optional<uint64_t> palette_range_hash(const IndexRange& range, std::span<const uint8_t> palette);
// The same from the texels: none for a format other than 8, 9, 10, no texels or no palette.
std::optional<uint64_t> palette_range_hash(uint32_t format, std::span<const uint8_t> texels,
                                           std::span<const uint8_t> palette);

} // namespace vantor::texture
