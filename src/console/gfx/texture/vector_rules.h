// Texel rules for vector registers, written once over a vector width: `O` supplies the register
// type and its 16-bit lane operations. Included by the 128-bit decoder and by the 256-bit one,
// which is compiled for AVX2 on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The lane operations over one instruction set: `P` is the intrinsics' prefix (_mm, _mm256) and
// `S` the suffix of their whole-register operations (si128, si256).
#define ORV_LANE_OPS(Name, Vector, P, S)                                                                               \
    struct Name {                                                                                                      \
        using V = Vector;                                                                                              \
        static V splat(int x) { return P##_set1_epi16(int16_t(x)); }                                                   \
        static V lanes(int a, int b, int c, int d) {                                                                   \
            return P##_set1_epi64x(int64_t(uint16_t(a)) | int64_t(uint16_t(b)) << 16 | int64_t(uint16_t(c)) << 32 |    \
                                   int64_t(uint16_t(d)) << 48);                                                        \
        }                                                                                                              \
        static V and_(V a, V b) { return P##_and_##S(a, b); }                                                          \
        static V or_(V a, V b) { return P##_or_##S(a, b); }                                                            \
        static V mask(V v, int m) { return and_(v, splat(m)); }                                                        \
        static V pick(V when, V a, V b) { return or_(and_(when, a), P##_andnot_##S(when, b)); }                        \
        static V add(V a, V b) { return P##_add_epi16(a, b); }                                                         \
        static V shl(V v, int n) { return P##_slli_epi16(v, n); }                                                      \
        static V shr(V v, int n) { return P##_srli_epi16(v, n); }                                                      \
        static V sign(V v) { return P##_srai_epi16(v, 15); }                                                           \
        static V mulhi(V v, V k) { return P##_mulhi_epu16(v, k); }                                                     \
        static V mulhi(V v, int k) { return mulhi(v, splat(k)); }                                                      \
        static V mullo(V v, V k) { return P##_mullo_epi16(v, k); }                                                     \
        static V mullo(V v, int k) { return mullo(v, splat(k)); }                                                      \
        static V swap_halves(V v) { return P##_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)); }                            \
        static V halves(V first, V second) { return P##_unpacklo_epi64(first, second); }                               \
        static V pack(V a, V b) { return P##_packus_epi16(a, b); }                                                     \
    }

namespace vantor::gfx::vector_rules {
namespace {

// Lookup tables for byte shuffles and permutes: entry i is f(i).
template <size_t N, class F>
constexpr std::array<uint8_t, N> byte_table(F f) {
    std::array<uint8_t, N> t{};
    for (uint32_t i = 0; i < N; ++i) t[i] = uint8_t(f(i));
    return t;
}
// Bit-replicating widening of 3- and 5-bit fields to 8 bits.
constexpr uint32_t widen3(uint32_t x) { return (x << 5) | (x << 2) | (x >> 1); }
constexpr uint32_t widen5(uint32_t x) { return (x << 3) | (x >> 2); }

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

namespace rgb5a3_nibbles {
// RGB5A3 by nibble tables, fewer operations than widening its two layouts by multiplies. Each
// texel's big-endian bytes H and L split into nibbles hn hl ln ll; every channel of either
// layout is one 16-entry table lookup or the OR of two, since a 5-bit field spanning two nibbles
// widens by bit replication into the OR of one part from each. The top bit of H picks the layout.
using Table = std::array<uint8_t, 16>;
constexpr auto table_of = [](auto f) { return byte_table<16>(f); };
// Opaque red x = (hn & 7) << 2 | hl >> 2, widened x << 3 | x >> 2, by nibble.
constexpr Table kRedHn = table_of([](uint32_t n) { return ((n & 7) << 5) | (n & 7); });
constexpr Table kRedHl = table_of([](uint32_t n) { return (n >> 2) << 3; });
// Opaque green x = (hl & 3) << 3 | ln >> 1.
constexpr Table kGreenHl = table_of([](uint32_t n) { return ((n & 3) << 6) | ((n & 3) << 1); });
constexpr Table kGreenLn = table_of([](uint32_t n) { return ((n >> 1) << 3) | (n >> 3); });
// Opaque blue x = (ln & 1) << 4 | ll.
constexpr Table kBlueLn = table_of([](uint32_t n) { return ((n & 1) << 7) | ((n & 1) << 2); });
constexpr Table kBlueLl = table_of([](uint32_t n) { return (n << 3) | (n >> 2); });
// hn's top bit is the opaque flag: alpha 255, else the 3-bit alpha widened.
constexpr Table kAlpha = table_of([](uint32_t n) { return n & 8 ? 255 : widen3(n); });
// The translucent layout's 4-bit colours.
constexpr Table kTimes17 = table_of([](uint32_t n) { return n * 17; });
} // namespace rgb5a3_nibbles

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

// Calls `kernel(first, second)` with the two run-time choices as compile-time ones
// (std::true_type or std::false_type), so a kernel's loop carries no test for either.
template <class K>
inline auto with_choices(bool first, bool second, K&& kernel) {
    if (first) return second ? kernel(std::true_type{}, std::true_type{}) : kernel(std::true_type{}, std::false_type{});
    return second ? kernel(std::false_type{}, std::true_type{}) : kernel(std::false_type{}, std::false_type{});
}

} // namespace
} // namespace vantor::gfx::vector_rules
