/*
 * Converts GX texture and palette bytes into texels for host textures. convert_texture pads short
 * input, decodes the whole mip chain and, for RGBA8 results, tests whether the lower levels are
 * more than shrunken copies of the level above. convert_indexed_texture runs it for the indices,
 * expands the palette with convert_tlut and joins the two through a lookup table. A single box
 * filter, with SSE2 and AVX2 paths chosen at run time, serves both downsample_rgba8 and the mip
 * test.
 */
#include "console/gfx/texture/convert.h"

#include <webgpu/webgpu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/gfx/texture/decode_avx2.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gfx/texture/mip_test.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/gx/texture/formats.h"
#include "console/gfx/texture/texel_rules.h"
#include "console/gx/texture/texture_codes.h"
#include "console/log/log.h"

namespace vantor::gfx {

using namespace vantor::gx;

namespace {

std::string tlut_format_text(uint32_t f) {
    switch (f) {
    case GX_TL_IA8: return "GX_TL_IA8";
    case GX_TL_RGB565: return "GX_TL_RGB565";
    case GX_TL_RGB5A3: return "GX_TL_RGB5A3";
    default: return fmt::format("GXTlutFmt({})", f);
    }
}

// The source bytes, or a zero-padded copy when the caller's span is shorter than the data the
// format needs: a short span is never read past its end.
struct Source {
    // Points at the caller's memory or into padded. In the first case the caller's span has to
    // outlive this object; in the second the pointer survives a move, because a moved vector keeps
    // its heap block.
    const uint8_t* bytes = nullptr;
    std::vector<uint8_t> padded;
};

Source whole_source(ByteSpan data, uint64_t needed) {
    Source s;
    if (data.size() >= needed && data.data() != nullptr) {
        s.bytes = data.data();
        return s;
    }
    // With 32 bytes needed and 20 given, the 20 are copied and the last 12 stay zero. The copy
    // can't overrun: a span with data gets here only when it is shorter than needed.
    s.padded.assign(needed, 0);
    if (data.data() != nullptr && !data.empty()) std::memcpy(s.padded.data(), data.data(), data.size());
    s.bytes = s.padded.data();
    return s;
}

TexelBuffer decode(uint32_t code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    switch (code) {
    case GX_TF_I4: return decode_i4(src, w, h, n);
    case GX_TF_I8: return decode_i8(src, w, h, n);
    case GX_TF_IA4: return decode_ia4(src, w, h, n);
    case GX_TF_IA8: return decode_ia8(src, w, h, n);
    case GX_TF_RGB565: return decode_rgb565(src, w, h, n);
    case GX_TF_RGB5A3: return decode_rgb5a3(src, w, h, n);
    case GX_TF_RGBA8: return decode_rgba8(src, w, h, n);
    case GX_TF_C4: return decode_c4(src, w, h, n);
    case GX_TF_C8: return decode_c8(src, w, h, n);
    case GX_TF_C14X2: return decode_c14x2(src, w, h, n);
    case GX_TF_CMPR: return decode_cmpr(src, w, h, n);
    case GX_TF_R8_PC: return decode_r8_pc(src, w, h, n);
    case GX_TF_RG8_PC: return decode_rg8_pc(src, w, h, n);
    case GX_TF_BC1_PC: return decode_bc1(src, w, h, n);
    // An empty buffer for codes without a decoder. GX_TF_RGBA8_PC has none, but needs_decode keeps
    // it from getting this far.
    default: return {};
    }
}

// An I8 chain decoded by its mip test on the source, which reads the bytes of the levels it
// compares once for both.
TexelBuffer decode_i8_chain(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, bool& arbitrary) {
    // Room for four bytes per texel over all levels. The memory is uninitialized, so the test has
    // to fill in the texels as well as return its verdict.
    TexelBuffer out = TexelBuffer::uninitialized(texel_count(w, h, n) * 4);
    arbitrary = has_arbitrary_i8_mips(w, h, n, src, out.data());
    return out;
}

bool needs_decode(uint32_t code) {
    switch (code) {
    case GX_TF_R8_PC:
    case GX_TF_RG8_PC:
    // These three are expanded in software only when the host can't take the format itself.
    case GX_TF_BC1_PC: return !host_format_supported(code);
    case GX_TF_RGBA8_PC: return false;
    default: return true;
    }
}

bool known_code(uint32_t code) {
    return code <= GX_TF_RGBA8 || is_color_index(code) || code == GX_TF_CMPR || code == GX_TF_R8_PC ||
           code == GX_TF_RG8_PC || code == GX_TF_RGBA8_PC || code == GX_TF_BC1_PC;
}

} // namespace

ConvertedTexture convert_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count, ByteSpan data) {
    if (!known_code(code)) log_fatal(modules::gfx, "convert_texture: unknown texture format {}", code);
    ConvertedTexture result;
    result.format = host_texture_format(code);
    result.width = width;
    result.height = height;
    result.mipCount = clamp_mip_count(width, height, mip_count);
    // Leaves data empty while format, size and mip count are already set, so empty data here
    // doesn't mean failure.
    if (width == 0 || height == 0 || !needs_decode(code)) return result;
    Source source = whole_source(data, texture_source_size(code, width, height, result.mipCount));
    // The mip test reads four bytes per texel and needs two levels to compare, hence the last two
    // conditions. The limit of 64 keeps out the _PC formats, whose codes start at 65.
    const bool chain = code < 64 && result.format == WGPUTextureFormat_RGBA8Unorm && result.mipCount >= 2;
    // I8 levels are tested on their source, a quarter of the bytes of the texels, before the
    // decoder reads the same bytes again.
    if (chain && code == GX_TF_I8 && i8_mip_test_fits(width, height)) {
        result.data = decode_i8_chain(source.bytes, width, height, result.mipCount, result.hasArbitraryMips);
        return result;
    }
    result.data = decode(code, source.bytes, width, height, result.mipCount);
    if (chain) result.hasArbitraryMips = has_arbitrary_mips(width, height, result.mipCount, result.data.data());
    return result;
}

