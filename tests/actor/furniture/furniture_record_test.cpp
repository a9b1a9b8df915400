/*
 * Checks the lookups that turn an item code into a furniture number, a facing, a record and the
 * values derived from them. Codes hold the number times four plus the facing, in two separate
 * ranges, and the cases sit mostly at the edges of those ranges and of the tables. Records come
 * from a default, from a furnished room or from a data file, and the last test follows how an
 * installed set replaces another and is withdrawn. Installed tables are shared state, so they must
 * be gone before the next test reads them.
 */
#include <gtest/gtest.h>

#include "actor/furniture/furniture_record.h"
#include "support/game/game_data_file.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

TEST(FurnitureCodes, NumbersFacingsAndBothRanges) {
    // The two low bits are the facing, so 0x1041 and 0x1043 are the same item turned differently.
    EXPECT_TRUE(furniture_items_same(0x1041, 0x1043));
    EXPECT_FALSE(furniture_items_same(0x1041, 0x2041));
    EXPECT_TRUE(furniture_items_same(0x3000, 0x3003));
    EXPECT_EQ(furniture_item_with_facing(0x3002, 1), 0x3001);
    // A code outside both furniture ranges comes back unchanged.
    EXPECT_EQ(furniture_item_with_facing(0x2A05, 1), 0x2A05);
    struct Row {
        uint16_t number;
        int facing;
        uint16_t code;
    } rows[] = {
        {0, 0, 0x1000}, {1023, 3, 0x1FFF}, {1024, 0, 0x3000}, {1265, 2, 0x33C6}, {1266, 1, 4232}, {5, 6, 0x1016},
    };
    // Number 1265 is 241 past the start of the second range: 0x3000 + 241 × 4 + 2 = 0x33C6. Facing
    // 6 wraps to 2. Number 1266 has no code of its own and gets the fallback 4232, which is why
    // the way back is not checked for it.
    for (const Row& r : rows) {
        EXPECT_EQ(furniture_code_of_number(r.number, r.facing), r.code) << r.number;
        if (r.number < 1266) EXPECT_EQ(furniture_number_of_code(r.code), r.number) << r.number;
    }
    // The second range reaches numbers the tables do not have.
    EXPECT_EQ(furniture_number_of_code(0x3FFF), 2047);
    EXPECT_EQ(furniture_number_of_code(0x2A00), -1);
}

TEST(FurnitureCodes, RecordsSizeClassesAndVariants) {
    // The first number past the tables gets the default record, not a null pointer.
    EXPECT_EQ(furniture_record(1266), furniture_default_record());
    EXPECT_EQ(furniture_default_record()->size_kind, 4);
    EXPECT_FLOAT_EQ(furniture_default_record()->top_height, 15.7f);
    EXPECT_EQ(furniture_item_size_class_of_record(0x1040), 0); // no own record
    // -1 marks a code that is not furniture, as distinct from 0, which is a real size class.
    EXPECT_EQ(furniture_item_size_class_of_record(0x2A00), -1);
    struct {
        uint16_t code;
        int variant;
    } variants[] = {{7431, 0}, {7432, 3}, {7591, 3},  {5551, 0},  {5552, 1},  {6060, 2},  {7111, 2},
                    {7916, 4}, {8015, 4}, {12540, 5}, {12603, 5}, {12604, 0}, {0x2A00, 0}};
    // The codes lie at the edges of the variant ranges: 7431 gives 0 and 7432 gives 3. Variant 5
    // still holds at 12603 and ends at 12604, and a code that is not furniture gives 0.
    for (const auto& v : variants) EXPECT_EQ(furniture_item_variant(v.code), v.variant) << v.code;
}

TEST(FurnitureCodes, SyntheticRecordsGiveSizeClassesAndStorageSounds) {
    FakeNeighbours fakes;
    // The lookups below depend on the room's records, so it has to stay alive to the end of the
    // test.
    FurnishedRoom room(fakes);
    EXPECT_EQ(furniture_item_size_class_of_record(code(kStorage, 2)), 1);
    EXPECT_EQ(furniture_item_size_class_of_record(code(kTable)), 2);
    EXPECT_EQ(furniture_item_size_class_of_record(code(kLamp)), 0);
    EXPECT_EQ(furniture_item_size_class_of_record(code(kMaker)), 0);
    EXPECT_EQ(furniture_top_kind(kTable), 1);
    EXPECT_EQ(furniture_top_kind(kSmall), 2);
    // A number beyond the table reads as kind 0.
    EXPECT_EQ(furniture_top_kind(2000), 0);
    // Opening and closing by storage flag: kind A its own pair, the other storage kinds 1068/1069.
    EXPECT_EQ(furniture_storage_sound(kStorage, 0), 1070);
    EXPECT_EQ(furniture_storage_sound(kStorage, 1), 1071);
    // -1 means no sound. It answers for furniture without storage, for a number past the tables
    // and for a second argument other than 0 or 1.
    EXPECT_EQ(furniture_storage_sound(kLamp, 0), -1);
    EXPECT_EQ(furniture_storage_sound(kDisc, 1), -1);
    EXPECT_EQ(furniture_storage_sound(1300, 0), -1);
    EXPECT_EQ(furniture_storage_sound(kStorage, 2), -1);
}

