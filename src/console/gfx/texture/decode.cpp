// Decoders of the console's tiled texture formats and the host formats' fallbacks.
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/decode_avx2.h"
#include "console/gfx/texture/decode_avx512.h"
#include "console/gfx/texture/texel_rules.h"
#include "console/gfx/texture/vector_rules.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_TEXTURE_SIMD 1
// Lets one function use SSSE3 instructions while the rest of the program is built for a plainer
// CPU. A function marked this way must be reached only after use_simd() has returned true, or it
// stops with an illegal instruction on a CPU without the unit.
#define ORV_SSSE3 __attribute__((target("ssse3")))
#else
// Without the vector unit walk_rows and the SSSE3 kernels are left out, decode_format_into falls
// through to walk_tiles, and the functions that report vector support return false.
#define ORV_TEXTURE_SIMD 0
#endif

namespace vantor::gfx {
namespace {

using namespace texel;

// The per-texel path: row by row, the rows of whole tiles through the format's tile-row rule and
// the columns of a partial last tile one by one. Every output byte of every level is stored.
template <class F>
void walk_tiles(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, uint8_t* dst) {
    // `src` holds whole tiles even where the image ends inside one, while `dst` is a plain
    // row-major image with no padding. All geometry comes from F, so a new format needs its sizes
    // and a texel rule.
    constexpr uint32_t TW = F::TW, TH = F::TH, TileBytes = F::TileBytes, OutBytes = F::OutBytes;
    for (uint32_t level = 0; level < n; ++level) {
        // `across` counts a partial tile and `whole` does not. With w = 10 and 8-texel tiles,
        // across is 2 and whole is 1: a band of source is still two full tiles long, and the last
        // two columns come from the second tile.
        const uint32_t across = (w + TW - 1) / TW, down = (h + TH - 1) / TH, whole = w / TW;
        for (uint32_t ty = 0; ty < down; ++ty) {
            // The last band is cut to the rows the image has, because the tile's padding rows have
            // no place in the output.
            const uint32_t rows = h - ty * TH < TH ? h - ty * TH : TH;
            const uint8_t* band = src + uint64_t{ty} * across * TileBytes;
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* o = dst + uint64_t{ty * TH + r} * w * OutBytes;
                const uint8_t* t = band;
                for (uint32_t tx = 0; tx < whole; ++tx, t += TileBytes, o += TW * OutBytes) {
                    // A format may offer a faster rule for a whole tile row; one without it goes
                    // texel by texel. The choice is made when the template is instantiated, so the
                    // loop carries no run-time test for it.
                    if constexpr (requires { F::tile_row(t, r, o); }) {
                        F::tile_row(t, r, o);
                    } else {
                        for (uint32_t c = 0; c < TW; ++c) F::texel(t, r, c, o + c * OutBytes);
                    }
                }
                // After the loop over whole tiles `t` and `o` already point at the partial tile
                // and its place in the output. When w is a multiple of TW this loop runs zero
                // times and `t` is not read.
                for (uint32_t c = 0; c < w - whole * TW; ++c) F::texel(t, r, c, o + c * OutBytes);
            }
        }
        // The next level starts after all tiles of this one, padding included. A 4x4 level of a
        // format with 8x4 tiles of 32 bytes uses up all 32 bytes although it has 16 texels.
        src += uint64_t{across} * down * TileBytes;
        dst += uint64_t{w} * h * OutBytes;
        // A side stops at 1, so an 8x2 texture goes 8x2, 4x1, 2x1, 1x1. texel_count halves in the
        // same way, and the two must agree or the levels would overrun the buffer sized from it.
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
}

// The three switches nest: use_widest() asks use_wide(), which asks use_simd(). Clearing the first
// therefore turns off the wider kernels too, whatever their own switches say.
std::atomic<bool> simd_enabled{true};
std::atomic<bool> wide_enabled{true};
std::atomic<bool> widest_enabled{true};

#if ORV_TEXTURE_SIMD
bool cpu_has_ssse3() {
    // The CPU is asked once, on the first call; initialization of a local static is thread-safe,
    // so conversions may run on several threads.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Relaxed loads are enough because the flag guards no other data. A conversion that misses a
// switch made at the same moment takes the other path, which gives the same bytes.
bool use_simd() { return simd_enabled.load(std::memory_order_relaxed) && cpu_has_ssse3(); }

bool cpu_has_avx2() {
    // Both conditions are needed: built() tells whether the AVX2 kernels are in this program, the
    // second test whether this CPU can run them.
    static const bool has = avx2::built() && __builtin_cpu_supports("avx2");
    return has;
}

bool use_wide() { return use_simd() && wide_enabled.load(std::memory_order_relaxed) && cpu_has_avx2(); }

bool cpu_has_avx512() {
    // The 512-bit kernels need all three feature sets, so a CPU with the AVX-512 foundation but
    // without BW or VBMI stays on the 256-bit path.
    static const bool has = avx512::built() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

bool use_widest() { return use_wide() && widest_enabled.load(std::memory_order_relaxed) && cpu_has_avx512(); }

inline __m128i load32(const uint8_t* p) {
    // Copying through an integer reads exactly four bytes at any alignment, so the last row of the
    // last tile does not read past the end of the source.
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline __m128i load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
// Output rows start at any multiple of the texel size, depending on the image width, so the stores
// must not assume 16-byte alignment.
inline void store1(uint8_t* o, __m128i a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), a); }
inline void store2(uint8_t* o, __m128i a, __m128i b) {
    store1(o, a);
    store1(o + 16, b);
}
// Four bytes of packed 4-bit texels to eight bytes, high nibble first.
inline __m128i nibbles(__m128i v) {
    // There is no byte-wise shift, so the 16-bit shift drags bits of the neighbouring byte into
    // the upper half of each byte; the mask after it removes them. The byte 0xA3 becomes 0x0A,
    // 0x03.
    __m128i low = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(v, 4), low), _mm_and_si128(v, low));
}

// Eight intensity bytes as eight RGBA texels (each byte in all four channels).
ORV_SSSE3 inline void store_intensities(uint8_t* o, __m128i v) {
    // Only the low eight bytes of `v` are used. A caller with sixteen intensities shifts the upper
    // half down and calls again for the next 32 output bytes.
    store2(o, _mm_shuffle_epi8(v, _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3)),
           _mm_shuffle_epi8(v, _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7)));
}

