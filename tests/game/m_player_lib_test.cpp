// The player library and the query slots: answers without a player, pending requests raised to
// 19, pocket searches, the title demo's pad record, the border mode and the slots that other
// actors ask.
#include "assets/data_file.h"
#include "game/m_player_anime.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_near.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_lib.h"
#include "game/m_player_services.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/config/observers.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Puts a player shell with faked neighbours into a fresh town for each test and hands out p, the
// player record, and play, the play state, as plain pointers into it. The tests reach the library
// in three ways: by direct calls, through the slots of p->service_table, and by running a frame
// with shell->move(), which turns a request into the current action. Some tests write p->action
// directly, which sets the number without entering the action.
class PlayerLib : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        shell = std::make_unique<PlayerShell>(fakes);
        shell->construct();
        p = shell->player();
        play = shell->play();
    }
    // These three are globals and outlive the fixture, so a test that ends in border mode would
    // otherwise hand its mode to the next one.
    void TearDown() override {
        pc_wide_view = 0;
        pc_wide_view_blocked = 0;
        pc_settings.borderless_acres = 0;
    }
    // Enters an action by a request and one frame, so its entry has run when the test goes on.
    // Priority 45 gets past the bar of the actions used here, such as the 20 of action 11. The
    // ASSERT leaves only this helper: a failed entry is reported, but the calling test runs on.
    void go_to(int32_t action) {
        m_player_request_action(play, action, 45);
        shell->move();
        ASSERT_EQ(p->action, action);
    }
    // Declared before the shell that is built with it: members are destroyed in reverse order, so
    // the shell goes first, while the fakes still exist.
    FakeNeighbours fakes;
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
};

TEST_F(PlayerLib, WithoutAPlayerTheTestsAnswerZeroAndNothingIsWritten) {
    // The record holds a running action 7 before the player is removed, so the -1 answers below
    // come from the removal and not from a record without an action.
    go_to(7);
    shell->remove_player();
    const Vec3f pos = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(player_lib_action_real(play), -1);
    EXPECT_EQ(player_lib_requested_action_real(play), -1);
    EXPECT_EQ(player_lib_get_actor_real(play), nullptr);
    EXPECT_EQ(player_lib_get_actor_real(nullptr), nullptr);
    using Test = int32_t (*)(PlayState*);
    for (Test test :
         {Test{&player_lib_in_entry_state}, Test{&player_lib_in_free_state}, Test{&player_lib_in_pitfall},
          Test{&player_lib_in_exchange}, Test{&player_lib_in_net_catch}, Test{&player_lib_in_auto_walk},
          Test{&player_lib_pressing_switch}, Test{&player_lib_exit_door_with_value},
          Test{&player_lib_in_or_requested_16}, Test{&player_lib_can_be_controlled}, Test{&player_lib_can_request_17},
          Test{&player_lib_request_service_2_real}, Test{&player_lib_request_hold}, Test{&player_lib_request_freeze},
          Test{&player_lib_request_demo_timer}, Test{&player_lib_in_free_action},
          Test{&player_lib_scene_allows_control}})
        EXPECT_EQ(test(play), 0);
    EXPECT_EQ(player_lib_request_enter_door(play, &pos, 0, 0, nullptr), 0);
    EXPECT_EQ(player_lib_request_74(play, 0, nullptr), 0);
    EXPECT_EQ(player_lib_raise_priority(play, 30), 0);
    EXPECT_EQ(player_lib_front_structure(play), 0);
    EXPECT_EQ(player_lib_set_ride_angle(play, 5), nullptr);
    EXPECT_EQ(player_lib_can_request_for(play, 7), 0);
    EXPECT_EQ(player_lib_can_request_for(play, 13), 1); // a scene exit starts without a player too
    Actor ball{};
    Vec3f out{};
    EXPECT_EQ(player_lib_net_target(play), nullptr);
    EXPECT_EQ(player_lib_set_net_target(play, &ball, 0), 0);
    EXPECT_EQ(player_lib_net_position(play, &out), 0);
    EXPECT_EQ(player_lib_axe_target_unit(play, &pos), 0);
    EXPECT_EQ(player_lib_unit_worked(play, &pos), 0);
    EXPECT_EQ(player_lib_call_last_service(play, &ball), 0);
    EXPECT_EQ(player_lib_is_pushed_snowball(play, &ball), 0);
    EXPECT_EQ(player_lib_is_walked_snowball(play, &ball), 0);
    EXPECT_EQ(player_lib_set_snowball_motion(play, &pos, 0, 1.0f), 0);
    EXPECT_EQ(player_lib_queue_auto_walk(play, 1, &pos), 0);
    // The record kept its state: nothing was requested.
    EXPECT_EQ(p->request_pending, 0);
    EXPECT_EQ(p->request_priority, 0);
    // player_lib_set_ride_angle was given 5 above, so a write that reached the record would show
    // here.
    EXPECT_EQ(p->ride_angle, 0);
    // The game core's table answers the same through its forwarders.
    EXPECT_EQ(player_lib_action(play), -1);
    EXPECT_EQ(player_lib_requested_action(play), -1);
}

