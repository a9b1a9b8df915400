// Decoders of the console's tiled texture formats and the host formats' fallbacks.
#include <cstring>

#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/texel_rules.h"

namespace vantor::gfx {
namespace {

using namespace texel;

// Walks the tiles of every level; `texel(tile, row, column, out)` writes one output texel.
template <uint32_t TW, uint32_t TH, uint32_t TileBytes, uint32_t OutBytes, typename Texel>
TexelBuffer walk_tiles(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n, Texel texel) {
    TexelBuffer out(texel_count(w, h, n) * OutBytes);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + TW - 1) / TW, down = (h + TH - 1) / TH;
        for (uint32_t ty = 0; ty < down; ++ty) {
            uint32_t rows = h - ty * TH < TH ? h - ty * TH : TH;
            for (uint32_t tx = 0; tx < across; ++tx, src += TileBytes) {
                uint32_t cols = w - tx * TW < TW ? w - tx * TW : TW;
                for (uint32_t r = 0; r < rows; ++r) {
                    uint8_t* row = dst + (uint64_t{ty * TH + r} * w + tx * TW) * OutBytes;
                    for (uint32_t c = 0; c < cols; ++c) texel(src, r, c, row + c * OutBytes);
                }
            }
        }
        dst += uint64_t{w} * h * OutBytes;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return out;
}

inline uint8_t nibble(const uint8_t* tile, uint32_t r, uint32_t c, uint32_t row_bytes) {
    uint8_t b = tile[r * row_bytes + c / 2];
    return (c & 1) ? (b & 0xF) : (b >> 4);
}

// The four colours of a CMPR or BC1 block; `transparent_black` picks BC1's c3 in 3-colour mode.
void block_colors(uint16_t c0, uint16_t c1, bool transparent_black, uint8_t colors[4][4]) {
    rgb565(c0, colors[0]);
    rgb565(c1, colors[1]);
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t a = colors[0][ch], b = colors[1][ch];
        if (c0 > c1) {
            colors[2][ch] = static_cast<uint8_t>((5 * a + 3 * b) >> 3);
            colors[3][ch] = static_cast<uint8_t>((3 * a + 5 * b) >> 3);
        } else {
            colors[2][ch] = static_cast<uint8_t>((a + b) >> 1);
            colors[3][ch] = transparent_black ? 0 : colors[2][ch];
        }
    }
    colors[2][3] = 255;
    colors[3][3] = c0 > c1 ? 255 : 0;
}

TexelBuffer decode_linear(const uint8_t* src, uint64_t count, uint32_t in_bytes) {
    TexelBuffer out(count * 4);
    uint8_t* o = out.data();
    for (uint64_t i = 0; i < count; ++i, src += in_bytes, o += 4) {
        put(o, src[0], src[0], src[0], in_bytes == 2 ? src[1] : src[0]);
    }
    return out;
}

} // namespace

uint64_t texel_count(uint32_t width, uint32_t height, uint32_t mip_count) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < mip_count; ++i) {
        total += uint64_t{width} * height;
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
    }
    return total;
}

TexelBuffer decode_i4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<8, 8, 32, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint8_t i = expand4(nibble(t, r, c, 4));
        put(o, i, i, i, i);
    });
}

TexelBuffer decode_i8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<8, 4, 32, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint8_t i = t[r * 8 + c];
        put(o, i, i, i, i);
    });
}

TexelBuffer decode_ia4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<8, 4, 32, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint8_t v = t[r * 8 + c];
        uint8_t i = expand4(v & 0xF);
        put(o, i, i, i, expand4(v >> 4));
    });
}

TexelBuffer decode_ia8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<4, 4, 32, 4>(
        src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) { ia8(t + (r * 4 + c) * 2, o); });
}

TexelBuffer decode_rgb565(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<4, 4, 32, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        rgb565(be16(t + (r * 4 + c) * 2), o);
    });
}

TexelBuffer decode_rgb5a3(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<4, 4, 32, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        rgb5a3(be16(t + (r * 4 + c) * 2), o);
    });
}

TexelBuffer decode_rgba8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<4, 4, 64, 4>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint32_t i = (r * 4 + c) * 2;
        put(o, t[i + 1], t[32 + i], t[32 + i + 1], t[i]);
    });
}

TexelBuffer decode_c4(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<8, 8, 32, 2>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint16_t index = nibble(t, r, c, 4);
        std::memcpy(o, &index, 2);
    });
}

TexelBuffer decode_c8(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<8, 4, 32, 2>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint16_t index = t[r * 8 + c];
        std::memcpy(o, &index, 2);
    });
}

TexelBuffer decode_c14x2(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    return walk_tiles<4, 4, 32, 2>(src, w, h, n, [](const uint8_t* t, uint32_t r, uint32_t c, uint8_t* o) {
        uint16_t index = be16(t + (r * 4 + c) * 2) & 0x3FFF;
        std::memcpy(o, &index, 2);
    });
}

TexelBuffer decode_cmpr(const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    TexelBuffer out(texel_count(w, h, n) * 4);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + 7) / 8, down = (h + 7) / 8;
        for (uint32_t ty = 0; ty < down; ++ty) {
            for (uint32_t tx = 0; tx < across; ++tx) {
                for (uint32_t b = 0; b < 4; ++b, src += 8) {
                    uint32_t bx = tx * 8 + (b & 1) * 4, by = ty * 8 + (b >> 1) * 4;
                    if (bx >= w || by >= h) continue;
                    uint8_t colors[4][4];
                    block_colors(be16(src), be16(src + 2), false, colors);
                    for (uint32_t r = 0; r < 4 && by + r < h; ++r) {
                        uint8_t bits = src[4 + r];
                        for (uint32_t c = 0; c < 4 && bx + c < w; ++c) {
                            std::memcpy(dst + (uint64_t{by + r} * w + bx + c) * 4, colors[(bits >> (6 - 2 * c)) & 3],
                                        4);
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
    TexelBuffer out(texel_count(w, h, n) * 4);
    uint8_t* dst = out.data();
    for (uint32_t level = 0; level < n; ++level) {
        uint32_t across = (w + 3) / 4, down = (h + 3) / 4;
        for (uint32_t by = 0; by < down; ++by) {
            for (uint32_t bx = 0; bx < across; ++bx, src += 8) {
                uint8_t colors[4][4];
                block_colors(le16(src), le16(src + 2), true, colors);
                uint32_t indices = src[4] | (src[5] << 8) | (src[6] << 16) | (uint32_t{src[7]} << 24);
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