// How many side-by-side tiles one call of the format's kernel covers.
template <class F>
constexpr uint32_t tiles_per_call() {
    // The formats without a `Tiles` member, IA4 and RGBA8, have row kernels that take one tile.
    // The value must match what the format's `row` reads and writes, since walk_rows steps by it.
    if constexpr (requires { F::Tiles; }) {
        return F::Tiles;
    } else {
        return 1;
    }
}

// Row by row across whole tiles with the format's kernel; the columns of a partial last tile
// take the per-texel rule. Every output byte of every level is stored.
template <class F>
ORV_SSSE3 void walk_rows(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, uint8_t* dst, const F& f) {
    constexpr uint32_t TW = F::TW, TH = F::TH, TileBytes = F::TileBytes, OutBytes = F::OutBytes;
    constexpr uint32_t Tiles = tiles_per_call<F>();
    // Read once per call, so one conversion keeps its choice of kernels through all its levels
    // even if a test flips a switch meanwhile.
    const bool wide = use_wide(), widest = use_widest();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + TW - 1) / TW, down = (h + TH - 1) / TH, whole = w / TW;
        for (uint32_t ty = 0; ty < down; ++ty) {
            uint32_t rows = h - ty * TH < TH ? h - ty * TH : TH;
            const uint8_t* band = src + uint64_t{ty} * across * TileBytes;
            // Runs of whole tiles of a whole band first, every row at once, by the widest band
            // kernel the CPU has and then the narrower ones; the rest row by row.
            uint32_t first = 0;
            // Runs `kernel` over as many groups of `tiles` tiles as still fit and moves `first`
            // past them, so the kernels called in turn share out the band. With 4-texel tiles and
            // w = 30 there are 7 whole tiles: a kernel of four takes tiles 0-3, one of two takes
            // 4-5, one of one takes 6, and two columns are left for the texel rule.
            const auto bands = [&](auto kernel, uint32_t tiles) {
                const uint32_t runs = (whole - first) / tiles;
                kernel(band + uint64_t{first} * TileBytes, runs,
                       dst + (uint64_t{ty * TH} * w + uint64_t{first} * TW) * OutBytes, uint64_t{w} * OutBytes);
                first += runs * tiles;
            };
            // Band kernels write all TH rows of a tile. In a band cut short by the image height
            // they would write below the level, into the next one or past the buffer, so such a
            // band goes row by row.
            if (rows == TH) {
                if constexpr (requires { F::band; })
                    if (widest) bands(F::band, F::BandTiles);
                if constexpr (requires { F::wide_band; })
                    if (wide) bands(F::wide_band, F::WideBandTiles);
                // Needs no CPU test of its own, because walk_rows is entered only after
                // use_simd(). It takes the remaining whole tiles one by one, so formats that have
                // it leave just a partial tile's columns to the row loop.
                if constexpr (requires { F::narrow_band; }) bands(F::narrow_band, 1);
            }
            // The band kernels covered the full width, so no columns remain.
            if (first * TW == w) continue;
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* o = dst + uint64_t{ty * TH + r} * w * OutBytes + uint64_t{first} * TW * OutBytes;
                const uint8_t* t = band + uint64_t{first} * TileBytes;
                uint32_t tx = first;
                if constexpr (requires { F::wide; }) {
                    if (wide) {
                        // The 256-bit row kernels work on groups of four tiles. With fewer than
                        // four left, groups is 0 and the pointers stay where they are.
                        const uint32_t groups = (whole - tx) / 4;
                        F::wide(t, r, groups, o);
                        tx += groups * 4;
                        t += uint64_t{groups} * 4 * TileBytes;
                        o += uint64_t{groups} * 4 * TW * OutBytes;
                    }
                }
                // Stops while fewer than `Tiles` whole tiles remain, because the kernel would read
                // and write a tile too many. What is left, perhaps a whole tile as well as a
                // partial one, goes to the loop below.
                for (; tx + Tiles <= whole; tx += Tiles, t += Tiles * TileBytes, o += Tiles * TW * OutBytes) {
                    f.row(t, r, o);
                }
                // The leftover columns can span two tiles, so each finds its tile by division. For
                // I8 with w = 28 there are three whole tiles: the kernel takes two, 12 columns
                // remain, and column 8 of those is column 0 of the second leftover tile.
                for (uint32_t c = 0; c < w - tx * TW; ++c)
                    F::texel(t + c / TW * TileBytes, r, c % TW, o + c * OutBytes);
            }
        }
        src += uint64_t{across} * down * TileBytes;
        dst += uint64_t{w} * h * OutBytes;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
}
#endif

// The four colours of a CMPR or BC1 block; `transparent_black` picks BC1's c3 in 3-colour mode.
void block_colors(uint16_t c0, uint16_t c1, bool transparent_black, uint8_t colors[4][4]) {
    // The endpoints are expanded to 8 bits per channel first and blended afterwards, but the mode
    // is chosen by comparing the raw 16-bit values.
    rgb565(c0, colors[0]);
    rgb565(c1, colors[1]);
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t a = colors[0][ch], b = colors[1][ch];
        // The order of the endpoints selects the mode. With c0 > c1 there are two blends at 5/8
        // and 3/8: channels 255 and 0 give 159 and 95. Otherwise there is one midpoint, here 127,
        // and the fourth entry becomes the transparent one.
        if (c0 > c1) {
            colors[2][ch] = static_cast<uint8_t>((5 * a + 3 * b) >> 3);
            colors[3][ch] = static_cast<uint8_t>((3 * a + 5 * b) >> 3);
        } else {
            colors[2][ch] = static_cast<uint8_t>((a + b) >> 1);
            // CMPR keeps the midpoint colour in its transparent entry, so filtering next to such a
            // texel does not pull in black; BC1 uses black there. Alpha is 0 in both cases.
            colors[3][ch] = transparent_black ? 0 : colors[2][ch];
        }
    }
    colors[2][3] = 255;
    colors[3][3] = c0 > c1 ? 255 : 0;
}

