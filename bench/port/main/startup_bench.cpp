// Start-up time of the program, each run a fresh process under the X server: from process start
// to the first presented frame of the pre-launch screen, and from an accepted synthetic disc to
// the title state's first presented frame; beside the floor, a process that only starts SDL and
// WebGPU and presents one frame. The backend is the one the program picks on a machine without
// a GPU (Null, its frames shown through SDL's renderer).
//
// The runs are this program started again with --child=floor|prelaunch|title: the program's own
// start-up (its service table and main), with its frame end wrapped to wait for the render worker
// and write the clock's reading at the first frame of interest, then quit. The parent reads the
// start from its own clock (the same monotonic clock) just before it starts the child.
#include <benchmark/benchmark.h>

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/handle.h"
#include "fixtures/disc_builder.h"
#include "fixtures/rarc_builder.h"
#include "fixtures/szs_encoders.h"
#include "game/game.h"
#include "static/Qsystem/qw_archives.h"
#include "port/core/services.h"
#include "port/main/real_services.h"
#include "port/main/startup.h"
#include "port/prelaunch/prelaunch_state.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace fx = orv::fixtures;

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Event lines stand apart from the program's own output by their mark.
constexpr char kEventMark[] = "@startup-event ";

void report(const char* event) {
    std::printf("%s%s %lld\n", kEventMark, event, static_cast<long long>(now_ns()));
    std::fflush(stdout);
}

// ---- The children ----

