/*
 * Runs the per-frame code of the port against substitutes: a frame limiter on a hand-moved clock,
 * window sizing with fixed display sizes, and the frame hooks with services that write their names
 * into a list. A FrameHooks test queues events, calls begin_frame, end_frame or run_prelaunch,
 * then compares the recorded calls in exact order, so reordering work inside a hook fails here.
 * The hooks also read and write process-wide globals and one shared limiter, which is why SetUp
 * resets them before each of those tests. The last test covers disc status log lines and result
 * codes.
 */
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/disc_status.h"
#include "port/main/frame_hooks.h"
#include "port/main/quit_signals.h"
#include "port/main/frame_limiter.h"
#include "port/main/window_size.h"

#include "support/log_capture.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <string>
#include <vector>

namespace {

// A limiter on a fake clock whose "sleep" jumps the clock to the deadline.
struct FakeClock {
    std::int64_t now = 1'000'000'000;
    std::vector<std::int64_t> sleeps;
    // Both callbacks hold this, so a FakeClock must stay where it was built; a copy's limiter
    // would still move the first one's clock.
    hmts::FrameLimiter limiter{[this] { return now; },
                               [this](std::int64_t d) {
                                   sleeps.push_back(d);
                                   // A deadline already passed leaves the clock alone, so time
                                   // does not run backwards.
                                   if (d > now) now = d;
                               }};
};

// One second in nanoseconds divided by 60, with the fraction dropped.
constexpr std::int64_t kInterval60 = 16'666'666;

TEST(FrameLimiter, KeepsCadenceCatchesUpAndResets) {
    FakeClock c;
    std::vector<std::int64_t> starts;
    for (int i = 0; i < 5; ++i) { // 10 ms of work per frame
        starts.push_back(c.now);
        c.now += 10'000'000;
        c.limiter.pace(60);
    }
    // The first gap is left out: the cadence starts at the first pace call, after 10 ms of work,
    // so that gap is longer than one interval.
    for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], kInterval60);

    // 50 ms late (three intervals): the next frames do not wait until the cadence is back.
    std::int64_t base = c.limiter.deadline();
    // Each pace call moves the deadline on by one interval. Three of them reach base + 49,999,998,
    // still 2 ns behind the clock, so none sleeps; the fourth reaches base + 66,666,664 and does.
    c.now = base + 50'000'000;
    c.limiter.pace(60);
    EXPECT_EQ(c.limiter.deadline(), base + kInterval60);
    std::int64_t behind = c.now;
    c.limiter.pace(60);
    c.limiter.pace(60);
    EXPECT_EQ(c.now, behind); // no sleep yet
    c.limiter.pace(60);
    EXPECT_GT(c.now, behind); // caught up: sleeping again

    // A stall of more than four intervals restarts the cadence from now.
    c.now = c.limiter.deadline() + 100'000'000;
    // The clock is now 100 ms late, beyond the limit of four intervals (66,666,664 ns), so the new
    // deadline is counted from here and the missed frames are dropped.
    std::int64_t stalled = c.now;
    c.limiter.pace(60);
    EXPECT_EQ(c.limiter.deadline(), stalled + kInterval60);
    // Exactly four intervals late still keeps the cadence.
    base = c.limiter.deadline();
    // The boundary case: 66,666,664 ns late is not yet more than four intervals, so the deadline
    // moves on from base and not from now.
    c.now = base + 4 * kInterval60;
    c.limiter.pace(60);
    EXPECT_EQ(c.limiter.deadline(), base + kInterval60);
}

TEST(FrameLimiter, NoLimitClearsTheCadence) {
    FakeClock c;
    c.limiter.pace(60);
    for (int limit : {0, -1}) {
        c.limiter.pace(limit);
        EXPECT_EQ(c.limiter.deadline(), 0);
    }
    // With the old deadline cleared, this half second does not count as lateness to catch up on.
    c.now += 500'000'000;
    const std::int64_t resumed = c.now;
    c.limiter.pace(30); // a fresh cadence: now + interval
    EXPECT_EQ(c.limiter.deadline(), resumed + 33'333'333);
    EXPECT_EQ(c.sleeps.back(), resumed + 33'333'333);
}

TEST(FrameLimiter, FixedSixtyWhileTheEightBitConsoleRuns) {
    hmts::reset_globals();
    pc_frame_limit = 0;
    // The fixed 60 flag must win over a frame limit of 0, which on its own would clear the
    // deadline.
    pc_fixed_60 = 1;
    hmts::frame_limiter().reset();
    hmts::limit_frame_rate();
    // Only non-zero can be checked, because the shared limiter does not run on FakeClock.
    EXPECT_NE(hmts::frame_limiter().deadline(), 0);
    pc_fixed_60 = 0;
    hmts::limit_frame_rate();
    EXPECT_EQ(hmts::frame_limiter().deadline(), 0);
}