TexelBuffer decode_linear(const uint8_t* src, uint64_t count, uint32_t in_bytes) {
    // The levels of these formats follow each other without tiles or padding, so one run over the
    // total texel count converts the whole chain.
    TexelBuffer out = TexelBuffer::uninitialized(count * 4);
    uint8_t* o = out.data();
    for (uint64_t i = 0; i < count; ++i, src += in_bytes, o += 4) {
        // One-byte texels repeat their value in all four channels, alpha included. Two-byte texels
        // are intensity then alpha: 0x40, 0x80 becomes 40 40 40 80.
        put(o, src[0], src[0], src[0], in_bytes == 2 ? src[1] : src[0]);
    }
    return out;
}

// A texel's channels as the host word whose bytes in memory are r, g, b, a.
constexpr uint32_t rgba_word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The words are stored with memcpy, so the byte order in memory is what counts; the shifts are
    // mirrored on big-endian hosts to keep r first.
    if constexpr (std::endian::native == std::endian::little) {
        return r | g << 8 | b << 16 | a << 24;
    } else {
        return r << 24 | g << 16 | b << 8 | a;
    }
}

// A format whose output texel is a word of its tile row's bytes, `F::word(row, column)`: the rule
// for single texels and a whole tile row read into a local first (so the compiler sees the stores
// cannot change it), which some formats take as their per-texel path's row.
template <class F, class Out, uint32_t RowBytes>
struct RowRule {
    // `RowBytes` is the size of one tile row in the source and sizeof(Out) must equal the format's
    // OutBytes, because walk_tiles spaces its output by OutBytes. memcpy is used since `o` has no
    // promised alignment for Out.
    static void texel(const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        const Out v = F::word(t + r * RowBytes, c);
        std::memcpy(o, &v, sizeof v);
    }
    static void local_row(const uint8_t* t, uint32_t r, uint8_t* o) {
        uint8_t row[RowBytes];
        std::memcpy(row, t + r * RowBytes, RowBytes);
        for (uint32_t c = 0; c < F::TW; ++c) {
            const Out v = F::word(row, c);
            std::memcpy(o + c * sizeof v, &v, sizeof v);
        }
    }
};

// The high nibble is the left texel of each pair: for the byte 0xA3, column 0 is 0xA and column 1
// is 3.
inline uint32_t row_nibble(const uint8_t* row, uint32_t c) { return (c & 1) ? (row[c / 2] & 0xF) : (row[c / 2] >> 4); }

// Each format: its tile geometry, the per-texel rule (the path for CPUs without the vector unit
// and for the columns of a partial tile) and, where the vector unit exists, a kernel that decodes
// one row of a whole tile and stores exactly TW * OutBytes bytes.
struct I4 : RowRule<I4, uint32_t, 4> {
    static constexpr uint32_t TW = 8, TH = 8, TileBytes = 32, OutBytes = 4, Tiles = 2;
    static void tile_row(const uint8_t* t, uint32_t r, uint8_t* o) { local_row(t, r, o); }
    // The multiplication copies the nibble into all eight nibbles of the word, which both widens
    // it to 8 bits and fills the four channels: 0xA gives 0xAAAAAAAA. All bytes are equal, so the
    // host's byte order does not matter.
    static uint32_t word(const uint8_t* row, uint32_t c) { return row_nibble(row, c) * 0x11111111u; }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        // The same row of two neighbouring tiles, four bytes each, is joined into eight bytes,
        // which are sixteen texels.
        __m128i e = nibbles(_mm_unpacklo_epi32(load32(t + r * 4), load32(t + TileBytes + r * 4)));
        // Each byte holds at most 0x0F here, so the 16-bit shift cannot carry into the next byte.
        // 0x0A becomes 0xAA, the same result as in `word`.
        e = _mm_or_si128(e, _mm_slli_epi16(e, 4));
        store_intensities(o, e);
        store_intensities(o + 32, _mm_srli_si128(e, 8));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::i4_row(t, r, groups, o); }
};

struct I8 : RowRule<I8, uint32_t, 8> {
    static constexpr uint32_t TW = 8, TH = 4, TileBytes = 32, OutBytes = 4, Tiles = 2;
    // The byte is copied into all four channels, so 0x80 gives 0x80808080 on a host of either byte
    // order.
    static uint32_t word(const uint8_t* row, uint32_t c) { return row[c] * 0x01010101u; }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        store_intensities(o, load64(t + r * 8));
        store_intensities(o + 32, load64(t + TileBytes + r * 8));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::i8_row(t, r, groups, o); }
};

struct IA4 : RowRule<IA4, uint32_t, 8> {
    static constexpr uint32_t TW = 8, TH = 4, TileBytes = 32, OutBytes = 4;
    static void tile_row(const uint8_t* t, uint32_t r, uint8_t* o) { local_row(t, r, o); }
    // The low nibble is the intensity and the high nibble the alpha, each widened to 8 bits: the
    // byte 0x8F is white with alpha 0x88.
    static uint32_t word(const uint8_t* row, uint32_t c) {
        const uint32_t i = expand4(row[c] & 0xF);
        return rgba_word(i, i, i, expand4(row[c] >> 4));
    }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        __m128i v = load64(t + r * 8), low = _mm_set1_epi8(0x0F);
        __m128i i = _mm_and_si128(v, low), a = _mm_and_si128(_mm_srli_epi16(v, 4), low);
        i = _mm_or_si128(i, _mm_slli_epi16(i, 4));
        a = _mm_or_si128(a, _mm_slli_epi16(a, 4));
        __m128i ia = _mm_unpacklo_epi8(i, a); // i0 a0 i1 a1 ...
        // The intensity and alpha bytes are paired first so that one shuffle can build four
        // texels: the index pattern 0 0 0 1 repeats i0 three times and then takes a0.
        store2(o, _mm_shuffle_epi8(ia, _mm_setr_epi8(0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7)),
               _mm_shuffle_epi8(ia, _mm_setr_epi8(8, 8, 8, 9, 10, 10, 10, 11, 12, 12, 12, 13, 14, 14, 14, 15)));
    }
