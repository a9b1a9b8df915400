// The converted-texture cache: a bump arena of GX-layout texels and a table from source regions
// to their conversions, kept across frames.
#include <cstring>

#include "static/libbrakon/gfxemu/textures.h"

namespace {

// GX texture data must start on a 32-byte boundary; gfxemu_convert_texture rounds each size up to
// 32 so that later entries do too.
alignas(32) uint8_t g_arena[kGfxTextureArenaSize];

// A conversion is reused only for the same source read the same way.
struct CacheEntry {
    GfxEmuTextureRegion region;
    const void* converted;
};
// The first `count` entries are in use; clearing the cache resets that count and leaves the old
// entries to be overwritten.
CacheEntry g_table[kGfxTextureTableSize];

// Compares how the source is read, not its texels, so a match returns the conversion of the bytes
// as they were when first read.
bool same_region(const GfxEmuTextureRegion& a, const GfxEmuTextureRegion& b) {
    return a.source == b.source && a.row_length == b.row_length && a.format == b.format && a.size == b.size &&
           a.width == b.width && a.height == b.height && a.odd_row_stride == b.odd_row_stride;
}

// Bytes of one block row, read with the odd-row swizzle; bytes outside the region stay zero.
void read_row(const GfxEmuTextureRegion& r, uint32_t x, uint32_t y, uint32_t texels, uint8_t* out) {
    const auto* src = reinterpret_cast<const uint8_t*>(r.source);
    const uint32_t inside = x >= r.width ? 0 : (r.width - x < texels ? r.width - x : texels);
    // An odd number of 4-bit texels needs one more byte for the last half: 5 texels take 3 bytes.
    const uint32_t bytes = (inside << r.size) / 2 + (r.size == 0 && (inside & 1) ? 1 : 0);
    const uint32_t start = ((x + r.row_length * y) << r.size) / 2;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint32_t offset = start + i;
        // On odd rows the two 4-byte halves of each 8-byte word trade places: with a stride of 64,
        // offset 64 reads 68 and 68 reads 64. gfxemu_region_reach follows the same rule and must
        // change with it.
        if (r.odd_row_stride != 0 && (offset / r.odd_row_stride) & 1) offset ^= 4;
        out[i] = src[offset];
    }
}

} // namespace

GfxEmuTextureCache gfxemu_texture_cache{g_arena, 0, 0, false, 0};

// Indexed by the tile's 3-bit format, then its 2-bit size.
const uint8_t gfxemu_gx_texture_format[8][4] = {
    {0xE, 0, 0x5, 0x6}, {0, 0, 0, 0},        {0x8, 0x9, 0xA, 0},    {0, 0x2, 0x3, 0},
    {0x0, 0x1, 0x4, 0}, {0xE, 0x27, 0x5, 0}, {0, 0x11, 0x13, 0x16}, {0, 0, 0, 0},
};

// Shifts 0 to 10 multiply by a power of two and 11 to 15 divide: 3 gives 8, 15 gives 1/2, 11 gives
// 1/32.
float gfxemu_shift_factor(uint32_t shift) {
    shift &= 15;
    return shift <= 10 ? static_cast<float>(1u << shift) : 1.0f / static_cast<float>(1u << (16 - shift));
}

// Pads both sides to whole blocks. Size s takes 2^s half-bytes per texel, hence the shift and the
// halving: 30 x 30 texels of size 2 in 4 x 4 blocks become 32 x 32, or 2048 bytes.
uint64_t gfxemu_converted_size(uint32_t width, uint32_t height, uint32_t size) {
    const uint64_t bw = gfxemu_block_width(size), bh = gfxemu_block_height(size);
    const uint64_t w = (uint64_t{width} + bw - 1) / bw * bw, h = (uint64_t{height} + bh - 1) / bh * bh;
    return (w * h << (size & 3)) / 2;
}

uint64_t gfxemu_region_reach(const GfxEmuTextureRegion& r) {
    if (r.width == 0 || r.height == 0) return 0;
    // Each row reads one run of bytes from its first texel to the region's width; with the
    // odd-row swizzle a byte may come from up to 4 bytes further on, so the last 8 of each row
    // are followed.
    const uint64_t row_bytes = (uint64_t{r.width} << r.size) / 2 + (r.size == 0 && (r.width & 1) ? 1 : 0);
    uint64_t reach = 0;
    // Without the swizzle the last row reaches furthest, so the earlier ones are skipped.
    const uint32_t first_row = r.odd_row_stride != 0 ? 0 : r.height - 1u;
    for (uint32_t y = first_row; y < r.height; ++y) {
        const uint64_t start = (uint64_t{r.row_length} * y << r.size) / 2, end = start + row_bytes;
        if (r.odd_row_stride == 0) {
            reach = end > reach ? end : reach;
            continue;
        }
        // A row at bytes 64 to 83 with stride 64 reads byte 83 from 87, so its reach is 88, not
        // 84.
        for (uint64_t o = end - start > 8 ? end - 8 : start; o < end; ++o) {
            const uint64_t read = (o / r.odd_row_stride) & 1 ? o ^ 4 : o;
            if (read + 1 > reach) reach = read + 1;
        }
    }
    return reach;
}

