// Opening the settings window and entering each of its tabs once (every page built from the
// settings, laid out by a context update), against a framework window with the same four tabs
// and empty pages: what the rows themselves cost.
#include <benchmark/benchmark.h>

#include "console/config/vantor_types.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"
#include "framework/ui/window.h"
#include "port/config/settings.h"
#include "port/core/services.h"
#include "port/ui/catalog.h"
#include "port/windows/resolution_editor.h"
#include "port/windows/settings_window.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {1280, 720, 1280, 720, 1280, 720, 1.0f}; }
double fake_clock() { return 0; }
// A fixed 1920x1080 desktop, so the result does not depend on the machine's display.
std::optional<hmts::ui::DesktopMode> desktop() { return hmts::ui::DesktopMode{1920, 1080}; }

struct Setup {
    orv::fakes::RmlUiRecorder recorder;
    fs::path folder = fs::temp_directory_path() / ("orv-windows-bench-" + std::to_string(::getpid()));
    fs::path previous_cwd = fs::current_path();
    Setup() {
        fs::create_directories(folder / "res");
        const fs::path source = fs::path(ORV_SOURCE_DIR) / "res";
        for (const char* dir : {"rml", "lang", "backgrounds"})
            fs::copy(source / dir, folder / "res" / dir, fs::copy_options::recursive);
        fs::current_path(folder);
        hmts::Services s = hmts::standin_services();
        // Replaces two of the services, so the backend list is fixed at two entries and volume
        // changes do nothing. This happens before install_services, because s is moved away there.
        s.backend_fallbacks = [] { return std::vector<VantorBackend>{VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_NULL}; };
        s.audio_set_master_volume = [](int) {};
        hmts::install_services(std::move(s));
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        nimbrel::ui::set_nav_clock(&fake_clock);
        nimbrel::ui::set_global_style_sheet("");
        hmts::ui::set_desktop_mode_source(&desktop);
        // Needs the working directory set above, and must run before a window is built, since
        // BareWindow translates its tab titles in its constructor.
        hmts::ui::load_catalogs();
    }
    // Documents are destroyed while RmlUi is still running, and the settings are shut down only
    // after both.
    ~Setup() {
        nimbrel::ui::destroy_documents();
        vantor::rmlui::shutdown();
        hmts::config::shutdown_settings();
        fs::current_path(previous_cwd);
        fs::remove_all(folder);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// The baseline window: it uses the framework's frame and four translated tabs, but its page
// builders add no elements.
class BareWindow : public nimbrel::ui::Window {
public:
    BareWindow() : nimbrel::ui::Window(Props{true, {"res/rml/scrolling_background.rcss"}, nullptr}) {
        for (const char* key :
             {"settings.tabs.general", "settings.tabs.video", "settings.tabs.audio", "settings.tabs.gameplay"})
            add_tab(hmts::ui::translate(key), [](Rml::Element*) {});
    }
};

template <typename W>
void open_and_switch(benchmark::State& state) {
    setup();
    Rml::Context* context = vantor::rmlui::get_context();
    for (auto _ : state) {
        // The stack takes ownership, and the returned pointer stays usable until destroy_documents
        // below. The cast holds because the document just pushed is a W.
        auto* window = static_cast<W*>(nimbrel::ui::push_document(std::make_unique<W>(), true, false));
        context->Update();
        // Starts at 1 and ends at 0, so each of the four tabs is selected once per iteration. With
        // the update after opening, that makes five context updates.
        for (int tab : {1, 2, 3, 0}) {
            window->select_tab(tab);
            // Lets the stack process the tab change before the context lays out the new page.
            nimbrel::ui::update_documents();
            context->Update();
        }
        // Inside the timed loop, so teardown counts in both benchmarks, and each iteration starts
        // from an empty stack.
        nimbrel::ui::destroy_documents();
    }
}

void BM_SettingsWindowOpenAndTabs(benchmark::State& state) { open_and_switch<hmts::ui::SettingsWindow>(state); }
void BM_BareWindowOpenAndTabs(benchmark::State& state) { open_and_switch<BareWindow>(state); }

BENCHMARK(BM_SettingsWindowOpenAndTabs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWindowOpenAndTabs)->Unit(benchmark::kMicrosecond);

} // namespace
