// The port's start-up with the real disc module and the real asset pass: a synthetic disc
// with both program images reaches the game's boot (a stand-in); one without them ends with
// exit code 1 and the start-up's log line. Each run is a child process (the start-up owns
// process-wide state: logging, settings, the disc).
#include "assets/asset_pass.h"
#include "assets_test_support.h"
#include "console/dvd/dvd.h"
#include "fixtures/szs_encoders.h"
#include "port/core/services.h"
#include "support/port_main_child.h"

#include <cstdio>
#include <cstdlib>

namespace orv::test::assets {
namespace {

class AssetsStartup : public AssetsTest {
protected:
    // Starts the port on the disc at `disc` as the remembered, verified disc (a synthetic
    // disc cannot carry the genuine digest) and exits with its result.
    [[noreturn]] void start_port(const std::string& disc) {
        std::filesystem::create_directories(dir / "data");
        write_text(dir / "data/config.json", R"({"$version": 2, "backend.skipPrelaunch": true})");
        static hmts::ui::PrelaunchState state;
        state.disc_path = disc;
        state.ready = true;
        hmts::Services s = hmts::standin_services();
        s.prelaunch_state = []() -> hmts::ui::PrelaunchState& { return state; };
        s.dvd_open_disc = [](const std::string& path) { return vantor_dvd_open_disc(path.c_str()); };
        s.dvd_close_disc = [] { vantor_dvd_close_disc(); };
        s.assets_load_all = [] {
            assets_set_rows_path((source_dir() / "res/assets/asset_rows.txt").string().c_str());
            return assets_load_all();
        };
        s.audio_set_master_volume = [](int) {};
        s.audio_output_shutdown = [] {};
        s.audio_queue_shutdown = [] {};
        s.main2 = [] {};
        // No interface in this test: the host's calls answer as a started host with nothing shown.
        s.ui_init_host = [](std::string&) { return true; };
        s.ui_shutdown_host = [] {};
        s.ui_handle_event = [](const SDL_Event&) {};
        s.ui_update_host = [] {};
        s.boot_main = [](int, char**) {
            std::fputs("game boot reached\n", stderr);
            return 0;
        };
        hmts::install_services(std::move(s));
        orv::test::exit_with_port_main(dir.path());
    }
};

TEST_F(AssetsStartup, SyntheticDiscReachesTheBoot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto disc = dir / "game.iso";
    write_file(disc, disc_with(dol_image(4096), orv::fixtures::yaz0_encode(rel_image(100000))));
    EXPECT_EXIT(start_port(disc.string()), ::testing::ExitedWithCode(0),
                "Asset pass done: 0 rows, 0 missing.*game boot reached");
}

TEST_F(AssetsStartup, NoProgramImagesExitsWithItsLogLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto disc = dir / "game.iso";
    write_file(disc, disc_with(dol_image(4096), std::nullopt));
    EXPECT_EXIT(start_port(disc.string()), ::testing::ExitedWithCode(1),
                "No ROM data found \\(no disc image, no pre-extracted DOL/REL\\).*"
                "Could not load game assets from: .*game\\.iso");
}

} // namespace
} // namespace orv::test::assets
