// The frame loop: frame factor and step helpers, the linked display lists and the frames that
// are dropped, frame skip and frame-rate divisor, state heads and the reset redirection.
#include "support/game/game_harness.h"

#include "game/debug_registers.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/svc_engine.h"
#include "game/svc_port.h"
#include "game/svc_tovarin.h"
#include "console/os/port_globals.h"
#include "static/debug/game_core_links.h"
#include "static/debug/gfxprint.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// These tests drive the frame loop one call at a time, with fakes logging what would reach
// graphics, sound and the console. Some call the helpers for timing, lists and state heaps
// directly; others give a state shell a main procedure, run whole frames through graph_task and
// count what was submitted. Speed mode, run flag and reset state are globals, so they are set to
// their defaults both before and after each test.
class FrameLoop : public testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        port_speed_mode = 0;
        port_run_flag = 1;
        game_reset_state = 0;
    }
    void TearDown() override {
        port_speed_mode = 0;
        port_run_flag = 1;
        game_reset_state = 0;
        reset_game_core();
    }
    FakeNeighbours fakes;
};

// The cap applies before the speed mode's factor of ten: 4,050,000 ticks are six frames, capped to
// 4, and speed mode 1 makes that 40. The 1,350,000 tick row stays under the cap, so 2 frames
// become 20.
TEST_F(FrameLoop, FrameFactorAndSecondsFromTheTickDifference) {
    struct Row {
        uint32_t ticks;
        int speed;
        double factor, seconds;
    };
    // 40.5 MHz ticks: 675,000 are 1/60 s; 4,050,000 are 100 ms, capped at 4 and 1/15 s.
    const Row rows[] = {{675000, 0, 1.0, 1.0 / 60.0},
                        {4050000, 0, 4.0, 1.0 / 15.0},
                        {4050000, 1, 40.0, 10.0 / 15.0},
                        {1350000, 1, 20.0, 20.0 / 60.0}};
    for (const Row& r : rows) {
        // The frame total accumulates over measurements; only after a reset does it equal the
        // factor of this single row.
        reset_game_core();
        port_speed_mode = r.speed;
        GraphContext* g = graph_context();
        graph_measure_frame(g, r.ticks);
        EXPECT_NEAR(g->frame_factor, r.factor, 1e-9) << r.ticks << " speed " << r.speed;
        EXPECT_NEAR(g->frame_seconds, r.seconds, 1e-9) << r.ticks << " speed " << r.speed;
        EXPECT_NEAR(g->total_frames, r.factor, 1e-9);
    }
}

TEST_F(FrameLoop, WholeStepsTimersAndCounterModulo) {
    StateShell shell;
    struct StepRow {
        double factor;
        float accumulator;
        int speed;
        int32_t steps;
        float left;
    };
    // The factor is added to the accumulator, whole steps are taken out and the fraction stays.
    // 4.0 + 2.5 = 6.5 yields only 4 steps and keeps 0.5, so the two steps above the limit are lost
    // rather than carried over. In speed mode 1 the limit is 10.
    const StepRow steps[] = {
        {1.0, 0.5f, 0, 1, 0.5f}, {4.0, 2.5f, 0, 4, 0.5f}, {40.0, 0.0f, 1, 10, 0.0f}, {0.5, 0.25f, 0, 0, 0.75f}};
    for (const StepRow& r : steps) {
        shell.set_frame_factor(r.factor);
        port_speed_mode = r.speed;
        float acc = r.accumulator;
        EXPECT_EQ(graph_frame_steps(shell.state(), &acc), r.steps) << r.factor;
        EXPECT_FLOAT_EQ(acc, r.left) << r.factor;
    }
    port_speed_mode = 0;

    struct TimerRow {
        double factor;
        float timer;
        int32_t result;
        float left;
    };
    // Period 10: a rest above 4 periods is dropped.
    const TimerRow timers[] = {{4.0, 9.0f, 1, 3.0f}, {4.0, 100.0f, 1, 0.0f}, {1.0, 5.0f, 0, 6.0f}};
    for (const TimerRow& r : timers) {
        shell.set_frame_factor(r.factor);
        float timer = r.timer;
        EXPECT_EQ(graph_timer_elapsed(shell.state(), &timer, 10.0f), r.result) << r.timer;
        EXPECT_FLOAT_EQ(timer, r.left) << r.timer;
    }

    graph_context()->total_frames = 10.5;
    // A zero or negative modulus returns 0 instead of dividing. For 4 the fraction is dropped
    // first: 10 mod 4 = 2, while the total itself keeps its .5.
    EXPECT_EQ(graph_frame_counter_mod(shell.state(), 0), 0);
    EXPECT_EQ(graph_frame_counter_mod(shell.state(), -5), 0);
    EXPECT_EQ(graph_frame_counter_mod(shell.state(), 4), 2);
    EXPECT_EQ(graph_total_frames(shell.state()), 10.5);
}

