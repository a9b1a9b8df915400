// The field model, field make and the field step over small fields made by the harness.
#include "support/game/game_harness.h"

#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_house.h"
#include "game/m_field_near.h"
#include "game/m_fieldgen.h"
#include "game/m_collision_bg.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/native_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_room.h"
#include "game/villager_record.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// Shared fixture of the field, generator, room and sound tests. The field and the common block are
// global, so each test starts from a cleared block and ends without a field; the derived fixtures
// rely on the same pair of steps.
class FieldTest : public ::testing::Test {
protected:
    // The clear comes first because tests write straight into common_data. The rows made here are
    // not yet a field: a test passes them to fix.scene or fix.town and then calls fix.make.
    void SetUp() override {
        common_block_clear();
        // Model 1 plain ground; layout 1 with a few items; row 1 = (model 1, layout 1, kind 39).
        fix.model(1, 0);
        fix.model(kFieldEmptyModel, 0);
        // Unit indices are x + 16 * z, so index 17 is unit (1, 1). The last list holds the
        // layout's extra bytes, which field_block_layout_bytes hands back.
        fix.layout(1, {{0, 0x0801}, {17, 0x2100}}, {1, 2, 3, 4});
        fix.layout(kFieldReadOnlyLayout, {});
        plain = fix.row(1, 1, 39);
        readonly = fix.row(1, kFieldReadOnlyLayout, 39);
        empty = fix.row(kFieldEmptyModel, 1, 39);
    }
    // GoogleTest runs this even when a fatal ASSERT leaves the test body early, so a failed test
    // does not pass its field on to the next one.
    void TearDown() override { field_release(); }

    // The order of these two members matters: fix is built from fakes, so fakes must be
    // constructed before it and destroyed after it.
    FakeNeighbours fakes;
    FieldFixture fix{fakes};
    // Row numbers as returned by fix.row. They name a combination of model, layout and kind, and
    // may stand in several blocks of one field.
    uint16_t plain = 0, readonly = 0, empty = 0;
};

TEST_F(FieldTest, QueriesWithoutAFieldAnswerTheirEmptyValues) {
    const Vec3f p{100.0f, 0.0f, 100.0f};
    // Starts at a value that is neither empty nor 0xFFFF, so the check below proves that a failed
    // lookup still writes its output.
    uint16_t code = 1;
    EXPECT_FALSE(field_is_ready());
    EXPECT_EQ(field_current_id(), 0);
    EXPECT_EQ(field_block_columns(), 0);
    EXPECT_EQ(field_block_items(0, 0), nullptr);
    EXPECT_EQ(field_block_kind_flags(0, 0), 0u);
    EXPECT_EQ(field_block_base_height(0, 0), 10000.0f);
    // The value is five 5-bit heights of 31 packed from bit 1 up: (2^25 - 1) << 1 = 0x03FFFFFE.
    // The attribute in the top six bits is 0, and the flat height of 31 on the next line agrees
    // with it.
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
    // Blocks are stored row by row, so in a field two blocks wide index 3 is 1 + 2 * 1, block (1,
    // 1).
    fix.scene(8, plain).blocks[3] = empty;
    ASSERT_NE(fix.make(8), nullptr);
    int32_t ux, uz, c, r;
    // A block is 640 long and a unit 40, so 1280 is exactly the far edge of two blocks and gives
    // unit 32, one past the last unit 31.
    const Vec3f far{1280.0f, 0.0f, 1280.0f};
    EXPECT_TRUE(field_pos_to_unit(&ux, &uz, &far));
    EXPECT_EQ(ux, 32);
    // The in-block form refuses the edge and resets the unit to 0, while the plain form above
    // accepts it and reports 32. A caller of the plain form must therefore check the range itself.
    EXPECT_FALSE(field_pos_to_unit_in_block(&ux, &uz, &far));
    EXPECT_EQ(ux, 0);
    // Unit -1 lies in block -1, which does not exist.
    EXPECT_FALSE(field_unit_to_block(&c, &r, -1, 0));
    // The block number is written even though the call fails; -1 rather than 0 shows that the
    // division rounds down.
    EXPECT_EQ(c, -1);
    EXPECT_EQ(field_item_ptr_at_unit(-1, 0), nullptr);
    EXPECT_EQ(field_unit_flat_height(-1, 0), 31);
    // A position just west of the field is in block -1 (a floor, not a truncation to block 0).
    const Vec3f west{-100.0f, 0.0f, 10.0f};
    EXPECT_FALSE(field_pos_to_block(&c, &r, &west));
    EXPECT_EQ(c, -1);
    // Model 292 counts as no block although its record is there.
    EXPECT_FALSE(field_block_exists(1, 1));
    EXPECT_EQ(field_block_items(1, 1), nullptr);
    EXPECT_EQ(field_block_base_height(1, 1), 10000.0f);
    EXPECT_TRUE(field_block_exists(1, 0));
    // This point is in block (1, 0). North and east of it lie outside the field and block (1, 1)
    // to the south holds the empty model, so only neighbours on the west side can exist.
    const Vec3f on{660.0f, 0.0f, 20.0f};
    EXPECT_TRUE(field_block_neighbour_exists(&on, 2));
    EXPECT_FALSE(field_block_neighbour_exists(&on, 4));
    EXPECT_FALSE(field_block_neighbour_exists(&on, 5));
}

TEST_F(FieldTest, ItemsAreCopiedFromTheLayoutAndLayout203RefusesWrites) {
    // Index 1 is block (1, 0). The other three blocks keep the plain row, which is why the count
    // of 0x2100 below is 3 and not 4.
    fix.scene(8, plain).blocks[1] = readonly;
    ASSERT_NE(fix.make(8), nullptr);
    uint16_t code;
    ASSERT_TRUE(field_item_at(&code, 0, 0, 1, 1));
    EXPECT_EQ(code, 0x2100);
    EXPECT_EQ(field_block_items(0, 0)[0], 0x0801);
    EXPECT_EQ(field_block_layout_bytes(0, 0)[3], 4);
    EXPECT_EQ(field_count_codes_in_range(0x2100, 0x2100), 3); // three plain blocks
    // Unit (2, 2) of the whole field is also unit (2, 2) of block (0, 0), index 2 + 16 * 2 = 34.
    // The successful write is also what makes field_items_changed true.
    EXPECT_TRUE(field_set_item_at_unit(0x2200, 2, 2, 1));
    EXPECT_TRUE(field_items_changed());
    EXPECT_EQ(field_block_items(0, 0)[2 + 32], 0x2200);
    // Field unit 18 is unit 2 of block 1, whose layout is 203. The call reports failure, and the
    // next check confirms that the unit was left at 0.
    EXPECT_FALSE(field_set_item_at_unit(0x2200, 16 + 2, 2, 0));
    EXPECT_EQ(field_block_items(1, 0)[2 + 32], 0);
    // The in-block write takes the block before the unit and does not apply the refusal of layout
    // 203: it accepts the very unit that was just refused. It still checks the unit range, so x =
    // 16 fails, since units run from 0 to 15.
    EXPECT_TRUE(field_set_item_in_block(0x2200, 1, 0, 2, 2));
    EXPECT_FALSE(field_set_item_in_block(0x2200, 1, 0, 16, 2));
    Vec3f probe{20.0f + 40.0f, 0.0f, 20.0f + 40.0f}; // unit (1, 1) holds 0x2100
    probe.x += 40.0f;                                // start from (2, 1): found to the west
    // On success the search moves the position it was given onto the centre of the unit it found:
    // unit 1 has its centre at 1 * 40 + 20 = 60.
    EXPECT_TRUE(field_find_code_around(&probe, 0x2100));
    EXPECT_EQ(probe.x, 60.0f);
}

