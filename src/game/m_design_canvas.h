// Painting on a design picture: 32 x 32 pixels of 4-bit colour indices in the console's tiled
// layout (8 x 8 tiles of 32 bytes, left pixel of a pair in the high nibble), with the editor's
// masks, shapes and fills. Every operation skips pixels outside the canvas.
#pragma once

#include <cstdint>

inline constexpr int32_t kCanvasSize = 32;
inline constexpr int32_t kPictureBytes = 512;

// Byte of pixel (x, y) in a picture.
constexpr int32_t design_pixel_offset(int32_t x, int32_t y) {
    return (y / 8) * 128 + (x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2;
}

// Colour of a pixel, 0 outside the canvas.
int32_t picture_pixel_get(const uint8_t* picture, int32_t x, int32_t y);
// Writes a pixel; nothing outside the canvas.
void picture_pixel_set(uint8_t* picture, int32_t x, int32_t y, int32_t colour);

// A mask of w x h cells given as rows of '#' (paint) and '.' (leave), painted with its top-left
// cell at (left, top).
void design_paint_mask(uint8_t* picture, const char* const* rows, int32_t w, int32_t h, int32_t left, int32_t top,
                       int32_t colour);
// The twelve-cell stamps: 0-3 heart, star, circle outline, square outline; 4-8 the event stamps.
inline constexpr int32_t kStampCount = 9;
const char* const* design_stamp_rows(int32_t stamp);
// Paints the event mask (a disc) in the colour: every pixel outside the disc's columns of its row.
void design_paint_event_mask(uint8_t* picture, int32_t colour);
// True for a pixel of the event mask.
bool design_event_mask_cell(int32_t x, int32_t y);

// The editor's sine table: 256 x sin(2 pi i / 256) truncated toward zero.
int32_t design_sine(int32_t i);

// The box between two pixels, filled or as its outline.
void design_draw_rectangle(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled,
                           int32_t colour);
// The ellipse spanning the box between two pixels; bias and reduction are the tuning values.
void design_draw_ellipse(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled, int32_t colour,
                         int32_t bias = 45, int32_t reduction = 5);
// A line of max(|dx|, |dy|) + 1 pixels.
void design_draw_line(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
// Fills the 4-connected region of the seed pixel's colour; returns the most spans that waited at
// once. The span queue holds every span a 32 x 32 fill can queue, so none is dropped.
int32_t design_flood_fill(uint8_t* picture, int32_t x, int32_t y, int32_t colour);
// Fill kinds 1-5: vertical stripes, horizontal stripes, grid, flower pattern, whole canvas.
void design_fill_pattern(uint8_t* picture, int32_t kind, int32_t colour);
