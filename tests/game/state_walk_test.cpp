// The game's start through its states: boot_main -> entry -> mainproc -> graph_proc walks boot,
// initial, title and play on the stand-ins, with a fixed clock. The boot state runs no frame; a
// cleared run flag or an unmatched successor ends the walk.
#include "support/game/game_harness.h"
#include "support/log_capture.h"

#include "game/boot.h"
#include "game/svc_port.h"
#include "game/title.h"
#include "console/dvd/dvd.h"
#include "console/os/port_globals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

std::vector<GameStateProc> g_started; // each state's cleanup procedure, at its start
std::vector<GameStateProc> g_framed;  // the same for every frame run
int32_t g_fakes_demo_no() { return FakeNeighbours::active()->demo_play_no; }

class StateWalk : public testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        boot_reset();
        port_run_flag = 1;
        g_started.clear();
        g_framed.clear();
        clock.step_per_read(16'666'667);
        EngineServices engine = engine_services();
        engine.gfxemu_texture_cache_reset = [] { g_started.push_back(game_current_state->cleanup); };
        install_engine_services(engine);
    }
    void TearDown() override {
        port_run_flag = 1;
        game_reset_state = 0;
        boot_reset();
        reset_game_core();
    }
    orv::test::LogCapture capture;
    FixedClock clock;
    FakeNeighbours fakes;
};

bool no_errors(const orv::test::LogCapture& capture) {
    for (const auto& r : capture.records())
        if (r.level >= nimbrel::log::Level::error) return false;
    return true;
}

TEST_F(StateWalk, BootInitialTitlePlayUntilTheRunFlagClears) {
    fakes.on_frame = [](GameState* state) {
        g_framed.push_back(state->cleanup);
        int play_frames = 0;
        for (GameStateProc p : g_framed) play_frames += p == play_cleanup;
        if (play_frames == 3) port_run_flag = 0;
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    EXPECT_EQ(g_started,
              (std::vector<GameStateProc>{boot_state_cleanup, initial_state_cleanup, trademark_cleanup, play_cleanup}));
    // The boot state runs no frame; initial and title one each.
    EXPECT_EQ(g_framed, (std::vector<GameStateProc>{initial_state_cleanup, trademark_cleanup, play_cleanup,
                                                    play_cleanup, play_cleanup}));
    EXPECT_EQ(fakes.log.count("gfxemu_process_list"), 5);
    EXPECT_EQ(graph_context()->stage, 21);
    EXPECT_EQ(game_current_state, nullptr);
    EXPECT_TRUE(capture.contains("[PC] mainproc: graph_proc returned"));
    EXPECT_TRUE(no_errors(capture));
}

int g_cleanups = 0;

TEST_F(StateWalk, ClearedRunFlagEndsTheStateWithoutItsSuccessor) {
    g_cleanups = 0;
    fakes.on_frame = [](GameState* state) {
        g_framed.push_back(state->cleanup);
        if (state->cleanup == trademark_cleanup) {
            state->cleanup = [](GameState*) { ++g_cleanups; };
            port_run_flag = 0; // the title has already chosen play
        }
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    EXPECT_EQ(g_started, (std::vector<GameStateProc>{boot_state_cleanup, initial_state_cleanup, trademark_cleanup}));
    EXPECT_EQ(g_cleanups, 1);
}

TEST_F(StateWalk, ResetDuringPlayGoesThroughPreResetBackToTheInitialState) {
    fakes.on_frame = [](GameState* state) {
        g_framed.push_back(state->cleanup);
        if (state->cleanup == play_cleanup) game_reset_state = 1; // the title armed the check
        if (state->cleanup == initial_state_cleanup && g_framed.size() > 1) port_run_flag = 0;
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    game_reset_state = 0;
    EXPECT_EQ(g_started, (std::vector<GameStateProc>{boot_state_cleanup, initial_state_cleanup, trademark_cleanup,
                                                     play_cleanup, pre_reset_cleanup, initial_state_cleanup}));
    EXPECT_EQ(graph_reset_phase, 0); // the pre-reset state returned the phase to normal
    EXPECT_EQ(fakes.log.count("Vx_ClearScene"), 1);
}

TEST_F(StateWalk, UnmatchedSuccessorEndsTheLoop) {
    fakes.on_frame = [](GameState* state) {
        g_framed.push_back(state->cleanup);
        game_end_state(
            state, [](GameState*) {}, 288);
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    EXPECT_EQ(g_started, (std::vector<GameStateProc>{boot_state_cleanup, initial_state_cleanup}));
    EXPECT_EQ(g_framed.size(), 1u);
    EXPECT_TRUE(capture.contains("[PC] mainproc: graph_proc returned"));
}

TEST_F(StateWalk, DiscErrorScreenFramesSkipTheGame) {
    fakes.bootscreen_frames = {1, 1, 1};
    fakes.on_frame = [](GameState* state) {
        g_framed.push_back(state->cleanup);
        if (state->cleanup == play_cleanup) port_run_flag = 0;
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    // Three loop passes of the initial state drew the disc-error screen instead.
    EXPECT_EQ(g_framed, (std::vector<GameStateProc>{initial_state_cleanup, trademark_cleanup, play_cleanup}));
}

std::vector<std::pair<GameStateProc, int32_t>> g_demo_walk; // (state, demo) at each state's first frame

// The title plays demo 1 in scene 33, the demo's minute ends it (shortened here), the title comes
// back with its logo and plays demo 2.
TEST_F(StateWalk, TitleAndDemosAlternate) {
    static const uint16_t header[8] = {0, 0, 0, 0x2000, 5, 0, 0, 0};
    static const uint16_t pads[2] = {0x0001, 0x0100};
    static const uint8_t town[20] = {0, 0, 0, 41};
    static const uint8_t villagers[4] = {9};
    static const TitleDemoData demo{header, pads, 2, town, villagers};
    for (auto& d : title_demo_data) d = &demo;
    g_demo_walk.clear();
    fakes.walk_submitted = false;
    fakes.all_players_idle = fakes.music_players_idle = 1;
    fakes.on_frame = [](GameState* state) {
        if (g_framed.empty() || g_framed.back() != state->cleanup)
            g_demo_walk.emplace_back(state->cleanup, g_fakes_demo_no());
        g_framed.push_back(state->cleanup);
        if (state->cleanup == play_cleanup) {
            EXPECT_EQ(reinterpret_cast<PlayState*>(state)->scene, 33);
            if (title_demo_seconds < 59.0f) title_demo_seconds = 59.9f;
            if (g_fakes_demo_no() == 2) port_run_flag = 0;
        }
        if (g_framed.size() > 2000) port_run_flag = 0;
    };
    main2();
    EXPECT_EQ(boot_main(0, nullptr), 0);
    for (auto& d : title_demo_data) d = nullptr;
    EXPECT_EQ(g_started, (std::vector<GameStateProc>{boot_state_cleanup, initial_state_cleanup, trademark_cleanup,
                                                     play_cleanup, trademark_cleanup, play_cleanup}));
    ASSERT_EQ(g_demo_walk.size(), 5u);
    EXPECT_EQ(g_demo_walk[2], std::make_pair(GameStateProc{play_cleanup}, 1));
    EXPECT_EQ(g_demo_walk[4], std::make_pair(GameStateProc{play_cleanup}, 2));
    EXPECT_TRUE(no_errors(capture));
}

} // namespace