TEST(DefaultWindowSize, FitsTheDisplay) {
    struct Case {
        int mode_w, mode_h, usable_w, usable_h, w, h;
    };
    // The expected size keeps roughly the display mode's shape within 90% of the usable area. For
    // 1920 x 1040 usable that allows 1728 x 936, and 1600 x 900 fits. For 600 x 400 usable it
    // allows only 540 x 360, so the 640 x 480 minimum is used although it is larger than the area.
    const Case cases[] = {
        {1920, 1080, 1920, 1040, 1600, 900}, {2560, 1600, 2560, 1560, 2240, 1400}, {1280, 1024, 1280, 984, 1104, 880},
        {800, 600, 600, 400, 640, 480},      {1024, 768, 1024, 738, 800, 600},     {3840, 2160, 3840, 2100, 2560, 1440},
    };
    for (const auto& c : cases) {
        // No row expects 1280 x 960, so a call that leaves the array untouched fails.
        int size[2] = {1280, 960};
        hmts::video::fit_window_size(c.mode_w, c.mode_h, c.usable_w, c.usable_h, size);
        EXPECT_EQ(size[0], c.w) << c.mode_w << "x" << c.mode_h;
        EXPECT_EQ(size[1], c.h) << c.mode_w << "x" << c.mode_h;
        EXPECT_TRUE(size[0] <= c.usable_w * 0.9 || size[0] == 640);
    }
    // Through SDL's offscreen display: some size, at least the minimum.
    int size[2] = {0, 0};
    // A false result is accepted, so the test also passes where no display size can be had.
    if (hmts::video::default_window_size(size)) {
        EXPECT_GE(size[0], 640);
        EXPECT_GE(size[1], 480);
    }
    hmts::video::release_video();
}

// The frame hooks and the pre-launch loop against recording services.
class FrameHooks : public testing::Test {
protected:
    void SetUp() override {
        hmts::reset_globals();
        hmts::config::shutdown_settings();
        hmts::Services s = hmts::standin_services();
        s.poll_events = [this] {
            events.push_back(VantorEvent{}); // the end record
            // The hook reads the records through a bare pointer, so they are kept in current until
            // the next poll. Clearing events afterwards delivers each queued event once.
            current = events;
            events.clear();
            return current.data();
        };
        s.begin_frame = [this] {
            calls.push_back("layer begin");
            return accept_frames;
        };
        s.end_frame = [this] { calls.push_back("layer end"); };
        s.gx_framebuffer_size = [this](std::uint32_t* w, std::uint32_t* h) {
            *w = fb_w;
            *h = fb_h;
        };
        s.ui_handle_event = [this](const SDL_Event&) { calls.push_back("ui event"); };
        s.ui_update_host = [this] { calls.push_back("ui update"); };
        s.pointer_event = [this](const SDL_Event&) { calls.push_back("pointer event"); };
        s.pointer_reset = [this] { calls.push_back("pointer reset"); };
        s.pointer_begin_frame = [this](bool on) { calls.push_back(on ? "pointer on" : "pointer off"); };
        s.release_ports = [this] { calls.push_back("release ports"); };
        s.wait_for_event = [this](int ms) { calls.push_back("wait " + std::to_string(ms)); };
        s.gfxemu_reset_frame_counter = [this] { calls.push_back("gfxemu reset"); };
        s.loading_hide = [this] { calls.push_back("loading hide"); };
        s.gx_set_copy_clear = [this](std::uint32_t c, std::uint32_t d) {
            calls.push_back("clear " + std::to_string(c) + " " + std::to_string(d));
        };
        s.prelaunch_show = [this] { return show_prelaunch; };
        // Returned by reference, so a test can steer the loop by setting launch and can read the
        // quit flag the loop leaves behind.
        s.prelaunch_state = [this]() -> hmts::ui::PrelaunchState& { return state; };
        s.prelaunch_disc_dropped = [this](const std::string& path) { calls.push_back("dropped " + path); };
        hmts::install_services(std::move(s));
        hmts::frame_limiter().reset();
    }
    // The installed services capture this fixture, so they must be replaced before it is
    // destroyed.
    void TearDown() override { hmts::install_services(hmts::standin_services()); }