TEST_F(FieldTest, RoomLayerWriteReportsAMissingLayer) {
    fix.scene(15, plain); // a 0x5000 field: no extra layers
    ASSERT_NE(fix.make(15), nullptr);
    const Vec3f p{100.0f, 0.0f, 100.0f};
    // With no layer to write to, the call must say so instead of writing through a null pointer.
    EXPECT_FALSE(field_set_room_layer_at_pos(7, &p));
    field_release();
    fix.scene(6, plain); // scene 6: a fresh layer 1
    ASSERT_NE(fix.make(6), nullptr);
    EXPECT_TRUE(field_set_room_layer_at_pos(7, &p));
    // Reading the value back through the pointer lookup shows that the write and the lookup map a
    // position to the same unit.
    EXPECT_EQ(*field_room_layer1_ptr_at_pos(&p), 7);
}

TEST_F(FieldTest, TownBindsStoredAndIslandItemsAndBitmaps) {
    const uint16_t island_row = fix.row(1, 1, 98);  // kind 98 holds 0x200000
    const uint16_t island_row2 = fix.row(1, 1, 99); // kind 99 too
    // The town map is 7 blocks wide including its border, so a block's index is x + 7 * z. The two
    // replaced cells are the island blocks (4, 8) and (5, 8).
    fix.town(plain, {{4 + 7 * 8, island_row}, {5 + 7 * 8, island_row2}});
    // Stored items cover only the 5 x 6 inner blocks, so block (x, z) has index (z - 1) * 5 + (x -
    // 1), which is 0 for block (1, 1).
    common_data.save.town_items[0][5] = 0x2345; // block (1, 1)
    ASSERT_NE(fix.make(7), nullptr);
    EXPECT_EQ(field_block_items(1, 1), common_data.save.town_items[0]);
    EXPECT_EQ(field_block_items(1, 1)[5], 0x2345); // bound, not copied
    auto* island = common_data.save.island;
    EXPECT_EQ(field_block_items(4, 8), reinterpret_cast<uint16_t*>(island + 0x14));
    // One block of items takes 256 units of two bytes, 512 bytes, so the second island block
    // follows directly after the first.
    EXPECT_EQ(field_block_items(5, 8), reinterpret_cast<uint16_t*>(island + 0x14 + 512));
    EXPECT_EQ(field_unit_flag_bits(4, 8), reinterpret_cast<uint16_t*>(island + 0x1888));
    // A flag bitmap has one 16-bit word for each of the 16 unit rows, 32 bytes a block, hence the
    // step between the two island blocks.
    EXPECT_EQ(field_unit_flag_bits(5, 8), reinterpret_cast<uint16_t*>(island + 0x1888 + 32));
    // The same inner-block numbering as for the items: (3 - 1) * 5 + (2 - 1) = 11.
    EXPECT_EQ(field_unit_flag_bits(2, 3), common_data.save.unit_flags[2 * 5 + 1]);
    // (3, 8) shares the empty layout with the border and has no bitmap.
    EXPECT_EQ(field_block_items(3, 8), field_block_items(0, 0));
    EXPECT_EQ(field_unit_flag_bits(3, 8), nullptr);
    // Field unit (65, 129) is unit (1, 1) of block (4, 8), index 1 + 16 * 1 = 17. The write has to
    // show up in the saved island bytes because the block is bound to them.
    ASSERT_TRUE(field_set_item_at_unit(0x2500, 16 * 4 + 1, 16 * 8 + 1, 0));
    EXPECT_EQ(reinterpret_cast<uint16_t*>(island + 0x14)[17], 0x2500);
}

TEST_F(FieldTest, HouseRoomsModelsAndTheMarkedUnit) {
    fix.model(260, 0);
    fix.model(286, 0);
    fix.scene(21, plain);
    // An unset house number. Making the field must turn it into house 0 and store that back,
    // because the field id is 0x6000 plus the house number.
    common_data.rt.house_no = 0xFFFF; // -1
    ASSERT_NE(fix.make(21), nullptr);
    EXPECT_EQ(field_current_id(), 0x6000);
    EXPECT_EQ(common_data.rt.house_no, 0);
    // The low 14 bits of a block's type hold the number; the two bits above them hold the level
    // and are masked off.
    EXPECT_EQ(field_block_at(0, 0)->type & 0x3FFF, 260);
    // Rooms are bound to the house record in the save, so an item moved in the room changes the
    // saved house directly.
    EXPECT_EQ(field_block_items(0, 0), reinterpret_cast<uint16_t*>(field_house_room_record(0, 0)));
    EXPECT_NE(field_room_layer(0, 0, 3), nullptr);
    field_release();
    // This byte of the house record selects the room model: left at 0 the house got model 260, and
    // with 8 it gets 286.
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
    // The entry's last value, 0x8, matches the flag of kind 68, so only block (2, 3) qualifies. A
    // code of 0xFFFF ends the list. The array is static because the scene keeps a pointer to it.
    static const FieldActorListEntry list[] = {{0xD00D, 0, 0, 8, 11, 255, -1, 0x8}, {0xFFFF, 0, 0, 0, 0, 0, 0, 0}};
    fix.scenes[7].actors = list;
    // The town's items are bound to the stored layout: the code is put there.
    common_data.save.town_items[(3 - 1) * 5 + 1][3 + 16 * 5] = 0x580C;
    ASSERT_NE(fix.make(7), nullptr);
    // The 0x580C stands at unit (3, 5); two units east of it is (5, 5), which is both the marked
    // unit and the place of the actor record.
    EXPECT_TRUE(field_is_marked_unit(2, 3, 5, 5));
    const FieldActorRecord& rec = field_block_at(2, 3)->records[0];
    EXPECT_EQ(rec.code, 0xD00D);
    EXPECT_EQ(rec.ux, 5);
    EXPECT_EQ(rec.uz, 5);
    // Bit n of these flags belongs to record n, so one record at index 0 gives the value 1.
    EXPECT_EQ(field_block_flags16(2, 3), 1); // the leading record's bit
}

