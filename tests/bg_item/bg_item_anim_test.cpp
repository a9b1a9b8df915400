// The ground animations by hand at frame factors 1 and 2: tree shaking, rock hits, planting a
// sapling, closing the special hole, fading items and the refused bee tree.
#include "support/game/field_item_harness.h"

#include "actor/creature/ac_insect.h"
#include "bg_item/bg_item_anim.h"
#include "support/game/effect_harness.h"

#include "game/m_field_info.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace orv::game_test;

// A block is 16 units wide, so unit 21 is the sixth unit of block 1 on either axis.
constexpr int kX = 16 + 5, kZ = 16 + 5; // a unit in the player's block (1, 1)

// The shake lowers the tree's code from 0x80C to 0x809 at once and marks three neighbouring units
// with 0xFFFF. The apples replace those marks only when their flights are over.
TEST(GroundAnimations, AShakenAppleTreeDropsThreeApples) {
    for (double ff : {1.0, 2.0}) {
        FakeNeighbours fakes;
        FieldItemShell items(fakes);
        items.shell().set_frame_factor(ff);
        items.field().item(kX, kZ, 0x80C);
        items.construct();
        items.move();
        Vec3f out;
        items.service()->shake_tree(0x80C, kX, kZ, &out);
        EXPECT_EQ(code_at(kX, kZ), 0x809) << ff;
        const std::pair<int, int> targets[3] = {{kX - 1, kZ}, {kX + 1, kZ}, {kX, kZ + 1}};
        for (auto [x, z] : targets) EXPECT_EQ(code_at(x, z), 0xFFFF) << "reserved while falling";
        // The position handed back is the centre of the third target, the unit on the +z side of
        // the tree.
        const Vec3f front = unit_centre(kX, kZ + 1);
        EXPECT_FLOAT_EQ(out.x, front.x);
        EXPECT_FLOAT_EQ(out.z, front.z);
        // Each lands (its bounce starts) once t has reached 14, 18 and 22 half-steps.
        int landed_at[3] = {-1, -1, -1};
        // Notes the first frame in which each flight's bounce count reads 0. The slowest apple
        // lands near frame 45, so 80 frames also leave time for the bounce and the placing.
        for (int frame = 1; frame <= 80; frame++) {
            items.move();
            for (int i = 0; i < 3; i++)
                if (landed_at[i] < 0 && items.data().flights_b[i].bounces == 0) landed_at[i] = frame;
        }
        for (int i = 0; i < 3; i++) {
            // A frame advances ff / 2 half-steps. The first apple is due at 14 / 0.5 + 1 = 29 with
            // factor 1 and at 14 / 1 + 1 = 15 with factor 2; one frame either way is allowed.
            const double expected = (14 + 4 * i) / (ff / 2.0) + 1.0;
            EXPECT_NEAR(landed_at[i], expected, 1.0) << "item " << i << " at ff " << ff;
        }
        for (auto [x, z] : targets) EXPECT_EQ(code_at(x, z), 0x2800) << "placed after the bounce";
        // A null move pointer marks a free record, so every flight has given its record back.
        for (const field_item_flight& f : items.data().flights_b) EXPECT_EQ(f.move, nullptr);
    }
}

TEST(GroundAnimations, AStruckRockGivesItemsByHitsThenSettles) {
    for (double ff : {1.0, 2.0}) {
        FakeNeighbours fakes;
        FieldItemShell items(fakes);
        items.shell().set_frame_factor(ff);
        items.field().item(kX, kZ, 0x6A);
        items.construct();
        const Vec3f rock = unit_centre(kX, kZ);
        // No frame runs between the hits, so all seven fall inside the same window and their items
        // are still in flight when the records are read.
        for (int hit = 0; hit < 7; hit++) EXPECT_EQ(items.service()->hit_rock(&rock, 0x4000), 1);
        EXPECT_EQ(code_at(kX, kZ), 0x6F);
        std::vector<int> codes;
        for (const field_item_flight& f : items.data().flights_a)
            if (f.move != nullptr) codes.push_back(f.landing_code);
        // Hits one to three give 0x2103, four to six 0x2100 and the seventh 0x2101.
        EXPECT_EQ(codes, (std::vector<int>{0x2103, 0x2103, 0x2103, 0x2100, 0x2100, 0x2100, 0x2101})) << ff;
        // The window: int(0 x 0.6 + 386) steps.
        items.move(static_cast<int>(380 / ff));
        EXPECT_EQ(code_at(kX, kZ), 0x6F);
        // The two moves stop just short of the 386 steps and then just past them: 380 and then 391
        // steps at factor 1, 2 x 190 = 380 and then 2 x 196 = 392 at factor 2.
        items.move(static_cast<int>(10 / ff) + 1);
        EXPECT_EQ(code_at(kX, kZ), 0x63) << "settled: the rock code - 7";
    }
}

