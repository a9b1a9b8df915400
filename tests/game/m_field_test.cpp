// The field model, field make and the field step over small fields made by the harness.
#include "support/game/game_harness.h"

#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_fieldgen.h"
#include "game/m_room.h"
#include "game/play.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        // Model 1 plain ground; layout 1 with a few items; row 1 = (model 1, layout 1, kind 39).
        fix.model(1, 0);
        fix.model(kFieldEmptyModel, 0);
        fix.layout(1, {{0, 0x0801}, {17, 0x2100}}, {1, 2, 3, 4});
        fix.layout(kFieldReadOnlyLayout, {});
        plain = fix.row(1, 1, 39);
        readonly = fix.row(1, kFieldReadOnlyLayout, 39);
        empty = fix.row(kFieldEmptyModel, 1, 39);
    }
    void TearDown() override { field_release(); }

    FakeNeighbours fakes;
    FieldFixture fix{fakes};
    uint16_t plain = 0, readonly = 0, empty = 0;
};

TEST_F(FieldTest, QueriesWithoutAFieldAnswerTheirEmptyValues) {
    const Vec3f p{100.0f, 0.0f, 100.0f};
    uint16_t code = 1;
    EXPECT_FALSE(field_is_ready());
    EXPECT_EQ(field_current_id(), 0);
    EXPECT_EQ(field_block_columns(), 0);
    EXPECT_EQ(field_block_items(0, 0), nullptr);
    EXPECT_EQ(field_block_kind_flags(0, 0), 0u);
    EXPECT_EQ(field_block_base_height(0, 0), 10000.0f);
    EXPECT_EQ(*field_unit_attr(1, 1), 0x03FFFFFEu);
    EXPECT_EQ(field_unit_flat_height(1, 1), 31);
    EXPECT_FALSE(field_item_at(&code, 0, 0, 1, 1));
    EXPECT_EQ(code, 0xFFFF);
    EXPECT_EQ(field_item_ptr_at_pos(&p), nullptr);
    EXPECT_FALSE(field_set_item_at_pos(5, &p, 1));
    EXPECT_EQ(field_town_block_type(1, 1), 39);
    EXPECT_FALSE(field_items_changed());
    EXPECT_EQ(field_room_layer(0, 0, 0), nullptr);
}

TEST_F(FieldTest, CoordinateEdgesAndTheEmptyModel) {
    fix.scene(8, plain); // 2 x 2 outdoor field
    fix.scene(8, plain).blocks[3] = empty;
    ASSERT_NE(fix.make(8), nullptr);
    int32_t ux, uz, c, r;
    const Vec3f far{1280.0f, 0.0f, 1280.0f};
    EXPECT_TRUE(field_pos_to_unit(&ux, &uz, &far));
    EXPECT_EQ(ux, 32);
    EXPECT_FALSE(field_pos_to_unit_in_block(&ux, &uz, &far));
    EXPECT_EQ(ux, 0);
    // Unit -1 lies in block -1, which does not exist.
    EXPECT_FALSE(field_unit_to_block(&c, &r, -1, 0));
    EXPECT_EQ(c, -1);
    EXPECT_EQ(field_item_ptr_at_unit(-1, 0), nullptr);
    EXPECT_EQ(field_unit_flat_height(-1, 0), 31);
    // A position just west of the field is in block -1 (mended: truncation put it in block 0).
    const Vec3f west{-100.0f, 0.0f, 10.0f};
    EXPECT_FALSE(field_pos_to_block(&c, &r, &west));
    EXPECT_EQ(c, -1);
    // Model 292 counts as no block although its record is there.
    EXPECT_FALSE(field_block_exists(1, 1));
    EXPECT_EQ(field_block_items(1, 1), nullptr);
    EXPECT_EQ(field_block_base_height(1, 1), 10000.0f);
    EXPECT_TRUE(field_block_exists(1, 0));
    const Vec3f on{660.0f, 0.0f, 20.0f};
    EXPECT_TRUE(field_block_neighbour_exists(&on, 2));
    EXPECT_FALSE(field_block_neighbour_exists(&on, 4));
    EXPECT_FALSE(field_block_neighbour_exists(&on, 5));
}

