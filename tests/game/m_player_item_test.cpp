// The player's held items: tool kinds of item codes and their tables, which actions show a tool,
// scenes without tools, the tool change filter, the held-item states (balloon entry), the pose
// chooser, the axe's target search, wear and stage change, and the tool uses.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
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

std::vector<std::string>* g_calls = nullptr;

class HeldItems : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        common_data.rt.player_record = common_data.save.players[0];
        record = common_data.rt.player_record;
        common_data.save.header.scene = 0;
        field = std::make_unique<CollisionField>(2, 2);
        shell = std::make_unique<PlayerShell>(fakes);
        p = shell->player();
        play = shell->play();
        game_current_state = &play->state;
        player_frame_hooks = player_frame_hooks_real();
        m_player_fill_service_table(&p->service_table);
        p->actor.world.pos = {425.0f, 0.0f, 425.0f};
        p->item_scale = 1.0f;
        p->tool_kind_set = -1;
        g_calls = &calls;
    }
    void TearDown() override {
        g_calls = nullptr;
        common_data.rt.player.axe_wear = 0;
    }
    void equip(uint16_t item) { std::memcpy(record + 0x4A4, &item, 2); }
    uint16_t equipped() const {
        uint16_t v;
        std::memcpy(&v, record + 0x4A4, 2);
        return v;
    }
    void press(uint16_t buttons) {
        play->state.pads[0].on.buttons = buttons;
        play->state.pads[0].now.buttons = buttons;
    }
    void in_action(int32_t action) {
        p->action = action;
        p->requested_action = action;
        p->request_pending = 0;
        p->request_priority = 0;
    }
    FakeNeighbours fakes;
    std::unique_ptr<CollisionField> field;
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
    uint8_t* record = nullptr;
    std::vector<std::string> calls;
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
        EXPECT_EQ(m_player_tool_trip_animation(c.kind, 11, 33), c.trip);
        EXPECT_EQ(m_player_tool_trip_animation(c.kind, 12, 34), c.get_up);
    }
    EXPECT_EQ(m_player_tool_trip_animation(-1, 11, 33), 33);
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
        EXPECT_EQ(m_player_action_tool_show[c.action], c.show);
        EXPECT_EQ(m_player_action_tool_change[c.action], c.change);
        EXPECT_EQ(m_player_action_is_scripted[c.action], c.scripted);
    }
    int shown = 0;
    for (int s = 0; s < kToolScenes; ++s) shown += m_player_tool_scenes[s];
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
        p->tool_hidden = c.hidden;
        p->tool_forced = c.forced;
        EXPECT_EQ(m_player_tool_kind(p, c.action), c.expected);
    }
}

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
    fakes.demo_play_no = 0;
    player_lib_demo_pad_clear();
}

// ---- Tool change filter ------------------------------------------------------------------------

TEST_F(HeldItems, ChangeFilterRowsPutAwayOrTakeOutFirst) {
    struct Case {
        const char* name;
        uint16_t item;
        int current, requested;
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
        std::memset(p->request_data.bytes, 0, sizeof p->request_data.bytes);
        m_player_request_action(play, c.requested, 19);
        // The hide value: first i32 of a talk's request (74), the fourth value of 65.
        std::memcpy(p->request_data.bytes + (c.requested == 74 ? 0 : 16), &c.hide_value, 4);
        EXPECT_EQ(m_player_tool_change_filter(p, play, c.requested), c.expected);
        EXPECT_EQ(p->requested_action, c.expected);
        if (c.expected == 72 || c.expected == 73) {
            EXPECT_EQ(p->request_priority, 37);
            EXPECT_EQ(p->request_data.ret.action, c.requested); // the displaced request
        } else {
            EXPECT_EQ(p->request_priority, 19);
        }
    }
}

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
        for (int i = 0; i < 50; ++i) saved_models[i] = m_player_item_model_table[i];
        // Pinwheel skeletons (33, 34) and their idle animation (41) from the synthetic body.
        m_player_item_model_table[33] = &anims.skeleton;
        m_player_item_model_table[34] = &anims.skeleton;
        m_player_item_model_table[41] = &anims.records[0];
    }
    void TearDown() override {
        for (int i = 0; i < 50; ++i) m_player_item_model_table[i] = saved_models[i];
        HeldItems::TearDown();
    }
    PlayerAnimationSet anims{};
    const void* saved_models[50]{};
};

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
        p->requested_action = 8;
        int32_t part = -1, split = -1;
        if (c.moving)
            m_player_pose_by_held_item_move(p, 1, -5.0f, &part, &split);
        else
            m_player_pose_by_held_item(p, 1, -5.0f, &part, &split);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(p->item_state, c.state);
        EXPECT_EQ(p->tool_kind_set, m_player_tool_of_item(c.item));
        const int32_t slot = p->item_anime_ring[4] & 1;
        EXPECT_EQ(p->item_anime_ring[2 + slot], c.item_animation); // the item animation started
    }
}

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

