// The whole program on a synthetic disc: on the test X server (the null graphics backend; the
// interface needs a window surface, which SDL's offscreen driver does not give it), a fixed clock from --time and --date, the synthetic disc accepted for the run, and
// stopped by an interrupt after a few seconds. It must load the assets, boot the game, walk its
// states in order up to play and end cleanly with no error logged.
#include "fixtures/disc_builder.h"
#include "fixtures/szs_encoders.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

TEST(GameWalk, ProgramRunsTheGameOnASyntheticDiscAndStopsCleanly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test X server";
    orv::test::TempDir home{"walk"};
    fx::DiscSpec spec = fx::edge_case_disc();
    for (fx::DiscFile& file : spec.files) {
        if (file.path == "/COPYDATE") file.data = fx::Bytes{'2', '0', '0', '3', '/', '1', '2', '/', '2', '4'};
        if (file.path == "/static.str") file.data = fx::Bytes(64, 0);
    }
    spec.files.push_back({"/brakona.rel.szs", fx::yaz0_encode(fx::compressible_bytes(3, 0x4000)), 0x220000});
    const fx::Bytes image = fx::build_disc_image(spec);
    const stdfs::path disc = home / "disc.iso";
    std::ofstream(disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    stdfs::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char accepted[64];
    std::snprintf(accepted, sizeof accepted, "QHWE01:0:0:%016llx%016llx",
                  static_cast<unsigned long long>(digest.high64), static_cast<unsigned long long>(digest.low64));

    // The program runs in the background (its output line-buffered) until play has started, or two
    // minutes pass on a slow machine, plays one more second and is asked to end as the desktop
    // would (SIGTERM; a script's background job ignores SIGINT). The shell answers the program's
    // own exit code (137 if it had to be killed).
    const std::string out_file = (home / "out.txt").string();
    const std::string program =
        "env HOME='" + home.path().string() + "' XDG_DATA_HOME='" + (home / "xdg").string() +
        "' ORVELAN_ACCEPTED_DISC=" + accepted +
        " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy stdbuf -oL -eL '" ORVELAN_BINARY "' --user-dir '" +
        (home / "data").string() + "' --log-dir '" + (home / "logs").string() +
        "' --time 7:00 --date 12/24/2003 --framelimit 60 '" + disc.string() + "' >'" + out_file + "' 2>&1";
    const std::string script =
        program + " & pid=$!; for i in $(seq 1200); do grep -q 'game state 2 starts' '" + out_file +
        "' && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; sleep 1; "
        "kill -TERM $pid 2>/dev/null; for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; "
        "sleep 0.1; done; kill -KILL $pid 2>/dev/null; wait $pid";
    const stdfs::path script_file = home / "run.sh";
    std::ofstream(script_file) << script << "\n";
    const int status = std::system(("bash '" + script_file.string() + "'").c_str());
    const std::string out = read_file(home / "out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    for (const char* line :
         {"Asset pass done", "[PC] boot: calling sound_initial", "[PC] entry() called",
          "[PC] mainproc: calling graph_proc directly (single-threaded)...", "[PC] mainproc: graph_proc returned"})
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    // The states in the order they start: boot, initial, title, then play.
    std::vector<std::string> states;
    const std::string marker = "[PC] game state ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
        states.push_back(out.substr(at + marker.size(), out.find(' ', at + marker.size()) - at - marker.size()));
    EXPECT_EQ(states, (std::vector<std::string>{"0", "3", "5", "2"})) << out;
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
}

} // namespace
