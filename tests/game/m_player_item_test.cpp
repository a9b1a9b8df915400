// The player's held items: tool kinds of item codes and their tables, which actions show a tool,
// scenes without tools, the tool change filter, the held-item states (balloon entry), the pose
// chooser, the axe's target search, wear and stage change, and the tool uses.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "player_tools_fixture.h"
#include "actor/tool/held_tool.h"

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr uint16_t kAxe = 0x2201, kNet = 0x2200, kUmbrella = 0x2210, kRod = 0x2203, kPinwheelA = 0x224C,
                   kPinwheelB = 0x224D, kBalloon = 0x2244, kSolidAxe = 0x223A;

class HeldItems : public PlayerToolsTest {
protected:
    // Runs after the shared fixture has built the player, since p is used here. A tool_kind_set of
    // -1 means that no tool is in the hand; 0 would not do, because 0 is the kind of the axe
    // 0x2201.
    void SetUp() override {
        PlayerToolsTest::SetUp();
        p->tool_kind_set = -1;
    }
    // The wear counter lives in common_data and not in the player, so it would survive into the
    // next test. A leftover 8 would make the first tree hit there reach 9 and change the axe.
    void TearDown() override { common_data.rt.player.axe_wear = 0; }
    // Makes the player look settled in an action: the current and the requested action agree and
    // no request is pending. The priority must go back to 0, because a later request is weighed
    // against it and a leftover 40 would refuse a change made at 37.
    void in_action(int32_t action) {
        p->action = action;
        p->requested_action = action;
        p->request_pending = 0;
        p->request_priority = 0;
    }
};

// ---- Tool kinds and tables -------------------------------------------------------------------

TEST(ToolKinds, ItemCodesGiveTheirToolKinds) {
    struct Case {
        uint16_t item;
        uint8_t kind;
    } cases[] = {
        {0x2201, 0},   {0x223D, 1},   {0x2243, 7},   {0x223A, 8},   {0x2200, 9},  {0x2239, 10},
        {0x2204, 11},  {0x222B, 50},  {0x2203, 51},  {0x223C, 52},  {0x2202, 53}, {0x223B, 54},
        {0x2244, 55},  {0x224B, 62},  {0x224C, 63},  {0x2253, 70},  {0x2254, 71}, {0x225B, 78},
        {0x225C, 255}, {0x21FF, 255}, {0x0000, 255}, {0x2400, 255}, {0x223E, 2},  {0x2210, 23},
    };
    for (const Case& c : cases) EXPECT_EQ(m_player_tool_of_item(c.item), c.kind) << std::hex << c.item;
}

