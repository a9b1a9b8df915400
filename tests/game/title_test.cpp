// The initial, title and pre-reset states frame by frame, and the title demo's order, clock,
// pad playback and end.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "console/os/port_globals.h"
#include "console/os/retrace.h"
#include "game/boot.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_port.h"
#include "game/title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

class SmallStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        fakes_.walk_submitted = false;
    }
    // Starts a state over the title record (large enough for each of the small states).
    void start(GameStateProc init) { runner_.start(&title_.state, init); }
    bool frame() { return runner_.frame(); }
    int frames_until_end(int limit) { return runner_.frames_until_end(limit); }
    FakeNeighbours fakes_;
    alignas(16) TitleState title_{};
    StateRunner runner_;
};

TEST_F(SmallStateTest, InitialStateEndsOnFirstReadyFrame) {
    const struct {
        std::vector<int32_t> answers;
        int frames;
    } cases[] = {{{1}, 1}, {{0, 0, 1}, 3}, {{-1, 0, -1, 0, 1}, 5}};
    for (const auto& c : cases) {
        fakes_.startup_done.assign(c.answers.begin(), c.answers.end());
        fakes_.log.clear();
        start(initial_state_init);
        EXPECT_EQ(frames_until_end(20), c.frames);
        EXPECT_EQ(title_.state.next_init, trademark_init);
        EXPECT_EQ(title_.state.next_size, kTitleStateSize);
        EXPECT_EQ(fakes_.log.count("Vx_Stop"), 1);
        EXPECT_EQ(fakes_.log.count("Vx_StartStep"), 1);
        runner_.stop();
        EXPECT_EQ(common_data.rt.startup_byte, 1);
    }
}

// A reset asked by a button combination (request above 2) while the debug display is on: the
// screen goes black for one retrace first, then combination 4 restarts the system and the others
// ask for a plain reset. Without the debug display, or with a plain request, none of it.
TEST_F(SmallStateTest, InitialStateTakesAButtonResetAfterOneBlackRetrace) {
    const struct {
        int32_t debug_display, request;
        uint32_t retraces;
        int32_t running_after, reset_after;
    } cases[] = {{1, 3, 1, 1, 1}, {2, 5, 1, 1, 1}, {1, 4, 1, 0, 0}, {1, 2, 0, 1, 0}, {0, 4, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "debug " << c.debug_display << " request " << c.request);
        zazivuve_flag = c.debug_display;
        fakes_.reset_request = c.request;
        port_run_flag = 1;
        game_reset_state = 0;
        fakes_.log.clear();
        const uint32_t before = vi_get_retrace_count();
        start(initial_state_init);
        EXPECT_EQ(vi_get_retrace_count() - before, c.retraces);
        EXPECT_EQ(port_run_flag, c.running_after);
        EXPECT_EQ(game_reset_state, c.reset_after);
        EXPECT_TRUE(fakes_.log.has("reset_watch_init"));
        runner_.stop();
    }
    zazivuve_flag = 0;
    port_run_flag = 1;
    game_reset_state = 0;
}

// Boot flag 0x200, or a disc that is not ready, asks for a reset at the initial state.
TEST_F(SmallStateTest, InitialStateAsksAResetForFlag200OrNoDisc) {
    const uint32_t kept_flags = os_app_nmi_buffer[15];
    const struct {
        uint32_t flags;
        int32_t disc_ready, reset_after;
    } cases[] = {{0x200, 1, 1}, {0x205, 1, 1}, {0, 0, 1}, {0x200, 0, 1}, {0, 1, 0}, {0x1FF, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " disc " << c.disc_ready);
        os_app_nmi_buffer[15] = c.flags;
        fakes_.disc_ready = c.disc_ready;
        game_reset_state = 0;
        start(initial_state_init);
        EXPECT_EQ(game_reset_state, c.reset_after);
        runner_.stop();
    }
    os_app_nmi_buffer[15] = kept_flags;
    game_reset_state = 0;
}

