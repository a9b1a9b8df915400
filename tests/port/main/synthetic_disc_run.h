// What the whole-program tests share: the synthetic game disc written for a run of the program
// with its asset rows and a data folder whose settings pick the Null renderer, running the program
// on it with a pad script, and reading the run's output.
#pragma once

#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"
#include "support/test_paths.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orv::test {

struct SyntheticDiscRun {
    std::filesystem::path disc;
    std::string accepted; // the ORVELAN_ACCEPTED_DISC value that accepts it
};

// Writes disc.iso, rows.txt and data/config.json into `home`.
inline SyntheticDiscRun write_synthetic_disc_run(const std::filesystem::path& home) {
    namespace fx = orv::fixtures;
    const fx::Bytes image = fx::build_disc_image(fx::game_disc());
    SyntheticDiscRun run{home / "disc.iso", {}};
    std::ofstream(run.disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(home / "rows.txt") << fx::game_asset_rows();
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char accepted[64];
    std::snprintf(accepted, sizeof accepted, "QHWE01:0:0:%016llx%016llx",
                  static_cast<unsigned long long>(digest.high64), static_cast<unsigned long long>(digest.low64));
    run.accepted = accepted;
    return run;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The "[PC] scene N starts: ..." lines of a run, in order (each from N on).
inline std::vector<std::string> scene_starts(const std::string& out) {
    std::vector<std::string> scenes;
    const std::string marker = "[PC] scene ";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
        scenes.push_back(out.substr(at + marker.size(), out.find('\n', at) - at - marker.size()));
    return scenes;
}

// A pad script up to and with its line `line`; empty when it has no such line.
inline std::string script_up_to(const std::string& script, const std::string& line) {
    const size_t at = script.find(line + "\n");
    return at == std::string::npos ? std::string{} : script.substr(0, at + line.size() + 1);
}

#ifdef ORVELAN_BINARY
// The program on the synthetic disc with the synthetic world and a pad script from `home`, until
// the script quits (or ten minutes pass on a slow, loaded machine, when it is killed): whether it
// ended, its status and its output. `pacing`: the frame options, by default uncapped frames of a
// fixed step.
struct ProgramRun {
    bool ended = false;
    int status = 0;
    std::string out;
};
inline ProgramRun run_program(const TempDir& home, const SyntheticDiscRun& run, const std::string& options = "",
                              const std::string& pacing = "--framelimit 0 --fixed-step") {
    const std::string out_file = (home / "out.txt").string();
    const std::string program =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' XDG_DATA_HOME='" +
        (home / "xdg").string() + "' ORVELAN_ACCEPTED_DISC=" + run.accepted + " ORVELAN_ASSET_ROWS='" +
        (home / "rows.txt").string() + "' ORVELAN_GAME_DATA='" + (home / "game_data.txt").string() +
        "' ORVELAN_PAD_SCRIPT='" + (home / "pad.txt").string() + "'" +
        " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy stdbuf -oL -eL '" ORVELAN_BINARY "' --user-dir '" +
        (home / "data").string() + "' --log-dir '" + (home / "logs").string() + "' --time 10:00 --date 6/10/2003 " +
        pacing + " " + options + " '" + run.disc.string() + "' >'" + out_file + "' 2>&1";
    ProgramRun r;
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
         std::chrono::steady_clock::now() < until;) {
        if (waitpid(pid, &r.status, WNOHANG) == pid) {
            r.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!r.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &r.status, 0);
    }
    r.out = read_file(out_file);
    return r;
}
#endif

} // namespace orv::test
