// Short texts drawn with the system font at given positions for a given number of frames.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "console/gx/api_state.h"

class QKRHeap;
class QUTFont;

class OverlayPrinter {
public:
    // text is declared with one character at the end of the node, so a longer string needs storage
    // beyond sizeof(Entry) in the same allocation, and copying an Entry by value would lose its
    // tail. The position, frame count and length are 16-bit, narrower than the 32-bit arguments of
    // add.
    struct Entry {
        Entry* next;
        int16_t x, y;
        int16_t frames;
        int16_t length;
        char text[1];
    };

    static OverlayPrinter* create(QUTFont* font, QKRHeap* heap); // once, from the engine allocator
    static OverlayPrinter* instance();
    static void reset_for_testing();

    QUTFont* set_font(QUTFont* font);
    void add(int32_t x, int32_t y, int32_t frames, const char* text, int32_t length);
    int32_t printf(int32_t x, int32_t y, int32_t frames, const char* format, ...);
    int32_t vprintf(int32_t x, int32_t y, int32_t frames, const char* format, va_list args);
    void draw();
    // Changes the flag alone; the entries in the list stay as they are.
    void set_visible(bool visible) { visible_ = visible ? 1 : 0; }
    void set_color(GXColor color) { color_ = color; }

    const Entry* entries() const { return entries_; }

private:
    OverlayPrinter(QUTFont* font, QKRHeap* heap);

    Entry* entries_ = nullptr;
    QUTFont* font_;
    GXColor color_{255, 255, 255, 255};
    uint8_t visible_ = 1;
    QKRHeap* heap_;
};
