// The design mural: designs 0-15 loaded into the tiles at construction, the register reload and its
// gates, the wall drawn from the top row at height 140 down, 24 units between tiles.
#include <gtest/gtest.h>

#include "actor/museum/design_mural.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <vector>

namespace {
using namespace orv::game_test;

// Builds a mural from 256 recognisable textures and follows its tiles through construction, the
// per-frame move and the draw. Construction fills the 16 tiles, the move sets the height and may
// reload one tile as three debug registers ask, and the draw emits four commands a tile. The
// registers are global, so they are zeroed before and after each test. The tests compare one byte
// of a tile to learn which design it holds.
constexpr int kPatternTextures = 22; // the stock designs' texture resource

class Mural : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayShell shell;
    // The mural lives in zeroed raw bytes owned by this vector, so the vector must not be resized
    // while the pointer below is in use.
    std::vector<uint8_t> instance = std::vector<uint8_t>(kDesignMuralInstanceBytes, 0);
    DesignMural* mural = reinterpret_cast<DesignMural*>(instance.data());

    void SetUp() override {
        // Stock design d's texture is 512 bytes of d.
        std::vector<uint8_t>& textures = fakes.data_resources[kPatternTextures];
        // All 256 designs are given data, not just the 16 shown at first, because the reload test
        // names designs up to 255.
        textures.resize(256 * kMuralTextureBytes);
        for (int d = 0; d < 256; d++)
            std::fill(textures.begin() + d * kMuralTextureBytes, textures.begin() + (d + 1) * kMuralTextureBytes,
                      static_cast<uint8_t>(d));
        // The registers may already exist from an earlier test, so they are created once and then
        // only reset.
        if (debug_registers == nullptr) debug_registers_create();
        set_registers(0, 0, 0);
        mural->actor.world.pos = {100.0f, 300.0f, 50.0f};
        design_mural_ct(&mural->actor, shell.play());
    }
    void TearDown() override { set_registers(0, 0, 0); }
    static void set_registers(int mode, int tile, int design) {
        debug_reg(36, 10) = static_cast<int16_t>(mode);
        debug_reg(36, 11) = static_cast<int16_t>(tile);
        debug_reg(36, 12) = static_cast<int16_t>(design);
    }
    // One byte is enough to name the design, since a stock texture repeats its own number
    // throughout.
    uint8_t shown(int tile) const { return mural->tiles[tile].texture[0]; }
};

TEST_F(Mural, EachTileShowsItsDesign) {
    for (int j = 0; j < kMuralTiles; j++) {
        SCOPED_TRACE(j);
        EXPECT_EQ(mural->tiles[j].texture, design_mural_textures[j]);
        EXPECT_EQ(mural->tiles[j].palette, design_mural_palettes[j]);
        EXPECT_EQ(shown(j), j);
        // The last byte shows that the copy reached the end of the 512 bytes.
        EXPECT_EQ(mural->tiles[j].texture[kMuralTextureBytes - 1], j);
        EXPECT_EQ(mural->tiles[j].mode, 0);
    }
}

TEST_F(Mural, TheRegisterReloadAndItsGates) {
    struct Case {
        const char* name;
        int mode, tile, design;
        bool loads;
    } cases[] = {
        {"design 200 into tile 5", 1, 5, 200, true},
        {"the last tile, the last design", 0, 15, 254, true},
        {"design 255", 1, 5, 255, false},
        {"tile 16", 1, 16, 3, false},
        // 0xFFFF read unsigned is far above 15.
        {"tile -1", 1, -1, 3, false},
        {"mode 2", 2, 5, 3, false},
    };
    // A refused case must leave all 16 tiles alone, and an accepted one must change only its own.
    // The accepted cases cover modes 0 and 1 and both design 200 and design 254; tile 15 is the
    // highest tile taken.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Constructing again puts designs 0-15 back, so no case sees the tile loaded by the one
        // before.
        design_mural_ct(&mural->actor, shell.play());
        set_registers(k.mode, k.tile, k.design);
        design_mural_move(&mural->actor, shell.play());
        if (k.loads) {
            EXPECT_EQ(shown(k.tile), k.design);
            EXPECT_EQ(mural->tiles[k.tile].mode, k.mode);
        }
        for (int j = 0; j < kMuralTiles; j++)
            if (!k.loads || j != k.tile) EXPECT_EQ(shown(j), j) << j;
    }
    // All registers 0: design 0 into tile 0 every frame.
    set_registers(0, 0, 0);
    // 77 differs from design 0, so finding 0 afterwards proves that the move loaded the tile
    // again.
    mural->tiles[0].texture[0] = 77;
    design_mural_move(&mural->actor, shell.play());
    EXPECT_EQ(shown(0), 0);
}