// The game core's player table reads the status byte that talk starts set (the touch step asks
// for its bit 7); without a player it is 0.
TEST_F(PlayerLib, TheGameCoreReadsTheStatusByteThatTalksSet) {
    // The table is fetched once and kept, yet its slot answers 0 after the player is removed: the
    // player is looked up at each call, not when the table is made.
    const PlayerServices table = player_program_table();
    player_lib_set_status_byte(play, 0x80);
    EXPECT_EQ(table.player_lib_status(play), 0x80);
    player_lib_set_status_byte(play, 1);
    EXPECT_EQ(table.player_lib_status(play), 1);
    shell->remove_player();
    EXPECT_EQ(table.player_lib_status(play), 0);
}

TEST_F(PlayerLib, ActionTests) {
    struct Case {
        int32_t action;
        int32_t entry, free, pitfall, exchange, landing, furniture_move;
    };
    // Each row gives an action and its answers in the order of the fields above. Action 6 is an
    // entry state but not a free one, and 70 belongs to none of the six classes.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 0, 0},  {6, 1, 0, 0, 0, 0, 0},   {17, 1, 1, 0, 0, 0, 0}, {92, 0, 0, 1, 0, 0, 0},
        {95, 0, 0, 1, 0, 0, 0}, {66, 0, 0, 0, 1, 0, 0},  {70, 0, 0, 0, 0, 0, 0}, {57, 0, 0, 0, 0, 1, 0},
        {21, 0, 0, 0, 0, 0, 1}, {105, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        p->action = c.action;
        EXPECT_EQ(player_lib_in_entry_state(play), c.entry) << c.action;
        EXPECT_EQ(player_lib_in_free_state(play), c.free) << c.action;
        EXPECT_EQ(player_lib_in_pitfall(play), c.pitfall) << c.action;
        EXPECT_EQ(player_lib_in_exchange(play), c.exchange) << c.action;
        EXPECT_EQ(player_lib_in_fish_landing(play), c.landing) << c.action;
        EXPECT_EQ(player_lib_in_furniture_move(play), c.furniture_move) << c.action;
    }
    // Action 44 alone is not a catch; the answer turns to 1 when net_target points at an actor as
    // well.
    p->action = 44;
    EXPECT_EQ(player_lib_in_net_catch(play), 0);
    Actor bug{};
    p->net_target = &bug;
    EXPECT_EQ(player_lib_in_net_catch(play), 1);
}

TEST_F(PlayerLib, PendingDoorRequestIsRaisedToNineteen) {
    go_to(7);
    const Vec3f door = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(player_lib_request_enter_door(play, &door, 0, 0, nullptr), 1);
    EXPECT_EQ(p->request_priority, 7);
    // No frame has run, so the player is still in action 7 and the 1 comes from the pending
    // request. The query also has a side effect: it lifts the pending 16 from priority 7 to 19,
    // and the request for 74 below can then no longer displace it.
    EXPECT_EQ(player_lib_in_or_requested_16(play), 1);
    EXPECT_EQ(p->request_priority, 19);
    EXPECT_EQ(player_lib_request_74(play, 0, nullptr), 0);
    EXPECT_EQ(player_lib_in_or_requested_80(play), 0);
    shell->move();
    EXPECT_EQ(player_lib_in_or_requested_16(play), 1);
}

TEST_F(PlayerLib, DoorWrapperFailsInActionsWithABarOfSevenOrMore) {
    const Vec3f door = {0.0f, 0.0f, 0.0f};
    // The door request carries priority 7 and has to beat the bar of the current action: 7 loses
    // to the 20 of action 11 and wins against the 0 of action 9.
    go_to(11); // base 20
    EXPECT_EQ(player_lib_request_enter_door(play, &door, 0, 0, nullptr), 0);
    go_to(9); // base 0
    EXPECT_EQ(player_lib_request_enter_door(play, &door, 0, 0, nullptr), 1);
}

