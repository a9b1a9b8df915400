// The town flag: the hoisting and lowering curves by hand and with a tuning register, whole frame
// steps at frame factor 2, the talk's answers, the design copied from the player's record (or the
// old picture kept when the window is cancelled), and the picture the draw gives (the blank one
// from a game data file).
#include "structure_test_support.h"

#include "actor/structure/ac_town_flag.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// The flag is stepped directly through its move function rather than by running world frames, so
// each test decides when the talk, the message window and the design window change. Tests either
// walk the flag through its actions or enter one with town_flag_set_action, then check the action,
// the step count, the height, the sounds and the drawn segments.
class TownFlag : public BuildingTest {
protected:
    ScriptedMessages messages{fakes};
    uint8_t* player = nullptr;

    // The player record is set up before the base class starts the structure control; the tests
    // write their designs through the pointer kept here.
    void SetUp() override {
        player = use_fresh_player(0);
        BuildingTest::SetUp();
        messages.install();
        // The table points into this fixture's own world, which is destroyed after each test, so
        // TearDown has to clear the entry again.
        structure_models[kTownFlagProfile] = &world.models;
    }
    void TearDown() override {
        structure_models[kTownFlagProfile] = nullptr;
        // Zero means "no tuning": with it the curve goes back to its built-in top of 132.5. The
        // pointer is tested first because the registers may not exist.
        if (debug_registers != nullptr) debug_reg(30, 1) = 0;
        world.set_frame_factor(1.0);
    }
    // The cast relies on the StructureActor being at the very start of TownFlagActor.
    TownFlagActor* flag() { return reinterpret_cast<TownFlagActor*>(make(kTownFlagItem, 8, 8)); }
    void step(TownFlagActor* f) { town_flag_move(&f->structure.actor, world.play()); }
    void suspend() { mMsg_get_window()->state = kMsgSuspended; }
    // Runs the action until it changes (at most a limit); the frames taken.
    int frames_in(TownFlagActor* f, int action, int limit = 200) {
        // The step that changes the action is counted too, so an action left on its first step
        // gives 1; -1 means the limit ran out first.
        for (int n = 1; n <= limit; n++) {
            step(f);
            if (f->structure.action != action) return n;
        }
        return -1;
    }
};

// The divisors come from the pull lengths: 825 is 15 x 55, 675 is 15 x 45 (steps 55 to 100) and
// 640 is 16 x 40, while 225 and 256 are 15 and 16 squared. So step 16 of the lowering is 60 / 640
// x 256 = 24 below 132.5, which is 108.5.
TEST(TownFlagCurve, HeightsByHand) {
    const TownFlagCurve k{72.5f, 132.5f, 110.0f, 100.0f, 55.0f, 15.0f, 70.0f, 40.0f, 16.0f};
    // Hoist: 37.5 / 825 x 225 + 72.5; the first pull's top; 22.5 / 675 x 225 + 110; the top.
    EXPECT_NEAR(town_flag_hoist_height(k, 0.0f), 72.5f, 1e-4f);
    EXPECT_NEAR(town_flag_hoist_height(k, 15.0f), 82.7273f, 1e-3f);
    EXPECT_NEAR(town_flag_hoist_height(k, 55.0f), 110.0f, 1e-4f);
    EXPECT_NEAR(town_flag_hoist_height(k, 70.0f), 117.5f, 1e-4f);
    EXPECT_NEAR(town_flag_hoist_height(k, 100.0f), 132.5f, 1e-4f);
    // Lowering: 60 / 640 x 256 below the top, then up to the bottom at 40.
    EXPECT_NEAR(town_flag_lower_height(k, 0.0f), 132.5f, 1e-4f);
    EXPECT_NEAR(town_flag_lower_height(k, 16.0f), 108.5f, 1e-4f);
    EXPECT_NEAR(town_flag_lower_height(k, 40.0f), 72.5f, 1e-4f);
}

TEST_F(TownFlag, TheHoistTakesAHundredStepsWithTheSecondPullSoundAtFiftyFive) {
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->flag_height, 132.5f);
    town_flag_set_action(f, kTownFlagHoisting);
    // Drops what entering the action sounded, so that the one 355 expected at the end is the
    // second pull's.
    sounds();
    std::vector<float> heights;
    int frames = 0;
    while (f->structure.action == kTownFlagHoisting && frames < 200) {
        step(f);
        heights.push_back(f->flag_height);
        frames++;
    }
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(f->structure.action, kTownFlagIdle);
    EXPECT_EQ(f->steps, 0);
    // Index 15 is the sixteenth step, yet it holds the curve's height at 15: a step places the
    // flag by the count before advancing it. The last entry is therefore the height at 99, just
    // short of the top, which is why its tolerance is wider.
    EXPECT_NEAR(heights[15], 82.7273f, 1e-3f);
    EXPECT_NEAR(heights[55], 110.0f, 1e-3f);
    EXPECT_NEAR(heights[70], 117.5f, 1e-3f);
    EXPECT_NEAR(heights.back(), 132.5f, 0.02f);
    EXPECT_EQ(sounds(), std::vector<int>{355});
}