TEST(GroundAnimations, ASixthRockFinishesTheRecordItTakes) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    // Six rocks stand two units apart in one row, with codes 0x6A to 0x6E and then 0x6A again.
    // That is one rock more than can shake at the same time.
    for (int i = 0; i < 6; i++) items.field().item(16 + 2 * i, 16 + 1, static_cast<uint16_t>(0x6A + i % 5));
    items.construct();
    for (int i = 0; i < 6; i++) {
        const Vec3f rock = unit_centre(16 + 2 * i, 16 + 1);
        EXPECT_EQ(items.service()->hit_rock(&rock, 0), 1);
    }
    // The first rock took record 4; the sixth takes it again and the first rock is finished.
    EXPECT_EQ(code_at(16, 16 + 1), 0x6A - 7);
    // The sixth rock now shows the shaking code 0x6F, while the first has settled at 0x6A - 7 =
    // 0x63 without waiting for its window to end.
    EXPECT_EQ(code_at(16 + 10, 16 + 1), 0x6F);
    // A shaking rock no record holds is not taken.
    items.field().item(16 + 12, 16 + 8, 0x6F);
    const Vec3f stray = unit_centre(16 + 12, 16 + 8);
    EXPECT_EQ(items.service()->hit_rock(&stray, 0), 0);
    EXPECT_EQ(code_at(16 + 12, 16 + 8), 0x6F);
}

TEST(GroundAnimations, ASaplingWobblesOutOfTheFilledHole) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(kX, kZ, 17);
    items.construct();
    items.field().item(kX, kZ, 17); // holes are cleared at construction
    const Vec3f hole = unit_centre(kX, kZ);
    EXPECT_EQ(items.service()->close_hole_at(0x2900, &hole, 46), 1);
    // The second call is refused while the first is still closing the hole, and it must leave the
    // unit's reservation as it is.
    EXPECT_EQ(items.service()->close_hole_at(0x2900, &hole, 46), 0) << "one pop record";
    EXPECT_EQ(code_at(kX, kZ), 0xFFFF);
    items.move(47);
    EXPECT_EQ(items.data().pop.mode, 0);
    // The pop has ended and passed the sapling on to a flight. The reference is kept so that the
    // last check looks at this same record.
    const field_item_flight& f = items.data().flights_a[0];
    ASSERT_NE(f.move, nullptr);
    EXPECT_EQ(f.landing_code, 0x800);
    EXPECT_TRUE(f.flags & 0x02);
    // The unit stays reserved across the change from pop to flight, and 0x800 is written only when
    // the flight ends.
    EXPECT_EQ(code_at(kX, kZ), 0xFFFF);
    items.move(200);
    EXPECT_EQ(code_at(kX, kZ), 0x800);
    EXPECT_EQ(f.move, nullptr);
}

// Left to run, the closing takes 10 + 40 = 50 moves, past the 46 given, and the unit ends empty.
// If the items are destroyed after 10 moves, the unfinished hole is stored as 92 instead.
TEST(GroundAnimations, TheSpecialHoleClosesToNothingOrBackTo92) {
    for (bool destroyed : {false, true}) {
        FakeNeighbours fakes;
        FieldItemShell items(fakes);
        items.construct();
        items.field().item(kX, kZ, 93);
        const Vec3f hole = unit_centre(kX, kZ);
        ASSERT_EQ(items.service()->close_hole_at(0, &hole, 46), 1);
        items.move(10);
        if (destroyed)
            items.destruct();
        else
            items.move(40);
        EXPECT_EQ(code_at(kX, kZ), destroyed ? 92 : 0);
    }
}

TEST(GroundAnimations, AFourthFadeTakesTheFaintest) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.construct();
    for (int i = 0; i < 5; i++) items.field().item(16 + i, 16 + 2, 0x2100);
    // Starts a fade for the item i units along the row and passes on the service's answer.
    auto fade = [&](int i) {
        const Vec3f at = unit_centre(16 + i, 16 + 2);
        return items.service()->fade_item_at(0x2100, &at);
    };
    EXPECT_EQ(fade(0), 1);
    items.move(2);
    EXPECT_EQ(fade(1), 1);
    items.move(1);
    EXPECT_EQ(fade(2), 1);
    EXPECT_EQ(code_at(16, 16 + 2), 0);
    const field_item_fade* fades = items.data().fades;
    // Each move takes 20 off the alpha. Record 0 has seen three moves and stands at 195, record 1
    // has seen one and stands at 235, and record 2 has seen none.
    EXPECT_EQ(fades[0].alpha, 255 - 60);
    EXPECT_EQ(fades[1].alpha, 255 - 20);
    // All three records are busy, yet the fourth item is accepted. It takes over record 0, which
    // then starts afresh, so record 1 is the faintest when the fifth arrives.
    EXPECT_EQ(fade(3), 1);
    // The items differ only in x, so x alone tells which one a record holds.
    EXPECT_FLOAT_EQ(fades[0].position.x, unit_centre(16 + 3, 0).x) << "record 0 was the faintest";
    EXPECT_EQ(fade(4), 1);
    EXPECT_FLOAT_EQ(fades[1].position.x, unit_centre(16 + 4, 0).x) << "then record 1";
}

