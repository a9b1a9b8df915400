// A block of the field item layer drawn through the display-list interpreter on lavapipe: two
// kinds with flat one-colour models, seen from above, land on their units and nowhere else.
#include "gfxemu_image.h"
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "game/graph.h"
#include "static/gamemath/matrix.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "support/game/field_item_harness.h"

#include <gtest/gtest.h>

#include <array>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_image::draw_list;

namespace {

// A flat square of half size 15 world units (model units x 0.01) on the ground plane, in one colour.
class FlatModel {
public:
    explicit FlatModel(uint32_t rgba) {
        const int16_t corners[4][2] = {{-1500, -1500}, {1500, -1500}, {1500, 1500}, {-1500, 1500}};
        for (int i = 0; i < 4; i++) {
            vertices_[i] = {};
            vertices_[i].x = corners[i][0];
            vertices_[i].z = corners[i][1];
            for (uint8_t& c : vertices_[i].color) c = 255;
        }
        // Colour and alpha from the primitive colour; no lighting, no face culling.
        material_ = {{
            gfx_command(kGfxPipeSync, 0, nullptr),
            gfx_command(0xD9000000u | (~0x00020600u & 0xFFFFFFu), 0, nullptr),
            gfx_command(0xEF082C10u, 0x005049D8u, nullptr),
            gfx_command(0xFCFFFFFFu, 0xFFFDF6FBu, nullptr),
            gfx_command(kGfxPrimColour, rgba, nullptr),
            gfx_command(kGfxEndList, 0, nullptr),
        }};
        geometry_ = {{
            gfx_command(0x01000000u | 4u << 12 | 4u << 1, 0, vertices_.data()),
            gfx_command(0x06000000u | 0u << 17 | 1u << 9 | 2u << 1, 0u << 17 | 2u << 9 | 3u << 1, nullptr),
            gfx_command(kGfxEndList, 0, nullptr),
        }};
        // List 0 is the material, every other index the geometry (whatever the unit's variant).
        segments_.fill(geometry_.data());
        segments_[0] = material_.data();
        part_ = {FIELD_ITEM_PART_BODY, 0, 1};
        parts_[0] = &part_;
        model_ = {segments_.data(), 1, parts_.data(), 0, nullptr, 0.0f, nullptr, nullptr};
    }
    const field_item_model* model() const { return &model_; }

private:
    std::array<GfxVertex, 4> vertices_{};
    std::array<GfxCommand, 6> material_{};
    std::array<GfxCommand, 3> geometry_{};
    std::array<const GfxCommand*, 16> segments_{};
    field_item_model_part part_{};
    std::array<const field_item_model_part*, 1> parts_{};
    field_item_model model_{};
};

class FieldItemImage : public HeadlessVulkanTest {
protected:
    FieldItemImage() : HeadlessVulkanTest("field-item-image") {}
};

TEST_F(FieldItemImage, ItemsOfABlockLandOnTheirUnits) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    orv::game_test::FakeNeighbours fakes;
    orv::game_test::FieldItemShell items(fakes);
    orv::game_test::CollisionField& f = items.field();
    // Block (1, 1): a stone (kind 16) at unit (4, 5), a flower (kind 34) at unit (10, 8).
    f.item(16 + 4, 16 + 5, 0x06A);
    f.item(16 + 10, 16 + 8, 0x845);
    items.construct();
    items.move();
    const FlatModel stone(0xE02828FFu), flower(0x28E028FFu);
    field_item_draw_kind* kinds = items.data().draw_kinds;
    kinds[16].model = stone.model();
    kinds[34].model = flower.model();
    // The field's palettes (16 colours each) are loaded ahead of the items.
    alignas(32) static uint8_t palette[kFieldItemPalettes][32] = {};
    for (int i = 0; i < kFieldItemPalettes; i++) items.data().palettes[i] = palette[i];
    items.draw();
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);

    // Seen from above the block's centre (960, 960), one world unit a pixel of the 640 x 480
    // frame: world x to the right, world z downwards; the frame's centre is (320, 240).
    Q64Mtx projection, view;
    fmtx_ortho(&projection, -320.0f, 320.0f, -240.0f, 240.0f, 10.0f, 2000.0f, 1.0f);
    fmtx_look_at(&view, 960.0f, 500.0f, 960.0f, 960.0f, 0.0f, 960.0f, 0.0f, 0.0f, -1.0f);
    const GfxCommand master[] = {
        gfx_command(0xDA380007u, 0, &projection),
        gfx_command(0xDA380005u, 0, &view),
        gfx_command(kGfxCallList, 0, opaque->base),
        gfx_command(kGfxEndList, 0, nullptr),
    };
    gfxemu_clear_texture_cache();
    const Image image = draw_list(master);
    ASSERT_GT(image.width, 0u);
    // Unit (ux, uz) of block (1, 1) has its centre at world (660 + 40 ux, 660 + 40 uz): the stone
    // at (820, 860) is pixel (180, 140), the flower at (1060, 980) pixel (420, 260); each 30 wide.
    const Rgb background = image.at(320, 420);
    EXPECT_TRUE(near(image.at(180, 140), {0xE0, 0x28, 0x28}, 8)) << "stone " << to_string(image.at(180, 140));
    EXPECT_TRUE(near(image.at(170, 130), {0xE0, 0x28, 0x28}, 8)) << "stone " << to_string(image.at(170, 130));
    EXPECT_TRUE(near(image.at(420, 260), {0x28, 0xE0, 0x28}, 8)) << "flower " << to_string(image.at(420, 260));
    EXPECT_TRUE(near(image.at(430, 270), {0x28, 0xE0, 0x28}, 8)) << "flower " << to_string(image.at(430, 270));
    // Just outside each square, and between them: nothing drawn.
    for (const auto& [x, y] : {std::pair{200, 140}, std::pair{180, 160}, std::pair{440, 260}, std::pair{300, 200}})
        EXPECT_TRUE(near(image.at(x, y), background, 4)) << x << ", " << y << ": " << to_string(image.at(x, y));
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
