// 512-bit band kernels. This file alone is compiled for AVX-512 and includes only what it needs, so
// no shared inline code is built with instructions the CPU may lack. Each kernel reads whole tiles
// with full-width loads and builds every output row of a run with one byte or word permute.
#include "console/gfx/texture/decode_avx512.h"

#if defined(__x86_64__) && defined(__AVX512BW__) && defined(__AVX512VBMI__)
// GCC's AVX-512 headers make their undefined vectors in a way its uninitialized-use check misreads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <array>

#include "console/gfx/texture/vector_rules.h"

namespace vantor::gfx::avx512 {
namespace {

using Bytes = std::array<uint8_t, 64>;
using vector_rules::widen3;
using vector_rules::widen5;

constexpr auto bytes_of = [](auto f) { return vector_rules::byte_table<64>(f); };
template <size_t N, class F>
constexpr std::array<Bytes, N> rows_of(F f) {
    std::array<Bytes, N> all{};
    for (uint32_t r = 0; r < N; ++r) all[r] = bytes_of([&](uint32_t j) { return f(r, j); });
    return all;
}

inline __m512i load(const void* p) { return _mm512_loadu_si512(p); }
inline __m512i control(const Bytes& b) { return _mm512_loadu_si512(b.data()); }
inline void store(uint8_t* o, __m512i v) { _mm512_storeu_si512(o, v); }

// C8, four 8 x 4 tiles over two registers: even output bytes are the indices, odd ones zero.
constexpr auto kC8 = rows_of<4>([](uint32_t r, uint32_t j) {
    const uint32_t c = j / 2;
    return (c / 8) * 32 + r * 8 + c % 8;
});

// C4, four 8 x 8 tiles: first each half of the rows gathered (row r of tile k at r * 16 + k * 4),
// then texel c of a row is nibble c of the row's 16 bytes, the high one first: the high nibbles
// sit in the permute's first source, the low ones in its second.
constexpr auto kC4Gather = rows_of<2>([](uint32_t half, uint32_t j) {
    const uint32_t r = half * 4 + j / 16, k = (j % 16) / 4;
    return k * 32 + r * 4 + j % 4;
});
constexpr auto kC4 = rows_of<4>([](uint32_t r, uint32_t j) {
    const uint32_t c = j / 2;
    return r * 16 + (c / 8) * 4 + (c % 8) / 2 + (c & 1) * 64;
});

// IA8, four 4 x 4 tiles: texel c of row r is the A I pair at (c / 4) * 32 + r * 8 + (c % 4) * 2,
// stored I I I A.
constexpr auto kIA8 = rows_of<4>([](uint32_t r, uint32_t j) {
    const uint32_t c = j / 4;
    return (c / 4) * 32 + r * 8 + (c % 4) * 2 + (j % 4 == 3 ? 0 : 1);
});

// RGBA8, one 4 x 4 tile a register (A R pairs, then G B pairs): its four rows in texel order.
constexpr Bytes kRGBA8 = bytes_of([](uint32_t j) {
    const uint32_t texel = j / 4, pair = texel * 2;
    switch (j % 4) {
    case 0: return pair + 1;  // R
    case 1: return 32 + pair; // G
    case 2: return 33 + pair; // B
    default: return pair;     // A
    }
});

// 64-entry byte lookups of the 16-bit colours' big-endian bytes H and L (an index's top two bits
// are ignored). RGB5A3 by H >> 2: the opaque flag and alpha bits; any 5-bit field in the low bits.
constexpr Bytes kAlpha = bytes_of([](uint32_t i) { return i & 32 ? 255 : widen3((i >> 2) & 7); });
constexpr Bytes kFive = bytes_of([](uint32_t i) { return widen5(i & 31); });
constexpr Bytes kTimes17 = bytes_of([](uint32_t i) { return (i & 15) * 17; });
// RGB5A3's opaque green g = (H & 3) << 3 | L >> 5 widens to the OR of a part from H and one from L >> 2.
constexpr Bytes kGreenH = bytes_of([](uint32_t i) { return ((i & 3) << 6) | ((i & 3) << 1); });
constexpr Bytes kGreenL = bytes_of([](uint32_t i) { return (((i >> 3) & 7) << 3) | ((i >> 5) & 1); });

// Four 128-bit lanes of four registers, one a row each, into rows: lane r of each.
inline void transpose_lanes(__m512i p0, __m512i p1, __m512i p2, __m512i p3, uint8_t* out, uint64_t stride) {
    const __m512i x = _mm512_shuffle_i32x4(p0, p1, 0x44), y = _mm512_shuffle_i32x4(p2, p3, 0x44);
    const __m512i z = _mm512_shuffle_i32x4(p0, p1, 0xEE), w = _mm512_shuffle_i32x4(p2, p3, 0xEE);
    store(out, _mm512_shuffle_i32x4(x, y, 0x88));
    store(out + stride, _mm512_shuffle_i32x4(x, y, 0xDD));
    store(out + 2 * stride, _mm512_shuffle_i32x4(z, w, 0x88));
    store(out + 3 * stride, _mm512_shuffle_i32x4(z, w, 0xDD));
}

// The high and the low nibble of each byte.
inline void nibbles(__m512i v, __m512i& high, __m512i& low) {
    const __m512i mask = _mm512_set1_epi8(0x0F);
    high = _mm512_and_si512(_mm512_srli_epi16(v, 4), mask);
    low = _mm512_and_si512(v, mask);
}

constexpr __mmask64 kEvenBytes = 0x5555555555555555ull;

inline __m512i look(__m512i table, __m512i index) { return _mm512_permutexvar_epi8(index, table); }

// The 16-bit colour formats' channels by byte lookups of each texel's big-endian bytes H and L.
// Shifts in 16-bit lanes move a neighbour's bits only into bits 6 and 7, which the lookups ignore.
// RGB565: rrrrr ggg | ggg bbbbb; green g = (H & 7) << 3 | L >> 5 widens to the OR of a part from
// H and one from L >> 2.
constexpr Bytes kGreen6H = bytes_of([](uint32_t i) { return ((i & 7) << 5) | ((i & 7) >> 1); });
constexpr Bytes kGreen6L = bytes_of([](uint32_t i) { return ((i >> 3) & 7) << 2; });
struct Rgb565 {
    __m512i five = control(kFive), green_h = control(kGreen6H), green_l = control(kGreen6L);
    void operator()(__m512i h, __m512i l, __m512i& red, __m512i& green, __m512i& blue, __m512i& opacity) const {
        red = look(five, _mm512_srli_epi16(h, 3));
        green = _mm512_or_si512(look(green_h, h), look(green_l, _mm512_srli_epi16(l, 2)));
        blue = look(five, l);
        opacity = _mm512_set1_epi8(-1);
    }
};
// RGB5A3, opaque (H's top bit): 1 rrrrr gg | ggg bbbbb; translucent: 0 aaa rrrr | gggg bbbb.
struct Rgb5a3 {
    __m512i alpha = control(kAlpha), five = control(kFive), times17 = control(kTimes17), green_h = control(kGreenH),
            green_l = control(kGreenL);
    void operator()(__m512i h, __m512i l, __m512i& red, __m512i& green, __m512i& blue, __m512i& opacity) const {
        const __mmask64 opaque = _mm512_movepi8_mask(h);
        const __m512i h2 = _mm512_srli_epi16(h, 2), l2 = _mm512_srli_epi16(l, 2);
        red = _mm512_mask_blend_epi8(opaque, look(times17, h), look(five, h2));
        green = _mm512_mask_blend_epi8(opaque, look(times17, _mm512_srli_epi16(l, 4)),
                                       _mm512_or_si512(look(green_h, h), look(green_l, l2)));
        blue = _mm512_mask_blend_epi8(opaque, look(times17, l), look(five, l));
        opacity = look(alpha, h2);
    }
};

// Four 4 x 4 tiles of big-endian 16-bit texels (two registers) to their four output rows.
template <class Channels>
void colour16_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    // Texel s of the run's four tiles (tile s / 16, texel s % 16) is bytes 2s (H) and 2s + 1 (L).
    const __m512i high = control(bytes_of([](uint32_t s) { return 2 * s; }));
    const __m512i low = control(bytes_of([](uint32_t s) { return 2 * s + 1; }));
    const Channels channels;
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const __m512i a = load(t), b = load(t + 64);
        __m512i red, green, blue, opacity;
        channels(_mm512_permutex2var_epi8(a, high, b), _mm512_permutex2var_epi8(a, low, b), red, green, blue, opacity);
        // Interleaved per 128-bit lane: lane k of output register m is tile k's row m.
        const __m512i rg0 = _mm512_unpacklo_epi8(red, green), rg1 = _mm512_unpackhi_epi8(red, green);
        const __m512i ba0 = _mm512_unpacklo_epi8(blue, opacity), ba1 = _mm512_unpackhi_epi8(blue, opacity);
        store(o, _mm512_unpacklo_epi16(rg0, ba0));
        store(o + stride, _mm512_unpackhi_epi16(rg0, ba0));
        store(o + 2 * stride, _mm512_unpacklo_epi16(rg1, ba1));
        store(o + 3 * stride, _mm512_unpackhi_epi16(rg1, ba1));
    }
}

} // namespace

