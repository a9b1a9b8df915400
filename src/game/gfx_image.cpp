/*
 * Writes display list commands that draw one image into another. A rectangle goes through a
 * background object placed inside the list itself, optionally with a switch to the 2-D microcode
 * and back. The strip copy builds on this: it draws the source once that way, then makes the
 * source the colour image and draws over it, then returns to the destination and draws the source
 * again in strips. The helpers leave render state behind, so the order of the passes matters.
 * Pixels are referenced by address and have to stay valid until the list has been run.
 */
#include "game/gfx_image.h"
#include "game/gfx_list.h"

#include "game/svc_engine.h"

#include <cstring>

namespace {

// First command words with the opcode in the top byte; callers OR their fields into the lower
// bits. kCombine has those bits filled already and is used whole.
constexpr uint32_t kTextureImage = 0xFD000000u;
constexpr uint32_t kSetTile = 0xF5000000u;
constexpr uint32_t kLoadSync = 0xE6000000u;
constexpr uint32_t kLoadTile = 0xF4000000u;
constexpr uint32_t kLoadPalette = 0xF0000000u;
constexpr uint32_t kOtherMode = 0xEF000000u;
constexpr uint32_t kCombine = 0xFCFFFFFFu;
constexpr uint32_t kColorImage = 0xFF100000u;

// The second word holds only 32 bits, so the full pointer is passed along beside its short form.
void put_address(GfxCommand** cursor, uint32_t w0, const void* address) {
    gfx_put(cursor, w0, gfx_addr32(address), address);
}
// Converts to 10.2 fixed point in a 12-bit field: 320 gives 1280 (0x500). Only 0 to 1023 survive;
// 1024 wraps to 0 and -1 becomes 0xFFC.
uint32_t q(int32_t v) { return static_cast<uint32_t>(v * 4) & 0xFFF; }

} // namespace

// Fills only the destination half and keeps the pixel pointer without copying. A width of 0 would
// make width_m1 65535.
void gfx_image_desc_init(GfxImagePair* pair, uint16_t width, uint16_t height, void* pixels, uint32_t extra) {
    GfxImageDest& d = pair->dest;
    d.width = width;
    d.height = height;
    d.pixels = pixels;
    d.extra = extra;
    d.zero = 0;
    d.width_m1 = static_cast<uint16_t>(width - 1);
    d.height_m1 = static_cast<uint16_t>(height - 1);
}

// The source half, with two extra words instead of one; the destination half is left alone.
void gfx_image_desc_init_b(GfxImagePair* pair, uint16_t width, uint16_t height, void* pixels, uint32_t extra1,
                           uint32_t extra2) {
    GfxImageSource& s = pair->src;
    s.width = width;
    s.height = height;
    s.pixels = pixels;
    s.extra[0] = extra1;
    s.extra[1] = extra2;
    s.zero = 0;
    s.width_m1 = static_cast<uint16_t>(width - 1);
    s.height_m1 = static_cast<uint16_t>(height - 1);
}

// Also nulls both pixel pointers, so clear before the two init calls, not after.
void gfx_image_pair_clear(GfxImagePair* pair) { std::memset(pair, 0, sizeof *pair); }
// The pair does not own its pixel buffers, so there is nothing to free.
void gfx_image_pair_release(GfxImagePair*) {}

// The initialiser is positional: its order has to follow the fields of GfxTexRectParams.
void gfx_texture_rect_params(GfxCommand** cursor, const void* image, const void* palette, uint16_t width,
                             uint16_t height, uint8_t format, uint8_t size, uint32_t other_mode, uint16_t palette_count,
                             float x, float y, float scale_x, float scale_y, uint32_t flags) {
    const GfxTexRectParams p{image,         palette, width, height,  format,  size, other_mode,
                             palette_count, x,       y,     scale_x, scale_y, flags};
    gfx_texture_rect_build(&p, cursor);
}

