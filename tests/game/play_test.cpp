// The play state over a synthetic scene: init spawns the scene's actors, frames move and draw
// them, the host pause and menus hold the world, the debug pause steps it, cleanup deletes all.
#include "support/game/game_harness.h"

#include "game/graph.h"
#include "game/m_rumble.h"
#include "game/play.h"
#include "game/svc_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

int g_moves = 0, g_draws = 0, g_wrapped_draws = 0;
void count_move(Actor*, PlayState*) { g_moves++; }
void count_draw(Actor* actor, PlayState* play) {
    g_draws++;
    const auto* last = reinterpret_cast<const GfxCommand*>(graph_list(play->state.graph, kListOpaque)->head) - 1;
    if ((actor->flags & kActorDrawMode) && last[0].w0 == 0xCE000000u && last[0].w1 == 127 && last[-1].w0 == 0xD5020001u)
        g_wrapped_draws++;
}
void no_proc(Actor*, PlayState*) {}

class PlayStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        m_actor_profiles_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        player_ = {3,          kPartPlayer, kActorMoveAlways | kActorDrawAlways,
                   0,          0,           sizeof(Actor),
                   no_proc,    no_proc,     count_move,
                   count_draw, nullptr};
        thing_ = {40,
                  kPartObjects,
                  kActorMoveAlways | kActorDrawAlways | kActorDrawMode,
                  0,
                  0,
                  sizeof(Actor) + 64,
                  no_proc,
                  no_proc,
                  count_move,
                  count_draw,
                  nullptr};
        m_actor_register_profile(3, &player_);
        m_actor_register_profile(40, &thing_);
        row_ = {&player_entry_, things_, 3};
        play_scene_table[5] = &row_;
        common_data.save.header.scene = 5;
        common_data.rt.next_transition = 0xFF;
        g_moves = g_draws = g_wrapped_draws = 0;
        host_menu_open = 0;
        game_ct(&play_.state, play_init, graph_context());
    }
    void TearDown() override {
        game_dt(&play_.state);
        play_scene_table[5] = nullptr;
        host_menu_open = 0;
        zazivuve_flag = 0;
        fakes_.walk_submitted = true;
    }
    void frame() {
        graph_setup_lists(graph_context());
        game_main(&play_.state);
    }

    FakeNeighbours fakes_;
    FixedClock clock_;
    ActorProfile player_{}, thing_{};
    SceneActorEntry player_entry_{3, 0, 0, 0, 0, 0, 0, 0};
    SceneActorEntry things_[3] = {
        {40, 100, 0, 0, 0, 0, 0, 1}, {40, 200, 0, 0, 0, 0, 0, 2}, {40, 300, 0, 0, 0, 0, 0, 3}};
    SceneTableRow row_{};
    alignas(16) PlayState play_{};
};

TEST_F(PlayStateTest, InitSpawnsTheSceneAndFramesMoveAndDraw) {
    EXPECT_EQ(play_.state.main, play_main);
    EXPECT_EQ(play_.actors.total, 4);
    EXPECT_EQ(play_.transition_type, 1); // 0xFF gives 1
    EXPECT_EQ(common_data.rt.next_transition, 0xFF);
    EXPECT_EQ(play_running, &play_);
    frame();
    EXPECT_EQ(g_moves, 4);
    EXPECT_EQ(g_draws, 4);
    EXPECT_EQ(play_.frame_counter, 1u);
    // The submitted frame carries the actors' draw-mode words.
    // Each drawn thing found its draw-mode words just before its draw procedure.
    EXPECT_EQ(g_wrapped_draws, 3);
    // An actor deleted over frames leaves the lists.
    m_actor_delete_request(m_actor_find_name(&play_.actors, 0, kPartObjects));
    frame();
    frame();
    EXPECT_EQ(play_.actors.total, 3);
}

TEST_F(PlayStateTest, HostPauseAndMenusHoldTheWorld) {
    host_menu_open = 1;
    frame();
    EXPECT_EQ(g_moves, 0);
    EXPECT_EQ(g_draws, 4); // still drawn
    host_menu_open = 0;
    play_.menu_open = 1;
    frame();
    EXPECT_EQ(g_moves, 0);
    EXPECT_EQ(rumble.stop_bits & kRumbleStopMenu, kRumbleStopMenu);
    play_.menu_open = 0;
    frame();
    EXPECT_EQ(g_moves, 4);
    EXPECT_EQ(rumble.stop_bits & kRumbleStopMenu, 0u);
}

TEST_F(PlayStateTest, DebugPauseStepsOneFrame) {
    PlayPause pause{};
    GamePad pad{};
    pad.now.buttons = kPadR;
    pad.on.buttons = 0x0400;
    EXPECT_EQ(play_pause_check(&pause, &pad), 0); // paused now
    pad.on.buttons = 0;
    EXPECT_EQ(play_pause_check(&pause, &pad), 0);
    pad.now.buttons = kPadZ;
    pad.on.buttons = kPadR;
    EXPECT_EQ(play_pause_check(&pause, &pad), 1); // one step
    pad.on.buttons = 0;
    EXPECT_EQ(play_pause_check(&pause, &pad), 0);
    // Holding Z and R runs once the timer passes 8 frames.
    pad.now.buttons = kPadZ | kPadR;
    int moved = 0;
    for (int i = 0; i < 9; i++) moved += play_pause_check(&pause, &pad);
    EXPECT_EQ(moved, 1);
    pad.now.buttons = kPadR;
    pad.on.buttons = 0x0400;
    EXPECT_EQ(play_pause_check(&pause, &pad), 1); // unpaused
}

TEST_F(PlayStateTest, SceneSoundKinds) {
    const struct { int scene, kind; } rows[] = {{0, 0}, {6, 2}, {51, 2}, {47, 3}, {17, 3}, {20, 1}, {19, 0}};
    for (const auto& row : rows) EXPECT_EQ(play_scene_sound_kind(row.scene), row.kind) << row.scene;
}

TEST_F(PlayStateTest, CleanupDeletesEveryActor) {
    game_dt(&play_.state);
    EXPECT_EQ(play_.actors.total, 0);
    EXPECT_EQ(play_running, nullptr);
    for (const ActorAllocRecord& r : actor_alloc_registry) EXPECT_EQ(r.storage, nullptr);
    game_ct(&play_.state, play_init, graph_context()); // for the fixture's TearDown
}

} // namespace

namespace {

// The frame clears to the environment's clear colour (never black outdoors with the day's sets)
// and every scene list starts with the environment's fog.
TEST_F(PlayStateTest, FrameClearsToEnvironmentColourWithFog) {
    fakes_.walk_submitted = false;
    frame();
    const uint8_t* c = play_.env.current.clear_colour;
    EXPECT_GT(c[0] + c[1] + c[2], 0);
    const std::string clear =
        "setClearColor(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
    EXPECT_TRUE(fakes_.log.has(clear)) << clear;
    const LightContext& l = play_.lights;
    const uint32_t fog = static_cast<uint32_t>(l.fog_colour[0]) << 24 | static_cast<uint32_t>(l.fog_colour[1]) << 16 |
                         static_cast<uint32_t>(l.fog_colour[2]) << 8;
    int found = 0;
    TwoEndArena* list = graph_list(graph_context(), kListOpaque);
    for (auto* cmd = reinterpret_cast<GfxCommand*>(list->base); cmd < reinterpret_cast<GfxCommand*>(list->head); cmd++)
        if ((cmd->w0 >> 24) == 0xF8 && cmd->w1 == fog) found++;
    EXPECT_EQ(found, 1);
    EXPECT_LE(l.fog_near, 996);
}

} // namespace
