// Painting on a design picture: pixel layout, masks and stamps, pattern fills, lines, ellipses
// and the flood fill against a plain reference fill.
#include "game/m_design_canvas.h"
#include "game/original_design.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Picture = std::vector<uint8_t>;

// Goes through picture_pixel_set for each of the 1024 pixels, so the colour lands in both halves
// of each byte: blank(5) holds bytes 0x55.
Picture blank(int colour = 0) {
    Picture p(kPictureBytes);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) picture_pixel_set(p.data(), x, y, colour);
    return p;
}

// Gathers coordinates into a set, so tests can compare shapes whatever the painting order; a pixel
// painted twice counts once.
std::set<std::pair<int, int>> pixels_of(const Picture& p, int colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (picture_pixel_get(p.data(), x, y) == colour) s.insert({x, y});
    return s;
}

// A plain 4-connected fill, pixel by pixel.
void reference_fill(Picture& p, int x, int y, int colour) {
    const int seed = picture_pixel_get(p.data(), x, y);
    // Without this return a painted pixel would still match the seed colour and the loop would
    // never end.
    if (seed == colour) return;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        // The pair is copied out before the pop, since a reference into the stack would dangle
        // afterwards.
        auto [cx, cy] = stack.back();
        stack.pop_back();
        // The range check has to come before the read. Reads outside the canvas give 0, so with a
        // seed of 0 the fill would otherwise wander outwards for ever. Neighbours are pushed
        // unchecked and may be pushed twice; both cases are dropped here.
        if (cx < 0 || cx > 31 || cy < 0 || cy > 31 || picture_pixel_get(p.data(), cx, cy) != seed) continue;
        // Painting also marks the pixel as visited, because it no longer has the seed colour.
        picture_pixel_set(p.data(), cx, cy, colour);
        stack.push_back({cx + 1, cy});
        stack.push_back({cx - 1, cy});
        stack.push_back({cx, cy + 1});
        stack.push_back({cx, cy - 1});
    }
}

// Pixels lie in 8 x 8 blocks of 32 bytes, four blocks to a row of blocks, with 4 bytes per pixel
// row and the even column in the high half of the byte. For (9, 9) that is 128 for the second row
// of blocks, 32 for the second block and 4 for its second row, low half; (31, 31) ends at byte
// 511.
TEST(DesignCanvas, PixelAddressAndNibbles) {
    struct Case {
        int x, y, offset;
        bool high;
    } cases[] = {
        {0, 0, 0, true},
        {1, 0, 0, false},
        {7, 0, 3, false},
        {8, 0, 32, true},
        {0, 1, 4, true},
        {0, 8, 128, true},
        {9, 9, 128 + 32 + 4, false},
        {31, 31, 3 * 128 + 3 * 32 + 7 * 4 + 3, false},
        {16, 5, 64 + 20, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(design_pixel_offset(c.x, c.y), c.offset) << c.x << "," << c.y;
        Picture p(kPictureBytes, 0);
        picture_pixel_set(p.data(), c.x, c.y, 0xA);
        EXPECT_EQ(p[c.offset], c.high ? 0xA0 : 0x0A) << c.x << "," << c.y;
        EXPECT_EQ(picture_pixel_get(p.data(), c.x, c.y), 0xA);
        // One nonzero byte in a zeroed picture shows that the write touched nothing but its own
        // byte.
        EXPECT_EQ(std::count(p.begin(), p.end(), 0), kPictureBytes - 1);
    }
    // With colour 5 everywhere, a result of 0 cannot have come from a canvas pixel, so it proves
    // that a read outside is answered without touching the picture. The comparison at the end
    // shows that writes outside are dropped.
    Picture p = blank(5);
    const Picture before = p;
    for (auto [x, y] : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 32}}) {
        picture_pixel_set(p.data(), x, y, 9);
        EXPECT_EQ(picture_pixel_get(p.data(), x, y), 0);
    }
    EXPECT_EQ(p, before);
}

