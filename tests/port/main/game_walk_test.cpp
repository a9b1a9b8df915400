// The whole program on a synthetic disc: without a window system (SDL's offscreen driver and the
// null graphics backend, so it needs no X server), a fixed date
// and time from --time and --date, the frame clock stepping exactly 1/60 s per frame
// (--fixed-step, uncapped), pads without input, and the synthetic disc accepted for the run. It
// must load the assets, boot the game and walk boot, initial, title and the title demo, then
// title and demo in turn through demos 1 to 5 and 1 again, and end cleanly on an interrupt with
// no error logged but the one that names the demo's scene missing from the (empty) game data.
#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::read_file;

TEST(GameWalk, ProgramCyclesTitleAndDemosOnASyntheticDiscAndStopsCleanly) {
    orv::test::TempDir home{"walk"};
    const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
    const stdfs::path disc = run.disc;

    // The program runs (its output line-buffered) until the sixth demo has started (14 states),
    // or eight minutes pass on a slow, loaded machine, and is asked to end as the desktop would
    // (SIGTERM), with half a minute to do so before it is killed. The test reads only what the
    // output gained since the last look, ten times a second, and starts no process to do so.
    const std::string out_file = (home / "out.txt").string();
    const std::string program =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' XDG_DATA_HOME='" +
        (home / "xdg").string() + "' ORVELAN_ACCEPTED_DISC=" + run.accepted + " ORVELAN_ASSET_ROWS='" +
        (home / "rows.txt").string() + "'" +
        " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy stdbuf -oL -eL '" ORVELAN_BINARY "' --user-dir '" +
        (home / "data").string() + "' --log-dir '" + (home / "logs").string() +
        "' --time 7:00 --date 12/24/2003 --framelimit 0 --fixed-step '" + disc.string() + "' >'" + out_file + "' 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto wait_for_end = [&](std::chrono::steady_clock::duration limit, const auto& done) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) return ended = true;
            if (done()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    std::ifstream log_in;
    std::string tail; // the last line's unfinished part
    int states_seen = 0;
    const auto sixth_demo_started = [&] {
        if (!log_in.is_open()) log_in.open(out_file, std::ios::binary);
        if (!log_in.is_open()) return false;
        log_in.clear();
        std::string line;
        while (std::getline(log_in, line)) {
            if (log_in.eof()) { // no newline yet: read it again once complete
                tail += line;
                break;
            }
            line = tail + line;
            tail.clear();
            if (has(line, "game state")) ++states_seen;
        }
        return states_seen >= 14;
    };
    wait_for_end(std::chrono::minutes(8), sixth_demo_started);
    // SIGTERM ends the game at the end of its frame (a frame of the sanitized build on a loaded
    // machine takes up to a second or so), then the program in its normal shut-down order.
    std::chrono::steady_clock::duration game_stopped = std::chrono::hours(1), exited = std::chrono::hours(1);
    if (!ended) {
        kill(pid, SIGTERM);
        const auto asked = std::chrono::steady_clock::now();
        std::string seen; // the output since the signal
        const auto game_returned = [&] {
            std::string line;
            log_in.clear();
            while (std::getline(log_in, line)) seen += line + '\n';
            // The boot's closing report follows the end of the frame loop at once.
            if (game_stopped == std::chrono::hours(1) && has(seen, "「Hollowmere」ブートローダー終了"))
                game_stopped = std::chrono::steady_clock::now() - asked;
            return false;
        };
        if (!wait_for_end(std::chrono::seconds(30), game_returned)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else {
            exited = std::chrono::steady_clock::now() - asked;
            game_returned();
        }
    }
    EXPECT_LT(game_stopped, std::chrono::seconds(3)) << "from SIGTERM to the end of the game's frame loop";
    // The shut-down that follows (device, caches, settings) takes seconds in the sanitized builds.
    EXPECT_LT(exited, std::chrono::seconds(10)) << "from SIGTERM to the end of the program";
    const std::string out = read_file(home / "out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_TRUE(has(out, "Asset pass done")) << out;
    // At the default log level the start-up's step-by-step progress lines (debug records) stay
    // out of the user's log; a mount that fails is still told.
    for (const char* line : {"[PC] boot: calling sound_initial", "[PC] entry() called", "[PC] entry: calling mainproc",
                             "[PC] mainproc: ", "[PC] RARC info: ", "mounted successfully!"})
        EXPECT_FALSE(has(out, line)) << line << "\n" << out;
    EXPECT_FALSE(has(out, "mount FAILED")) << out;
    // The states in the order they start: boot, initial, title and play (the demo), then title
    // and play in turn; the demos 1 to 5, then 1 again.
    const auto numbers_after = [&](const std::string& marker) {
        std::vector<std::string> found;
        for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
            const size_t from = at + marker.size();
            found.push_back(out.substr(from, out.find_first_not_of("0123456789", from) - from));
        }
        return found;
    };
    const std::vector<std::string> states = numbers_after("[PC] game state ");
    std::vector<std::string> expected{"0", "3"};
    for (int i = 0; i < 6; i++) expected.insert(expected.end(), {"5", "2"});
    ASSERT_GE(states.size(), expected.size()) << out;
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + static_cast<long>(expected.size())), expected)
        << out;
    const std::vector<std::string> demos = numbers_after("[PC] title demo ");
    ASSERT_GE(demos.size(), 6u) << out;
    EXPECT_EQ(std::vector<std::string>(demos.begin(), demos.begin() + 6),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "1"}))
        << out;
    EXPECT_FALSE(has(out, "tovarin.arc mount failed")) << out;
    // The rows and the fixed loaders found every asset in the disc's images.
    EXPECT_TRUE(has(out, "Asset pass done: 14 rows, 0 missing")) << out;
    EXPECT_FALSE(has(out, "ASSET MISSING")) << out;
    // Without a game data file (the one in the resource folder ships empty) the title demo's town,
    // scene 33, is not there: that is said once, as an error naming the scene, though six demos
    // play it; nothing else is an error.
    const std::string missing = "[ERROR | game] The game data holds no scene 33";
    const size_t first_error = out.find("[ERROR");
    EXPECT_EQ(first_error, out.find(missing)) << out;
    EXPECT_NE(first_error, std::string::npos) << out;
    if (first_error != std::string::npos) EXPECT_EQ(out.find("[ERROR", first_error + 1), std::string::npos) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
}

} // namespace
