// 256-bit row kernels. This file alone is compiled for AVX2 and includes only what it needs, so
// no shared inline code is built with instructions the CPU may lack.
#include "console/gfx/texture/decode_avx2.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

#include <array>
#include <cstring>

#include "console/gfx/texture/vector_rules.h"

namespace vantor::gfx::avx2 {
namespace {

ORV_LANE_OPS(LaneOps, __m256i, _mm256, si256);
struct Ops : LaneOps {
    static V pick(V when, V a, V b) { return _mm256_blendv_epi8(b, a, when); }
};

inline __m128i two_rows(const uint8_t* a, const uint8_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

template <void (*Split)(__m256i, __m256i&, __m256i&)>
void rows(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                          9, 8, 11, 10, 13, 12, 15, 14);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const uint8_t* row = t + r * 8;
        __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(two_rows(row, row + 32)), two_rows(row + 64, row + 96), 1);
        __m256i rg, ba;
        Split(_mm256_shuffle_epi8(v, swap), rg, ba);
        // Per 128-bit half: texels 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i first = _mm256_unpacklo_epi16(rg, ba), second = _mm256_unpackhi_epi16(rg, ba);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(first, second, 0x31));
    }
}

inline __m128i four_rows(const uint8_t* a, uint32_t stride) {
    const auto word = [](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    return _mm_setr_epi32(word(a), word(a + stride), word(a + 2 * stride), word(a + 3 * stride));
}
inline void store(uint8_t* o, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v); }

using namespace vector_rules::rgb5a3_nibbles;

inline __m256i table(const Table& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The four channels of 32 texels from their H and L bytes, in texel order per register.
struct Rgb5a3Channels {
    __m256i red_hn = table(kRedHn), red_hl = table(kRedHl), green_hl = table(kGreenHl), green_ln = table(kGreenLn),
            blue_ln = table(kBlueLn), blue_ll = table(kBlueLl), alpha = table(kAlpha), times17 = table(kTimes17),
            low = _mm256_set1_epi8(0x0F);
    static __m256i look(__m256i t, __m256i index) { return _mm256_shuffle_epi8(t, index); }
    void operator()(__m256i h, __m256i l, __m256i& red, __m256i& green, __m256i& blue, __m256i& opacity) const {
        const __m256i hl = _mm256_and_si256(h, low), hn = _mm256_and_si256(_mm256_srli_epi16(h, 4), low);
        const __m256i ll = _mm256_and_si256(l, low), ln = _mm256_and_si256(_mm256_srli_epi16(l, 4), low);
        // The byte blend picks by each byte's top bit: H's is the opaque flag.
        red = _mm256_blendv_epi8(look(times17, hl), _mm256_or_si256(look(red_hn, hn), look(red_hl, hl)), h);
        green = _mm256_blendv_epi8(look(times17, ln), _mm256_or_si256(look(green_hl, hl), look(green_ln, ln)), h);
        blue = _mm256_blendv_epi8(look(times17, ll), _mm256_or_si256(look(blue_ln, ln), look(blue_ll, ll)), h);
        opacity = look(alpha, hn);
    }
};

// Per 128-bit half: the H bytes of its eight texels, then their L bytes.
inline __m256i split_bytes() {
    return _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7,
                            9, 11, 13, 15);
}