    void push_sdl_key(SDL_Keycode key, bool repeat) {
        VantorEvent e{};
        e.kind = VANTOR_EVENT_SDL;
        e.sdl.type = SDL_EVENT_KEY_DOWN;
        e.sdl.key.key = key;
        e.sdl.key.repeat = repeat;
        events.push_back(e);
    }
    void push(std::uint32_t kind) {
        VantorEvent e{};
        e.kind = kind;
        events.push_back(e);
    }

    std::vector<VantorEvent> events, current;
    std::vector<std::string> calls;
    bool accept_frames = true;
    bool show_prelaunch = true;
    std::uint32_t fb_w = 640, fb_h = 480;
    hmts::ui::PrelaunchState state;
};

TEST_F(FrameHooks, FrameCycleAndSpeedToggle) {
    pc_frame_limit = 0;
    hmts::frame_counters.triangles = 9;
    pc_speedhack_enabled = true;
    push_sdl_key(SDLK_F2, false);
    // If the repeat counted as a press, the mode would be back at its starting value and the check
    // for 1 would fail.
    push_sdl_key(SDLK_F2, true);
    ASSERT_TRUE(hmts::begin_frame());
    EXPECT_EQ(hmts::frame_counters.triangles, 0);
    EXPECT_EQ(pc_speed_mode, 1); // the repeat did not toggle back
    hmts::end_frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"ui event", "pointer event", "ui event", "pointer event", "layer begin",
                                               "pointer on", "ui update", "layer end", "gfxemu reset"}));
    calls.clear();
    hmts::end_frame(); // not begun: nothing at all
    EXPECT_TRUE(calls.empty());

    pc_speedhack_enabled = false;
    push_sdl_key(SDLK_F2, false);
    hmts::begin_frame();
    EXPECT_EQ(pc_speed_mode, 1);
}

// The loading look stays over frames that run no display lists (the engine's start-up frames clear
// the picture only); the first frame with display-list commands takes it away before the interface
// draws, so that frame shows the game.
TEST_F(FrameHooks, TheLoadingLookGoesWithTheFirstFrameOfDisplayLists) {
    pc_frame_limit = 0;
    ASSERT_TRUE(hmts::begin_frame());
    hmts::end_frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "loading hide"), 0);
    calls.clear();
    ASSERT_TRUE(hmts::begin_frame());
    // Set between begin and end, where a frame's display lists would run; end_frame decides from
    // this count whether to hide the loading look.
    hmts::frame_counters.commands = 12;
    hmts::end_frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"layer begin", "pointer on", "loading hide", "ui update", "layer end",
                                               "gfxemu reset"}));
}

TEST_F(FrameHooks, RefusedFrameWaitsInsteadOfSpinning) {
    accept_frames = false;
    EXPECT_FALSE(hmts::begin_frame());
    // The 10 ms wait keeps a caller that retries at once from using a whole processor while frames
    // are refused.
    EXPECT_EQ(calls, (std::vector<std::string>{"layer begin", "pointer off", "wait 10"}));
    EXPECT_FALSE(pc_frame_begun);
}

TEST_F(FrameHooks, ExitEventEndsTheLoop) {
    push(VANTOR_EVENT_PAUSED);
    push(VANTOR_EVENT_CONTROLLER_REMOVED);
    push(VANTOR_EVENT_EXIT);
    EXPECT_FALSE(hmts::begin_frame());
    EXPECT_EQ(pc_running, 0);
    // There is no "layer begin" here: after an exit event begin_frame returns before it asks for a
    // frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"pointer reset", "release ports"}));
}

TEST_F(FrameHooks, RenderSizeLoggedOncePerSize) {
    orv::test::LogCapture log;
    fb_w = 1280;
    fb_h = 720;
    hmts::begin_frame();
    hmts::begin_frame();
    fb_w = 0; // minimised: never stored
    hmts::begin_frame();
    EXPECT_EQ(pc_render_width, 1280);
    EXPECT_EQ(pc_render_height, 720);
    int lines = 0;
    // The factor is 4:3 divided by the picture's shape: (4/3) / (1280/720) = 0.75. Each exact
    // match adds 1, so a second line for the same size would give 2.
    for (const auto& t : log.texts()) lines += t == "Render size 1280x720 (aspect factor 0.7500)";
    EXPECT_EQ(lines, 1);
}

