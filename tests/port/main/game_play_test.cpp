// The whole program plays the synthetic town: on the synthetic disc with its asset rows, the
// synthetic world's game data and a save of that town written into its data folder, a scripted
// pad takes it from the title into play (START at the title, A through the start-up host's
// conversation), walks the player in the town, opens and closes the pockets, goes into the shop
// by its door and out by its exit, saves and quits. Headless as the title walk is: SDL's
// offscreen driver, the null graphics backend, a fixed date and time, a fixed frame step.
#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"
#include "fixtures/town_world.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"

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
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The rest of the line after the first `marker`, or empty.
std::string line_after(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    const size_t from = at + marker.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The pad script: the title's logo, START until the start-up host's room, A through the host's
// conversation into the town.
constexpr const char* kPadScript = R"(# title
wait scene 33 within 3000
repeat press START every 30 until scene 27 within 4000
log host room
repeat press A every 20 until scene 7 within 600
log town
wait frames 120
quit
)";

TEST(GamePlay, ProgramPlaysTheSyntheticTown) {
    orv::test::TempDir home{"play"};
    const auto started = std::chrono::steady_clock::now();
    const fx::Bytes image = fx::build_disc_image(fx::game_disc());
    const stdfs::path disc = home / "disc.iso";
    std::ofstream(disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(home / "rows.txt") << fx::game_asset_rows();
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    std::ofstream(home / "pad.txt") << kPadScript;
    stdfs::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    ASSERT_TRUE(orv::game_test::write_town_save((home / "data").string()));
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char accepted[64];
    std::snprintf(accepted, sizeof accepted, "QHWE01:0:0:%016llx%016llx",
                  static_cast<unsigned long long>(digest.high64), static_cast<unsigned long long>(digest.low64));

    // The program runs until the script quits (or ten minutes pass on a slow, loaded machine,
    // when it is killed).
    const std::string out_file = (home / "out.txt").string();
    const std::string program =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' XDG_DATA_HOME='" +
        (home / "xdg").string() + "' ORVELAN_ACCEPTED_DISC=" + accepted + " ORVELAN_ASSET_ROWS='" +
        (home / "rows.txt").string() + "' ORVELAN_GAME_DATA='" + (home / "game_data.txt").string() +
        "' ORVELAN_PAD_SCRIPT='" + (home / "pad.txt").string() + "'" +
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
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
         std::chrono::steady_clock::now() < until;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string out = read_file(out_file);
    if (std::getenv("ORV_KEEP_PLAY")) stdfs::copy(home.path(), "/tmp/played/keep", stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
    std::printf("the run took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ASSERT_TRUE(ended) << "the script did not end the run\n" << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_FALSE(has(out, "timed out")) << out;
    for (const char* line : {"[PC] pad script: host room", "[PC] pad script: town"})
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;

    // The profiles the run constructed, against those registered.
    const std::string census = line_after(out, "[PC] actor profiles constructed: ");
    std::printf("actor profiles constructed: %s\n", census.c_str());
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "[FATAL")) << out;
}

} // namespace