// Rows sit at the first and last kinds of the families, where a shifted table would show. An idle
// entry of -1 means that the tool has no item animation of its own. The last family is not
// uniform: kind 71 holds -1 there while 72 and 78 hold 0. Row 79 lies after the last real kind,
// 78, and reads as zeros.
TEST(ToolKinds, KindTablesFollowTheToolFamilies) {
    struct Case {
        int kind, state, skeleton, idle, base, trip, get_up;
    } cases[] = {
        {0, 1, 0, -1, 2, 25, 26},      {1, 1, 0, -1, 2, 25, 26},      {2, 1, 1, -1, 2, 25, 26},
        {5, 1, 2, -1, 2, 25, 26},      {8, 1, 3, -1, 2, 25, 26},      {9, 2, 4, 8, 29, 28, 27},
        {10, 2, 5, 8, 29, 28, 27},     {11, 10, -1, -1, 18, 28, 27},  {50, 10, -1, -1, 18, 28, 27},
        {51, 11, 13, 19, 67, 28, 27},  {52, 11, 14, 19, 67, 28, 27},  {53, 20, 21, -1, 83, 25, 26},
        {54, 20, 22, -1, 83, 25, 26},  {55, 21, 23, 32, 131, 28, 27}, {62, 21, 30, 32, 131, 28, 27},
        {63, 22, 33, 41, 131, 28, 27}, {70, 22, 40, 41, 131, 28, 27}, {71, 23, 42, -1, 139, 25, 26},
        {72, 23, 43, 0, 139, 25, 26},  {78, 23, 49, 0, 139, 25, 26},  {79, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(m_player_tool_item_state[c.kind], c.state);
        EXPECT_EQ(m_player_tool_skeleton[c.kind], c.skeleton);
        EXPECT_EQ(m_player_tool_idle_anime[c.kind], c.idle);
        EXPECT_EQ(m_player_tool_base_anime[c.kind], c.base);
        // The second argument picks the trip (11) or the getting up (12); the third is the
        // animation to fall back on, returned unchanged when the kind is -1.
        EXPECT_EQ(m_player_tool_trip_animation(c.kind, 11, 33), c.trip);
        EXPECT_EQ(m_player_tool_trip_animation(c.kind, 12, 34), c.get_up);
    }
    EXPECT_EQ(m_player_tool_trip_animation(-1, 11, 33), 33);
    // The lookups must check their range before reading a table: 80 and -1 are both outside and
    // give -1.
    EXPECT_EQ(player_lib_base_anime(80), -1);
    EXPECT_EQ(player_lib_idle_item_anime(-1), -1);
}

TEST(ToolKinds, ActionClassRowsAndToolScenes) {
    // {action, show class, change class, scripted}
    struct Case {
        int action, show, change, scripted;
    } cases[] = {
        {0, 3, 3, 0},   {4, 1, 1, 1},   {7, 0, 0, 0},   {16, 3, 2, 0},  {17, 3, 3, 0},  {32, 3, 3, 0},
        {37, 0, 0, 0},  {65, 1, 1, 1},  {72, 0, 3, 0},  {73, 0, 3, 1},  {74, 1, 1, 1},  {76, 3, 2, 1},
        {77, 3, 3, 1},  {80, 1, 1, 1},  {83, 0, 0, 0},  {84, 3, 3, 1},  {89, 1, 1, 0},  {100, 3, 2, 0},
        {105, 3, 3, 1}, {110, 3, 2, 0}, {111, 3, 3, 0}, {112, 1, 1, 1}, {118, 0, 0, 1}, {120, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // What the classes mean shows in the tests below. Show class 0 shows the held tool, as in
        // action 7; class 1 keeps umbrellas and toys but hides an axe or a rod, as in 65 and 74;
        // class 3 hides an umbrella too, as in action 0.
        EXPECT_EQ(m_player_action_tool_show[c.action], c.show);
        // The change class steers the tool change filter. Under class 1 (74) an axe is put away
        // first but an umbrella may stay, under class 2 (16) the umbrella goes as well, and class
        // 3 (action 0) lets the request through as it is.
        EXPECT_EQ(m_player_action_tool_change[c.action], c.change);
        EXPECT_EQ(m_player_action_is_scripted[c.action], c.scripted);
    }
    int shown = 0;
    for (int s = 0; s < kToolScenes; ++s) shown += m_player_tool_scenes[s];
    // The sum and the list below work together: thirteen scenes are named and each holds 1, so
    // with a total of 13 nothing is left over for an unlisted scene.
    EXPECT_EQ(shown, 13);
    for (int s : {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 26, 32, 33}) EXPECT_EQ(m_player_tool_scenes[s], 1) << s;
    EXPECT_EQ(m_player_tool_scenes[6], 0);
    EXPECT_EQ(m_player_tool_scenes[51], 0);
}

// ---- Which tool an action shows ----------------------------------------------------------------

TEST_F(HeldItems, ShowClassesKeepUmbrellasAndToysInTalks) {
    struct Case {
        uint16_t item;
        int action;
        uint8_t hidden, forced;
        int expected;
    } cases[] = {
        {kNet, 7, 0, 0, 9},        {kUmbrella, 74, 0, 0, 23}, {kAxe, 74, 0, 0, -1},     {kBalloon, 65, 0, 0, 55},
        {kRod, 65, 0, 0, -1},      {kAxe, 74, 0, 1, 0},       {kUmbrella, 7, 1, 0, -1}, {kUmbrella, 0, 0, 0, -1},
        {kUmbrella, 16, 0, 1, 23}, {0, 7, 0, 0, -1},          {0x2256, 89, 0, 0, 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.item << std::dec << " in " << c.action);
        equip(c.item);
        // Both flags are written for each row, because a forced flag left over from the row before
        // would make the next tool show.
        p->tool_hidden = c.hidden;
        p->tool_forced = c.forced;
        EXPECT_EQ(m_player_tool_kind(p, c.action), c.expected);
    }
}

// The scene is asked before the tool, so the same net, action and button give kind 9 and a working
// button in one scene and nothing in the next. A scene number past the end of the table must be
// refused and not used as an index.
TEST_F(HeldItems, ASceneWithoutToolsShowsNoneAndTheNetButtonDoesNothing) {
    equip(kNet);
    in_action(7);
    press(0x8000);
    EXPECT_EQ(m_player_tool_in_scene(), 9);
    EXPECT_EQ(m_player_net_button(play), 1);
    common_data.save.header.scene = 6; // scene byte 0
    EXPECT_EQ(m_player_tool_in_scene(), kNoTool);
    EXPECT_EQ(m_player_tool_kind(p, 7), -1);
    EXPECT_EQ(m_player_net_button(play), 0);
    common_data.save.header.scene = 60; // beyond the table
    EXPECT_EQ(m_player_tool_in_scene(), kNoTool);
}

// A nonzero demo number switches both the equipped item and the buttons to the recorded pad. The
// player still holds an axe here, yet the net is reported, and the net button answers once the
// recording holds a press. The axe button stays false, since the recorded item is a net.
TEST_F(HeldItems, TitleDemoPlaybackReadsTheRecordedPad) {
    equip(kAxe);
    in_action(7);
    press(0x8000); // the real pad counts for nothing during playback
    fakes.demo_play_no = 1;
    player_lib_demo_pad_clear();
    player_lib_demo_pad_item(kNet);
    EXPECT_EQ(m_player_tool_equipped_item(), kNet);
    EXPECT_EQ(m_player_tool_kind(p, 7), 9);
    EXPECT_EQ(m_player_net_button(play), 0);
    player_lib_demo_pad_set_real(1, 0, 0.0f, 0.0f);
    EXPECT_EQ(m_player_net_button(play), 1);
    EXPECT_FALSE(m_player_axe_button(play));
    // Demo number and recorded pad are global state; left set, they would make later tests read
    // the recording in place of their own equipment and buttons.
    fakes.demo_play_no = 0;
    player_lib_demo_pad_clear();
}

// ---- Tool change filter ------------------------------------------------------------------------

TEST_F(HeldItems, ChangeFilterRowsPutAwayOrTakeOutFirst) {
    struct Case {
        const char* name;
        uint16_t item;
        int current, requested;
        // A nonzero value asks that even an umbrella be hidden during a talk. The same change from
        // 7 to 74 therefore gives 74 with the value 0 and 73 with the value 1.
        int32_t hide_value;
        uint8_t hidden, forced;
        int expected;
    } cases[] = {
        {"axe into a talk", kAxe, 7, 74, 0, 0, 0, 73},
        {"axe back from a talk", kAxe, 74, 7, 0, 0, 0, 72},
        {"axe into a door", kAxe, 7, 16, 0, 0, 0, 73},
        {"axe from walking to walking", kAxe, 8, 9, 0, 0, 0, 9},
        {"axe from a put-away action into a talk", kAxe, 19, 74, 0, 0, 0, 74},
        {"axe into a no-change action", kAxe, 7, 0, 0, 0, 0, 0},
        {"umbrella stays for a talk", kUmbrella, 7, 74, 0, 0, 0, 74},
        {"umbrella put away for a hiding talk", kUmbrella, 7, 74, 1, 0, 0, 73},
        {"umbrella put away for a door", kUmbrella, 7, 16, 0, 0, 0, 73},
        {"umbrella taken out after a put-away action", kUmbrella, 19, 7, 0, 0, 0, 72},
        {"umbrella taken out after a hidden scripted one", kUmbrella, 74, 7, 0, 1, 0, 72},
        {"umbrella from a talk to a talk", kUmbrella, 74, 65, 0, 0, 0, 65},
        {"forced tool", kAxe, 7, 74, 0, 0, 1, 74},
        {"no tool", 0, 7, 74, 0, 0, 0, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        equip(c.item);
        in_action(c.current);
        p->tool_hidden = c.hidden;
        p->tool_forced = c.forced;
        // Cleared before the request is made, so that a row cannot read the bytes of the row
        // before as its hide value.
        std::memset(p->request_data.bytes, 0, sizeof p->request_data.bytes);
        // Priority 19 is below the 37 of a tool change, so the filter's own request is able to
        // displace this one.
        m_player_request_action(play, c.requested, 19);
        // The hide value: first i32 of a talk's request (74), the fourth value of 65.
        std::memcpy(p->request_data.bytes + (c.requested == 74 ? 0 : 16), &c.hide_value, 4);
        EXPECT_EQ(m_player_tool_change_filter(p, play, c.requested), c.expected);
        EXPECT_EQ(p->requested_action, c.expected);
        // A change replaces the request in the player at priority 37 and keeps the wanted action
        // inside its own data, so that it is not lost. Without a change the priority must still be
        // the 19 it was made with.
        if (c.expected == 72 || c.expected == 73) {
            EXPECT_EQ(p->request_priority, 37);
            EXPECT_EQ(p->request_data.ret.action, c.requested); // the displaced request
        } else {
            EXPECT_EQ(p->request_priority, 19);
        }
    }
}

// The axe would have to be put away for action 74, but the put-away asks with 37 and the pending
// request holds 40. The filter must then report 74, the action still pending, and not the 73 that
// it failed to place.
TEST_F(HeldItems, ARefusedPutAwayLeavesTheRequest) {
    equip(kAxe);
    in_action(7);
    m_player_request_action(play, 74, 40); // above the change's 37
    EXPECT_EQ(m_player_tool_change_filter(p, play, 74), 74);
    EXPECT_EQ(p->requested_action, 74);
    EXPECT_EQ(p->request_priority, 40);
}

// ---- Held-item states --------------------------------------------------------------------------

TEST_F(HeldItems, EnteringTheBalloonStateResetsItsSway) {
    p->item_anime.frame.count = 24.0f;
    p->item_anime.frame.current = 7.0f;
    p->item_anime.frame.speed = 0.3f;
    p->actor.shape_angle.x = 300;
    PlayerBalloon* b = m_player_balloon(p);
    b->swing_angle = 900;
    b->side_angle = -50;
    b->swing_velocity = -4.0f;
    b->bob_angle = 12;
    b->first_frame = 0;
    // The previous states stand for an empty hand, an axe and a pinwheel; the entry must come out
    // the same from all three.
    for (int from : {0, 1, 22}) {
        SCOPED_TRACE(from);
        p->item_state = from;
        b->swing_angle = 900;
        ASSERT_EQ(m_player_item_state_change(p, 21), 1);
        EXPECT_EQ(p->item_state, 21);
        EXPECT_EQ(b->string_angle, -300);
        EXPECT_EQ(b->swing_angle, 0);
        EXPECT_EQ(b->side_angle, 0);
        EXPECT_EQ(b->bob_angle, 0);
        EXPECT_EQ(b->first_frame, 1);
        EXPECT_FLOAT_EQ(b->swing_velocity, 30.0f);
        EXPECT_FLOAT_EQ(b->frame, 24.0f);
        EXPECT_FLOAT_EQ(p->item_anime.frame.current, 24.0f); // the item animation takes the record's frame
        EXPECT_FLOAT_EQ(p->item_anime.frame.speed, 0.0f);
    }
    // Staying in the state runs no enter procedure.
    b->swing_angle = 700;
    m_player_item_state_change(p, 21);
    EXPECT_EQ(b->swing_angle, 700);
    // States outside 0-23 are refused.
    EXPECT_EQ(m_player_item_state_change(p, 24), 0);
    EXPECT_EQ(m_player_item_state_change(p, -1), 0);
    EXPECT_EQ(p->item_state, 21);
}

// Angles are 16-bit, with 65536 to the full turn, so one degree is about 182: the rest vector (0,
// 182, -7281) is 1 and -40 degrees. The target depends on the action and, for some actions, on
// frame, speed or turn. Speed 0.41 lies halfway between 0.22 and 0.6, so half of the rest vector
// remains: 91 and -3640. Action 44 drops its target between frames 4 and 5.
TEST_F(HeldItems, NetSettleEasesTowardTheActionsTarget) {
    struct Case {
        int action;
        float frame, speed, turn;
        float x, y, z;
    } cases[] = {
        {7, 0, 0, 0, 0, 182, -7281},
        {11, 0, 0, 0, 0, 0, 0},
        {13, 0, 0, 0, 0, -4551, -4551},
        {41, 0, 0, 0, 0, 0, -11832},
        {42, 0, 0, 0, 0, 364, -11832},
        {44, 4.0f, 0, 0, 0, 364, -11832},
        {44, 5.0f, 0, 0, 0, 0, 0},
        // Walking: the rest vector at speed 0.22 or below, the fast one (zero) from 0.6 on.
        {8, 0, 0.22f, 0, 0, 182, -7281},
        {8, 0, 0.6f, 0, 0, 0, 0},
        {8, 0, 0.41f, 0, 0, 91, -3640},
        // Turning fully one way adds turn-a minus rest, the other way turn-b minus rest.
        {9, 0, 0.0f, 1820.0f, 0, 182 + (-4551.11f - 182.044f), -7281 + (-4551.11f + 7281.78f)},
        {9, 0, 0.0f, -3640.0f, 0, 182 + (4551.11f - 182.044f), -7281 + (-4551.11f + 7281.78f)},
        {43, 0, 0.0f, 0, 0, 364, -11832},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " speed " << c.speed << " turn " << c.turn);
        p->anime_main.frame.current = c.frame;
        p->anime_main.frame.speed = c.speed;
        p->turn_value = c.turn;
        float t[3];
        m_player_net_settle_target(p, c.action, t);
        // A tolerance of one angle unit covers the fractions lost where the table holds whole
        // numbers, such as -7281 for -7281.78.
        EXPECT_NEAR(t[0], c.x, 1.0f);
        EXPECT_NEAR(t[1], c.y, 1.0f);
        EXPECT_NEAR(t[2], c.z, 1.0f);
    }
    // The ease moves by at most 1365 and at least 50 a frame (never past the target).
    p->action = 42;
    p->net_joint_angles[0] = 0;
    p->net_joint_angles[1] = 0;
    p->net_joint_angles[2] = 10000;
    m_player_net_settle(p);
    EXPECT_EQ(p->net_joint_angles[0], 0);
    EXPECT_EQ(p->net_joint_angles[1], 50);
    EXPECT_EQ(p->net_joint_angles[2], 10000 - 1365);
}

// ---- Pose chooser ------------------------------------------------------------------------------

class PoseChooser : public HeldItems {
protected:
    void SetUp() override {
        HeldItems::SetUp();
        // The whole table is copied before any entry is replaced, so the teardown can write it
        // back without knowing which ones changed.
        for (int i = 0; i < 50; ++i) saved_models[i] = m_player_item_model_table[i];
        // Pinwheel skeletons (33, 34) and their idle animation (41) from the synthetic body.
        m_player_item_model_table[33] = &anims.skeleton;
        m_player_item_model_table[34] = &anims.skeleton;
        m_player_item_model_table[41] = &anims.records[0];
    }
    void TearDown() override {
        // The replaced entries point into anims, a member of this fixture. They must be gone
        // before the fixture is destroyed, or the global table would keep pointers to dead memory.
        for (int i = 0; i < 50; ++i) m_player_item_model_table[i] = saved_models[i];
        HeldItems::TearDown();
    }
    PlayerAnimationSet anims{};
    const void* saved_models[50]{};
};

// With an empty hand the chooser hands back the animation it was given and the split kind that
// belongs to it. It must also clear the leftover item state 11, which would otherwise keep running
// a rod state. The -9 values prove that both outputs are written.
TEST_F(PoseChooser, NoToolKeepsTheDefaultPartAnimation) {
    equip(0);
    p->requested_action = 7;
    p->item_state = 11;
    int32_t part = -9, split = -9;
    m_player_pose_by_held_item(p, 0, -5.0f, &part, &split);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(split, m_player_anime_split_kind(0));
    EXPECT_EQ(p->item_state, 0);
    EXPECT_EQ(p->tool_kind_set, -1);
}

// The part animation is the tool's base animation from the kind tables, not the 1 passed in.
// Moving changes the item animation of the rod from 19 to 16, while the moving net gets 8, the
// same number as its idle entry. The axe has no skeleton to animate and records -1.
TEST_F(PoseChooser, ToolsTakeTheirBaseAnimationStateAndItemAnimation) {
    struct Case {
        uint16_t item;
        bool moving;
        int part, state, item_animation;
    } cases[] = {
        {kRod, false, 67, 11, 19}, {kRod, true, 67, 11, 16},       {kNet, true, 29, 2, 8},
        {kAxe, false, 2, 1, -1},   {kUmbrella, false, 18, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.item << (c.moving ? " moving" : ""));
        equip(c.item);
        // The chooser works from the requested action, not the current one, because the tool must
        // fit the action about to start; action 8 shows the held tool.
        p->requested_action = 8;
        int32_t part = -1, split = -1;
        if (c.moving)
            m_player_pose_by_held_item_move(p, 1, -5.0f, &part, &split);
        else
            m_player_pose_by_held_item(p, 1, -5.0f, &part, &split);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(p->item_state, c.state);
        EXPECT_EQ(p->tool_kind_set, m_player_tool_of_item(c.item));
        // Entries 2 and 3 hold the item animations and the low bit of entry 4 says which of the
        // two is the latest, so the slot has to be worked out again after each start.
        const int32_t slot = p->item_anime_ring[4] & 1;
        EXPECT_EQ(p->item_anime_ring[2 + slot], c.item_animation); // the item animation started
    }
}

// The choice to continue rests on tool_kind_set. The same kind keeps frame and speed, so a
// spinning pinwheel does not jump when the player starts to walk; a different kind, here 64 after
// 63, goes back to frame 1 at speed 0.
TEST_F(PoseChooser, TheSamePinwheelContinuesAndAnotherStartsAtFrameOne) {
    equip(kPinwheelA);
    p->requested_action = 7;
    int32_t part, split;
    m_player_pose_by_held_item(p, 0, -5.0f, &part, &split);
    EXPECT_EQ(part, 131);
    EXPECT_EQ(p->item_state, 22);
    EXPECT_EQ(p->tool_kind_set, 63);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 1.0f);
    EXPECT_FLOAT_EQ(p->item_anime.frame.speed, 0.0f);
    // Spinning, then an action change with the same pinwheel.
    p->item_anime.frame.current = 9.5f;
    p->item_anime.frame.speed = 0.75f;
    p->requested_action = 8;
    m_player_pose_by_held_item_move(p, 1, -5.0f, &part, &split);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 9.5f);
    EXPECT_FLOAT_EQ(p->item_anime.frame.speed, 0.75f);
    // Another pinwheel starts still at frame 1.
    equip(kPinwheelB);
    m_player_pose_by_held_item(p, 0, -5.0f, &part, &split);
    EXPECT_EQ(p->tool_kind_set, 64);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 1.0f);
    EXPECT_FLOAT_EQ(p->item_anime.frame.speed, 0.0f);
}