// Kind 1 paints columns whose number has bit 2 clear (0-3, 8-11 and so on), kind 2 does the same
// by rows, and kind 3 paints where either holds. Single points pin the placement; the pixel totals
// below catch errors between those points for kinds 1, 3 and 5.
TEST(DesignCanvas, PatternFills) {
    struct Case {
        int kind, x, y;
        bool painted;
    } cases[] = {
        {1, 0, 0, true},    {1, 3, 9, true},   {1, 4, 0, false},  {1, 8, 31, true}, {1, 15, 2, false},
        {2, 0, 3, true},    {2, 9, 4, false},  {2, 0, 8, true},   {3, 4, 4, false}, {3, 4, 3, true},
        {3, 12, 13, false}, {3, 12, 16, true}, {5, 17, 29, true}, {4, 0, 0, false}, {4, 4, 0, true},
        {4, 11, 1, true},   {4, 12, 0, false}, {4, 0, 4, true},   {4, 2, 4, false}, {4, 20, 0, true},
        {4, 16, 20, true},  {4, 4, 16, true},  {4, 7, 8, false},  {4, 31, 7, true}, {4, 20, 31, true},
    };
    for (const auto& c : cases) {
        Picture p = blank(0);
        design_fill_pattern(p.data(), c.kind, 6);
        EXPECT_EQ(picture_pixel_get(p.data(), c.x, c.y), c.painted ? 6 : 0)
            << "kind " << c.kind << " at " << c.x << "," << c.y;
    }
    Picture whole = blank(0);
    design_fill_pattern(whole.data(), 5, 6);
    EXPECT_EQ(pixels_of(whole, 6).size(), 1024u);
    Picture stripes = blank(0);
    design_fill_pattern(stripes.data(), 1, 6);
    EXPECT_EQ(pixels_of(stripes, 6).size(), 512u);
    Picture grid = blank(0);
    design_fill_pattern(grid.data(), 3, 6);
    // The bare pixels are those where column and row both have bit 2 set, 16 x 16 = 256, leaving
    // 1024 - 256.
    EXPECT_EQ(pixels_of(grid, 6).size(), 768u);
}

TEST(DesignCanvas, StampsAreCutAtTheEdges) {
    // Square outline with its top-left cell at (-5, -6): the bottom row of the mask lands on row 5
    // (columns 0-6) and its right column on column 6 (rows 0-5).
    Picture p = blank(0);
    // Mask column 11 lands on 11 - 5 = 6 and mask row 11 on 11 - 6 = 5; the top row and left
    // column of the outline fall outside the canvas.
    design_paint_mask(p.data(), design_stamp_rows(3), 12, 12, -5, -6, 4);
    std::set<std::pair<int, int>> expected;
    for (int x = 0; x <= 6; x++) expected.insert({x, 5});
    for (int y = 0; y <= 5; y++) expected.insert({6, y});
    // Comparing whole sets also fails if a cut cell wraps round to the opposite edge. The corner
    // (6, 5) is inserted twice but counts once, giving 12 pixels.
    EXPECT_EQ(pixels_of(p, 4), expected);
    // The heart at (10, 9): its first row is .###....###.
    Picture h = blank(0);
    design_paint_mask(h.data(), design_stamp_rows(0), 12, 12, 10, 9, 4);
    EXPECT_EQ(picture_pixel_get(h.data(), 10, 9), 0);
    EXPECT_EQ(picture_pixel_get(h.data(), 11, 9), 4);
    EXPECT_EQ(picture_pixel_get(h.data(), 14, 9), 0);
    // Its second row is #####..#####.
    EXPECT_EQ(picture_pixel_get(h.data(), 14, 10), 4);
    EXPECT_EQ(picture_pixel_get(h.data(), 15, 10), 0);
}

