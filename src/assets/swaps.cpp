#include "assets/asset_read.h"

#include <cstring>

namespace {

constexpr uint32_t kVertexRecordSize = 16;
constexpr uint32_t kVertexWords = 6;

inline void swap16_at(uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}

} // namespace

void swap16_array(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length / 2; ++i) swap16_at(p + 2 * i);
}

void swap32_array(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length / 4; ++i) {
        uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

void swap_vertex_records(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t r = 0; r < length / kVertexRecordSize; ++r)
        for (uint32_t w = 0; w < kVertexWords; ++w) swap16_at(p + r * kVertexRecordSize + 2 * w);
}

void asset_swap(void* buffer, uint32_t length, uint32_t swap) {
    switch (swap) {
    case ASSET_SWAP_16: swap16_array(buffer, length); break;
    case ASSET_SWAP_VERTEX: swap_vertex_records(buffer, length); break;
    case ASSET_SWAP_32: swap32_array(buffer, length); break;
    default: break;
    }
}

void texels_rgba5551_to_rgb5a3(uint16_t* texels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t v = texels[i];
        if (v & 1) {
            texels[i] = static_cast<uint16_t>((v >> 1) | 0x8000);
        } else {
            const uint16_t r = (v >> 12) & 0xF, g = (v >> 7) & 0xF, b = (v >> 2) & 0xF;
            texels[i] = static_cast<uint16_t>(r << 8 | g << 4 | b);
        }
    }
}
