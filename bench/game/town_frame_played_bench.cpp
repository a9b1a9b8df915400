// The town frame of the program itself, printed as the harness town's frame benchmark
// (game_town_frame_bench) prints its own, with the floor beside it.
//
// The program (its service table and main, as the shipped program has them) runs in a child
// process (this benchmark started again with --child=played) on the synthetic game disc with its
// asset rows, the synthetic world's game data and a save of that town, headless (SDL's offscreen
// driver, the Null backend, a fixed frame step, no frame limit). A pad script takes it from the
// title into the town and walks the player there; once the town has run kPlayedWarmFrames
// frames, kPlayedFrames frames are measured, then kPlayedSplitFrames more split the allocations, and
// the child quits. The program is not changed: the child wraps its engine frame begin and end
// and its layer frame end, and waits there for the render worker, so that each frame's work is
// done within the frame it is counted in (the program overlaps it with the next frame). The
// program's GX FIFO is decoded on its own thread, as in the shipped program.
//
// A frame runs from the end of the engine's frame end to the next one: the game (the graph's
// frame, the game state's move and draw, up to the engine's frame begin), the port's frame begin
// (events, the pad script, the layer's frame begin), the interpreter (display lists to GX
// commands), the port's frame end with the layer's frame end inside it (the FIFO drained, the
// interface drawn, the frame encoded for WebGPU, submitted and presented by the render worker),
// and the rest of the engine's frame end. Beside the wall-clock stages, the CPU time of the whole
// process (every thread) and of the main thread per frame.
//
// ORV_TOWN_ALLOC_TRACE=N prints the call stacks of the first N heap allocations after the warm-up
// to the benchmark's error output, each town frame's end marked; with ORV_TOWN_ALLOC_TRACE_OWN=1
// only those of the program's own code (no frame inside WebGPU), through the split frames too.

#include <benchmark/benchmark.h>

#include "support/frame_figures.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"

#include "console/gfx/layer_hooks.h"
#include "fixtures/disc_builder.h"
#include "fixtures/game_disc.h"
#include "fixtures/town_world.h"
#include "game/game.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_player.h"
#include "port/core/services.h"
#include "port/main/real_services.h"
#include "port/main/startup.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace orv::bench::frame_allocations;
using namespace orv::bench::frame_figures;

constexpr int kPlayedWarmFrames = 120;
constexpr int kPlayedFrames = 600;
constexpr int kPlayedSplitFrames = 120;
constexpr int kTownScene = 7;
constexpr char kPlayedMark[] = "@played-town ";

// From the title into the town (as the whole-program play test goes), then walks between two
// places below the house with stops, and back and forth at a run.
constexpr const char* kPlayedScript = R"(wait scene 33 within 3000
repeat press START every 30 until scene 27 within 4000
repeat press A every 20 until scene 7 within 3000
wait frames 60
stick -100 0 30
walk to 1700 1600 within 900
wait frames 60
walk to 2100 1600 within 900
wait frames 60
walk to 1700 1600 within 900
wait frames 60
walk to 2100 1600 within 900
wait frames 60
walk to 1700 1600 within 900
wait frames 60
walk to 2100 1600 within 900
wait frames 60
walk to 1700 1600 within 900
wait frames 60
walk to 2100 1600 within 900
)";