// Runs the real set-up of action 11 from the action table. The net gets a state and an animation
// of its own for the fall (5 and 10, not its usual 2 and 8), while the rod and the axe keep their
// normal ones. The empty hand comes last, so the kind left by the axe must be cleared to -1.
TEST_F(PoseChooser, TheTripPosesTheHeldToolAndPuffs) {
    struct Case {
        uint16_t item;
        int state, item_animation;
    } cases[] = {{kNet, 5, 10}, {kRod, 11, 19}, {kAxe, 1, -1}, {0, 0, -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        equip(c.item);
        p->item_state = 0;
        p->action = 7;
        p->requested_action = 11;
        // Marks the ring with a value that no tool writes. In the row without a tool it must still
        // be there, which proves that no item animation was started.
        for (int i = 0; i < 4; ++i) p->item_anime_ring[i] = -9;
        fakes.log.clear();
        m_player_action_setup_table[11](p, play);
        EXPECT_EQ(p->action, 11);
        EXPECT_EQ(p->item_state, c.state);
        EXPECT_EQ(p->tool_kind_set, c.item != 0 ? m_player_tool_of_item(c.item) : -1);
        const int32_t slot = p->item_anime_ring[4] & 1;
        EXPECT_EQ(p->item_anime_ring[2 + slot], c.item_animation);
        EXPECT_EQ(fakes.log.count("effect_make(53)"), 1);
    }
}

// ---- Shared procedures -------------------------------------------------------------------------

TEST_F(HeldItems, HandOverItemsAndPocketPuts) {
    for (uint16_t code : {0x2300, 0x23FF}) EXPECT_EQ(m_player_special_handover_item(code), 1);
    for (uint16_t code : {0x22FF, 0x2400, 0x1300, 0x0023}) EXPECT_EQ(m_player_special_handover_item(code), 0);

    m_player_pocket_put(4, 0x2100);
    EXPECT_EQ(player_pocket_item(record, 4), 0x2100);
    EXPECT_EQ(player_pocket_condition(record, 4), 0);
    // A slot of -1 fills no pocket, but the unit is still cleared.
    field->item(10, 10, 0x2100);
    const Vec3f unit = {420.0f, 0.0f, 420.0f};
    // Holds all fifteen two-byte pockets. Comparing the whole block also catches a write to the
    // wrong slot, which a look at one pocket would miss.
    uint8_t before[sizeof(uint16_t) * 15];
    std::memcpy(before, record + kPrPockets, sizeof before);
    m_player_pocket_put_clear_unit(-1, 0x2100, &unit);
    EXPECT_EQ(std::memcmp(before, record + kPrPockets, sizeof before), 0);
    EXPECT_EQ(*field_item_ptr_at_pos(&unit), 0);
    // Furniture items 7080-7111 and 7560-7591 never enter the pockets.
    for (uint16_t item : {7080, 7111, 7560, 7591}) {
        m_player_pocket_put_furniture(play, 6, item);
        EXPECT_EQ(player_pocket_item(record, 6), 0) << item;
    }
    m_player_pocket_put_furniture(play, 6, 7112);
    EXPECT_EQ(player_pocket_item(record, 6), 7112);
}

// ---- Axe ---------------------------------------------------------------------------------------

TEST_F(HeldItems, WearAdvancesAStageOnTheThirdHardOrNinthTreeHit) {
    common_data.rt.player.axe_wear = 0;
    EXPECT_EQ(m_player_axe_wear(kAxe, true), kAxe);
    EXPECT_EQ(m_player_axe_wear(kAxe, true), kAxe);
    EXPECT_EQ(m_player_axe_wear(kAxe, true), 0x223D);
    // The reset belongs to m_player_axe_stage_change. Until that runs, the counter stays at the
    // limit and the next hit would wear the axe again.
    EXPECT_EQ(common_data.rt.player.axe_wear, 9); // not reset by the wear itself
    common_data.rt.player.axe_wear = 0;
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(m_player_axe_wear(0x223F, false), 0x223F) << i;
    EXPECT_EQ(m_player_axe_wear(0x223F, false), 0x2240);
    // The chain's last stage breaks.
    common_data.rt.player.axe_wear = 8;
    EXPECT_EQ(m_player_axe_wear(0x2243, false), 0);
    // Other codes are returned unchanged.
    common_data.rt.player.axe_wear = 20;
    EXPECT_EQ(m_player_axe_wear(kNet, true), kNet);
}

// This axe counts its hits but never changes. Fifty hard hits would add up to 150, so the counter
// has to stop at its ceiling: 42 hits make 126 and the 43rd holds it at 127.
TEST_F(HeldItems, FiftyHardHitsWithTheAxeThatDoesNotWearLeaveTheCounterAt127) {
    common_data.rt.player.axe_wear = 0;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m_player_axe_wear(kSolidAxe, true), kSolidAxe);
    EXPECT_EQ(common_data.rt.player.axe_wear, 127);
    // A wearing axe used afterwards still breaks down by one stage, not into nonsense.
    EXPECT_EQ(m_player_axe_wear(kAxe, false), 0x223D);
    EXPECT_EQ(common_data.rt.player.axe_wear, 127);
}

