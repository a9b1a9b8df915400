// Text written straight into a 16-bit YUV frame buffer with a built-in 6 by 7 pixel font,
// without GX.
#pragma once

#include <cstdint>

#include <cstdarg>

inline constexpr uint16_t kDirectPixelSet = 0xEB80, kDirectPixelClear = 0x0080, kDirectPixelErased = 0x1080;
// Glyph numbers of the layout characters.
inline constexpr uint8_t kDirectGlyphTab = 253, kDirectGlyphNewline = 254, kDirectGlyphNone = 255;

class DirectPrint {
public:
    static DirectPrint* create(); // once, from the engine allocator
    static DirectPrint* instance();
    static void reset_for_testing();

    void set_buffer(void* buffer, uint16_t width, uint16_t height);
    void erase(int32_t x, int32_t y, int32_t w, int32_t h);
    void draw_glyph(int32_t x, int32_t y, uint8_t glyph);
    void print(int32_t x, int32_t y, const char* format, ...);
    void print_with_background(int32_t x, int32_t y, const char* format, ...);
    void print_text(int32_t x, int32_t y, const char* text) { print(x, y, "%s", text); }

    uint16_t* buffer() const { return pixels_; }
    uint16_t stride() const { return stride_; }
    uint32_t buffer_size() const { return size_; }

private:
    void vprint(int32_t x, int32_t y, bool background, const char* format, va_list args);
    void put(int32_t row, int32_t column, uint16_t value);

    uint16_t width_ = 0, height_ = 0, stride_ = 0;
    uint32_t size_ = 0;
    uint16_t* pixels_ = nullptr;
};

// Glyph number of a character (its low 7 bits), and row r (0 to 6) of a glyph: six bits, the
// leftmost pixel in bit 5.
uint8_t direct_print_glyph(char c);
uint8_t direct_print_glyph_row(uint8_t glyph, int32_t row);