#endif
};

struct IA8 : RowRule<IA8, uint32_t, 8> {
    static constexpr uint32_t TW = 4, TH = 4, TileBytes = 32, OutBytes = 4, Tiles = 2;
    static uint32_t word(const uint8_t* row, uint32_t c) {
        // The source stores alpha before intensity, hence the odd byte for the colour and the even
        // one for alpha.
        const uint32_t i = row[2 * c + 1];
        return rgba_word(i, i, i, row[2 * c]);
    }
    // On little-endian hosts from the row as one word: each texel's A I pair to I I I A.
    static void tile_row(const uint8_t* t, uint32_t r, uint8_t* o) {
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t pairs;
            std::memcpy(&pairs, t + r * 8, 8);
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t a_i = uint32_t(pairs >> 16 * c) & 0xFFFF;
                const uint32_t v = (a_i >> 8) * 0x010101u | a_i << 24;
                std::memcpy(o + c * 4, &v, 4);
            }
        } else {
            local_row(t, r, o);
        }
    }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        const __m128i spread = _mm_setr_epi8(1, 1, 1, 0, 3, 3, 3, 2, 5, 5, 5, 4, 7, 7, 7, 6);
        store2(o, _mm_shuffle_epi8(load64(t + r * 8), spread), _mm_shuffle_epi8(load64(t + TileBytes + r * 8), spread));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::ia8_row(t, r, groups, o); }
    static constexpr uint32_t BandTiles = 4;
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::ia8_band(t, groups, o, stride);
    }
};

#if ORV_TEXTURE_SIMD
// Supplies SseOps, the 128-bit set of operations with which the shared rules in vector_rules are
// instantiated here.
ORV_LANE_OPS(SseOps, __m128i, _mm, si128);
#endif

// The 16-bit colour formats: the vector kernel takes the rows of two tiles side by side, the wide
// one of four.
// On the per-texel path whole tile rows look every value up in a table built once from the rule.
template <void (*Rule)(uint16_t, uint8_t*)>
const uint32_t* colour_table() {
    // 65536 words of four bytes, 256 KiB for each rule, built on the first use of the per-texel
    // path and kept until the program ends. Threads that arrive during the build wait for it to
    // finish.
    static const std::unique_ptr<uint32_t[]> table = [] {
        std::unique_ptr<uint32_t[]> words(new uint32_t[65536]);
        for (uint32_t v = 0; v < 65536; ++v) {
            uint8_t rgba[4];
            Rule(uint16_t(v), rgba);
            // Copied as bytes, not assembled by shifts, so an entry copied back out gives r, g, b,
            // a on any host.
            std::memcpy(&words[v], rgba, 4);
        }
        return words;
    }();
    return table.get();
}