// From 8 a hard hit would reach 11 and cost a stage. During playback the code comes back unchanged
// and the counter does not move, so watching a demo cannot wear the player's own axe.
TEST_F(HeldItems, TitleDemoPlaybackWearsNothing) {
    fakes.demo_play_no = 1;
    common_data.rt.player.axe_wear = 8;
    EXPECT_EQ(m_player_axe_wear(kAxe, true), kAxe);
    EXPECT_EQ(common_data.rt.player.axe_wear, 8);
    fakes.demo_play_no = 0;
}

// Completes what the wear began: stores the new code, clears the counter, updates the kind in the
// hand and plays one sound. An unchanged code must do none of this, so four calls give three
// sounds. The last change, to 0, leaves the hand empty.
TEST_F(HeldItems, StageChangeStoresTheItemAndResetsTheCounter) {
    std::vector<int32_t> sounds;
    static std::vector<int32_t>* g_sounds = nullptr;
    g_sounds = &sounds;
    player_neighbours.axe_stage_sound = [](PlayerActor*, int32_t kind) { g_sounds->push_back(kind); };
    equip(0x223D);
    in_action(37);
    common_data.rt.player.axe_wear = 9;
    m_player_axe_stage_change(p, 0x223E);
    EXPECT_EQ(equipped(), 0x223E);
    EXPECT_EQ(common_data.rt.player.axe_wear, 0);
    EXPECT_EQ(p->tool_kind_set, 2);
    m_player_axe_stage_change(p, 0x223E); // the same item: nothing
    m_player_axe_stage_change(p, 0x2241);
    m_player_axe_stage_change(p, 0);
    EXPECT_EQ(equipped(), 0);
    EXPECT_EQ(sounds, (std::vector<int32_t>{1, 2, 0}));
    g_sounds = nullptr;
}

// Each test places trees or ground around a player who is ready to swing and reads the request
// that results: 37 for a tree, 38 for a swing in the air, 39 for a hard hit and 40 for a breaking
// axe. Facing 0 looks along +z and 0x4000 along +x. Bytes 0 to 11 of the record hold the target
// point, 12 the struck code and 14 the axe after the hit.
class AxeTarget : public HeldItems {
protected:
    void SetUp() override {
        HeldItems::SetUp();
        equip(kAxe);
        in_action(7);
        press(0x8000);
    }
    // The request the axe use made: its action and its record.
    int32_t use() {
        p->request_pending = 0;
        p->request_priority = 0;
        p->requested_action = 7;
        return m_player_axe_use(play, 4);
    }
    // The request data is plain bytes whose layout depends on the action, so the values are copied
    // out and not read through a cast pointer.
    Vec3f target_point() const {
        Vec3f v;
        std::memcpy(&v, p->request_data.bytes, sizeof v);
        return v;
    }
    uint16_t u16_at(int offset) const {
        uint16_t v;
        std::memcpy(&v, p->request_data.bytes + offset, 2);
        return v;
    }
    int32_t i32_at(int offset) const {
        int32_t v;
        std::memcpy(&v, p->request_data.bytes + offset, 4);
        return v;
    }
};

// 400 is exactly 10 x 40, the corner shared by units 9 and 10. Both trees have their centres only
// 28.3 away, well within reach, so the swing in the air comes from standing on the corner and not
// from distance.
TEST_F(AxeTarget, StandingOnAUnitCornerSwingsInTheAir) {
    p->actor.world.pos = {400.0f, 0.0f, 400.0f};
    field->item(10, 10, 0x801);
    field->item(9, 9, 0x801);
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 38);
}

TEST_F(AxeTarget, ThePreferredFourWinOverACloserDiagonal) {
    // Player in unit (10, 10) facing the diagonal (11, 11); a tree there and one to the right.
    p->actor.world.pos = {425.0f, 0.0f, 425.0f};
    // Halfway between +z and +x, straight at the diagonal unit. The tree on the right is off to
    // the side, at (460, 420), and still wins because the four side units are tried before the
    // diagonals.
    p->actor.shape_angle.y = 0x2000;
    field->item(11, 11, 0x801);
    field->item(11, 10, 0x802);
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 37);
    const Vec3f t = target_point();
    EXPECT_FLOAT_EQ(t.x, 460.0f);
    EXPECT_FLOAT_EQ(t.z, 420.0f);
    EXPECT_EQ(u16_at(12), 0x802);
    EXPECT_EQ(u16_at(14), kAxe); // one tree hit does not wear it down yet
    // For a tree the record names the unit, x and then z, beside the point, which is that unit's
    // centre: 11 x 40 + 20 = 460.
    EXPECT_EQ(i32_at(16), 11);
    EXPECT_EQ(i32_at(20), 10);
    // Without the right-hand tree the diagonal is taken.
    field->item(11, 10, 0);
    ASSERT_EQ(use(), 1);
    EXPECT_FLOAT_EQ(target_point().x, 460.0f);
    EXPECT_FLOAT_EQ(target_point().z, 460.0f);
}

TEST_F(AxeTarget, MarksBeyondSixtyOrOutsideTheFacingAreDropped) {
    struct Case {
        const char* name;
        Vec3f position;
        int16_t facing;
        int ux, uz;
        int expected_action;
    } cases[] = {
        // From (405, 405) the diagonal's centre (460, 460) is 77.8 away.
        {"too far", {405.0f, 0.0f, 405.0f}, 0x2000, 11, 11, 38},
        // The right-hand unit lies 0x4000 from a facing of 0 (+z).
        {"behind the facing", {425.0f, 0.0f, 425.0f}, 0, 11, 10, 38},
        {"within reach and facing", {425.0f, 0.0f, 425.0f}, 0x4000, 11, 10, 37},
    };
    // Moves one tree around a fixed area. From (425, 425) the centre of the right-hand unit is
    // about 35.4 away, so the last two rows differ only in their facing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the units around the player, or a tree from the row before could be hit in place
        // of the one under test.
        for (int x = 8; x <= 12; ++x)
            for (int z = 8; z <= 12; ++z) field->item(x, z, 0);
        field->item(c.ux, c.uz, 0x801);
        p->actor.world.pos = c.position;
        p->actor.shape_angle.y = c.facing;
        ASSERT_EQ(use(), 1);
        EXPECT_EQ(p->requested_action, c.expected_action);
    }
}