// Two four-tile runs' rows (32 texels) at a time: split into H and L bytes, the four channels
// looked up, interleaved back into texel order and stored.
void rgb5a3_rows(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const Rgb5a3Channels channels;
    const __m256i split = split_bytes();
    const auto run = [&](const uint8_t* row) { // one run's row: texels 0-7 | 8-15
        return _mm256_shuffle_epi8(_mm256_setr_m128i(two_rows(row, row + 32), two_rows(row + 64, row + 96)), split);
    };
    const auto decode = [&](__m256i a, __m256i b, uint8_t* out, bool both) {
        __m256i red, green, blue, opacity;
        channels(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b), red, green, blue, opacity);
        // Per register texels 0-7, 16-23 | 8-15, 24-31.
        const __m256i rg0 = _mm256_unpacklo_epi8(red, green), rg1 = _mm256_unpackhi_epi8(red, green);
        const __m256i ba0 = _mm256_unpacklo_epi8(blue, opacity), ba1 = _mm256_unpackhi_epi8(blue, opacity);
        // Texels 0-3 | 8-11 and 4-7 | 12-15, then the same for the second run.
        const __m256i q0 = _mm256_unpacklo_epi16(rg0, ba0), q1 = _mm256_unpackhi_epi16(rg0, ba0);
        store(out, _mm256_permute2x128_si256(q0, q1, 0x20));
        store(out + 32, _mm256_permute2x128_si256(q0, q1, 0x31));
        if (both) {
            const __m256i q2 = _mm256_unpacklo_epi16(rg1, ba1), q3 = _mm256_unpackhi_epi16(rg1, ba1);
            store(out + 64, _mm256_permute2x128_si256(q2, q3, 0x20));
            store(out + 96, _mm256_permute2x128_si256(q2, q3, 0x31));
        }
    };
    const uint8_t* row = t + r * 8;
    uint32_t g = 0;
    for (; g + 2 <= groups; g += 2, row += 256, o += 128) decode(run(row), run(row + 128), o, true);
    if (g < groups) decode(run(row), _mm256_setzero_si256(), o, false);
}

// Packed 4-bit texels (16 bytes) to 32 bytes, high nibble first.
inline void nibbles(__m128i v, __m128i& first, __m128i& second) {
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i high_half = _mm_and_si128(_mm_srli_epi16(v, 4), low), low_half = _mm_and_si128(v, low);
    first = _mm_unpacklo_epi8(high_half, low_half);
    second = _mm_unpackhi_epi8(high_half, low_half);
}

// Sixteen intensity bytes as sixteen RGBA texels (each byte in all four channels).
inline void intensities(uint8_t* o, __m128i v) {
    const __m256i b = _mm256_broadcastsi128_si256(v);
    store(o, _mm256_shuffle_epi8(b, _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                                     5, 5, 6, 6, 6, 6, 7, 7, 7, 7)));
    store(o + 32, _mm256_shuffle_epi8(b, _mm256_setr_epi8(8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12,
                                                          12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15)));
}

inline __m128i expand4(__m128i x) { return _mm_or_si128(x, _mm_slli_epi16(x, 4)); }

// Runs of four 8-texel-wide tiles with 8-byte rows: each pair of tiles' row (16 bytes) to `put`,
// which stores half a run's output.
template <uint32_t OutBytes, class Put>
void byte_rows(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o, Put put) {
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += OutBytes) {
        const uint8_t* row = t + r * 8;
        put(o, two_rows(row, row + 32));
        put(o + OutBytes / 2, two_rows(row + 64, row + 96));
    }
}

// The same for 4-bit texels (8 x 8 tiles, 4-byte rows): sixteen texels at a time to `put`.
template <uint32_t OutBytes, class Put>
void nibble_rows(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o, Put put) {
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += OutBytes) {
        __m128i first, second;
        nibbles(four_rows(t + r * 4, 32), first, second);
        put(o, first);
        put(o + OutBytes / 2, second);
    }
}

inline void widen_indices(uint8_t* o, __m128i v) { store(o, _mm256_cvtepu8_epi16(v)); }

} // namespace

bool built() { return true; }

void i4_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    nibble_rows<128>(t, r, groups, o, [](uint8_t* out, __m128i v) { intensities(out, expand4(v)); });
}
void i8_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { byte_rows<128>(t, r, groups, o, intensities); }
void c4_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    nibble_rows<64>(t, r, groups, o, widen_indices);
}
void c8_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    byte_rows<64>(t, r, groups, o, widen_indices);
}