TEST_F(TownFlag, TheLoweringTakesFortyStepsWhileTheMessageIsSuspended) {
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    town_flag_set_action(f, kTownFlagLowering);
    // Lowering waits for the window, so this step must leave the count at 0 and is not part of the
    // forty measured below.
    step(f); // the window not suspended: nothing
    EXPECT_EQ(f->steps, 0);
    suspend();
    sounds();
    EXPECT_EQ(frames_in(f, kTownFlagLowering), 40);
    EXPECT_EQ(f->structure.action, kTownFlagChoose);
    // The last height is the curve's at 39, not 40, hence the loose tolerance.
    EXPECT_NEAR(f->flag_height, 72.5f, 0.1f);
    EXPECT_EQ(sounds(), std::vector<int>{356});
}

TEST_F(TownFlag, ATuningRegisterReplacesItsValue) {
    ASSERT_NE(debug_registers, nullptr);
    debug_reg(30, 1) = 150; // register 2881: the top
    // The register's value takes the place of the default and is not added to it: 150, not 282.5.
    EXPECT_FLOAT_EQ(town_flag_curve().top, 150.0f);
    EXPECT_FLOAT_EQ(town_flag_lower_height(town_flag_curve(), 0.0f), 150.0f);
    debug_reg(30, 1) = 0;
    EXPECT_FLOAT_EQ(town_flag_curve().top, 132.5f);
}

TEST_F(TownFlag, AtFrameFactorTwoTwoStepsRunInOneFrame) {
    world.set_frame_factor(2.0);
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    town_flag_set_action(f, kTownFlagHoisting);
    step(f);
    EXPECT_EQ(f->steps, 2);
    // The first call already ran 2 of the 100 steps; the other 98 take 49 frames at two a frame.
    EXPECT_EQ(frames_in(f, kTownFlagHoisting), 49);
}

TEST_F(TownFlag, TheTalkAnswersLowerOrClose) {
    // Each pass makes its own flag on the same unit and deletes it at the end; the window state is
    // reset because the previous pass left a message waiting for its answer.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        mMsg_get_window()->state = kMsgClosed;
        TownFlagActor* f = flag();
        ASSERT_NE(f, nullptr);
        // Idle: a talk is offered; once it runs, the flag talks.
        fakes.log.clear();
        step(f);
        EXPECT_TRUE(fakes.log.has("demo_queue_request(7)"));
        ASSERT_EQ(fakes.demo_actor, &f->structure.actor);
        const TalkWords words = talk_words_of(fakes.demo_start, &f->structure.actor, world.play());
        EXPECT_EQ(words.at("demo_set_talk_message"), kTownFlagMessage);
        EXPECT_EQ(talk_window_rgba(words), (WindowRgba{185, 60, 40, 255}));
        // Type 7 is the one the flag requested; marking it as running by hand is what lets the
        // next step move from idle to talking.
        fakes.demo_running_types = {7};
        step(f);
        EXPECT_EQ(f->structure.action, kTownFlagTalking);
        step(f); // no answer yet
        EXPECT_EQ(f->structure.action, kTownFlagTalking);
        messages.waits_at(kTownFlagMessage, answer);
        step(f);
        EXPECT_EQ(f->structure.action, answer == 0 ? kTownFlagLowering : kTownFlagClosing);
        fakes.demo_running_types.clear();
        m_actor_delete(&world.play()->actors, &f->structure.actor, world.play());
    }
}