TEST(FurnitureCodes, FootprintsAndEdgeSpans) {
    // Two-unit furniture turns its footprint with the facing.
    const int expected[4] = {3, 0, 1, 2};
    // The facing is added and wrapped at four: footprint 3 with facing 1 becomes 0.
    for (int f = 0; f < 4; f++) EXPECT_EQ(furniture_footprint_of(3, f), expected[f]);
    // Footprints 4 and 5, one unit and a square of four, look the same from each side and do not
    // turn.
    EXPECT_EQ(furniture_footprint_of(5, 2), 5);
    EXPECT_EQ(furniture_footprint_of(4, 3), 4);
    struct {
        int footprint;
        std::vector<int> units;
    } rows[] = {{0, {68, 52}}, {1, {68, 67}}, {2, {68, 84}}, {3, {68, 69}}, {4, {68}}, {5, {68, 69, 84, 85}}};
    // Units are numbered in rows of 16, so from 68 the neighbours are 52 and 84 in z, 67 and 69 in
    // x. Only the first n entries of the array are filled, and four is the largest footprint.
    for (const auto& r : rows) {
        int out[4];
        const int n = furniture_footprint_units(r.footprint, 68, out);
        EXPECT_EQ(std::vector<int>(out, out + n), r.units) << r.footprint;
    }
    // The long span lies on the side of the second unit: footprint 0 also covers 52, a row back,
    // and so reaches 60 towards minus z.
    EXPECT_FLOAT_EQ(furniture_edge_span(0).to_minus_z, 60.0f);
    EXPECT_FLOAT_EQ(furniture_edge_span(1).to_minus_x, 60.0f);
    EXPECT_FLOAT_EQ(furniture_edge_span(3).to_plus_x, 60.0f);
    EXPECT_FLOAT_EQ(furniture_edge_span(3).end_x, 0.1f);
    EXPECT_FLOAT_EQ(furniture_edge_span(5).to_plus_z, 40.0f);
    EXPECT_FLOAT_EQ(furniture_edge_span(4).end_z, 0.1f);
}

TEST(FurnitureCodes, PerNumberTables) {
    struct {
        uint16_t number;
        uint8_t param;
        int music;
        bool exception;
    } rows[] = {
        {65, 11, 1, false},    {289, 11, 1, false},  {915, 250, 1, false}, {1020, 96, 1, false},  {1228, 20, 1, false},
        {121, 127, 10, false}, {894, 127, 2, false}, {901, 127, 5, false}, {898, 127, 7, false},  {911, 127, 13, false},
        {912, 127, 14, false}, {917, 127, 9, false}, {918, 127, 8, false}, {919, 127, 15, false}, {948, 127, 16, false},
        {1030, 127, 1, true},  {1181, 127, 1, true}, {1232, 127, 1, true}, {1234, 127, 1, false},
    };
    // The first five rows vary the draw parameter, the next ten the music kind and the last four
    // the exception flag. The other columns stay at 127, 1 and false, and 1234 shows all three of
    // these at once.
    for (const auto& r : rows) {
        EXPECT_EQ(furniture_draw_param(r.number), r.param) << r.number;
        EXPECT_EQ(furniture_music_kind(r.number), r.music) << r.number;
        EXPECT_EQ(furniture_is_draw_exception(r.number), r.exception) << r.number;
    }
}

TEST(FurnitureCodes, TheDataFilesRecordsAndTopKindsAreInstalledAndGoWithTheFile) {
    // Number 5: a record with its model, scale and size kind and no procedures; number 7: a table.
    const std::string body = data_list("lamp_model", 0x800) +
                             "record lamp_record FurnitureRecord 1\n"
                             "  @lamp_model - - - - - - - 12.5 0.75 4 1 0 2 0 0 0x0020 -\nend\n"
                             "table furniture_records 5 1\n  @lamp_record\nend\n"
                             "table furniture_top_kinds 7 1\n  1\nend\n";
    {
        // The inner block limits the life of the file object, whose destruction takes its records
        // away again.
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        const FurnitureRecord* r = furniture_record(5);
        // Stops the test here if the record was not installed, since the following lines follow
        // its pointers.
        ASSERT_NE(r, furniture_default_record());
        ASSERT_NE(r->dl_opaque_a, nullptr);
        // The value 0x800 given to the list in the text comes back through the record, proving
        // that the reference was resolved.
        EXPECT_EQ(r->dl_opaque_a->w1, 0x800u);
        EXPECT_FLOAT_EQ(r->top_height, 12.5f);
        EXPECT_FLOAT_EQ(r->model_scale, 0.75f);
        EXPECT_EQ(r->size_kind, 4);
        EXPECT_EQ(r->light_kind, 2);
        EXPECT_EQ(r->flags, kFurnitureSwitchKept);
        EXPECT_NE(r->procs, nullptr) << "a record without procedures takes its number's set";
        // The table begins at number 5 with one entry, so the next number keeps the default.
        EXPECT_EQ(furniture_record(6), furniture_default_record());
        EXPECT_EQ(furniture_top_kind(7), 1);
    }
    EXPECT_EQ(furniture_record(5), furniture_default_record()) << "the file's records go with it";
    EXPECT_EQ(furniture_top_kind(7), 0);
    // Records installed after the file's stay.
    static const FurnitureRecord mine{};
    const FurnitureRecord* records[kFurnitureNumbers] = {};
    records[5] = &mine;
    static uint8_t top_kinds[kFurnitureNumbers] = {};
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        // Installed while the file object is still alive: its destructor must notice that the
        // tables are no longer its own and leave them.
        furniture_install_records(records, top_kinds);
    }
    EXPECT_NE(furniture_record(5), furniture_default_record());
    // Withdraws the test's tables before the local array goes out of scope.
    furniture_install_records(nullptr, nullptr);
}
