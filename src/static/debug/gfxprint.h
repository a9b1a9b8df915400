// The debug text printer: 8 by 8 pixel glyphs appended as display-list commands to any of the
// game's display lists.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "static/compat/compat.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

struct gfxprint {
    CompatWriteProc output; // the character sink of formatted printing
    GfxCommand* cursor;     // null while closed
    uint16_t x, y;          // quarter pixels
    uint16_t origin_x;
    uint8_t origin_y;
    uint8_t flags;
    uint32_t color; // RGBA, red in the top byte
};

enum : uint8_t {
    kGfxPrintKana = 0x01,
    kGfxPrintShadow = 0x04,
    kGfxPrintSetupPending = 0x08,
    kGfxPrintDoubleSize = 0x40,
    kGfxPrintOpen = 0x80,
};

// The font: a 16 by 256 texel image of 4-bit indices and four 16-entry palettes, one per bit
// plane; glyph c lies in plane c & 3, half (c >> 2) & 1 and texel row 8 x (c >> 3).
inline constexpr uint32_t kGfxPrintFontBytes = 2048;
const uint8_t* gfxprint_font_image();
const uint16_t* gfxprint_font_palette();

void gfxprint_setup(gfxprint* printer);
void gfxprint_teardown(gfxprint* printer);
void gfxprint_open(gfxprint* printer, GfxCommand* position);
GfxCommand* gfxprint_finish(gfxprint* printer);
void gfxprint_set_rgba(gfxprint* printer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void gfxprint_locate(gfxprint* printer, int32_t x, int32_t y);
void gfxprint_move_to_cell(gfxprint* printer, int32_t column, int32_t row);
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
int32_t
gfxprint_format(gfxprint* printer, const char* format, ...);
int32_t gfxprint_vformat(gfxprint* printer, const char* format, va_list args);
void* gfxprint_output(CompatWriter* printer, const char* text, uint32_t count);
void gfxprint_put_bytes(gfxprint* printer, const void* bytes, uint32_t size, uint32_t count);
void gfxprint_put_byte(gfxprint* printer, uint8_t byte);
void gfxprint_put_char(gfxprint* printer, uint8_t code);