template <void (*Rule)(uint16_t, uint8_t*), class Lanes>
struct Colour16 {
    // Shared by RGB565 and RGB5A3. `Rule` converts one value and defines the result; `Lanes`
    // provides the vector forms of the same conversion, so a change to one has to be made in the
    // other or the two paths differ.
    static constexpr uint32_t TW = 4, TH = 4, TileBytes = 32, OutBytes = 4, Tiles = 2;
    static void texel(const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { Rule(load_be16(t + (r * 4 + c) * 2), o); }
    static void tile_row(const uint8_t* t, uint32_t r, uint8_t* o) {
        const uint32_t* table = colour_table<Rule>();
        uint8_t row[8];
        std::memcpy(row, t + r * 8, 8);
        for (uint32_t c = 0; c < 4; ++c) std::memcpy(o + c * 4, &table[load_be16(row + 2 * c)], 4);
    }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        __m128i v = _mm_unpacklo_epi64(load64(t + r * 8), load64(t + TileBytes + r * 8));
        // Swaps the bytes of every 16-bit value, because the source is big-endian: the bytes 12 34
        // load as 0x3412 and become 0x1234.
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        __m128i rg, ba;
        Lanes::template split<SseOps>(v, rg, ba);
        // `rg` and `ba` each hold two channels of a texel per 16-bit lane. Interleaving the lanes
        // gives r g b a, with the four texels of the first tile in the low half and those of the
        // second in the high half.
        store2(o, _mm_unpacklo_epi16(rg, ba), _mm_unpackhi_epi16(rg, ba));
    }
    // Whole tiles of a band one at a time, every row: rows 0-1 from one load, rows 2-3 from the
    // next; a format's own kernel where it has one.
    ORV_SSSE3 static void narrow_band(const uint8_t* t, uint32_t tiles, uint8_t* o, uint64_t stride) {
        // RGB5A3 brings its own kernel; RGB565 has none and takes the general one below.
        if constexpr (requires { Lanes::narrow_band; }) {
            Lanes::narrow_band(t, tiles, o, stride);
        } else {
            const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
            for (uint32_t k = 0; k < tiles; ++k, t += TileBytes, o += TW * OutBytes) {
                for (uint32_t half = 0; half < 2; ++half) {
                    __m128i rg, ba;
                    Lanes::template split<SseOps>(
                        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * half)), swap), rg,
                        ba);
                    // `stride` is the length of an output row in bytes. The 16 bytes loaded are
                    // two rows of four texels, so the second half of the tile starts two output
                    // rows further down.
                    uint8_t* rows = o + 2 * half * stride;
                    store1(rows, _mm_unpacklo_epi16(rg, ba));
                    store1(rows + stride, _mm_unpackhi_epi16(rg, ba));
                }
            }
        }
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { Lanes::wide(t, r, groups, o); }
    // The number of tiles per run must match the kernel: walk_rows passes a count of runs, not of
    // tiles, and advances by this many tiles for each.
    static constexpr uint32_t WideBandTiles = 2;
    static void wide_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
        Lanes::wide_band(t, pairs, o, stride);
    }
    static constexpr uint32_t BandTiles = 4;
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        Lanes::band(t, groups, o, stride);
    }
};
struct Rgb565Lanes {
    template <class O>
    static void split(typename O::V v, typename O::V& rg, typename O::V& ba) {
        vector_rules::rgb565<O>(v, rg, ba);
    }
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::rgb565_row(t, r, groups, o); }
    static void wide_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
        avx2::rgb565_band(t, pairs, o, stride);
    }
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::rgb565_band(t, groups, o, stride);
    }
};
struct Rgb5a3Lanes {
    template <class O>
    static void split(typename O::V v, typename O::V& rg, typename O::V& ba) {
        vector_rules::rgb5a3<O>(v, rg, ba);
    }
#if ORV_TEXTURE_SIMD
    // Whole tiles one at a time by the nibble tables: each tile's H and L bytes in two registers.
    ORV_SSSE3 static void narrow_band(const uint8_t* t, uint32_t tiles, uint8_t* o, uint64_t stride) {
        using namespace vector_rules::rgb5a3_nibbles;
        const auto table = [](const Table& b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data())); };
        const __m128i red_hn = table(kRedHn), red_hl = table(kRedHl), green_hl = table(kGreenHl),
                      green_ln = table(kGreenLn), blue_ln = table(kBlueLn), blue_ll = table(kBlueLl),
                      alpha = table(kAlpha), times17 = table(kTimes17);
        // Gathers the first byte of each big-endian value (H) in the low half and the second (L)
        // in the high half, so no byte swap is needed before the lookups.
        const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        const __m128i low = _mm_set1_epi8(0x0F);
        // The lambda carries the attribute itself, since it is a function of its own and would
        // otherwise be compiled without the SSSE3 shuffle.
        const auto look = [](__m128i table, __m128i index) ORV_SSSE3 { return _mm_shuffle_epi8(table, index); };
        for (uint32_t k = 0; k < tiles; ++k, t += 32, o += 16) {
            const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)), split);
            const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16)), split);
            const __m128i h = _mm_unpacklo_epi64(a, b), l = _mm_unpackhi_epi64(a, b);
            // A byte shuffle looks up 16 entries, so each byte is cut into nibbles to serve as
            // indices. The mask also keeps bit 7 clear, which would make the shuffle return zero.
            // For 0x7A3C, hn is 7, hl is 0xA, ln is 3 and ll is 0xC.
            const __m128i hl = _mm_and_si128(h, low), hn = _mm_and_si128(_mm_srli_epi16(h, 4), low);
            const __m128i ll = _mm_and_si128(l, low), ln = _mm_and_si128(_mm_srli_epi16(l, 4), low);
            // All ones where H's top bit (the opaque flag) is set.
            const __m128i opaque = _mm_cmplt_epi8(h, _mm_setzero_si128());
            const auto pick = [&](__m128i when_opaque, __m128i otherwise) {
                return _mm_or_si128(_mm_and_si128(opaque, when_opaque), _mm_andnot_si128(opaque, otherwise));
            };
            // With the flag set, a 5-bit channel straddles two nibbles, so it is the OR of two
            // lookups, one for the bits each nibble holds. With it clear, red, green and blue each
            // sit in a single nibble. Both results are computed and `pick` chooses for each texel.
            const __m128i red = pick(_mm_or_si128(look(red_hn, hn), look(red_hl, hl)), look(times17, hl));
            const __m128i green = pick(_mm_or_si128(look(green_hl, hl), look(green_ln, ln)), look(times17, ln));
            const __m128i blue = pick(_mm_or_si128(look(blue_ln, ln), look(blue_ll, ll)), look(times17, ll));
            // One lookup covers both layouts, because the high nibble of H holds the flag together
            // with the three alpha bits.
            const __m128i opacity = look(alpha, hn);
            // Texels 0-7 (rows 0 and 1) and 8-15 (rows 2 and 3).
            const __m128i rg0 = _mm_unpacklo_epi8(red, green), rg1 = _mm_unpackhi_epi8(red, green);
            const __m128i ba0 = _mm_unpacklo_epi8(blue, opacity), ba1 = _mm_unpackhi_epi8(blue, opacity);
            store1(o, _mm_unpacklo_epi16(rg0, ba0));
            store1(o + stride, _mm_unpackhi_epi16(rg0, ba0));
            store1(o + 2 * stride, _mm_unpacklo_epi16(rg1, ba1));
            store1(o + 3 * stride, _mm_unpackhi_epi16(rg1, ba1));
        }
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::rgb5a3_row(t, r, groups, o); }
    static void wide_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
        avx2::rgb5a3_band(t, pairs, o, stride);
    }
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::rgb5a3_band(t, groups, o, stride);
    }
};
using RGB565 = Colour16<rgb565, Rgb565Lanes>;
using RGB5A3 = Colour16<rgb5a3, Rgb5a3Lanes>;

// A tile is 64 bytes in two halves: 32 bytes of A R pairs for its sixteen texels, then 32 bytes of
// G B pairs in the same order. A texel is therefore put together from two places 32 bytes apart.
struct RGBA8 {
    static constexpr uint32_t TW = 4, TH = 4, TileBytes = 64, OutBytes = 4;
    static void texel(const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint32_t i = (r * 4 + c) * 2;
        put(o, t[i + 1], t[32 + i], t[32 + i + 1], t[i]);
    }
    // The row's A R pairs and G B pairs as two words; on little-endian hosts each texel's word is
    // built from its two 16-bit pairs.
    static void tile_row(const uint8_t* t, uint32_t r, uint8_t* o) {
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t ar, gb;
            std::memcpy(&ar, t + r * 8, 8);
            std::memcpy(&gb, t + 32 + r * 8, 8);
            for (uint32_t c = 0; c < 4; ++c) {
                // Each pair has its first byte in the low half. For A, R = 11, 22 and G, B = 33,
                // 44 (hex), a_r is 0x2211, g_b is 0x4433 and v is 0x11443322, stored as 22 33 44
                // 11.
                const uint32_t a_r = uint32_t(ar >> 16 * c) & 0xFFFF, g_b = uint32_t(gb >> 16 * c) & 0xFFFF;
                const uint32_t v = a_r >> 8 | g_b << 8 | a_r << 24;
                std::memcpy(o + c * 4, &v, 4);
            }
        } else {
            for (uint32_t c = 0; c < 4; ++c) texel(t, r, c, o + c * 4);
        }
    }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        __m128i argb = _mm_unpacklo_epi64(load64(t + r * 8), load64(t + 32 + r * 8)); // A R x4, G B x4
        // The control picks R, G, B, A for each texel: bytes 1, 8, 9, 0 for the first, then each
        // index moves on by two.
        store1(o, _mm_shuffle_epi8(argb, _mm_setr_epi8(1, 8, 9, 0, 3, 10, 11, 2, 5, 12, 13, 4, 7, 14, 15, 6)));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::rgba8_row(t, r, groups, o); }
    static constexpr uint32_t BandTiles = 4;
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::rgba8_band(t, groups, o, stride);
    }
};

