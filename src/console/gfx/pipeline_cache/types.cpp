/*
 * Computes the hashes that identify configurations, layouts and pipelines; compute_hash must run
 * after any layout change, since pipeline_key reads only the stored hash.
 */
#include "console/gfx/pipeline_cache/types.h"

#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

namespace vantor::gfx::pipeline_cache {

uint64_t config_hash(ShaderType type, std::span<const uint8_t> bytes) {
    return XXH3_64bits_withSeed(bytes.data(), bytes.size(), static_cast<uint8_t>(type));
}

void TargetLayout::compute_hash() {
    // Room for the count, eight 5-byte targets, the depth format and the sample count: 52 bytes.
    uint8_t buffer[4 + 8 * 5 + 8];
    size_t n = 0;
    auto put32 = [&](uint32_t v) {
        std::memcpy(buffer + n, &v, 4);
        n += 4;
    };
    // Caps the loop at the array's size, while the hash takes the uncapped count.
    uint32_t count = color_count > 8 ? 8 : color_count;
    put32(color_count);
    for (uint32_t i = 0; i < count; ++i) {
        buffer[n++] = colors[i].role;
        put32(colors[i].format);
    }
    put32(depth_format);
    put32(sample_count);
    hash = XXH3_64bits(buffer, n);
}

uint64_t pipeline_key(ShaderType type, uint64_t config_hash, const TargetLayout& layout) {
    if (type == ShaderType::RmlUi) return config_hash;
    // The configuration hash is the seed, so either part changes the key.
    return XXH3_64bits_withSeed(&layout.hash, sizeof layout.hash, config_hash);
}

} // namespace vantor::gfx::pipeline_cache
