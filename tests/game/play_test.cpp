// The play state over a synthetic scene: init spawns the scene's actors, frames move and draw
// them, the host pause and menus hold the world, the debug pause steps it, cleanup deletes all.
#include "support/game/game_harness.h"

#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_event_links.h"
#include "game/m_house.h"
#include "game/m_room.h"
#include "game/m_time.h"
#include "game/m_turnip.h"
#include "game/m_rumble.h"
#include "game/play.h"
#include "game/svc_port.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"
#include "game/debug_registers.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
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
    play_.submenu.process_state = 1;
    frame();
    EXPECT_EQ(g_moves, 0);
    EXPECT_EQ(rumble.stop_bits & kRumbleStopMenu, kRumbleStopMenu);
    play_.submenu.process_state = 0;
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

// A play state started in a scene the game data does not hold says so once, as an error that
// names the scene; a scene it holds says nothing.
TEST_F(PlayStateTest, ASceneMissingFromTheGameDataIsAnErrorSaidOnce) {
    const orv::test::LogCapture log;
    const auto errors_naming = [&](const std::string& text) {
        int n = 0;
        for (const auto& r : log.records())
            if (r.level == nimbrel::log::Level::error && r.text.find(text) != std::string::npos) n++;
        return n;
    };
    game_dt(&play_.state);
    common_data.save.header.scene = 44; // no row
    for (int visit = 0; visit < 2; visit++) {
        game_ct(&play_.state, play_init, graph_context());
        EXPECT_EQ(play_.scene, 44);
        EXPECT_EQ(play_.scene_data, nullptr);
        game_dt(&play_.state);
    }
    EXPECT_EQ(errors_naming("scene 44"), 1);
    common_data.save.header.scene = 5;
    game_ct(&play_.state, play_init, graph_context()); // also for the fixture's TearDown
    EXPECT_EQ(errors_naming("scene 5"), 0);
    int all_errors = 0;
    for (const auto& r : log.records()) all_errors += r.level == nimbrel::log::Level::error;
    EXPECT_EQ(all_errors, 1);
}

TEST_F(PlayStateTest, InitAndCleanupRunTheirStepsInOrder) {
    // The event manager's scene start is its play set-up (none in the start-of-play scenes); the
    // event step runs once, right after the message window's set-up.
    const std::vector<std::string> order = {"player_lib_scene_reset", "submenu_pre_init",      "demo_reset",
                                            "event_setup_new_town",   "submenu_manager_clear", "mMsg_play_init",
                                            "event_manager_frame"};
    std::vector<std::string> seen;
    for (const std::string& call : fakes_.log.all())
        if (std::find(order.begin(), order.end(), call) != order.end()) seen.push_back(call);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(play_.reset_byte, 0xFF);
    EXPECT_EQ(play_.capture_image.dest.width, 640);
    EXPECT_EQ(play_.capture_image.src.height, 480);
    EXPECT_NE(play_.bank_list.buffer_start[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(play_.bank_list.buffer_start[0]) % 32, 0u);
    EXPECT_EQ(tovarin_arena, game_arena_record());

    fakes_.log.clear();
    game_dt(&play_.state);
    const std::vector<std::string> cleanup = {"mMsg_play_cleanup",       "event_item_sweep",
                                              "npc_event_slots_clear",   "npc_special_slots_clear",
                                              "submenu_release_overlay", "player_lib_scene_cleanup"};
    seen.clear();
    for (const std::string& call : fakes_.log.all())
        if (std::find(cleanup.begin(), cleanup.end(), call) != cleanup.end()) seen.push_back(call);
    EXPECT_EQ(seen, cleanup);
    EXPECT_EQ(tovarin_arena, nullptr);
    // The event-scene marks: byte 1 holds growth; byte 2 is released at the end of the init.
    common_data.rt.event_scene = 1;
    game_ct(&play_.state, play_init, graph_context());
    EXPECT_EQ(common_data.rt.growth_hold, 1);
    game_dt(&play_.state);
    common_data.rt.event_scene = 2;
    game_ct(&play_.state, play_init, graph_context());
    EXPECT_EQ(common_data.rt.growth_hold, 0);
    EXPECT_EQ(common_data.rt.event_scene, 0);
}

// A scene change keeps the scene it leaves as the previous scene and makes the next one current.
// The scene set-up sets up the object-bank list itself: cleared, over one 40,960-byte region,
// 32-byte aligned, the last taken from the state heap's tail, with both buffers covering it.
TEST_F(PlayStateTest, TheSceneSetUpSetsUpTheObjectBankList) {
    SceneBankList& list = play_.bank_list;
    const int32_t own = list.resident; // the banks the scene data itself set up
    ASSERT_NE(scene_ftr_add(&list, 77, 1024), nullptr);
    ASSERT_GE(scene_ftr_find(&list, 77), own);
    play_scene_reset(&play_);
    EXPECT_EQ(scene_ftr_find(&list, 77), -1);
    EXPECT_EQ(list.count, own);
    EXPECT_EQ(list.resident, own);
    uint8_t* start = list.buffer_start[0];
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 32, 0u);
    EXPECT_EQ(list.end - start, 40960);
    EXPECT_EQ(list.buffer_start[1], start);
    EXPECT_EQ(list.buffer_end[0], list.end);
    EXPECT_EQ(list.buffer_end[1], list.end);
    EXPECT_GE(start, play_.state.heap.tail);
    EXPECT_LT(start, play_.state.heap.tail + 64);
}