// The colour-index formats put out the index itself as a 16-bit word in host order, without
// widening it to a full range; it selects a palette entry and is not an intensity.
struct C4 : RowRule<C4, uint16_t, 4> {
    static constexpr uint32_t TW = 8, TH = 8, TileBytes = 32, OutBytes = 2, Tiles = 2;
    static uint16_t word(const uint8_t* row, uint32_t c) { return uint16_t(row_nibble(row, c)); }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        __m128i e = nibbles(_mm_unpacklo_epi32(load32(t + r * 4), load32(t + TileBytes + r * 4)));
        // Interleaving with zero extends each index byte to 16 bits: the first tile's eight texels
        // are in the low half, the second tile's in the high half.
        store2(o, _mm_unpacklo_epi8(e, _mm_setzero_si128()), _mm_unpackhi_epi8(e, _mm_setzero_si128()));
    }
    // Whole tiles of a band one at a time, every row: rows 0-3 from one load, rows 4-7 from the next.
    ORV_SSSE3 static void narrow_band(const uint8_t* t, uint32_t tiles, uint8_t* o, uint64_t stride) {
        const __m128i low = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128();
        for (uint32_t k = 0; k < tiles; ++k, t += TileBytes, o += TW * OutBytes) {
            for (uint32_t half = 0; half < 2; ++half) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * half));
                const __m128i high_nibbles = _mm_and_si128(_mm_srli_epi16(v, 4), low),
                              low_nibbles = _mm_and_si128(v, low);
                // The texels of rows 0 and 1 of the half, then of rows 2 and 3.
                const __m128i first = _mm_unpacklo_epi8(high_nibbles, low_nibbles);
                const __m128i second = _mm_unpackhi_epi8(high_nibbles, low_nibbles);
                // A row of the tile is four bytes, so each 16-byte load covers four rows and the
                // second half begins four output rows down.
                uint8_t* rows = o + half * 4 * stride;
                store1(rows, _mm_unpacklo_epi8(first, zero));
                store1(rows + stride, _mm_unpackhi_epi8(first, zero));
                store1(rows + 2 * stride, _mm_unpacklo_epi8(second, zero));
                store1(rows + 3 * stride, _mm_unpackhi_epi8(second, zero));
            }
        }
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::c4_row(t, r, groups, o); }
    static constexpr uint32_t WideBandTiles = 2;
    static void wide_band(const uint8_t* t, uint32_t pairs, uint8_t* o, uint64_t stride) {
        avx2::c4_band(t, pairs, o, stride);
    }
    static constexpr uint32_t BandTiles = 4;
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::c4_band(t, groups, o, stride);
    }
};

struct C8 : RowRule<C8, uint16_t, 8> {
    static constexpr uint32_t TW = 8, TH = 4, TileBytes = 32, OutBytes = 2, Tiles = 2;
    static uint16_t word(const uint8_t* row, uint32_t c) { return row[c]; }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        store2(o, _mm_unpacklo_epi8(load64(t + r * 8), _mm_setzero_si128()),
               _mm_unpacklo_epi8(load64(t + TileBytes + r * 8), _mm_setzero_si128()));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::c8_row(t, r, groups, o); }
    static constexpr uint32_t BandTiles = 4;
    static void band(const uint8_t* t, uint32_t groups, uint8_t* o, uint64_t stride) {
        avx512::c8_band(t, groups, o, stride);
    }
};

struct C14X2 : RowRule<C14X2, uint16_t, 8> {
    static constexpr uint32_t TW = 4, TH = 4, TileBytes = 32, OutBytes = 2, Tiles = 2;
    // Indices are 14 bits wide and the top two bits are dropped, so 0xC005 is index 5. The mask
    // also bounds the result to 16383.
    static uint16_t word(const uint8_t* row, uint32_t c) { return load_be16(row + 2 * c) & 0x3FFF; }
#if ORV_TEXTURE_SIMD
    ORV_SSSE3 void row(const uint8_t* t, uint32_t r, uint8_t* o) const {
        __m128i v = _mm_unpacklo_epi64(load64(t + r * 8), load64(t + TileBytes + r * 8));
        v = _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        store1(o, _mm_and_si128(v, _mm_set1_epi16(0x3FFF)));
    }
#endif
    static void wide(const uint8_t* t, uint32_t r, uint32_t groups, uint8_t* o) { avx2::c14x2_row(t, r, groups, o); }
};

#if ORV_TEXTURE_SIMD
ORV_SSSE3 inline __m128i cmpr_palette(uint16_t c0, uint16_t c1) {
    // c0 fills the lower four lanes and c1 the upper four. The mode is compared here on the
    // unsigned values, since the vector comparison of 16-bit lanes is signed and would misorder
    // values from 0x8000 up.
    return vector_rules::cmpr_palette<SseOps>(
        _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(c0)), _mm_set1_epi16(int16_t(c1))), _mm_set1_epi16(c0 > c1 ? -1 : 0));
}

