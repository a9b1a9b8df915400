// Unaligned big- and little-endian loads from byte buffers.
#pragma once

#include <cstdint>

namespace vantor::discimage {

// Each byte is widened before shifting, because a promoted int shifted by 24 could reach the sign
// bit; 12 34 56 78 loads as 0x12345678.
inline uint32_t load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t load_be64(const uint8_t* p) { return uint64_t(load_be32(p)) << 32 | load_be32(p + 4); }
inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}
// The high half sits at p + 4.
inline uint64_t load_le64(const uint8_t* p) { return uint64_t(load_le32(p + 4)) << 32 | load_le32(p); }

} // namespace vantor::discimage
