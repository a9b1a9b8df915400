// Debug shapes: queued from the opaque list's tail, newest first, and drawn into the translucent
// list as coloured, camera-facing textured models.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/debug_registers.h"
#include "game/m_balloon.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Each test queues shapes on the debug display list and reads back either the queued records or
// the commands that drawing leaves in the translucent list. The queue and the model and texture
// tables are globals shared by the tests, so set-up starts from a reset core and tear-down empties
// them again.
class DebugShapes : public testing::Test {
protected:
    void SetUp() override { reset_game_core(); }
    void TearDown() override {
        debug_display_clear();
        // The tables outlive the fixture while model0, model1 and texels die with it, so an entry
        // left set would dangle in a later test.
        for (int k = 0; k < kDebugShapeKinds; ++k) {
            debug_shape_models[k] = nullptr;
            debug_shape_textures[k] = {};
        }
        reset_game_core();
    }
    FakeNeighbours fakes;
    // Each model is one distinctive command and its end.
    GfxCommand model0[2] = {{0xE3000A01u, 0x00000000u, 0}, {kGfxEndList, 0, 0}};
    GfxCommand model1[2] = {{0xE3000A01u, 0x11111111u, 0}, {kGfxEndList, 0, 0}};
    alignas(8) uint16_t texels[16 * 16] = {};
};

// Points are row vectors: row 3 of the matrix holds the move, so (0, 0, 0) comes out as
// m[3][0..2].
Vec3f transform(const Matrix4f& m, float x, float y, float z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

TEST_F(DebugShapes, QueuedShapesComeFromTheOpaqueTailNewestFirst) {
    PlayShell shell;
    GraphContext* g = graph_context();
    TwoEndArena* opaque = graph_list(g, kListOpaque);
    // Tail records stay 16-byte aligned: the first one ends at the tail aligned down to 16.
    uint8_t* const tail = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(opaque->tail) & ~uintptr_t{15});
    DebugShape* a = debug_display_add(1, 2, 3, 1, 1, 1, 0, 0, 0, 10, 20, 30, 40, 0, g);
    DebugShape* b = debug_display_add(4, 5, 6, 1, 1, 1, 0, 0, 0, 50, 60, 70, 80, 1, g);
    // A record takes 48 bytes and each add lowers the tail, so the second record starts 96 bytes
    // below the aligned tail taken before the first add.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a), tail - 48);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b), tail - 96);
    EXPECT_EQ(debug_display_list(), b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->position[2], 3.0f);
    EXPECT_EQ(b->rgba[3], 80);
    debug_display_clear();
    EXPECT_EQ(debug_display_list(), nullptr);
}

// The position comes from the player and the direction from the balloon: 30 units back along the
// heading and 60 up turn (100, 10, 200) into (70, 70, 200).
TEST_F(DebugShapes, TheBalloonMarkerStandsBehindThePlayerAgainstTheBalloonsHeading) {
    PlayShell shell;
    GraphContext* g = graph_context();
    Actor balloon{}, player{};
    balloon.world.angle.y = 0x4000; // flying toward +x
    player.world.pos = {100.0f, 10.0f, 200.0f};
    struct Case {
        int32_t level, flag;
        bool added;
    };
    // Both values must be nonzero for a marker; a level of 2 works like 1.
    const Case cases[] = {{0, 1, false}, {1, 0, false}, {1, 1, true}, {2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.flag);
        // The queue would otherwise keep the previous case's marker, and the check that its head
        // is this case's result, null included, would fail.
        debug_display_clear();
        zazivuve_flag = c.level;
        balloon_marker_flag = c.flag;
        const DebugShape* shape = balloon_marker_add(&balloon, &player, g);
        EXPECT_EQ(shape != nullptr, c.added);
        EXPECT_EQ(debug_display_list(), shape);
        if (shape == nullptr) continue;
        EXPECT_NEAR(shape->position[0], 70.0f, 1e-3);
        EXPECT_NEAR(shape->position[1], 70.0f, 1e-3);
        EXPECT_NEAR(shape->position[2], 200.0f, 1e-3);
        // Half a turn from the balloon's heading: 0x4000 + 0x8000 = 0xC000. The field is signed,
        // so the cast makes the expected value -16384 instead of 49152.
        EXPECT_EQ(shape->angles[1], static_cast<int16_t>(0xC000));
        EXPECT_EQ(shape->angles[0], 0);
        EXPECT_EQ(shape->angles[2], 0);
        EXPECT_EQ(shape->scale[0], 1.0f);
        EXPECT_EQ(shape->scale[2], 1.0f);
        EXPECT_EQ(shape->rgba[0], 250);
        EXPECT_EQ(shape->rgba[1], 100);
        EXPECT_EQ(shape->rgba[2], 120);
        EXPECT_EQ(shape->rgba[3], 128);
        EXPECT_EQ(shape->shape_kind, 4);
    }
    debug_display_clear();
    zazivuve_flag = 0;
    balloon_marker_flag = 0;
}

