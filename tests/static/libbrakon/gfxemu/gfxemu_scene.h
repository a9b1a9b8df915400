// One synthetic frame for the interpreter: an orthographic camera, fill rectangles in fill cycle,
// and a vertex-coloured mesh drawn as a 7-bit triangle run inside a called list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

namespace orv::test::gfxemu_scene {

// Console pixels of the fill rectangles and their colours (5-5-5-1, as the fill colour word).
struct Rect {
    uint32_t left, top, right, bottom;
    uint16_t color5551;
};
// The rectangle commands map 0-640 and 0-480 onto clip space (x 0.003125 - 1, y -0.004166667 + 1).
inline constexpr Rect kBackground{0, 0, 639, 479, 0x0001}; // black, the whole frame
inline constexpr Rect kRed{40, 40, 200, 160, 0xF801};
inline constexpr Rect kBlue{240, 60, 400, 240, 0x003F};

class Scene {
public:
    // `cached` leaves the mesh's run to the triangle-batch cache; without it texture generation
    // is on around the mesh, so the cache declines and the same triangles are drawn directly.
    explicit Scene(bool cached);
    // Calls the fill list, then the mesh list.
    const GfxCommand* master() const { return master_.data(); }
    // The fill rectangles alone, and the camera and mesh alone.
    const GfxCommand* fills() const { return fills_.data(); }
    const GfxCommand* mesh() const { return mesh_setup_.data(); }
    size_t mesh_corner_count() const { return corners_.size(); }
    // The mesh's grid: a 6 x 4 quad grid over console x 340-620, y 260-460 (clip space via the
    // modelview scale); vertex (i, j) has colour (40 i, 60 j, 200, 255).
    static constexpr int kColumns = 7, kRows = 5;

private:
    Q64Mtx projection_, modelview_;
    GfxVertex mesh_[kColumns * kRows];
    std::vector<int> corners_;
    std::vector<GfxCommand> mesh_list_, fills_, mesh_setup_, master_;
};

} // namespace orv::test::gfxemu_scene