void gfx_texture_rect_build(const GfxTexRectParams* p, GfxCommand** cursor) {
    const bool copy = (p->flags & kTexRectCopy) != 0;
    // The object's bytes sit in the list behind a branch that jumps over them, and the cursor
    // moves past them. The list needs room for that branch and the 48 bytes as well as the
    // commands.
    auto* obj = static_cast<GfxBgObject*>(gfx_alloc_in_list(cursor, sizeof(GfxBgObject)));
    // Needed because copy mode sets no scale and neither mode fills every field.
    std::memset(obj, 0, sizeof *obj);
    obj->image_w = static_cast<uint16_t>(p->width * 4 | 1);
    obj->frame_x = static_cast<int16_t>(static_cast<int32_t>(p->x * 4.0f));
    obj->image_h = static_cast<uint16_t>(p->height * 4 | 1);
    obj->frame_y = static_cast<int16_t>(static_cast<int32_t>(p->y * 4.0f));
    if (copy) {
        obj->frame_w = static_cast<uint16_t>(p->width * 4);
        obj->frame_h = static_cast<uint16_t>(p->height * 4);
    } else {
        // Frame size grows with the scale while the step shrinks: width 32 at scale 2 gives a
        // frame of 256 quarter pixels and a step of 512. The scale has to be above 1/64 for the
        // step to fit 16 bits.
        obj->frame_w = static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(p->width * 4) * p->scale_x));
        obj->frame_h = static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(p->height * 4) * p->scale_y));
        obj->scale_w = static_cast<uint16_t>(static_cast<int32_t>(1024.0f / p->scale_x));
        obj->scale_h = static_cast<uint16_t>(static_cast<int32_t>(1024.0f / p->scale_y));
        obj->image_y_origin = obj->image_y;
    }
    obj->image_ptr = reinterpret_cast<uintptr_t>(p->image);
    obj->image_load = 0xFFF4;
    obj->image_format = p->format;
    obj->image_size = p->size;

    const EngineServices& engine = engine_services();
    if (p->flags & kTexRect2dMicrocode) {
        put_address(cursor, 0xE1000000u, engine.ucode_2d_data());
        put_address(cursor, 0xDD0007FFu, engine.ucode_2d_text());
    }
    // Format 2 is colour-indexed, the one that needs a palette. The count is stored less one: 256
    // entries give 255, and 0x1C00 selects tile 7, set up just before.
    if (p->format == 2 && p->palette != nullptr) {
        put_address(cursor, kTextureImage | 0x100000u, p->palette);
        gfx_put(cursor, kGfxTileSync, 0);
        gfx_put(cursor, kSetTile | 0x100u, 0x07000000u);
        gfx_put(cursor, kLoadSync, 0);
        gfx_put(cursor, kLoadPalette, ((static_cast<uint32_t>(p->palette_count - 1) & 0x3FF) | 0x1C00u) << 14);
    }
    gfx_put(cursor, kGfxPipeSync, 0);
    // Moves kTexRectOtherModeLow down to bit 0.
    const uint32_t low = (p->flags >> 2) & 1;
    if (copy) {
        if (!(p->flags & kTexRectKeepOtherMode)) gfx_put(cursor, kOtherMode | 0x200000u | p->other_mode, low);
        gfx_put(cursor, 0x0A000000u, gfx_addr32(obj), obj);
    } else {
        // The mask clears exactly the 0xCF0 bits that are then forced on, so the caller cannot
        // change them.
        if (!(p->flags & kTexRectKeepOtherMode))
            gfx_put(cursor, kOtherMode | 0xCF0u | (p->other_mode & 0xFFF30Fu), 0x00A03008u | low);
        if (!(p->flags & kTexRectKeepCombiner)) gfx_put(cursor, kCombine, 0xFFFCFC7Eu);
        gfx_put(cursor, 0x0B000000u, 12);
        gfx_put(cursor, 0x09000000u, gfx_addr32(obj), obj);
    }
    gfx_put(cursor, kGfxPipeSync, 0);
    // Tests the same flag as above, so that the commands after this rectangle are read by the 3-D
    // microcode again.
    if (p->flags & kTexRect2dMicrocode) {
        put_address(cursor, 0xE1000000u, engine.ucode_3d_data());
        put_address(cursor, 0xDD0007FFu, engine.ucode_3d_text());
    }
}

// Takes the cursor by value, so the caller has to store the result. The scissor starts at (0, 0)
// and covers the whole image.
GfxCommand* gfx_set_color_image_scissor(GfxCommand* cursor, const void* image, int32_t width, int32_t height) {
    gfx_put(&cursor, kGfxPipeSync, 0);
    put_address(&cursor, kColorImage | (static_cast<uint32_t>(width - 1) & 0xFFF), image);
    gfx_put(&cursor, 0xED000000u, q(width) << 12 | q(height));
    return cursor;
}

// Draws into whichever colour image is set and leaves its own other mode behind. The lower-right
// corner goes in the first word, the upper-left in the second.
void gfx_image_clear_rect(GfxCommand** cursor, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    gfx_put(cursor, kGfxPipeSync, 0);
    gfx_put(cursor, 0xF9000000u, 0xFFFFFF08u);
    gfx_put(cursor, 0xEE000000u, 0xFFFFFFFFu);
    gfx_put(cursor, kOtherMode | 0xCF0u, 0x0FA54044u);
    // Image coordinates, not the game screen: taken as given in 10.2.
    gfx_put(cursor, 0xF6000000u | q(x1) << 12 | q(y1), q(x0) << 12 | q(y0));
    gfx_put(cursor, kGfxPipeSync, 0);
}

