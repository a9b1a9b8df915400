// SDL's video subsystem over start-up: the default-size query starts it, and the window layer,
// starting next, finds it running, so the display connection is opened once; after the layer shut
// down nothing holds it. The run is a child process (start-up owns process-wide state).
#include <gtest/gtest.h>

#include <SDL3/SDL_init.h>

#include <cstdio>
#include <cstdlib>

#include "port/core/services.h"
#include "support/port_main_child.h"
#include "support/test_paths.h"

namespace {

const char* video_state() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 ? "running" : "stopped"; }

[[noreturn]] void start_up_watching_video(const orv::test::TempDir& dir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    hmts::Services s = hmts::standin_services();
    // The window layer's own start and stop of the subsystem.
    s.layer_start_up = [](const VantorConfig&) {
        std::fprintf(stderr, "video %s when the layer starts\n", video_state());
        if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) std::fprintf(stderr, "the layer could not start video\n");
    };
    s.layer_shut_down = [] {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::fprintf(stderr, "video %s after the layer shut down\n", video_state());
    };
    s.ui_init_host = [](std::string&) {
        std::fprintf(stderr, "video %s while the host starts\n", video_state());
        return true;
    };
    s.ui_shutdown_host = [] {};
    s.audio_set_master_volume = [](int) {};
    hmts::install_services(std::move(s));
    orv::test::exit_with_port_main(dir.path());
}

TEST(StartUpVideo, TheWindowLayerTakesOverTheVideoTheSizeQueryStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    orv::test::TempDir dir("start-up-video");
    EXPECT_EXIT(start_up_watching_video(dir), ::testing::ExitedWithCode(0),
                "Default window size [0-9]+x[0-9]+ chosen for this display.*"
                "video running when the layer starts.*"
                "video running while the host starts.*"
                "video stopped after the layer shut down");
}

} // namespace
