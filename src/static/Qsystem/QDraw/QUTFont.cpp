/*
 * Holds the colour settings and the string walk common to the fonts, leaving each glyph to the
 * virtual render_glyph. The string calls check the font and the text, then turn bytes into one- or
 * two-byte codes and move a pen by each returned advance. None of them applies the GX state, so
 * the caller does that first.
 */
#include "static/Qsystem/QDraw/QUTFont.h"

#include <cstring>

QUTFont::QUTFont() { set_color({255, 255, 255, 255}); }

void QUTFont::apply_gx_state_tinted(GXColor, GXColor) { apply_gx_state(); }

void QUTFont::set_color(GXColor color) { colors_[0] = colors_[1] = colors_[2] = colors_[3] = color; }

void QUTFont::set_gradient(GXColor top, GXColor bottom) {
    colors_[0] = colors_[1] = top;
    colors_[2] = colors_[3] = bottom;
}

void QUTFont::set_fixed_width(bool fixed, int32_t width) {
    fixed_ = fixed ? 1 : 0;
    fixed_width_ = width;
}

namespace {

// The shared walk: `terminated` lets a lead byte in the last position take the terminating
// zero as its trail byte.
float draw_bytes(QUTFont& font, float x, float y, float w, float h, const char* text, int32_t length, bool proportional,
                 bool terminated) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    float pen = x;
    for (int32_t i = 0; i < length;) {
        int32_t code = bytes[i++];
        if (font.two_byte_lead(code)) {
            // A byte count can cut a two-byte character in half; the lone lead byte is then
            // dropped, and nothing beyond the count is read.
            if (i >= length && !terminated) break;
            code = code * 256 + bytes[i++];
        }
        pen += font.render_glyph(pen, y, w, h, code, proportional);
        // The caller's flag governs the first glyph only; later ones are proportional. Passing
        // false therefore keeps just the first glyph's left offset.
        proportional = true;
    }
    return pen - x;
}

} // namespace

float QUTFont::draw_string(float x, float y, float w, float h, const char* text, int32_t length, bool proportional) {
    if (!valid_ || text == nullptr) return 0.0f;
    if (length < 0) return draw_text(x, y, w, h, text, proportional);
    return draw_bytes(*this, x, y, w, h, text, length, proportional, false);
}

float QUTFont::draw_string(int32_t x, int32_t y, const char* text, int32_t length, bool proportional) {
    return draw_string(float(x), float(y), float(width()), float(height()), text, length, proportional);
}

float QUTFont::draw_string(int32_t x, int32_t y, const char* text, bool proportional) {
    return draw_text(float(x), float(y), float(width()), float(height()), text, proportional);
}

float QUTFont::draw_text(float x, float y, float w, float h, const char* text, bool proportional) {
    if (!valid_ || text == nullptr) return 0.0f;
    return draw_bytes(*this, x, y, w, h, text, int32_t(std::strlen(text)), proportional, true);
}
