// The plain per-texel texture decoder the conversion started from, kept as the reference its
// faster paths must match byte for byte: every level's tiles in source order, each texel of a
// tile that lies inside the image decoded on its own and stored at its (x, y).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/gx/texture/texture_codes.h"

namespace vantor::gfx::reference {

// Repeats the top bits of the value in the low bits, so that 0 gives 0 and the largest input gives
// 255. For 5 (binary 101) that is 160 | 20 | 2 = 182. The argument must already be masked to its
// width.
inline uint8_t expand3(uint32_t v) { return uint8_t((v << 5) | (v << 2) | (v >> 1)); }
// Multiplying by 17 copies the nibble into both halves of the byte: 0xA becomes 0xAA.
inline uint8_t expand4(uint32_t v) { return uint8_t(v * 17); }
inline uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
inline uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
// The console formats and palettes are read big-endian; only the BC1_PC case goes through le16.
inline uint32_t be16(const uint8_t* p) { return uint32_t(p[0] << 8 | p[1]); }
inline uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

inline void put(uint8_t* o, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    o[0] = r;
    o[1] = g;
    o[2] = b;
    o[3] = a;
}
// Stores the index in host byte order; memcpy makes no demand on the alignment of `o`, and resolve
// reads it back the same way.
inline void put_index(uint8_t* o, uint32_t index) {
    const uint16_t v = uint16_t(index);
    std::memcpy(o, &v, 2);
}

// Alpha is the first byte of the pair, intensity the second.
inline void ia8(const uint8_t* p, uint8_t* o) { put(o, p[1], p[1], p[1], p[0]); }
// Red is taken without a mask, so `v` must not exceed 16 bits. 0xF800 gives (255, 0, 0, 255).
inline void rgb565(uint32_t v, uint8_t* o) {
    put(o, expand5(v >> 11), expand6((v >> 5) & 0x3F), expand5(v & 0x1F), 255);
}
// The top bit picks the layout. Set, the texel is opaque with five bits a channel: 0xFC00 is full
// red. Clear, three bits of alpha precede four bits a channel: 0x7000 is opaque black.
inline void rgb5a3(uint32_t v, uint8_t* o) {
    if (v & 0x8000)
        put(o, expand5((v >> 10) & 0x1F), expand5((v >> 5) & 0x1F), expand5(v & 0x1F), 255);
    else
        put(o, expand4((v >> 8) & 0xF), expand4((v >> 4) & 0xF), expand4(v & 0xF), expand3((v >> 12) & 7));
}
// The left texel of each pair sits in the high nibble, so even columns shift and odd ones mask.
inline uint32_t nibble(const uint8_t* t, uint32_t r, uint32_t c, uint32_t row_bytes) {
    const uint8_t b = t[r * row_bytes + c / 2];
    return (c & 1) ? (b & 0xF) : (b >> 4);
}

// A block's four colours; BC1's fourth is transparent black in three-colour mode, CMPR's the
// third's colour with no alpha.
inline void block_colors(uint32_t c0, uint32_t c1, bool bc1, uint8_t colors[4][4]) {
    // This also sets the alpha of both end colours to 255; the loop below touches only red, green
    // and blue.
    rgb565(c0, colors[0]);
    rgb565(c1, colors[1]);
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t a = colors[0][ch], b = colors[1][ch];
        // The mode depends on the raw 16-bit values, not the expanded colours; equal values fall
        // to the three-colour branch.
        if (c0 > c1) {
            // The weights are eighths, not exact thirds: with a = 255 and b = 0 the two results
            // are 159 and 95.
            colors[2][ch] = uint8_t((5 * a + 3 * b) >> 3);
            colors[3][ch] = uint8_t((3 * a + 5 * b) >> 3);
        } else {
            colors[2][ch] = uint8_t((a + b) >> 1);
            // Reads the third colour, so that one has to be written first.
            colors[3][ch] = bc1 ? 0 : colors[2][ch];
        }
    }
    colors[2][3] = 255;
    colors[3][3] = c0 > c1 ? 255 : 0;
}

// A texel (column c, row r) of one tile or block into `o`.
using Texel = void (*)(const uint8_t* tile, uint32_t r, uint32_t c, uint8_t* o);
// `tile_bytes` is how far the source moves per tile; `out_bytes` is the size of a decoded texel, 4
// for RGBA and 2 for a palette index.
struct Layout {
    uint32_t tile_w, tile_h, tile_bytes, out_bytes;
    Texel texel;
};

