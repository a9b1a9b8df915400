/*
 * Turns text into display-list commands that draw each character as a textured rectangle.
 * gfxprint_setup prepares the printer, gfxprint_open takes a list position and loads the font and
 * palettes, and gfxprint_finish returns the position after the last command. In between, formatted
 * text goes through callback_vformat to gfxprint_output, then byte by byte to gfxprint_put_char.
 * Every command is written at the cursor and advances it without a bounds check, so the caller
 * must leave enough room in the list.
 */
#include "static/debug/gfxprint.h"

#include <cstdio>
#include <cstdlib>

#include "console/os/system_calls.h"
#include "static/debug/game_core_links.h"

namespace {

constexpr uint32_t kPipeSync = 0xE7000000, kLoadSync = 0xE6000000, kTileSync = 0xE8000000;
constexpr uint32_t kPrimColor = 0xFA000000;

// With an address, the second word holds its low 32 bits and w1 is ignored; the full host pointer
// travels in the third field.
void put(gfxprint* p, uint32_t w0, uint32_t w1, const void* address = nullptr) {
    const auto host = reinterpret_cast<uintptr_t>(address);
    *p->cursor++ = GfxCommand{w0, address != nullptr ? static_cast<uint32_t>(host) : w1, uint64_t{host}};
}

// The texture rectangle with its origin and steps: corners in quarter pixels, 12 bits each.
void glyph_rect(gfxprint* p, uint32_t tile, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t s, uint32_t t,
                uint32_t steps) {
    put(p, 0xE4000000u | (x1 & 0xFFF) << 12 | (y1 & 0xFFF), tile << 24 | (x0 & 0xFFF) << 12 | (y0 & 0xFFF));
    // Texture coordinates carry five fraction bits, hence the factor 32: texel 8 is sent as 256.
    put(p, 0xE1000000u, ((s * 32) & 0xFFFF) << 16 | ((t * 32) & 0xFFFF));
    put(p, 0xF1000000u, steps);
}

} // namespace

void gfxprint_setup(gfxprint* p) {
    p->output = &gfxprint_output;
    p->cursor = nullptr;
    p->x = p->y = 0;
    p->origin_x = 0;
    p->origin_y = 0;
    p->color = 0;
    // Masking clears the open flag and the character-mapping flag, so setup also makes a printer
    // that was left open usable again.
    uint8_t flags = p->flags & 0x30; // bits 4 and 5 are kept
    flags |= kGfxPrintShadow | kGfxPrintSetupPending;
    const uint8_t* double_size = game_core_links().double_size;
    if (double_size != nullptr && *double_size != 0) flags |= kGfxPrintDoubleSize;
    p->flags = flags;
}

void gfxprint_teardown(gfxprint*) {}

void gfxprint_open(gfxprint* p, GfxCommand* position) {
    // A second open is refused before the cursor changes, so commands already being written are
    // not lost.
    if (p->flags & kGfxPrintOpen) {
        OSReport("gfxprint_open:２重オープンです\n");
        return;
    }
    p->flags |= kGfxPrintOpen;
    p->cursor = position;
    put(p, kPipeSync, 0);
    put(p, 0xEF00ECF0u, 0x00504244u);
    put(p, 0xFCFFFFFFu, 0xFFFCF279u);
    put(p, 0xFD500000u, 0, gfxprint_font_image());
    put(p, 0xF5500000u, 0x07080200u);
    put(p, kLoadSync, 0);
    put(p, 0xF3000000u, 0x073FF800u);
    put(p, kPipeSync, 0);
    put(p, 0xF5400200u, 0x00080200u);
    put(p, 0xF2000000u, 0x0003C3FCu);
    put(p, 0xFD100000u, 0, gfxprint_font_palette());
    put(p, kTileSync, 0);
    put(p, 0xF5000100u, 0x07000000u);
    put(p, kLoadSync, 0);
    put(p, 0xF0000000u, 0x070FC000u);
    put(p, kPipeSync, 0);
    // The font is loaded once and seen through four tiles, 0, 2, 4 and 6, which differ in palette.
    // Each palette shows one bit plane, so gfxprint_put_char picks a plane by picking a tile.
    for (uint32_t palette = 1; palette < 4; ++palette) {
        put(p, 0xF5400200u, (palette * 2) << 24 | (palette << 20) | 0x00080200u);
        put(p, 0xF2000000u, (palette * 2) << 24 | 0x0003C3FCu);
    }
    put(p, kPrimColor, p->color);
}

GfxCommand* gfxprint_finish(gfxprint* p) {
    p->flags &= static_cast<uint8_t>(~kGfxPrintOpen);
    put(p, kPipeSync, 0);
    GfxCommand* end = p->cursor;
    p->cursor = nullptr;
    return end;
}

