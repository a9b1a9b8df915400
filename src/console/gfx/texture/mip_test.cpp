#include "console/gfx/texture/mip_test.h"

#include <algorithm>

#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/decode_avx2.h"
#include "console/gfx/texture/decode_avx512.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_codes.h"

namespace vantor::gfx {
namespace {

// I8 tiles are 8 x 4 texels of 32 bytes, row-major tiles and texels.
inline uint64_t i8_index(uint32_t across, uint32_t x, uint32_t y) {
    return (uint64_t{y / 4} * across + x / 8) * 32 + (y % 4) * 8 + x % 8;
}
inline uint64_t i8_level_bytes(uint32_t w, uint32_t h) { return uint64_t{(w + 7) / 8} * ((h + 3) / 4) * 32; }

// Box filter (edge texels repeated) of a tiled level into the tiled level below, texel by texel;
// returns the sum of squared differences from `given`.
uint64_t box_level(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out, uint32_t nw, uint32_t nh,
                   const uint8_t* given) {
    const uint32_t across = (w + 7) / 8, out_across = (nw + 7) / 8;
    uint64_t total = 0;
    for (uint32_t y = 0; y < nh; ++y) {
        const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (uint32_t x = 0; x < nw; ++x) {
            const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint32_t sum = src[i8_index(across, x0, y0)] + src[i8_index(across, x1, y0)] +
                                 src[i8_index(across, x0, y1)] + src[i8_index(across, x1, y1)];
            const uint64_t at = i8_index(out_across, x, y);
            out[at] = uint8_t((sum + 2) >> 2);
            const int d = int(out[at]) - int(given[at]);
            total += uint64_t(d * d);
        }
    }
    return total;
}

// Box filter of whole tiles of a tiled I8 level into the level below on the 512-bit or the
// 256-bit kernels (decode_avx512.h has the rule).
uint64_t box_kernel(bool widest, const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given,
                    uint8_t* texels = nullptr, uint8_t* given_texels = nullptr) {
    return widest ? avx512::i8_box_level(tiles, w, h, out, given, texels, given_texels)
                  : avx2::i8_box_level(tiles, w, h, out, given, texels, given_texels);
}

// The first two levels' comparisons for a first level of whole 32 x 16 blocks, decoding the first
// three levels into `texels` (if any) from the same loads: the first level filtered in strips,
// each followed by the filter of the second-level strip it generated, which is only needed for
// that and so reuses the start of `level1`, staying in the nearest cache.
void first_two_levels(bool widest, const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* texels, uint8_t* level1,
                      uint8_t* level2, const uint8_t* given1, const uint8_t* given2, uint64_t& squares1,
                      uint64_t& squares2) {
    constexpr uint32_t kStrip = 32;
    // Each level's texels, then the rows of a strip's in each.
    uint8_t* const levels[3] = {texels, texels ? texels + uint64_t{w} * h * 4 : nullptr,
                                texels ? texels + uint64_t{w} * h * 5 : nullptr};
    const auto rows_at = [&](uint32_t level, uint32_t y) {
        return levels[level] ? levels[level] + uint64_t{y >> level} * (w >> level) * 4 : nullptr;
    };
    squares1 = squares2 = 0;
    for (uint32_t y = 0; y < h; y += kStrip) {
        const uint32_t rows = std::min(kStrip, h - y);
        const uint64_t in = uint64_t{y / 4} * (w / 8) * 32, at1 = uint64_t{y / 8} * (w / 16) * 32,
                       at2 = uint64_t{y / 16} * (w / 32) * 32;
        squares1 += box_kernel(widest, tiles + in, w, rows, level1, given1 + at1, rows_at(0, y), rows_at(1, y));
        squares2 += box_kernel(widest, level1, w / 2, rows / 2, level2 + at2, given2 + at2, nullptr, rows_at(2, y));
    }
}

// Decodes levels `first` to n - 1 of a chain into `texels` (every level's texels, from the first).
void decode_levels_from(const uint8_t* tiles, uint32_t w, uint32_t h, uint32_t n, uint32_t first, uint8_t* texels) {
    if (first >= n) return;
    decode_i8_into(tiles + gx::texture_source_size(gx::GX_TF_I8, w, h, first), std::max(1u, w >> first),
                   std::max(1u, h >> first), n - first, texels + texel_count(w, h, first) * 4);
}

} // namespace

bool i8_mip_test_fits(uint32_t width, uint32_t height) {
    return wide_texture_decode_active() && width % 16 == 0 && height % 8 == 0 && width > 0 && height > 0;
}

bool has_arbitrary_i8_mips(uint32_t width, uint32_t height, uint32_t mip_count, const uint8_t* tiles, uint8_t* texels) {
    if (tiles == nullptr || width == 0 || height == 0) return false;
    uint32_t decoded = 0; // levels already in `texels`
    const auto answer = [&](bool arbitrary) {
        if (texels) decode_levels_from(tiles, width, height, mip_count, decoded, texels);
        return arbitrary;
    };
    if (mip_count < 2) return answer(false);
    const bool wide = wide_texture_decode_active(), widest = widest_texture_decode_active();
    uint32_t w = width, h = height;
    const uint64_t largest = i8_level_bytes(w > 1 ? w / 2 : 1, h > 1 ? h / 2 : 1);
    // Both generated levels in one block of kept texel memory: no fresh pages on every call.
    const TexelBuffer scratch = TexelBuffer::uninitialized(2 * largest);
    uint8_t* const buffers[2] = {scratch.data(), scratch.data() + largest};
    const uint8_t* given = tiles;
    const uint8_t* previous = tiles;
    MipDifference difference(mip_count);
    for (uint32_t i = 1; i < mip_count; ++i) {
        given += i8_level_bytes(w, h);
        const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        uint8_t* generated = buffers[i & 1];
        const bool whole = (wide || widest) && w % 16 == 0 && h % 8 == 0;
        uint64_t squares = 0;
        if (i == 1 && whole && mip_count > 2 && w % 32 == 0 && h % 16 == 0) {
            const uint8_t* given2 = given + i8_level_bytes(nw, nh);
            uint64_t second = 0;
            first_two_levels(widest, previous, w, h, texels, generated, buffers[0], given, given2, squares, second);
            decoded = texels ? 3 : 0;
            if (difference.add(squares, uint64_t{nw} * nh)) return answer(true);
            if (difference.add(second, uint64_t{nw / 2} * (nh / 2))) return answer(true);
            previous = buffers[0];
            given = given2;
            w = nw / 2;
            h = nh / 2;
            ++i;
            continue;
        }
        if (whole && i == 1 && texels) {
            squares = box_kernel(widest, previous, w, h, generated, given, texels, texels + uint64_t{w} * h * 4);
            decoded = 2;
        } else {
            squares = whole ? box_kernel(widest, previous, w, h, generated, given)
                            : box_level(previous, w, h, generated, nw, nh, given);
        }
        if (difference.add(squares, uint64_t{nw} * nh)) return answer(true);
        previous = generated;
        w = nw;
        h = nh;
    }
    return answer(false);
}

} // namespace vantor::gfx