TEST_F(FrameLoop, ListsLinkInTheFixedOrderAndEndWithSyncSyncEnd) {
    GraphContext* g = graph_context();
    graph_setup_lists(g);
    // Every list gets one marker carrying its own number, so the order of markers in the walk is
    // the order in which the lists were linked.
    for (int list = 0; list < kListCount; ++list)
        gfx_list_append(graph_list(g, static_cast<GraphList>(list)), 0xFA000000u, static_cast<uint32_t>(list), nullptr);
    ASSERT_EQ(graph_close_lists(g), 0);
    std::vector<uint32_t> markers, tail;
    for (const GfxCommand& c : walk_gfx(g->list_start[kListHead])) {
        if (opcode(c) == 0xFA) markers.push_back(c.w1);
        // Calls and branches (0xDE) only join the lists; what is left after removing them and the
        // markers must be the closing sequence alone.
        if (opcode(c) != 0xFA && opcode(c) != 0xDE) tail.push_back(c.w0);
    }
    EXPECT_EQ(markers, (std::vector<uint32_t>{kListHead, kListPreShadow, kListShadow, kListPostShadow, kListOpaque,
                                              kListTranslucent, kListLate, kListFont, kListOverlay}));
    EXPECT_EQ(tail, (std::vector<uint32_t>{kGfxPipeSync, kGfxFullSync, kGfxEndList}));
    // The guard is a 16-bit value at the start of the block, put together here from its bytes, low
    // byte first.
    EXPECT_EQ(display_list_block[0] | display_list_block[1] << 8, kHeadGuard);
}

TEST_F(FrameLoop, AnOverflowedListOrTailGuardDropsTheFrame) {
    GraphContext* g = graph_context();
    // Every buffer is checked, the head list too: its overrun would reach the font list.
    for (int list = 0; list < kListCount; ++list) {
        // Setting up again clears the overflow of the previous round, so each pass tests one list
        // alone.
        graph_setup_lists(g);
        TwoEndArena* a = graph_list(g, static_cast<GraphList>(list));
        // With the tail moved onto the head no room is left, and a single command makes the two
        // ends cross.
        a->tail = a->head;
        gfx_list_append(a, kGfxPipeSync, 0, nullptr);
        EXPECT_NE(graph_close_lists(g), 0) << "list " << list;
    }
    fakes.log.clear();
    graph_setup_lists(g);
    // Flipping the bits of one byte in the last eight bytes damages the tail guard whatever it
    // holds. The close both reports it and refuses the frame.
    display_list_block[kDisplayListBlockSize - 8] ^= 0xFF;
    EXPECT_NE(graph_close_lists(g), 0);
    EXPECT_TRUE(fakes.log.has("hang(graph:425)"));

    fakes.log.clear();
    // Set-up also writes the guards anew; otherwise the tail damage from above would still make
    // this close fail.
    graph_setup_lists(g);
    display_list_block[0] ^= 0xFF; // a damaged head guard is only reported
    EXPECT_EQ(graph_close_lists(g), 0);
    EXPECT_TRUE(fakes.log.has("hang(graph:417)"));
}

// The state's main is a plain function pointer and cannot capture, so the count and the overflow
// request are kept in globals. Each test that reads the count sets it to 0 first.
int g_main_calls = 0;
bool g_overflow_head_once = false;