TEST_F(FieldTest, ItemsAreCopiedFromTheLayoutAndLayout203RefusesWrites) {
    fix.scene(8, plain).blocks[1] = readonly;
    ASSERT_NE(fix.make(8), nullptr);
    uint16_t code;
    ASSERT_TRUE(field_item_at(&code, 0, 0, 1, 1));
    EXPECT_EQ(code, 0x2100);
    EXPECT_EQ(field_block_items(0, 0)[0], 0x0801);
    EXPECT_EQ(field_block_layout_bytes(0, 0)[3], 4);
    EXPECT_EQ(field_count_codes_in_range(0x2100, 0x2100), 3); // three plain blocks
    EXPECT_TRUE(field_set_item_at_unit(0x2200, 2, 2, 1));
    EXPECT_TRUE(field_items_changed());
    EXPECT_EQ(field_block_items(0, 0)[2 + 32], 0x2200);
    EXPECT_FALSE(field_set_item_at_unit(0x2200, 16 + 2, 2, 0));
    EXPECT_EQ(field_block_items(1, 0)[2 + 32], 0);
    EXPECT_TRUE(field_set_item_in_block(0x2200, 1, 0, 2, 2));
    EXPECT_FALSE(field_set_item_in_block(0x2200, 1, 0, 16, 2));
    Vec3f probe{20.0f + 40.0f, 0.0f, 20.0f + 40.0f}; // unit (1, 1) holds 0x2100
    probe.x += 40.0f;                                // start from (2, 1): found to the west
    EXPECT_TRUE(field_find_code_around(&probe, 0x2100));
    EXPECT_EQ(probe.x, 60.0f);
}

TEST_F(FieldTest, RoomLayerWriteReportsAMissingLayer) {
    fix.scene(15, plain); // a 0x5000 field: no extra layers
    ASSERT_NE(fix.make(15), nullptr);
    const Vec3f p{100.0f, 0.0f, 100.0f};
    EXPECT_FALSE(field_set_room_layer_at_pos(7, &p));
    field_release();
    fix.scene(6, plain); // scene 6: a fresh layer 1
    ASSERT_NE(fix.make(6), nullptr);
    EXPECT_TRUE(field_set_room_layer_at_pos(7, &p));
    EXPECT_EQ(*field_room_layer1_ptr_at_pos(&p), 7);
}

TEST_F(FieldTest, TownBindsStoredAndIslandItemsAndBitmaps) {
    const uint16_t island_row = fix.row(1, 1, 98);  // kind 98 holds 0x200000
    const uint16_t island_row2 = fix.row(1, 1, 99); // kind 99 too
    fix.town(plain, {{4 + 7 * 8, island_row}, {5 + 7 * 8, island_row2}});
    common_data.save.town_items[0][5] = 0x2345; // block (1, 1)
    ASSERT_NE(fix.make(7), nullptr);
    EXPECT_EQ(field_block_items(1, 1), common_data.save.town_items[0]);
    EXPECT_EQ(field_block_items(1, 1)[5], 0x2345); // bound, not copied
    auto* island = common_data.save.island;
    EXPECT_EQ(field_block_items(4, 8), reinterpret_cast<uint16_t*>(island + 0x14));
    EXPECT_EQ(field_block_items(5, 8), reinterpret_cast<uint16_t*>(island + 0x14 + 512));
    EXPECT_EQ(field_unit_flag_bits(4, 8), reinterpret_cast<uint16_t*>(island + 0x1888));
    EXPECT_EQ(field_unit_flag_bits(5, 8), reinterpret_cast<uint16_t*>(island + 0x1888 + 32));
    EXPECT_EQ(field_unit_flag_bits(2, 3), common_data.save.unit_flags[2 * 5 + 1]);
    // (3, 8) shares the empty layout with the border and has no bitmap.
    EXPECT_EQ(field_block_items(3, 8), field_block_items(0, 0));
    EXPECT_EQ(field_unit_flag_bits(3, 8), nullptr);
    ASSERT_TRUE(field_set_item_at_unit(0x2500, 16 * 4 + 1, 16 * 8 + 1, 0));
    EXPECT_EQ(reinterpret_cast<uint16_t*>(island + 0x14)[17], 0x2500);
}

