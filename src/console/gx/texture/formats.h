// Console texture formats: tile geometry and data sizes.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantor::gx {

// The largest level count a texture of this size can have: floor(log2(max(w, h))) + 1.
uint32_t max_mip_count(uint32_t width, uint32_t height);
// The level count clamped to what the size allows (at least 1 for a non-empty size).
uint32_t clamp_mip_count(uint32_t width, uint32_t height, uint32_t mip_count);

// Bytes of console data for all levels (whole tiles); 0 for an empty size or unknown code.
uint64_t texture_source_size(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count);
uint64_t palette_source_size(uint32_t entry_count);
// Bytes of the base level that a replacement key hashes: the level's tiles, or for a copy format
// the console's buffer size of one level; 0 for an empty size or unknown code.
uint64_t base_level_size(uint32_t code, uint32_t width, uint32_t height);

} // namespace vantor::gx