// CMPR with the block's four colours in one register and each row of a whole block stored by one
// byte shuffle; bands of whole tiles take the 256-bit kernel where the CPU has it.
ORV_SSSE3 TexelBuffer decode_cmpr_rows(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    const bool wide = use_wide();
    TexelBuffer out = TexelBuffer::uninitialized(texel_count(w, h, n) * 4);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + 7) / 8, down = (h + 7) / 8;
        for (uint32_t ty = 0; ty < down; ++ty) {
            uint32_t tx = 0;
            // The wide kernel writes eight full rows, so it is used only where the band has them:
            // with h = 12 the first band qualifies and the second does not. It takes the whole
            // tiles, and a partial last tile is left for the loop below.
            if (wide && ty * 8 + 8 <= h) {
                tx = w / 8;
                avx2::cmpr_tiles(src, tx, dst + uint64_t{ty} * 8 * w * 4, uint64_t{w} * 4);
                // `src` runs through the blocks in order and is not recomputed per tile, so it
                // must step over the 32 bytes of each tile the kernel has consumed.
                src += uint64_t{tx} * 32;
            }
            for (; tx < across; ++tx) {
                for (uint32_t b = 0; b < 4; ++b, src += 8) {
                    // The four 4x4 blocks of a tile are stored left to right, then top to bottom:
                    // block 1 sits at (4, 0), block 2 at (0, 4).
                    uint32_t bx = tx * 8 + (b & 1) * 4, by = ty * 8 + (b >> 1) * 4;
                    // A block outside the image is skipped but its eight bytes are still consumed
                    // by the loop's step. A 4x4 level uses one block of its tile and advances by
                    // all 32 bytes.
                    if (bx >= w || by >= h) continue;
                    const __m128i palette = cmpr_palette(load_be16(src), load_be16(src + 2));
                    uint32_t rows = h - by < 4 ? h - by : 4, cols = w - bx < 4 ? w - bx : 4;
                    uint8_t* o = dst + (uint64_t{by} * w + bx) * 4;
                    for (uint32_t r = 0; r < rows; ++r, o += uint64_t{w} * 4) {
                        // One index byte describes a row of four texels and selects a ready-made
                        // shuffle control that spreads the chosen palette colours over 16 bytes.
                        // The aligned load needs the table's entries on 16-byte boundaries.
                        const __m128i control = _mm_load_si128(
                            reinterpret_cast<const __m128i*>(vector_rules::kCmprRowControls.bytes[src[4 + r]]));
                        const __m128i line = _mm_shuffle_epi8(palette, control);
                        if (cols == 4) {
                            store1(o, line);
                        } else {
                            // A full 16-byte store would run past the right edge into the next
                            // output row, or past the buffer on the last one. With w = 6 the
                            // second block has two columns, so eight bytes are copied.
                            alignas(16) uint8_t part[16];
                            _mm_store_si128(reinterpret_cast<__m128i*>(part), line);
                            std::memcpy(o, part, cols * 4);
                        }
                    }
                }
            }
        }
        dst += uint64_t{w} * h * 4;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return out;
}
#endif

template <class F>
void decode_format_into(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, uint8_t* out) {
#if ORV_TEXTURE_SIMD
    // Both paths store every byte of `out`, which is why decode_format can hand them uninitialized
    // memory.
    if (use_simd()) return walk_rows<F>(src, w, h, n, out, F{});
#endif
    walk_tiles<F>(src, w, h, n, out);
}

template <class F>
TexelBuffer decode_format(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    TexelBuffer out = TexelBuffer::uninitialized(texel_count(w, h, n) * F::OutBytes);
    decode_format_into<F>(src, w, h, n, out.data());
    return out;
}

} // namespace

bool simd_texture_decode_available() {
#if ORV_TEXTURE_SIMD
    // Reports what the CPU can do, regardless of the switch; simd_texture_decode_active() takes
    // both into account.
    return cpu_has_ssse3();
#else
    return false;
#endif
}

void set_simd_texture_decode(bool enabled) { simd_enabled.store(enabled, std::memory_order_relaxed); }
void set_wide_texture_decode(bool enabled) { wide_enabled.store(enabled, std::memory_order_relaxed); }
void set_widest_texture_decode(bool enabled) { widest_enabled.store(enabled, std::memory_order_relaxed); }

bool widest_texture_decode_active() {
#if ORV_TEXTURE_SIMD
    return use_widest();
#else
    return false;
#endif
}

bool wide_texture_decode_active() {
#if ORV_TEXTURE_SIMD
    return use_wide();
#else
    return false;
#endif
}

bool simd_texture_decode_active() {
#if ORV_TEXTURE_SIMD
    return use_simd();
#else
    return false;
#endif
}

namespace texel_memory {
namespace {
// Blocks of 256 KiB and more are kept, at most eight and 96 MiB in all; a block serves a
// request of at least half its size.
constexpr uint64_t kSmallest = 256u << 10, kStoreBytes = 96ull << 20;
constexpr size_t kStoreBlocks = 8;
// Texel memory starts on a cache line, so a row of whole 64-byte stores never splits a line.
constexpr std::align_val_t kAlignment{64};
// Throws std::bad_alloc when memory runs out. The alignment is passed to both new and delete, and
// the two must match.
uint8_t* allocate(uint64_t size) { return static_cast<uint8_t*>(::operator new[](size, kAlignment)); }
void release(uint8_t* bytes) { ::operator delete[](bytes, kAlignment); }
std::mutex store_mutex;
Block store[kStoreBlocks];
size_t stored = 0;
// The sum of the capacities in `store`, not of the sizes that were asked for. It changes together
// with `stored`, and both are guarded by store_mutex.
uint64_t stored_bytes = 0;
} // namespace

// The contents are whatever the last owner left, and the capacity can exceed `size`, which is why
// TexelBuffer keeps its own size. The caller owns the block until it passes it to give().
Block take(uint64_t size) {
    if (size >= kSmallest) {
        std::lock_guard lock(store_mutex);
        for (size_t i = 0; i < stored; ++i) {
            // The upper limit keeps a small request from tying up a large block. A request of 300
            // KiB accepts a kept block of 512 KiB, but not one of 700 KiB, whose half is 350.
            if (store[i].capacity >= size && store[i].capacity / 2 <= size) {
                Block b = store[i];
                // The last entry fills the hole, so the used entries stay contiguous from index 0.
                store[i] = store[--stored];
                stored_bytes -= b.capacity;
                return b;
            }
        }
    }
    // Small requests come straight here without touching the lock. A new block has exactly the
    // requested capacity, and that figure later decides whether give() keeps it.
    return {allocate(size), size};
}

void give(Block block) {
    // Empty and moved-from buffers arrive here from TexelBuffer's destructor and move assignment
    // with a null block.
    if (!block.bytes) return;
    if (block.capacity >= kSmallest) {
        std::lock_guard lock(store_mutex);
        if (stored == kStoreBlocks || stored_bytes + block.capacity > kStoreBytes) {
            // Make room by dropping the oldest kept block.
            if (stored == 0 || block.capacity > kStoreBytes) {
                release(block.bytes);
                return;
            }
            release(store[0].bytes);
            stored_bytes -= store[0].capacity;
            store[0] = store[--stored];
        }
        // Checked again because one eviction may not free enough. With 90 MiB stored, 1 MiB
        // dropped and 10 MiB coming in, the total would be 99 MiB, so the new block is released
        // below instead.
        if (stored_bytes + block.capacity <= kStoreBytes) {
            store[stored++] = block;
            stored_bytes += block.capacity;
            return;
        }
    }
    release(block.bytes);
}
} // namespace texel_memory

