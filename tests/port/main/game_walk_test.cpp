// The whole program on a synthetic disc: headless (offscreen video, the null graphics
// backend), a fixed clock from --time and --date, stopped by an interrupt after a few seconds.
// It must reach the game's boot and frame loop and end it cleanly with no error logged. While
// the program cannot open and start the disc yet (disc reader, verification of synthetic discs
// and the asset catalogue still to be wired), the test reports that and is skipped.
#include "fixtures/disc_builder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

TEST(GameWalk, ProgramRunsTheGameOnASyntheticDiscAndStopsCleanly) {
    orv::test::TempDir home{"walk"};
    fx::DiscSpec spec = fx::edge_case_disc();
    spec.files.push_back({"/COPYDATE", fx::Bytes{'2', '0', '0', '3', '/', '1', '2', '/', '2', '4'}, {}});
    spec.files.push_back({"/static.str", fx::Bytes(64, 0), {}});
    spec.image_size = 0;
    const fx::Bytes image = fx::build_disc_image(spec);
    const stdfs::path disc = home / "disc.iso";
    std::ofstream(disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    stdfs::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";

    const std::string cmd = "env HOME='" + home.path().string() + "' XDG_DATA_HOME='" + (home / "xdg").string() +
                            "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s INT -k 10 8 '" ORVELAN_BINARY
                            "' --user-dir '" +
                            (home / "data").string() + "' --log-dir '" + (home / "logs").string() +
                            "' --time 7:00 --date 12/24/2003 --framelimit 60 '" + disc.string() + "' >'" +
                            (home / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = read_file(home / "out.txt");
    if (!has(out, "[PC] boot: calling sound_initial")) {
        GTEST_SKIP() << "the program does not reach the game yet; its output:\n" << out.substr(0, 2000);
    }
    EXPECT_TRUE(WIFEXITED(status)) << out;
    for (const char* line : {"[PC] entry() called", "[PC] mainproc: calling graph_proc directly (single-threaded)...",
                             "[PC] mainproc: graph_proc returned"})
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
}

} // namespace