TEST_F(SmallStateTest, FirstTitleVisitStartsDemoOneAtOnce) {
    start(trademark_init);
    EXPECT_EQ(fakes_.demo_play_no, 1);
    EXPECT_TRUE(fakes_.log.has("QW_SetFullFrame(1)"));
    EXPECT_EQ(frames_until_end(5), 1);
    EXPECT_EQ(title_.state.next_init, play_init);
    EXPECT_EQ(fakes_.log.count("bootscreen_logo_draw"), 0);
    EXPECT_EQ(title_first_visit, 0);
    EXPECT_EQ(common_data.save.header.scene, 33u);
    EXPECT_EQ(common_data.rt.next_transition, 3);
    // Demo 1's date: 6 April 2001, 13:00, weather 3.
    const GameClock& clock = game_clock();
    EXPECT_EQ(clock.now.year, 2001);
    EXPECT_EQ(clock.now.month, 4);
    EXPECT_EQ(clock.now.day, 6);
    EXPECT_EQ(common_data.save.weather, 3);
    EXPECT_TRUE(fakes_.log.has("npc_clear_slots"));
    EXPECT_TRUE(fakes_.log.has("npc_home_positions"));
}

// The demo's player gets a random look: sex 1, clothing 3 of that sex's eight, face 5; the
// houses' clay-figure choice is reset.
TEST_F(SmallStateTest, TheDemoPlayerLooksRandom) {
    ScriptedRandom random;
    start(trademark_init);
    random.queue({0.0f, pick(1, 2), pick(3, 8), pick(5, 8)}); // the frame's draw, then the look
    EXPECT_EQ(frames_until_end(5), 1);
    const uint8_t* player = common_data.save.players[0];
    ASSERT_EQ(common_data.rt.player_record, player);
    EXPECT_EQ(player[kPrSex], 1);
    uint16_t clothing;
    std::memcpy(&clothing, player + kPrClothing + 2, 2); // the item after the index
    EXPECT_EQ(clothing, 0x240B);
    EXPECT_EQ(player[kPrFace], 5);
    for (int h = 0; h < 4; h++) EXPECT_EQ(common_data.save.houses[h][0x2F], 255) << h;
}

// The title clears the villagers' four records on entry, starts the demo town with reset event
// flags, and leaves with every house mailbox empty (a zeroed save area reads as ten unread letters
// per house).
TEST_F(SmallStateTest, TitleClearsVillagerRecordsAndLeavesEmptyMailboxes) {
    message_services().mail_clear_all = message_program_table().mail_clear_all;
    start(trademark_init);
    for (const char* record :
         {"npc_work_record_clear", "npc_departed_record_clear", "npc_event_slots_clear", "npc_special_slots_clear"})
        EXPECT_EQ(fakes_.log.count(record), 1) << record;
    EXPECT_EQ(common_data.rt.start_kind, -1);
    EXPECT_EQ(frames_until_end(5), 1);
    EXPECT_TRUE(fakes_.log.has("event_flags_reset"));
    // The save area was not valid: rebuilt with a town present.
    EXPECT_EQ(common_data.save.town.present, 1);
    for (int h = 0; h < 4; h++) {
        std::memset(common_data.save.houses[h], 0, sizeof common_data.save.houses[h]);
        common_data.save.houses[h][0] = static_cast<uint8_t>(0x41 + h); // the owner's name
    }
    runner_.stop();
    for (int h = 0; h < 4; h++) {
        const uint8_t* box = common_data.save.houses[h] + kHouseMailboxOffset;
        for (int i = 0; i < kHouseMailboxLetters; i++) {
            EXPECT_EQ(box[i * kMailLetterBytes + kMailStatus], 255) << "house " << h << " letter " << i;
            EXPECT_EQ(box[i * kMailLetterBytes + kMailAddresseeKind], 255);
            EXPECT_EQ(box[i * kMailLetterBytes + kMailBody], ' ');
        }
        // Only the mailbox: the rest of the house record stays.
        EXPECT_EQ(common_data.save.houses[h][0], 0x41 + h);
        EXPECT_EQ(box[kHouseMailboxLetters * kMailLetterBytes], 0);
    }
}

