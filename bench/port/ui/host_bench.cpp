// The interface host's per-frame update with the menu hidden, the typing pill idle and the touch
// controls shown, against the document stack's own update of the same documents: time,
// allocations per frame, and the elements whose local style changed during the run (none).
#include <benchmark/benchmark.h>

#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"
#include "port/config/settings.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/host.h"
#include "port/ui/menu_bar.h"
#include "port/ui/touch_controls.h"

#include "support/alloc_counter.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Compares the interface host's update with the plain document stack update, on documents built
// the same way for both. run() makes a new Setup for each call, which starts RmlUi and the host
// and lets the layout settle. It then records the local styles and the allocation count, times
// only the given update, and reports allocations per iteration and the number of elements whose
// style text differs. The context is not updated inside the timed loop, so layout is not part of
// the result.
SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {1280, 720, 1280, 720, 1280, 720, 1.0f}; }
double fake_clock() { return 0; }
void no_status(std::uint32_t, const PADStatusRecord*) {}
void no_clear(std::uint32_t) {}
// A constant tick, so time does not move for the touch pad output.
std::uint32_t tick() { return 1; }
void no_rumble(std::uint16_t, std::uint16_t, std::uint16_t) {}

// Local style of every element of the interface, as text.
void snapshot(Rml::Element* e, std::map<Rml::Element*, std::string>& out) {
    // Indexing creates the entry even for an element with no local properties, so a missing key
    // later means that the element is new.
    std::string& text = out[e];
    for (const auto& [id, property] : e->GetLocalStyleProperties())
        text += std::to_string(int(id)) + property.ToString();
    // Passing true also counts the children RmlUi keeps outside the DOM, such as scrollbars and
    // the inner parts of form controls.
    for (int i = 0; i < e->GetNumChildren(true); ++i) snapshot(e->GetChild(i), out);
}
std::map<Rml::Element*, std::string> snapshot_all() {
    std::map<Rml::Element*, std::string> out;
    Rml::Context* c = vantor::rmlui::get_context();
    for (int i = 0; i < c->GetNumDocuments(); ++i) snapshot(c->GetDocument(i), out);
    return out;
}

// Built anew for each run() call under a folder name that is the same throughout the process. The
// destructor therefore has to delete the folder, or the next copy_file would fail on an existing
// file.
struct Setup {
    orv::fakes::RmlUiRecorder recorder;
    fs::path folder = fs::temp_directory_path() / ("orv-host-bench-" + std::to_string(::getpid()));
    fs::path previous_cwd = fs::current_path();
    bool ready = false;
    Setup() {
        fs::create_directories(folder / "res" / "fonts");
        const fs::path source = fs::path(ORV_SOURCE_DIR) / "res";
        fs::copy(source / "rml", folder / "res" / "rml", fs::copy_options::recursive);
        fs::copy(source / "lang", folder / "res" / "lang", fs::copy_options::recursive);
        for (const char* name : {"OpenSans-SemiBold.ttf", "OpenSans-Bold.ttf", "MaterialSymbolsRounded-Regular.ttf"})
            fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "res" / "fonts" / name);
        fs::current_path(folder);
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        nimbrel::ui::set_nav_clock(&fake_clock);
        nimbrel::ui::set_global_style_sheet("");
        hmts::ui::set_touch_pad_output({&no_status, &no_clear, &tick, &no_rumble});
        // Reports no active editing and a value of 0, which keeps the typing pill idle.
        hmts::ui::set_editor_bridge({[] { return false; }, [] { return std::int32_t(0); }, [] {}});
        // Set before init_host, so the touch controls are already enabled when the first updates
        // run.
        hmts::config::settings().input.touchControls.set(true, true);
        // Starts from the default factories and replaces only the menu bar's. The set must be
        // installed before init_host for the host to start with it.
        hmts::ui::HostDocuments documents = hmts::ui::default_host_documents();
        documents.menu_bar = [] { return std::make_unique<hmts::ui::MenuBar>(); };
        hmts::ui::set_host_documents(documents);
        ready = hmts::ui::init_host();
        // Shows the touch controls, lays them out and lets the fades settle.
        for (int i = 0; i < 16; ++i) {
            hmts::ui::update_host();
            vantor::rmlui::get_context()->Update();
        }
    }
    // The host goes first, while RmlUi still exists, and the working directory leaves the folder
    // before it is removed.
    ~Setup() {
        hmts::ui::shutdown_host();
        vantor::rmlui::shutdown();
        fs::current_path(previous_cwd);
        fs::remove_all(folder);
    }
};

// Takes the update as a template parameter, so the lambda is called directly without a
// std::function between the loop and the measured call.
template <typename Update>
void run(benchmark::State& state, Update update) {
    Setup setup;
    // Returns before the loop, so a host that failed to start yields an error and no timing.
    if (!setup.ready) {
        state.SkipWithError("the host did not start");
        return;
    }
    const auto before_style = snapshot_all();
    // Read after the first snapshot and again before the second, so the strings and map nodes the
    // snapshots allocate are not counted.
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state) update();
    const std::uint64_t allocations = orv::bench::allocations() - before;
    const auto after_style = snapshot_all();
    int changed = 0;
    for (const auto& [element, text] : after_style) {
        auto it = before_style.find(element);
        // Adds 1 for an element that is new or whose text differs. Elements that disappeared
        // during the run are not counted, because only the later snapshot is walked.
        changed += it == before_style.end() || it->second != text;
    }
    // An average over the whole run: 500 allocations in 1,000 iterations show as 0.5.
    state.counters["allocs/iter"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["changed_elements"] = changed;
}

void BM_UpdateHostMenuHiddenTouchShown(benchmark::State& state) {
    run(state, [] { hmts::ui::update_host(); });
}
void BM_UpdateDocumentsReference(benchmark::State& state) {
    run(state, [] { nimbrel::ui::update_documents(); });
}

BENCHMARK(BM_UpdateHostMenuHiddenTouchShown);
BENCHMARK(BM_UpdateDocumentsReference);

} // namespace