TEST_F(PlayStateTest, ASceneChangeKeepsTheSceneItLeaves) {
    play_.next_scene = 12;
    play_goto_next_scene(&play_);
    EXPECT_EQ(common_data.rt.previous_scene, 5);
    EXPECT_EQ(common_data.save.header.scene, 12u);
    common_data.save.header.scene = 5;
}

// The event manager's scene change marks the event-scene byte through the player library: the
// next play state's init holds the day's growth pass.
TEST_F(PlayStateTest, AnEventSceneChangeHoldsTheGrowthOfTheSceneItBuilds) {
    game_dt(&play_.state);
    EXPECT_EQ(common_data.rt.growth_hold, 0);
    player_lib_mark_event_scene();
    game_ct(&play_.state, play_init, graph_context());
    EXPECT_EQ(common_data.rt.growth_hold, 1);
}

// Entering the island cottage (scene 47) takes today as the date its pests are reckoned from, so
// the next start counts only the days since this visit; another scene leaves the date alone.
TEST_F(PlayStateTest, EnteringTheCottageTakesTodayAsItsPestDate) {
    RtcDateTime* cottage = reinterpret_cast<RtcDateTime*>(common_data.save.island + (0x23208 - 0x22540));
    const RtcDateTime long_ago = rtc_at(2001, 3, 1, 10, 0, 0, 4);
    game_dt(&play_.state);
    set_game_now(rtc_at(2001, 3, 20, 9, 30, 0, 2));
    *cottage = long_ago;
    game_ct(&play_.state, play_init, graph_context()); // scene 5
    EXPECT_EQ(std::memcmp(cottage, &long_ago, sizeof long_ago), 0);
    game_dt(&play_.state);
    play_scene_table[47] = &row_;
    common_data.save.header.scene = 47;
    game_ct(&play_.state, play_init, graph_context());
    EXPECT_EQ(cottage->year, 2001);
    EXPECT_EQ(cottage->month, 3);
    EXPECT_EQ(cottage->day, 20);
    game_dt(&play_.state);
    play_scene_table[47] = nullptr;
    common_data.save.header.scene = 5;
    game_ct(&play_.state, play_init, graph_context()); // for the fixture's TearDown
}

// A scene's end rates the current player's house again, so furniture placed during the scene
// counts towards the player's luck: a piece of rating kind 5 gives 4 score and 4 luck.
TEST_F(PlayStateTest, ASceneEndRatesThePlayersHouse) {
    auto data = std::make_unique<HouseData>();
    constexpr int kLucky = 12;
    data->rating[kLucky][0] = 5;
    house_install_data(data.get());
    common_data.rt.player_no = 0;
    common_data.rt.player_record = common_data.save.players[0];
    house_room_layer(house_record(house_of_player(0)), 0, 0)[2 * 16 + 2] = ftr_index_to_item(kLucky, 0);
    game_dt(&play_.state);
    EXPECT_EQ(house_score(), 4);
    EXPECT_EQ(house_luck(), 4);
    house_install_data(nullptr);
    common_data.rt.player_record = nullptr;
    game_ct(&play_.state, play_init, graph_context()); // for the fixture's TearDown
}

