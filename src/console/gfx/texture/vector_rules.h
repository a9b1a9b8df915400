// Texel rules for vector registers, written once over a vector width: `O` supplies the register
// type and its 16-bit lane operations. Included by the 128-bit decoder and by the 256-bit one,
// which is compiled for AVX2 on its own.
#pragma once

#include <cstdint>

namespace vantor::gfx::vector_rules {
namespace {

// Fields are widened by multiplies: a field masked in place (x << p) times k, high half, gives
// x * k >> (16 - p); k is picked so that equals the bit-replicating expansion.

// 16-bit texels in host order to (R | G << 8) and (B | A << 8) words.
template <class O>
inline void rgb565(typename O::V v, typename O::V& rg, typename O::V& ba) {
    auto r = O::mulhi(O::mask(v, 0xF800), 264);             // x5 at 11: x * 264 >> 5
    auto g = O::shl(O::mulhi(O::mask(v, 0x07E0), 8320), 8); // x6 at 5: x * 8320 >> 11
    auto b = O::mulhi(O::shl(v, 11), 264);
    rg = O::or_(r, g);
    ba = O::or_(b, O::splat(0xFF00));
}

// Bit 15 set: 5-5-5 opaque; clear: 3-bit alpha and 4-4-4 colour.
template <class O>
inline void rgb5a3(typename O::V v, typename O::V& rg, typename O::V& ba) {
    auto opaque = O::sign(v);
    auto rg5 = O::or_(O::mulhi(O::mask(v, 0x7C00), 528),               // x5 at 10
                      O::shl(O::mulhi(O::mask(v, 0x03E0), 16896), 8)); // x5 at 5
    auto ba5 = O::or_(O::mulhi(O::shl(v, 11), 264), O::splat(0xFF00));
    // 4-bit fields: x * 17; the green one lands in the high byte directly.
    auto rg4 = O::or_(O::mulhi(O::mask(v, 0x0F00), 4352), O::mullo(O::mask(v, 0x00F0), 272));
    auto a3 = O::shl(O::mulhi(O::mask(v, 0x7000), 584), 8); // x3 at 12: x * 584 >> 4
    auto ba4 = O::or_(O::mullo(O::mask(v, 0x000F), 17), a3);
    rg = O::pick(opaque, rg5, rg4);
    ba = O::pick(opaque, ba5, ba4);
}

// Byte-shuffle controls that pick, for one CMPR row byte, the four 2-bit indices' palette words.
struct CmprRowControls {
    alignas(16) uint8_t bytes[256][16];
    constexpr CmprRowControls() : bytes{} {
        for (uint32_t bits = 0; bits < 256; ++bits)
            for (uint32_t c = 0; c < 4; ++c)
                for (uint32_t k = 0; k < 4; ++k) bytes[bits][c * 4 + k] = uint8_t(((bits >> (6 - 2 * c)) & 3) * 4 + k);
    }
};
inline constexpr CmprRowControls kCmprRowControls;

// CMPR's four block colours (the block_colors rule) without branches. Per 128 bits, `c` holds
// the block's first colour in four lanes then its second in four, and `four` is all ones where
// the first is the greater (four-colour mode). Gives the four RGBA colours as 16 bytes.
template <class O>
inline typename O::V cmpr_palette(typename O::V c, typename O::V four) {
    // Fields masked in place; blue moved up to bit 11 so every field can be widened by a high multiply.
    auto f = O::mullo(O::and_(c, O::lanes(0xF800, 0x07E0, 0x001F, 0)), O::lanes(1, 1, 2048, 0));
    // x5 at bit 11: x * 264 >> 5; x6 at bit 5: x * 8320 >> 11.
    auto p = O::or_(O::mulhi(f, O::lanes(264, 8320, 264, 0)), O::lanes(0, 0, 0, 255)); // colours 0 and 1
    auto q = O::swap_halves(p);                                                        // the other colour
    // Four colours: (5a + 3b) >> 3 and (3a + 5b) >> 3; three: (a + b) >> 1 and, for c3, no alpha.
    auto five = O::shr(O::add(O::mullo(p, O::splat(5)), O::mullo(q, O::splat(3))), 3);
    auto three = O::and_(O::shr(O::add(p, q), 1), O::halves(O::splat(-1), O::lanes(-1, -1, -1, 0)));
    return O::pack(p, O::pick(four, five, three));
}

} // namespace
} // namespace vantor::gfx::vector_rules