void c4_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
    const __m256i low = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    for (uint32_t p = 0; p < pairs; ++p, t += 64, o += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
        for (int half = 0; half < 2; ++half) {
            // Rows 4 half to 4 half + 3 of the first tile in the low 128 bits, of the second in the high.
            const __m256i v = half ? _mm256_permute2x128_si256(a, b, 0x31) : _mm256_permute2x128_si256(a, b, 0x20);
            const __m256i high_nibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), low);
            const __m256i low_nibbles = _mm256_and_si256(v, low);
            // Per 128-bit half the tile's texels of two rows, then of the next two.
            const __m256i first = _mm256_unpacklo_epi8(high_nibbles, low_nibbles);
            const __m256i second = _mm256_unpackhi_epi8(high_nibbles, low_nibbles);
            uint8_t* rows = o + uint64_t(half) * 4 * stride;
            store(rows, _mm256_unpacklo_epi8(first, zero));
            store(rows + stride, _mm256_unpackhi_epi8(first, zero));
            store(rows + 2 * stride, _mm256_unpacklo_epi8(second, zero));
            store(rows + 3 * stride, _mm256_unpackhi_epi8(second, zero));
        }
    }
}

void ia8_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const __m256i spread = _mm256_setr_epi8(1, 1, 1, 0, 3, 3, 3, 2, 5, 5, 5, 4, 7, 7, 7, 6, 1, 1, 1, 0, 3, 3, 3, 2, 5,
                                            5, 5, 4, 7, 7, 7, 6);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 64) {
        const uint8_t* row = t + r * 8;
        // One tile's row in the low bytes of each 128-bit half.
        const __m256i a = _mm256_setr_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 32)));
        const __m256i b = _mm256_setr_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 64)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 96)));
        store(o, _mm256_shuffle_epi8(a, spread));
        store(o + 32, _mm256_shuffle_epi8(b, spread));
    }
}

void rgba8_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const __m256i order = _mm256_setr_epi8(1, 8, 9, 0, 3, 10, 11, 2, 5, 12, 13, 4, 7, 14, 15, 6, 1, 8, 9, 0, 3, 10, 11,
                                           2, 5, 12, 13, 4, 7, 14, 15, 6);
    for (uint32_t g = 0; g < groups; ++g, t += 256, o += 64) {
        const uint8_t* row = t + r * 8;
        // Per tile: A R of the row, then G B of the row.
        store(o, _mm256_shuffle_epi8(_mm256_setr_m128i(two_rows(row, row + 32), two_rows(row + 64, row + 96)), order));
        store(o + 32, _mm256_shuffle_epi8(
                          _mm256_setr_m128i(two_rows(row + 128, row + 160), two_rows(row + 192, row + 224)), order));
    }
}

void c14x2_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                          9, 8, 11, 10, 13, 12, 15, 14);
    for (uint32_t g = 0; g < groups; ++g, t += 128, o += 32) {
        const uint8_t* row = t + r * 8;
        const __m256i v = _mm256_setr_m128i(two_rows(row, row + 32), two_rows(row + 64, row + 96));
        store(o, _mm256_and_si256(_mm256_shuffle_epi8(v, swap), _mm256_set1_epi16(0x3FFF)));
    }
}
void rgb565_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) {
    rows<vector_rules::rgb565<Ops>>(t, r, groups, o);
}

namespace {
// Runs of two side-by-side 4 x 4 tiles of 16-bit colours, every row: rows 0-1 of both tiles in
// one register (the first tile's in the low 128 bits), then rows 2-3; `Split` gives each
// texel's (R | G << 8) and (B | A << 8) words, interleaved into two whole output rows.
template <void (*Split)(__m256i, __m256i&, __m256i&)>
void colour16_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                          9, 8, 11, 10, 13, 12, 15, 14);
    for (uint32_t p = 0; p < pairs; ++p, t += 64, o += 32) {
        for (uint32_t half = 0; half < 2; ++half) {
            const uint8_t* rows = t + 16 * half;
            const __m256i v = _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(rows + 32),
                                                                      reinterpret_cast<const __m128i*>(rows)),
                                                  swap);
            __m256i rg, ba;
            Split(v, rg, ba);
            uint8_t* out = o + 2 * half * stride;
            store(out, _mm256_unpacklo_epi16(rg, ba));
            store(out + stride, _mm256_unpackhi_epi16(rg, ba));
        }
    }
}
} // namespace

