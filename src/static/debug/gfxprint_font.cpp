// The printer's font: the direct-print glyphs (6 by 7 pixels, one pixel in from the left of
// an 8 by 8 cell) packed into the printer's bit-plane image. Codes without a glyph stay clear.
#include <array>

#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/debug/gfxprint.h"

namespace {

struct Font {
    alignas(32) std::array<uint8_t, kGfxPrintFontBytes> image{};
    alignas(32) std::array<uint16_t, 64> palette{};
};

// Texel (s, t) of the 16-texel-wide 4-bit image: two texels a byte, the first in the high half.
void set_texel_bit(std::array<uint8_t, kGfxPrintFontBytes>& image, int s, int t, int plane) {
    uint8_t& byte = image[static_cast<size_t>(t * 8 + s / 2)];
    byte |= static_cast<uint8_t>((1u << plane) << ((s & 1) != 0 ? 0 : 4));
}

Font make_font() {
    Font f;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 16; ++i) f.palette[static_cast<size_t>(16 * p + i)] = (i >> p) & 1 ? 0xFFFF : 0x0000;
    for (int c = 0x21; c < 0x7F; ++c) {
        const uint8_t glyph = direct_print_glyph(static_cast<char>(c));
        if (glyph == kDirectGlyphNone || glyph >= kDirectGlyphTab) continue;
        const int s0 = 8 * ((c >> 2) & 1), t0 = 8 * (c >> 3);
        for (int row = 0; row < 7; ++row) {
            const uint8_t bits = direct_print_glyph_row(glyph, row);
            for (int column = 0; column < 6; ++column)
                if (bits & (0x20 >> column)) set_texel_bit(f.image, s0 + 1 + column, t0 + row, c & 3);
        }
    }
    return f;
}

const Font& font() {
    static const Font f = make_font();
    return f;
}

} // namespace

const uint8_t* gfxprint_font_image() { return font().image.data(); }
const uint16_t* gfxprint_font_palette() { return font().palette.data(); }