TEST_F(FieldTest, VillagersTakeTheGroundOfTheirHomesAndOwnersTheirHouses) {
    // A town whose blocks stand on ground of flat height 3; a villager at home in block (2, 3),
    // door unit (5, 8).
    uint32_t attr = 0;
    // Each of the five heights is a 5-bit field starting at bit 1, so the loop puts 3 at bits 1,
    // 6, 11, 16 and 21. Equal heights make the ground flat.
    for (int corner = 0; corner < 5; corner++) attr |= 3u << (1 + 5 * corner);
    fix.model(2, attr);
    fix.town(fix.row(2, 1, 39));
    uint8_t* record = common_data.save.villagers[0];
    npc_record_fill(record, 0xE021);
    record[kVrHomeBlockX] = 2;
    record[kVrHomeBlockZ] = 3;
    record[kVrHomeUnitX] = 5;
    // The stored home unit is one row south of the door: 9 here gives the door unit (5, 8).
    record[kVrHomeUnitZ] = 9;
    npc_fill_home_positions();
    // A reference, not a copy, so the height that fix.make fills in later can be read through it.
    const NpcHomePosition& home = npc_runtime().homes[0];
    ASSERT_EQ(home.villager_id, 0xE021);
    // The home positions are filled before any field exists, so there is no ground to measure yet.
    // The height comes only with the town field below.
    ASSERT_EQ(home.home[1], 0.0f);
    ASSERT_NE(fix.make(7), nullptr);
    const Vec3f at{home.home[0], 0.0f, home.home[2]};
    EXPECT_GT(home.home[1], 0.0f);
    EXPECT_EQ(home.home[1], m_collision_bg_ground_height_flat(&at, 0.0f));
    field_release();

    // In the island's cottage (scene 48) the island villager takes the first spawn entry.
    npc_record_fill(npc_island_record(), 0xE000 + 220);
    fix.scene(48, plain);
    ASSERT_NE(fix.make(48), nullptr);
    const FieldActorRecord& owner = field_block_at(0, 0)->records[0];
    EXPECT_EQ(owner.code, 0xE000 + 220);
    EXPECT_EQ(owner.argument, 241);
    // The first record's bit must be set along with the record itself.
    EXPECT_EQ(field_block_flags16(0, 0) & 1, 1);
}

TEST_F(FieldTest, TheIslandVillagersHouseShowsOnlyWhatItsGiversOwn) {
    // Island villager 216, the first of its class, has layout 592: furniture 0x1000 at unit 10
    // (position 0), 0x1104 at unit 20 (position 1) and a placeholder of group 1 at unit 40
    // (position 2).
    std::vector<uint8_t> buffer(200 * kFieldLayoutRecordBytes, 0);
    const FieldLayoutIndex index{buffer.data(), 200, 416};
    uint8_t* entry = buffer.data() + (592 - 416) * kFieldLayoutRecordBytes;
    const uint16_t codes[3][2] = {{10, 0x1000}, {20, 0x1104}, {40, 0xFEB7}};
    // The items of a layout record start after two bytes, and each takes two bytes, so unit 10
    // lies at offset 22.
    for (const auto& c : codes) std::memcpy(entry + 2 + 2 * c[0], &c[1], 2);
    npc_island_layouts_build(&index);
    uint8_t* island = npc_island_record();
    npc_island_record_clear(island);
    npc_record_fill(island, 0xE000 + 216);
    // One giver owns positions 0 and 2; the placeholder's slot holds the piece given for it.
    uint8_t* giver = npc_memory(island, 0);
    std::memcpy(giver + kPmPerson, "ALICE   ", 8);
    // One bit for each position: bits 0 and 2 are set, so the item of position 1 at unit 20 has no
    // giver.
    set_u16(giver + kPmIslandFurniture, 0b101);
    // Given pieces are stored as 16-bit slots by placeholder group, so group 1 is two bytes into
    // the list.
    set_u16(island + kVrIslandItems + 2 * 1, 0x3005);

    // The scene's own layout (the first of the villagers' layout resource) holds other items.
    fix.layout(416, {{0, 0x0801}, {10, 0x1234}});
    fix.scene(48, plain);
    ASSERT_NE(fix.make(48), nullptr);
    const uint16_t* items = field_block_items(0, 0);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[10], 0x1000);
    EXPECT_EQ(items[20], 0xFFFF) << "nobody gave it";
    EXPECT_EQ(items[40], 0x3005) << "the placeholder shows the piece given for it";
    EXPECT_EQ(items[0], 0) << "the villager's own room, not the scene's layout";
    // Neither layout holds a code at unit (3, 8); this one is added while the room is made.
    EXPECT_EQ(items[3 + 16 * 8], 0x4080);
    field_release();

    // Nothing given: every position of the room stands empty.
    set_u16(giver + kPmIslandFurniture, 0);
    ASSERT_NE(fix.make(48), nullptr);
    items = field_block_items(0, 0);
    EXPECT_EQ(items[10], 0xFFFF);
    EXPECT_EQ(items[40], 0xFFFF);
    // The island state is global and was built from this test's local buffer, so it is reset
    // before that buffer goes away.
    npc_island_state() = NpcIslandState{};
}

TEST_F(FieldTest, GroundTextureRefreshSparesTheMaskedBuffers) {
    static uint8_t src[3][2][kFieldGroundTextures][2048];
    for (int t = 0; t < kFieldGroundTextures; t++) {
        std::memset(src[0][0][t], 0x11, 2048);
        // Only the first texture set gets data, each texture filled with 0x11, so a first byte of
        // 0x11 in a buffer means that it was refreshed.
        fix.data.ground_textures[0][0][t] = src[0][0][t];
    }
    fix.install();
    for (int t = 0; t < kFieldGroundTextures; t++)
        std::memset(field_ground_texture_buffers[t], 0, field_ground_texture_sizes[t]);
    field_apply_ground_textures(0, 0);
    int spared = 0;
    // The buffers were zeroed above, so a first byte still 0 means the refresh skipped that
    // buffer. With 0 as the first argument six are skipped, buffers 8 and 24 among them.
    for (int t = 0; t < kFieldGroundTextures; t++) spared += field_ground_texture_buffers[t][0] == 0;
    EXPECT_EQ(spared, 6);
    EXPECT_EQ(field_ground_texture_buffers[8][0], 0);
    EXPECT_EQ(field_ground_texture_buffers[24][0], 0);
    field_apply_ground_textures(1, 0);
    // With 1 as the first argument buffer 8 is no longer skipped.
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
        // The next scene needs a clean start, as the loop makes six fields within one test.
        field_release();
    }
}

// The house map that the move-in's house assignment writes decides which house room is the
// player's own: player 1 moved into house 2 is at home (place kind 1) in house room 2 and a guest
// (kind 3) in house room 1.
TEST_F(FieldTest, TheOwnHouseRoomIsTheHouseThePlayerWasAssigned) {
    // All four house records and the map are put into their starting state first, so the result
    // depends only on the one assignment below.
    for (int h = 0; h < 4; h++) house_init(h);
    house_reset_map();
    ASSERT_EQ(house_assign(1, 2), 1);
    common_data.rt.player_no = 1;
    const struct {
        uint16_t house;
        uint8_t place_kind;
    } cases[] = {{2, 1}, {1, 3}};
    for (const auto& c : cases) {
        common_data.rt.house_no = c.house;
        fix.scene(20, plain);
        ASSERT_NE(fix.make(20), nullptr);
        EXPECT_EQ(field_current_id(), 0x6000 + c.house);
        EXPECT_EQ(common_data.rt.place_kind, c.place_kind) << c.house;
        field_release();
    }
}

// No field is made here: these lookups depend only on their argument. Kind 108 has no entry and
// answers 0, and a kind without a river answers direction 100.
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