TEST_F(PlayerLib, PocketSearchesForGroupedItemsAndBellBags) {
    uint8_t* record = common_data.rt.player_record;
    // The pockets are filled with an item that joins nothing here, apart from three slots: 9 is
    // the first free one, 3 holds 0x2002 and 5 a bell bag, 0x2D29 being 11561 in decimal. The slot
    // returned thus tells how a search ended.
    for (int s = 0; s < kPockets; ++s) player_pocket_set(record, s, 0x1000, 0);
    player_pocket_set(record, 9, 0, 0);
    player_pocket_set(record, 3, 0x2002, 0);
    player_pocket_set(record, 5, 0x2D29, 0);
    struct Case {
        uint16_t code;
        int32_t slot;
        uint16_t result;
    };
    // A join adds both places and one. Row 2 with 0x2002 of row 0 gives row 3, so 0x2082 becomes
    // 0x20C2, a row being 0x40 wide. Bag 11562 (d 2) with 11561 (e 1) gives 2 + 1 + 1 = 4, which
    // is 11564.
    const Case cases[] = {
        {0x2082, 3, 0x20C2}, // row 2 finds 0x2002 and joins the rows
        {0x20C2, 9, 0x20C2}, // row 3 searches nothing
        {0x2042, 3, 0x2082}, // row 1 finds 0x2002 at k 0
        {0x2003, 9, 0x2003}, // nothing of the index: the first free slot
        {11560, 5, 11562},   // a bag of 11561 joins a new one (d 0, e 1)
        {11562, 5, 11564},   // d 2 joins 11561 (e 1) into the largest bag
        {11563, 9, 11563},   // d 3 looks for 11560 only: none
        {0x1234, 9, 0x1234},
    };
    for (const Case& c : cases) {
        // The searches overwrite the code they are given with the joined one, so they get a copy.
        // When nothing joins, the code comes back unchanged with the free slot.
        uint16_t code = c.code;
        const int32_t slot = c.code >= 11560 && c.code <= 11564 ? player_lib_pocket_find_bell_bag(&code)
                                                                : player_lib_pocket_find_variant(&code);
        EXPECT_EQ(slot, c.slot) << c.code;
        EXPECT_EQ(code, c.result) << c.code;
    }
    // A slot whose condition is not 0 is not joined.
    player_pocket_set(record, 3, 0x2002, 1);
    uint16_t code = 0x2082;
    EXPECT_EQ(player_lib_pocket_find_variant(&code), 9);
}

TEST_F(PlayerLib, DemoPadReadsAHeldButtonPressedOnEverySecondCall) {
    player_lib_demo_pad_clear();
    EXPECT_EQ(player_lib_demo_pad()->item, 0x2000);
    std::vector<int> pressed;
    for (int i = 0; i < 4; ++i) {
        player_lib_demo_pad_set_real(1, 0, 0.0f, 0.0f);
        pressed.push_back(player_lib_demo_pad()->pressed_a);
        EXPECT_EQ(player_lib_demo_pad()->held_a, 1);
    }
    EXPECT_EQ(pressed, (std::vector<int>{1, 0, 1, 0}));
    // A is let go after an even number of calls, where the alternation alone would give a press;
    // the 0 shows that pressed_a also needs the button held. B gets its press on its own first
    // call.
    player_lib_demo_pad_set_real(0, 1, 0.0f, 0.0f);
    EXPECT_EQ(player_lib_demo_pad()->pressed_a, 0);
    EXPECT_EQ(player_lib_demo_pad()->pressed_b, 1);
    // The game core's title demo reaches the same record through its table.
    player_lib_demo_value_set(0x2101);
    EXPECT_EQ(player_lib_demo_pad()->item, 0x2101);
}

TEST_F(PlayerLib, BorderModeFollowsTheSettingTheHoldAndFlagB) {
    struct Case {
        int32_t setting, hold, flag_b, mode;
    };
    for (const Case c : {Case{1, 0, 0, 1}, Case{1, 1, 0, 0}, Case{1, 0, 1, 0}, Case{0, 0, 0, 0}}) {
        // The setting and the flag have to be in place before player_lib_set_border_hold, because
        // that call works out the mode and stores it in pc_wide_view.
        pc_settings.borderless_acres = c.setting;
        fakes.event_flag_b = c.flag_b;
        player_lib_set_border_hold(c.hold);
        EXPECT_EQ(pc_wide_view_blocked, c.hold);
        EXPECT_EQ(pc_wide_view, c.mode) << c.setting << c.hold << c.flag_b;
        EXPECT_EQ(player_lib_border_mode_play(), c.mode);
        EXPECT_EQ(player_lib_wide_view_active(), c.mode);
    }
    // The stored mode is forced to 1, so the 0 below comes from the demo play number, which
    // player_lib_border_mode_play checks as well.
    pc_wide_view = 1;
    fakes.demo_play_no = 1;
    EXPECT_EQ(player_lib_border_mode_play(), 0);
}