void rgb565_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
    colour16_band<vector_rules::rgb565<Ops>>(t, pairs, o, stride);
}
void rgb5a3_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
    const Rgb5a3Channels channels;
    const __m256i split = split_bytes();
    for (uint32_t p = 0; p < pairs; ++p, t += 64, o += 32) {
        // Rows 0-1 of the first tile | of the second, then rows 2-3, each split into H and L bytes.
        const auto half = [&](const uint8_t* rows) {
            return _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(rows + 32),
                                                           reinterpret_cast<const __m128i*>(rows)),
                                       split);
        };
        const __m256i a = half(t), b = half(t + 16);
        __m256i red, green, blue, opacity;
        channels(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b), red, green, blue, opacity);
        // Per register the first tile's texels | the second's: rows 0-1 in rg0 and ba0, 2-3 in rg1 and ba1.
        const __m256i rg0 = _mm256_unpacklo_epi8(red, green), rg1 = _mm256_unpackhi_epi8(red, green);
        const __m256i ba0 = _mm256_unpacklo_epi8(blue, opacity), ba1 = _mm256_unpackhi_epi8(blue, opacity);
        store(o, _mm256_unpacklo_epi16(rg0, ba0));
        store(o + stride, _mm256_unpackhi_epi16(rg0, ba0));
        store(o + 2 * stride, _mm256_unpacklo_epi16(rg1, ba1));
        store(o + 3 * stride, _mm256_unpackhi_epi16(rg1, ba1));
    }
}
void rgb5a3_row(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { rgb5a3_rows(t, r, groups, o); }

void cmpr_tiles(const uint8_t* t, uint32_t count, uint8_t* o, uint64_t row_bytes) {
    // The colours of two side-by-side blocks as 16-bit lanes, the first block in the low half.
    const __m256i colours = _mm256_setr_epi8(1, 0, 1, 0, 1, 0, 1, 0, 3, 2, 3, 2, 3, 2, 3, 2, 9, 8, 9, 8, 9, 8, 9, 8, 11,
                                             10, 11, 10, 11, 10, 11, 10);
    const __m256i flip = _mm256_set1_epi16(int16_t(0x8000));
    const auto& controls = vector_rules::kCmprRowControls.bytes;
    for (uint32_t i = 0; i < count; ++i, t += 32, o += 32) {
        for (uint32_t half = 0; half < 2; ++half) {
            const uint8_t* blocks = t + half * 16;
            const __m256i c = _mm256_shuffle_epi8(
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks))), colours);
            // Unsigned first > second, spread over the half's eight lanes.
            const __m256i greater =
                _mm256_cmpgt_epi16(_mm256_xor_si256(c, flip), _mm256_xor_si256(Ops::swap_halves(c), flip));
            const __m256i palette =
                vector_rules::cmpr_palette<Ops>(c, _mm256_shuffle_epi32(greater, _MM_SHUFFLE(1, 0, 1, 0)));
            uint8_t* row = o + half * 4 * row_bytes;
            for (uint32_t r = 0; r < 4; ++r, row += row_bytes) {
                const __m256i control =
                    _mm256_setr_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(controls[blocks[4 + r]])),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(controls[blocks[12 + r]])));
                store(row, _mm256_shuffle_epi8(palette, control));
            }
        }
    }
}