namespace {

using namespace orv::game_test;

class FieldItemTest : public FieldTest {};

TEST_F(FieldItemTest, StructureFootprintsAnchorLimitsAndLostItems) {
    fix.town(plain);
    ASSERT_NE(fix.make(7), nullptr);
    uint16_t* items = field_block_items(2, 2);
    items[1 + 16 * 1] = 0x2345; // replaced by the filler: goes to lost-and-found
    // Kind 4 (0x5848): dx -1..1, dz 0..1; anchor x must be at least 1, z may be 0.
    EXPECT_EQ(field_town_item_put(0x5848, 2, 2, 0, 3, 0), 0);
    EXPECT_EQ(items[0 + 16 * 3], 0);
    // Anchored at (2, 0), the footprint covers x 1 to 3 and z 0 to 1. Every covered unit other
    // than the anchor gets the filler 0xFFFF.
    ASSERT_EQ(field_town_item_put(0x5848, 2, 2, 2, 0, 0), 1);
    EXPECT_EQ(items[2], 0x5848);
    EXPECT_EQ(items[1], 0xFFFF);
    EXPECT_EQ(items[3 + 16], 0xFFFF);
    EXPECT_EQ(items[1 + 16], 0xFFFF);
    // The item that lay at (1, 1) is saved rather than overwritten, and takes the first
    // lost-and-found slot.
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2345);
    // Unit (3, 1) is dx = 1, dz = 1 from the anchor and still inside; (4, 0) is dx = 2 and
    // outside.
    EXPECT_TRUE(field_structure_covers_unit(3, 1, 0x5848, 2, 0));
    EXPECT_FALSE(field_structure_covers_unit(4, 0, 0x5848, 2, 0));
    // A non-structure code needs the anchor itself.
    EXPECT_TRUE(field_structure_covers_unit(2, 0, 0x2100, 2, 0));
    EXPECT_FALSE(field_structure_covers_unit(3, 0, 0x2100, 2, 0));
}

TEST_F(FieldItemTest, RemovingAKind10StructureLeavesANumberedMarker) {
    fix.town(plain);
    ASSERT_NE(fix.make(7), nullptr);
    ASSERT_EQ(field_town_item_put(0x5826, 2, 2, 5, 5, 0), 1);
    // The same call with 1 as its last argument removes the structure. The anchor gets a marker
    // instead of 0, while its fillers are cleared.
    ASSERT_EQ(field_town_item_put(0x5826, 2, 2, 5, 5, 1), 1);
    const uint16_t anchor = field_block_items(2, 2)[5 + 16 * 5];
    // Markers are 0x5810 + 3 * a + b. This range starts at a = 1, leaving out the first three
    // codes, and ends at a = 6, b = 2: 0x5810 + 20 = 0x5824.
    EXPECT_GE(anchor, 0x5810 + 3); // block (2, 2) lacks kind bit 0x80: group 0 is full
    EXPECT_LE(anchor, 0x5824);
    EXPECT_EQ(field_block_items(2, 2)[4 + 16 * 4], 0);
}

// The structures of the event slots of set C are put back where they stood; one still standing
// is not put again (its neighbours keep what lies there) and other ids are left alone.
TEST_F(FieldItemTest, EventSlotStructuresArePutBack) {
    fix.town(plain);
    ASSERT_NE(fix.make(7), nullptr);
    uint16_t* items = field_block_items(2, 2);
    ASSERT_EQ(field_town_item_put(0x5848, 2, 2, 10, 10, 0), 1); // standing
    items[9 + 16 * 10] = 0x2345;                                // an item on one of its fillers
    EventRuntime& events = common_data.rt.events;
    // Fills slot i and sets its used bit. EventPlace takes the unit's z before its x, so the
    // lambda swaps the two and lets its callers write x first.
    const auto slot = [&](int i, int16_t id, uint32_t ux, uint32_t uz) {
        events.c_used = static_cast<uint16_t>(events.c_used | (1u << i));
        events.c[i].place = EventPlace{2, 2, uz, ux, id};
    };
    slot(0, 0x5826, 5, 5);
    slot(1, 0x5848, 10, 10);
    slot(2, 0x2100, 3, 3);
    slot(3, 0x5804, 12, 2);
    events.c_used = static_cast<uint16_t>(events.c_used & ~(1u << 3)); // a free slot
    // Slot 0 is put back. Slot 1 is skipped because its structure still stands, slot 2 because
    // 0x2100 is not a structure, and slot 3 because its used bit is clear.
    event_slot_c_restore_items();
    EXPECT_EQ(items[5 + 16 * 5], 0x5826);
    EXPECT_EQ(items[4 + 16 * 4], 0xFFFF);
    // A second placement of 0x5848 would have replaced this item with a filler and moved it to
    // lost-and-found, so both places are checked.
    EXPECT_EQ(items[9 + 16 * 10], 0x2345);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0);
    EXPECT_EQ(items[3 + 16 * 3], 0);
    EXPECT_EQ(items[12 + 16 * 2], 0);
}

TEST_F(FieldItemTest, MarkerNumberingFollowsBlocksAndUnits) {
    const uint16_t group0 = fix.row(1, 1, 13); // kind 13 holds 0x80
    fix.town(plain, {{1 + 7 * 2, group0}});
    // Numbering works on the stored items and the town's rows, so installing the data is enough
    // and no field is made.
    fix.install();
    for (int u : {3, 9}) common_data.save.town_items[(2 - 1) * 5 + 0][u] = 0x5810; // (1, 2): group-0 block
    common_data.save.town_items[(2 - 1) * 5 + 1][0] = 0x5810;                      // (2, 2)
    // Each marker found takes the next number, going block by block and unit by unit. Here the
    // three get 0x5810, 0x5813 and 0x5816, although all began as 0x5810.
    field_number_markers();
    EXPECT_EQ(common_data.save.town_items[5][3], 0x5810);         // first of a group-0 block: s = 0
    EXPECT_EQ(common_data.save.town_items[5][9], 0x5810 + 3);     // then a = 1, b = 0
    EXPECT_EQ(common_data.save.town_items[6][0], 0x5810 + 3 * 2); // a = 2
}

TEST_F(FieldItemTest, FlagsFallBackToStoredCopiesIndoors) {
    // With no field made, the lookup goes to the saved bitmaps: block (3, 2) has index (2 - 1) * 5
    // + 2 = 7. Border block (0, 0) has no saved copy and gives null.
    EXPECT_EQ(field_unit_flag_bits(3, 2), common_data.save.unit_flags[(2 - 1) * 5 + 2]);
    EXPECT_EQ(field_unit_flag_bits(0, 0), nullptr);
    EXPECT_EQ(field_unit_flag_op_in_block(3, 2, 4, 5, 0), 1);
    EXPECT_EQ(field_unit_flag_op_in_block(3, 2, 4, 5, 2), 1);
    // The word is chosen by the unit's z and the bit by its x, so unit (4, 5) is bit 4 of word 5.
    EXPECT_EQ(common_data.save.unit_flags[7][5], 1 << 4);
    // Unit x = 16 is outside the block; the call answers 0 instead of shifting past the word.
    EXPECT_EQ(field_unit_flag_op_in_block(3, 2, 16, 5, 0), 0);
}

