// Cost of one router event through the interface's navigation layer and of one update_documents
// with three documents shown, each beside its reference, with allocations per iteration.
#include <benchmark/benchmark.h>

#include "console/input/router.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "fakes/rmlui_recorder.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"

#include "support/alloc_counter.h"

#include <memory>

namespace {

namespace in = vantor::input;
using namespace nimbrel::ui;

SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {800, 600, 800, 600, 800, 600, 1.0f}; }
double g_now = 0;
double fake_clock() { return g_now; }

class Shown : public Document {
public:
    Shown() : Document("<rml><body><button>b</button><p>text</p></body></rml>", false, 1) {}
    void update() override { ++updates; }
    int updates = 0;
};

struct Setup {
    orv::fakes::RmlUiRecorder recorder;
    Document* docs[3] = {};
    Setup() {
        vantor::rmlui::set_platform({&no_window, &window_size});
        vantor::rmlui::initialize(window_size());
        set_nav_clock(&fake_clock);
        set_global_style_sheet("");
        init_input();
        for (Document*& d : docs) d = push_document(std::make_unique<Shown>(), true, false);
    }
    ~Setup() {
        destroy_documents();
        vantor::rmlui::shutdown();
    }
};

in::Event key_event(bool down) {
    in::Event e;
    e.source = in::keyboard_source();
    e.payload = in::KeyEvent{4, 0, 0, down, false}; // "A": not a navigation key
    return e;
}

void report(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(double(orv::bench::allocations() - before) / double(state.iterations()));
}

// Posts a key press and release per iteration, after a warm-up.
void post_keys(benchmark::State& state) {
    const in::Event down = key_event(true), up = key_event(false);
    for (int i = 0; i < 16; ++i) {
        in::post_event(down);
        in::post_event(up);
    }
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state) {
        in::post_event(down);
        in::post_event(up);
    }
    report(state, before);
}

void BM_RouterEventThroughUiLayer(benchmark::State& state) {
    Setup setup;
    post_keys(state);
}
BENCHMARK(BM_RouterEventThroughUiLayer);

std::int32_t pass(const in::Event*, void*) { return 0; }

// Reference: the same events through the router with one layer that does nothing.
void BM_RouterEventThroughEmptyLayer(benchmark::State& state) {
    in::LayerDesc desc;
    desc.name = "bench.empty";
    desc.priority = 100;
    desc.on_event = &pass;
    const std::uint64_t layer = in::add_layer(&desc);
    post_keys(state);
    in::remove_layer(layer);
}
BENCHMARK(BM_RouterEventThroughEmptyLayer);

// Reference: the same events handed straight to the interface context (what the layer routes).
void BM_EventIntoContextOnly(benchmark::State& state) {
    Setup setup;
    const in::Event down = key_event(true), up = key_event(false);
    vantor::rmlui::handle_input_event(down);
    vantor::rmlui::handle_input_event(up);
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state) {
        vantor::rmlui::handle_input_event(down);
        vantor::rmlui::handle_input_event(up);
    }
    report(state, before);
}
BENCHMARK(BM_EventIntoContextOnly);

void BM_UpdateDocumentsThreeShown(benchmark::State& state) {
    Setup setup;
    for (int i = 0; i < 16; ++i) update_documents();
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state) {
        g_now += 1.0 / 60;
        update_documents();
    }
    report(state, before);
}
BENCHMARK(BM_UpdateDocumentsThreeShown);

// Reference: the three documents' own updates called directly.
void BM_ThreeDirectUpdates(benchmark::State& state) {
    Setup setup;
    const std::uint64_t before = orv::bench::allocations();
    for (auto _ : state)
        for (Document* d : setup.docs) d->update();
    report(state, before);
}
BENCHMARK(BM_ThreeDirectUpdates);

} // namespace