// Here painted means outside the disc: the mask colours the surroundings and leaves the inside
// alone. Most cases come in neighbouring pairs across the edge, such as columns 11 and 12 of row
// 1, so a shift of one pixel shows up.
TEST(DesignCanvas, EventMaskIsADisc) {
    struct Case {
        int x, y;
        bool painted;
    } cases[] = {{0, 0, true},   {16, 0, true}, {12, 1, false}, {11, 1, true},   {19, 1, false},
                 {20, 1, true},  {0, 15, true}, {1, 15, false}, {30, 16, false}, {31, 16, true},
                 {4, 24, false}, {3, 24, true}, {16, 31, true}, {10, 29, false}, {9, 29, true}};
    Picture p = blank(15);
    design_paint_event_mask(p.data(), 0);
    for (const auto& c : cases)
        EXPECT_EQ(picture_pixel_get(p.data(), c.x, c.y), c.painted ? 0 : 15) << c.x << "," << c.y;
}

// The longer axis advances one pixel at a time, so a line from (3, 4) to (9, 6) has max(6, 2) + 1
// = 7 pixels. A gap or a doubled step would change the count. Equal end points give a single
// pixel.
TEST(DesignCanvas, LinePaintsOnePixelPerMajorStep) {
    std::mt19937 rng(11);
    for (int i = 0; i < 300; i++) {
        // Each draw is its own declarator, which fixes the order x then y; as arguments of one
        // call the order would be unspecified and the fixed seed would not give the same lines
        // everywhere.
        const int x0 = static_cast<int>(rng() % 32), y0 = static_cast<int>(rng() % 32);
        const int x1 = static_cast<int>(rng() % 32), y1 = static_cast<int>(rng() % 32);
        Picture p = blank(0);
        design_draw_line(p.data(), x0, y0, x1, y1, 3);
        const auto painted = pixels_of(p, 3);
        EXPECT_EQ(painted.size(), static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1));
        EXPECT_TRUE(painted.count({x0, y0}) && painted.count({x1, y1})) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST(DesignCanvas, EllipseSpansItsBoxAndMirrors) {
    Picture dot = blank(0);
    design_draw_ellipse(dot.data(), 7, 9, 7, 9, false, 2);
    EXPECT_EQ(pixels_of(dot, 2), (std::set<std::pair<int, int>>{{7, 9}}));
    Picture filled_dot = blank(0);
    design_draw_ellipse(filled_dot.data(), 7, 9, 7, 9, true, 2);
    EXPECT_EQ(pixels_of(filled_dot, 2).size(), 1u);
    for (int w = 1; w <= 31; w += 3)
        for (int h = 1; h <= 31; h += 5)
            for (bool filled : {false, true}) {
                // w and h are distances between inclusive corners, so the box is w + 1 by h + 1
                // pixels. It is pushed against the right and top edges, and at 31 x 31 it covers
                // the whole canvas.
                const int x0 = 31 - w, y0 = 0, x1 = 31, y1 = h;
                Picture p = blank(0);
                // The bottom right corner is passed first, so the drawing has to cope with corners
                // in reverse order.
                design_draw_ellipse(p.data(), x1, y1, x0, y0, filled, 2);
                const auto painted = pixels_of(p, 2);
                // The starting values lie outside the canvas, so a picture with nothing painted
                // fails the four side checks instead of passing the empty loop.
                int left = 99, right = -1, top = 99, bottom = -1;
                for (auto [x, y] : painted) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    // Mirrored about the box centre on both axes.
                    EXPECT_TRUE(painted.count({x0 + x1 - x, y}) && painted.count({x, y0 + y1 - y}))
                        << w << "x" << h << " at " << x << "," << y;
                }
                // Symmetry alone would accept an ellipse that is too small; these checks make it
                // touch each side of its box.
                EXPECT_EQ(left, x0);
                EXPECT_EQ(right, x1);
                EXPECT_EQ(top, y0);
                EXPECT_EQ(bottom, y1);
            }
}