TEST_F(FieldItemTest, ClassifyUnitRowsAndRemoveCode) {
    fix.town(plain);
    ASSERT_NE(fix.make(7), nullptr);
    uint16_t* items = field_block_items(1, 1);
    items[0] = 20;   // ground family
    items[1] = 20;   // ground family, flagged
    items[2] = 2048; // family F
    items[3] = 50;   // pick-up family
    // Flags unit (1, 0). Units 0 and 1 hold the same code, so this bit alone separates kind 1 from
    // kind 2 in the cases below.
    field_unit_flag_op_in_block(1, 1, 1, 0, 0);
    // For the pick-up family the code returned is the result of the pick-up, not the code on the
    // ground: 50 becomes 9490.
    fakes.pickup_results[50] = 9490;
    struct Case {
        int ux;
        int kind;
        uint16_t code;
    } cases[] = {{0, 2, 20}, {1, 1, 20}, {2, 4, 2048}, {3, 5, 9490}, {4, 3, 0}};
    for (const Case& c : cases) {
        // The centre of unit (c.ux, 0) in block (1, 1), whose corner lies at 640, 640.
        const Vec3f p{640.0f + 40.0f * c.ux + 20.0f, 0.0f, 640.0f + 20.0f};
        uint16_t code = 0xFFFF;
        EXPECT_EQ(field_classify_unit(&code, &p, 0), c.kind) << c.ux;
        EXPECT_EQ(code, c.code) << c.ux;
    }
    uint16_t list[256] = {};
    uint16_t bits[16] = {};
    for (int u : {1, 2, 3}) list[u] = 7;
    bits[0] = 1 << 2; // unit 2 flagged: not a candidate outside mode 1
    // Units 1 and 3 are cleared and counted, while the flagged unit 2 keeps its 7.
    EXPECT_EQ(field_block_remove_code(7, 5, list, bits, 0), 2);
    EXPECT_EQ(list[2], 7);
    // Unit 2 still holds the code, yet without a bitmap nothing is removed.
    EXPECT_EQ(field_block_remove_code(7, 5, list, nullptr, 0), 0);
    // Mode 1 takes the flagged unit instead, and clears its flag bit together with the item.
    EXPECT_EQ(field_block_remove_code(7, 5, list, bits, 1), 1);
    EXPECT_EQ(bits[0], 0);
}

class FieldNearTest : public FieldTest {};

TEST_F(FieldNearTest, CentreBandCornerAndOneSlotPerFrame) {
    fix.scene(26, plain); // 3 x 3
    field_set_slot_config(4, 0x100);
    ASSERT_NE(fix.make(26), nullptr);
    // Local position (300, 390) is near the middle of block (1, 1), so no neighbouring block is
    // needed and only one slot is filled.
    const Vec3f centre{640.0f + 300.0f, 0.0f, 640.0f + 390.0f};
    field_move(&centre);
    EXPECT_TRUE(field_block_in_slots(1, 1));
    EXPECT_EQ(field_changed_slot_bits(), 1);
    int tracked = 0;
    // A column of 255 marks a slot that holds no block.
    for (int i = 0; i < 4; i++) tracked += field_slots()[i].column != 255;
    EXPECT_EQ(tracked, 1);
    // Into the lower-right corner region: three new blocks, ready one per frame.
    const Vec3f corner{640.0f + 500.0f, 0.0f, 640.0f + 500.0f};
    int ready_frames = 0;
    for (int frame = 0; frame < 3; frame++) {
        field_move(&corner);
        EXPECT_NE(field_changed_slot_bits(), 0) << frame;
        // Every frame must report a change, and the three frames together only three bits, so each
        // frame readies exactly one slot.
        ready_frames += __builtin_popcount(field_changed_slot_bits());
    }
    EXPECT_EQ(ready_frames, 3);
    EXPECT_TRUE(field_block_in_slots(2, 1));
    EXPECT_TRUE(field_block_in_slots(1, 2));
    EXPECT_TRUE(field_block_in_slots(2, 2));
    // All four blocks around the corner are now held, so another frame at the same place must
    // report nothing new.
    field_move(&corner);
    EXPECT_EQ(field_changed_slot_bits(), 0);
    // View binding: the player's block is view 0, its row neighbour view 1.
    FieldViewRecord layer;
    field_views_init(&layer);
    field_bind_views(&layer, &corner, "test");
    EXPECT_EQ(layer.count, 4);
    EXPECT_EQ(layer.views[0].column, 1);
    EXPECT_EQ(layer.views[1].column, 2);
    EXPECT_EQ(layer.views[1].row, 1);
    // The first binding has no earlier views to match, so the remap is -1. Binding the same
    // position again maps each view to itself.
    EXPECT_EQ(field_view_remap(0), -1);
    field_bind_views(&layer, &corner, "test");
    EXPECT_EQ(field_view_remap(0), 0);
    EXPECT_EQ(field_view_remap(1), 1);
}

TEST_F(FieldNearTest, PlaceStatesWalkTheirVisits) {
    struct Case {
        int32_t start;
        // The expected states after entering state 6 and after each of the two steps: a visit
        // begun from 0 passes 2 and 4, one begun from 1 passes 3 and 5, and both return to where
        // they began.
        int32_t steps[3];
    } cases[] = {{0, {2, 4, 0}}, {1, {3, 5, 1}}};
    for (const Case& c : cases) {
        field_set_place_state(c.start);
        field_set_place_state(6);
        EXPECT_EQ(field_island_state(), c.steps[0]);
        // The place flag reads 0 during the visit, even when it began from state 1, and gets its
        // starting value back at the last step.
        EXPECT_EQ(field_place_flag(), 0);
        field_place_state_step();
        EXPECT_EQ(field_island_state(), c.steps[1]);
        field_place_state_step();
        EXPECT_EQ(field_island_state(), c.steps[2]);
        EXPECT_EQ(field_place_flag(), c.start);
    }
    // The place state is global, so it is put back to 0 for the tests that follow.
    field_set_place_state(0);
}

TEST_F(FieldNearTest, ShoreSpawnSparesThePlayersBlockAndCapsAtFour) {
    // The unit attribute sits in the top six bits, above the heights, hence the shift by 26.
    fix.model(5, 11u << 26); // every unit group d
    const uint16_t shore = fix.row(5, 1, 63);
    fix.town(plain, {{1 + 7 * 6, shore}, {2 + 7 * 6, shore}, {3 + 7 * 6, shore}});
    ASSERT_NE(fix.make(7), nullptr);
    // Blocks (1, 6) to (3, 6) are stored at (6 - 1) * 5 + 0 to 2, indices 25 to 27. They are
    // emptied after the field is made so that the counts start from a known state.
    for (int b = 0; b < 3; b++) std::memset(common_data.save.town_items[25 + b], 0, 512);
    common_data.save.town_items[26][0] = 0x2514; // (2, 6) already holds one
    ScriptedRandom random(5);
    field_shore_reset();
    const Vec3f player{640.0f + 100.0f, 0.0f, 640.0f * 6 + 100.0f}; // in block (1, 6)
    field_move(&player);
    auto count = [](int b) {
        int n = 0;
        for (int u = 0; u < 256; u++) n += field_code_is_shore(common_data.save.town_items[b][u]);
        return n;
    };
    EXPECT_EQ(count(25), 0);
    // This block began with one shore item, so only three are added: four is the limit for what
    // lies in the block, not the number spawned at once.
    EXPECT_EQ(count(26), 4);
    EXPECT_EQ(count(27), 4);
    EXPECT_EQ(field_shore_counter(), 0);
}

} // namespace

#include "game/m_land.h"

