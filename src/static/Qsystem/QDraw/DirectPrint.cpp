/*
 * Formats text and writes it pixel by pixel into a frame buffer lent through set_buffer. Both
 * print methods share vprint, which lays out the characters and hands glyphs to draw_glyph; pixels
 * end in put, which clips them. Text coordinates are in font units and are scaled up for larger
 * buffers. Until a buffer is set, the drawing calls do nothing.
 */
#include "static/Qsystem/QDraw/DirectPrint.h"

#include <cstdio>
#include <new>

#include "static/Qsystem/QKernel/QKRDisposer.h"

namespace {
DirectPrint* g_direct_print = nullptr;
}

DirectPrint* DirectPrint::create() {
    if (g_direct_print == nullptr) {
        void* memory = qkr_heap_new(sizeof(DirectPrint), 4, nullptr);
        if (memory != nullptr) g_direct_print = new (memory) DirectPrint();
    }
    return g_direct_print;
}

DirectPrint* DirectPrint::instance() { return g_direct_print; }
void DirectPrint::reset_for_testing() { g_direct_print = nullptr; }

void DirectPrint::set_buffer(void* buffer, uint16_t width, uint16_t height) {
    width_ = width;
    height_ = height;
    // Rows are padded to a multiple of 16 pixels: a width of 642 gives a stride of 656. The stride
    // counts pixels, so the byte size below doubles it.
    stride_ = uint16_t((width + 15) & ~15);
    size_ = uint32_t(stride_) * height * 2;
    pixels_ = static_cast<uint16_t*>(buffer);
}

// Writes inside the buffer's width and height only.
void DirectPrint::put(int32_t row, int32_t column, uint16_t value) {
    if (row < 0 || column < 0 || row >= height_ || column >= width_) return;
    pixels_[uint32_t(row) * stride_ + uint32_t(column)] = value;
}

void DirectPrint::draw_glyph(int32_t x, int32_t y, uint8_t glyph) {
    if (pixels_ == nullptr) return;
    // Each axis doubles on its own. In a 640 by 480 buffer, position (10, 5) starts at column 20,
    // row 10, and the glyph covers 12 by 14 pixels.
    const int32_t sx = width_ < 400 ? 1 : 2, sy = height_ < 300 ? 1 : 2;
    const int32_t top = y * sy, left = x * sx;
    for (int32_t r = 0; r < 7; ++r) {
        const uint8_t bits = direct_print_glyph_row(glyph, r);
        for (int32_t p = 0; p < 6; ++p) {
            const uint16_t value = (bits & (0x20 >> p)) != 0 ? kDirectPixelSet : kDirectPixelClear;
            for (int32_t dy = 0; dy < sy; ++dy)
                for (int32_t dx = 0; dx < sx; ++dx) put(top + r * sy + dy, left + p * sx + dx, value);
        }
    }
}

void DirectPrint::erase(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (pixels_ == nullptr) return;
    const int32_t s = width_ < 401 && height_ < 301 ? 1 : 2;
    for (int32_t row = y * s; row < (y + h) * s; ++row)
        for (int32_t column = x * s; column < (x + w) * s; ++column) put(row, column, kDirectPixelErased);
}

void DirectPrint::vprint(int32_t x, int32_t y, bool background, const char* format, va_list args) {
    if (pixels_ == nullptr) return;
    char text[256];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n <= 0) return;
    // vsnprintf returns the full length even when it cut the text, so 300 becomes the 255
    // characters held.
    const int32_t length = n < int(sizeof text) ? n : int(sizeof text) - 1;
    // The margin is 6 units left and right, and 3 above and below one 7-unit line.
    if (background) erase(x - 6, y - 3, 6 * length + 12, 13);
    const int32_t start = x;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t glyph = direct_print_glyph(text[i]);
        if (glyph == kDirectGlyphNewline) {
            x = start;
            y += 7;
        } else if (glyph == kDirectGlyphTab) {
            // Stops at start + 1 + 48k, the next one beyond x.
            int32_t stop = start + 1;
            while (stop <= x) stop += 48;
            // From start 10, one character puts x at 16; stop 11 is already passed, so x becomes
            // 59.
            x = stop;
        } else {
            // A character without a glyph still advances one cell but leaves the pixels there
            // alone.
            if (glyph != kDirectGlyphNone) draw_glyph(x, y, glyph);
            x += 6;
        }
    }
}

void DirectPrint::print(int32_t x, int32_t y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(x, y, false, format, args);
    va_end(args);
}

void DirectPrint::print_with_background(int32_t x, int32_t y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(x, y, true, format, args);
    va_end(args);
}