void gfxprint_set_rgba(gfxprint* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p->color = uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | a;
    // The colour goes straight into the list, so the printer must be open here.
    put(p, kPipeSync, 0);
    put(p, kPrimColor, p->color);
}

void gfxprint_locate(gfxprint* p, int32_t x, int32_t y) {
    p->x = static_cast<uint16_t>(4 * x + p->origin_x);
    p->y = static_cast<uint16_t>(4 * y + p->origin_y);
}

// Cells are 8 pixels: column 2, row 3 is pixel 16, 24, stored as 64, 96 in quarter pixels plus the
// origin.
void gfxprint_move_to_cell(gfxprint* p, int32_t column, int32_t row) { gfxprint_locate(p, 8 * column, 8 * row); }

int32_t gfxprint_vformat(gfxprint* p, const char* format, va_list args) {
    // The cast relies on output being the first member of gfxprint, where callback_vformat looks
    // for the writer's function.
    return callback_vformat(reinterpret_cast<CompatWriter*>(p), format, args);
}

int32_t gfxprint_format(gfxprint* p, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = gfxprint_vformat(p, format, args);
    va_end(args);
    return n;
}

void* gfxprint_output(CompatWriter* writer, const char* text, uint32_t count) {
    auto* p = reinterpret_cast<gfxprint*>(writer);
    gfxprint_put_bytes(p, text, 1, count);
    return p;
}

void gfxprint_put_bytes(gfxprint* p, const void* bytes, uint32_t size, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < size * count; ++i) gfxprint_put_byte(p, b[i]);
}

void gfxprint_put_byte(gfxprint* p, uint8_t byte) {
    switch (byte) {
    // A tab prints at least one blank and stops at the next multiple of 256 quarter pixels, or
    // eight cells: from cell 3 it prints five, from cell 8 eight.
    case 0x09: do { gfxprint_put_char(p, 0x20);
        } while (static_cast<uint16_t>(p->x - p->origin_x) % 256 != 0);
        return;
    // A line is 32 quarter pixels, or 8 pixels, high; falling through also returns x to the
    // origin.
    case 0x0A: p->y = static_cast<uint16_t>(p->y + 32); [[fallthrough]];
    case 0x0D: p->x = p->origin_x; return;
    case 0x20: p->x = static_cast<uint16_t>(p->x + 32); return;
    default: break;
    }
    if (byte >= 0x21 && byte <= 0x7E) {
        gfxprint_put_char(p, byte);
    } else if (byte >= 0xA0 && byte <= 0xDF) {
        if (!(p->flags & kGfxPrintKana)) {
            gfxprint_put_char(p, byte);
        } else {
            // The flag moves the two halves of this range apart: 0xB1 becomes 0x91 and 0xC1
            // becomes 0xE1. Bytes outside the handled ranges draw nothing and do not move the
            // position.
            gfxprint_put_char(p, static_cast<uint8_t>(byte <= 0xBF ? byte - 0x20 : byte + 0x20));
        }
    }
}

void gfxprint_put_char(gfxprint* p, uint8_t c) {
    // The drawing modes are sent once, with the first glyph after gfxprint_setup.
    if (p->flags & kGfxPrintSetupPending) {
        p->flags &= static_cast<uint8_t>(~kGfxPrintSetupPending);
        put(p, kPipeSync, 0);
        put(p, 0xE3001001u, 0x0000C000u);
        put(p, 0xE3000A01u, 0);
        put(p, 0xE200001Cu, 0x00504240u);
        put(p, 0xFC11FE23u, 0xFFFFF3F9u);
    }
    // For 'A' (0x41) this gives tile 2, s = 0 and t = 64.
    const uint32_t tile = 2u * (c & 3u), s = 8u * ((c >> 2) & 1u), t = 8u * (c >> 3);
    const bool twice = (p->flags & kGfxPrintDoubleSize) != 0;
    // The stored position stays in single-size units and is doubled only for drawing, so advances
    // and tabs work the same in both sizes. Twice the span at half the texture step covers the
    // same texels.
    const uint32_t x = twice ? 2u * p->x : p->x, y = twice ? 2u * p->y : p->y;
    const uint32_t span = twice ? 56 : 28, steps = twice ? 0x02000200u : 0x04000400u;
    if (p->flags & kGfxPrintShadow) {
        const uint32_t d = twice ? 8 : 4;
        // The shadow is drawn first, in colour 0 and one pixel down and right (two when doubled),
        // so the glyph covers it; the colour must then be restored for the glyph itself.
        put(p, kPrimColor, 0);
        glyph_rect(p, tile, x + d, y + d, x + d + span, y + d + span, s, t, steps);
        put(p, kPrimColor, p->color);
    }
    glyph_rect(p, tile, x, y, x + span, y + span, s, t, steps);
    p->x = static_cast<uint16_t>(p->x + 32);
}