TEST_F(HeldItems, FiftyHardHitsWithTheAxeThatDoesNotWearLeaveTheCounterAt127) {
    common_data.rt.player.axe_wear = 0;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m_player_axe_wear(kSolidAxe, true), kSolidAxe);
    EXPECT_EQ(common_data.rt.player.axe_wear, 127);
    // A wearing axe used afterwards still breaks down by one stage, not into nonsense.
    EXPECT_EQ(m_player_axe_wear(kAxe, false), 0x223D);
    EXPECT_EQ(common_data.rt.player.axe_wear, 127);
}

TEST_F(HeldItems, TitleDemoPlaybackWearsNothing) {
    fakes.demo_play_no = 1;
    common_data.rt.player.axe_wear = 8;
    EXPECT_EQ(m_player_axe_wear(kAxe, true), kAxe);
    EXPECT_EQ(common_data.rt.player.axe_wear, 8);
    fakes.demo_play_no = 0;
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int x = 8; x <= 12; ++x)
            for (int z = 8; z <= 12; ++z) field->item(x, z, 0);
        field->item(c.ux, c.uz, 0x801);
        p->actor.world.pos = c.position;
        p->actor.shape_angle.y = c.facing;
        ASSERT_EQ(use(), 1);
        EXPECT_EQ(p->requested_action, c.expected_action);
    }
}

TEST_F(AxeTarget, StumpsAndRocksAreHardHitsAndTreesOnHighGroundAreNotMarked) {
    p->actor.world.pos = {425.0f, 0.0f, 425.0f};
    p->actor.shape_angle.y = 0x4000;
    field->item(11, 10, 0x63); // an axe target that is no tree
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 39);
    EXPECT_EQ(u16_at(12), 0x63);
    // A tree 30 above the player is not marked; its raised ground (below 31) gives nothing.
    field->item(11, 10, 0x801);
    field->flat(11, 10, 0, 3);
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 38);
}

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
            std::memcpy(&actor, p->request_data.bytes + 16, sizeof actor);
            EXPECT_EQ(actor, nullptr);
        }
    }
}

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
    common_data.rt.player.axe_wear = 8;
    ASSERT_EQ(use(), 1);
    EXPECT_EQ(p->requested_action, 40);
    EXPECT_EQ(i32_at(24), 1);
    EXPECT_EQ(i32_at(28), 1);
}

TEST_F(AxeTarget, TheButtonAndTheShownKindGateTheUse) {
    p->actor.world.pos = {400.0f, 0.0f, 400.0f};
    press(0);
    EXPECT_EQ(use(), 0);
    press(0x8000);
    equip(kNet);
    EXPECT_EQ(use(), 0);
    equip(kAxe);
    in_action(74); // a talk shows no axe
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
        play->state.pads[0].on.buttons = c.pressed;
        play->state.pads[0].now.buttons = c.held;
        const int32_t made = tool_is_umbrella(m_player_tool_of_item(c.item))
                                 ? m_player_umbrella_use(play, 4)
                                 : m_player_toy_use(play, c.toy_press, 1, 4);
        EXPECT_EQ(made, c.expected >= 0 ? 1 : 0);
        if (c.expected >= 0) EXPECT_EQ(p->requested_action, c.expected);
    }
}

} // namespace