namespace played {

enum PlayedStamp { kFrameStart, kBeginEntry, kBegun, kEndEntry, kLayerEndEntry, kLayerEnded, kEnded, kPlayedStamps };

struct Frame {
    clock_type::time_point at[kPlayedStamps];
    long allocations_at_start = 0;
    timespec process_cpu{}, thread_cpu{};
};
Frame g_at;
void (*g_engine_begin)() = nullptr;
void (*g_engine_end)() = nullptr;
long g_town_frames = 0, g_frames = 0, g_split_frames = 0, g_split_start = 0, g_webgpu_start = 0;
bool g_classified = false, g_quit = false;
Series g_game{"game logic"}, g_port{"port and interface"}, g_interp{"interpreter"}, g_encode{"GX to WebGPU"},
    g_total{"whole frame"}, g_process_cpu{"process CPU"}, g_main_cpu{"main thread CPU"}, g_allocs{"heap allocations"};
double g_walked = 0, g_split_webgpu = -1, g_split_own = 0;
int g_actors = 0;
Vec3f g_was{};

double ms_between(PlayedStamp from, PlayedStamp to) {
    return std::chrono::duration<double, std::milli>(g_at.at[to] - g_at.at[from]).count();
}
double cpu_ms(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

bool in_town() {
    return game_current_row == 2 && play_running != nullptr && play_running->scene == kTownScene &&
           player_lib_get_actor(play_running) != nullptr;
}

// At each engine frame's end: the frame is recorded (in the town, past the warm-up), the next one
// starts.
void frame_ended() {
    g_at.at[kEnded] = clock_type::now();
    const long allocations = g_mallocs.load();
    timespec process{}, thread{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    if (in_town() && !g_quit) {
        ++g_town_frames;
        const Actor* player = player_lib_get_actor(play_running);
        if (g_town_frames > kPlayedWarmFrames && g_frames < kPlayedFrames) {
            ++g_frames;
            g_game.values.push_back(ms_between(kFrameStart, kBeginEntry));
            g_interp.values.push_back(ms_between(kBegun, kEndEntry));
            g_encode.values.push_back(ms_between(kLayerEndEntry, kLayerEnded));
            g_port.values.push_back(ms_between(kBeginEntry, kBegun) + ms_between(kEndEntry, kLayerEndEntry) +
                                    ms_between(kLayerEnded, kEnded));
            g_total.values.push_back(ms_between(kFrameStart, kEnded));
            g_process_cpu.values.push_back(cpu_ms(g_at.process_cpu, process));
            g_main_cpu.values.push_back(cpu_ms(g_at.thread_cpu, thread));
            g_allocs.values.push_back(static_cast<double>(allocations - g_at.allocations_at_start));
            g_walked += std::hypot(player->world.pos.x - g_was.x, player->world.pos.z - g_was.z);
            g_actors = play_running->actors.total;
            if (g_frames == kPlayedFrames) {
                g_tracing = g_trace_own_only.load();
                prepare_classifying();
                g_split_start = g_mallocs.load();
                g_webgpu_start = g_webgpu_mallocs.load();
                g_classifying = true;
            }
        } else if (g_frames == kPlayedFrames && !g_classified && ++g_split_frames == kPlayedSplitFrames) {
            g_classifying = false;
            g_tracing = false;
            g_classified = true;
            const double all = static_cast<double>(g_mallocs.load() - g_split_start) / kPlayedSplitFrames;
            const double webgpu = static_cast<double>(g_webgpu_mallocs.load() - g_webgpu_start) / kPlayedSplitFrames;
            g_split_webgpu = webgpu;
            g_split_own = all - webgpu;
            g_quit = true;
            hmts::services().request_quit();
        }
        trace_mark("end of town frame", g_town_frames);
        if (g_town_frames == kPlayedWarmFrames) {
            if (const char* n = std::getenv("ORV_TOWN_ALLOC_TRACE")) g_trace_left = std::atoi(n);
            if (const char* own = std::getenv("ORV_TOWN_ALLOC_TRACE_OWN")) g_trace_own_only = std::atoi(own) != 0;
            g_tracing = true;
        }
        g_was = player->world.pos;
        g_at.allocations_at_start = g_mallocs.load();
    } else {
        g_at.allocations_at_start = allocations;
    }
    // The recording is the benchmark's: the next frame starts after it.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &g_at.process_cpu);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &g_at.thread_cpu);
    g_at.at[kFrameStart] = clock_type::now();
}

// The program's service table and engine frame with the stamps; then the program's main.
int child(int argc, char** argv) {
    find_webgpu_library();
    hmts::install_services(hmts::program_services());
    hmts::Services& svc = hmts::services();
    svc.end_frame = [end_frame = svc.end_frame] {
        g_at.at[kLayerEndEntry] = clock_type::now();
        end_frame();
        vantor::gfx::render_worker::sync();
        g_at.at[kLayerEnded] = clock_type::now();
    };
    EngineServices& engine = engine_services();
    g_engine_begin = engine.QW_BeginFrame;
    g_engine_end = engine.QW_EndFrame;
    engine.QW_BeginFrame = [] {
        g_at.at[kBeginEntry] = clock_type::now();
        g_engine_begin();
        g_at.at[kBegun] = clock_type::now();
    };
    engine.QW_EndFrame = [] {
        g_at.at[kEndEntry] = clock_type::now();
        g_engine_end();
        frame_ended();
    };
    for (Series* s : {&g_game, &g_port, &g_interp, &g_encode, &g_total, &g_process_cpu, &g_main_cpu, &g_allocs})
        s->values.reserve(kPlayedFrames);
    const int code = vantor_main(argc, argv);
    g_tracing = false;
    std::fflush(stdout);
    std::printf("\n%ssplit %.2f %.2f\n", kPlayedMark, g_split_webgpu, g_split_own);
    for (Series* s : {&g_game, &g_interp, &g_encode, &g_port, &g_total, &g_process_cpu, &g_main_cpu})
        std::printf("%sseries %.4f %.4f %s\n", kPlayedMark, s->median(), s->p95(), s->name);
    long sum = 0;
    for (double a : g_allocs.values) sum += static_cast<long>(a);
    std::printf("%sallocations %.2f %.0f\n", kPlayedMark,
                g_allocs.values.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(g_allocs.values.size()),
                g_allocs.median());
    std::printf("%sframes %ld %.0f %d\n", kPlayedMark, g_frames, g_walked, g_actors);
    std::fflush(stdout);
    return code;
}

// ---- The parent ----

// The child's output until it closes it; a child still running after ten minutes (a slow, loaded
// machine; a run stuck before the town) is killed.
std::string read_all(int fd, pid_t pid) {
    std::string text;
    char buffer[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 1000) > 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            text += "\n(killed after ten minutes)\n";
            break;
        }
    }
    return text;
}

// Runs this program as the played child in `home` with the environment `extra` (the parent's,
// less its display); its standard output and error in `out`. True when it exited with 0.
bool run_child(const std::filesystem::path& home, const std::vector<std::string>& args,
               const std::vector<std::string>& extra, std::string& out) {
    std::vector<std::string> env_text(extra);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0)
            continue;
        env_text.push_back(entry);
    }
    std::vector<char*> env_ptrs;
    for (auto& e : env_text) env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);
    std::vector<std::string> argv_text{"/proc/self/exe", "--child=played"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv_ptrs;
    for (auto& a : argv_text) argv_ptrs.push_back(a.data());
    argv_ptrs.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Allocation traces go to the benchmark's own error output.
    if (!std::getenv("ORV_TOWN_ALLOC_TRACE")) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    out = read_all(fds[0], pid);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print_tail(const std::string& out) {
    size_t at = out.size();
    for (int lines = 0; lines < 40 && at > 0; ++lines) at = out.rfind('\n', at - 1);
    std::printf("%s\n", out.substr(at == std::string::npos ? 0 : at).c_str());
}

void BM_PlayedTownFrame(benchmark::State& state) {
    namespace fx = orv::fixtures;
    namespace fs = std::filesystem;
    orv::test::TempDir home{"played-town"};
    const fx::Bytes image = fx::build_disc_image(fx::game_disc());
    const fs::path disc = home / "disc.iso";
    std::ofstream(disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(home / "rows.txt") << fx::game_asset_rows();
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    std::ofstream(home / "pad.txt") << kPlayedScript;
    fs::create_directories(home / "data");
    std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    if (!orv::game_test::write_town_save((home / "data").string())) {
        state.SkipWithError("the town save could not be written");
        return;
    }
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char accepted[96];
    std::snprintf(accepted, sizeof accepted, "ORVELAN_ACCEPTED_DISC=QHWE01:0:0:%016llx%016llx",
                  static_cast<unsigned long long>(digest.high64), static_cast<unsigned long long>(digest.low64));
    std::string out;
    bool ok = false;
    for (auto _ : state)
        ok = run_child(home.path(),
                       {"--user-dir", (home / "data").string(), "--log-dir", (home / "logs").string(), "--time",
                        "10:00", "--date", "6/10/2003", "--framelimit", "0", "--fixed-step", disc.string()},
                       {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + (home / "xdg").string(), accepted,
                        "ORVELAN_ASSET_ROWS=" + (home / "rows.txt").string(),
                        "ORVELAN_GAME_DATA=" + (home / "game_data.txt").string(),
                        "ORVELAN_PAD_SCRIPT=" + (home / "pad.txt").string(), "SDL_VIDEODRIVER=offscreen",
                        "SDL_AUDIODRIVER=dummy"},
                       out);

    // The child's figures, by their mark.
    std::vector<std::pair<std::string, std::pair<double, double>>> series;
    double allocs_mean = -1, allocs_median = 0, split_webgpu = -1, split_own = 0, walked = 0;
    long frames = 0;
    int actors = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kPlayedMark, 0) != 0) continue;
        std::istringstream in(line.substr(sizeof kPlayedMark - 1));
        std::string kind;
        in >> kind;
        if (kind == "series") {
            double median = 0, p95 = 0;
            std::string name;
            in >> median >> p95;
            std::getline(in >> std::ws, name);
            series.push_back({name, {median, p95}});
        } else if (kind == "allocations") {
            in >> allocs_mean >> allocs_median;
        } else if (kind == "split") {
            in >> split_webgpu >> split_own;
        } else if (kind == "frames") {
            in >> frames >> walked >> actors;
        }
    }
    if (!ok || frames < kPlayedFrames || split_webgpu < 0) {
        print_tail(out);
        state.SkipWithError(ok ? "the program left the town before the frames were measured"
                               : "the program did not end well");
        return;
    }
    std::printf("\nPlayed town (the program itself), %ld frames after %d warm-up frames in the town (median, p95; "
                "share of the %.1f ms budget):\n",
                frames, kPlayedWarmFrames, kBudgetMs);
    for (const auto& [name, figures] : series) {
        std::printf("  %-20s %8.3f ms %8.3f ms  %5.1f%%\n", name.c_str(), figures.first, figures.second,
                    100.0 * figures.first / kBudgetMs);
        state.counters[name + " ms"] = figures.first;
    }
    std::printf("  %-20s %8.1f per frame (median %.0f)\n", "heap allocations", allocs_mean, allocs_median);
    std::printf("  %-20s %8.1f per frame inside WebGPU, %.1f in the program's own code (over %d more frames)\n",
                "  of which", split_webgpu, split_own, kPlayedSplitFrames);
    const Floor floor = measure_floor();
    if (floor.ok) {
        std::printf("  %-20s %8.1f heap allocations per frame, %.3f ms (median): one encoder, one empty pass, "
                    "one submit\n",
                    "floor", floor.allocations_per_frame, floor.ms);
        state.counters["floor allocs/frame"] = floor.allocations_per_frame;
        state.counters["floor ms"] = floor.ms;
    }
    std::printf("  actors: %d; the player walked %.0f units over the measured frames\n", actors, walked);
    state.counters["allocs/frame"] = allocs_mean;
    state.counters["own allocs/frame"] = split_own;
}

BENCHMARK(BM_PlayedTownFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace played

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child=played") == 0) {
        // The program sees itself started with the remaining arguments.
        std::vector<char*> args{argv[0]};
        for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        return played::child(static_cast<int>(args.size() - 1), args.data());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