uint64_t box_row(const uint8_t* top, const uint8_t* bottom, uint32_t groups, uint8_t* out, const uint8_t* given) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(1), quarter = _mm256_set1_epi16(8192);
    // Each channel of side-by-side texels in adjacent bytes, so one multiply-add sums the pair.
    const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                                           8, 12, 9, 13, 10, 14, 11, 15);
    const auto pair_sums = [&](const uint8_t* p) {
        return _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), pairs),
                                    ones);
    };
    // Four output texels as 16-bit lanes, two per 128-bit half, from 8 texels of each row; the
    // rounding multiply by 2^13 gives (sum + 2) >> 2.
    const auto box = [&](const uint8_t* t, const uint8_t* b) {
        return _mm256_mulhrs_epi16(_mm256_add_epi16(pair_sums(t), pair_sums(b)), quarter);
    };
    const auto squares = [](__m256i x, const uint8_t* g) {
        const __m256i d =
            _mm256_sub_epi16(x, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g))));
        return _mm256_madd_epi16(d, d);
    };
    uint64_t total = 0;
    __m256i sums = zero; // at most 4 x 255^2 a lane a step: flushed long before 2^32
    for (uint32_t i = 0; i < groups; ++i, top += 64, bottom += 64, out += 32) {
        const __m256i low = box(top, bottom), high = box(top + 32, bottom + 32);
        store(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0)));
        if (given) {
            sums = _mm256_add_epi32(sums, _mm256_add_epi32(squares(low, given), squares(high, given + 16)));
            given += 32;
            if ((i & 1023) == 1023 || i + 1 == groups) {
                alignas(32) uint32_t lanes[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
                for (uint32_t lane : lanes) total += lane;
                sums = zero;
            }
        }
    }
    return total;
}

namespace {
inline __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// I8 tiles (32 bytes each, in a register) as rows of eight texels, rows `stride` bytes apart.
struct I8Spread {
    __m256i even = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6,
                                    7, 7, 7, 7);
    __m256i odd = _mm256_add_epi8(even, _mm256_set1_epi8(8));
    // One tile's four rows: each pair of rows is one 128-bit half, copied to both halves.
    void tile(__m256i t, uint8_t* o, uint64_t stride) const {
        const __m256i a = _mm256_permute4x64_epi64(t, 0x44), b = _mm256_permute4x64_epi64(t, 0xEE);
        store(o, _mm256_shuffle_epi8(a, even));
        store(o + stride, _mm256_shuffle_epi8(a, odd));
        store(o + 2 * stride, _mm256_shuffle_epi8(b, even));
        store(o + 3 * stride, _mm256_shuffle_epi8(b, odd));
    }
    // Two side-by-side tiles' four rows of sixteen texels, each row's 64 bytes by two stores in a
    // row, so every output line is written whole before the next.
    void pair(__m256i left, __m256i right, uint8_t* o, uint64_t stride) const {
        const __m256i a = _mm256_permute4x64_epi64(left, 0x44), b = _mm256_permute4x64_epi64(left, 0xEE);
        const __m256i c = _mm256_permute4x64_epi64(right, 0x44), d = _mm256_permute4x64_epi64(right, 0xEE);
        store(o, _mm256_shuffle_epi8(a, even));
        store(o + 32, _mm256_shuffle_epi8(c, even));
        store(o + stride, _mm256_shuffle_epi8(a, odd));
        store(o + stride + 32, _mm256_shuffle_epi8(c, odd));
        store(o + 2 * stride, _mm256_shuffle_epi8(b, even));
        store(o + 2 * stride + 32, _mm256_shuffle_epi8(d, even));
        store(o + 3 * stride, _mm256_shuffle_epi8(b, odd));
        store(o + 3 * stride + 32, _mm256_shuffle_epi8(d, odd));
    }
};