// The fortune told (player record 0x10A2) lasts for the day of its talk stamp (0x109A): the
// frame's daily check clears it on another day, keeps it on the same day and does nothing while
// the clock holds no date or no player plays.
TEST_F(PlayStateTest, FortuneLastsForTheDayItWasTold) {
    const RtcDateTime told = rtc_at(2003, 12, 24, 21, 40, 0, 3);
    struct Case {
        const char* what;
        RtcDateTime now;
        bool with_player;
        uint8_t after;
    } cases[] = {
        {"same day, later", rtc_at(2003, 12, 24, 23, 59, 59, 3), true, 4},
        {"next day", rtc_at(2003, 12, 25, 0, 0, 0, 4), true, 0},
        {"same day, another month", rtc_at(2003, 11, 24, 9, 0, 0, 1), true, 0},
        {"same day and month, another year", rtc_at(2004, 12, 24, 9, 0, 0, 5), true, 0},
        {"no date yet", RtcDateTime{}, true, 4},
        {"no current player", rtc_at(2003, 12, 25, 9, 0, 0, 4), false, 4},
    };
    for (const Case& c : cases) {
        uint8_t* record = common_data.save.players[2];
        std::memcpy(record + 0x109A, &told, sizeof told);
        record[0x10A2] = 4;
        common_data.rt.player_record = c.with_player ? record : nullptr;
        set_game_now(c.now);
        frame();
        EXPECT_EQ(record[0x10A2], c.after) << c.what;
        EXPECT_EQ(std::memcmp(record + 0x109A, &told, sizeof told), 0) << c.what;
    }
    common_data.rt.player_record = nullptr;
}