TEST_F(FrameHooks, PrelaunchLoop) {
    state.launch = true;
    EXPECT_TRUE(hmts::run_prelaunch());
    EXPECT_TRUE(calls.empty()); // already chosen: no frame

    state = {};
    pc_frame_limit = 0;
    push(VANTOR_EVENT_PAUSED);
    // Paused: events pumped, nothing drawn; then a close request ends the loop.
    hmts::Services& s = hmts::services();
    int passes = 0;
    // The old function is copied first and captured by value; calling s.poll_events from the
    // wrapper would call the wrapper itself without end.
    auto poll = s.poll_events;
    s.poll_events = [&, poll] {
        // The first pass delivers the pause and waits. The exit is queued before the second poll,
        // so that same pass delivers it.
        if (++passes == 2) push(VANTOR_EVENT_EXIT);
        return poll();
    };
    EXPECT_FALSE(hmts::run_prelaunch());
    EXPECT_EQ(calls, (std::vector<std::string>{"wait 10"}));
    EXPECT_TRUE(state.quit);

    // A file dropped on the window is handed to the screen, then to the interface like any event.
    state = {};
    calls.clear();
    // The wrapper stays installed; counting on from 10 keeps it from reaching 2 and queuing
    // another exit.
    passes = 10;
    VantorEvent drop{};
    drop.kind = VANTOR_EVENT_SDL;
    drop.sdl.type = SDL_EVENT_DROP_FILE;
    drop.sdl.drop.data = "/discs/dropped.rvz";
    events.push_back(drop);
    // This replacement records nothing, so "ui update" is absent from the list below. Setting
    // launch ends the loop after one frame.
    s.ui_update_host = [&] { state.launch = true; };
    EXPECT_TRUE(hmts::run_prelaunch());
    EXPECT_EQ(calls, (std::vector<std::string>{"dropped /discs/dropped.rvz", "ui event", "layer begin",
                                               "clear 255 16777215", "layer end"}));

    state = {};
    calls.clear();
    passes = 10;
    // Launch is set in the middle of the frame, yet "layer end" must still follow: the loop
    // finishes a frame it has begun before returning.
    s.ui_update_host = [&] {
        calls.push_back("ui update");
        state.launch = true;
    };
    EXPECT_TRUE(hmts::run_prelaunch());
    EXPECT_EQ(calls, (std::vector<std::string>{"layer begin", "clear 255 16777215", "ui update", "layer end"}));
}

// A quit signal (the desktop's SIGTERM) clears the run flag at once, so the game's frame loop and
// the pre-launch loop both end in their normal order, without waiting for an event.
TEST_F(FrameHooks, AQuitSignalEndsTheRun) {
    hmts::install_quit_signals();
    ASSERT_EQ(pc_running, 1);
    // raise returns only after the handler has run, so the flag can be checked on the next line
    // without waiting.
    std::raise(SIGTERM);
    EXPECT_EQ(pc_running, 0);
    EXPECT_TRUE(hmts::quit_signal_received());
    EXPECT_FALSE(hmts::run_prelaunch());
    EXPECT_TRUE(state.quit);
    EXPECT_TRUE(calls.empty()) << "no frame after the signal";
    // Put back so that later code in this process does not find the run already ended.
    pc_running = 1;
}

TEST_F(FrameHooks, PrelaunchUnavailableSaysSo) {
    show_prelaunch = false;
    orv::test::LogCapture log;
    EXPECT_FALSE(hmts::run_prelaunch());
    EXPECT_TRUE(log.contains("no pre-launch screen"));
}

TEST(DiscStatus, LogLineAndResultCodes) {
    orv::test::LogCapture log;
    hmts::disc::log_status("", hmts::DiscVerificationState::unknown);
    hmts::disc::log_status("/d/game.rvz", hmts::DiscVerificationState::success);
    hmts::disc::log_status("x", hmts::DiscVerificationState::hash_mismatch);
    EXPECT_TRUE(log.contains("Disc verification status: unknown (path: <none>)"));
    EXPECT_TRUE(log.contains("Disc verification status: verified (path: /d/game.rvz)"));
    EXPECT_TRUE(log.contains("Disc verification status: hash mismatch (path: x)"));
    EXPECT_EQ(hmts::disc::map_status(nimbrel::disc::VerifyStatus::ok), hmts::disc::kVerified);
    EXPECT_EQ(hmts::disc::map_status(nimbrel::disc::VerifyStatus::hash_mismatch), hmts::disc::kHashMismatch);
    EXPECT_EQ(hmts::disc::map_status(nimbrel::disc::VerifyStatus::internal_error), 0);
    hmts::disc::DiscDetails details;
    EXPECT_EQ(hmts::disc::verify("/nonexistent/disc.iso", details), hmts::disc::kIoError);
    nimbrel::disc::VerifyProgress progress;
    // Cancelling is requested before the start. The same missing path that gave kIoError above
    // must now give kCanceled, so the request takes precedence over the failed open.
    progress.cancel_requested = true;
    EXPECT_EQ(hmts::disc::verify_with_progress("/nonexistent/disc.iso", progress, details), hmts::disc::kCanceled);
}

} // namespace