TEST_F(TownFlag, TheChosenDesignIsCopiedIntoTheTownsFlag) {
    // Design 5 of the player, shown in window slot 2: palette 9 and a texture of 0x5A bytes.
    for (int i = 0; i < 8; i++) player[kPrDesignOrder + i] = static_cast<uint8_t>(i);
    // After the swap, slot 2 holds design 5. The slot and the design number differ on purpose: a
    // copy that skipped the order table would take design 2 and fail the checks on the palette and
    // texture.
    std::swap(player[kPrDesignOrder + 2], player[kPrDesignOrder + 5]);
    uint8_t* design = player + kPrDesigns + kDesignBytes * 5;
    design[16] = 9;
    std::memset(design + 32, 0x5A, 512);
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    town_flag_set_action(f, kTownFlagChoose);
    step(f);
    EXPECT_EQ(world.play()->submenu.requested_kind, 23);
    EXPECT_EQ(f->structure.action, kTownFlagCopy);
    step(f); // the window is still to come
    EXPECT_EQ(f->structure.action, kTownFlagCopy);
    submenu_manager& menu = world.play()->submenu;
    // Plays the window's part: no request left, no process running, and one handover entry whose
    // second value, 2, is the chosen slot.
    menu.requested_kind = 0;
    menu.process_state = 0;
    menu.handover_count = 1;
    menu.handover_list[0] = {0xFFFF, 2, 0};
    sounds();
    step(f);
    EXPECT_EQ(f->structure.action, kTownFlagHoisting);
    const TownFlagDesign& picture = common_data.save.town_flag_design;
    EXPECT_EQ(picture.design_set, 1);
    EXPECT_EQ(picture.palette, 9);
    EXPECT_TRUE(std::all_of(picture.texture, picture.texture + 512, [](uint8_t b) { return b == 0x5A; }));
    // 1121 comes with the copied design and 355 with the start of the hoist; the cancelled case
    // below hears only 355.
    EXPECT_EQ(sounds(), (std::vector<int>{1121, 355}));
    // The draw gives the design's palette and texture.
    world.draw(&f->structure.actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    const void *segment8 = nullptr, *segment9 = nullptr;
    for (const auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); ++c) {
        // A segment's number is stored times 4 in the command, so 32 is segment 8 (palette) and 36
        // is segment 9 (texture). If a segment is set more than once, the last address is kept.
        if (c->w0 == (kSegmentCommand | 32)) segment8 = reinterpret_cast<const void*>(c->ptr);
        if (c->w0 == (kSegmentCommand | 36)) segment9 = reinterpret_cast<const void*>(c->ptr);
    }
    EXPECT_EQ(segment8, design_palette_table[9]);
    // The texture is drawn from the town's saved copy, not from the player's record.
    EXPECT_EQ(segment9, picture.texture);
}

TEST_F(TownFlag, ACancelledWindowStillHoistsTheOldPicture) {
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    town_flag_set_action(f, kTownFlagCopy);
    submenu_manager& menu = world.play()->submenu;
    menu.handover_count = 1;
    // A first value of 0 instead of 0xFFFF is the cancelled window: nothing is copied and
    // design_set stays 0, but the flag still goes up.
    menu.handover_list[0] = {0, 0, 0};
    sounds();
    step(f);
    EXPECT_EQ(f->structure.action, kTownFlagHoisting);
    EXPECT_EQ(common_data.save.town_flag_design.design_set, 0);
    EXPECT_EQ(sounds(), std::vector<int>{355});
}

TEST_F(TownFlag, TheBlankPictureAGameDataFileGivesIsDrawnUntilADesignIsPutUp) {
    // A picture of a design's size: 32 x 32 texels of 4 bits and 16 colours.
    GameDataFile file("orvelan-game-data 1\nrecord texture u8 512\n  0x5B " + data_repeat("0x5C", 511) +
                      "\nend\nrecord palette u16 16\n  0x03E0 " + data_repeat("0", 15) +
                      "\nend\ntable town_flag_blank_texture\n  @texture\nend\n"
                      "table town_flag_blank_palette\n  @palette\nend\n");
    ASSERT_TRUE(file.applied());
    // The blank picture is drawn only while no design is set, so the test depends on this.
    ASSERT_EQ(common_data.save.town_flag_design.design_set, 0);
    TownFlagActor* f = flag();
    ASSERT_NE(f, nullptr);
    world.draw(&f->structure.actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    // Exactly one address for each segment is required before the first is read below.
    ASSERT_EQ(segment_addresses(opaque, 8).size(), 1u);
    ASSERT_EQ(segment_addresses(opaque, 9).size(), 1u);
    EXPECT_EQ(*static_cast<const uint16_t*>(segment_addresses(opaque, 8)[0]), 0x03E0);
    // Only the first byte is 0x5B, the other 511 being 0x5C, so this also shows that the address
    // is the start of the texture.
    EXPECT_EQ(*static_cast<const uint8_t*>(segment_addresses(opaque, 9)[0]), 0x5B);
    m_actor_delete(&world.play()->actors, &f->structure.actor, world.play());
}

} // namespace