TEST(GroundAnimations, ABeeTreeWithoutItsBeeDropsNothing) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(kX, kZ, 0x5E);
    items.construct();
    // The start value 5 differs from the expected -1, so the checks show that the call wrote the
    // position itself.
    Vec3f out = {5, 5, 5};
    items.service()->shake_tree(0x5E, kX, kZ, &out);
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_EQ(out.z, -1.0f);
    EXPECT_EQ(code_at(kX, kZ), 0x5E);
    for (const field_item_flight& f : items.data().flights_b) EXPECT_EQ(f.move, nullptr);
}

// The bare trees 0x804, 0x861 and 0x868 drop nothing and report a disturbance of kind 4 at their
// unit; a code outside the shake table does neither.
TEST(GroundAnimations, ABareTreeOnlyDisturbsTheInsects) {
    static std::vector<std::array<int32_t, 3>> reports;
    insect_service_table insects{};
    // The table holds a plain function pointer, so the lambda cannot capture anything. The list of
    // reports is static for that reason and has to be emptied for each case.
    insects.set_disturbance = [](int32_t kind, int32_t ux, int32_t uz) -> insect_service_table* {
        reports.push_back({kind, ux, uz});
        return nullptr;
    };
    struct Case {
        uint16_t tree;
        bool reported;
    };
    for (const Case& c : {Case{0x804, true}, Case{0x861, true}, Case{0x868, true}, Case{0x803, false}}) {
        reports.clear();
        FakeNeighbours fakes;
        FieldItemShell items(fakes);
        items.field().item(kX, kZ, c.tree);
        items.construct();
        // The table is set only around the shake and taken out again before the items are
        // destroyed, so the shared pointer never outlives the local table.
        service_table_pointers().insect = &insects;
        Vec3f out = {5, 5, 5};
        items.service()->shake_tree(c.tree, kX, kZ, &out);
        service_table_pointers().insect = nullptr;
        std::vector<std::array<int32_t, 3>> expected;
        if (c.reported) expected.push_back({4, kX, kZ});
        EXPECT_EQ(reports, expected) << std::hex << c.tree;
        EXPECT_EQ(out.x, -1.0f) << std::hex << c.tree;
        EXPECT_EQ(code_at(kX, kZ), c.tree) << "the tree stays";
        for (const field_item_flight& f : items.data().flights_b) EXPECT_EQ(f.move, nullptr);
    }
}

} // namespace

namespace {

// A wobbling 2147 ends with a sparkle above it: (13, 33, 10) away in the plain layer, (12, 27, 10)
// in the blossom layer; the winter layer behaves as the plain one.
TEST(GroundAnimations, TheWobbleEndsWithTheLayersSparkle) {
    struct Case {
        int16_t profile;
        Vec3f offset;
    };
    // The profile number picks the layer: 1 is plain, 79 blossom and 80 winter.
    for (const Case& c : {Case{1, {13, 33, 10}}, Case{79, {12, 27, 10}}, Case{80, {13, 33, 10}}}) {
        FakeNeighbours fakes;
        EffectShell fx;
        // The recorder is in place before the flight starts, so the effect requested at its end is
        // caught.
        EffectRequests requests;
        FieldItemShell items(fakes, c.profile);
        items.construct();
        const Vec3f at = {900.0f, 1.0f, 700.0f};
        // The flight starts and ends at the same point, so the item only wobbles on the spot. The
        // flags 0x83 include the 0x02 bit that the sapling's flight carries as well.
        ASSERT_NE(field_item_start_flight(&items.data(), items.data().pool_a, kFieldItemPoolA, 2147, &at, &at, 0x83, 0),
                  nullptr);
        items.move(300);
        const std::vector<EffectRequest> sparkles = requests.of(86);
        ASSERT_EQ(sparkles.size(), 1u) << c.profile;
        // From (900, 1, 700) the sparkle is due at (913, 34, 710) in the plain and winter layers
        // and at (912, 28, 710) in the blossom layer.
        EXPECT_FLOAT_EQ(sparkles[0].position.x, at.x + c.offset.x) << c.profile;
        EXPECT_FLOAT_EQ(sparkles[0].position.y, at.y + c.offset.y) << c.profile;
        EXPECT_FLOAT_EQ(sparkles[0].position.z, at.z + c.offset.z) << c.profile;
        // The item itself is placed in the unit that contains the flight's end point, whichever
        // layer is in use.
        EXPECT_EQ(code_at(22, 17), 2147);
    }
}

} // namespace
