// The field background: its nine blocks round the player (absent ones skipped), the wave cycle's
// scrolls, colour and level, the point sounds by the shore flag with the nearest and second
// point, the evening sound of the kind-3 point by month and hour, and the draw's command order.
#include "support/game/effect_harness.h"

#include "actor/prop/ac_field_background.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "support/game/segment_words.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Each of the nine blocks gets two command lists of its own, so a call's address in the drawn
// output tells which block was drawn and by which of its lists.
class FieldBackgroundTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    CollisionField field{3, 3};
    PlayShell shell;
    // Copied before SetUp changes the month and hour, and put back in TearDown so that other tests
    // see the clock as it was.
    GameClock saved = game_clock();
    GfxCommand lists[9][2][1]{};

    void SetUp() override {
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 3; r++) {
                // The index is column + row * 3, so block (1, 0) owns lists[1] and block (0, 1)
                // owns lists[3].
                field.block(c, r).display_a = lists[c + r * 3][0];
                field.block(c, r).display_b = lists[c + r * 3][1];
            }
        // Blocks are 640 units wide: 1000 / 640 is 1.56, which falls in block 1 on both axes and
        // leaves a full ring of neighbours.
        shell.place_player(1000.0f, 0.0f, 1000.0f); // block (1, 1)
        game_clock().now.month = 7;
        game_clock().now.hour = 12;
    }
    void TearDown() override { game_clock() = saved; }
    void point(int c, int r, int i, uint16_t kind, float x, float z) {
        field.block(c, r).sound[i] = {kind, x, 0.0f, z};
    }
    // The comma after the number keeps sound 2 from also matching 22 or 28.
    size_t sounds(int n) { return fakes.log.starting("Vx_SourceLevelStart(" + std::to_string(n) + ",").size(); }
    // Copies the commands from the arena's base up to its write head, so it has to be called after
    // the draw whose output is wanted.
    std::vector<GfxCommand> list(GraphList l) {
        const TwoEndArena* a = graph_list(graph_context(), l);
        return {reinterpret_cast<const GfxCommand*>(a->base), reinterpret_cast<const GfxCommand*>(a->head)};
    }
};