// The box filter of a tiled I8 level (see i8_box_level), decoding the level's texels (Decode) and
// the given level's (DecodeGiven) from the same loads as the filter and the comparison, so their
// stores overlap the filter.
template <bool Decode, bool DecodeGiven>
uint64_t i8_box(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given, uint8_t* texels,
                uint8_t* given_texels) {
    const __m256i ones = _mm256_set1_epi8(1), quarter = _mm256_set1_epi16(8192);
    const I8Spread spread;
    const uint64_t stride = uint64_t{w} * 4, given_stride = stride / 2;
    // Two side-by-side source tiles (rows 2k and 2k + 1 of each in the two halves of a 128-bit
    // half) to two output rows (one a 128-bit half) of eight texels: columns summed in pairs, the
    // rows of each pair added with one unpack each way, (sum + 2) >> 2 by a rounding multiply.
    const auto rows = [&](__m256i left, __m256i right) {
        const __m256i a = _mm256_maddubs_epi16(left, ones), b = _mm256_maddubs_epi16(right, ones);
        return _mm256_mulhrs_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)), quarter);
    };
    const auto squares = [](__m256i x, __m128i g) {
        const __m256i d = _mm256_sub_epi16(x, _mm256_cvtepu8_epi16(g));
        return _mm256_madd_epi16(d, d);
    };
    const uint32_t across = w / 8, out_across = w / 16;
    uint64_t total = 0;
    __m256i sums = _mm256_setzero_si256(); // at most 4 x 255^2 a lane a step: 16384 steps fit
    uint32_t steps = 0;                    // since the lanes were last added up
    const auto flush = [&] {
        alignas(32) uint32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
        for (uint32_t lane : lanes) total += lane;
        sums = _mm256_setzero_si256();
        steps = 0;
    };
    for (uint32_t ty = 0; ty < h / 8; ++ty) {
        const uint8_t* top = tiles + uint64_t{2 * ty} * across * 32;
        const uint8_t* bottom = top + uint64_t{across} * 32;
        const uint64_t at = uint64_t{ty} * out_across * 32;
        uint8_t* upper_rows = Decode ? texels + uint64_t{8 * ty} * stride : nullptr;
        uint8_t* given_rows = DecodeGiven ? given_texels + uint64_t{4 * ty} * given_stride : nullptr;
        // Output tile `tx` from the two tiles above it in each source band; returns the given tile.
        const auto step = [&](uint32_t tx) {
            const uint8_t* t = top + tx * 64;
            const uint8_t* b = bottom + tx * 64;
            const __m256i t0 = load(t), t1 = load(t + 32), b0 = load(b), b1 = load(b + 32);
            if constexpr (Decode) {
                spread.pair(t0, t1, upper_rows + tx * 64, stride);
                spread.pair(b0, b1, upper_rows + 4 * stride + tx * 64, stride);
            }
            const __m256i upper = rows(t0, t1), lower = rows(b0, b1); // rows 0, 1 and 2, 3
            const __m256i g = load(given + at + tx * 32);
            store(out + at + tx * 32,
                  _mm256_permute4x64_epi64(_mm256_packus_epi16(upper, lower), _MM_SHUFFLE(3, 1, 2, 0)));
            sums = _mm256_add_epi32(sums, _mm256_add_epi32(squares(upper, _mm256_castsi256_si128(g)),
                                                           squares(lower, _mm256_extracti128_si256(g, 1))));
            if (++steps == 16384) flush();
            return g;
        };
        // Output tiles two at a time, so the given level's rows are also stored a whole line at once.
        uint32_t tx = 0;
        for (; tx + 2 <= out_across; tx += 2) {
            const __m256i left = step(tx), right = step(tx + 1);
            if constexpr (DecodeGiven) spread.pair(left, right, given_rows + tx * 32, given_stride);
        }
        if (tx < out_across) {
            const __m256i last = step(tx);
            if constexpr (DecodeGiven) spread.tile(last, given_rows + tx * 32, given_stride);
        }
    }
    flush();
    return total;
}
} // namespace

uint64_t i8_box_level(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given, uint8_t* texels,
                      uint8_t* given_texels) {
    return vector_rules::with_choices(texels != nullptr, given_texels != nullptr, [&](auto decode, auto decode_given) {
        return i8_box<decode, decode_given>(tiles, w, h, out, given, texels, given_texels);
    });
}

} // namespace vantor::gfx::avx2

#else
namespace vantor::gfx::avx2 {
bool built() { return false; }
void rgb565_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void rgb5a3_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void i4_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void i8_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void ia8_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void rgba8_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void c4_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void c8_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void c4_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void rgb565_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void rgb5a3_band(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
void c14x2_row(const uint8_t*, uint32_t, uint32_t, uint8_t*) {}
void cmpr_tiles(const uint8_t*, uint32_t, uint8_t*, uint64_t) {}
uint64_t box_row(const uint8_t*, const uint8_t*, uint32_t, uint8_t*, const uint8_t*) { return 0; }
uint64_t i8_box_level(const uint8_t*, uint32_t, uint32_t, uint8_t*, const uint8_t*, uint8_t*, uint8_t*) { return 0; }
} // namespace vantor::gfx::avx2
#endif
