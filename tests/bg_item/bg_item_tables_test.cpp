// The field item layer's tables: classification of item codes into draw kinds and variants in
// the four layers, what is drawn at all, shake budgets and the jitter table.
#include "support/game/game_harness.h"

#include "bg_item/bg_item_common.h"
#include "support/game/field_item_harness.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Attribute 22 is in group B (holes and buried marks take their second material there).
const uint32_t kGroupB = CollisionField::word(22, 0, 0, 0, 0, 0);

TEST(FieldItemCodes, ClassifyIntoKindsAndVariants) {
    FakeNeighbours fakes;
    // Icon kinds come from the fake neighbour, so the furniture and goods rows can be worked out
    // by hand. 0x3FFF is given none here and lands on 0 + 68 = 68.
    fakes.icon_kinds[0x1234] = 5;
    fakes.icon_kinds[0x2345] = 9;
    struct Case {
        const char* what;
        uint16_t code;
        uint32_t word;
        const FieldItemVariant* variant;
        int kind;
        int variant_no;
        bool edge;
    };
    // A null variant means the plain tables. The festive table has extra kinds in the middle, so
    // later kinds shift: icon kind 5 gives 5 + 68 = 73 plain and 5 + 70 = 75 festive, the fish
    // goes from 121 to 123 and the undrawn kind from 122 to 124. The collision word matters in the
    // group B rows: the same hole 0x013 is kind 11 without it and 12 with it.
    const Case cases[] = {
        {"the second stone shape", 0x064, 0, nullptr, 17, 1, false},
        {"the first stone of the other set", 0x06A, 0, nullptr, 16, 0, false},
        {"a fence stands on the unit edge", 0x005, 0, nullptr, 4, 0, true},
        {"third weed shape", 0x00A, 0, nullptr, 6, 2, false},
        {"a hole by its shape", 0x013, 0, nullptr, 11, 2, false},
        {"a hole in group B takes kind 12", 0x013, kGroupB, nullptr, 12, 2, false},
        {"a buried mark in group B takes kind 14", 0x02B, kGroupB, nullptr, 14, 1, false},
        {"an apple tree with fruit", 0x80C, 0, nullptr, 27, 0, false},
        {"a grown cedar", 0x861, 0, nullptr, 53, 0, false},
        {"the third flower set", 0x84D, 0, nullptr, 36, 2, false},
        {"0x86A is the fish", 0x86A, 0, nullptr, 121, 0, false},
        {"class-0 codes 0x100-0x7FF draw the fish", 0x100, 0, nullptr, 121, 0, false},
        {"and so do 0xA00-0xFFF", 0xA00, 0, nullptr, 121, 0, false},
        {"codes past the first table have no record: not drawn", 0x083, 0, nullptr, 122, 0, false},
        {"nor past the tree table", 0x86B, 0, nullptr, 122, 0, false},
        {"furniture: icon kind + 68", 0x1234, 0, nullptr, 73, 0, false},
        {"goods: icon kind + 68", 0x2345, 0, nullptr, 77, 0, false},
        {"class 4 is the fish", 0x4123, 0, nullptr, 121, 0, false},
        {"the last class-3 code is furniture", 0x3FFF, 0, nullptr, 68, 0, false},
        {"festive: a lit tree", 0x060, 0, &field_item_variant_xmas, 33, 0, false},
        {"festive: a lit cedar", 0x082, 0, &field_item_variant_xmas, 55, 0, false},
        {"festive: the weeds take the first shape", 0x00A, 0, &field_item_variant_xmas, 6, 0, false},
        {"festive: kinds 33-53 move up one", 0x845, 0, &field_item_variant_xmas, 35, 0, false},
        {"festive: kinds 54 and on move up two", 0x074, 0, &field_item_variant_xmas, 56, 0, false},
        {"festive: furniture + 70", 0x1234, 0, &field_item_variant_xmas, 75, 0, false},
        {"festive: the fish is 123", 0x100, 0, &field_item_variant_xmas, 123, 0, false},
        {"festive: nothing is 124", 0x083, 0, &field_item_variant_xmas, 124, 0, false},
        {"blossom keeps the plain kinds", 0x1234, 0, &field_item_variant_cherry, 73, 0, false},
    };
    for (const Case& c : cases) {
        const field_item_code_record r = field_item_code_record_of(c.code, c.word, c.variant);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.variant, c.variant_no) << c.what;
        // edge asks which offset table the x axis uses. The fence is the one row here that expects
        // the unit edges; along z even the fence uses the centres.
        EXPECT_EQ(r.x_offsets == field_item_unit_edges, c.edge) << c.what;
        EXPECT_EQ(r.z_offsets, field_item_unit_centres) << c.what;
    }
}

TEST(FieldItemCodes, DrawnCodes) {
    // The pairs sit on both sides of each border: 0x8FF and 0xA00 are drawn, while 0x900 and 0x9FF
    // between them are not. Classification alone does not decide this, since class 4 has a kind
    // above and 0x4000 is still not drawn. 0xFFFF is the reserved mark, so a reserved unit shows
    // nothing.
    const std::pair<uint16_t, bool> cases[] = {{0, false},     {1, true},       {0x900, false},
                                               {0x9FF, false}, {0x8FF, true},   {0xA00, true},
                                               {0x3FFF, true}, {0x4000, false}, {0xFFFF, false}};
    for (auto [code, drawn] : cases) EXPECT_EQ(field_item_code_drawable(code), drawn) << std::hex << code;
}

TEST(FieldItemCodes, ShakeBudgets) {
    const std::pair<uint16_t, int> cases[] = {
        {0, 0},     {0x801, 1}, {0x864, 1}, {0x802, 2},   {0x865, 2},   {0x803, 3},    {0x804, 3}, {0x80C, 3},
        {0x05E, 3}, {0x069, 3}, {0x082, 3}, {0x805, 255}, {0x062, 255}, {0x2800, 255}, {0x868, 3}, {0x837, 255}};
    // The budget is looked up for each code and is not a steady climb: 0x803 and 0x804 both have
    // 3, and the very next code, 0x805, has 255.
    for (auto [code, budget] : cases) EXPECT_EQ(field_item_shake_budget_of(code), budget) << std::hex << code;
}

TEST(FieldItemCodes, JitterOfAUnit) {
    // Unit (5, 6): index (6 & 3) + (5 & 3) x 4 = 6.
    EXPECT_EQ(field_item_jitter_index(5, 6), 6);
    // The index uses the low two bits of each coordinate, so the pattern repeats every 4 units:
    // (9, 10) also gives 2 + 1 x 4 = 6. The item anchor test relies on this same 2.5.
    EXPECT_EQ(field_item_jitter_x[6], 2.5f);
    EXPECT_EQ(field_item_jitter_z[6], 0.0f);
}

} // namespace