TEST_F(FieldTest, HouseRoomsModelsAndTheMarkedUnit) {
    fix.model(260, 0);
    fix.model(286, 0);
    fix.scene(21, plain);
    common_data.rt.house_no = 0xFFFF; // -1
    ASSERT_NE(fix.make(21), nullptr);
    EXPECT_EQ(field_current_id(), 0x6000);
    EXPECT_EQ(common_data.rt.house_no, 0);
    EXPECT_EQ(field_block_at(0, 0)->type & 0x3FFF, 260);
    EXPECT_EQ(field_block_items(0, 0), reinterpret_cast<uint16_t*>(field_house_room_record(0, 0)));
    EXPECT_NE(field_room_layer(0, 0, 3), nullptr);
    field_release();
    common_data.save.houses[2][0x24] = 8; // third room
    common_data.rt.house_no = 2;
    ASSERT_NE(fix.make(21), nullptr);
    EXPECT_EQ(field_current_id(), 0x6002);
    EXPECT_EQ(field_block_at(0, 0)->type & 0x3FFF, 286);
    field_release();

    // A type row naming model 300 builds model 0.
    fix.model(0, 0);
    const uint16_t odd = fix.row(300, 1, 39);
    fix.scene(4, odd);
    ASSERT_NE(fix.make(4), nullptr);
    EXPECT_EQ(field_block_at(0, 0)->type & 0x3FFF, 0);
    field_release();

    // 0xD00D sits two units east of the first 0x580C of the block of kind bit 8.
    const uint16_t landmark = fix.row(1, 2, 68); // kind 68: flags 0x8
    fix.layout(2, {{3 + 16 * 5, 0x580C}});
    fix.town(plain, {{2 + 7 * 3, landmark}});
    static const FieldActorListEntry list[] = {{0xD00D, 0, 0, 8, 11, 255, -1, 0x8}, {0xFFFF, 0, 0, 0, 0, 0, 0, 0}};
    fix.scenes[7].actors = list;
    // The town's items are bound to the stored layout: the code is put there.
    common_data.save.town_items[(3 - 1) * 5 + 1][3 + 16 * 5] = 0x580C;
    ASSERT_NE(fix.make(7), nullptr);
    EXPECT_TRUE(field_is_marked_unit(2, 3, 5, 5));
    const FieldActorRecord& rec = field_block_at(2, 3)->records[0];
    EXPECT_EQ(rec.code, 0xD00D);
    EXPECT_EQ(rec.ux, 5);
    EXPECT_EQ(rec.uz, 5);
    EXPECT_EQ(field_block_flags16(2, 3), 1); // the leading record's bit
}

TEST_F(FieldTest, GroundTextureRefreshSparesTheMaskedBuffers) {
    static uint8_t src[3][2][kFieldGroundTextures][2048];
    for (int t = 0; t < kFieldGroundTextures; t++) {
        std::memset(src[0][0][t], 0x11, 2048);
        fix.data.ground_textures[0][0][t] = src[0][0][t];
    }
    fix.install();
    for (int t = 0; t < kFieldGroundTextures; t++)
        std::memset(field_ground_texture_buffers[t], 0, field_ground_texture_sizes[t]);
    field_apply_ground_textures(0, 0);
    int spared = 0;
    for (int t = 0; t < kFieldGroundTextures; t++) spared += field_ground_texture_buffers[t][0] == 0;
    EXPECT_EQ(spared, 6);
    EXPECT_EQ(field_ground_texture_buffers[8][0], 0);
    EXPECT_EQ(field_ground_texture_buffers[24][0], 0);
    field_apply_ground_textures(1, 0);
    EXPECT_EQ(field_ground_texture_buffers[8][0], 0x11);
}

TEST_F(FieldTest, PlaceKindAndSoundSceneRows) {
    struct Case {
        int32_t scene;
        int32_t flag_b;
        uint8_t place_kind;
    } cases[] = {{8, 0, 0}, {6, 0, 2}, {9, 0, 3}, {47, 0, 1}, {20, 0, 1}, {20, 1, 3}};
    for (const Case& c : cases) {
        fakes.event_flag_b = c.flag_b;
        common_data.rt.player_no = 0;
        common_data.save.house_map = 228;
        common_data.rt.house_no = 0;
        fix.scene(c.scene, plain);
        ASSERT_NE(fix.make(c.scene), nullptr) << c.scene;
        EXPECT_EQ(common_data.rt.place_kind, c.place_kind) << c.scene;
        field_release();
    }
}

TEST_F(FieldTest, ShopAndKindOperations) {
    EXPECT_TRUE(field_is_shop_id(0x3001));
    EXPECT_TRUE(field_is_shop_id(0x3009));
    EXPECT_FALSE(field_is_shop_id(0x3005));
    EXPECT_EQ(field_kind_flags_of(13), 0x840480u);
    EXPECT_EQ(field_kind_flags_of(98), 0x80300800u);
    EXPECT_EQ(field_kind_flags_of(108), 0u);
    EXPECT_EQ(fieldgen_river_direction(40), 2);
    EXPECT_EQ(fieldgen_river_direction(42), 1);
    EXPECT_EQ(fieldgen_river_direction(39), 100);
}

} // namespace
