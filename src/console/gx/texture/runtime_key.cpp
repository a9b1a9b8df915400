/*
 * Hashes a base level and the part of its palette that it uses. The range is found from the texels
 * first, then hashed from the palette, so changes to unused entries outside it leave the hash
 * alone.
 */
#include "console/gx/texture/runtime_key.h"

#include <xxhash.h>

namespace vantor::texture {

uint64_t texture_hash(std::span<const uint8_t> level0) { return XXH64(level0.data(), level0.size(), 0); }

IndexRange palette_index_range(uint32_t format, std::span<const uint8_t> level0) {
    // The range starts inverted, so the first index seen sets both ends.
    IndexRange range;
    auto see = [&](uint32_t index) {
        if (index < range.lowest) range.lowest = index;
        if (index > range.highest) range.highest = index;
    };
    if (format == 8) {
        for (uint8_t b : level0) {
            see(b >> 4);
            see(b & 0xF);
        }
    } else if (format == 9) {
        for (uint8_t b : level0) see(b);
    } else if (format == 10) {
        // Indices are big-endian with the top two bits masked off: bytes 0x40 0x05 give 5.
        for (size_t i = 0; i + 1 < level0.size(); i += 2) see(((uint32_t{level0[i]} << 8) | level0[i + 1]) & 0x3FFF);
    }
    return range;
}

std::optional<uint64_t> palette_range_hash(const IndexRange& range, std::span<const uint8_t> palette) {
    // Entries are two bytes: range 3 to 5 needs 12 palette bytes and hashes 6 from offset 6.
    if (range.empty() || palette.size() < (uint64_t{range.highest} + 1) * 2) return std::nullopt;
    return XXH64(palette.data() + size_t{range.lowest} * 2, (size_t{range.highest} - range.lowest + 1) * 2, 0);
}

std::optional<uint64_t> palette_range_hash(uint32_t format, std::span<const uint8_t> texels,
                                           std::span<const uint8_t> palette) {
    if (!is_palette_format(format) || texels.empty() || palette.empty()) return std::nullopt;
    return palette_range_hash(palette_index_range(format, texels), palette);
}

} // namespace vantor::texture