// Palette entries have the same 16-bit layouts as these texture formats, so the texel rules can be
// shared. An unknown palette format is fatal.
uint32_t tlut_texture_format(uint32_t palette_format) {
    switch (palette_format) {
    case GX_TL_IA8: return GX_TF_IA8;
    case GX_TL_RGB565: return GX_TF_RGB565;
    case GX_TL_RGB5A3: return GX_TF_RGB5A3;
    default:
        log_fatal(modules::gfx, "tlut_texture_format: unsupported tlut format {}", tlut_format_text(palette_format));
    }
}

ConvertedTexture convert_tlut(uint32_t entry_format, uint32_t entry_count, ByteSpan data) {
    // Expects a texture format code, as returned by tlut_texture_format, not a palette format
    // code.
    if (entry_format != GX_TF_IA8 && entry_format != GX_TF_RGB565 && entry_format != GX_TF_RGB5A3) {
        log_fatal(modules::gfx, "convert_tlut: unsupported tlut format {}", entry_format);
    }
    ConvertedTexture result;
    result.format = WGPUTextureFormat_RGBA8Unorm;
    result.width = entry_count;
    result.height = 1;
    result.mipCount = 1;
    if (entry_count == 0) return result;
    // Two bytes per entry, widened to 64 bits before multiplying so that a large count can't wrap.
    Source source = whole_source(data, uint64_t{entry_count} * 2);
    // Entries are single texels of the matching texture format laid out in a line.
    result.data = TexelBuffer::uninitialized(uint64_t{entry_count} * 4);
    uint8_t* out = result.data.data();
    for (uint32_t i = 0; i < entry_count; ++i) {
        const uint8_t* p = source.bytes + i * 2;
        uint8_t* o = out + uint64_t{i} * 4;
        if (entry_format == GX_TF_IA8) {
            texel::ia8(p, o);
        } else if (entry_format == GX_TF_RGB565) {
            // The packed formats are loaded as one big-endian word; IA8 above is handed its two
            // bytes directly.
            texel::rgb565(texel::load_be16(p), o);
        } else {
            texel::rgb5a3(texel::load_be16(p), o);
        }
    }
    return result;
}

