// The pre-launch screen's frame while a 1.4 GB disc image is verified in the background (the
// verification modal showing its progress), against the same frame with nothing to verify; and
// the time from an empty stack to the screen's first frame.
#include <benchmark/benchmark.h>

#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "fixtures/disc_builder.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"
#include "port/config/settings.h"
#include "port/main/disc_status.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/prelaunch/prelaunch_state.h"
#include "port/prelaunch/verification.h"
#include "port/ui/catalog.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Times the pre-launch screen's update and layout in three benchmarks that share one Setup, built
// on the first call to setup() and torn down at program exit. Setup fills a temporary folder with
// resources, fonts and a disc image of kImageBytes (1,468,006,400 bytes), makes it the working
// directory and starts RmlUi. Each benchmark pushes a Prelaunch document, runs Setup::frame and
// empties the document stack before it returns, because the stack, the settings and the prelaunch
// state are global and would carry over into the next one.
constexpr std::uint64_t kImageBytes = 1400ull << 20;

SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {1280, 720, 1280, 720, 1280, 720, 1.0f}; }
// Stands still at 0, so navigation input sees the same time in each frame.
double fake_clock() { return 0; }

// recorder is declared first and so destroyed last, after the destructor body has shut RmlUi down.
// previous_cwd is read before the constructor body changes the directory.
struct Setup {
    orv::fakes::RmlUiRecorder recorder;
    fs::path folder = fs::temp_directory_path() / ("orv-prelaunch-bench-" + std::to_string(::getpid()));
    fs::path previous_cwd = fs::current_path();
    std::string image;
    Setup() {
        fs::create_directories(folder / "res" / "fonts");
        const fs::path source = fs::path(ORV_SOURCE_DIR) / "res";
        for (const char* part : {"rml", "lang", "logos", "backgrounds"})
            fs::copy(source / part, folder / "res" / part, fs::copy_options::recursive);
        for (const char* name : {"OpenSans-SemiBold.ttf", "OpenSans-Bold.ttf", "MaterialSymbolsRounded-Regular.ttf"})
            fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "res" / "fonts" / name);
        // A synthetic disc grown to 1.4 GB with a sparse tail: the verification reads all of it.
        orv::fixtures::DiscSpec spec;
        spec.files = {{"/COPYDATE", orv::fixtures::pattern_bytes(1, 0x3C), std::nullopt}};
        const orv::fixtures::Bytes bytes = orv::fixtures::build_disc_image(spec);
        image = (folder / "big.iso").string();
        // The temporary stream closes at the end of this statement, so the data is written out
        // before resize_file extends the file; the added bytes read as zeros.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        fs::resize_file(image, kImageBytes);
        // Comes before RmlUi and the catalogs start, so relative res/ paths lead to the copy in
        // folder.
        fs::current_path(folder);
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        nimbrel::ui::set_nav_clock(&fake_clock);
        nimbrel::ui::set_global_style_sheet("");
        hmts::ui::load_catalogs();
        hmts::config::settings().backend.checkForUpdates.set(false, true);
    }
    // Undoes the setup in reverse: the job and the documents go while RmlUi still runs, and the
    // working directory is restored before the folder that held it is deleted.
    ~Setup() {
        hmts::ui::stop_verification();
        nimbrel::ui::destroy_documents();
        vantor::rmlui::shutdown();
        fs::current_path(previous_cwd);
        // The error_code overload reports a failed removal through ec; the throwing one would end
        // the program from inside a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Documents update first, so that the context update lays out what they changed in the same
    // frame. There is no render call, so drawing is not part of the measured time.
    static void frame() {
        nimbrel::ui::update_documents();
        vantor::rmlui::get_context()->Update();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void clear_reports() {
    hmts::ui::PrelaunchState& state = hmts::ui::prelaunch_state();
    state.error_text.clear();
    state.pending_path.clear();
}

void BM_FrameIdle(benchmark::State& state) {
    Setup& s = setup();
    nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false);
    // Runs one frame before the loop, so the cost of a new screen's first layout stays out of the
    // idle figure.
    Setup::frame();
    for (auto _ : state) Setup::frame();
    nimbrel::ui::destroy_documents();
    (void)s;
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);

void BM_FrameWhileVerifying(benchmark::State& state) {
    Setup& s = setup();
    nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false);
    hmts::ui::start_verification(s.image);
    Setup::frame();
    std::int64_t restarts = 0;
    for (auto _ : state) {
        Setup::frame();
        // Empty once the job has ended. The restart runs with the timer paused and includes one
        // frame, so the timed loop resumes on a screen that is already laid out.
        if (!hmts::ui::active_verification) {
            state.PauseTiming();
            // The job ended (its modal took it): drop the report and verify again.
            nimbrel::ui::destroy_documents();
            clear_reports();
            nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false);
            hmts::ui::start_verification(s.image);
            Setup::frame();
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = double(restarts);
    hmts::ui::stop_verification();
    nimbrel::ui::destroy_documents();
    clear_reports();
}
// Wall-clock time decides the iteration count and the rate, since the verification works in the
// background beside the measured thread.
BENCHMARK(BM_FrameWhileVerifying)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StartToFirstFrame(benchmark::State& state) {
    Setup& s = setup();
    // The remembered image passes the quick check and was accepted before: ready at once.
    hmts::config::settings().backend.discPath.set(s.image, true);
    hmts::config::settings().backend.discVerification.set(hmts::DiscVerificationState::hash_mismatch, true);
    for (auto _ : state) {
        // Part of the timed work: it drops what the last iteration left in the global state, so
        // each pass starts again from the settings written above.
        hmts::ui::reset_prelaunch_state();
        nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false);
        Setup::frame();
        state.PauseTiming();
        nimbrel::ui::destroy_documents();
        state.ResumeTiming();
    }
    hmts::config::settings().backend.discPath.set("", true);
    hmts::ui::reset_prelaunch_state();
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// Expands to main(), which runs the benchmarks registered in the program.
BENCHMARK_MAIN();