bool built() { return true; }

void c8_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    const __m512i c0 = control(kC8[0]), c1 = control(kC8[1]), c2 = control(kC8[2]), c3 = control(kC8[3]);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const __m512i a = load(t), b = load(t + 64);
        store(o, _mm512_maskz_permutex2var_epi8(kEvenBytes, a, c0, b));
        store(o + stride, _mm512_maskz_permutex2var_epi8(kEvenBytes, a, c1, b));
        store(o + 2 * stride, _mm512_maskz_permutex2var_epi8(kEvenBytes, a, c2, b));
        store(o + 3 * stride, _mm512_maskz_permutex2var_epi8(kEvenBytes, a, c3, b));
    }
}

void c4_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    const __m512i gather0 = control(kC4Gather[0]), gather1 = control(kC4Gather[1]);
    __m512i c[4];
    for (int r = 0; r < 4; ++r) c[r] = control(kC4[r]);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const __m512i a = load(t), b = load(t + 64);
        for (int half = 0; half < 2; ++half) {
            __m512i high, low;
            nibbles(_mm512_permutex2var_epi8(a, half ? gather1 : gather0, b), high, low);
            uint8_t* rows = o + uint64_t(half) * 4 * stride;
            for (int r = 0; r < 4; ++r)
                store(rows + r * stride, _mm512_maskz_permutex2var_epi8(kEvenBytes, high, c[r], low));
        }
    }
}