TEST_F(Mural, TheTopRowIsDrawnAt140) {
    // Construction left the mural at height 300; the move brings it to 140 and must run before the
    // matrices are checked.
    design_mural_move(&mural->actor, shell.play());
    EXPECT_FLOAT_EQ(mural->actor.world.pos.y, 140.0f);
    struct Case {
        int tile;
        Vec3f corner; // local (100, 100, 0) after the 0.01 scale
    } cases[] = {{0, {101, 141, 50}}, {3, {173, 141, 50}}, {4, {101, 117, 50}}, {15, {173, 69, 50}}};
    // Tiles run four to a row. Tile 15 is in column 3 of row 3, so its corner is at x 100 + 3 x 24
    // + 1 = 173 and y 140 - 3 x 24 + 1 = 69.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        mtxstk_push();
        design_mural_tile_matrix(mural, c.tile);
        const Vec3f local{100, 100, 0};
        Vec3f w{};
        mtxstk_transform_point(&local, &w);
        mtxstk_pop();
        EXPECT_NEAR(w.x, c.corner.x, 1e-3f);
        EXPECT_NEAR(w.y, c.corner.y, 1e-3f);
        EXPECT_NEAR(w.z, c.corner.z, 1e-3f);
    }
    // Per tile in order: palette to segment 8, texture to segment 9, the matrix, the tile list.
    const GfxCommand tile_list[1] = {{kGfxEndList, 0, 0}};
    design_mural_tile_list = tile_list;
    shell.new_frame();
    design_mural_draw(&mural->actor, shell.play());
    design_mural_tile_list = nullptr;
    TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
    std::vector<const GfxCommand*> words;
    for (auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); c++)
        words.push_back(c);
    ASSERT_GE(words.size(), 64u);
    // Sixteen tiles of four commands make the last 64; anything the draw sets up first lies before
    // them and is not compared.
    const size_t first = words.size() - 64;
    for (int j = 0; j < kMuralTiles; j++) {
        SCOPED_TRACE(j);
        const GfxCommand* const* w = &words[first + 4 * j];
        // The low byte is the segment number times 4: 0x20 for segment 8 and 0x24 for segment 9.
        EXPECT_EQ(w[0]->w0, 0xDB060020u);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(w[0]->ptr), design_mural_palettes[j]);
        EXPECT_EQ(w[1]->w0, 0xDB060024u);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(w[1]->ptr), design_mural_textures[j]);
        EXPECT_EQ(w[2]->w0, kGfxLoadModelMatrix);
        EXPECT_EQ(w[3]->w0, kGfxCallList);
        EXPECT_EQ(reinterpret_cast<const GfxCommand*>(w[3]->ptr), tile_list);
    }
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(Mural, EveryTileDrawsTheDataFilesList) {
    GameDataFile data(data_list("tile", 0xA00) + "table design_mural_tile_list\n  @tile\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    design_mural_move(&mural->actor, shell.play());
    shell.new_frame();
    design_mural_draw(&mural->actor, shell.play());
    const TwoEndArena* opaque = graph_list(shell.play()->state.graph, kListOpaque);
    // One marker per tile is expected, so a tile that skipped the list or called it twice would
    // change the count.
    EXPECT_EQ(called_markers(reinterpret_cast<const GfxCommand*>(opaque->base),
                             reinterpret_cast<const GfxCommand*>(opaque->head)),
              std::vector<uint32_t>(kMuralTiles, 0xA00));
}

} // namespace
