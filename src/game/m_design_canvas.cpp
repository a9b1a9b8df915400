/*
 * Draws on a 32 x 32 picture of packed 4-bit colours in a byte array that the caller owns. Stamps,
 * shapes, fills and patterns turn their geometry into cells and hand them to picture_pixel_set,
 * which clips and packs, so the shape code can run past an edge without tests of its own. The
 * flood fill also reads through picture_pixel_get and keeps its pending work in a local ring of
 * spans. Nothing is kept between calls except the sine table, which is built on first use and read
 * by the ellipse.
 */
#include "game/m_design_canvas.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr const char* kHeart[12] = {".###....###.", "#####..#####", "############", "############",
                                    "############", ".##########.", ".##########.", "..########..",
                                    "...######...", "....####....", ".....##.....", "............"};
constexpr const char* kStar[12] = {".....##.....", ".....##.....", "....####....", "....####....",
                                   "############", ".##########.", "..########..", "...######...",
                                   "..########..", "..###..###..", ".###....###.", ".##......##."};
constexpr const char* kCircle[12] = {"....####....", "..##....##..", ".#........#.", ".#........#.",
                                     "#..........#", "#..........#", "#..........#", "#..........#",
                                     ".#........#.", ".#........#.", "..##....##..", "....####...."};
constexpr const char* kSquare[12] = {"############", "#..........#", "#..........#", "#..........#",
                                     "#..........#", "#..........#", "#..........#", "#..........#",
                                     "#..........#", "#..........#", "#..........#", "############"};
constexpr const char* kEvent0[12] = {"............", "....####....", "...#....#...", "..#...####..",
                                     "..#..#####..", "..#..#####..", "..#..#####..", "..#..#####..",
                                     "..#...####..", "...#....#...", "....####....", "............"};
constexpr const char* kEvent1[12] = {"............", "..#.........", "..#..###....", "...######...",
                                     "....#..##...", "....#..##...", "....#####...", "....###.#...",
                                     "....###.#...", "....#####...", ".....###....", "............"};
constexpr const char* kEvent2[12] = {"............", ".....###....", "....#...#...", "...#.###.#..",
                                     "...#.###.#..", "...#.###.#..", "...#.###.#..", "....#...#...",
                                     "...#.###.#..", "...#..#..#..", "......#.....", "............"};
constexpr const char* kEvent3[12] = {"............", "............", "............", ".....##.....",
                                     ".....##.....", "....####....", "....####....", "...######...",
                                     "............", "............", "............", "............"};
constexpr const char* kEvent4[12] = {"............", "............", "............", "............",
                                     "..#......#..", "...#....#...", "....####....", "............",
                                     "............", "............", "............", "............"};
// The order matters to callers: design_editor_tool_stamp uses the stamp kind as the index and adds
// 4 in event mode, so the plain stamps must stay ahead of the event ones.
constexpr const char* const* kStamps[kStampCount] = {kHeart,  kStar,   kCircle, kSquare, kEvent0,
                                                     kEvent1, kEvent2, kEvent3, kEvent4};

constexpr const char* kFlower[16] = {"....########....", "....########....", ".....######.....", "......####......",
                                     "##............##", "###..........###", "####........####", "####........####",
                                     "####........####", "####........####", "###..........###", "##............##",
                                     "......####......", ".....######.....", "....########....", "....########...."};

// Columns left unpainted by the event mask in rows 0-15 (the lower half mirrors it); -1 none.
constexpr int8_t kEventLeftFrom[16] = {-1, 12, 10, 8, 6, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1, 1};

// A run of cells in one row, both ends included. The parent is the row whose run queued it. Values
// stay within 0-31, so int8_t is enough.
struct Span {
    int8_t left, right, row, parent;
};
// Spans pushed from one row into a neighbour are the pieces where two families of disjoint runs
// overlap: at most 16 + 16 - 1. Over a whole fill that is at most 32 x 2 x 31 pushes, plus the seed.
constexpr int32_t kSpanQueue = 2048;

} // namespace

// The offset picks the byte and the low bit of x picks the half. Pixel (9, 10) lies in the tile at
// 128 + 32, plus 8 for its third row, so it is the low nibble of byte 168.
int32_t picture_pixel_get(const uint8_t* picture, int32_t x, int32_t y) {
    if (x < 0 || x >= kCanvasSize || y < 0 || y >= kCanvasSize) return 0;
    const uint8_t byte = picture[design_pixel_offset(x, y)];
    return (x & 1) ? (byte & 0x0F) : (byte >> 4);
}

