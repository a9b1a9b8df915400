// Closing the window on the pre-launch screen while a disc verification reads: start-up
// cancels and joins the job before the interface host, the layer, the settings and the log shut
// down. An interface host that cannot start still ends the run through the layer's shutdown,
// the final settings save and the log's shutdown. The runs are child processes (start-up owns
// process-wide state: logging, settings).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "framework/common/file_text.h"
#include "framework/log/log.h"
#include "port/config/settings.h"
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

// The host fails after the player's settings changed during the run.
[[noreturn]] void fail_the_host(const std::filesystem::path& dir) {
    hmts::Services s = hmts::standin_services();
    s.audio_set_master_volume = [](int) {};
    s.ui_init_host = [](std::string& why) {
        hmts::config::settings().backend.discPath.set("/images/changed-this-run.iso");
        why = "no device for the menu";
        return false;
    };
    // Logged twice, the second held back as a repeat: only the log's shutdown tells it.
    s.layer_shut_down = [] {
        for (int i = 0; i < 2; ++i) nimbrel::log::log_limited("test", nimbrel::log::Level::warning, "layer shut down");
    };
    hmts::install_services(std::move(s));
    orv::test::exit_with_port_main(dir);
}

TEST(Shutdown, AHostThatCannotStartEndsTheRunThroughTheFinalSteps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this body again: it takes the parent's folder, where the
    // parent finds the files it leaves.
    constexpr const char* kFolderVariable = "ORV_HOST_FAILS_FOLDER";
    std::optional<orv::test::TempDir> own;
    std::filesystem::path folder;
    if (const char* parent = std::getenv(kFolderVariable)) {
        folder = parent;
    } else {
        folder = own.emplace("host-fails").path();
        setenv(kFolderVariable, folder.c_str(), 1);
    }
    EXPECT_EXIT(fail_the_host(folder), ::testing::ExitedWithCode(1),
                "ERROR \\| hmts::ui\\] Could not initialize the Vantor host menu: no device for the menu.*"
                "WARNING \\| test\\] layer shut down");
    // The final settings save ran: the change made during the run is in the file.
    unsetenv(kFolderVariable);
    const std::string saved = orv::test::read_text(folder / "data" / hmts::config::kConfigFileName);
    EXPECT_NE(saved.find("/images/changed-this-run.iso"), std::string::npos) << saved;
    // The log shut down after the layer: the repeat it held back reached the file.
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "logs"))
        log += orv::test::read_text(entry.path());
    EXPECT_NE(log.find("layer shut down [repeated 1 more time"), std::string::npos) << log;
}

} // namespace
