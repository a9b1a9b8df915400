// Unaligned big-endian loads and stores (and little-endian loads) over byte buffers, and the
// in-place byte swap of arrays: the one helper every reader of console data and file formats
// uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nimbrel::bytes {

inline uint16_t load_be16(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t load_be32(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline uint64_t load_be64(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return uint64_t{load_be32(p)} << 32 | load_be32(p + 4);
}

inline void store_be16(void* data, uint16_t value) {
    auto* p = static_cast<uint8_t*>(data);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

inline void store_be32(void* data, uint32_t value) {
    auto* p = static_cast<uint8_t*>(data);
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

inline void store_be64(void* data, uint64_t value) {
    auto* p = static_cast<uint8_t*>(data);
    store_be32(p, static_cast<uint32_t>(value >> 32));
    store_be32(p + 4, static_cast<uint32_t>(value));
}

inline uint16_t load_le16(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

inline uint32_t load_le32(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

inline uint64_t load_le64(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return uint64_t{load_le32(p + 4)} << 32 | load_le32(p);
}

// Reverses the bytes of each of `count` elements of T (16 or 32 bits) at `data`, in place.
template <typename T>
inline void swap_in_place(void* data, size_t count) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < count; ++i, p += sizeof(T)) {
        T v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (sizeof(T) == 2) {
            v = __builtin_bswap16(v);
        } else {
            v = __builtin_bswap32(v);
        }
        std::memcpy(p, &v, sizeof v);
    }
}

} // namespace nimbrel::bytes