void picture_pixel_set(uint8_t* picture, int32_t x, int32_t y, int32_t colour) {
    if (x < 0 || x >= kCanvasSize || y < 0 || y >= kCanvasSize) return;
    uint8_t& byte = picture[design_pixel_offset(x, y)];
    // Cutting the colour to four bits keeps it from spilling into the other pixel that shares the
    // byte; 16 is stored as 0.
    const auto c = static_cast<uint8_t>(colour & 0x0F);
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | c) : static_cast<uint8_t>((byte & 0x0F) | (c << 4));
}

void design_paint_mask(uint8_t* picture, const char* const* rows, int32_t w, int32_t h, int32_t left, int32_t top,
                       int32_t colour) {
    for (int32_t i = 0; i < w * h; i++)
        if (rows[i / w][i % w] == '#') picture_pixel_set(picture, left + i % w, top + i / w, colour);
}

// An index outside the table falls back to the first stamp, so the result is never null.
const char* const* design_stamp_rows(int32_t stamp) { return kStamps[stamp < 0 || stamp >= kStampCount ? 0 : stamp]; }

bool design_event_mask_cell(int32_t x, int32_t y) {
    if (x < 0 || x >= kCanvasSize || y < 0 || y >= kCanvasSize) return false;
    // The lower half reuses the upper rows: row 30 reads entry 1, which is 12, so columns 12-19
    // are left alone. An entry of -1 puts the whole row in the mask.
    const int32_t from = kEventLeftFrom[y < 16 ? y : 31 - y];
    return from < 0 || x < from || x > 31 - from;
}

void design_paint_event_mask(uint8_t* picture, int32_t colour) {
    for (int32_t y = 0; y < kCanvasSize; y++)
        for (int32_t x = 0; x < kCanvasSize; x++)
            if (design_event_mask_cell(x, y)) picture_pixel_set(picture, x, y, colour);
}

int32_t design_sine(int32_t i) {
    static int32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (int32_t k = 0; k < 256; k++) table[k] = static_cast<int32_t>(256.0 * std::sin(2.0 * M_PI * k / 256.0));
        // Pins the peak at 256, because truncation would turn a result just below it into 255 and
        // the ellipse could fall short of its radius.
        table[64] = 256;
        ready = true;
    }
    // The mask wraps the index round the circle, negative ones included: -1 reads entry 255.
    return table[i & 255];
}

void design_draw_rectangle(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled,
                           int32_t colour) {
    const int32_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    const int32_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    for (int32_t y = top; y <= bottom; y++)
        for (int32_t x = left; x <= right; x++)
            if (filled || y == top || y == bottom || x == left || x == right) picture_pixel_set(picture, x, y, colour);
}

void design_draw_ellipse(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled, int32_t colour,
                         int32_t bias, int32_t reduction) {
    const int32_t left0 = x0 < x1 ? x0 : x1, right0 = x0 < x1 ? x1 : x0;
    const int32_t top0 = y0 < y1 ? y0 : y1, bottom0 = y0 < y1 ? y1 : y0;
    const int32_t w = right0 - left0, h = bottom0 - top0;
    const int32_t rx = w >> 1, ry = h >> 1, cx = left0 + rx, cy = top0 + ry;
    // An odd width has no middle column, so the two halves turn about neighbouring centres. For
    // columns 0-5, rx = 2 and the centres are 2 and 3, which reach exactly 0 and 5.
    const int32_t right_centre = cx + (w & 1), bottom_centre = cy + (h & 1);
    // Sets how coarsely the quarter turn of 64 is sampled. With both radii 15 and a reduction of
    // 5, n = 15 - 3 - 0 - 5 = 7, the divisor is 23 and the step 2; radii of 2 give a step of 9.
    const int32_t n = ((rx + ry) >> 1) - ((rx + ry) >> 3) - (std::abs(rx - ry) >> 1) - reduction;
    const int32_t divisor = (rx + ry - n) | 1;
    int32_t step = 64 / divisor;
    // A divisor above 64 would give a step of 0 and a loop without end.
    if (step <= 0) step = 1;
    for (int32_t a = 0; a < 64; a += step) {
        // Adding 64 to the angle turns the sine into a cosine. The bias rounds near misses up:
        // radius 15 at angle 62 gives (45 + 15 x 255) >> 8 = 15, so the full height is reached
        // although angle 64 is not sampled.
        const int32_t dx = (bias + rx * design_sine(a + 64)) >> 8;
        const int32_t dy = (bias + ry * design_sine(a)) >> 8;
        const int32_t left = cx - dx, right = right_centre + dx, top = cy - dy, bottom = bottom_centre + dy;
        if (filled) {
            for (int32_t x = left; x <= right; x++) {
                picture_pixel_set(picture, x, top, colour);
                picture_pixel_set(picture, x, bottom, colour);
            }
        } else {
            picture_pixel_set(picture, right, bottom, colour);
            picture_pixel_set(picture, right, top, colour);
            picture_pixel_set(picture, left, bottom, colour);
            picture_pixel_set(picture, left, top, colour);
        }
    }
}

