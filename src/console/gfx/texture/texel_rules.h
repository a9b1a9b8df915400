// Expansion of console texel fields to 8-bit RGBA.
#pragma once

#include <cstdint>

#include "framework/bytes/byte_order.h"

namespace vantor::gfx::texel {

// Repeats the bits downwards so that 0 stays 0 and 7 becomes 255; 5 (101) gives 160 | 20 | 2 =
// 182. As in the other expansions, callers mask the field first.
inline uint8_t expand3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
inline uint8_t expand4(uint32_t v) { return static_cast<uint8_t>(v * 17); }
inline uint8_t expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_le16;

inline void put(uint8_t* o, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    o[0] = r;
    o[1] = g;
    o[2] = b;
    o[3] = a;
}

// Big-endian 16-bit IA8 value: first byte alpha, second intensity.
inline void ia8(const uint8_t* p, uint8_t* o) { put(o, p[1], p[1], p[1], p[0]); }

// The red shift needs no mask because v has only 16 bits.
inline void rgb565(uint16_t v, uint8_t* o) {
    put(o, expand5(v >> 11), expand6((v >> 5) & 0x3F), expand5(v & 0x1F), 255);
}

inline void rgb5a3(uint16_t v, uint8_t* o) {
    if (v & 0x8000) {
        put(o, expand5((v >> 10) & 0x1F), expand5((v >> 5) & 0x1F), expand5(v & 0x1F), 255);
    } else {
        // With the top bit clear, three bits are alpha and each colour has four: 0x3F00 gives red
        // 255, green 0, blue 0 and alpha expand3(3) = 109.
        put(o, expand4((v >> 8) & 0xF), expand4((v >> 4) & 0xF), expand4(v & 0xF), expand3((v >> 12) & 7));
    }
}

} // namespace vantor::gfx::texel