// Later visits: 16 frames of wait, 30 of logo rising, 60 held, 30 of fade-out (at 60 Hz).
TEST_F(SmallStateTest, LaterTitleVisitsShowTheLogo) {
    const struct {
        double factor;
        int rise_start, held, fade, end;
    } cases[] = {{1.0, 16, 45, 105, 135}, {2.0, 8, 22, 52, 67}};
    for (const auto& c : cases) {
        title_first_visit = 0;
        start(trademark_init);
        graph_context()->frame_factor = c.factor;
        std::vector<int> step_at;
        int end = -1;
        for (int i = 1; i <= 300 && end < 0; i++) {
            const uint8_t before = title_.step;
            if (!frame()) end = i;
            if (title_.step != before) step_at.push_back(i * 10 + title_.step);
        }
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(step_at, (std::vector<int>{1 * 10 + kTitleWaiting, c.rise_start * 10 + kTitleLogoHeld - 2,
                                             c.held * 10 + kTitleLogoHeld, c.fade * 10 + kTitleFadingOut,
                                             c.end * 10 + kTitleStart}))
            << c.factor;
        EXPECT_GT(fakes_.log.count("bootscreen_logo_draw(255)"), 0);
        graph_context()->frame_factor = 1.0;
        runner_.stop();
    }
}

TEST_F(SmallStateTest, StartSkipsOnlyWhileTheLogoIsHeld) {
    title_first_visit = 0;
    common_data.rt.startup_byte = 1;
    start(trademark_init);
    // START during the rise (frame 20) does nothing: the state still ends at frame 135.
    int end = -1, skip_at = -1;
    for (int i = 1; i <= 200 && end < 0; i++) {
        title_.state.pads[0].on.buttons = (i == 20 || i == 50) ? kPadStart : 0;
        if (!frame()) end = i;
        if (title_.skip && skip_at < 0) skip_at = i;
    }
    // Pressed at frame 50 (held since 45): fade-out from frame 50, 30 frames.
    EXPECT_EQ(skip_at, 50);
    EXPECT_EQ(end, 79);
}

// The pad byte that the initial state's cleanup keeps survives the title's clear of the common
// block and lets START skip the held logo; without it (0) START does nothing and the title runs
// to its end at frame 135.
TEST_F(SmallStateTest, TheInitialStatesPadByteLetsTheTitleSkip) {
    for (const bool through_initial : {true, false}) {
        SCOPED_TRACE(through_initial);
        common_data.rt.startup_byte = 0;
        if (through_initial) {
            fakes_.startup_done.assign({1});
            start(initial_state_init);
            ASSERT_EQ(frames_until_end(20), 1);
            runner_.stop();
        }
        title_first_visit = 0;
        start(trademark_init);
        int end = -1, skip_at = -1;
        for (int i = 1; i <= 200 && end < 0; i++) {
            title_.state.pads[0].on.buttons = i == 50 ? kPadStart : 0;
            if (!frame()) end = i;
            if (title_.skip && skip_at < 0) skip_at = i;
        }
        EXPECT_EQ(skip_at, through_initial ? 50 : -1);
        EXPECT_EQ(end, through_initial ? 79 : 135);
        runner_.stop();
    }
}

TEST_F(SmallStateTest, PreResetDrawsShrinkingLineThenInitial) {
    graph_reset_phase = 1;
    start(pre_reset_init);
    std::vector<uint32_t> alphas;
    int end = -1;
    for (int i = 1; i <= 40 && end < 0; i++) {
        graph_setup_lists(graph_context());
        auto* before = reinterpret_cast<GfxCommand*>(graph_list(graph_context(), kListOpaque)->head);
        title_.state.main(&title_.state);
        for (auto* c = before; c < reinterpret_cast<GfxCommand*>(graph_list(graph_context(), kListOpaque)->head); c++)
            if (c->w0 == 0xFA000000u) alphas.push_back(c->w1 & 0xFF);
        if (!title_.state.running) end = i;
    }
    EXPECT_EQ(end, 31);
    ASSERT_GE(alphas.size(), 30u);
    EXPECT_EQ(alphas[0], 242u); // after the first frame x = 1/30: 250 - 8
    EXPECT_EQ(alphas[29], 10u);
    EXPECT_EQ(title_.state.next_init, initial_state_init);
    EXPECT_EQ(graph_reset_phase, 0);
    EXPECT_EQ(title_.state.own_reset, 0);
}