// The code at the target decides the kind of hit: 0x63 can be struck but is no tree, so it gives
// 39. Height decides whether a target counts at all.
TEST_F(AxeTarget, StumpsAndRocksAreHardHitsAndTreesOnHighGroundAreNotMarked) {
    p->actor.world.pos = {425.0f, 0.0f, 425.0f};
    p->actor.shape_angle.y = 0x4000;
    field->item(11, 10, 0x63); // an axe target that is no tree
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 39);
    EXPECT_EQ(u16_at(12), 0x63);
    // A tree 30 above the player is not marked; its raised ground (below 31) gives nothing.
    field->item(11, 10, 0x801);
    // Height is given in tens, so 3 raises the unit by 30. That is enough to drop the tree and
    // still short of the 31 at which the ground itself stops the axe, which leaves 38.
    field->flat(11, 10, 0, 3);
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 38);
}

// With no item placed, only the ground can answer. A rise of 30 is below the limit and gives a
// swing in the air; 40 is above it and gives the hard hit with item code 0.
TEST_F(AxeTarget, GroundThirtyOneOrMoreAboveIsAHardHitWithoutCode) {
    p->actor.world.pos = {425.0f, 0.0f, 425.0f};
    p->actor.shape_angle.y = 0x4000;
    struct Case {
        int height; // tens of units
        int expected;
    } cases[] = {{3, 38}, {4, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        field->flat(11, 10, 0, c.height);
        ASSERT_EQ(use(), 1);
        EXPECT_EQ(p->requested_action, c.expected);
        if (c.expected == 39) {
            EXPECT_EQ(u16_at(12), 0);
            Actor* actor = reinterpret_cast<Actor*>(1);
            // In the record of action 39 these bytes hold a pointer to the struck actor, where the
            // tree record of 37 holds the unit's x. Read them by the action that was requested.
            std::memcpy(&actor, p->request_data.bytes + 16, sizeof actor);
            EXPECT_EQ(actor, nullptr);
        }
    }
}

// One tree hit takes the counter from 8 to 9 at the last stage, so the new code is 0 and the
// request becomes 40 in place of 37. The record of 40 serves both kinds of hit and carries marks
// at bytes 24 and 28 that tell them apart: both 0 after a tree, both 1 after a hard hit.
TEST_F(AxeTarget, TheLastStageBreaksIntoActionForty) {
    p->actor.world.pos = {425.0f, 0.0f, 425.0f};
    p->actor.shape_angle.y = 0x4000;
    field->item(11, 10, 0x801);
    equip(0x2243);
    common_data.rt.player.axe_wear = 8;
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 40);
    EXPECT_EQ(u16_at(12), 0x801);
    EXPECT_EQ(u16_at(14), 0);
    EXPECT_EQ(i32_at(16), 11);
    EXPECT_EQ(i32_at(20), 10);
    EXPECT_EQ(i32_at(24), 0); // field form: actor mark 0
    EXPECT_EQ(i32_at(28), 0);
    // A hard hit breaking the axe uses the actor form.
    field->item(11, 10, 0x63);
    // Set again so that the second hit starts from the same count; a hard hit makes 8 + 3 = 11,
    // which is past the limit.
    common_data.rt.player.axe_wear = 8;
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 40);
    EXPECT_EQ(i32_at(24), 1);
    EXPECT_EQ(i32_at(28), 1);
}

TEST_F(AxeTarget, TheButtonAndTheShownKindGateTheUse) {
    // A corner position still gives a swing in the air when the gates are open, so each 0 below
    // comes from the gate and not from a lack of targets.
    p->actor.world.pos = {400.0f, 0.0f, 400.0f};
    press(0);
    EXPECT_EQ(use(), 0);
    press(0x8000);
    equip(kNet);
    EXPECT_EQ(use(), 0);
    equip(kAxe);
    in_action(74); // a talk shows no axe
    // Called directly, because use() would set the requested action back to 7, where the axe
    // shows.
    EXPECT_EQ(m_player_axe_use(play, 4), 0);
}

// ---- Umbrella and toys -------------------------------------------------------------------------

TEST_F(HeldItems, UmbrellaAndToyUsesWaitForASlowGait) {
    struct Case {
        uint16_t item;
        int action;
        float speed;
        uint16_t pressed, held;
        bool toy_press;
        int expected;
    } cases[] = {
        {kUmbrella, 7, 0.0f, 0x8000, 0x8000, true, 103}, {kUmbrella, 8, 0.49f, 0x8000, 0x8000, true, 103},
        {kUmbrella, 9, 0.5f, 0x8000, 0x8000, true, -1},  {kUmbrella, 7, 0.0f, 0, 0x8000, true, -1},
        {0x2254, 7, 0.0f, 0x8000, 0x8000, true, 109},    {0x2254, 7, 0.0f, 0, 0x8000, false, 109},
        {0x2254, 7, 0.0f, 0, 0x8000, true, -1},          {0x2254, 10, 0.6f, 0x8000, 0x8000, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.item << std::dec << " in " << c.action);
        equip(c.item);
        in_action(c.action);
        p->anime_main.frame.speed = c.speed;
        // The two words are set apart, the new presses and the buttons now down, so a row can hold
        // a button without having just pressed it.
        play->state.pads[0].on.buttons = c.pressed;
        play->state.pads[0].now.buttons = c.held;
        const int32_t made = tool_is_umbrella(m_player_tool_of_item(c.item))
                                 ? m_player_umbrella_use(play, 4)
                                 : m_player_toy_use(play, c.toy_press, 1, 4);
        EXPECT_EQ(made, c.expected >= 0 ? 1 : 0);
        if (c.expected >= 0) EXPECT_EQ(p->requested_action, c.expected);
    }
}

// ---- Float links -------------------------------------------------------------------------------

struct FloatRecord {
    int32_t mode = 0; // the float's answer
    std::vector<int32_t> modes;
    // What the float was told, in order, as pairs of the kind of value and its numbers.
    std::vector<std::pair<int32_t, std::vector<float>>> values;
    bool has(int32_t kind) const {
        for (const auto& v : values)
            if (v.first == kind) return true;
        return false;
    }
    // Gives the first value of that kind, or an empty list if none was sent; callers that index
    // the result check its size or has() first.
    std::vector<float> of(int32_t kind) const {
        for (const auto& v : values)
            if (v.first == kind) return v.second;
        return {};
    }
};
FloatRecord* g_float = nullptr;

// Gives the player a float and replaces the functions that talk to it by ones that write down each
// call. The two hands and the player have different coordinates, so a position taken from the
// wrong one shows at once.
class FloatLinks : public HeldItems {
protected:
    void SetUp() override {
        HeldItems::SetUp();
        g_float = &rec;
        player_neighbours.float_set_mode = [](Actor*, int32_t mode) { g_float->modes.push_back(mode); };
        player_neighbours.float_mode = [](Actor*) -> int32_t { return g_float->mode; };
        player_neighbours.float_set = [](Actor*, int32_t kind, const float* v) {
            // Turn and fade pass a single number and the other kinds pass three. Copying three for
            // a turn would read past the caller's value.
            const int n = kind == kFloatTurn || kind == kFloatFade ? 1 : 3;
            g_float->values.push_back({kind, std::vector<float>(v, v + n)});
        };
        p->float_actor = &float_actor;
        p->actor.world.pos = {100.0f, 10.0f, 200.0f};
        p->actor.shape_angle = {0, 0, 0};
        p->hand_position = {1.0f, 2.0f, 3.0f};
        p->other_hand_position = {4.0f, 5.0f, 6.0f};
        p->actor.velocity = {0.5f, -1.0f, 0.25f};
    }
    void TearDown() override {
        g_float = nullptr;
        HeldItems::TearDown();
    }
    // Runs one step of an item state in a given action and leaves only the calls of that step in
    // the record. Clearing the record also wipes the float's answer, so it is set again from
    // saved_mode.
    void move(int32_t state, int32_t action) {
        rec = {};
        rec.mode = saved_mode;
        p->item_state = state;
        p->action = action;
        m_player_item_state_move(p, play);
    }
    FloatRecord rec;
    int32_t saved_mode = 0;
    Actor float_actor{};
};