TEST_F(PlayerLib, ControlTests) {
    // Scene, deferred stand and event flag each block control. The first two are undone before the
    // next is set, so each 0 has one cause; the event flag stays at 1 for the request checks that
    // follow.
    go_to(7);
    EXPECT_EQ(player_lib_can_be_controlled(play), 1);
    common_data.save.header.scene = 15; // a scene without tools
    EXPECT_EQ(player_lib_can_be_controlled(play), 0);
    common_data.save.header.scene = 0;
    player_lib_defer_stand();
    EXPECT_EQ(player_lib_can_be_controlled(play), 0);
    player_lib_deferred_clear();
    common_data.rt.player.player_event_flag = 1;
    EXPECT_EQ(player_lib_can_be_controlled(play), 0);
    // The talk demo accept: 65 at 19, not while talking already; the door entry at 7.
    EXPECT_EQ(player_lib_can_request_for(play, 7), 1);
    EXPECT_EQ(player_lib_can_request_for(play, 3), 0); // 16 is refused by the event flag
    common_data.rt.player.player_event_flag = 0;
    EXPECT_EQ(player_lib_can_request_for(play, 3), 1);
    // Type 7 was accepted in action 7 and is refused here with the event flag clear, so it is
    // action 74 that excludes it.
    go_to(74);
    EXPECT_EQ(player_lib_can_request_for(play, 7), 0);
    EXPECT_EQ(player_lib_can_request_for(play, 8), 1); // type 8 has no action exclusion
    EXPECT_EQ(player_lib_can_request_for(play, 0), 1);
}

TEST_F(PlayerLib, TheDemoManagerStartsADemoOnlyWhenThePlayerMayTakeItsAction) {
    RealDemoAndEvents real;
    go_to(7);
    event_set_demo_play_no(0);
    Actor owner{};
    // Type 5 needs 80 at 19, type 16 115 at 19, type 1 15 at 2; type 2 starts whatever the player does.
    struct Case {
        int32_t type;
        int32_t request_priority;
        bool starts;
    } cases[] = {{5, 18, true}, {5, 19, false}, {16, 18, true}, {16, 19, false},
                 {1, 1, true},  {1, 2, false},  {2, 45, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.request_priority);
        demo_reset();
        // The priority is written without a real request, since the number is what gets compared.
        // A demo has to be above it: type 5 asks at 19, which beats a pending 18 but not an equal
        // 19.
        p->request_priority = c.request_priority;
        // Queueing succeeds in the refused rows too; the outcome shows only after demo_move. The
        // queue is then emptied so that a refused request cannot start in the next row, while a
        // demo already running survives the clearing.
        ASSERT_EQ(demo_queue_request(c.type, &owner, nullptr), 1);
        demo_move();
        demo_queue_clear();
        EXPECT_EQ(demo_is_running(c.type, &owner) != 0, c.starts);
    }
    demo_reset();
}

// ---- Query slots -------------------------------------------------------------------------

TEST_F(PlayerLib, AxePointIsGivenOnlyOnTheFramePassingFifteen) {
    go_to(37);
    const Vec3f point = {40.0f, 0.0f, 80.0f};
    std::memcpy(p->action_work, &point, sizeof point);
    FrameControl& fc = p->anime_main.frame;
    fc.speed = 0.5f;
    fc.end = 33.0f;
    struct Case {
        float current;
        int32_t given;
    };
    // The point is given when frame 15 lies after the previous position and not after the current
    // one. At speed 0.5, 15.4 came from 14.9 and passes; 15.5 came from 15.0, where the point was
    // already given.
    for (const Case c : {Case{14.5f, 0}, Case{15.0f, 1}, Case{15.4f, 1}, Case{15.5f, 0}}) {
        fc.current = c.current;
        Vec3f out{};
        EXPECT_EQ(p->service_table.ask_axe_point(p, &out), c.given) << c.current;
        if (c.given) EXPECT_FLOAT_EQ(out.z, 80.0f);
    }
    fc.current = 15.0f;
    go_to(38);
    fc.current = 15.0f;
    EXPECT_EQ(p->service_table.ask_axe_point(p, nullptr), 0);
}