uint64_t texel_count(uint32_t width, uint32_t height, uint32_t mip_count) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < mip_count; ++i) {
        // Multiplied in 64 bits so that large sides do not overflow. For 8x2 with three levels the
        // sum is 16 + 4 + 2 = 22. A zero side or a zero mip_count gives 0, which leads to an empty
        // buffer.
        total += uint64_t{width} * height;
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
    }
    return total;
}

TexelBuffer decode_i4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<I4>(src, w, h, n);
}
TexelBuffer decode_i8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<I8>(src, w, h, n);
}
void decode_i8_into(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, uint8_t* out) {
    // Lets the caller supply the memory. Nothing here checks its size, and all levels are written
    // one after another.
    decode_format_into<I8>(src, w, h, n, out);
}
TexelBuffer decode_ia4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<IA4>(src, w, h, n);
}
TexelBuffer decode_ia8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<IA8>(src, w, h, n);
}
TexelBuffer decode_rgb565(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<RGB565>(src, w, h, n);
}
TexelBuffer decode_rgb5a3(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<RGB5A3>(src, w, h, n);
}
TexelBuffer decode_rgba8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<RGBA8>(src, w, h, n);
}
TexelBuffer decode_c4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<C4>(src, w, h, n);
}
TexelBuffer decode_c8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<C8>(src, w, h, n);
}
TexelBuffer decode_c14x2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_format<C14X2>(src, w, h, n);
}

TexelBuffer decode_cmpr(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
#if ORV_TEXTURE_SIMD
    if (use_simd()) return decode_cmpr_rows(src, w, h, n);
#endif
    TexelBuffer out = TexelBuffer::uninitialized(texel_count(w, h, n) * 4);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + 7) / 8, down = (h + 7) / 8;
        for (uint32_t ty = 0; ty < down; ++ty) {
            for (uint32_t tx = 0; tx < across; ++tx) {
                for (uint32_t b = 0; b < 4; ++b, src += 8) {
                    uint32_t bx = tx * 8 + (b & 1) * 4, by = ty * 8 + (b >> 1) * 4;
                    if (bx >= w || by >= h) continue;
                    uint8_t colors[4][4];
                    // The false keeps the midpoint colour in the transparent entry, as CMPR wants.
                    // The endpoints are big-endian here, unlike those of decode_bc1.
                    block_colors(load_be16(src), load_be16(src + 2), false, colors);
                    const uint32_t rows = h - by < 4 ? h - by : 4, cols = w - bx < 4 ? w - bx : 4;
                    uint8_t* o = dst + (uint64_t{by} * w + bx) * 4;
                    for (uint32_t r = 0; r < rows; ++r, o += uint64_t{w} * 4) {
                        // The leftmost texel is in the top two bits: 0x1B, binary 00 01 10 11,
                        // selects colours 0, 1, 2, 3 from left to right.
                        const uint32_t bits = src[4 + r];
                        if (cols == 4) {
                            std::memcpy(o, colors[bits >> 6], 4);
                            std::memcpy(o + 4, colors[(bits >> 4) & 3], 4);
                            std::memcpy(o + 8, colors[(bits >> 2) & 3], 4);
                            std::memcpy(o + 12, colors[bits & 3], 4);
                        } else {
                            for (uint32_t c = 0; c < cols; ++c)
                                std::memcpy(o + c * 4, colors[(bits >> (6 - 2 * c)) & 3], 4);
                        }
                    }
                }
            }
        }
        dst += uint64_t{w} * h * 4;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return out;
}

TexelBuffer decode_bc1(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    TexelBuffer out = TexelBuffer::uninitialized(texel_count(w, h, n) * 4);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        // BC1 blocks lie in plain row order over the image, without the 8x8 tiles of CMPR, so a
        // level is padded only to multiples of four texels.
        uint32_t across = (w + 3) / 4, down = (h + 3) / 4;
        for (uint32_t by = 0; by < down; ++by) {
            for (uint32_t bx = 0; bx < across; ++bx, src += 8) {
                uint8_t colors[4][4];
                block_colors(load_le16(src), load_le16(src + 2), true, colors);
                // The four index bytes form one little-endian word with the first texel in the
                // lowest bits, the reverse of CMPR: a first byte of 0x1B selects colours 3, 2, 1,
                // 0. The last byte is widened before its shift so that it does not reach the sign
                // bit of an int.
                uint32_t indices = src[4] | (src[5] << 8) | (src[6] << 16) | (uint32_t{src[7]} << 24);
                // The bounds in the two loops cut off the part of an edge block outside the image,
                // while `src` still advances by the whole block.
                for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y) {
                    for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x) {
                        std::memcpy(dst + (uint64_t{by * 4 + y} * w + bx * 4 + x) * 4,
                                    colors[(indices >> (2 * (4 * y + x))) & 3], 4);
                    }
                }
            }
        }
        dst += uint64_t{w} * h * 4;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return out;
}

TexelBuffer decode_r8_pc(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_linear(src, texel_count(w, h, n), 1);
}

TexelBuffer decode_rg8_pc(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return decode_linear(src, texel_count(w, h, n), 2);
}

} // namespace vantor::gfx