TEST(TitleDemo, DemoOrderWraps) {
    reset_game_core();
    std::vector<int> seen;
    for (int i = 0; i < 7; i++) seen.push_back(title_demo_next());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
    EXPECT_EQ(title_demo_index(), 1);
    title_demo_counter = -1;
    EXPECT_EQ(title_demo_index(), 0);
}

TEST(TitleDemo, ClockOfEachDemo) {
    const struct {
        int demo, month, day, hour, weather;
    } cases[] = {{1, 4, 6, 13, 3}, {2, 6, 16, 13, 1}, {3, 8, 1, 6, 0}, {4, 11, 1, 16, 0}, {5, 2, 1, 2, 2}};
    for (const auto& c : cases) {
        common_block_clear();
        title_demo_set_clock(c.demo);
        const GameClock& clock = game_clock();
        EXPECT_EQ(clock.now.year, 2001);
        EXPECT_EQ(clock.now.min, 0);
        EXPECT_EQ(clock.day_seconds, 0);
        EXPECT_EQ(clock.now.month, c.month);
        EXPECT_EQ(clock.now.day, c.day);
        EXPECT_EQ(clock.now.hour, c.hour);
        EXPECT_EQ(common_data.save.weather, c.weather);
    }
    EXPECT_EQ(title_demo_music[0], 83);
    EXPECT_EQ(title_demo_music[4], 87);
}

// The clock restore after a demo: the real-time clock again (source 1), or, while the debug
// speed-up runs the clock, the time the clock reached, from which the real-time clock then goes
// on; only once per mark.
TEST(TitleDemo, ClockRestoreTakesTheRealTimeOrTheSteppedTime) {
    FakeNeighbours fakes;
    FixedClock fixed;
    const RtcDateTime real = rtc_at(2026, 5, 12, 10, 0, 0, 2);
    const struct {
        bool stepped;
        int32_t term, season;
    } cases[] = {{false, 5, 0}, {true, 4, 0}}; // 12 May: term 5; 6 April (the demo's date): term 4
    for (const auto& c : cases) {
        common_block_clear();
        GameClock& clock = game_clock();
        clock.source = 1;
        rtc_set_now(&real);
        title_demo_set_clock(1);
        clock_update();
        ASSERT_EQ(clock.now.year, 2001); // frozen at the demo's date
        if (c.stepped) {
            clock_debug_speed_up(4); // 240 sixtieths a step
            for (int i = 0; i < 15; i++) clock_update();
            ASSERT_EQ(clock.stepping, 1);
        }
        const RtcDateTime want = c.stepped ? clock.now : real;
        title_demo_clock_restore(); // not marked: nothing
        EXPECT_EQ(clock.now.year, 2001);
        title_demo_clock_restore_mark();
        title_demo_clock_restore();
        EXPECT_EQ(clock.source, 1);
        EXPECT_EQ(clock.stepping, 0);
        EXPECT_TRUE(rtc_equal_fields(&clock.now, &want, 0x77)) << c.stepped;
        EXPECT_EQ(clock.term, c.term);
        EXPECT_EQ(clock.season, c.season);
        EXPECT_EQ(clock.day_seconds, want.hour * 3600 + want.min * 60 + want.sec);
        // A minute later the clock reads one minute on.
        fixed.advance_ns(60'000'000'000);
        clock_update();
        EXPECT_EQ(clock.now.min, want.min + 1);
        EXPECT_EQ(clock.now.hour, want.hour);
        // The mark is spent.
        clock.now.year = 2001;
        title_demo_clock_restore();
        EXPECT_EQ(clock.now.year, 2001);
    }
}

class TitleDemoPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        title_demo_counter = 1;
        // Word 0: button 1, stick y -1 (0x7F in bits 1-7); word 1: button 2, stick x 5; the last word: 0x0200.
        pads_.assign(kTitleDemoFrames, 0);
        pads_[0] = 0x0001 | 0x7F << 1;
        pads_[1] = 0x0100 | 5 << 9;
        pads_[kTitleDemoFrames - 1] = 0x0200;
        demo_ = {header_, pads_.data(), kTitleDemoFrames, nullptr, nullptr};
        title_demo_data[0] = &demo_;
        fakes_.demo_play_no = 1;
    }
    void TearDown() override { title_demo_data[0] = nullptr; }
    FakeNeighbours fakes_;
    uint16_t header_[8] = {0, 0, 0, 0x4000, 77, 0, 0, 0};
    std::vector<uint16_t> pads_;
    TitleDemoData demo_{};
};

