// Console texture and palette format codes as the command stream carries them.
#pragma once

#include <cstdint>

namespace vantor::gx {

enum TextureCode : uint32_t {
    GX_TF_I4 = 0,
    GX_TF_I8 = 1,
    GX_TF_IA4 = 2,
    GX_TF_IA8 = 3,
    GX_TF_RGB565 = 4,
    GX_TF_RGB5A3 = 5,
    GX_TF_RGBA8 = 6,
    GX_TF_C4 = 8,
    GX_TF_C8 = 9,
    GX_TF_C14X2 = 10,
    GX_TF_CMPR = 14,
    GX_TF_Z8 = 17,
    GX_TF_Z16 = 19,
    GX_TF_Z24X8 = 22,
    GX_TF_R8_PC = 65,
    GX_TF_RG8_PC = 67,
    GX_TF_RGBA8_PC = 70,
    GX_TF_BC1_PC = 78,
};

enum TlutFormat : uint32_t {
    GX_TL_IA8 = 0,
    GX_TL_RGB565 = 1,
    GX_TL_RGB5A3 = 2,
};

inline constexpr bool is_color_index(uint32_t code) { return code >= GX_TF_C4 && code <= GX_TF_C14X2; }

// The earlier console's 5-5-5-1 texel (alpha in bit 0) as RGB5A3: an opaque one keeps five
// bits a channel, a transparent one the top four with alpha 0.
inline constexpr uint16_t rgba5551_to_rgb5a3(uint16_t v) {
    if (v & 1) return static_cast<uint16_t>(0x8000 | (v >> 1));
    return static_cast<uint16_t>(((v >> 12) & 0xF) << 8 | ((v >> 7) & 0xF) << 4 | ((v >> 2) & 0xF));
}

} // namespace vantor::gx