ConvertedTexture convert_indexed_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count,
                                         ByteSpan data, uint32_t palette_format, uint32_t entry_count,
                                         ByteSpan palette) {
    // The code must be an indexed format, because the decoded data is read below as 16-bit
    // indices. A zero size or an empty palette gives back a default result.
    ConvertedTexture indices = convert_texture(code, width, height, mip_count, data);
    if (indices.data.empty()) return {};
    ConvertedTexture colors = convert_tlut(tlut_texture_format(palette_format), entry_count, palette);
    if (colors.data.empty()) return {};
    ConvertedTexture result;
    result.format = WGPUTextureFormat_RGBA8Unorm;
    result.width = width;
    result.height = height;
    result.mipCount = indices.mipCount;
    uint64_t count = indices.data.size() / 2;
    result.data = TexelBuffer::uninitialized(count * 4);
    // Every index the format can hold maps to its entry, or to transparent black past the palette.
    uint32_t range = code == GX_TF_C4 ? 16 : code == GX_TF_C8 ? 256 : 16384;
    // The extra last slot stays zero and catches indices beyond the range. For a C8 texture with
    // 100 palette entries, slots 0 to 99 hold colours and slots 100 to 256 are transparent black.
    std::vector<uint32_t> lookup(range + 1, 0);
    // The smaller count wins, so a 256-entry palette on a C4 texture copies only its first 16
    // colours. Colours move as four raw bytes here and below, so host byte order doesn't matter.
    std::memcpy(lookup.data(), colors.data.data(), uint64_t{std::min(range, entry_count)} * 4);
    const uint8_t* in = indices.data.data();
    uint8_t* out = result.data.data();
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t index;
        std::memcpy(&index, in + i * 2, 2);
        std::memcpy(out + i * 4, &lookup[index < range ? index : range], 4);
    }
    // Tested on the colours, since averaging palette indices would mean nothing.
    result.hasArbitraryMips = has_arbitrary_mips(width, height, result.mipCount, out);
    return result;
}

namespace {

#if defined(__SSE2__)
// Two output texels, as 16-bit lanes, from 2 x 4 source texels that need no edge repeat.
inline __m128i box_two(const uint8_t* top, const uint8_t* bottom) {
    const __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));  // columns 0, 1
    __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)); // columns 2, 3
    // The low unpack pairs columns 0 and 2, the high one columns 1 and 3. Adding them gives 0 + 1
    // in the lower half and 2 + 3 in the upper half, which are the two output texels.
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
    // Adding 2 before the shift rounds to nearest, as the scalar loop does. The largest value, 4 x
    // 255 + 2 = 1022, fits a 16-bit lane.
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}
#endif

#if defined(__SSE2__)
// Sum of squared differences of 16-bit lanes, in 32-bit lanes.
inline __m128i squares(__m128i x, __m128i y) {
    // Inputs are bytes widened to 16 bits, so a difference stays within 255 either way, and madd
    // puts two squares in each 32-bit lane.
    const __m128i d = _mm_sub_epi16(x, y);
    return _mm_madd_epi16(d, d);
}
#endif

// Box-filters src (sw x sh) into dst (dw x dh) with edge texels repeated and, when comparing,
// returns the sum of squared byte differences between the result and `given` (exact in integers).
template <bool Compare>
uint64_t downsample_and_compare(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh,
                                const uint8_t* given) {
#if defined(__SSE2__)
    const bool vector = simd_texture_decode_active(), wide = wide_texture_decode_active();
    const __m128i zero = _mm_setzero_si128();
#endif
    uint64_t total = 0;
    for (uint32_t y = 0; y < dh; ++y) {
        // Both rows are clamped to the last one, so a source of height 1 uses row 0 twice. The
        // height must be at least 1, as sh - 1 would wrap at zero.
        uint32_t y0 = 2 * y < sh - 1 ? 2 * y : sh - 1, y1 = 2 * y + 1 < sh - 1 ? 2 * y + 1 : sh - 1;
        uint32_t x = 0;
        uint8_t* o = dst + uint64_t{y} * dw * 4;
        const uint8_t* g = Compare ? given + uint64_t{y} * dw * 4 : nullptr;
#if defined(__SSE2__)
        if (vector) {
            const uint8_t* top = src + uint64_t{y0} * sw * 4;
            const uint8_t* bottom = src + uint64_t{y1} * sw * 4;
            // One row's squares stay far below 2^32 per lane (at most 2 x 255^2 a step).
            __m128i row_sum = zero;
            if (wide) {
                // Runs of 8 output texels that need no edge repeat (16 source texels each).
                const uint32_t groups = std::min(dw / 8, sw / 16);
                const uint64_t squares = avx2::box_row(top, bottom, groups, o, Compare ? g : nullptr);
                if constexpr (Compare) total += squares;
                x = groups * 8;
            }
            // Four output texels read source columns 2x to 2x + 7, so the last of them must lie
            // inside the row.
            for (; x + 4 <= dw && 2 * x + 7 < sw; x += 4) {
                const __m128i low = box_two(top + x * 8, bottom + x * 8);
                const __m128i high = box_two(top + x * 8 + 16, bottom + x * 8 + 16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x * 4), _mm_packus_epi16(low, high));
                if constexpr (Compare) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x * 4));
                    row_sum = _mm_add_epi32(row_sum, _mm_add_epi32(squares(low, _mm_unpacklo_epi8(a, zero)),
                                                                   squares(high, _mm_unpackhi_epi8(a, zero))));
                }
            }
            if constexpr (Compare) {
                uint32_t lanes[4];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), row_sum);
                // Each row's lanes are added to the 64-bit total before the next row starts, which
                // keeps the 32-bit lanes from building up over the whole image.
                total += uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
            }
        }