TEST_F(TitleDemoPlayback, PadWordsDecodeAndIndexHoldsAtLast) {
    PlayShell shell;
    title_demo_setup(shell.play());
    EXPECT_TRUE(fakes_.log.has("player_lib_demo_value_set(77)"));
    EXPECT_EQ(shell.player()->world.angle.y, 0x4000);
    title_demo_pad_playback(1.0f / 60.0f);
    EXPECT_EQ(fakes_.log.starting("player_lib_demo_pad_set").back(), "player_lib_demo_pad_set(1,0,0,-1)");
    EXPECT_EQ(title_demo_frame, 0); // half a recorded frame
    title_demo_pad_playback(1.0f / 60.0f);
    EXPECT_EQ(title_demo_frame, 1);
    title_demo_pad_playback(1.0f); // at most one recorded frame per call
    EXPECT_EQ(fakes_.log.starting("player_lib_demo_pad_set").back(), "player_lib_demo_pad_set(0,1,5,0)");
    EXPECT_EQ(title_demo_frame, 2);
    title_demo_frame = 1799;
    title_demo_pad_playback(1.0f / 30.0f);
    title_demo_pad_playback(1.0f / 30.0f);
    EXPECT_EQ(title_demo_frame, 1799);
    EXPECT_EQ(fakes_.log.starting("player_lib_demo_pad_set").back(), "player_lib_demo_pad_set(0,0,1,0)");
    EXPECT_EQ(title_demo_running(), 1);
}

TEST_F(TitleDemoPlayback, DemoEndsAfterSixtySecondsOfFrameTime) {
    PlayShell shell;
    PlayState* play = shell.play();
    title_demo_setup(play);
    graph_context()->frame_seconds = 1.0 / 30.0;
    int frames = 0;
    while (play->transition_request == 0 && frames < 5000) {
        title_demo_step(play);
        frames++;
    }
    EXPECT_NEAR(frames, 1800, 1);
    EXPECT_EQ(play->transition_request, 10);
    EXPECT_EQ(play->transition_type, 3);
    EXPECT_TRUE(fakes_.log.has("player_lib_request_service_2"));
    EXPECT_EQ(title_demo_frame, 1799);
    // Outside a demo the step does nothing.
    fakes_.demo_play_no = 0;
    play->transition_request = 0;
    title_demo_seconds = 100.0f;
    title_demo_step(play);
    EXPECT_EQ(play->transition_request, 0);
}

TEST_F(TitleDemoPlayback, TheDataFileGivesTheRecordedDemo) {
    title_demo_data[0] = nullptr;
    // Header word 3 the facing 0x2000, word 4 the demo value 55; two pad words: button 2 with
    // stick x 5, then button 1 with stick y -1.
    GameDataFile game_data("orvelan-game-data 1\n"
                           "record demo_header u16 8\n  0 0 0 0x2000 55 0 0 0\nend\n"
                           "record demo_pads u16 2\n  0x0B00 0x00FF\nend\n"
                           "record demo TitleDemoData 1\n  @demo_header @demo_pads 2 - -\nend\n"
                           "table title_demo_data 0 1\n  @demo\nend\n");
    ASSERT_TRUE(game_data.applied());
    PlayShell shell;
    title_demo_setup(shell.play());
    EXPECT_TRUE(fakes_.log.has("player_lib_demo_value_set(55)"));
    EXPECT_EQ(shell.player()->world.angle.y, 0x2000);
    title_demo_pad_playback(1.0f / 30.0f);
    EXPECT_EQ(fakes_.log.starting("player_lib_demo_pad_set").back(), "player_lib_demo_pad_set(0,1,5,0)");
    title_demo_pad_playback(1.0f / 30.0f);
    EXPECT_EQ(fakes_.log.starting("player_lib_demo_pad_set").back(), "player_lib_demo_pad_set(1,0,0,-1)");
    data_file_unload();
    EXPECT_EQ(title_demo_data[0], nullptr);
}

} // namespace