// Fills `l` and returns true for a known code; otherwise returns false with `l` untouched, so its
// fields must not be read then.
inline bool layout_of(uint32_t code, Layout& l) {
    using namespace vantor::gx;
    switch (code) {
    case GX_TF_I4:
        l = {8, 8, 32, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 const uint8_t i = expand4(nibble(t, r, c, 4));
                 put(o, i, i, i, i);
             }};
        return true;
    case GX_TF_I8:
        l = {8, 4, 32, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 const uint8_t i = t[r * 8 + c];
                 put(o, i, i, i, i);
             }};
        return true;
    case GX_TF_IA4:
        l = {8, 4, 32, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 // Intensity is the low nibble and alpha the high one: 0x3C gives intensity 204
                 // and alpha 51.
                 const uint8_t v = t[r * 8 + c], i = expand4(v & 0xF);
                 put(o, i, i, i, expand4(v >> 4));
             }};
        return true;
    case GX_TF_IA8:
        l = {4, 4, 32, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { ia8(t + (r * 4 + c) * 2, o); }};
        return true;
    case GX_TF_RGB565:
        l = {4, 4, 32, 4,
             [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { rgb565(be16(t + (r * 4 + c) * 2), o); }};
        return true;
    case GX_TF_RGB5A3:
        l = {4, 4, 32, 4,
             [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { rgb5a3(be16(t + (r * 4 + c) * 2), o); }};
        return true;
    case GX_TF_RGBA8:
        l = {4, 4, 64, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 // A tile holds 32 bytes of alpha and red pairs, then 32 of green and blue pairs.
                 // Row 1, column 2 has i = 12: alpha at 12, red at 13, green at 44, blue at 45.
                 const uint32_t i = (r * 4 + c) * 2;
                 put(o, t[i + 1], t[32 + i], t[32 + i + 1], t[i]);
             }};
        return true;
    case GX_TF_C4:
        l = {8, 8, 32, 2,
             [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { put_index(o, nibble(t, r, c, 4)); }};
        return true;
    case GX_TF_C8:
        l = {8, 4, 32, 2, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { put_index(o, t[r * 8 + c]); }};
        return true;
    case GX_TF_C14X2:
        l = {4, 4, 32, 2, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 // Only the low 14 bits are the index; the top two are dropped.
                 put_index(o, be16(t + (r * 4 + c) * 2) & 0x3FFF);
             }};
        return true;
    case GX_TF_CMPR: // 8 x 8 tiles of four 4 x 4 blocks in reading order
        l = {8, 8, 32, 4, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
                 // Row 5, column 2 lies in block 2, which starts at byte 16.
                 const uint8_t* block = t + ((r / 4) * 2 + c / 4) * 8;
                 uint8_t colors[4][4];
                 block_colors(be16(block), be16(block + 2), false, colors);
                 // Each row has one byte of selectors with the leftmost texel in its top two bits,
                 // the reverse of BC1 below.
                 std::memcpy(o, colors[(block[4 + r % 4] >> (6 - 2 * (c % 4))) & 3], 4);
             }};
        return true;
    case GX_TF_BC1_PC:
        l = {4, 4, 8, 4, [](const uint8_t* b, uint32_t r, uint32_t c, uint8_t* o) {
                 uint8_t colors[4][4];
                 block_colors(le16(b), le16(b + 2), true, colors);
                 // The last byte is widened before its shift, since as an int it could run into
                 // the sign bit. Texel 0 has the lowest two bits; row 1, column 2 is at bit 12.
                 const uint32_t bits = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
                 std::memcpy(o, colors[(bits >> (2 * (4 * r + c))) & 3], 4);
             }};
        return true;
    case GX_TF_R8_PC:
        l = {1, 1, 1, 4, [](const uint8_t* t, uint32_t, uint32_t, uint8_t* o) { put(o, t[0], t[0], t[0], t[0]); }};
        return true;
    case GX_TF_RG8_PC:
        l = {1, 1, 2, 4, [](const uint8_t* t, uint32_t, uint32_t, uint8_t* o) { put(o, t[0], t[0], t[0], t[1]); }};
        return true;
    default: return false;
    }
}

// Every level of a w x h texture with n levels (the caller clamps n); empty for a format the
// reference does not know.
inline std::vector<uint8_t> decode(uint32_t code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    Layout l;
    std::vector<uint8_t> out;
    if (!layout_of(code, l)) return out;
    for (uint32_t level = 0; level < n; ++level) {
        // Sized in 64 bits so that the product cannot wrap at 32.
        std::vector<uint8_t> texels(uint64_t{w} * h * l.out_bytes);
        // Partial tiles count as whole ones: a width of 10 with tiles 8 wide takes 2 across.
        const uint32_t across = (w + l.tile_w - 1) / l.tile_w, down = (h + l.tile_h - 1) / l.tile_h;
        for (uint32_t ty = 0; ty < down; ++ty)
            for (uint32_t tx = 0; tx < across; ++tx, src += l.tile_bytes)
                for (uint32_t r = 0; r < l.tile_h; ++r)
                    for (uint32_t c = 0; c < l.tile_w; ++c) {
                        const uint32_t x = tx * l.tile_w + c, y = ty * l.tile_h + r;
                        // Texels outside the image are skipped, but `src` still advances by the
                        // full tile, which keeps the next tile and the next level in step.
                        if (x < w && y < h) l.texel(src, r, c, &texels[(uint64_t{y} * w + x) * l.out_bytes]);
                    }
        out.insert(out.end(), texels.begin(), texels.end());
        // Each side halves until it reaches 1 and stays there: 8 x 2, 4 x 1, 2 x 1.
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return out;
}

// A colour-index texture resolved through a palette of `entries` 16-bit entries; indices past
// the palette give transparent black.
inline std::vector<uint8_t> resolve(const std::vector<uint8_t>& indices, uint32_t palette_format,
                                    const uint8_t* palette, uint32_t entries) {
    using namespace vantor::gx;
    // Two bytes of index become four of colour. The buffer starts zeroed, which is what gives
    // skipped indices their transparent black.
    std::vector<uint8_t> out(indices.size() * 2);
    for (size_t i = 0; i < indices.size() / 2; ++i) {
        uint16_t index;
        std::memcpy(&index, &indices[i * 2], 2);
        uint8_t* o = &out[i * 4];
        if (index >= entries) continue;
        const uint8_t* p = palette + index * 2;
        // A format other than IA8 and RGB565 is read as RGB5A3.
        if (palette_format == GX_TL_IA8)
            ia8(p, o);
        else if (palette_format == GX_TL_RGB565)
            rgb565(be16(p), o);
        else
            rgb5a3(be16(p), o);
    }
    return out;
}

} // namespace vantor::gfx::reference