// `out` needs gfxemu_converted_size bytes. The clearing supplies the texels of padded blocks, and
// also the whole result for size 3 and for 16-bit formats other than 0 and 3.
void gfxemu_convert_texels(const GfxEmuTextureRegion& r, uint8_t* out) {
    std::memset(out, 0, gfxemu_converted_size(r.width, r.height, r.size));
    if (r.size == 3) {
        gfxemu_print("G_IM_SIZ_32bはサポートしてません");
        return;
    }
    const uint32_t bw = gfxemu_block_width(r.size), bh = gfxemu_block_height(r.size);
    const uint32_t row_bytes = r.size == 0 ? 4 : 8;
    for (uint32_t by = 0; by < r.height; by += bh) {
        for (uint32_t bx = 0; bx < r.width; bx += bw) {
            // `out` advances in the loop header, so a row below the region is skipped by
            // `continue` yet keeps its zeroed place in the block.
            for (uint32_t row = 0; row < bh; ++row, out += row_bytes) {
                const uint32_t y = by + row;
                if (y >= r.height) continue;
                uint8_t b[8] = {};
                read_row(r, bx, y, bw, b);
                if (r.size == 0) {
                    std::memcpy(out, b, 4);
                } else if (r.size == 1) {
                    for (int i = 0; i < 8; ++i)
                        out[i] = r.format == 3 ? static_cast<uint8_t>(b[i] << 4 | b[i] >> 4) : b[i];
                } else if (r.format == 0) {
                    for (int i = 0; i < 8; i += 2) {
                        const uint16_t v = vantor::gx::rgba5551_to_rgb5a3(static_cast<uint16_t>(b[i] << 8 | b[i + 1]));
                        out[i] = static_cast<uint8_t>(v >> 8);
                        out[i + 1] = static_cast<uint8_t>(v);
                    }
                } else if (r.format == 3) {
                    // The source has intensity before alpha, while GX wants alpha first.
                    for (int i = 0; i < 8; i += 2) {
                        out[i] = b[i + 1];
                        out[i + 1] = b[i];
                    }
                }
            }
        }
    }
}

// Returns the cached conversion or makes one at the end of the arena; null means the arena lacks
// room. The arena owns the result, which stays valid until the cache is cleared.
const void* gfxemu_convert_texture(const GfxEmuTextureRegion& r) {
    GfxEmuTextureCache& c = gfxemu_texture_cache;
    for (int i = 0; i < c.count; ++i)
        if (same_region(g_table[i].region, r)) return g_table[i].converted;
    // In 64 bits: a region of 65,535 x 65,535 texels converts to 8 GiB, which 32 bits would cut to 0.
    const uint64_t bytes = (gfxemu_converted_size(r.width, r.height, r.size) + 31) / 32 * 32;
    if (bytes > kGfxTextureArenaSize - c.used) {
        c.overflow = true;
        return nullptr;
    }
    uint8_t* out = c.arena + c.used;
    c.used += static_cast<size_t>(bytes);
    if (c.used > c.high_water) c.high_water = c.used;
    gfxemu_convert_texels(r, out);
    // With the table full the conversion is still returned but not remembered, so the same region
    // would be converted again into new room. The overflow flag gets the cache emptied at the next
    // frame start.
    if (c.count < kGfxTextureTableSize)
        g_table[c.count++] = {r, out};
    else
        c.overflow = true;
    return out;
}

// Room handed out earlier is reused after this, so texture objects must no longer point into the
// arena. The high-water mark is kept.
void gfxemu_clear_texture_cache() {
    gfxemu_texture_cache.used = 0;
    gfxemu_texture_cache.count = 0;
    gfxemu_texture_cache.overflow = false;
}

// The clearing waits for a frame start because textures bound during a frame use the arena in
// place.
void gfxemu_texture_frame_start() {
    if (gfxemu_texture_cache.overflow) gfxemu_clear_texture_cache();
}
