/*
 * Computes how many bytes a texture takes up in its source layout and how many mip levels its size
 * permits. A level is counted in whole tiles, so both sides are rounded up before multiplying. A
 * code without a layout in level_source_size counts as 0 bytes. base_level_size takes a second
 * route for the tiled copy formats.
 */
#include "console/gx/texture/formats.h"

#include <array>
#include <bit>

#include "console/gx/gx.h"
#include "console/gx/texture/texture_codes.h"

namespace vantor::gx {

// The bit width of the larger side is the level count: 640x480 gives bit_width(640) = 10, for
// widths 640 down to 1.
uint32_t max_mip_count(uint32_t width, uint32_t height) {
    uint32_t largest = width > height ? width : height;
    return largest == 0 ? 0 : static_cast<uint32_t>(std::bit_width(largest));
}

uint32_t clamp_mip_count(uint32_t width, uint32_t height, uint32_t mip_count) {
    uint32_t limit = max_mip_count(width, height);
    // A request for 0 levels becomes 1, yet a 0x0 size still returns 0 because its limit is 0.
    if (mip_count == 0) mip_count = 1;
    return mip_count < limit ? mip_count : limit;
}

namespace {

uint64_t ceil_div(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

uint64_t level_source_size(uint32_t code, uint64_t w, uint64_t h) {
    switch (code) {
    case GX_TF_I4:
    case GX_TF_C4:
    // A 10x10 CMPR level takes 2 * 2 tiles of 32 bytes, 128 in all.
    case GX_TF_CMPR: return ceil_div(w, 8) * ceil_div(h, 8) * 32;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8: return ceil_div(w, 8) * ceil_div(h, 4) * 32;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_C14X2: return ceil_div(w, 4) * ceil_div(h, 4) * 32;
    case GX_TF_RGBA8: return ceil_div(w, 4) * ceil_div(h, 4) * 64;
    case GX_TF_R8_PC: return w * h;
    case GX_TF_RG8_PC: return w * h * 2;
    case GX_TF_RGBA8_PC: return w * h * 4;
    case GX_TF_BC1_PC: return ceil_div(w, 4) * ceil_div(h, 4) * 8;
    default: return 0;
    }
}

// The copy formats the console gives a tile size: Z8, Z16, Z24X8 and the GX_CTF_ formats but
// YUVA8, which has none (its console buffer size, 32 bytes a texel, runs past its data).
bool is_tiled_copy_format(uint32_t code) {
    switch (code) {
    case 17:
    case 19:
    case 22:
    case 32:
    case 34:
    case 35:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 48:
    case 57:
    case 58:
    case 60: return true;
    default: return false;
    }
}

} // namespace

uint64_t base_level_size(uint32_t code, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return 0;
    if (is_tiled_copy_format(code)) {
        // The casts below would wrap a longer side to a small one.
        if (width > UINT16_MAX || height > UINT16_MAX) return 0;
        return gx_texture_buffer_size(static_cast<uint16_t>(width), static_cast<uint16_t>(height), code, false, 0);
    }
    return level_source_size(code, width, height);
}

uint64_t texture_source_size(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count) {
    if (width == 0 || height == 0 || mip_count == 0) return 0;
    // Probing one texel rejects an unknown code before the loop.
    if (level_source_size(code, 1, 1) == 0) return 0;
    mip_count = clamp_mip_count(width, height, mip_count);
    uint64_t total = 0;
    for (uint32_t i = 0; i < mip_count; ++i) {
        // A side that shifts down to 0 counts as 1: 8x2 goes on as 4x1, 2x1, 1x1.
        uint32_t w = width >> i, h = height >> i;
        total += level_source_size(code, w ? w : 1, h ? h : 1);
    }
    return total;
}

uint64_t palette_source_size(uint32_t entry_count) { return uint64_t{entry_count} * 2; }

} // namespace vantor::gx
