// Closing the window on the pre-launch screen while a disc verification reads: start-up
// cancels and joins the job before the interface host, the layer, the settings and the log shut
// down. The run is a child process (start-up owns process-wide state: logging, settings).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "port/core/services.h"
#include "support/port_main_child.h"
#include "port/prelaunch/verification.h"
#include "support/test_paths.h"

namespace {

std::atomic<bool> g_host_down{false};

[[noreturn]] void close_window_during_verification(const orv::test::TempDir& dir) {
    static hmts::ui::PrelaunchState state;
    static std::atomic<bool> reading{false};
    hmts::ui::set_verify_function(
        [](const std::string&, nimbrel::disc::VerifyProgress& progress, hmts::disc::DiscIdentity&) {
            reading = true;
            while (!progress.cancel_requested.load()) std::this_thread::yield();
            std::fputs(g_host_down ? "cancelled after the host shut down\n" : "cancelled first\n", stderr);
            return hmts::disc::kCanceled;
        });
    hmts::Services s = hmts::standin_services();
    s.prelaunch_state = []() -> hmts::ui::PrelaunchState& { return state; };
    s.prelaunch_show = [] {
        hmts::ui::start_verification("/images/slow.iso");
        while (!reading) std::this_thread::yield();
        return true;
    };
    s.prelaunch_stop = [] { hmts::ui::stop_verification(); };
    s.poll_events = [] {
        static const VantorEvent events[] = {{VANTOR_EVENT_EXIT}, {}};
        return events;
    };
    s.audio_set_master_volume = [](int) {};
    s.ui_init_host = [](std::string&) { return true; };
    s.ui_shutdown_host = [] {
        g_host_down = true;
        std::fputs("host shut down\n", stderr);
    };
    hmts::install_services(std::move(s));
    orv::test::exit_with_port_main(dir.path());
}

TEST(Shutdown, ARunningVerificationIsJoinedBeforeAnythingShutsDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    orv::test::TempDir dir("shutdown");
    EXPECT_EXIT(close_window_during_verification(dir), ::testing::ExitedWithCode(0), "cancelled first.*host shut down");
}

} // namespace