// Stands in for a state's main: it counts the call and closes the frame the way graph_task
// expects, after overrunning the head list if asked to.
void counting_main(GameState* state) {
    ++g_main_calls;
    if (g_overflow_head_once) {
        // Cleared before the overrun, so the next frame is a normal one.
        g_overflow_head_once = false;
        TwoEndArena* head = graph_list(state->graph, kListHead);
        for (int i = 0; i < 129; ++i) gfx_list_append(head, kGfxPipeSync, 0, nullptr);
    }
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// The state's main runs in both frames, but the first fails when its lists are closed and is not
// submitted. The second passes because its lists are set up afresh.
TEST_F(FrameLoop, OnlyTheOverflowingFrameIsLost) {
    StateShell shell;
    shell.state()->main = counting_main;
    g_main_calls = 0;
    g_overflow_head_once = true;
    graph_task(graph_context(), shell.state());
    graph_task(graph_context(), shell.state());
    EXPECT_EQ(g_main_calls, 2);
    EXPECT_EQ(fakes.log.count("gfxemu_process_list"), 1);
    EXPECT_EQ(graph_submitted_frames, 1u);
}

TEST_F(FrameLoop, FrameSkipSubmitsOneInThreeAndStillRunsEveryFrame) {
    StateShell shell;
    shell.state()->main = counting_main;
    g_main_calls = 0;
    // The register holds the number of frames skipped for each one submitted: 2 gives one in
    // three, so six frames submit two. Both frame counters still advance by six.
    debug_reg(1, 3) = 2;
    for (int i = 0; i < 6; ++i) graph_task(graph_context(), shell.state());
    EXPECT_EQ(g_main_calls, 6);
    EXPECT_EQ(fakes.log.count("gfxemu_process_list"), 2);
    EXPECT_EQ(graph_context()->frame_counter, 6u);
    EXPECT_EQ(shell.state()->frame_counter, 6u);
}

TEST_F(FrameLoop, SkipDrawFlagAndResetPhaseTwoSubmitNothing) {
    StateShell shell;
    shell.state()->main = [](GameState* s) { s->skip_draw = 1; };
    graph_task(graph_context(), shell.state());
    EXPECT_EQ(fakes.log.count("gfxemu_process_list"), 0);
    shell.state()->main = counting_main;
    graph_reset_phase = 2;
    graph_task(graph_context(), shell.state());
    // The log is not cleared in between, so 0 covers both frames.
    EXPECT_EQ(fakes.log.count("gfxemu_process_list"), 0);
}

TEST_F(FrameLoop, SubmittedFrameIsWalkedFromTheHeadList) {
    StateShell shell;
    shell.state()->main = counting_main;
    graph_task(graph_context(), shell.state());
    ASSERT_EQ(fakes.submitted.size(), 1u);
    const auto& cmds = fakes.submitted[0];
    // The indices below subtract up to 3 from an unsigned size, which would wrap around on a
    // shorter list.
    ASSERT_GE(cmds.size(), 3u);
    // The frame opens segment 0 in the pre-shadow list and ends with sync, sync, end.
    bool segment0 = false;
    for (const GfxCommand& c : cmds) segment0 |= c.w0 == kSegmentCommand && c.w1 == 0x80000000u;
    EXPECT_TRUE(segment0);
    EXPECT_EQ(cmds[cmds.size() - 3].w0, kGfxPipeSync);
    EXPECT_EQ(cmds[cmds.size() - 2].w0, kGfxFullSync);
    EXPECT_EQ(cmds[cmds.size() - 1].w0, kGfxEndList);
    const auto frame = fakes.log.starting("QW_");
    EXPECT_EQ(frame, (std::vector<std::string>{"QW_BeginFrame", "QW_EndFrame"}));
}

TEST_F(FrameLoop, FrameRateDivisorFollowsRegister30UnlessRegister29Overrides) {
    StateShell shell;
    shell.state()->main = counting_main;
    game_set_frame_divisor(1); // as every state start
    EXPECT_EQ(debug_reg(1, 30), 1);
    // Drops what setting the divisor may have logged, so that the log holds only the calls made by
    // game_main.
    fakes.log.clear();
    debug_reg(1, 30) = 2;
    game_main(shell.state());
    EXPECT_EQ(game_frame_divisor(), 2);
    debug_reg(1, 30) = 1;
    game_main(shell.state());
    // Register 30 asks for 2 at the same time, yet the rate becomes 3: a nonzero register 29 wins.
    debug_reg(1, 29) = 3;
    debug_reg(1, 30) = 2;
    game_main(shell.state());
    EXPECT_EQ(fakes.log.starting("setFrameRate"),
              (std::vector<std::string>{"setFrameRate(2)", "setFrameRate(1)", "setFrameRate(3)"}));
}

TEST_F(FrameLoop, SoundCatchesUpByWholeStepsUnlessRegister20) {
    StateShell shell(4.0);
    shell.state()->main = counting_main;
    // The 0.5 held over plus the frame factor 4.0 makes 4.5, so four whole sound updates run in
    // one frame.
    graph_audio_accumulator = 0.5f;
    graph_task(graph_context(), shell.state());
    EXPECT_EQ(fakes.log.count("Vx_FrameUpdate"), 4);
    debug_reg(1, 20) = 2;
    graph_task(graph_context(), shell.state());
    // The count runs over both frames; staying at 4 means the second frame made no update.
    EXPECT_EQ(fakes.log.count("Vx_FrameUpdate"), 4);
}

// Three frames share one pending reset: the first is not armed, the second is armed and redirects,
// and the third runs a state that handles the reset itself.
TEST_F(FrameLoop, PendingResetRedirectsToPreResetOnlyWhenArmedAndNotOwnReset) {
    StateShell shell;
    shell.state()->main = counting_main;
    shell.state()->running = 1;
    game_reset_state = 1;
    graph_task(graph_context(), shell.state()); // not armed: nothing
    EXPECT_EQ(graph_reset_phase, 0);
    EXPECT_EQ(shell.state()->running, 1);

    graph_reset_check_armed = 1;
    graph_task(graph_context(), shell.state());
    EXPECT_EQ(graph_reset_phase, 1);
    // The redirect uses up the arming, moves the phase from 0 to 1 and ends the running state with
    // pre_reset_init as its successor.
    EXPECT_EQ(graph_reset_check_armed, 0);
    EXPECT_TRUE(fakes.log.has("Vx_ClearScene"));
    EXPECT_EQ(shell.state()->running, 0);
    EXPECT_EQ(shell.state()->next_init, &pre_reset_init);

    // A state that sets its own-reset flag each frame is not redirected again.
    shell.state()->running = 1;
    // Cleared because the redirect above filled it in; a null afterwards shows that this frame did
    // not set it again.
    shell.state()->next_init = nullptr;
    shell.state()->main = [](GameState* s) { s->own_reset = 1; };
    graph_task(graph_context(), shell.state());
    EXPECT_EQ(shell.state()->running, 1);
    EXPECT_EQ(shell.state()->next_init, nullptr);
}

TEST_F(FrameLoop, SuccessorRowsMatchByInitProcedureOnly) {
    GameState s{};
    s.next_init = nullptr; // row 4's null init is never matched
    EXPECT_EQ(graph_find_state_entry(&s), nullptr);
    // A procedure that is in no row gives null, not a default row.
    s.next_init = [](GameState*) {};
    EXPECT_EQ(graph_find_state_entry(&s), nullptr);
    const GameStateProc rows[] = {boot_state_init,      map_select_init,    play_init,
                                  initial_state_init,   trademark_init,     player_select_init,
                                  two_option_menu_init, tovarin_state_init, pre_reset_init};
    // Row 4 has no init procedure, so from the fifth entry on the table index is one higher than
    // the position in rows.
    const int index[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) {
        s.next_init = rows[i];
        EXPECT_EQ(graph_find_state_entry(&s), &game_state_table[index[i]]);
    }
    EXPECT_EQ(game_state_table[2].instance_size, 14528u);
    EXPECT_EQ(game_state_table[5].instance_size, 154312u);
}

// Follows one state from construction to destruction: the heap starts at 1 MiB, is resized three
// ways, and is given back with the block still allocated from it.
TEST_F(FrameLoop, StateHeapAndItsBlocksGoWithTheState) {
    GameState s{};
    game_ct(
        &s, [](GameState* st) { st->main = counting_main; }, graph_context());
    EXPECT_EQ(game_current_state, &s);
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.pad_read_mode, 1);
    EXPECT_EQ(s.heap.size, 0x100000u);
    EXPECT_EQ(game_heap_free_bytes(&s), 0x100000);
    EXPECT_EQ(game_frame_divisor(), 1);
    ASSERT_NE(game_alloc(&s.alloc, 4096), nullptr);

    fakes.memory_size = 0x200000;
    // A negative size means all available memory less that amount, where 80 bytes of the total are
    // not available. A positive size is taken as it is, up to that same limit.
    game_heap_resize(&s, -0x1000); // available (0x200000 - 80) less 0x1000
    EXPECT_EQ(s.heap.size, 0x200000u - 80 - 0x1000);
    game_heap_resize(&s, 0x400000); // above the available memory
    EXPECT_EQ(s.heap.size, 0x200000u - 80);
    game_heap_resize(&s, 0x1000);
    EXPECT_EQ(s.heap.size, 0x1000u);

    game_dt(&s);
    EXPECT_EQ(game_current_state, nullptr);
    EXPECT_EQ(s.heap.base, nullptr);
    // A head that points to itself is an empty list, so the 4096-byte block went with the state
    // without being freed by hand.
    EXPECT_EQ(s.alloc.head.next, &s.alloc.head);
}

// The start-up links the debug-text printer to the game's display flags: once a game state has
// started, every printer set up prints double size.
TEST_F(FrameLoop, AStartedStateSetsTheDebugPrintersDoubleSize) {
    // A copy, not a reference: the calls below change the shared links, and the last line puts the
    // saved ones back for later tests.
    const GameCoreLinks saved = game_core_links();
    // Called for its effect on the links; the returned table is not needed.
    engine_program_table();
    GameState s{};
    game_ct(
        &s, [](GameState* st) { st->main = counting_main; }, graph_context());
    // The flags start at zero, so the double-size bit can only come from the set-up call, which
    // must follow the state's start.
    gfxprint printer{};
    gfxprint_setup(&printer);
    EXPECT_NE(printer.flags & kGfxPrintDoubleSize, 0);
    game_dt(&s);
    game_core_links() = saved;
}

} // namespace
