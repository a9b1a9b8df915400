// The moving test block swings along x once every 180 frames and turns about y in about 1,394,
// carrying its moving collision; the empty objects never move or draw.
#include "support/game/effect_harness.h"

#include "actor/prop/ac_test_block.h"
#include "assets/asset_read.h"
#include "assets/program_images.h"
#include "fixtures/game_disc.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST(TestBlock, SwingsEvery180FramesAndTurnsIn1394) {
    PlayShell shell;
    CollisionField field{2, 2};
    {
        LoneActor actor(shell.play(), test_block_profile, {400.0f, 0.0f, 300.0f});
        auto* b = actor.as<TestBlock>();
        EXPECT_GE(b->slot, 0) << "its moving collision";
        EXPECT_EQ(actor.get()->shape_angle.y, 10922);
        actor.move(45); // phase 88 before the last step: near the far end of the swing
        EXPECT_NEAR(actor.get()->world.pos.x, 400.0f + 60.0f * std::sin(88.0f * 0.017453292f), 1e-3f);
        actor.move(135);
        EXPECT_FLOAT_EQ(b->phase, 360.0f);
        actor.move(1);
        EXPECT_NEAR(actor.get()->world.pos.x, 400.0f, 1e-3f) << "a whole swing after 180 frames";
        EXPECT_FLOAT_EQ(b->phase, 2.0f);
        // 47 a frame: a whole turn in 65536 / 47, about 1,394 frames.
        EXPECT_EQ(static_cast<uint16_t>(actor.get()->shape_angle.y - 10922), 181 * 47);
        shell.new_frame();
        actor.draw();
        const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        const std::vector<GfxCommand> opaque(reinterpret_cast<const GfxCommand*>(a->base),
                                             reinterpret_cast<const GfxCommand*>(a->head));
        EXPECT_EQ(calls_of(opaque, test_block_list), 1);
        EXPECT_EQ(test_block_list[0].w1, 0xFFFF00FFu) << "yellow";
    }
}

TEST(TestBlock, EmptyObjectsNeverMoveOrDraw) {
    PlayShell shell;
    const int16_t ids[5] = {3, 14, 15, 16, 18};
    for (int i = 0; i < 5; i++) {
        const ActorProfile& p = empty_object_profiles[i];
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.id, ids[i]);
        LoneActor actor(shell.play(), p, {10.0f, 20.0f, 30.0f});
        actor.move(5);
        shell.new_frame();
        actor.draw();
        EXPECT_FLOAT_EQ(actor.get()->world.pos.x, 10.0f);
        const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        EXPECT_EQ(a->head, a->base);
    }
}

// The asset pass's step copies the eight box vertices, 128 bytes at 3,230,192 of the module
// image, converted from big-endian; a module too short for them is a missing asset and leaves the
// vertices as they were.
TEST(TestBlock, AssetStepReadsTheBoxFromTheModuleImage) {
    namespace fx = orv::fixtures;
    fx::Bytes module = fx::game_module();
    ASSERT_GE(module.size(), 3230192u + 128u);
    const ProgramImage saved = g_rel_image;
    g_rel_image = {module.data(), static_cast<uint32_t>(module.size()), PROGRAM_IMAGE_NONE};
    std::memset(test_block_vertices, 0x5A, sizeof test_block_vertices);
    asset_reset_missing_count();
    mbg_load_assets();
    EXPECT_EQ(asset_missing_count(), 0u);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const GfxVertex& v = test_block_vertices[i];
        EXPECT_EQ(v.x, (i & 1) != 0 ? fx::kGameTestBlockSide : 0);
        EXPECT_EQ(v.y, (i & 2) != 0 ? fx::kGameTestBlockSide : 0);
        EXPECT_EQ(v.z, (i & 4) != 0 ? fx::kGameTestBlockSide : 0);
        EXPECT_EQ(v.color[0], 0xFF);
        EXPECT_EQ(v.color[3], 0xFF);
    }
    g_rel_image.size = 3230192 + 127;
    std::memset(test_block_vertices, 0x5A, sizeof test_block_vertices);
    mbg_load_assets();
    EXPECT_EQ(asset_missing_count(), 1u);
    EXPECT_EQ(test_block_vertices[0].x, 0x5A5A) << "nothing copied";
    g_rel_image = saved;
    asset_reset_missing_count();
    std::memset(test_block_vertices, 0, sizeof test_block_vertices);
}

} // namespace