#endif
        // Finishes what the vector loops left, or does the whole row when they are off. Only this
        // loop repeats edge columns: at sw = 1 both columns are 0.
        for (; x < dw; ++x) {
            uint32_t x0 = 2 * x < sw - 1 ? 2 * x : sw - 1, x1 = 2 * x + 1 < sw - 1 ? 2 * x + 1 : sw - 1;
            const uint8_t* a = src + (uint64_t{y0} * sw + x0) * 4;
            const uint8_t* b = src + (uint64_t{y0} * sw + x1) * 4;
            const uint8_t* c = src + (uint64_t{y1} * sw + x0) * 4;
            const uint8_t* d = src + (uint64_t{y1} * sw + x1) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                // Texels 0, 0, 1, 1 give (2 + 2) >> 2 = 1, while 0, 0, 0, 1 give 3 >> 2 = 0. The
                // vector paths must round the same way, or the mip test would depend on the
                // processor.
                o[x * 4 + ch] = static_cast<uint8_t>((a[ch] + b[ch] + c[ch] + d[ch] + 2) >> 2);
                if constexpr (Compare) {
                    int diff = int(o[x * 4 + ch]) - int(g[x * 4 + ch]);
                    total += uint64_t(diff * diff);
                }
            }
        }
    }
    return total;
}

} // namespace

void downsample_rgba8(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh) {
    // With comparison compiled out, the reference pointer is never read and may be null.
    downsample_and_compare<false>(src, sw, sh, dst, dw, dh, nullptr);
}

// Expects the levels packed one after another, largest first. Each level is generated from the
// previously generated one, not from the stored one, and compared with what the texture supplies.
bool has_arbitrary_mips(uint32_t width, uint32_t height, uint32_t mip_count, const uint8_t* rgba8) {
    if (mip_count < 2 || rgba8 == nullptr || width == 0 || height == 0) return false;
    mip_count = clamp_mip_count(width, height, mip_count);
    if (mip_count < 2) return false;
    uint32_t w = width, h = height;
    // Level 1 is the largest generated level, so a buffer of its size fits the later ones too: a
    // 256 x 64 texture needs 128 x 32 x 4 = 16384 bytes.
    const uint64_t largest = uint64_t{w > 1 ? w / 2 : 1} * (h > 1 ? h / 2 : 1) * 4;
    std::unique_ptr<uint8_t[]> buffers[2] = {std::unique_ptr<uint8_t[]>(new uint8_t[largest]),
                                             std::unique_ptr<uint8_t[]>(new uint8_t[largest])};
    const uint8_t* actual = rgba8;
    const uint8_t* previous = rgba8;
    MipDifference difference(mip_count);
    for (uint32_t i = 1; i < mip_count; ++i) {
        // w and h still describe the previous level here, so this steps over it to the stored
        // level i. They are updated only at the end of the loop.
        actual += uint64_t{w} * h * 4;
        uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        // The buffers alternate because the previous result is the filter's input while the next
        // is written: level 1 goes to buffer 1, and level 2 reads it while filling buffer 0.
        uint8_t* generated = buffers[i & 1].get();
        uint64_t size = uint64_t{nw} * nh * 4;
        // Stops at the first level where the accumulated difference gives a verdict, so the
        // smaller levels needn't be generated.
        if (difference.add(downsample_and_compare<true>(previous, w, h, generated, nw, nh, actual), size)) return true;
        previous = generated;
        w = nw;
        h = nh;
    }
    return false;
}

} // namespace vantor::gfx