// A new day brings the turnip week up to it once, however the day begins: midnight while one scene
// changes to the next or the clock set forward a day between them (seen when the next scene
// starts), or midnight during a scene (seen by that frame, and not again by the next scene).
// From the week of Sunday 3 June 2001 the day reached, Sunday 10 June, opens a new week: a base
// price of 100 (draw 0.5), the falling pattern after the spike week (draw 0.9: 0.9 - 0.5 is not
// below 0.3) and six falls by 0.8 (draws 0): 80, 64, 51, 40, 32, 26. A second update that Sunday
// would draw the price pattern again and take the spike (draw 0.1).
TEST_F(PlayStateTest, ADayThatBeginsAroundAChangeOfSceneUpdatesTheTurnipWeekOnce) {
    struct Case {
        const char* what;
        RtcDateTime first_scene;
        bool set_forward; // else the time runs on by five seconds
        bool during_scene;
    } cases[] = {
        {"midnight during the change of scene", rtc_at(2001, 6, 9, 23, 59, 57, 6), false, false},
        {"clock set forward a day between scenes", rtc_at(2001, 6, 9, 10, 0, 0, 6), true, false},
        {"midnight during the first scene", rtc_at(2001, 6, 9, 23, 59, 57, 6), false, true},
    };
    const RtcDateTime set_to = rtc_at(2001, 6, 10, 10, 0, 0, 0);
    for (const Case& c : cases) {
        game_dt(&play_.state);
        GameClock& clock = game_clock();
        clock.source = 1;
        clock.stepping = 0;
        rtc_set_now(&c.first_scene);
        TurnipRecord& turnips = turnip_record();
        turnips = {};
        turnips.price[0] = 90;
        turnips.week = rtc_at(2001, 6, 3, 0, 0, 0, 0);
        ScriptedRandom random;
        // The first scene runs three frames on Saturday.
        game_ct(&play_.state, play_init, graph_context());
        for (int i = 0; i < 3; i++) frame();
        ASSERT_EQ(turnips.week.day, 3) << c.what;
        random.queue({0.5f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f});
        random.queue_repeat(0.0f, 40);
        if (c.during_scene) {
            clock_.advance_ns(5'000'000'000);
            frame();
            EXPECT_EQ(turnips.week.day, 10) << c.what;
        }
        game_dt(&play_.state);
        if (c.set_forward)
            rtc_set_now(&set_to);
        else if (!c.during_scene)
            clock_.advance_ns(5'000'000'000);
        // The next scene starts on Sunday and runs on.
        game_ct(&play_.state, play_init, graph_context());
        for (int i = 0; i < 3; i++) frame();
        EXPECT_EQ(clock.now.day, 10) << c.what;
        EXPECT_EQ(turnips.week.year, 2001) << c.what;
        EXPECT_EQ(turnips.week.month, 6) << c.what;
        EXPECT_EQ(turnips.week.day, 10) << c.what;
        EXPECT_EQ(turnips.week.hour, 0) << c.what;
        EXPECT_EQ(turnips.price[0], 100) << c.what;
        EXPECT_EQ(turnips.pattern, 2) << c.what;
        const uint16_t falling[6] = {80, 64, 51, 40, 32, 26};
        for (int d = 0; d < 6; d++) EXPECT_EQ(turnips.price[1 + d], falling[d]) << c.what << " day " << d + 1;
    }
}

TEST_F(PlayStateTest, AnOpenMenuStillRunsItsManagers) {
    play_.submenu.process_state = 1;
    fakes_.log.clear();
    frame();
    EXPECT_TRUE(fakes_.log.has("submenu_check_open_button"));
    EXPECT_TRUE(fakes_.log.has("submenu_manager_step"));
    EXPECT_TRUE(fakes_.log.has("demo_request_count_clear"));
    EXPECT_TRUE(fakes_.log.has("submenu_draw"));
    EXPECT_FALSE(fakes_.log.has("demo_frame"));
    EXPECT_FALSE(fakes_.log.has("event_manager_frame"));
    EXPECT_FALSE(fakes_.log.has("mMsg_frame"));
    EXPECT_EQ(play_.frame_counter, 0u);
    play_.submenu.process_state = 0;
    fakes_.log.clear();
    frame();
    EXPECT_EQ(fakes_.log.starting("demo_"), (std::vector<std::string>{"demo_frame", "demo_request_count_clear"}));
    EXPECT_TRUE(fakes_.log.has("mMsg_frame"));
}

TEST_F(PlayStateTest, MenuCaptureStepsOverFrames) {
    debug_reg(1, 3) = 5;
    play_.submenu.capture_state = 1;
    frame();
    EXPECT_EQ(play_.submenu.capture_state, 2);
    EXPECT_EQ(debug_reg(1, 3), -5);
    const int drawn = g_draws;
    frame(); // 2 becomes 3: the captured frame is shown, the scene is not drawn
    EXPECT_EQ(play_.submenu.capture_state, 3);
    EXPECT_EQ(debug_reg(1, 3), 5);
    EXPECT_EQ(g_draws, drawn);
    play_.submenu.capture_state = 6;
    frame();
    EXPECT_EQ(play_.submenu.capture_state, 0);
    EXPECT_EQ(g_draws, drawn + 4);
    play_.capture_state = 1; // the transition's capture
    frame();
    EXPECT_EQ(play_.capture_state, 2);
}

TEST_F(PlayStateTest, DebugFrameStepRegisters) {
    debug_reg(21, 80) = 10;
    frame();
    EXPECT_EQ(debug_reg(21, 94), 10);
    EXPECT_EQ(debug_reg(21, 84), 3);
    EXPECT_EQ(debug_reg(21, 90), 15);
    EXPECT_EQ(debug_reg(21, 81), 1);
    EXPECT_EQ(g_moves, 4);
    EXPECT_EQ(g_draws, 4);
    debug_reg(21, 81) = 0; // movement freezes, drawing goes on
    frame();
    EXPECT_EQ(g_moves, 4);
    EXPECT_EQ(g_draws, 8);
    debug_reg(21, 85) = 0; // no actors drawn
    frame();
    EXPECT_EQ(g_draws, 8);
    debug_reg(21, 80) = 0;
}

// The integration of a scene over frames: each drawn actor leaves a matrix command tagged with
// its model translation, found in the submitted frame between its draw-mode words.
void matrix_draw(Actor* actor, PlayState* play) {
    const Matrix4f* m = mtxstk_current();
    uint32_t x_bits;
    std::memcpy(&x_bits, &m->m[3][0], 4);
    gfx_list_append(graph_list(play->state.graph, kListOpaque), 0xDA380003u, x_bits, actor);
}

TEST_F(PlayStateTest, TheWalkerFindsEachActorsMatrixAndDrawModeWords) {
    for (Actor* a = play_.actors.lists[kPartObjects].head; a != nullptr; a = a->next) a->draw = matrix_draw;
    fakes_.submitted.clear();
    graph_task(graph_context(), &play_.state);
    ASSERT_EQ(fakes_.submitted.size(), 1u);
    const std::vector<GfxCommand>& cmds = fakes_.submitted[0];
    int found = 0;
    std::set<uint64_t> things;
    for (Actor* a = play_.actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        things.insert(reinterpret_cast<uint64_t>(a));
    for (size_t i = 2; i + 2 < cmds.size(); i++) {
        // Other matrix loads of the frame (the view's, the lights') carry no actor.
        if (cmds[i].w0 != 0xDA380003u || !things.count(cmds[i].ptr)) continue;
        const auto* actor = reinterpret_cast<const Actor*>(cmds[i].ptr);
        float x;
        std::memcpy(&x, &cmds[i].w1, 4);
        EXPECT_FLOAT_EQ(x, actor->world.pos.x);
        EXPECT_EQ(cmds[i - 2].w0, 0xD5020001u);
        EXPECT_EQ(cmds[i - 1].w0, 0xCE000000u);
        EXPECT_EQ(cmds[i - 1].w1, 127u);
        EXPECT_EQ(cmds[i + 1].w0, 0xD5020000u);
        EXPECT_EQ(cmds[i + 2].w1, 144u);
        found++;
    }
    EXPECT_EQ(found, 3);
    // Deleted over two frames, the things leave the lists and their matrices the frames.
    for (Actor* a = play_.actors.lists[kPartObjects].head; a != nullptr; a = a->next) m_actor_delete_request(a);
    graph_task(graph_context(), &play_.state);
    graph_task(graph_context(), &play_.state);
    EXPECT_EQ(play_.actors.lists[kPartObjects].count, 0);
    fakes_.submitted.clear();
    graph_task(graph_context(), &play_.state);
    for (const GfxCommand& c : fakes_.submitted[0]) EXPECT_FALSE(c.w0 == 0xDA380003u && things.count(c.ptr));
}

// An actor that writes a marker into the overlay list.
void overlay_marker_draw(Actor*, PlayState* play) {
    gfx_list_append(graph_list(play->state.graph, kListOverlay), 0xE0000000u, 0x0BADF00Du, nullptr);
}

int index_of(const std::vector<GfxCommand>& cmds, uint32_t w0, size_t from = 0) {
    for (size_t i = from; i < cmds.size(); i++)
        if (cmds[i].w0 == w0) return static_cast<int>(i);
    return -1;
}

// The opening transition (a colour fade), the fade overlay and the screen fill are drawn in the
// overlay hook that the scene's draw puts first into the overlay list, after the interpreter mode
// command and in that order; what actors draw into the overlay list comes after them.
TEST_F(PlayStateTest, TransitionFadeAndFillComeFirstInTheOverlayList) {
    play_.transition_type = 2; // the opening transition: a colour fade of type 1 from black
    play_.fill_colour = 0x102030FFu;
    play_.actors.lists[kPartObjects].head->draw = overlay_marker_draw;
    frame();
    ASSERT_EQ(play_.transition_state, 3);

    TwoEndArena* overlay = graph_list(graph_context(), kListOverlay);
    std::vector<GfxCommand> in_overlay(reinterpret_cast<GfxCommand*>(overlay->base),
                                       reinterpret_cast<GfxCommand*>(overlay->head));
    int hook = -1;
    std::vector<GfxCommand> sub;
    for (size_t i = 0; i < in_overlay.size() && hook < 0; i++) {
        const auto* start = reinterpret_cast<const GfxCommand*>(in_overlay[i].ptr);
        if (in_overlay[i].w0 != kGfxCallList || start == nullptr || start->w1 != 0xAC5701u) continue;
        hook = static_cast<int>(i);
        for (const GfxCommand* c = start; c->w0 != kGfxEndList; c++) sub.push_back(*c);
    }
    ASSERT_GE(hook, 0);
    const int marker = index_of(in_overlay, 0xE0000000u);
    ASSERT_GE(marker, 0);
    EXPECT_LT(hook, marker);
    EXPECT_EQ(index_of(in_overlay, 0xF6A00780u), -1); // nothing of the fade outside the hook

    EXPECT_EQ(sub[0].w0, 0x00000000u);
    const int scissor = index_of(sub, 0xED000000u); // the transition's own full-screen view
    const int fade = index_of(sub, 0xF6A00780u);    // the transition's colour fade over the screen
    const int fill = index_of(sub, 0xF7000000u);    // the screen fill
    ASSERT_GE(scissor, 1);
    EXPECT_LT(scissor, fade);
    EXPECT_LT(fade, fill);
}

TEST_F(PlayStateTest, CaptureCommandsRecordAGxCopyOfTheFrame) {
    orv::test::gxd::reset();
    GfxCommand list[2] = {};
    GfxCommand* cursor = list;
    alignas(32) static uint16_t texture[16];
    play_capture_commands(&cursor, texture);
    EXPECT_EQ(cursor, list + 1);
    EXPECT_EQ(orv::test::gxd::recording().calls,
              (std::vector<std::string>{"gx_begin_display_list", "gx_set_texture_copy_source",
                                        "gx_set_texture_copy_destination", "gx_set_copy_filter",
                                        "gx_copy_efb_to_texture", "gx_end_display_list"}));
    EXPECT_EQ(orv::test::gxd::recording().copies, (std::vector<const void*>{texture}));
    EXPECT_EQ(list[0].w0, 0xDE020000u + 32); // the recorded list's size (the double reports 32)
    EXPECT_NE(list[0].ptr, 0u);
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
