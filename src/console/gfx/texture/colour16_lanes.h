// The 16-bit colour formats' vector rules, written once over a vector width: `O` supplies the
// register type and its 16-bit lane operations. Included by the 128-bit decoder and by the
// 256-bit one, which is compiled for AVX2 on its own.
#pragma once

#include <cstdint>

namespace vantor::gfx::colour16 {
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

} // namespace
} // namespace vantor::gfx::colour16