// The state picks the mode and the action picks the place. Normally the float follows the hand at
// (1, 2, 3). In 53 to 55 it is placed from the player at (100, 10, 200): x 100 - 2, y 10 + 17.5, z
// 200 + 12. State 15 moves the float but must leave its mode alone.
TEST_F(FloatLinks, RodStatesSetTheFloatModeAndPlaceIt) {
    struct Case {
        int state, action, mode; // -1: mode left alone
        Vec3f position;
        bool second;
        Vec3f second_point;
    } cases[] = {
        {11, 49, 1, {1, 2, 3}, false, {}},
        {12, 49, 2, {1, 2, 3}, false, {}},
        {13, 50, 3, {1, 2, 3}, false, {}},
        {14, 51, 4, {1, 2, 3}, false, {}},
        {15, 52, -1, {1, 2, 3}, false, {}},
        // In 53-55, facing +z: 12 ahead and 2 to the left at +17.5.
        {16, 53, 6, {98.0f, 27.5f, 212.0f}, false, {}},
        {17, 54, 6, {98.0f, 27.5f, 212.0f}, true, {108.0f, 34.0f, 210.0f}},
        {18, 55, 6, {98.0f, 27.5f, 212.0f}, true, {108.0f, 34.0f, 210.0f}},
        {19, 57, 5, {1, 2, 3}, true, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " in " << c.action);
        move(c.state, c.action);
        if (c.mode >= 0)
            EXPECT_EQ(rec.modes, std::vector<int32_t>{c.mode});
        else
            EXPECT_TRUE(rec.modes.empty());
        const auto pos = rec.of(kFloatPosition);
        ASSERT_EQ(pos.size(), 3u);
        EXPECT_NEAR(pos[0], c.position.x, 0.01f);
        EXPECT_NEAR(pos[1], c.position.y, 0.01f);
        EXPECT_NEAR(pos[2], c.position.z, 0.01f);
        // The second point is sent in states 17 to 19 only. In 17 and 18 it lies at a fixed offset
        // from the player (+8, +24, +10), and in 19 it is the other hand.
        EXPECT_EQ(rec.has(kFloatSecondPoint), c.second);
        if (c.second) {
            const auto second = rec.of(kFloatSecondPoint);
            EXPECT_NEAR(second[0], c.second_point.x, 0.01f);
            EXPECT_NEAR(second[1], c.second_point.y, 0.01f);
            EXPECT_NEAR(second[2], c.second_point.z, 0.01f);
        }
        EXPECT_EQ(rec.of(kFloatVelocity), (std::vector<float>{0.5f, -1.0f, 0.25f}));
    }
}

TEST_F(FloatLinks, ScaleFadeTargetTurnAndLinePoint) {
    p->item_scale = 0.5f;
    // Action 72 takes the tool out, and there the float grows with the item: 0.01 x 0.5 = 0.005.
    // In action 49 the item scale is ignored and the float has its full 0.01.
    move(11, 72);
    EXPECT_EQ(rec.of(kFloatScale), (std::vector<float>{0.005f, 0.005f, 0.005f}));
    move(11, 49);
    EXPECT_EQ(rec.of(kFloatScale), (std::vector<float>{0.01f, 0.01f, 0.01f}));
    // The cast target of 50 from its work area.
    const float target[3] = {7.0f, 8.0f, 9.0f};
    std::memcpy(p->action_work, target, sizeof target);
    move(13, 50);
    EXPECT_EQ(rec.of(kFloatTarget), (std::vector<float>{7.0f, 8.0f, 9.0f}));
    // Without action 50 the same bytes may mean something else, so the target must not be sent in
    // 51 even though the state is the same.
    move(13, 51);
    EXPECT_FALSE(rec.has(kFloatTarget));
    // The fade of 57: (30 - timer) / 30 clamped.
    struct Fade {
        float timer, ratio;
    } fades[] = {{15.0f, 0.5f}, {0.0f, 1.0f}, {45.0f, 0.0f}, {-3.0f, 1.0f}};
    for (const Fade& f : fades) {
        // The timer lies in the first four bytes of the action's work area, where action 50 kept
        // its target; the running action decides how the bytes are read. A timer of -3 gives 33 /
        // 30 and is held to 1, and 45 gives -0.5 and is held to 0.
        std::memcpy(p->action_work, &f.timer, 4);
        move(19, 57);
        EXPECT_EQ(rec.of(kFloatFade), std::vector<float>{f.ratio}) << f.timer;
    }
    // Turn: truncated and wrapped into a 16-bit angle.
    p->turn_value = 40000.7f;
    move(12, 49);
    EXPECT_EQ(rec.of(kFloatTurn), std::vector<float>{static_cast<float>(40000 - 65536)});
    // The line point: the drawn one, else the estimate from the player's position.
    p->rod_tip_valid = 1;
    p->rod_line_point = {11.0f, 12.0f, 13.0f};
    move(12, 49);
    EXPECT_EQ(rec.of(kFloatLinePoint), (std::vector<float>{11.0f, 12.0f, 13.0f}));
    // Without a drawn rod tip the point is estimated as the player's position plus the offset
    // (25.5456, 271.9735, -21.69), turned by the player's facing.
    p->rod_tip_valid = 0;
    move(12, 49);
    const auto line = rec.of(kFloatLinePoint);
    EXPECT_NEAR(line[0], 125.5456f, 0.001f);
    EXPECT_NEAR(line[1], 281.9735f, 0.001f);
    EXPECT_NEAR(line[2], 178.31f, 0.001f);
    // Turned a quarter about y, the offset's z goes to x.
    p->actor.shape_angle.y = 0x4000;
    move(12, 49);
    EXPECT_NEAR(rec.of(kFloatLinePoint)[0], 100.0f - 21.69f, 0.01f);
    EXPECT_NEAR(rec.of(kFloatLinePoint)[2], 200.0f - 25.5456f, 0.01f);
}

// Without a float the mode reads 6, so the query for mode 6 is also true when there is no float at
// all; a caller cannot tell the two apart by it.
TEST_F(FloatLinks, ModeQueriesAndNoFloat) {
    rec.mode = 5;
    EXPECT_TRUE(m_player_float_mode_4_or_5(p));
    rec.mode = 7;
    EXPECT_TRUE(m_player_float_mode_7(p));
    EXPECT_EQ(m_player_float_mode_of(p), 7);
    // State 0 sets mode 0; without a float nothing is told and the mode reads 6.
    move(0, 7);
    EXPECT_EQ(rec.modes, std::vector<int32_t>{0});
    p->float_actor = nullptr;
    move(11, 49);
    EXPECT_TRUE(rec.modes.empty());
    EXPECT_TRUE(rec.values.empty());
    EXPECT_EQ(m_player_float_mode_of(p), 6);
    EXPECT_TRUE(m_player_float_mode_6(p));
}

// ---- Balloon sway, guarded item animation, umbrella spawn ----------------------------------------

TEST_F(HeldItems, BalloonSwayOnItsFirstFrameFollowsTheItemFrame) {
    FrameControl& fc = p->item_anime.frame;
    PlayerBalloon* b = m_player_balloon(p);
    struct Case {
        float frame, speed, item_scale;
        float frame_after, speed_after;
    } cases[] = {
        // n = 21: g = (f - 1) x 26 / 20 clamped to 13-26, frame = 20 x g / 26 + 1.
        {21.0f, 0.0f, 1.0f, 21.0f, -0.085f},    // at the end: falls back
        {1.0f, 0.0f, 1.0f, 11.0f, 0.0f},        // g 0 -> 13: frame 11, below 0.7 n: rests
        {16.0f, 0.0f, 1.0f, 16.0f, 0.0039585f}, // above 0.7 n: speed grows
        {11.0f, 0.1f, 1.0f, 11.0f, 0.1039585f}, // rising: keeps growing
        {5.0f, -0.085f, 0.5f, 5.0f, 0.0f},      // scaled: frame left, speed still stepped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        fc.count = 21.0f;
        fc.current = c.frame;
        fc.speed = c.speed;
        p->item_scale = c.item_scale;
        // Set again in each row, because these results belong to the first frame of the state. The
        // swing angle is made nonzero so that its reset for a scaled item can be seen.
        b->first_frame = 1;
        b->swing_angle = 500;
        m_player_balloon_sway(p);
        EXPECT_NEAR(fc.current, c.frame_after, 1e-4f);
        EXPECT_NEAR(fc.speed, c.speed_after, 1e-6f);
        if (c.item_scale != 1.0f) EXPECT_EQ(b->swing_angle, 0);
    }
}