// Commands are compared in full except where a word holds an address; those addresses are followed
// separately, down to the matrix contents.
TEST_F(DebugShapes, EachShapeIsColourMatrixTextureAndItsKindsModel) {
    PlayShell shell;
    PlayState* play = shell.play();
    GraphContext* g = graph_context();
    debug_shape_models[0] = model0;
    debug_shape_models[1] = model1;
    debug_shape_textures[0] = {texels, 16, 16}; // kind 1 has no texture loaded
    // A billboard that turns x into z and z into -x.
    play->billboard = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}};

    debug_display_add(10, 20, 30, 1, 2, 3, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, g);
    debug_display_add(0, 0, 0, 1, 1, 1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1, g);
    debug_display_add(0, 0, 0, 1, 1, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, g); // no such kind
    TwoEndArena* translucent = graph_list(g, kListTranslucent);
    // Taken before drawing, so that the walk begins at the first command the shapes add.
    auto* start = gfx_list_cursor(translucent);
    uint8_t* const opaque_head = graph_list(g, kListOpaque)->head;
    debug_display_draw(play);
    // Drawing does not end the list itself, and the walk needs an end command to stop at.
    gfx_list_append(translucent, kGfxEndList, 0, nullptr);
    EXPECT_EQ(graph_list(g, kListOpaque)->head, opaque_head); // nothing goes into the opaque list

    // The walk steps into called models, so each call is followed by the model's own command and
    // end. The last end is the one appended above.
    const std::vector<GfxCommand> cmds = walk_gfx(start);
    // Newest first: kind 1 without a texture, then kind 0 with its 16-bit load; kind 7 is skipped.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0xFA000000u, 0xAABBCCDDu}, {0xDA380003u, 0},  {kGfxCallList, 0}, {0xE3000A01u, 0x11111111u}, {kGfxEndList, 0},
        {0xFA000000u, 0x11223344u}, {0xDA380003u, 0},  {0xFD100000u, 0},  {0xF5100000u, 0x07000000u}, {0xE6000000u, 0},
        {0xF3000000u, 0x070FF200u},                   // 256 texels, 512 steps per 8-byte row word
        {kGfxPipeSync, 0},          {0xF5100800u, 0}, // a row of 32 bytes is 4 words
        {0xF2000000u, 0x0003C03Cu}, {kGfxCallList, 0}, {0xE3000A01u, 0},  {kGfxEndList, 0},           {kGfxEndList, 0},
    };
    // A hard stop, because the loop and the fixed indices below would read past the end of a
    // shorter list.
    ASSERT_EQ(cmds.size(), expected.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i].w0, expected[i].first) << i;
        // The second word of these three commands comes from a run-time address, so only the first
        // word can be compared here.
        const bool pointer =
            expected[i].first == 0xDA380003u || expected[i].first == kGfxCallList || expected[i].first == 0xFD100000u;
        if (!pointer) {
            EXPECT_EQ(cmds[i].w1, expected[i].second) << i;
        }
    }
    // Index 7 is the texture load of kind 0; 2 and 14 are the model calls of kind 1 and kind 0.
    EXPECT_EQ(cmds[7].ptr, reinterpret_cast<uintptr_t>(texels));
    EXPECT_EQ(cmds[2].ptr, reinterpret_cast<uintptr_t>(model1));
    EXPECT_EQ(cmds[14].ptr, reinterpret_cast<uintptr_t>(model0));

    // Kind 0's matrix: the billboard turns the shape, then the scale (1, 2, 3), then the move.
    Matrix4f m;
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[6].ptr), &m);
    const struct {
        Vec3f in, out;
    } points[] = {{{1, 0, 0}, {10, 20, 33}}, {{0, 1, 0}, {10, 22, 30}}, {{0, 0, 1}, {9, 20, 30}}};
    // Traced for (1, 0, 0): the billboard gives (0, 0, 1), the scale (0, 0, 3), the move (10, 20,
    // 33). Scaling before the turn would use the x factor 1 and give z = 31.
    for (const auto& p : points) {
        const Vec3f got = transform(m, p.in.x, p.in.y, p.in.z);
        EXPECT_NEAR(got.x, p.out.x, 1e-3f);
        EXPECT_NEAR(got.y, p.out.y, 1e-3f);
        EXPECT_NEAR(got.z, p.out.z, 1e-3f);
    }
}

