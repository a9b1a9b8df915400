// The game's start through its states: boot_main -> entry -> mainproc -> graph_proc walks boot,
// initial, title and play on the stand-ins, with a fixed clock. The boot state runs no frame; a
// cleared run flag or an unmatched successor ends the walk.
#include "support/game/game_harness.h"
#include "support/log_capture.h"

#include "game/boot.h"
#include "game/debug_menus.h"
#include "game/map_select.h"
#include "game/padmgr.h"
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

// With no game data the title's scene is missing: that one error is expected, once.
bool no_errors_but_the_missing_title(const orv::test::LogCapture& capture) {
    int missing_title = 0;
    for (const auto& r : capture.records()) {
        if (r.level < nimbrel::log::Level::error) continue;
        if (r.text.find("The game data holds no scene 33") == std::string::npos) return false;
        if (++missing_title > 1) return false;
    }
    return true;
}

TEST_F(StateWalk, BootInitialTitlePlayUntilTheRunFlagClears) {
    const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug); // start-up's progress lines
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
    EXPECT_TRUE(no_errors_but_the_missing_title(capture));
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
    const orv::test::ScopedLogLevel traces(nimbrel::log::Level::debug);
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
    fakes.all_slots_idle = fakes.music_players_idle = 1;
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
    EXPECT_TRUE(no_errors_but_the_missing_title(capture));
}

} // namespace

namespace {

// Runs states from `init` as the state loop does (each in fresh storage of its size, following
// its successor), reading the pads through the pad manager every frame, until play is chosen.
// The states started, in order.
std::vector<GameStateProc> walk_until_play(GameStateProc init, uint64_t size, int frame_limit,
                                           std::vector<int>* frames = nullptr) {
    std::vector<GameStateProc> started;
    orv::game_test::StateRunner runner;
    while (init != play_init && started.size() < 6) {
        std::vector<uint8_t> storage(size + 16);
        auto* state = reinterpret_cast<GameState*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
        runner.start(state, init);
        started.push_back(init);
        int n = 0;
        for (bool running = true; running && n < frame_limit; n++) {
            padmgr_poll();
            padmgr_convert_to_game(state->pads, 0);
            running = runner.frame();
        }
        if (frames != nullptr) frames->push_back(n);
        init = state->next_init;
        size = state->next_size;
        runner.stop();
        if (init == nullptr) break;
    }
    return started;
}

} // namespace

// Scripted pads (console layout: A 0x0100, down 0x0004, START 0x1000; one entry per pad read):
// the player select starts a new player with A and leads to map select, which moves down twice
// and starts scene 2 with START.
TEST_F(StateWalk, ScriptedPadsLeadThroughTheDebugStatesToPlay) {
    fakes.walk_submitted = false;
    // The new player needs a valid town.
    common_data.save.header.game_code = kGameCodeQHWE;
    common_data.save.header.town_id = common_data.save.town.town_id = 0x3001;
    fakes.script_pads({{{0, 0x0100}}, {{0, 0}}, {{0, 0x0004}}, {{0, 0}}, {{0, 0x0004}}, {{0, 0}}, {{0, 0x1000}}});
    const auto started = walk_until_play(player_select_init, kPlayerSelectSize, 20);
    EXPECT_EQ(started, (std::vector<GameStateProc>{player_select_init, map_select_init}));
    EXPECT_EQ(common_data.save.header.scene, 2u);
    EXPECT_TRUE(no_errors_but_the_missing_title(capture));
}

// On a later title visit START during the held logo fades the title out at once: it ends well
// before the title without input.
TEST_F(StateWalk, ScriptedStartSkipsTheTitle) {
    fakes.walk_submitted = false;
    title_first_visit = 0;
    common_data.rt.startup_byte = 1;
    std::vector<int> quiet, skipped;
    EXPECT_EQ(walk_until_play(trademark_init, kTitleStateSize, 2000, &quiet),
              std::vector<GameStateProc>{trademark_init});
    for (int i = 0; i < 400; i++) fakes.script_pads({{{0, static_cast<uint16_t>(i % 2 ? 0x1000 : 0)}}});
    common_data.rt.startup_byte = 1;
    EXPECT_EQ(walk_until_play(trademark_init, kTitleStateSize, 2000, &skipped),
              std::vector<GameStateProc>{trademark_init});
    ASSERT_EQ(quiet.size(), 1u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_LT(quiet[0], 2000);
    EXPECT_LT(skipped[0] + 30, quiet[0]);
    EXPECT_TRUE(no_errors_but_the_missing_title(capture));
}