TEST_F(PlayerLib, CarryPointIsWrittenButTheAnswerIsZero) {
    go_to(102);
    Actor ball{};
    go_to(104);
    // The slot adds this offset to the world position: 10 + 1 = 11 in x and 30 + 3 = 33 in z. A
    // caller cannot tell from the answer that the point was written. The stored snowball pointer
    // is what ask_carrier matches against ball.
    act_put<Actor*>(p->action_work, kAutoWalkSnowball, &ball);
    act_put(p->action_work, kAutoWalkOffset, Vec3f{1.0f, 2.0f, 3.0f});
    p->actor.world.pos = {10.0f, 20.0f, 30.0f};
    Vec3f out{};
    EXPECT_EQ(p->service_table.ask_carry_point(p, &out), 0);
    EXPECT_FLOAT_EQ(out.x, 11.0f);
    EXPECT_FLOAT_EQ(out.z, 33.0f);
    EXPECT_EQ(p->service_table.ask_carrier(play, &ball), 1);
}

TEST_F(PlayerLib, SceneTableAllowsToolsOutsideTheListedScenes) {
    struct Case {
        uint32_t scene;
        int32_t allows;
    };
    for (const Case c : {Case{0, 1}, Case{15, 0}, Case{16, 0}, Case{19, 0}, Case{27, 0}, Case{34, 0}, Case{49, 0},
                         Case{50, 1}, Case{51, 1}, Case{52, 0}, Case{200, 0}}) {
        common_data.save.header.scene = c.scene;
        EXPECT_EQ(p->service_table.ask_scene_allows(), c.allows) << c.scene;
    }
}

TEST_F(PlayerLib, SmallQuerySlots) {
    go_to(96);
    float timer = 162.0f;
    std::memcpy(p->action_work, &timer, sizeof timer);
    EXPECT_EQ(p->service_table.ask_not_stung(p), 0);
    // The timer has to go past 162: exactly 162 still answers 0.
    timer = 162.5f;
    std::memcpy(p->action_work, &timer, sizeof timer);
    EXPECT_EQ(p->service_table.ask_not_stung(p), 1);

    // Before a held pointer is set, the slot answers 1 even for an unrelated address; afterwards
    // the address that was set matches and marker no longer does.
    int marker = 0;
    EXPECT_EQ(p->service_table.ask_held_is(play, &marker), 1);
    player_lib_set_held_pointer(play, &timer);
    EXPECT_EQ(p->service_table.ask_held_is(play, &marker), 0);
    EXPECT_EQ(p->service_table.ask_held_is(play, &timer), 1);

    go_to(7);
    EXPECT_EQ(p->service_table.pending_request_is_plain(play), 1);
    m_player_request_talk(play, 0, nullptr, 19);
    EXPECT_EQ(p->service_table.pending_request_is_plain(play), 0);
    EXPECT_EQ(p->service_table.action_table_query(play), 0);
    EXPECT_EQ(p->service_table.ask_action_flag(p), 1);
    EXPECT_EQ(p->service_table.ask_net_target(p), nullptr);
}

TEST_F(PlayerLib, FaceTrackGivesTheEntryOfTheCurrentFrame) {
    static const uint8_t eye_track[4] = {1, 2, 6, 7};
    static const uint8_t* eyes[157] = {};
    static const uint8_t* mouths[157] = {};
    eyes[11] = eye_track;
    player_lib_set_face_tracks(eyes, mouths);
    p->anime_main_index = 11;
    p->anime_main.frame.count = 4.0f;
    p->mouth_texture = 4;
    struct Case {
        float frame;
        int32_t eye;
    };
    // The entry is the whole part of the frame less one: 3.5 gives entry 2, the value 6. Frames
    // below 1 or past the count of 4 give the last entry, 7, so 0.5 does not read in front of the
    // track.
    for (const Case c : {Case{1.0f, 1}, Case{3.5f, 6}, Case{4.0f, 7}, Case{0.5f, 7}, Case{4.5f, 7}}) {
        p->anime_main.frame.current = c.frame;
        m_player_face_track(p);
        EXPECT_EQ(p->eye_texture, c.eye) << c.frame;
        EXPECT_EQ(p->mouth_texture, 4); // no mouth track
    }
    EXPECT_EQ(player_lib_eye_track(157), nullptr);
    player_lib_set_face_tracks(nullptr, nullptr);
}