// Relies on the model table being null, as tear-down leaves it. An unchanged head shows that not
// even the colour or matrix command is written.
TEST_F(DebugShapes, KindsWithoutAModelDrawNothing) {
    PlayShell shell;
    GraphContext* g = graph_context();
    debug_display_add(0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 3, 4, 0, g);
    uint8_t* const head = graph_list(g, kListTranslucent)->head;
    debug_display_draw(shell.play());
    EXPECT_EQ(graph_list(g, kListTranslucent)->head, head);
}

// Each model spans two commands of one record, so kind 1 starts at element 2. Its texture entry is
// null with size 0 x 0.
TEST_F(DebugShapes, TheDataFileGivesTheShapesTheirModelsAndTexture) {
    // Kind 0: a model and a 16 x 16 texture; kind 1: a model without a texture.
    std::string text = "orvelan-game-data 1\n"
                       "record shape_models GfxCommand 4\n"
                       "  0xE3000A01 0x5EED0 -  0xDF000000 0 -\n"
                       "  0xE3000A01 0x5EED1 -  0xDF000000 0 -\n"
                       "end\n"
                       "record shape_texels u16 256\n";
    // The record declares 256 values, so exactly that many must follow.
    for (int i = 0; i < 256; i++) text += " 0";
    text += "\nend\n";
    text += "table debug_shape_models\n  @shape_models[0] @shape_models[2]\nend\n"
            "table debug_shape_textures\n  @shape_texels 16 16  - 0 0\nend\n";
    GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    PlayShell shell;
    GraphContext* g = graph_context();
    debug_display_add(0, 0, 0, 1, 1, 1, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, g);
    debug_display_add(0, 0, 0, 1, 1, 1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1, g);
    TwoEndArena* translucent = graph_list(g, kListTranslucent);
    auto* start = gfx_list_cursor(translucent);
    debug_display_draw(shell.play());
    gfx_list_append(translucent, kGfxEndList, 0, nullptr);
    std::vector<uint32_t> models;
    int texture_loads = 0;
    for (const GfxCommand& c : walk_gfx(start)) {
        // This command occurs only inside the models, so its second word tells which model was
        // called and in what order.
        if (c.w0 == 0xE3000A01u) models.push_back(c.w1);
        if (c.w0 == 0xFD100000u) texture_loads++;
    }
    EXPECT_EQ(models, (std::vector<uint32_t>{0x5EED1, 0x5EED0})); // newest first
    // Two shapes are drawn but only kind 0 has a texture, hence a single load.
    EXPECT_EQ(texture_loads, 1);
}

} // namespace