namespace {

using namespace orv::game_test;

TEST(TownRecord, NamesIdsVisitorsAndSuffix) {
    FakeNeighbours fakes;
    // This test does not use the field fixture, so it has to clear the common block itself.
    common_block_clear();
    const uint8_t blank[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // Two blank names do not count as the same town, even though their bytes are equal.
    EXPECT_FALSE(mLd_same_town_name(blank, blank));
    EXPECT_TRUE(mLd_is_town_id(0x3100));
    EXPECT_FALSE(mLd_is_town_id(0x2FFF));
    EXPECT_FALSE(mLd_is_town_id(0x1000));
    EXPECT_TRUE(mLd_is_visitor_no(255));
    EXPECT_FALSE(mLd_is_visitor_no(3));
    std::memcpy(common_data.save.town.name, "Abcdef  ", 8);
    fakes.strings[484] = "x";
    uint8_t buffer[16];
    std::memset(buffer, 0, sizeof buffer);
    // The suffix goes right after the last non-blank letter, not after the 8-byte name field: six
    // letters and one more give length 7.
    EXPECT_EQ(mLd_town_name_with_suffix(buffer), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "Abcdefx   ");
    // A name and suffix longer than the 16-byte insert word are cut at 16.
    fakes.strings[484] = "0123456789abcdef";
    mLd_set_insert_town_name(common_data.save.town.name, 3);
    EXPECT_EQ(fakes.insert_words[3], "Abcdef0123456789");
    ScriptedRandom random(1);
    random.queue({0.5f});
    // The queued draw of 0.5 fixes the new id at 0x3080. The last check needs both the name and
    // this id.
    EXPECT_EQ(mLd_new_town_id(), 0x3080);
    EXPECT_EQ(common_data.save.town.present, 1);
    EXPECT_TRUE(mLd_is_this_town(common_data.save.town.name, 0x3080));
}

} // namespace

namespace {

using namespace orv::game_test;

class FieldGenTest : public FieldTest {
protected:
    // Counts a code over the whole grid of 7 x 10 cells.
    static int count_code(const uint8_t* g, uint8_t code) {
        int n = 0;
        for (int i = 0; i < 70; i++) n += g[i] == code;
        return n;
    }
};

TEST_F(FieldGenTest, GeneratedTownsHaveOneCliffOneRiverAndAllFeatures) {
    fix.install();
    // The layout depends on the random draws, so the rules are checked over 60 seeds; the seed is
    // printed on failure so that the town can be made again.
    for (uint32_t seed = 1; seed <= 60; seed++) {
        ScriptedRandom random(seed);
        uint16_t numbers[70];
        fieldgen_generate(numbers, nullptr, 0);
        const uint8_t* g = fieldgen_last_grid();
        // The fixture supplies no templates here, so every town must come from the generator. The
        // border counts below assume its single cliff.
        ASSERT_FALSE(fieldgen_last_was_template());
        // One cliff from the left border (61) to the right border (62).
        int left = 0, right = 0;
        for (int z = 0; z < 10; z++) {
            left += g[7 * z] == 61;
            right += g[6 + 7 * z] == 62;
        }
        EXPECT_EQ(left, 1) << seed;
        EXPECT_EQ(right, 1) << seed;
        // One river entering from the top: 1 above 13 in one column.
        int starts = 0, entry = -1;
        for (int x = 0; x < 7; x++)
            if (g[x] == 1) {
                starts++;
                entry = x;
            }
        ASSERT_EQ(starts, 1) << seed;
        // The cell below the entry, one row of 7 further on, must continue the river.
        EXPECT_EQ(g[entry + 7], 13) << seed;
        EXPECT_NE(entry, 3) << seed;
        // A waterfall where they cross; nothing through the block below the middle.
        int falls = 0;
        for (int i = 0; i < 70; i++) falls += g[i] >= 22 && g[i] <= 38;
        EXPECT_GE(falls, 1) << seed;
        EXPECT_EQ(g[3 + 7 * 2], 14) << seed;
        // The river reaches row 6 (plain river, its bridge, the near-beach bridge or a variant).
        int row6_river = 0;
        for (int x = 1; x <= 5; x++) {
            const uint8_t c = g[x + 7 * 6];
            row6_river += c == 64 || c == 82 || c == 47 || c == 69;
        }
        EXPECT_EQ(row6_river, 1) << seed;
        // The features: ramps, specials, the row-6 blocks and the river variant.
        EXPECT_EQ(count_code(g, 66), 1) << seed;
        EXPECT_EQ(count_code(g, 68), 1) << seed;
        EXPECT_EQ(count_code(g, 84), 1) << seed;
        EXPECT_EQ(count_code(g, 85), 1) << seed;
        EXPECT_EQ(g[5 + 7 * 6], 100) << seed;
        int ramps = 0, variants = 0, bridges = 0;
        for (int i = 0; i < 70; i++) {
            ramps += g[i] >= 54 && g[i] <= 60;
            variants += g[i] >= 69 && g[i] <= 75;
            // Codes 47 to 53 and the separate code 82 are both counted as bridges, so a town needs
            // at least two from the two groups together.
            bridges += (g[i] >= 47 && g[i] <= 53) || g[i] == 82;
        }
        EXPECT_EQ(ramps, 2) << seed;
        EXPECT_EQ(variants, 1) << seed;
        EXPECT_GE(bridges, 2) << seed;
        // No type table: every cell takes row 161; one cliff lifts the corner to level 1.
        EXPECT_EQ(numbers[0] & 0x3FFF, 161) << seed;
        // The top two bits of a block number are its level. The top corner lies above the one
        // cliff at level 1, and the bottom row is back at 0.
        EXPECT_EQ(numbers[0] >> 14, 1) << seed;
        EXPECT_EQ(numbers[7 * 9] >> 14, 0) << seed;
    }
}

TEST_F(FieldGenTest, TemplateTownsHaveTwoCliffsAndTheNearBeachBridge) {
    // A hand-made grid with two cliffs (rows 3 and 5) and a river down column 2.
    static uint8_t tmpl[10][70];
    uint8_t g[70] = {5,   0,   1,  0,  0,  0,   8,  9,  12,  13, 11, 12, 12,  10,  2,   39,  40,  14,
                     39,  39,  4,  61, 15, 22,  15, 15, 15,  62, 2,  39, 40,  39,  39,  39,  4,   61,
                     15,  22,  15, 15, 15, 62,  2,  39, 40,  39, 39, 39, 4,   101, 101, 101, 101, 101,
                     101, 101, 83, 83, 83, 102, 98, 99, 102, 83, 83, 83, 103, 103, 103, 103};
    // All ten templates are the same grid, so the checks hold whichever one is drawn.
    for (auto& t : tmpl) std::memcpy(t, g, 70);
    fix.data.templates = tmpl;
    fix.install();
    ScriptedRandom random(3);
    random.queue({0.0f}); // a template town
    uint16_t numbers[70];
    fieldgen_generate(numbers, nullptr, 0);
    const uint8_t* out = fieldgen_last_grid();
    EXPECT_TRUE(fieldgen_last_was_template());
    // The template has the plain river code 40 in column 2 at rows 2, 4 and 6. Generation turns
    // these into three different cells: 47, 69 and 82.
    EXPECT_EQ(out[2 + 7 * 2], 47);  // the bridge above the waterfall row
    EXPECT_EQ(out[2 + 7 * 6], 82);  // the second bridge comes from the near-beach bridge
    EXPECT_EQ(out[2 + 7 * 4], 69);  // the river variant
    EXPECT_EQ(numbers[0] >> 14, 2); // two cliffs: corner level 2
    // The level question reads the saved town blocks rather than the generator's output, so the
    // corner is copied there first.
    common_data.save.town_blocks[0] = numbers[0];
    EXPECT_TRUE(fieldgen_town_top_is_level2());
}

TEST_F(FieldGenTest, EdgeFixWearsThePairsOfTheKindsProfiles) {
    static uint8_t profiles[108][4] = {};
    // With 16 units to a row, 7 and 23 are column 7 of rows 0 and 1, a pair reaching inwards from
    // the top edge. The left-edge pairs are columns 0 and 1 of rows 5 and 12.
    profiles[39][0] = 1; // top edge: (7, 23)
    profiles[39][1] = 3; // left edge: (80, 81), (192, 193)
    fix.data.edge_profiles = profiles;
    fix.install();
    uint32_t attrs[256];
    for (uint32_t& a : attrs) a = 1u << 26; // attribute 1 wears to 2
    int32_t n = 0;
    fieldgen_block_variant(&n, 39, 1);
    EXPECT_EQ(n, 2);
    // False means that units were changed. The second call finds the pairs already worn and
    // returns true, as does kind 0, whose profile is all zero.
    EXPECT_FALSE(fieldgen_block_edge_fix(39, attrs));
    for (int u : {7, 23, 80, 81, 192, 193}) EXPECT_EQ(attrs[u] >> 26, 2u) << u;
    // A unit outside the profile's pairs keeps attribute 1.
    EXPECT_EQ(attrs[0] >> 26, 1u);
    EXPECT_TRUE(fieldgen_block_edge_fix(39, attrs));
    EXPECT_TRUE(fieldgen_block_edge_fix(0, attrs));
}

} // namespace

#include "game/m_clock.h"

namespace {

using namespace orv::game_test;

class RoomTest : public FieldTest {};

TEST_F(RoomTest, FloorsAndWallsFromResourcesOrDesigns) {
    // Records 0 to 70, each with its own number in the first byte, so a copied palette shows which
    // record it came from.
    std::vector<uint8_t> floors(71 * kRoomFloorBytes), walls(71 * kRoomWallBytes);
    for (int n = 0; n < 71; n++) {
        floors[n * kRoomFloorBytes] = static_cast<uint8_t>(n); // palette word 0 big-endian: (n, 0x80)
        floors[n * kRoomFloorBytes + 1] = 0x80;
        walls[n * kRoomWallBytes] = static_cast<uint8_t>(n);
    }
    fakes.data_resources[29] = floors;
    fakes.data_resources[30] = walls;
    std::vector<uint8_t> dst(kRoomFloorBytes);
    room_set_floor(dst.data(), 70);
    EXPECT_EQ(dst[0], 0x80); // swapped
    EXPECT_EQ(dst[1], 70);
    // 71 is one past the last record and falls back to record 0. The length 8224 in the log is a
    // 32-byte palette and four textures of 2048 bytes.
    room_set_floor(dst.data(), 71);
    EXPECT_EQ(dst[1], 0);
    EXPECT_TRUE(fakes.log.has("aram_copy(29,0,8224)"));
    fakes.log.clear();
    // The owner's designs: 544-byte records from 0x1240 of the player record (player 0 without
    // an owner).
    room_set_floor(dst.data(), 87); // design 0
    EXPECT_TRUE(fakes.log.has("design_copy_palette(" + std::to_string(0x20 + 0x1240) + ")"));
    EXPECT_EQ(fakes.log.count("design_copy_texture(" + std::to_string(0x20 + 0x1240) + ")"), 4);
    // The first byte of the fourth texture, so all four copies must have gone to their own places
    // instead of over one another.
    EXPECT_EQ(dst[32 + 2048 * 3], 0xD2);
    fakes.log.clear();
    room_set_wall(dst.data(), 79); // design 7
    // A wall has two textures where a floor has four. The design's record starts at 7 * 544 bytes
    // into the list.
    EXPECT_EQ(fakes.log.count("design_copy_texture(" + std::to_string(0x20 + 0x1240 + 7 * 544) + ")"), 2);
    room_set_wall(dst.data(), 80);
    // 80 is past the last design, so wall 0 is loaded: 32 + 2 * 2048 = 4128 bytes.
    EXPECT_TRUE(fakes.log.has("aram_copy(30,0,4128)"));
    room_set_wall(nullptr, 3);
}

TEST_F(RoomTest, FurnitureCodesAndCatalogueConversions) {
    // Furniture codes come in two ranges of four codes per index, one for each direction. The
    // range from 0x1000 holds 1024 indices, so 0x3000 continues at 1024.
    EXPECT_EQ(ftr_item_to_index(0x3000), 1024);
    EXPECT_EQ(ftr_item_to_index(0x2000), 0);
    EXPECT_EQ(ftr_index_to_item(1024, 1), 0x3001);
    // 0x1000 + 4 * 5 + 2 = 0x1016: the index picks a group of four codes and the direction a code
    // within it.
    EXPECT_EQ(ftr_index_to_item(5, 2), 0x1016);
    EXPECT_EQ(ftr_index_to_item(-1, 0), 0x1000);
    struct Row {
        uint16_t furniture, goods;
    } rows[] = {{0x17AC, 0x2400},
                {0x17B3, 0x2401},
                {0x1BC8, 0x2D00},
                {0x1C68, 0x2300},
                {0x1D08, 0x2204},
                {static_cast<uint16_t>(0x1000 + 4 * 1021), 0x2245},
                {0x30FC, 0x2B00},
                {static_cast<uint16_t>(0x2000 + 4 * 1107), 0x2254},
                {static_cast<uint16_t>(0x2000 + 4 * 1123), 0x2200}};
    for (const Row& r : rows) EXPECT_EQ(item_to_catalog_code(r.furniture), r.goods) << std::hex << r.furniture;
    EXPECT_EQ(item_to_catalog_code(0x2100), 0x2100);
    // Converting back loses the direction: 0x17B3 became goods 0x2401 above, and that returns as
    // 0x17B0, direction 0 of the same piece.
    EXPECT_EQ(catalog_to_item_code(0x2401, 0), 0x17B0);
    EXPECT_EQ(catalog_to_item_code(0x2B01, 0), 0x3100);
    EXPECT_EQ(catalog_to_item_code(0x2B01, 1), 0x2B01); // keep: only the first five rows convert
    EXPECT_EQ(catalog_to_item_code(0x2245, 1), 0x1000 + 4 * 1021);
    EXPECT_EQ(catalog_to_item_code(0x2240, 0), 0x3190);
    EXPECT_EQ(ftr_index_class(1266), 16);
    EXPECT_EQ(ftr_linked_index(1266, 0), -1);
}

TEST_F(RoomTest, LightsByModeNightAndDay) {
    GameClock& clock = game_clock();
    for (int h = 0; h < 4; h++) {
        std::memset(common_data.save.houses[h], ' ', 20);
        // A name of blanks with both id bytes 0xFF makes a house without an owner. Houses 1 and 3
        // then get a letter each and count as owned.
        common_data.save.houses[h][0x12] = common_data.save.houses[h][0x13] = 0xFF;
    }
    common_data.save.houses[1][0] = 'A';
    common_data.save.houses[3][0] = 'B';
    common_data.save.house_map = 228;
    common_data.rt.player_no = 1;
    struct Case {
        int32_t seconds, mode;
        uint32_t bits;
    } cases[] = {{3600, 0, 0x55}, {40000, 0, 0}, {70000, 1, (1u << 2) | (1u << 6)}, {70000, 3, 1u << 6}, {40000, 2, 0}};
    for (const Case& c : cases) {
        clock.day_seconds = c.seconds;
        EXPECT_EQ(room_lights_init(c.mode), 1);
        EXPECT_EQ(room_light_record()->bits, c.bits) << c.seconds << " " << c.mode;
    }
    EXPECT_EQ(room_lights_init(4), 0);
    // Light 13 reads as on, but asking to switch it on is refused with 0.
    EXPECT_EQ(room_light_is_on(13), 1);
    EXPECT_EQ(room_light_on(13), 0);
    // 30000 seconds is 8:20 in the morning, when the cottage light, number 8, must be off.
    clock.day_seconds = 30000;
    room_cottage_light_by_time();
    EXPECT_EQ(room_light_is_on(8), 0);
}

} // namespace

namespace {

using namespace orv::game_test;

class FieldSoundTest : public FieldTest {};

TEST_F(FieldSoundTest, SoundSceneTypeByFieldSceneAndFlags) {
    struct Case {
        int32_t scene, flag_b, flag_c;
        int32_t type; // -1: none
    } cases[] = {{8, 0, 0, 1},   {8, 1, 0, 9},   {8, 0, 1, 8},  {33, 0, 0, -1}, {9, 0, 0, 2},  {9, 1, 0, 10},
                 {35, 0, 0, 15}, {50, 0, 0, 16}, {19, 0, 0, 3}, {16, 0, 0, 4},  {15, 0, 0, 4}, {6, 0, 0, 2}};
    for (const Case& c : cases) {
        fakes.event_flag_b = c.flag_b;
        fakes.event_flag_c = c.flag_c;
        fix.scene(c.scene, plain);
        // Cleared for each case, so the log holds only the calls made while this field is built.
        fakes.log.clear();
        ASSERT_NE(fix.make(c.scene), nullptr) << c.scene;
        const auto modes = fakes.log.starting("Vx_SetSceneMode");
        if (c.type < 0)
            EXPECT_TRUE(modes.empty()) << c.scene;
        else
            EXPECT_EQ(modes, std::vector<std::string>{"Vx_SetSceneMode(" + std::to_string(c.type) + ")"}) << c.scene;
        field_release();
    }
}

TEST_F(FieldSoundTest, NewTownFillsTheStoredLayout) {
    fix.layout(5, {{4, 0x0801}});
    // The generator may ask for any kind, so every kind gets a row with layout 5, whose item at
    // unit 4 shows that a layout was copied.
    for (int k = 0; k < 120; k++) fix.row(1, 5, static_cast<uint8_t>(k)); // rows of every kind use layout 5
    fix.install();
    ScriptedRandom random(4);
    field_make_new_town(nullptr);
    EXPECT_EQ(common_data.save.town_blocks[0] >> 14, 1);
    // Each stored block holds its row's layout (the fixture's plain rows use layouts 1 and 203).
    int from_layout5 = 0;
    for (int b = 0; b < 30; b++) {
        // Turns the index of a stored block into a cell of the 7-wide map by stepping over the
        // border: b = 0 is cell (1, 1), or 8, and b = 6 is cell (2, 2), or 16.
        const int cell = (b % 5 + 1) + 7 * (b / 5 + 1);
        const uint16_t layout = fix.rows[common_data.save.town_blocks[cell] & 0x3FFF].layout;
        EXPECT_EQ(common_data.save.town_items[b][4], layout == 5 ? 0x0801 : 0) << b;
        from_layout5 += layout == 5;
    }
    // Without this the loop could pass with only the fixture's own rows, whose layouts have
    // nothing at unit 4.
    EXPECT_GT(from_layout5, 10);
    int32_t island[2];
    field_island_columns(island);
    EXPECT_EQ(island[0], 4);
    EXPECT_EQ(island[1], 5);
    // The island's items live in their own part of the save and must be filled along with the
    // town's.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(common_data.save.island + 0x14)[4], 0x0801);
}

} // namespace

namespace {

using namespace orv::game_test;

TEST(RoomFurniture, FootprintsInTheOccupancyLayer) {
    FakeNeighbours fakes;
    const uint16_t sofa_west = 0x1000 + 4 * 10 + 2; // size 1 facing direction 2: second unit at (-1, 0)
    const uint16_t table = 0x1000 + 4 * 11;         // size 2
    fakes.furniture_sizes[sofa_west] = 1;
    fakes.furniture_sizes[table] = 2;
    uint16_t items[256] = {}, layer[256];
    items[0 + 16 * 4] = sofa_west; // at unit x 0: only its anchor fits
    items[14 + 16 * 15] = table;   // bottom row: only the top pair fits
    items[5] = 0x2100;             // not furniture
    // Filled with 0xFF rather than 0, so the count below also proves that the function clears
    // every unit it does not cover.
    std::memset(layer, 0xFF, sizeof layer);
    ftr_occupancy_layer(layer, items);
    int written = 0;
    for (uint16_t v : layer) written += v != 0;
    // One unit for the sofa, whose second would be at x = -1, and two for the table, whose lower
    // pair would be at z = 16.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(layer[0 + 16 * 4], sofa_west);
    EXPECT_EQ(layer[14 + 16 * 15], table);
    EXPECT_EQ(layer[15 + 16 * 15], table);
    FurnitureCell cells[4];
    // An item that is not furniture gives 3 and leaves the first cell unused, so a caller must
    // look at the result before using the cells.
    EXPECT_EQ(furniture_item_cells(0x2100, 1, 1, cells), 3);
    EXPECT_EQ(cells[0].used, 0);
    EXPECT_EQ(furniture_item_cells(sofa_west, 5, 5, cells), 1);
    EXPECT_EQ(cells[1].x, 4);
    EXPECT_EQ(ftr_size_class(0x2100), 0);
}

} // namespace

namespace {

using namespace orv::game_test;

TEST(RoomDebug, ConsoleGameNumberWrapsAndPlaces) {
    FakeNeighbours fakes;
    auto play = std::make_unique<PlayState>();
    std::memset(play.get(), 0, sizeof(PlayState));
    // The debug functions read the pads through this global, so it must point to a live play state
    // during the test.
    play_running = play.get();
    const uint16_t game20 = static_cast<uint16_t>(0x1000 + 4 * 1007);
    const uint16_t game0 = static_cast<uint16_t>(0x1000 + 4 * 874);
    fakes.item_names[game20] = "console game";
    // The number runs from 0 to 20. The button bit below advances it by one on each print, so the
    // two calls go from 19 to 20 and then back to 0.
    room_light_record()->debug_number = 19;
    play->state.pads[0].on.buttons = 0x1000;
    RecordingPrinter printer;
    room_debug_print_console_game(printer.get()); // 20
    room_debug_print_console_game(printer.get()); // 21 wraps to 0
    EXPECT_EQ(printer.lines[0], "3,26,c8c8faff:console game     20");
    EXPECT_EQ(room_light_record()->debug_number, 0);
    // Placing needs the trigger bit and a living furniture manager.
    play->state.pads[0].on.buttons = 0x2000;
    room_debug_place_console_game();
    // No furniture manager is present yet, so the button alone must not reach any furniture call.
    EXPECT_TRUE(fakes.log.starting("furniture_").empty());
    fakes.furniture_present = 1;
    // The value the placing call returns; it has to reappear as the second argument of the queue
    // call.
    fakes.furniture_place_value = 2;
    room_debug_place_console_game();
    EXPECT_EQ(fakes.log.starting("furniture_"),
              (std::vector<std::string>{"furniture_place_in_front(" + std::to_string(game0) + ")",
                                        "furniture_queue_place(" + std::to_string(game0) + ",2)"}));
    room_light_record()->debug_number = 0;
    // The play state is destroyed at the end of the test, so the global pointer must not go on
    // pointing to it.
    play_running = nullptr;
}

} // namespace