TEST(DesignCanvas, RectangleOutlineAndFill) {
    Picture p = blank(0);
    design_draw_rectangle(p.data(), 9, 8, 3, 2, false, 1);
    // Columns 3-9 and rows 2-8 make a 7 x 7 box: two full rows of 7 and two columns of 5 without
    // the corners, 24 in total.
    EXPECT_EQ(pixels_of(p, 1).size(), static_cast<size_t>(2 * 7 + 2 * 5));
    EXPECT_EQ(picture_pixel_get(p.data(), 3, 2), 1);
    EXPECT_EQ(picture_pixel_get(p.data(), 5, 5), 0);
    // Filling over the outline with the corners swapped must give exactly 7 x 7, so both forms
    // cover the same box.
    design_draw_rectangle(p.data(), 3, 2, 9, 8, true, 1);
    EXPECT_EQ(pixels_of(p, 1).size(), 49u);
}

TEST(DesignCanvas, FloodFillMatchesAPlainFill) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 400; trial++) {
        Picture p(kPictureBytes);
        // Between 10 and 79 percent of the pixels draw a random colour, which may again be 0. This
        // varies the canvases from open areas to tangled small regions.
        const int density = static_cast<int>(rng() % 70) + 10;
        const int colours = 2 + static_cast<int>(rng() % 3);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                picture_pixel_set(p.data(), x, y,
                                  static_cast<int>(rng() % 100) < density ? static_cast<int>(rng() % colours) : 0);
        const int sx = static_cast<int>(rng() % 32), sy = static_cast<int>(rng() % 32);
        // The colour may equal the one under the start point, so the trials can include fills that
        // must change nothing.
        const int colour = static_cast<int>(rng() % 16);
        // The copy has to be taken before either fill runs, so both start from the same canvas.
        Picture expected = p;
        reference_fill(expected, sx, sy, colour);
        design_flood_fill(p.data(), sx, sy, colour);
        ASSERT_EQ(p, expected) << "trial " << trial;
    }
}

TEST(DesignCanvas, FloodFillKeepsEverySpanWhenMoreThan256Wait) {
    // Found by searching for a canvas on which a ring of 256 spans, wrapping over the oldest, leaves
    // part of the region from (16, 16) unpainted.
    static const char* const kRows[32] = {
        ".###..##.#....#.#..###.#..#.#..#", "###..##.......#####.....#.#..#..", "##...#.###.##..##.#.....###...##",
        ".#.#.#..##.#.#...#.#.#.##.#..##.", "...............#.#..............", ".#.#.#.#.#.#.#...#...##.#.#.#.#.",
        "...............#.#.#............", ".#..#.#.#..#.##....#..#.#.#.#.#.", ".............#..#...#.#.#.#.....",
        ".#.#.#.#.#.#...#..#.#.........#.", ".............#.#.##...#.#.#.#.#.", ".#.#.#.#.#.#.##..#..............",
        "####...#....#....#.#.#.#.##.#.#.", "##.####..#..##..##..............", ".#.#.#.#.#.#.#..#..#...##.#.#.#.",
        "..............#.###..#..........", ".#.#.#.#...##.#..#...##.#.#.#.#.", ".........#..##..#..#.#..........",
        ".#.#.#..#....#.#..#....#.##.#.#.", "........#..#.#.#.#.#.#..........", "..#.#.#...##.#...#...#.#.#.#.#.#",
        "...........#...##...............", ".#.#.#.#.#.#..#...#.#.#...#.#.#.", "...........#.#..#...............",
        ".#.#..#.##.#...#..#.#.#.#.#.#.#.", ".........#...##.................", ".#.#.#.#........#.#.#.#.#.#.#.#.",
        "..........#.#...................", ".#.#.#.#.#....#.#.#.#.#..##..#..", ".#..##..#.#.##..#.#.###...##.##.",
        "##..##.##.##...##...###....##...", "#.###...#####.#...#....###.#.#.#",
    };
    Picture p(kPictureBytes);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) picture_pixel_set(p.data(), x, y, kRows[y][x] == '#' ? 1 : 0);
    // The start pixel (16, 16) is a dot, so the region is made of 0 pixels bounded by the 1
    // pixels.
    Picture expected = p;
    reference_fill(expected, 16, 16, 2);
    // The returned count must pass 256, or this canvas would no longer put the case in the test's
    // name to the proof.
    EXPECT_GT(design_flood_fill(p.data(), 16, 16, 2), 256);
    EXPECT_EQ(p, expected);
    // Colour 2 does not occur in the rows above, so this counts just the filled region and shows
    // that it is a large one.
    EXPECT_GT(pixels_of(p, 2).size(), 400u);
}