// An animation starts only if its model type suits the tool that the requested action would show.
// A refusal returns 0 and must leave item state and kind untouched, so nothing is half changed;
// that is why both are preset to 0 and -1.
TEST_F(HeldItems, ToolActionsStartTheItemAnimationOnlyWhenItFits) {
    struct Case {
        uint16_t item;
        int action, animation, state;
        int32_t started;
    } cases[] = {
        {kNet, 44, 7, 3, 1},                            // net animation (model type 2)
        {kNet, 44, 18, 3, 0},                           // a rod animation does not fit a net
        {kRod, 49, 18, 12, 1},                          // rod animation (type 3)
        {kRod, 49, -1, 12, 0},                          // a rod needs one
        {kAxe, 38, -1, 1, 1},                           // display-list tools take none
        {kAxe, 38, 7, 1, 0},      {kAxe, 74, -1, 1, 0}, // not the kind shown in a talk
        {0x2254, 109, -1, 23, 0},                       // fans never fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.item << std::dec << " in " << c.action);
        equip(c.item);
        p->requested_action = c.action;
        p->item_state = 0;
        p->tool_kind_set = -1;
        const int32_t k = m_player_tool_of_item(c.item);
        EXPECT_EQ(m_player_item_anime_for_action(p, k, c.animation, -5.0f, 1.0f, 1, c.state), c.started);
        EXPECT_EQ(p->item_state, c.started ? c.state : 0);
        EXPECT_EQ(p->tool_kind_set, c.started ? k : -1);
    }
}

// Needs an umbrella kind (11 to 50) and one of the states 1, 2 or 4. The design passed on is the
// kind less 11, so kind 23 makes design 12. State 3 makes nothing, and kind 51 is already the rod.
TEST_F(HeldItems, TheUmbrellaIsMadeOnlyWhenItsStateAndToolAllow) {
    static int32_t made_index = -1, made_state = -1;
    static Actor umbrella{};
    player_neighbours.tool_service_present = []() -> int32_t { return 1; };
    player_neighbours.tool_make = [](int32_t index, int32_t state, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
        made_index = index;
        made_state = state;
        return &umbrella;
    };
    struct Case {
        int8_t kind;
        int32_t state;
        bool made;
    } cases[] = {{23, 1, true}, {11, 2, true}, {50, 4, true}, {23, 3, false}, {51, 1, false}, {-1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " state " << c.state);
        p->umbrella_actor = nullptr;
        p->tool_kind_set = c.kind;
        p->umbrella_state = c.state;
        made_index = -1;
        m_player_umbrella_spawn(p, play);
        EXPECT_EQ(p->umbrella_actor != nullptr, c.made);
        if (c.made) {
            EXPECT_EQ(made_index, c.kind - 11);
            EXPECT_EQ(made_state, c.state);
            EXPECT_FLOAT_EQ(umbrella.world.pos.x, p->actor.world.pos.x);
        }
    }
    // A held umbrella is not made again.
    p->umbrella_actor = &umbrella;
    made_index = -1;
    // Kind and state would allow a new umbrella here, so the untouched index proves that the actor
    // already in the hand is what stops it.
    p->tool_kind_set = 23;
    p->umbrella_state = 1;
    m_player_umbrella_spawn(p, play);
    EXPECT_EQ(made_index, -1);
}

// Switching from one umbrella design to another (the tool quick switch takes the tool out again):
// the umbrella in the hand is released and the new design is made.
TEST_F(HeldItems, AnotherUmbrellaDesignReplacesTheOneInTheHand) {
    static Actor umbrellas[2];
    static std::vector<std::string> calls;
    calls.clear();
    player_neighbours.tool_service_present = []() -> int32_t { return 1; };
    player_neighbours.tool_make = [](int32_t index, int32_t, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
        // Designs 0 and 1 get separate actors, so the pointer in the player shows which one is
        // held; the log keeps the order of the calls.
        calls.push_back("make " + std::to_string(index));
        return &umbrellas[index & 1];
    };
    // The player code asks the held actor for its design and compares it with the new one; this
    // answer is what tells a switch from taking out the same umbrella again.
    player_neighbours.tool_actor_index = [](Actor* a) -> int32_t { return a == &umbrellas[0] ? 0 : 1; };
    player_neighbours.tool_set_state = [](Actor*, Actor* tool, int32_t state) {
        calls.push_back("state " + std::to_string(tool == &umbrellas[0] ? 0 : 1) + " " + std::to_string(state));
    };
    in_action(7);
    equip(0x2204); // design 0 (tool kind 11)
    ASSERT_EQ(m_player_request_take_out_tool(play, 37), 1);
    // The request only becomes the running action when the player moves, and the umbrella is made
    // during that step.
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 72);
    EXPECT_EQ(p->umbrella_actor, &umbrellas[0]);
    in_action(7);
    equip(0x2205); // design 1 (tool kind 12)
    ASSERT_EQ(m_player_request_take_out_tool(play, 37), 1);
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 72);
    EXPECT_EQ(p->umbrella_actor, &umbrellas[1]);
    // The old umbrella gets state 3, its release, before the new one is made. The other way round,
    // the pointer to the old one would be overwritten and it could no longer be told to go.
    EXPECT_EQ(calls, (std::vector<std::string>{"make 0", "state 0 3", "make 1"}));
    // The same design again keeps the umbrella in the hand.
    calls.clear();
    in_action(7);
    ASSERT_EQ(m_player_request_take_out_tool(play, 37), 1);
    m_player_move(&p->actor, play);
    EXPECT_EQ(p->umbrella_actor, &umbrellas[1]);
    EXPECT_TRUE(calls.empty());
}

// ---- Held item draw ------------------------------------------------------------------------------

TEST_F(HeldItems, DrawsLeaveTheToolPointsAndFlags) {
    p->hand_matrix = {};
    for (int i = 0; i < 4; ++i) p->hand_matrix.m[i][i] = 1.0f;
    p->hand_matrix.m[3][0] = 10.0f; // the hand at (10, 20, 30)
    p->hand_matrix.m[3][1] = 20.0f;
    p->hand_matrix.m[3][2] = 30.0f;
    p->item_state = 1;
    p->rod_tip_valid = 1;
    p->item_drawn = 1;
    m_player_item_draw(p, play);
    EXPECT_FLOAT_EQ(p->axe_tip.x, 10.0f);
    EXPECT_FLOAT_EQ(p->axe_tip.z, 30.0f + 1500.0f);
    EXPECT_EQ(p->rod_tip_valid, 0);
    EXPECT_EQ(p->item_drawn, 0);
    p->item_state = 20;
    m_player_item_draw(p, play);
    EXPECT_FLOAT_EQ(p->shovel_tip.z, 30.0f + 2200.0f);
    p->item_state = 14;
    m_player_item_draw(p, play);
    EXPECT_FLOAT_EQ(p->rod_tip.z, 30.0f + 6000.0f);
    EXPECT_EQ(p->rod_tip_valid, 1);
    // A scaled item scales its points.
    p->item_scale = 0.5f;
    p->item_state = 1;
    m_player_item_draw(p, play);
    // The length is scaled but not the hand's position: 30 + 1500 x 0.5.
    EXPECT_FLOAT_EQ(p->axe_tip.z, 30.0f + 750.0f);
    // State 0 clears the flags.
    p->item_state = 0;
    // The axe draw above has already cleared the flag, so it is raised again to see state 0 clear
    // it.
    p->rod_tip_valid = 1;
    m_player_item_draw(p, play);
    EXPECT_EQ(p->rod_tip_valid, 0);
}

// The pinwheel with the hand moved 2 units along the facing (+z, world angle 0) since the last draw
// and the town's wind (the weather's wind state, reached through the player's program table).
void spin_pinwheel(PlayerActor* p, PlayState* play, float wind, float wind_direction) {
    wind_state.strength = wind;
    wind_state.direction = wind_direction;
    p->item_state = 22;
    // With the flag at 0 the first anchor call starts a fresh track at the origin and raises the
    // flag. The second call then has an earlier point to measure from and finds the 2 units of
    // movement.
    p->item_drawn = 0;
    p->hand_position = {0.0f, 0.0f, 0.0f};
    m_player_pinwheel_anchor(p);
    EXPECT_EQ(p->item_drawn, 1);
    p->hand_position = {0.0f, 0.0f, 2.0f};
    m_player_pinwheel_anchor(p);
    p->actor.world.angle.y = 0;
    p->actor.last_pos = {0.0f, 0.0f, 0.0f};
    p->actor.world.pos = {0.0f, 0.0f, 2.0f};
    // The new speed is eased from the old one, so it starts from 0 and the results can be compared
    // between calls.
    p->item_anime.frame.speed = 0.0f;
    m_player_item_state_move(p, play);
}