void ia8_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    const __m512i c0 = control(kIA8[0]), c1 = control(kIA8[1]), c2 = control(kIA8[2]), c3 = control(kIA8[3]);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const __m512i a = load(t), b = load(t + 64);
        store(o, _mm512_permutex2var_epi8(a, c0, b));
        store(o + stride, _mm512_permutex2var_epi8(a, c1, b));
        store(o + 2 * stride, _mm512_permutex2var_epi8(a, c2, b));
        store(o + 3 * stride, _mm512_permutex2var_epi8(a, c3, b));
    }
}

void rgba8_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    const __m512i c = control(kRGBA8);
    for (uint32_t g = 0; g < groups; ++g, t += 256, o += 64) {
        transpose_lanes(_mm512_permutexvar_epi8(c, load(t)), _mm512_permutexvar_epi8(c, load(t + 64)),
                        _mm512_permutexvar_epi8(c, load(t + 128)), _mm512_permutexvar_epi8(c, load(t + 192)), o,
                        stride);
    }
}

void rgb565_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    colour16_band<Rgb565>(t, groups, o, stride);
}
void rgb5a3_band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
    colour16_band<Rgb5a3>(t, groups, o, stride);
}

namespace {
// The box filter's sums per 128-bit lane L: output rows L % 2 (upper band) and L % 2 + 2 (lower
// band), columns 4 (L / 2) to 4 (L / 2) + 3; word t of the output tile (row t / 8, column t % 8)
// is picked from there.
struct BoxOrder {
    alignas(64) uint16_t words[32];
    constexpr BoxOrder() : words{} {
        for (uint32_t t = 0; t < 32; ++t) {
            const uint32_t row = t / 8, column = t % 8;
            words[t] = uint16_t(8 * (row % 2 + 2 * (column / 4)) + 4 * (row / 2) + column % 4);
        }
    }
    const uint16_t* data() const { return words; }
};
constexpr BoxOrder kBoxOrder;

uint64_t lane_total(__m512i sums) {
    alignas(64) uint32_t lanes[16];
    _mm512_store_si512(lanes, sums);
    uint64_t total = 0;
    for (uint32_t lane : lanes) total += lane;
    return total;
}

// I8, two side-by-side 8 x 4 tiles: row r's sixteen texels, each intensity in all four channels.
constexpr auto kI8Rows = rows_of<4>([](uint32_t r, uint32_t j) {
    const uint32_t c = j / 4;
    return (c / 8) * 32 + r * 8 + c % 8;
});

// I8, one 8 x 4 tile: row r's eight texels.
constexpr auto kI8TileRows = rows_of<4>([](uint32_t r, uint32_t j) { return r * 8 + (j % 32) / 4; });

// The box filter of a tiled I8 level (see i8_box_level), decoding the level's texels (Decode) and
// the given level's (DecodeGiven) from the same loads, so their stores overlap the filter.
template <bool Decode, bool DecodeGiven>
uint64_t i8_box(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given, uint8_t* texels,
                uint8_t* given_texels) {
    const __m512i ones = _mm512_set1_epi8(1), quarter = _mm512_set1_epi16(8192);
    const __m512i order = _mm512_loadu_si512(kBoxOrder.data());
    const __m512i row0 = control(kI8Rows[0]), row1 = control(kI8Rows[1]), row2 = control(kI8Rows[2]),
                  row3 = control(kI8Rows[3]);
    const __m512i tile_row0 = control(kI8TileRows[0]), tile_row1 = control(kI8TileRows[1]),
                  tile_row2 = control(kI8TileRows[2]), tile_row3 = control(kI8TileRows[3]);
    const uint64_t stride = uint64_t{w} * 4, given_stride = stride / 2;
    // One tile's four rows of eight texels.
    const auto decode_tile = [&](__m256i tile, uint8_t* o) {
        const __m512i v = _mm512_zextsi256_si512(tile);
        const auto put = [](uint8_t* at, __m512i x) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_castsi512_si256(x));
        };
        put(o, _mm512_permutexvar_epi8(tile_row0, v));
        put(o + given_stride, _mm512_permutexvar_epi8(tile_row1, v));
        put(o + 2 * given_stride, _mm512_permutexvar_epi8(tile_row2, v));
        put(o + 3 * given_stride, _mm512_permutexvar_epi8(tile_row3, v));
    };
    // Two side-by-side tiles' four rows of sixteen texels.
    const auto decode = [&](__m512i v, uint8_t* o) {
        store(o, _mm512_permutexvar_epi8(row0, v));
        store(o + stride, _mm512_permutexvar_epi8(row1, v));
        store(o + 2 * stride, _mm512_permutexvar_epi8(row2, v));
        store(o + 3 * stride, _mm512_permutexvar_epi8(row3, v));
    };
    // Two side-by-side source tiles from each of two bands (64 bytes each, rows 2k and 2k + 1
    // adjacent): columns summed in pairs, rows 2k and 2k + 1 added, (sum + 2) >> 2 by a rounding
    // multiply, and the words put in the output tile's order.
    const auto filtered = [&](__m512i upper, __m512i lower) {
        const __m512i a = _mm512_maddubs_epi16(upper, ones), b = _mm512_maddubs_epi16(lower, ones);
        const __m512i sum = _mm512_add_epi16(_mm512_unpacklo_epi64(a, b), _mm512_unpackhi_epi64(a, b));
        return _mm512_permutexvar_epi16(order, _mm512_mulhrs_epi16(sum, quarter));
    };
    const uint32_t across = w / 8, out_across = w / 16;
    uint64_t total = 0;
    __m512i sums = _mm512_setzero_si512(); // at most 2 x 255^2 a lane a step
    uint32_t steps = 0;                    // since the lanes were last added up
    for (uint32_t ty = 0; ty < h / 8; ++ty) {
        if (steps + out_across > 8192) {
            total += lane_total(sums);
            sums = _mm512_setzero_si512();
            steps = 0;
        }
        steps += out_across;
        const uint8_t* top = tiles + uint64_t{2 * ty} * across * 32;
        const uint8_t* bottom = top + uint64_t{across} * 32;
        const uint64_t at = uint64_t{ty} * out_across * 32;
        uint8_t* rows = Decode ? texels + uint64_t{8 * ty} * stride : nullptr;
        uint8_t* given_rows = DecodeGiven ? given_texels + uint64_t{4 * ty} * given_stride : nullptr;
        for (uint32_t tx = 0; tx < out_across; ++tx) {
            const __m512i upper = load(top + tx * 64), lower = load(bottom + tx * 64);
            if constexpr (Decode) {
                decode(upper, rows + tx * 64);
                decode(lower, rows + 4 * stride + tx * 64);
            }
            const __m512i g = filtered(upper, lower);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at + tx * 32), _mm512_cvtepi16_epi8(g));
            const __m256i known = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(given + at + tx * 32));
            if constexpr (DecodeGiven) decode_tile(known, given_rows + tx * 32);
            const __m512i d = _mm512_sub_epi16(g, _mm512_cvtepu8_epi16(known));
            sums = _mm512_add_epi32(sums, _mm512_madd_epi16(d, d));
        }
    }
    return total + lane_total(sums);
}
} // namespace

uint64_t i8_box_level(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given, uint8_t* texels,
                      uint8_t* given_texels) {
    return vector_rules::with_choices(texels != nullptr, given_texels != nullptr, [&](auto decode, auto decode_given) {
        return i8_box<decode, decode_given>(tiles, w, h, out, given, texels, given_texels);
    });
}

} // namespace vantor::gfx::avx512

#else
namespace vantor::gfx::avx512 {
bool built() { return false; }
void ia8_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void rgb565_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void rgb5a3_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void rgba8_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void c4_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void c8_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
uint64_t i8_box_level(const uint8_t*, uint32_t, uint32_t, uint8_t*, const uint8_t*, uint8_t*, uint8_t*) { return 0; }
} // namespace vantor::gfx::avx512
#endif