void design_draw_line(uint8_t* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool x_major = dx >= dy;
    const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
    // The short axis moves once half a cell has built up. From (0, 0) to (4, 2) the pixels are (0,
    // 0), (1, 1), (2, 1), (3, 2), (4, 2). Ties step early, so the same line drawn from its other
    // end can choose different pixels.
    int32_t error = -major;
    int32_t x = x0, y = y0;
    for (int32_t i = 0; i <= major; i++) {
        picture_pixel_set(picture, x, y, colour);
        if (x_major)
            x += sx;
        else
            y += sy;
        error += 2 * minor;
        if (error >= 0) {
            if (x_major)
                y += sy;
            else
                x += sx;
            error -= 2 * major;
        }
    }
}

int32_t design_flood_fill(uint8_t* picture, int32_t x, int32_t y, int32_t colour) {
    if (x < 0 || x >= kCanvasSize || y < 0 || y >= kCanvasSize) return 0;
    const int32_t seed = picture_pixel_get(picture, x, y);
    colour &= 0x0F;
    if (seed == colour) return 0;
    Span queue[kSpanQueue];
    int32_t head = 0, count = 0, peak = 0;
    auto push = [&](int32_t left, int32_t right, int32_t row, int32_t parent) {
        // Adds at the tail of the ring and relies on the bound given at kSpanQueue for room. A
        // larger canvas would need a larger queue.
        queue[(head + count) % kSpanQueue] = {static_cast<int8_t>(left), static_cast<int8_t>(right),
                                              static_cast<int8_t>(row), static_cast<int8_t>(parent)};
        count++;
        if (count > peak) peak = count;
    };
    // Queues the runs of the seed colour in row between columns from and to.
    auto scan = [&](int32_t row, int32_t from, int32_t to, int32_t parent) {
        int32_t c = from;
        while (c <= to) {
            while (c <= to && picture_pixel_get(picture, c, row) != seed) c++;
            if (c > to) break;
            const int32_t start = c;
            while (c <= to && picture_pixel_get(picture, c, row) == seed) c++;
            push(start, c - 1, row, parent);
        }
    };
    // The seed names its own row as parent, which matches neither neighbour, so both are scanned
    // over their full width.
    push(x, x, y, y);
    while (count > 0) {
        const Span s = queue[head];
        head = (head + 1) % kSpanQueue;
        count--;
        // Two runs can queue the same cells. A run is widened and painted whole, so the first cell
        // of a span tells whether it has been dealt with.
        if (picture_pixel_get(picture, s.left, s.row) == colour) continue;
        int32_t left = s.left, right = s.right;
        while (right + 1 < kCanvasSize && picture_pixel_get(picture, right + 1, s.row) == seed) right++;
        while (left > 0 && picture_pixel_get(picture, left - 1, s.row) == seed) left--;
        for (int32_t c = left; c <= right; c++) picture_pixel_set(picture, c, s.row, colour);
        for (int32_t row : {s.row - 1, s.row + 1}) {
            if (row < 0 || row >= kCanvasSize) continue;
            if (row == s.parent) {
                // The part of the parent row facing the queued span is painted already, so only
                // the cells beyond its two ends are searched. If the span did not widen, both
                // ranges are empty.
                scan(row, left, s.left - 1, s.row);
                scan(row, s.right + 1, right, s.row);
            } else {
                scan(row, left, right, s.row);
            }
        }
    }
    return peak;
}

void design_fill_pattern(uint8_t* picture, int32_t kind, int32_t colour) {
    if (kind == 4) {
        static constexpr int32_t kCorners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
        for (const auto& corner : kCorners) design_paint_mask(picture, kFlower, 16, 16, corner[0], corner[1], colour);
        return;
    }
    for (int32_t y = 0; y < kCanvasSize; y++)
        for (int32_t x = 0; x < kCanvasSize; x++) {
            // Bit 2 of a coordinate changes every four cells, so columns 0-3, 8-11, 16-19 and
            // 24-27 count as clear. Kind 3 leaves 4 x 4 holes where both bits are set, and a kind
            // outside 1-5 paints nothing.
            const bool column_clear = (x & 4) == 0, row_clear = (y & 4) == 0;
            const bool paint = kind == 1   ? column_clear
                               : kind == 2 ? row_clear
                               : kind == 3 ? (column_clear || row_clear)
                                           : kind == 5;
            if (paint) picture_pixel_set(picture, x, y, colour);
        }
}