// SDL's window and renderer and a WebGPU device on the Null backend, one cleared frame presented.
int floor_child() {
    report("main");
    if (!SDL_Init(SDL_INIT_VIDEO)) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", 1280, 960, 0);
    // The renderer as the program makes it for the Null backend: SDL's choice, adaptive sync.
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_RENDERER_CREATE_WINDOW_POINTER, window);
    SDL_SetNumberProperty(props, SDL_PROP_RENDERER_CREATE_PRESENT_VSYNC_NUMBER, -1);
    SDL_Renderer* renderer = window ? SDL_CreateRendererWithProperties(props) : nullptr;
    SDL_DestroyProperties(props);
    if (!renderer) return 1;
    report("window and renderer");
    WGPUInstanceDescriptor desc{};
    desc.capabilities.timedWaitAnyEnable = 1;
    vantor::gpu::Handle<WGPUInstance> instance(wgpuCreateInstance(&desc));
    WGPURequestAdapterOptions options{};
    options.backendType = WGPUBackendType_Null;
    WGPUAdapter adapter = nullptr;
    WGPURequestAdapterCallbackInfo adapter_cb{};
    adapter_cb.mode = WGPUCallbackMode_WaitAnyOnly;
    adapter_cb.callback = [](WGPURequestAdapterStatus, WGPUAdapter a, WGPUStringView, void* out, void*) {
        *static_cast<WGPUAdapter*>(out) = a;
    };
    adapter_cb.userdata1 = &adapter;
    WGPUFutureWaitInfo wait{wgpuInstanceRequestAdapter(instance.get(), &options, adapter_cb), 0};
    wgpuInstanceWaitAny(instance.get(), 1, &wait, UINT64_MAX);
    if (!adapter) return 1;
    WGPUDevice device = nullptr;
    WGPURequestDeviceCallbackInfo device_cb{};
    device_cb.mode = WGPUCallbackMode_WaitAnyOnly;
    device_cb.callback = [](WGPURequestDeviceStatus, WGPUDevice d, WGPUStringView, void* out, void*) {
        *static_cast<WGPUDevice*>(out) = d;
    };
    device_cb.userdata1 = &device;
    wait = {wgpuAdapterRequestDevice(adapter, nullptr, device_cb), 0};
    wgpuInstanceWaitAny(instance.get(), 1, &wait, UINT64_MAX);
    if (!device) return 1;
    report("device");
    SDL_SetRenderDrawColor(renderer, 0x20, 0x30, 0x40, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    report("first-frame");
    wgpuDeviceRelease(device);
    wgpuAdapterRelease(adapter);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The program's frame end, waited for until the render worker has presented it.
void end_frame_and_wait(const std::function<void()>& end_frame) {
    end_frame();
    vantor::gfx::render_worker::sync();
}

// Each wrapped step of the program's start-up reports when it is done (`done` the event).
template <class R, class... A>
void report_when_done(std::function<R(A...)>& step, const char* done) {
    step = [inner = step, done](A... args) {
        if constexpr (std::is_void_v<R>) {
            inner(args...);
            report(done);
        } else {
            R r = inner(args...);
            report(done);
            return r;
        }
    };
}

// The layer's platform steps reporting when each is done.
vantor::core::Platform g_platform = vantor::core::default_platform();
void report_platform_steps() {
    vantor::core::Platform p = g_platform;
    p.system_report = [] {
        g_platform.system_report();
        report("system report");
    };
    p.window_initialize = [] {
        const bool ok = g_platform.window_initialize();
        report("SDL started");
        return ok;
    };
    p.create_window = [](VantorBackend backend) {
        const bool ok = g_platform.create_window(backend);
        report("window made");
        return ok;
    };
    p.gpu_initialize = [](VantorBackend backend, bool software) {
        const bool ok = g_platform.gpu_initialize(backend, software);
        report("WebGPU device");
        return ok;
    };
    p.create_renderer = [] {
        const bool ok = g_platform.create_renderer();
        report("SDL renderer");
        return ok;
    };
    vantor::core::set_platform(p);
}

// The program's service table with its start-up steps reporting.
hmts::Services& program_with_steps() {
    report("main");
    report_platform_steps();
    hmts::install_services(hmts::program_services());
    hmts::Services& svc = hmts::services();
    report_when_done(svc.layer_start_up, "layer started");
    report_when_done(svc.ui_init_host, "interface host ready");
    report_when_done(svc.prelaunch_show, "pre-launch screen made");
    report_when_done(svc.assets_load_all, "assets loaded");
    report_when_done(svc.main2, "engine started");
    return svc;
}

// The program up to the pre-launch screen's first frame, then the screen quits.
int prelaunch_child(int argc, char** argv) {
    hmts::Services& svc = program_with_steps();
    svc.end_frame = [end_frame = svc.end_frame] {
        end_frame_and_wait(end_frame);
        static bool first = true;
        if (!first) return;
        first = false;
        report("first-frame");
        hmts::services().prelaunch_state().quit = true;
    };
    return vantor_main(argc, argv);
}

// The program from a disc given on the command line: the moment it was accepted and the title
// state's first frame, then the program quits.
int title_child(int argc, char** argv) {
    hmts::Services& svc = program_with_steps();
    svc.dvd_open_disc = [open = svc.dvd_open_disc](const std::string& path) {
        report("accepted");
        return open(path);
    };
    svc.end_frame = [end_frame = svc.end_frame] {
        end_frame_and_wait(end_frame);
        static bool done = false;
        static GameStateProc framed = nullptr;
        if (game_current_state != nullptr && game_current_state->cleanup != framed) {
            framed = game_current_state->cleanup;
            if (framed == initial_state_cleanup) report("initial state's first frame");
        }
        if (done || game_current_state == nullptr || game_current_state->cleanup != trademark_cleanup) return;
        done = true;
        report("title");
        hmts::services().request_quit();
    };
    return vantor_main(argc, argv);
}

fs::path write_game_disc(const fs::path& folder, std::string& accepted);

int run_child(const std::string& mode, int argc, char** argv) {
    if (mode == "floor") return floor_child();
    // The synthetic game disc written into a folder, for a run by hand; prints its accepted-disc
    // setting.
    if (mode == "disc" && argc == 2) {
        std::string accepted;
        const fs::path disc = write_game_disc(argv[1], accepted);
        std::printf("%s %s\n", disc.c_str(), accepted.c_str());
        return 0;
    }
    if (mode == "prelaunch") return prelaunch_child(argc, argv);
    if (mode == "title") return title_child(argc, argv);
    return 2;
}

// ---- The parent ----

// A user folder with the settings file that picks the Null renderer, removed at the end.
struct UserFolder {
    fs::path path;
    UserFolder() {
        static int n = 0;
        path =
            fs::temp_directory_path() / ("orv-startup-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path / "data");
        std::ofstream(path / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    }
    ~UserFolder() { fs::remove_all(path); }
};

// The synthetic game disc: the fixture disc with a game module, the engine's two data archives
// (76 synthetic resources) and an empty 8-bit archive. Its accepted-disc setting in `accepted`.
fs::path write_game_disc(const fs::path& folder, std::string& accepted) {
    fx::DiscSpec spec = fx::edge_case_disc();
    for (fx::DiscFile& file : spec.files) {
        if (file.path == "/COPYDATE") file.data = fx::Bytes{'2', '0', '0', '3', '/', '1', '2', '/', '2', '4'};
        if (file.path == "/static.str") file.data = fx::Bytes(64, 0);
    }
    spec.files.push_back({"/brakona.rel.szs", fx::yaz0_encode(fx::compressible_bytes(3, 0x4000)), 0x220000});
    const auto archive = [](int first, int last) {
        fx::RarcSpec rarc;
        rarc.root = "data";
        for (int n = first; n <= last; ++n)
            rarc.files.push_back(
                {std::string("data/") + qw_data_resource_name(n), fx::Bytes(32, static_cast<uint8_t>(n))});
        return fx::build_rarc(rarc);
    };
    spec.files.push_back({"/brakon_1st.arc", archive(0, 23), std::nullopt});
    spec.files.push_back({"/brakon_2nd.arc", archive(24, 75), std::nullopt});
    fx::RarcSpec tovarin;
    tovarin.root = "tovarin";
    spec.files.push_back({"/tovarin.arc", fx::build_rarc(tovarin), std::nullopt});
    spec.image_size = 0;
    const fx::Bytes image = fx::build_disc_image(spec);
    const fs::path disc = folder / "disc.iso";
    std::ofstream(disc, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const XXH128_hash_t digest = XXH3_128bits(image.data(), image.size());
    char text[64];
    std::snprintf(text, sizeof text, "QHWE01:0:0:%016llx%016llx", static_cast<unsigned long long>(digest.high64),
                  static_cast<unsigned long long>(digest.low64));
    accepted = text;
    return disc;
}

struct ChildRun {
    int64_t started = 0;
    std::map<std::string, int64_t> events;
    bool ok = false;
};

// Starts this program as a child with the arguments and extra environment, reads the events it
// writes until it ends.
ChildRun run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> env_ptrs;
    for (auto& e : env_text) env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);
    std::vector<std::string> argv_text{"/proc/self/exe"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv_ptrs;
    for (auto& a : argv_text) argv_ptrs.push_back(a.data());
    argv_ptrs.push_back(nullptr);

    int pipe_fds[2];
    ChildRun out;
    if (pipe(pipe_fds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    out.started = now_ns();
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return out;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const size_t space = line.rfind(' ');
        if (line.rfind(kEventMark, 0) != 0 || space == std::string::npos) continue;
        char* tail = nullptr;
        const long long v = std::strtoll(line.c_str() + space + 1, &tail, 10);
        const size_t mark = sizeof kEventMark - 1;
        if (tail && *tail == '\0') out.events[line.substr(mark, space - mark)] = v;
    }
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

bool have_display(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs an X server (DISPLAY)");
    return false;
}

const std::vector<std::string> kX11 = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};

double median_of(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Reports the median of the runs' milliseconds as the counter `name`.
void report_median(benchmark::State& state, const char* name, std::vector<double> values) {
    if (!values.empty()) state.counters[name] = median_of(std::move(values));
}

// The medians of every event's time from the process start, in the order they come.
struct Steps {
    std::map<std::string, std::vector<double>> since_start;
    void add(const ChildRun& r) {
        for (const auto& [event, at] : r.events)
            since_start[event].push_back(static_cast<double>(at - r.started) / 1e6);
    }
    void print(const char* title) {
        std::vector<std::pair<double, std::string>> rows;
        for (const auto& [event, values] : since_start) rows.emplace_back(median_of(values), event);
        std::sort(rows.begin(), rows.end());
        std::printf("\n%s (median ms from the process start):\n", title);
        double last = 0;
        for (const auto& [ms, event] : rows) {
            std::printf("  %-32s %8.1f  (+%.1f)\n", event.c_str(), ms, ms - last);
            last = ms;
        }
    }
};

void BM_Floor(benchmark::State& state) {
    if (!have_display(state)) return;
    std::vector<double> ms;
    for (auto _ : state) {
        const ChildRun r = run({"--child=floor"}, kX11);
        if (!r.ok || !r.events.count("first-frame")) {
            state.SkipWithError("the floor process did not present a frame");
            return;
        }
        ms.push_back(static_cast<double>(r.events.at("first-frame") - r.started) / 1e6);
    }
    report_median(state, "first frame ms", ms);
}
BENCHMARK(BM_Floor)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrelaunchFirstFrame(benchmark::State& state) {
    if (!have_display(state)) return;
    std::vector<double> ms, floor_ms;
    Steps steps, floor_steps;
    for (auto _ : state) {
        // The floor in the same iteration, so the machine's load falls on both alike.
        const ChildRun f = run({"--child=floor"}, kX11);
        UserFolder user;
        const ChildRun r = run({"--child=prelaunch", "--user-dir", (user.path / "data").string(), "--log-dir",
                                (user.path / "logs").string()},
                               kX11);
        if (!r.events.count("first-frame") || !f.events.count("first-frame")) {
            state.SkipWithError("no first frame");
            return;
        }
        ms.push_back(static_cast<double>(r.events.at("first-frame") - r.started) / 1e6);
        floor_ms.push_back(static_cast<double>(f.events.at("first-frame") - f.started) / 1e6);
        steps.add(r);
        floor_steps.add(f);
    }
    floor_steps.print("The floor");
    steps.print("The pre-launch screen");
    report_median(state, "first frame ms", ms);
    report_median(state, "floor ms", floor_ms);
    state.counters["x floor"] = state.counters["first frame ms"] / state.counters["floor ms"];
}
BENCHMARK(BM_PrelaunchFirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TitleFirstFrameFromAcceptedDisc(benchmark::State& state) {
    if (!have_display(state)) return;
    UserFolder folder;
    std::string accepted;
    const fs::path disc = write_game_disc(folder.path, accepted);
    std::vector<double> from_disc, from_start;
    Steps steps;
    for (auto _ : state) {
        UserFolder user;
        const ChildRun r = run({"--child=title", "--user-dir", (user.path / "data").string(), "--log-dir",
                                (user.path / "logs").string(), "--time", "7:00", "--date", "12/24/2003", "--framelimit",
                                "0", "--fixed-step", disc.string()},
                               {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ORVELAN_ACCEPTED_DISC=" + accepted});
        if (!r.events.count("title") || !r.events.count("accepted")) {
            state.SkipWithError("the title state presented no frame (is the accepted-disc hook built in?)");
            return;
        }
        from_disc.push_back(static_cast<double>(r.events.at("title") - r.events.at("accepted")) / 1e6);
        from_start.push_back(static_cast<double>(r.events.at("title") - r.started) / 1e6);
        steps.add(r);
    }
    steps.print("From the disc to the title");
    report_median(state, "title from disc ms", from_disc);
    report_median(state, "title from start ms", from_start);
}
BENCHMARK(BM_TitleFirstFrameFromAcceptedDisc)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strncmp(argv[1], "--child=", 8) == 0) {
        // The program sees itself started as "orvelan" with the remaining arguments.
        std::vector<char*> args{argv[0]};
        for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        return run_child(argv[1] + 8, static_cast<int>(args.size() - 1), args.data());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