// Texture memory holds 4096 bytes and a pixel takes 2: width 320 gives 6 rows. Above 2048 not even
// one row fits and the result is 0.
int32_t gfx_copy_strip_rows(int32_t width) { return width > 0 ? 4096 / (width * 2) : 0; }

GfxCommand* gfx_copy_image_strips(GfxImagePair* pair, GfxCommand** cursor, int32_t x, int32_t y) {
    const int32_t w = pair->src.width, h = pair->src.height;
    // A 64-wide source at x = -64 has no visible column, so nothing is written.
    if (x + w <= 0 || y + h <= 0) return *cursor;
    GfxImageDest& dest = pair->dest;
    auto* src = static_cast<uint8_t*>(pair->src.pixels);

    gfx_put(cursor, kGfxPipeSync, 0);
    *cursor = gfx_set_color_image_scissor(*cursor, dest.pixels, dest.width, dest.height);
    // Set before the rectangle, whose keep flags stop the builder from replacing this mode and
    // combiner.
    gfx_put(cursor, kOtherMode | 0xCF0u, 0x0F0A4004u);
    gfx_put(cursor, kCombine, 0xFFFCFC7Eu);
    gfx_texture_rect_params(cursor, src, nullptr, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 2, 0, 0,
                            static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f,
                            kTexRectKeepOtherMode | kTexRectKeepCombiner | kTexRect2dMicrocode);
    *cursor = gfx_set_color_image_scissor(*cursor, src, w, h);
    // The source is the colour image here, so its buffer is drawn over. This has to follow the
    // first pass, which reads the source as it was, and precede the strips, which read the result.
    gfx_image_clear_rect(cursor, 0, 0, w, h);
    *cursor = gfx_set_color_image_scissor(*cursor, dest.pixels, dest.width, dest.height);
    gfx_put(cursor, kOtherMode | 0x100CF0u, 0x0F1A714Cu);
    gfx_put(cursor, 0xFCFFE3FFu, 0xFFFFFA38u);
    gfx_put(cursor, 0xFB000000u, 0xFFFFFF20u);

    // Each strip: its rows as 8-bit texels of twice the width, drawn at two texels per pixel.
    const int32_t strip = gfx_copy_strip_rows(w);
    // Each 16-bit pixel is read as two 8-bit texels: width 320 gives 640 texels, or 80 eight-byte
    // words per line.
    const int32_t texel_width = 2 * w;
    const uint32_t line = static_cast<uint32_t>((texel_width + 7) >> 3) << 9;
    // Starting past the hidden columns and rows keeps the rectangle's corner from going negative,
    // which q would wrap. With y = -5 the first row is 5 and top is 0.
    const int32_t skip = x < 0 ? -x : 0;
    int32_t row = y < 0 ? -y : 0;
    while (row < h) {
        // The last strip may be shorter: 100 rows in strips of 6 end with one of 4.
        const int32_t rows = h - row < strip ? h - row : strip;
        const uint8_t* at = src + static_cast<size_t>(row) * static_cast<size_t>(w) * 2;
        put_address(cursor, kTextureImage | 0x880000u | static_cast<uint32_t>(texel_width - 1), at);
        gfx_put(cursor, kGfxTileSync, 0);
        gfx_put(cursor, kSetTile | 0x880000u | line, 0x07000000u);
        gfx_put(cursor, kLoadSync, 0);
        gfx_put(cursor, kLoadTile, 0x07000000u | q(texel_width - 1) << 12 | q(rows - 1));
        gfx_put(cursor, kGfxPipeSync, 0);
        // Tile 7 served for loading; tile 0 describes the same texels for drawing.
        gfx_put(cursor, kSetTile | 0x880000u | line, 0);
        gfx_put(cursor, kGfxTileSize, q(texel_width - 1) << 12 | q(rows - 1));
        const int32_t top = y + row;
        gfx_put(cursor, 0xE4000000u | q(x + w) << 12 | q(top + rows), q(x + skip) << 12 | q(top));
        // Texture coordinates count 32 to a texel: 10 skipped pixels are 20 texels, or 640. The
        // vertical start stays 0 because each strip is loaded on its own.
        gfx_put(cursor, 0xE1000000u, static_cast<uint32_t>(skip * 2 * 32) << 16);
        // Steps of 2.0 texels across and 1.0 down, with 0x400 as one.
        gfx_put(cursor, 0xF1000000u, 0x08000400u);
        row += rows;
    }
    gfx_put(cursor, kGfxPipeSync, 0);
    return *cursor;
}
