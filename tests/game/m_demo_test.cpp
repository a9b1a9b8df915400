// The demo manager on a player-library fake: the request queue and the board, talk scores and
// picking, the talk, door and scene-exit demos frame by frame, and a whole conversation with a
// talker that queues its talk every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/control/ac_morning_event.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/service_tables.h"
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"
#include "support/log_capture.h"

namespace {

using namespace orv::game_test;

const std::string kEnd = msg_code(0);
const std::string kContinue = msg_code(1);

class DemoTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    PlayShell shell;
    Actor talker{};
    Actor other{};

    void SetUp() override {
        common_block_clear();
        common_data.rt.player_record = common_data.save.players[1];
        set_game_now(rtc_at(2026, 5, 12, 15, 30, 0, 2));
        event_set_demo_play_no(0);
        msgs.messages[3] = "Hello" + kEnd;
        msgs.install();
        mMsg_play_init();
        bgm_list_reset();
        demo_reset();
        game_current_state = &shell.play()->state;
        fakes.player_action = 7;
        for (Actor* a : {&talker, &other}) {
            a->profile_id = 10;
            a->talk_range = 100.0f;
            a->collision.weight = 50;
        }
        face(talker, 0, 20.0f);
        face(other, 0, 40.0f);
    }
    void TearDown() override { game_current_state = nullptr; }
    // The current player's talk stamp: the date-time at 0x109A and the mark (the fortune byte).
    uint8_t* stamp() { return common_data.save.players[1] + 0x109A; }

    // The player faces the actor with the given deviation from straight on, at distance d.
    void face(Actor& a, int32_t deviation, float d, float height = 0.0f) {
        a.angle_to_player = 0;
        a.player_dist_xz = d;
        a.world.pos = {0.0f, height, 0.0f};
        shell.player()->shape_angle.y = static_cast<int16_t>(0x8000 - deviation);
    }
    void press(uint16_t buttons) { shell.play()->state.pads[0].on.buttons = buttons; }
    // One world step of the demo manager: its frame, then the queue cleared.
    int32_t frame() {
        const int32_t state = demo_move();
        demo_queue_clear();
        return state;
    }
    message_window* w() { return mMsg_get_window(); }
    // The morning gathering's scene rebuilt at 9:00 after the control's granted request (its slot
    // word 1), the landmark block (3, 2) flagged, villagers made on request: its resumable exit is
    // queued by the reset and runs. end_morning_gathering puts back what the start set.
    void start_morning_gathering();
    void end_morning_gathering();
    int32_t saved_day_seconds = 0;
};

TEST_F(DemoTest, QueueLimitTypeOrderAndTheBoard) {
    for (int i = 0; i < 32; i++) EXPECT_EQ(demo_queue_request(2, &talker, nullptr), 1) << i;
    EXPECT_EQ(demo_queue_request(2, &talker, nullptr), 0); // the 33rd
    demo_queue_clear();
    EXPECT_EQ(demo_queue_request(5, &talker, nullptr), 1);
    EXPECT_EQ(demo_queue_request(3, &other, nullptr), 1); // lower: dropped but reported queued
    EXPECT_EQ(demo_record.count, 1);
    EXPECT_EQ(demo_record.top_type, 5);

    demo_board_set(9, 9, 0xFFFF);
    EXPECT_EQ(demo_board_get(9, 9), 65535);
    demo_board_set(-1, 0, 7);
    demo_board_set(0, 10, 7);
    demo_board_set(10, 0, 7);
    EXPECT_EQ(demo_board_get(10, 0), 0);
    EXPECT_EQ(demo_board_get(0, -1), 0);
    uint16_t sum = 0;
    for (int r = 0; r < 10; r++)
        for (int c = 0; c < 10; c++) sum = static_cast<uint16_t>(sum + (r == 9 && c == 9 ? 0 : demo_board_get(r, c)));
    EXPECT_EQ(sum, 0);
}

