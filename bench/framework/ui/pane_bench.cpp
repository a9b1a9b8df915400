// One frame's update of a pane of 40 rows bound to callbacks, with the element writes it makes,
// beside the obvious reference that writes every row's shown state each frame.
#include <benchmark/benchmark.h>

#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/bool_button.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/number_button.h"
#include "framework/ui/pane.h"
#include "framework/ui/select_button.h"

#include "support/alloc_counter.h"

#include <memory>
#include <string>

namespace {

using namespace nimbrel::ui;

// Compares a pane's own update with a plain rewrite of every row, in time, allocations and element
// writes. Setup brings up the interface on a recording renderer, pushes one page and fills a pane
// with rows whose callbacks read arrays held in Setup itself. Both benchmarks build the same
// Setup, sample the two global counters after it, run their loop and let report turn the
// differences into figures per iteration. Nothing changes the arrays during the loops, so the
// pane's update is measured on a model at rest.
constexpr int kRows = 40;

// There is no real window; the platform callbacks answer with null and a fixed 800 x 600 size at
// scale 1.
SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {800, 600, 800, 600, 800, 600, 1.0f}; }

// The root div is the element Setup looks up by id as the pane's parent.
class Page : public Document {
public:
    Page() : Document("<rml><body><div id='root'></div></body></rml>", false, 1) {}
};

// A pane of bool, number and plain controlled rows over a model that stays unchanged.
struct Setup {
    // Declared first and so destroyed last, after the destructor body has shut the interface down.
    orv::fakes::RmlUiRecorder recorder;
    // Not owned: the page is handed to the document stack, and this pointer is valid until
    // destroy_documents.
    Document* doc = nullptr;
    std::unique_ptr<Pane> pane;
    // The rows' callbacks capture this and index these arrays, so a Setup must stay at its address
    // for as long as the pane exists.
    bool flags[kRows] = {};
    int numbers[kRows] = {};
    std::string texts[kRows];
    Setup() {
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        set_global_style_sheet("");
        doc = push_document(std::make_unique<Page>(), true, false);
        pane = std::make_unique<Pane>(doc->element()->GetElementById("root"), Pane::Type::Selectable);
        for (int i = 0; i < kRows; ++i) {
            numbers[i] = i * 3;
            texts[i] = "value " + std::to_string(i);
            const std::string label = "row " + std::to_string(i);
            // The remainder spreads the kinds evenly: 14 bool rows (0, 3, ... 39), 13 number rows
            // and 13 plain ones.
            switch (i % 3) {
            case 0:
                pane->add<BoolButton>(BoolButton::Props{label,
                                                        "",
                                                        [this, i] { return flags[i]; },
                                                        [this, i](bool v) { flags[i] = v; },
                                                        {},
                                                        [this, i] { return flags[i]; },
                                                        {}});
                break;
            case 1:
                pane->add<NumberButton>(NumberButton::Props{label,
                                                            [this, i] { return numbers[i]; },
                                                            [this, i](int v) { numbers[i] = v; },
                                                            {},
                                                            [this, i] { return numbers[i] != 0; },
                                                            0,
                                                            100,
                                                            1,
                                                            "",
                                                            "%"});
                break;
            default:
                pane->add<ControlledSelectButton>(
                    ControlledSelectButton::Props{label, [this, i] { return texts[i]; }, {}, {}, true});
            }
        }
        // A few updates up front let the rows write their first state, so that this work falls
        // before the counters are sampled.
        for (int i = 0; i < 4; ++i) pane->update();
    }
    ~Setup() {
        // Teardown runs against the order of construction: the pane sits inside the page's
        // element, and the page needs the interface still running.
        pane.reset();
        destroy_documents();
        vantor::rmlui::shutdown();
    }
};

// allocs and writes are counter readings from before the loop, not amounts. With 500 before, 900
// now and 40 iterations, the result is 10 per iteration.
void report(benchmark::State& state, std::uint64_t allocs, std::uint64_t writes) {
    const double n = double(state.iterations());
    state.counters["allocs/iter"] = benchmark::Counter(double(orv::bench::allocations() - allocs) / n);
    state.counters["writes/iter"] = benchmark::Counter(double(Rml::GetElementWriteCount() - writes) / n);
}

void BM_PaneUpdateFortyRows(benchmark::State& state) {
    Setup setup;
    // Sampled after Setup is complete, so building the rows is not charged to the loop.
    const std::uint64_t allocs = orv::bench::allocations(), writes = Rml::GetElementWriteCount();
    for (auto _ : state) setup.pane->update();
    report(state, allocs, writes);
}
BENCHMARK(BM_PaneUpdateFortyRows);

// Reference: the same rows' value text, modified class and disabled state written every frame.
void BM_RewriteFortyRows(benchmark::State& state) {
    Setup setup;
    const std::uint64_t allocs = orv::bench::allocations(), writes = Rml::GetElementWriteCount();
    for (auto _ : state)
        for (const auto& child : setup.pane->children()) {
            // The cast is unchecked and relies on every child deriving from this base, as the
            // three kinds added in Setup do. Another kind of child there would make it undefined
            // behaviour.
            auto* row = static_cast<BaseControlledSelectButton*>(child.get());
            const bool modified = row->modified();
            // The loop compares nothing with what is already shown; the value goes through the
            // same callbacks the rows were built with.
            set_element_text(row->value_element(), select_value_text(row->value_text(), modified));
            row->value_element()->SetClass("modified", modified);
            row->element()->SetPseudoClass("disabled", row->disabled());
        }
    report(state, allocs, writes);
}
BENCHMARK(BM_RewriteFortyRows);

} // namespace