TEST_F(PlayerLib, PositionForOthersNetHeadItemAheadAndHitBy) {
    go_to(7);
    // Filled with 9 so that a write shows: with the flag clear the slot answers 0 and still zeroes
    // the point. An answer of 1 marks the target of an automatic walk, as in action 15 below; the
    // player's own position comes with 0.
    Vec3f out{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(p->service_table.ask_position(play, &out), 0); // the follow-target flag is clear
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    common_data.rt.player.follow_target_flag = 1;
    p->actor.world.pos = {5.0f, 6.0f, 7.0f};
    EXPECT_EQ(p->service_table.ask_position(play, &out), 0);
    EXPECT_FLOAT_EQ(out.z, 7.0f);
    go_to(15);
    act_put(p->action_work, kAutoWalkTarget, Vec3f{100.0f, 0.0f, 200.0f});
    EXPECT_EQ(p->service_table.ask_position(play, &out), 1);
    EXPECT_FLOAT_EQ(out.z, 200.0f);

    go_to(45);
    p->net_head_point = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(p->service_table.ask_net_head(p, &out), 1); // the frame the action was entered
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    p->changed_this_frame = 0;
    EXPECT_EQ(p->service_table.ask_net_head(p, &out), 0);

    // Static, so that the lambda below can read it without a capture.
    static uint16_t ahead = 0;
    player_frame_hooks.item_ahead = [](PlayerActor*) { return ahead; };
    go_to(7);
    for (const auto& [code, answer] :
         {std::pair{uint16_t{9}, uint16_t{0}}, std::pair{uint16_t{0x2100}, uint16_t{0x2100}}}) {
        ahead = code;
        EXPECT_EQ(p->service_table.ask_item_ahead(p), answer);
        EXPECT_EQ(player_lib_front_structure(play), answer);
    }
    // The hook still reports 0x2100, so the 0 comes from the action.
    go_to(8);
    EXPECT_EQ(p->service_table.ask_item_ahead(p), 0);

    int insect = 0, other = 0;
    p->action_flag_b = 1;
    ASSERT_EQ(player_lib_request_hit(play, &insect), 1);
    shell->move();
    EXPECT_EQ(p->action, 107);
    EXPECT_EQ(p->service_table.ask_hit_by(play, &insect), 1);
    EXPECT_EQ(p->service_table.ask_hit_by(play, &other), 0);
}

// In border mode others see the stored border position while the field's placement state is 1:
// an automatic walk moves the state to 1, the next frame's update (the border answer counting as
// an automatic walk) to 2, and without one it falls through 3 to 0.
TEST_F(PlayerLib, InBorderModeOthersSeeTheBorderPositionWhileThePlacementStateIsOne) {
    go_to(7);
    common_data.rt.player.follow_target_flag = 1;
    p->actor.world.pos = {5.0f, 6.0f, 7.0f};
    // The z of 1300 against the 7 of the world position tells which of the two the slot handed
    // out.
    player_border_position = {900.0f, 0.0f, 1300.0f};
    field_update_place_state(play);
    field_update_place_state(play);
    ASSERT_EQ(field_place_state(), 0);
    pc_settings.borderless_acres = 1;
    player_lib_set_border_hold(0);
    ASSERT_EQ(player_lib_border_mode_play(), 1);

    go_to(15);
    field_update_place_state(play);
    ASSERT_EQ(field_place_state(), 1);
    go_to(7);
    struct Step {
        int32_t state;
        float z;
        int32_t answer;
    };
    // The player is back in action 7, so the 1 from player_lib_in_auto_walk comes from the border
    // position. That answer makes the update at the end of the first row move the state on to 2;
    // after it nothing counts as a walk.
    for (const Step step : {Step{1, 1300.0f, 1}, Step{2, 7.0f, 0}, Step{3, 7.0f, 0}, Step{0, 7.0f, 0}}) {
        SCOPED_TRACE(step.state);
        EXPECT_EQ(field_place_state(), step.state);
        Vec3f out{};
        EXPECT_EQ(p->service_table.ask_position(play, &out), step.answer);
        EXPECT_FLOAT_EQ(out.z, step.z);
        EXPECT_EQ(player_lib_in_auto_walk(play), step.answer);
        field_update_place_state(play);
    }

    // Out of border mode the state alone gives the world position.
    go_to(15);
    field_update_place_state(play);
    go_to(7);
    ASSERT_EQ(field_place_state(), 1);
    // Leaving border mode in state 1 takes the border answer away, so the next update sees no walk
    // and drops to 0 instead of going on to 2.
    player_lib_set_border_hold(1);
    Vec3f out{};
    EXPECT_EQ(p->service_table.ask_position(play, &out), 0);
    EXPECT_FLOAT_EQ(out.z, 7.0f);
    field_update_place_state(play);
    EXPECT_EQ(field_place_state(), 0);
}

TEST_F(PlayerLib, ActorSearchesNearAPoint) {
    Actor shown{}, hidden{}, low{}, high{};
    hidden.hide_a = 1;
    hidden.world.pos = {0.0f, 0.0f, 1.0f};
    hidden.next = &shown;
    shown.world.pos = {0.0f, 0.0f, 9.0f};
    play->actors.lists[kPartStructures].head = &hidden;
    const Vec3f at = {0.0f, 0.0f, 0.0f};
    // The hidden actor is nearer and first in the list, yet skipped for its hide_a. The limit is a
    // squared distance and exclusive: shown stands 9 away, and 81 passes 100 but not 81.
    EXPECT_EQ(player_lib_find_structure_near(play, &at, 100.0f), &shown);
    EXPECT_EQ(player_lib_find_structure_near(play, &at, 81.0f), nullptr);
    high.profile_id = low.profile_id = 9;
    high.world.pos = {10.0f, 21.0f, 0.0f};
    low.world.pos = {38.0f, 19.0f, 0.0f};
    high.next = &low;
    play->actors.lists[kPartObjects].head = &high;
    // Height is not part of the distance: low stands 19 up, and 38^2 + 19^2 = 1,805 would be too
    // far. It is a condition of its own, which shuts out the closer actor at 21.
    EXPECT_EQ(player_lib_find_actor_9_near(play, &at), &low); // 38^2 = 1,444 < 1,521
    low.world.pos.x = 39.0f;
    EXPECT_EQ(player_lib_find_actor_9_near(play, &at), nullptr);
    // The listed actors are locals of this test, and the shell is destroyed after them, so the
    // lists must let go of them here.
    play->actors.lists[kPartStructures].head = nullptr;
    play->actors.lists[kPartObjects].head = nullptr;
}

TEST_F(PlayerLib, DeferredShowItemCarriesItsFormAndBlock) {
    go_to(7);
    p->request_priority = 30;
    p->actor.world.pos = {100.0f, 10.0f, 200.0f};
    p->actor.shape_angle.y = 0x4000; // facing +x
    // The item point lies 7 ahead of the player and 13 up: 100 + 7 in x, 10 + 13 = 23 in y. The
    // deferred request gets through although the pending priority stands at 30.
    player_lib_defer_show_item_front(play, 1, 0x2345);
    shell->move();
    ASSERT_EQ(p->action, 83);
    int32_t form, fanfare, item;
    Vec3f point;
    std::memcpy(&form, p->request_data.bytes, 4);
    std::memcpy(&fanfare, p->request_data.bytes + 4, 4);
    std::memcpy(&point, p->request_data.bytes + 8, sizeof point);
    std::memcpy(&item, p->request_data.bytes + 20, 4);
    EXPECT_EQ(form, 0);
    EXPECT_EQ(fanfare, 1);
    EXPECT_NEAR(point.x, 107.0f, 1e-3);
    EXPECT_FLOAT_EQ(point.y, 23.0f);
    EXPECT_NEAR(point.z, 200.0f, 1e-3);
    EXPECT_EQ(item, 0x2345);

    go_to(7);
    p->request_priority = 30;
    player_lib_defer_show_item_pair(0, 0x1234, 7);
    shell->move();
    int16_t pair[2];
    std::memcpy(&form, p->request_data.bytes, 4);
    // Form 1 puts two 16-bit values at offset 8, where form 0 keeps its point, so the form has to
    // be read before the rest of the data.
    std::memcpy(pair, p->request_data.bytes + 8, 4);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(pair[0], 0x1234);
    EXPECT_EQ(pair[1], 7);
}

TEST_F(PlayerLib, RequestBoardCarriesTheDemoPositionInRowZero) {
    demo_board_clear();
    player_lib_set_demo_position(-120.7f, 640.2f, 1.25f);
    // The board holds 16-bit cells. Coordinates lose their fraction and a negative one is stored
    // in two's complement, so -120.7 reads back as -120. The ratio is kept in hundredths: 1.25
    // becomes 125.
    EXPECT_EQ(demo_board_get(0, 2), static_cast<uint16_t>(-120));
    EXPECT_EQ(demo_board_get(0, 4), 640);
    EXPECT_EQ(demo_board_get(0, 7), 125);
    float x, z, ratio;
    player_lib_demo_position(&x, &z, &ratio);
    EXPECT_FLOAT_EQ(x, -120.0f);
    EXPECT_FLOAT_EQ(z, 640.0f);
    EXPECT_FLOAT_EQ(ratio, 1.25f);
    player_lib_set_board_8(0xFFFF);
    player_lib_set_board_9(3);
    EXPECT_EQ(player_lib_board_8(), 0xFFFF);
    EXPECT_EQ(player_lib_board_9(), 3);
    demo_board_clear();
}

TEST_F(PlayerLib, ActionClassesSlowWalkAndTouchedUnits) {
    struct Case {
        int32_t action;
        bool walk_or_furniture, walk, lie, bed_move;
    };
    for (const Case c :
         {Case{7, true, true, false, false}, Case{22, true, false, false, false}, Case{27, false, false, true, false},
          Case{28, false, false, false, true}, Case{23, false, false, false, false}}) {
        p->action = c.action;
        EXPECT_EQ(m_player_in_walk_or_furniture(p), c.walk_or_furniture) << c.action;
        EXPECT_EQ(m_player_in_walk(p), c.walk) << c.action;
        EXPECT_EQ(m_player_in_lie(p), c.lie) << c.action;
        EXPECT_EQ(m_player_in_bed_move(p), c.bed_move) << c.action;
    }
    p->action = 9;
    p->anime_main.frame.speed = 0.5f;
    EXPECT_FALSE(m_player_walk_slow(p));
    p->anime_main.frame.speed = 0.49f;
    EXPECT_TRUE(m_player_walk_slow(p));
    // Action 7 counts as slow even at 0.9, whereas action 9 above needs a speed below 0.5.
    p->action = 7;
    p->anime_main.frame.speed = 0.9f;
    EXPECT_TRUE(m_player_walk_slow(p));

    p->touch_unit_x[1] = 4;
    p->touch_unit_z[1] = 5;
    p->touch_timers[1] = 10.0f;
    // Unit (4, 5) sits in entry 1 with a timer of 10 and is free once the limit passed in reaches
    // it: 9 fails, 10 passes. With the last argument true it is refused at any rate, while (4, 6),
    // which was not touched, is free. A negative unit is refused.
    EXPECT_FALSE(m_player_touched_unit_free(p, 4, 5, 9.0f, false));
    EXPECT_TRUE(m_player_touched_unit_free(p, 4, 5, 10.0f, false));
    EXPECT_FALSE(m_player_touched_unit_free(p, 4, 5, 10.0f, true));
    EXPECT_TRUE(m_player_touched_unit_free(p, 4, 6, 0.0f, true));
    EXPECT_FALSE(m_player_touched_unit_free(p, -1, 6, 0.0f, false));
}

TEST_F(PlayerLib, TheDataFileGivesTheFaceTracksAndTheBodySkeleton) {
    // Twenty joints starting with 1 and a last one starting with 0 make the 21 that the skeleton
    // record names. Records refer to earlier ones by @name, and a table line gives its first
    // index, so the one eye track lands at entry 11.
    std::string text = "orvelan-game-data 1\n"
                       "record eye_track u8 4\n  1 2 6 7\nend\n"
                       "record body_joints SkeletonJoint 21\n" +
                       orv::game_test::data_repeat("  - 1 0 0 0 0\n", 20) + "  - 0 0 0 0 0\nend\n" +
                       "record body Skeleton 1\n  21 9 @body_joints\nend\n"
                       "table player_lib_eye_tracks 11 1\n  @eye_track\nend\n"
                       "table m_player_skeletons 0 1\n  @body\nend\n";
    {
        orv::game_test::GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        p->anime_main_index = 11;
        p->anime_main.frame.count = 4.0f;
        p->mouth_texture = 4;
        p->anime_main.frame.current = 3.5f;
        m_player_face_track(p);
        EXPECT_EQ(p->eye_texture, 6);
        EXPECT_EQ(p->mouth_texture, 4); // no mouth tracks given
        ASSERT_NE(player_lib_skeleton(), nullptr);
        EXPECT_EQ(player_lib_skeleton()->joint_count, 21);
    }
    // The end of the block destroyed game_data, and the tables it had filled must not keep
    // pointers into it.
    EXPECT_EQ(player_lib_eye_track(11), nullptr);
    EXPECT_EQ(m_player_skeletons[0], nullptr);
}

} // namespace