TEST_F(FieldBackgroundTest, NineBlocksRoundThePlayerAbsentOnesSkipped) {
    LoneActor actor(shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    auto* b = actor.as<FieldBackground>();
    // The order runs from row 2 down to row 0 with the column changing fastest, so the player's
    // own block (1, 1) sits in the middle at index 4.
    const int order[9][2] = {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(b->blocks[i].column, order[i][0]);
        EXPECT_EQ(b->blocks[i].row, order[i][1]);
        EXPECT_FLOAT_EQ(b->blocks[i].x, 640.0f * order[i][0]);
        EXPECT_FLOAT_EQ(b->blocks[i].z, 640.0f * order[i][1]);
        EXPECT_EQ(b->blocks[i].in_use, 1);
    }
    shell.place_player(100.0f, 0.0f, 100.0f); // block (0, 0): five of its neighbours lie outside
    // Four blocks of the field touch the player's new place: (0, 0), (1, 0), (0, 1) and (1, 1).
    // Taking one away leaves the three expected below.
    field.remove_block(1, 0);
    actor.move();
    shell.new_frame();
    actor.draw();
    const std::vector<GfxCommand> translucent = list(kListTranslucent);
    int drawn = 0;
    // Summing over the lists of all nine blocks also catches a block drawn from the old set round
    // (1, 1), which was chosen when the actor was made.
    for (int k = 0; k < 9; k++) drawn += calls_of(translucent, lists[k][1]);
    EXPECT_EQ(drawn, 3) << "(0, 0), (0, 1) and (1, 1)";
    EXPECT_EQ(calls_of(translucent, lists[1][1]), 0) << "the removed block";
    EXPECT_EQ(calls_of(list(kListPreShadow), field_background_cull_wrapper), 3);
}

TEST_F(FieldBackgroundTest, WaveCycleScrollsColourAndLevel) {
    LoneActor actor(shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    auto* b = actor.as<FieldBackground>();
    // The counter already stands at 1 once the actor is made, so the 298 moves below bring it to
    // 299, the last value before the wrap.
    EXPECT_EQ(b->cycle_step, 1);
    EXPECT_EQ(b->scroll_a, -7);
    actor.move(298); // counter 299
    EXPECT_EQ(b->cycle_step, 299);
    EXPECT_EQ(b->scroll_a, -134);
    actor.move(1);
    EXPECT_EQ(b->cycle_step, 0) << "wrapped at 300";
    EXPECT_EQ(b->scroll_a, -7);
    EXPECT_EQ(b->scroll_b, 0) << "the level at its top";
    EXPECT_NEAR(m_collision_bg_wave_level(), 1.0f, 1e-3f);
    // With cos(-1.2) at about 0.362 the expected colour is near 157.4, 139.5 and 104.9. The
    // tolerance of 1 leaves room for the conversion to whole bytes.
    const float c = std::cos(-1.2f);
    EXPECT_NEAR(b->wave_colour[0], -21.0f * c + 165.0f, 1.0f);
    EXPECT_NEAR(b->wave_colour[1], -18.0f * c + 146.0f, 1.0f);
    EXPECT_NEAR(b->wave_colour[2], -14.0f * c + 110.0f, 1.0f);
    EXPECT_EQ(b->wave_colour[3], 255);
    // 150 steps are half of the 300-step cycle, which takes the level from +1 to -1 and scroll_b
    // from 0 to 64.
    actor.move(150);
    EXPECT_EQ(b->scroll_b, 64) << "the level at its bottom";
    EXPECT_NEAR(m_collision_bg_wave_level(), -1.0f, 1e-3f);
}

TEST_F(FieldBackgroundTest, NearestAndSecondPointsTiesInSearchOrder) {
    const Vec3f from{1000.0f, 0.0f, 1000.0f};
    point(1, 1, 3, 1, 1100.0f, 1000.0f); // 100 away
    point(0, 1, 0, 1, 900.0f, 1000.0f);  // 100 away, found later in list order
    point(1, 1, 5, 1, 1000.0f, 1050.0f); // 50 away
    // The one kind-2 point lies in block (1, 2), since 1290 is past the row border at 1280. The
    // last two searches differ in whether they reach that block.
    point(1, 2, 0, 2, 1000.0f, 1290.0f);
    FieldPointPick picks[2];
    // The result is the number of picks found. It is asserted because picks[1] is read below.
    ASSERT_EQ(field_background_nearest_points(picks, 1, 1, 1, 0, &from), 2);
    EXPECT_EQ(picks[0].point, 5);
    EXPECT_EQ(picks[1].point, 3) << "the tie goes to the first found";
    EXPECT_EQ(picks[1].column, 1);
    // Points 3 and 5 both lie in block (1, 1), so two picks remain even without the point in block
    // (0, 1).
    ASSERT_EQ(field_background_nearest_points(picks, 1, 1, 1, 1, &from), 2) << "list 1: its own block only";
    EXPECT_EQ(field_background_nearest_points(picks, 2, 1, 1, 2, &from), 0) << "list 2 leaves out the north block";
    EXPECT_EQ(field_background_nearest_points(picks, 2, 1, 1, 7, &from), 1) << "a list above 2 searches all nine";
}

TEST_F(FieldBackgroundTest, ShoreBlocksPlayTheirPointsFurtherInZ) {
    field.kind_flags(1, 1, kShoreBlock);
    point(1, 1, 0, 2, 1000.0f, 1000.0f);
    // x = 1300 is past the border at 1280, so this point belongs to the neighbouring block, which
    // has no shore flag. It still sounds, as the flag of the player's block decides.
    point(2, 1, 1, 2, 1300.0f, 1000.0f);
    point(1, 1, 2, 1, 1010.0f, 1000.0f);
    LoneActor actor(shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    actor.move();
    EXPECT_EQ(sounds(28), 2u);
    EXPECT_EQ(sounds(11), 0u);
    // The same actor is moved again without its flag, so the flag has to be read anew on each
    // move. Clearing the log keeps the first move's sounds out of the count.
    field.kind_flags(1, 1, 0);
    fakes.log.clear();
    actor.move();
    EXPECT_EQ(sounds(11), 1u);
    EXPECT_EQ(sounds(28), 0u);
}

TEST_F(FieldBackgroundTest, EveningSoundOnSummerDusksAndDawnsOnly) {
    point(1, 1, 4, 3, 1000.0f, 1000.0f);
    struct Case {
        int month, hour;
        size_t evening;
    };
    // The cases sit on the edges: months 5 and 8 sound while 4 and 9 do not, 21 is the last
    // evening hour, and the early hours include 4 but not 7.
    const Case cases[] = {{7, 21, 1}, {7, 22, 0}, {5, 18, 1}, {8, 4, 1}, {8, 7, 0}, {9, 21, 0}, {4, 19, 0}};
    LoneActor actor(shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month * 100 + c.hour);
        game_clock().now.month = static_cast<uint8_t>(c.month);
        game_clock().now.hour = static_cast<uint8_t>(c.hour);
        fakes.log.clear();
        actor.move();
        EXPECT_EQ(sounds(161), c.evening);
        // Sound 22 comes from the same point in every case, which shows that a missing sound 161
        // is due to the clock and not to a point that was not found.
        EXPECT_EQ(sounds(22), 1u) << "always";
    }
}

TEST_F(FieldBackgroundTest, DrawBracketsTheBlocksInBothLists) {
    field.kind_flags(1, 1, kShoreBlock);
    LoneActor actor(shell.play(), field_background_profile, {0.0f, 0.0f, 0.0f});
    shell.new_frame();
    actor.draw();
    for (GraphList l : {kListPreShadow, kListTranslucent}) {
        std::vector<uint32_t> modes;
        // Keeps the two kinds of mode command in the order they were written. The second mask
        // drops the low byte, so both the 1 and the 0 form of 0xD50200xx are collected.
        for (const GfxCommand& c : list(l))
            if ((c.w0 & 0xFF000000u) == 0xCE000000u || (c.w0 & 0xFFFFFF00u) == 0xD5020000u) modes.push_back(c.w0);
        // Guards the indexing below: a list without the opening pair and the closing command would
        // be read past its end.
        ASSERT_GE(modes.size(), 3u);
        EXPECT_EQ(modes[0], 0xCE000000u);
        EXPECT_EQ(modes[1], 0xD5020001u);
        EXPECT_EQ(modes.back(), 0xD5020000u);
    }
    bool segment11 = false, segment13 = false;
    for (const GfxCommand& c : list(kListTranslucent)) {
        // The segment number is stored times four in the command's low bits, so segment 11 appears
        // as 44. The results are or-ed because a later block may set the segment again.
        segment11 |= c.w0 == (kSegmentCommand | 11 * 4) && c.ptr != 0;
        segment13 |= c.w0 == (kSegmentCommand | 13 * 4);
    }
    EXPECT_TRUE(segment11);
    EXPECT_TRUE(segment13) << "the shore block's scrolls";
    EXPECT_NE(segment_pointer(list(kListPreShadow), 12), nullptr) << "the shore colour";
}

} // namespace
