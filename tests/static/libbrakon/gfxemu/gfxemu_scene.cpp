/*
 * Builds a frame's command lists once, in the constructor, and keeps them so that a test can run
 * the whole frame or either half. The master list calls the fills, then the mesh setup, which
 * calls the triangle list. Calls take the address of a list's data, so a list must be complete
 * before its caller is built.
 */
#include "gfxemu_scene.h"

#include "gfxemu_builders.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace orv::test::gfxemu_scene {

using namespace orv::test::gfxemu;

namespace {

GfxCommand fill_color(uint16_t c) { return cmd(0xF7, 0, uint32_t(c) << 16 | c); }
// Corners are in 10.2 fixed point with x twelve bits above y: right 200 becomes 800 << 12.
GfxCommand fill_rect(const Rect& r) { return cmd(0xF6, r.right << 14 | r.bottom << 2, r.left << 14 | r.top << 2); }

} // namespace

Scene::Scene(bool cached) {
    // Orthographic: n = -10, f = 10 (row-vector a = -0.1, b = 0); x and y pass unchanged.
    projection_ = q64({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f, 0}, {0, 0, 0, 1}}});
    // Vertices are console pixels of a 640 x 480 frame: x / 320 - 1, 1 - y / 240.
    modelview_ = q64({{{1.0f / 320, 0, 0, 0}, {0, -1.0f / 240, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}}});
    // The last vertex (i = 6, j = 4) lands on (620, 460) with colour (240, 240, 200).
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i)
            mesh_[j * kColumns + i] =
                vertex(int16_t(340 + 280 * i / (kColumns - 1)), int16_t(260 + 200 * j / (kRows - 1)), 0, false,
                       {uint8_t(40 * i), uint8_t(60 * j), 200, 255});
    for (int j = 0; j + 1 < kRows; ++j)
        for (int i = 0; i + 1 < kColumns; ++i) {
            // The first quad has a = 0, b = 1, c = 7, d = 8: triangles 0-1-8 and 0-8-7.
            const int a = j * kColumns + i, b = a + 1, c = a + kColumns, d = c + 1;
            corners_.insert(corners_.end(), {a, b, d, a, d, c});
        }
    mesh_list_ = triangle_run(corners_, true);
    mesh_list_.push_back(end_dl());

    const uint32_t fill_cycle = 3u << 20;
    fills_ = {
        cmd(0xEF, fill_cycle, 0), fill_color(kBackground.color5551), fill_rect(kBackground), fill_color(kRed.color5551),
        fill_rect(kRed),          fill_color(kBlue.color5551),       fill_rect(kBlue),       end_dl(),
    };
    mesh_setup_ = {
        cmd(0xEF, 0, 0), // one cycle
        // Shade only: (0 - 0) x 0 + shade for colour and alpha in both cycles.
        cmd(0xFC, 0xFFFFFF, 0xFFFE793C),
        matrix(&projection_, 4 | 2 | 1),
        matrix(&modelview_, 2 | 1),
        geometry(0xFFFFFF, cached ? 0 : G_TEXTURE_GEN),
        vertices(mesh_, kColumns * kRows, 0),
        display_list(0, mesh_list_.data()),
        end_dl(),
    };
    master_ = {display_list(0, fills_.data()), display_list(0, mesh_setup_.data()), end_dl()};
}

} // namespace orv::test::gfxemu_scene