TEST_F(DemoTest, AConstructedActorIsSpokenToWithin55) {
    // The talk range is the head's last culling value, 55 from construction on; a structure that
    // sets that value (the house figure's 43) narrows it.
    Actor fresh{};
    fresh.profile_id = 10;
    fresh.bank_slot = -1;
    m_actor_ct(&fresh, shell.play());
    struct Case {
        float extra, distance;
        bool spoken;
    } cases[] = {{-1.0f, 54.5f, true}, {-1.0f, 55.5f, false}, {43.0f, 42.5f, true}, {43.0f, 43.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extra " << c.extra << " at " << c.distance);
        if (c.extra > 0.0f) fresh.cull_extra = c.extra;
        face(fresh, 0, c.distance);
        EXPECT_EQ(demo_talk_score(&fresh) > 0.0f, c.spoken);
    }
}

TEST_F(DemoTest, TalkScores) {
    struct Case {
        const char* name;
        int32_t deviation;
        float distance, height;
        float score;
    } cases[] = {
        {"straight on, touching", 0, 0.0f, 0.0f, 1.0f},
        {"straight on, half of 55", 0, 27.5f, 0.0f, 0.7f},
        {"half turned at 55", 6265, 55.0f, 0.0f, 0.15f},
        {"beyond 55 in range", 0, 80.0f, 0.0f, 0.6f},
        {"height 33 still counts", 0, 0.0f, 33.0f, 1.0f},
        {"facing limit", 12530, 55.0f, 0.0f, 0.0f},
        {"out of range", 0, 100.5f, 0.0f, -99.0f},
        {"too high", 0, 0.0f, 33.5f, -99.0f},
        {"turned past the limit", 12531, 0.0f, 0.0f, -99.0f},
        {"facing away", 32768, 0.0f, 0.0f, -99.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        face(talker, c.deviation, c.distance, c.height);
        EXPECT_NEAR(demo_talk_score(&talker), c.score, 1e-5f);
    }
    face(talker, 32768, 0.0f);
    EXPECT_EQ(demo_queue_request(7, &talker, nullptr), 0); // refused
}

TEST_F(DemoTest, TypeEightAsksForTheHeldPointer) {
    lib.held_pointer = &other;
    EXPECT_EQ(demo_queue_request(8, &talker, nullptr), 0);
    EXPECT_EQ(demo_queue_request(8, &other, nullptr), 1);
    lib.held_pointer = nullptr;
    EXPECT_EQ(demo_queue_request(8, &talker, nullptr), 1);
    shell.remove_player();
    demo_queue_clear();
    EXPECT_EQ(demo_queue_request(8, &talker, nullptr), 0);
}

TEST_F(DemoTest, PickingTalksOnlyOnAByScoreAndOthersFirst) {
    face(talker, 0, 40.0f); // 0.6 + (15/55)^2 x 0.4
    other.angle_to_player = 0;
    other.player_dist_xz = 10.0f; // the closer one scores higher
    demo_queue_request(7, &talker, nullptr);
    demo_queue_request(7, &other, nullptr);
    EXPECT_EQ(frame(), kDemoIdle); // no A: nothing starts
    press(0x8000);
    demo_queue_request(7, &talker, nullptr);
    demo_queue_request(7, &other, nullptr);
    frame();
    EXPECT_TRUE(demo_is_running(7, &other));

    demo_reset();
    demo_queue_request(7, &talker, nullptr);
    demo_queue_request(11, &other, nullptr);
    press(0);
    frame();
    EXPECT_TRUE(demo_is_running(11, &other)); // a later non-talk wins without A

    demo_reset();
    press(0x8000);
    demo_queue_request(7, &talker, nullptr);
    demo_queue_request(8, &other, nullptr);
    frame();
    EXPECT_TRUE(demo_is_running(8, &other));

    demo_reset();
    face(talker, 12530, 55.0f); // score exactly 0
    demo_queue_request(7, &talker, nullptr);
    EXPECT_EQ(frame(), kDemoIdle);
}

TEST_F(DemoTest, TalkAcceptanceAndTheTitleDemoModes) {
    press(0x8000);
    lib.refused_types = {7};
    demo_queue_request(7, &talker, nullptr);
    EXPECT_EQ(frame(), kDemoIdle);
    EXPECT_TRUE(lib.log.has("can_request_for(7)"));
    demo_queue_request(8, &talker, nullptr); // judged by its own type
    frame();
    EXPECT_TRUE(demo_is_running(8, &talker));
    lib.refused_types.clear();

    struct Case {
        int32_t play_no;
        int32_t type;
        int16_t profile;
        bool starts;
    } cases[] = {{2, 2, 10, false}, {2, 1, 10, true}, {-9, 8, 153, true}, {-9, 8, 10, false}, {-9, 1, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.play_no << " " << c.type << " " << c.profile);
        demo_reset();
        event_set_demo_play_no(c.play_no);
        talker.profile_id = c.profile;
        demo_queue_request(c.type, &talker, nullptr);
        frame();
        EXPECT_EQ(demo_is_running(c.type, &talker) != 0, c.starts);
    }
    event_set_demo_play_no(0);
}

void set_message_3(Actor*, PlayState*) { demo_set_talk_message(3); }
// The talker's start callback when both sides are ready at once.
void ready_message_3(Actor*, PlayState*) {
    demo_set_talk_message(3);
    demo_set_talker_ready();
    demo_set_player_ready();
}

TEST_F(DemoTest, TalkStartWaitsForBothThenOpensTheWindow) {
    press(0x8000);
    demo_board_set(4, 9, 2);
    demo_queue_request(7, &talker, set_message_3);
    EXPECT_EQ(frame(), kDemoStarting);
    EXPECT_TRUE(lib.log.has("can_request_for(7)"));
    EXPECT_TRUE(lib.log.has("talk_hold(1)"));
    EXPECT_EQ(demo_talk_turn_param(), 1);
    EXPECT_EQ(demo_talk_voiced(), 1);
    EXPECT_EQ(demo_talk_player_joins(), 1);
    EXPECT_EQ(demo_camera_mode(), 3);
    demo_set_talker_ready();
    fakes.player_action = 65;
    EXPECT_EQ(frame(), kDemoStarting); // the player's talk action has not signalled yet
    EXPECT_EQ(demo_board_get(4, 9), 2);
    EXPECT_EQ(w()->requested_state, -1);
    demo_set_player_ready();
    fakes.log.clear();
    EXPECT_EQ(frame(), kDemoRunning);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    EXPECT_EQ(w()->requested_state, kMsgOpening);
    EXPECT_EQ(w()->request_priority, 5);
    EXPECT_EQ(talker.collision.weight, 255);
    EXPECT_TRUE(talker.flags & kActorDemoFlag);
    EXPECT_TRUE(shell.player()->flags & kActorDemoFlag);
    EXPECT_TRUE(fakes.log.has("Vx_SystemSeStart(32788)"));
    EXPECT_EQ(bgm_talk_state(), 1);
    // The window's message was taken at the opening: a later change does not reach it.
    EXPECT_EQ(demo_set_talk_message(9), 1);
    EXPECT_GT(msgs.talk(shell.play()), 0);
    EXPECT_EQ(last_message_no, 3);
}

TEST_F(DemoTest, QuietTalksSoundTheirOwnWayAndSomeMessagesKeepTheMusic) {
    struct Case {
        int32_t message;
        int32_t music;
    } cases[] = {{3, 1}, {2013, 0}, {2014, 0}, {2377, 0}, {2405, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        msgs.messages[c.message] = "Hi" + kEnd;
        msgs.install();
        mMsg_play_init();
        bgm_list_reset();
        demo_reset();
        fakes.log.clear();
        lib.log.clear();
        static int32_t message;
        message = c.message;
        demo_queue_request(9, &talker, [](Actor*, PlayState*) {
            demo_set_talk_message(message);
            demo_set_talker_ready();
        });
        frame();
        EXPECT_EQ(lib.log.count("talk_hold(0)"), 0); // the player does not join
        EXPECT_TRUE(fakes.log.has("Vx_SystemSeStart(32772)"));
        EXPECT_EQ(bgm_talk_state() == 1, c.music == 1);
    }
    // In a field of kind 5 no talk music either.
    CollisionField field(1, 1, 0x5001);
    bgm_list_reset();
    demo_reset();
    demo_queue_request(9, &talker, ready_message_3);
    frame();
    EXPECT_TRUE(demo_is_talk());
    EXPECT_NE(bgm_talk_state(), 1);
}

TEST_F(DemoTest, TalkEndGivesTheEndActionTheStampAndTheWeightBack) {
    struct Case {
        int32_t end_mode, end_item;
        const char* expected;
    } cases[] = {{0, 0, "after_talk(0,0)"}, {0, 33, "after_talk(0,33)"}, {1, 33, "after_talk(1,33)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        mMsg_play_init();
        demo_reset();
        lib.log.clear();
        std::memset(stamp(), 0, 9);
        talker.collision.weight = 50;
        press(0x8000);
        fakes.player_action = 7;
        demo_queue_request(7, &talker, ready_message_3);
        ASSERT_EQ(frame(), kDemoRunning);
        demo_set_talk_end_mode(c.end_mode);
        EXPECT_EQ(demo_set_talk_end_item(c.end_item), c.end_item);
        demo_set_talk_mark(4);
        ASSERT_GT(msgs.talk(shell.play()), 0);
        EXPECT_EQ(frame(), kDemoEnding);
        EXPECT_TRUE(lib.log.has(c.expected));
        EXPECT_EQ(talker.collision.weight, 50);
        const RtcDateTime now = rtc_at(2026, 5, 12, 15, 30, 0, 2);
        EXPECT_EQ(std::memcmp(stamp(), &now, 8), 0);
        EXPECT_EQ(stamp()[8], 4);
        EXPECT_EQ(demo_talk_mark(), -1);
        EXPECT_EQ(bgm_talk_state(), 3);
        EXPECT_EQ(frame(), kDemoIdle);
        EXPECT_FALSE(talker.flags & kActorDemoFlag);
        EXPECT_FALSE(shell.player()->flags & kActorDemoFlag);
        EXPECT_EQ(demo_talk_end_item(), 0); // no talk runs
    }
}

// A talk ended by its owner before the window closed skips its end step: no end action and no
// stamp, but the talker gets its push weight back.
TEST_F(DemoTest, EarlyEndRestoresTheTalkersWeight) {
    press(0x8000);
    demo_queue_request(7, &talker, ready_message_3);
    ASSERT_EQ(frame(), kDemoRunning);
    ASSERT_EQ(talker.collision.weight, 255);
    demo_set_talk_mark(2);
    EXPECT_EQ(demo_end_for(&other), 0);
    EXPECT_EQ(demo_end_for(&talker), 1);
    EXPECT_EQ(frame(), kDemoIdle);
    EXPECT_EQ(lib.log.starting("after_talk").size(), 0u);
    EXPECT_EQ(stamp()[8], 0);
    EXPECT_EQ(talker.collision.weight, 50);
    EXPECT_FALSE(talker.flags & kActorDemoFlag);
    EXPECT_FALSE(shell.player()->flags & kActorDemoFlag);
}

TEST_F(DemoTest, DoorStandPoints) {
    struct Case {
        int32_t type;
        float distance;
        int32_t direction;
        const char* expected;
    } cases[] = {
        {3, -1.0f, -1, "enter_door(1000,2070,32768,0,7)"}, // defaults: 100 units, direction 4
        {3, 100.0f, 0, "enter_door(1000,1930,0,0,7)"},     {3, 100.0f, 1, "enter_door(1099,1901,57344,0,7)"},
        {6, 60.0f, 2, "enter_door(1050,2000,49152,0,19)"}, {6, 100.0f, 3, "enter_door(1099,2099,40960,0,19)"},
        {3, 100.0f, 5, "enter_door(901,2099,24576,0,7)"},  {3, 20.0f, 6, "enter_door(970,2000,16384,0,7)"},
        {3, 100.0f, 7, "enter_door(901,1901,8192,0,7)"},
    };
    other.world.pos = {1000.0f, 0.0f, 2000.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        demo_reset();
        lib.log.clear();
        static float distance;
        static int32_t direction;
        distance = c.distance;
        direction = c.direction;
        demo_queue_request(c.type, &other, [](Actor*, PlayState*) {
            if (direction >= 0) EXPECT_EQ(demo_set_door_params(distance, direction), 1);
        });
        EXPECT_EQ(frame(), kDemoStarting);
        EXPECT_TRUE(lib.log.has(c.expected)) << (lib.log.all().empty() ? "" : lib.log.all().back());
        EXPECT_TRUE(lib.log.has("raise_16"));
        EXPECT_TRUE(other.flags & kActorDemoFlag);
    }
    // In its door action for this door the player has arrived.
    fakes.player_action = 16;
    lib.door_actor = &other;
    EXPECT_EQ(frame(), kDemoRunning);
    EXPECT_EQ(demo_set_door_params(1.0f, 1), 1);
    EXPECT_EQ(demo_set_talk_message(5), 0); // not a talk
}

TEST_F(DemoTest, ExitMessageIndex) {
    const int32_t types[] = {32, 20, 13, 15, 12, 14, 35, 43, 37, 64, 1, 16, 29, 54, 49, 61, 7, 56};
    const int32_t index[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < std::size(types); i++) EXPECT_EQ(demo_exit_message_index(types[i]), index[i]) << types[i];
    for (int32_t t : {0, 2, 99, -1}) EXPECT_EQ(demo_exit_message_index(t), -1) << t;
}

void pend_exit(int32_t type, int32_t event_type, uint8_t state) {
    EventSceneExit& e = common_data.rt.events.scene_exit;
    e = EventSceneExit{};
    e.demo_type = type;
    SceneExit exit{};
    exit.scene = 5;
    exit.transition = 7;
    std::memcpy(e.exit, &exit, sizeof exit);
    e.event_type = event_type;
    e.state = state;
}

TEST_F(DemoTest, SceneExitMessagesColourAndDelay) {
    struct Case {
        int32_t event_type;
        uint8_t state;
        int32_t message;
    } cases[] = {{32, 1, 5955}, {20, 2, 6042}, {56, 1, 5970}, {99, 1, 0}};
    for (const Case& c : cases) msgs.messages[c.message] = "Bye" + kEnd;
    msgs.install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event_type);
        mMsg_play_init();
        pend_exit(13, c.event_type, c.state);
        demo_reset();
        EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 0);
        frame();
        EXPECT_TRUE(demo_is_running(13, nullptr));
        EXPECT_EQ(demo_record.params.message, c.message);
        const uint8_t colour[4] = {0xAF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(std::memcmp(demo_window_colour(), colour, 4), 0);
        EXPECT_EQ(common_data.rt.events.scene_exit.state, 2);
        EXPECT_EQ(w()->requested_state, c.message != 0 ? kMsgOpening : -1);
    }
    // No message: 30 frames after the start the scene change goes out.
    for (int n = 0; n < 29; n++) ASSERT_EQ(frame(), kDemoRunning) << n;
    EXPECT_EQ(frame(), kDemoEnding);
    EXPECT_EQ(shell.play()->transition_request, 11);
    EXPECT_EQ(shell.play()->transition_type, 7);
    EXPECT_EQ(shell.play()->next_scene, 5);
    EXPECT_EQ(common_data.rt.next_transition, 7);
}

// Leaving the event place by its exit demo, the town's hour song plays on: neither the event
// place's end stops it nor the town's start asks for it again, so it is not cut and restarted.
TEST_F(DemoTest, TheHourSongPlaysOnFromTheEventPlaceBackIntoTheTown) {
    CollisionField town(2, 2, 0x0000);
    bgm_boot();
    bgm_state_start(); // the town at 15:30: song 16
    bgm_main();
    bgm_play_mode_start(); // the event manager takes the player into the event place
    bgm_main();
    bgm_state_end();
    bgm_state_start();
    bgm_main();
    ASSERT_EQ(bgm_current_song(), 16);
    pend_exit(13, 99, 1); // no message: the scene change goes out 30 frames after the start
    demo_reset();
    frame();
    for (int n = 0; n < 29; n++) ASSERT_EQ(frame(), kDemoRunning) << n;
    ASSERT_EQ(frame(), kDemoEnding);
    fakes.log.clear();
    bgm_main();
    bgm_state_end();   // the event place ends
    bgm_state_start(); // the town starts
    for (int i = 0; i < 400; i++) bgm_main();
    EXPECT_EQ(fakes.log.starting("Vx_MusicRequest"), std::vector<std::string>{});
    EXPECT_EQ(bgm_current_song(), 16);
}

TEST_F(DemoTest, ResumableExitIsInterruptedByASpecialTalkAndComesBack) {
    pend_exit(14, 7, 1);
    demo_reset();
    frame();
    ASSERT_TRUE(demo_is_running(14, nullptr));
    EXPECT_EQ(demo_record.saved.type, 14);
    EXPECT_EQ(frame(), kDemoRunning); // waits for the ready byte
    talker.profile_id = 233;
    demo_queue_request(10, &talker, set_message_3);
    frame();
    EXPECT_TRUE(demo_is_running(10, &talker));
    EXPECT_EQ(demo_camera_mode(), 12);
    demo_set_talker_ready();
    EXPECT_EQ(frame(), kDemoRunning);
    ASSERT_GT(msgs.talk(shell.play()), 0);
    EXPECT_EQ(frame(), kDemoRunning); // the talk ended: the exit is back, running
    EXPECT_TRUE(demo_is_running(14, nullptr));
    EXPECT_EQ(lib.log.starting("after_talk").size(), 0u); // the special talk does not hold the player
    common_data.rt.events.scene_exit.ready = 1;
    EXPECT_EQ(frame(), kDemoEnding);
    EXPECT_EQ(demo_record.saved.type, 0);
    EXPECT_EQ(shell.play()->next_scene, 5);
    EXPECT_EQ(frame(), kDemoIdle);
}

void DemoTest::start_morning_gathering() {
    static npc_service_table npc{};
    npc.make_npc = [](PlayState*, uint16_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) -> int32_t {
        return 1;
    };
    service_table_pointers().npc = &npc;
    field_town_kind_flags[3 + 7 * 2] = 4;
    saved_day_seconds = game_clock().day_seconds;
    game_clock().day_seconds = 9 * 3600;
    uint8_t* slot = event_slot_b_open(7, 0);
    ASSERT_NE(slot, nullptr);
    const int32_t one = 1;
    std::memcpy(slot, &one, sizeof one);
    pend_exit(14, 7, 1);
    demo_reset();
    frame();
    ASSERT_TRUE(demo_is_running(14, nullptr));
}
void DemoTest::end_morning_gathering() {
    field_town_kind_flags[3 + 7 * 2] = 0;
    service_table_pointers().npc = nullptr;
    game_clock().day_seconds = saved_day_seconds;
}

// The morning gathering's resumable exit waits for the gathering's end: it leaves the event place
// in the frame after the morning control has heard the summoned character's second signal and let
// 20 frames pass, and not before.
TEST_F(DemoTest, TheMorningGatheringsEndLetsItsResumableExitLeave) {
    ASSERT_NO_FATAL_FAILURE(start_morning_gathering());
    {
        LoneActor control(shell.play(), morning_event_profile, {0.0f, 0.0f, 0.0f});
        auto* c = control.as<MorningEventControl>();
        ASSERT_EQ(c->state, 1);
        control.move(601); // the pause after the rebuild, then the summons
        ASSERT_EQ(c->state, 4);
        control.move(240);
        morning_event_signal(1);
        control.move(61);
        ASSERT_EQ(c->state, 6);
        morning_event_signal(2);
        control.move(20);
        ASSERT_EQ(c->state, 7);
        EXPECT_EQ(frame(), kDemoRunning) << "the gathering has not ended";
        control.move();
        ASSERT_EQ(c->state, 8);
    }
    EXPECT_EQ(frame(), kDemoEnding);
    EXPECT_EQ(shell.play()->next_scene, 5);
    EXPECT_EQ(shell.play()->transition_type, 7);
    end_morning_gathering();
}

// The summoned character's talk at the morning gathering frames the pair with a curve the camera
// runs as mode 12; the first signal of the gathering then runs the curve back and turns the camera
// to the landmark block.
TEST_F(DemoTest, TheMorningTalkCameraTurnsToTheLandmarkAtTheFirstSignal) {
    CollisionField place(4, 3, 0x0000);
    ASSERT_NO_FATAL_FAILURE(start_morning_gathering());
    PlayState* play = shell.play();
    shell.place_player(700.0f, 0.0f, 900.0f, 30.0f);
    {
        LoneActor control(play, morning_event_profile, {0.0f, 0.0f, 0.0f});
        auto* c = control.as<MorningEventControl>();
        control.move(601);
        control.move(240);
        ASSERT_EQ(c->state, 3) << "the gathering's music plays until the first signal";
        talker.profile_id = 233;
        demo_queue_request(10, &talker, set_message_3);
        frame();
        ASSERT_TRUE(demo_is_running(10, &talker));
        demo_set_talker_ready();
        ASSERT_EQ(frame(), kDemoRunning);
        for (int n = 0; n < 20; n++) play_camera_step(play);
        ASSERT_EQ(shell.camera().mode, 12);
        morning_event_signal(1);
        control.move();
        ASSERT_EQ(c->state, 5);
        for (int n = 0; n < 20; n++) play_camera_step(play);
    }
    // Block (3, 2) of the place: its corner (1920, 1280) and the look 320 and 400 into it.
    const Camera& cam = shell.camera();
    EXPECT_EQ(cam.mode, 8);
    EXPECT_FLOAT_EQ(cam.center.x, 1920.0f + 320.0f);
    EXPECT_FLOAT_EQ(cam.center.z, 1280.0f + 400.0f);
    end_morning_gathering();
}

TEST_F(DemoTest, EventPlaceMovePendsTheExitUnlessAnotherDemoRuns) {
    SceneExit exit{};
    exit.scene = 9;
    exit.transition = 3;
    const EventSceneExit& e = common_data.rt.events.scene_exit;
    struct Case {
        int32_t event_type;
        bool landmark_block;
        int32_t demo_type;
    };
    for (const Case c : {Case{7, true, 14}, Case{7, false, 13}, Case{20, true, 13}}) {
        common_data.rt.events.scene_exit.ready = 1;
        ASSERT_TRUE(pend_event_scene_exit(c.event_type, 1, &exit, c.landmark_block));
        EXPECT_EQ(e.demo_type, c.demo_type) << c.event_type;
        EXPECT_EQ(e.event_type, c.event_type);
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.ready, 0);
        EXPECT_EQ(std::memcmp(e.exit, &exit, sizeof e.exit), 0);
    }
    // The pended resumable exit is queued by the reset and leaves once another actor sets ready.
    ASSERT_TRUE(pend_event_scene_exit(7, 1, &exit, true));
    demo_reset();
    frame();
    ASSERT_TRUE(demo_is_running(14, nullptr));
    for (int n = 0; n < 5; n++) EXPECT_EQ(frame(), kDemoRunning);
    set_event_scene_exit_ready();
    EXPECT_EQ(frame(), kDemoEnding);
    EXPECT_EQ(shell.play()->next_scene, 9);
    // A running talk blocks the move: nothing is stored.
    demo_reset();
    demo_queue_request(10, &talker, set_message_3);
    frame();
    ASSERT_TRUE(demo_is_running(10, &talker));
    EXPECT_FALSE(pend_event_scene_exit(20, 2, &exit, false));
    EXPECT_EQ(e.demo_type, 0);
}

TEST_F(DemoTest, SettersActOnlyDuringATalk) {
    EXPECT_EQ(demo_set_talk_message(4), 0);
    EXPECT_EQ(demo_set_talk_end_item(300), 0);
    demo_set_talk_voiced(1);
    EXPECT_EQ(demo_talk_voiced(), 0);
    uint32_t colour = 0x11223344;
    demo_set_talk_window_colour(&colour);
    EXPECT_EQ(demo_window_colour(), nullptr);
    EXPECT_EQ(demo_set_talk_camera(0x105), 5);
    EXPECT_EQ(demo_camera_mode(), 5);
    for (int32_t v : {-4999, 0, 4999, 70000}) EXPECT_EQ(demo_value_is_small(v), 1) << v;
    for (int32_t v : {-5000, 5000, 0x8000}) EXPECT_EQ(demo_value_is_small(v), 0) << v;
    demo_queue_request(9, &talker, nullptr);
    frame();
    EXPECT_EQ(demo_set_talk_end_item(300), 44);
    demo_set_talk_window_colour(&colour);
    EXPECT_EQ(*demo_window_colour(), 0x11223344u);
    Actor* p = nullptr;
    Actor* q = nullptr;
    EXPECT_EQ(demo_talk_actors(&p, &q), 1);
    EXPECT_EQ(p, shell.player());
    EXPECT_EQ(q, &talker);
    EXPECT_EQ(demo_blocks_event_scene(), 1);
}

// A whole conversation: the talker queues its talk each frame while it is not running, is ready at
// once and picks the next message at the continue point; the player's talk action signals ready
// after its request; the window runs its frames; on close the player gets its stand.
TEST_F(DemoTest, ConversationFromQueueToTheEndAction) {
    msgs.answers[1] = "Yes";
    msgs.answers[2] = "No";
    msgs.messages[10] = "Hello!" + kContinue;
    msgs.messages[11] =
        "Well?" + msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(15, {0, 12}) + msg_code(16, {0, 13}) + kContinue;
    msgs.messages[12] = "Good." + kEnd;
    msgs.messages[13] = "Oh." + kEnd;
    msgs.install();
    msgs.choices = {0};
    bool picked = false;
    int frames = 0;
    for (; frames < 3000; frames++) {
        press(frames == 5 ? 0x8000 : 0);
        demo_frame();
        demo_request_count_clear();
        // The talker's move: queue the talk until it runs.
        if (!demo_is_running(7, &talker)) {
            demo_queue_request(7, &talker, [](Actor*, PlayState*) {
                demo_set_talk_message(10);
                demo_set_talker_ready();
            });
        } else if (!picked && mMsg_is_waiting_at_continue(w()) && mMsg_current_message_no(w()) == 10) {
            mMsg_set_next_message(w(), 11);
            picked = true;
        }
        // The player's move: its talk action signals ready.
        if (lib.log.has("talk_hold(1)")) {
            fakes.player_action = 65;
            demo_set_player_ready();
        }
        const bool waiting = mMsg_is_waiting(w());
        msgs.frame(shell.play(), waiting ? 0x8000 : 0);
        if (lib.log.has("after_talk(0,0)")) break;
    }
    EXPECT_LT(frames, 3000);
    EXPECT_EQ(lib.log.count("after_talk(0,0)"), 1);
    EXPECT_EQ(last_message_no, 12);
    EXPECT_TRUE(picked);
    demo_frame();
    EXPECT_EQ(demo_is_active(), 0);
}

// A talk whose message the texts do not hold ends with one warning line, and the player gets the
// end of the talk: whether its first message or the next one at a continue is the one lacking.
// The talk after it is read as usual.
TEST_F(DemoTest, ATalkWhoseMessageTheTextsLackEndsAndTheNextTalkIsRead) {
    msgs.messages[10] = "Hello!" + kContinue;
    msgs.messages[12] = "Good." + kEnd; // 11 and 20 are empty
    msgs.install();
    // A conversation from the queue to the player's end action, the talker opening with `first`
    // and naming `next` at the continue: the frames it took (-1 when it did not end).
    const auto converse = [&](int32_t first, int32_t next) {
        static int32_t first_message;
        first_message = first;
        lib.log.clear();
        fakes.player_action = 7; // the player stands free again after the talk before
        bool picked = false;
        for (int frames = 0; frames < 3000; frames++) {
            press(frames == 5 ? 0x8000 : 0);
            demo_frame();
            demo_request_count_clear();
            if (!demo_is_running(7, &talker)) {
                demo_queue_request(7, &talker, [](Actor*, PlayState*) {
                    demo_set_talk_message(first_message);
                    demo_set_talker_ready();
                });
            } else if (!picked && mMsg_is_waiting_at_continue(w())) {
                mMsg_set_next_message(w(), next);
                picked = true;
            }
            if (lib.log.has("talk_hold(1)")) {
                fakes.player_action = 65;
                demo_set_player_ready();
            }
            msgs.frame(shell.play(), mMsg_is_waiting(w()) ? 0x8000 : 0);
            if (lib.log.has("after_talk(0,0)")) {
                demo_frame();
                return demo_is_active() == 0 ? frames : -1;
            }
        }
        return -1;
    };
    struct Case {
        const char* name;
        int32_t first, next, lacking;
    } cases[] = {{"the first message", 20, 12, 20}, {"the next message", 10, 11, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::test::LogCapture log;
        EXPECT_GE(converse(c.first, c.next), 0);
        EXPECT_EQ(log.count("The game's texts hold no message " + std::to_string(c.lacking)), 1);
        EXPECT_GE(converse(10, 12), 0);
        EXPECT_EQ(last_message_no, 12);
        EXPECT_EQ(log.count("The game's texts hold no message"), 1);
    }
}

} // namespace