TEST(DesignCanvas, FloodFillWithTheSameColourChangesNothing) {
    Picture p = blank(0);
    design_fill_pattern(p.data(), 3, 7);
    const Picture before = p;
    // (0, 0) lies on a grid line and already has colour 7, while (31, 31) lies in a gap and has 0;
    // both fills ask for the colour that is already there.
    design_flood_fill(p.data(), 0, 0, 7);
    EXPECT_EQ(p, before);
    design_flood_fill(p.data(), 31, 31, 0);
    EXPECT_EQ(p, before);
    // An island of the grid: columns and rows 4-7.
    design_flood_fill(p.data(), 5, 5, 9);
    // The grid lines of colour 7 close the island off, so only its 4 x 4 pixels change and the
    // other gaps stay 0.
    EXPECT_EQ(pixels_of(p, 9).size(), 16u);
    EXPECT_EQ(picture_pixel_get(p.data(), 4, 4), 9);
    EXPECT_EQ(picture_pixel_get(p.data(), 8, 4), 7);
    // An empty canvas is a single region, and the fill must reach all 32 x 32 pixels of it.
    Picture whole = blank(0);
    EXPECT_GE(design_flood_fill(whole.data(), 5, 5, 9), 1);
    EXPECT_EQ(pixels_of(whole, 9).size(), 1024u);
}

TEST(OriginalDesign, PalettesSwapAndImage) {
    for (int n = 0; n < 16; n++) EXPECT_EQ(design_palette(n)[0], 0xA94A) << n;
    // Palette numbers wrap at 16, so 17 gives the same table as 1.
    EXPECT_EQ(design_palette(17), design_palette(1));
    EXPECT_EQ(design_palette(1)[1], 0xFE31);
    EXPECT_EQ(design_palette(14)[15], 0x8842);
    EXPECT_EQ(design_palette(11)[15], 0xA40B);
    original_design a{}, b{};
    // Different fill bytes show which record a field came from; checking the last image byte as
    // well as the name and palette shows that the swap covers more than the picture.
    std::memset(&a, 0x11, sizeof a);
    std::memset(&b, 0x22, sizeof b);
    design_swap_records(&a, &b);
    EXPECT_EQ(a.image[511], 0x22);
    EXPECT_EQ(a.name[0], 0x22);
    EXPECT_EQ(b.palette, 0x11);
    // Swapping a record with itself must leave it intact; an exchange by exclusive or in place
    // would zero it.
    design_swap_records(&a, &a);
    EXPECT_EQ(a.header_rest[0], 0x22);
    uint8_t picture[512];
    std::memset(picture, 0x5C, sizeof picture);
    // A null picture leaves the image as it was. A real one replaces its 512 bytes but not the
    // palette, which still holds the 0x22 received in the swap.
    design_set_texture(&a, nullptr);
    EXPECT_EQ(a.image[0], 0x22);
    design_set_texture(&a, picture);
    EXPECT_EQ(a.image[0], 0x5C);
    EXPECT_EQ(a.image[511], 0x5C);
    EXPECT_EQ(a.palette, 0x22);
}

} // namespace