TEST_F(HeldItems, ThePinwheelSpinsWithTheHandsMovementAndRestsStill) {
    const WindState saved = wind_state;
    spin_pinwheel(p, play, 0.0f, 0.0f);
    // Target 2 x 8 = 16; u = 0.08, fraction 1 - sqrt(0.9): the step is clamped to at most
    // (0.48 + 0.3) x 0.5 = 0.39.
    EXPECT_NEAR(p->item_anime.frame.speed, 0.39f, 1e-4f);
    // Standing still: the target is 0.
    p->actor.last_pos = p->actor.world.pos;
    // Clears the turn as well, so that neither moving nor turning drives the wheel and the speed
    // can only fall from 0.2.
    p->turn_value = 0.0f;
    p->item_anime.frame.speed = 0.2f;
    m_player_item_state_move(p, play);
    EXPECT_LT(p->item_anime.frame.speed, 0.2f);
    wind_state = saved;
}

// Each spin step plays the rolling sound: sound 77 kept going at the player with the roll ratio
// |speed| / 44 (at most 1); a pinwheel at rest (speed 0) plays nothing.
TEST_F(HeldItems, TheSpinningPinwheelPlaysTheRollingSound) {
    const WindState saved = wind_state;
    fakes.log.clear();
    spin_pinwheel(p, play, 0.0f, 0.0f);
    // Exactly one start call per step; the match stops after the sound number because the
    // arguments that follow do not matter here.
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(77,").size(), 1u);
    EXPECT_NEAR(sound_roll_ratio(), 0.39f / 44.0f, 1e-5f);
    // At rest and without wind the speed stays 0: no sound.
    fakes.log.clear();
    // Movement, turn and speed must all be 0. Any of them would leave a speed after the step, and
    // with it the sound.
    p->actor.last_pos = p->actor.world.pos;
    p->turn_value = 0.0f;
    p->item_anime.frame.speed = 0.0f;
    m_player_item_state_move(p, play);
    EXPECT_EQ(p->item_anime.frame.speed, 0.0f);
    EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart(").empty());
    wind_state = saved;
}

// The wind counts only by its part along the hand's movement, and only when it has the same sign.
// In the worked rows u is the target / 200, 16 giving 0.08 and 26 giving 0.13, and the first
// number of the clamp is six times u.
TEST_F(HeldItems, TheTownsWindDrivesThePinwheelWhenItBlowsTheSameWay) {
    const WindState saved = wind_state;
    struct Case {
        float strength, direction;
        float speed;
    } cases[] = {
        // Wind 1.0 along the facing adds 10: target 26, u = 0.13, the step clamped to
        // (0.78 + 0.3) x 0.5 = 0.54.
        {1.0f, 0.0f, 0.54f},
        // Wind 0.5 at a right angle adds nothing (cos 0x4000 = 0): 0.39 as without wind.
        {0.5f, 16384.0f, 0.39f},
        // Wind against the spin (cos 0x8000 = -1) has the other sign and is left out.
        {1.0f, 32768.0f, 0.39f},
    };
    for (const Case& c : cases) {
        spin_pinwheel(p, play, c.strength, c.direction);
        EXPECT_NEAR(p->item_anime.frame.speed, c.speed, 1e-3f) << c.strength << " " << c.direction;
    }
    wind_state = saved;
}

TEST_F(HeldItems, UmbrellaQueriesAskTheHeldUmbrella) {
    static int32_t state = 0, busy = 0;
    player_neighbours.tool_actor_state = [](Actor*) { return state; };
    player_neighbours.tool_actor_busy = [](Actor*) { return busy; };
    // The query for state 6 takes no arguments and finds the player through this global, so it
    // must be set for the test and cleared afterwards.
    play_running = play;
    Actor umbrella{};
    state = 6;
    busy = 1;
    EXPECT_EQ(player_lib_umbrella_state_6(), 0); // no umbrella held
    EXPECT_EQ(player_lib_umbrella_busy(play), 0);
    p->umbrella_actor = &umbrella;
    EXPECT_EQ(player_lib_umbrella_state_6(), 1);
    EXPECT_EQ(player_lib_umbrella_busy(play), 1);
    state = 5;
    busy = 0;
    EXPECT_EQ(player_lib_umbrella_state_6(), 0);
    EXPECT_EQ(player_lib_umbrella_busy(play), 0);
    // The umbrella is a local object, so the player must let go of its address before the test
    // returns.
    p->umbrella_actor = nullptr;
    play_running = nullptr;
}

// Puts the program's own state and busy functions back in place, so the answers come from the
// fields of an umbrella actor. One word, fully_open, drives both the busy and the cover answer,
// while the states 0 to 4 never read as 6.
TEST_F(HeldItems, TheUmbrellasOpenWordGivesCoverAndBusyAndItsStateIsNeverSix) {
    const PlayerNeighbours saved = player_neighbours;
    const PlayerNeighbours real = player_neighbours_program_table();
    player_neighbours.tool_actor_state = real.tool_actor_state;
    player_neighbours.tool_actor_busy = real.tool_actor_busy;
    play_running = play;
    UmbrellaToolActor umbrella{};
    umbrella.tool.head.actor.profile_id = 47;
    umbrella.tool.state = 1;
    // The player holds a pointer to the actor at the head of the tool. The program's functions
    // read umbrella fields through it, so it must belong to a whole UmbrellaToolActor and not to a
    // bare Actor.
    p->umbrella_actor = &umbrella.tool.head.actor;
    EXPECT_EQ(player_lib_umbrella_busy(play), 0);
    EXPECT_EQ(player_lib_held_item_cover(play), 0);
    umbrella.fully_open = 1;
    EXPECT_EQ(player_lib_umbrella_busy(play), 1);
    EXPECT_EQ(player_lib_held_item_cover(play), 1);
    for (int32_t state = 0; state < 5; ++state) {
        umbrella.tool.state = state;
        EXPECT_EQ(player_lib_umbrella_state_6(), 0) << state;
    }
    p->umbrella_actor = nullptr;
    EXPECT_EQ(player_lib_held_item_cover(play), 0);
    play_running = nullptr;
    player_neighbours = saved;
}

// Uses no fixture, so nothing in the test installs the hooks: the pointers compared are the ones
// in the table when the program starts.
TEST(HeldItemHooks, TheRealHooksAreInPlaceFromTheStart) {
    const PlayerFrameHooks real = player_frame_hooks_real();
    EXPECT_EQ(player_frame_hooks.tool_kind, real.tool_kind);
    EXPECT_EQ(player_frame_hooks.tool_change_filter, real.tool_change_filter);
    EXPECT_EQ(player_frame_hooks.front_probe, real.front_probe);
    EXPECT_EQ(player_frame_hooks.tool_switch, real.tool_switch);
    EXPECT_EQ(player_frame_hooks.draw_held_item, real.draw_held_item);
    EXPECT_EQ(real.tool_kind, &m_player_tool_kind_shown);
}

TEST_F(HeldItems, TheDataFileGivesTheCarriedProp) {
    // Draws the held item and lists what was added to the opaque display list. The head is noted
    // before the draw and the walk runs from there to the new head, so earlier commands do not
    // count. Each called list is known by the second word of its first command.
    auto props = [&] {
        std::vector<uint32_t> tags;
        TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
        auto* start = reinterpret_cast<GfxCommand*>(list->head);
        m_player_item_draw(p, play);
        for (auto* c = start; c < reinterpret_cast<GfxCommand*>(list->head); c++)
            if (c->w0 == kGfxCallList) tags.push_back(reinterpret_cast<const GfxCommand*>(c->ptr)->w1);
        return tags;
    };
    in_action(84); // carried
    p->item_state = 0;
    {
        // The file defines a list whose first command carries 0x960 and enters it as the carried
        // prop. It applies while this object lives, so after the closing brace the same draw must
        // add no call.
        GameDataFile game_data("orvelan-game-data 1\n"
                               "record prop GfxCommand 2\n  0xE0000000 0x960 -  0xDF000000 0 -\nend\n"
                               "table m_player_carried_prop\n  @prop\nend\n");
        ASSERT_TRUE(game_data.applied());
        EXPECT_EQ(props(), std::vector<uint32_t>{0x960});
    }
    EXPECT_TRUE(props().empty());
}

} // namespace
