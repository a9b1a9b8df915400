// Opening a tabbed window of 20 rows (with its own sheets) to its first laid-out frame, and switching its tabs, beside
// the obvious reference: the same rows built into a plain document's pane.
#include <benchmark/benchmark.h>

#include "console/config/layer_config.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"
#include "framework/ui/window.h"

#include <memory>
#include <string>

namespace {

using namespace nimbrel::ui;

constexpr int kRows = 20;

SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {800, 600, 800, 600, 800, 600, 1.0f}; }

struct Engine {
    orv::fakes::RmlUiRecorder recorder;
    Engine() {
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        set_global_style_sheet("");
        // The windows' own sheets, from the source tree.
        vantor::layer_config().resourceDirectory = ORV_SOURCE_DIR "/";
    }
    ~Engine() {
        destroy_documents();
        vantor::rmlui::shutdown();
    }
};

void fill(Pane* pane, int tab) {
    for (int i = 0; i < kRows; ++i)
        pane->add<SelectButton>(SelectButton::Props{"row " + std::to_string(tab) + "." + std::to_string(i), "value"});
}

Window* open_window() {
    auto made = std::make_unique<Window>(Window::Props{true, {}, nullptr});
    Window* w = made.get();
    for (int t = 0; t < 2; ++t)
        w->add_tab("tab " + std::to_string(t),
                   [w, t](Rml::Element* content) { fill(w->add<Pane>(content, Pane::Type::Selectable), t); });
    push_document(std::move(made), true, false);
    return w;
}

void settle_frame() {
    update_documents();
    vantor::rmlui::get_context()->Update();
}

void BM_OpenTabbedWindowTwentyRows(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        Window* w = open_window();
        settle_frame();
        state.PauseTiming();
        w->hide_now(true);
        update_documents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTabbedWindowTwentyRows);

void BM_SwitchTabsTwentyRows(benchmark::State& state) {
    Engine engine;
    Window* w = open_window();
    settle_frame();
    int tab = 0;
    for (auto _ : state) {
        tab ^= 1;
        w->select_tab(tab);
        settle_frame();
    }
}
BENCHMARK(BM_SwitchTabsTwentyRows);

// Reference: the same rows in a pane of a plain document, without window, tab bar or padding.
class Plain : public Document {
public:
    Plain() : Document("<rml><body><div id='root'></div></body></rml>", false, 1) {}
};

void BM_PlainDocumentTwentyRows(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        Document* doc = push_document(std::make_unique<Plain>(), true, false);
        auto pane = std::make_unique<Pane>(doc->element()->GetElementById("root"), Pane::Type::Selectable);
        fill(pane.get(), 0);
        settle_frame();
        state.PauseTiming();
        pane.reset();
        doc->hide_now(true);
        update_documents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainDocumentTwentyRows);

} // namespace
