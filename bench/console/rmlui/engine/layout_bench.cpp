// Layout and per-frame cost of a settings-like document of 40 rows.
#include <benchmark/benchmark.h>

#include "console/rmlui/engine/core.h"

namespace {

// Times RmlUi's layout and frame work with no GPU behind it: a render interface that mostly counts
// calls and a system interface whose time stands still replace the real backend. Each benchmark
// builds its own engine, loads the same generated 40-row document into a 640 x 480 context and
// drives it through Update, and through Render where frames matter. One repeats load, layout and
// close, one repeats an unchanged frame, and one changes a single text before each frame. The
// counters live in the render interface, which lets the steady benchmark compare geometry work
// before and after its loop.
class CountingRender : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        ++compiled;
        // Pre-increment makes the first handle 1, because RmlUi reads a zero handle as a failed
        // compile. Generated textures draw from the same counter.
        return ++next;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override { ++draws; }
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override { ++released; }
    Rml::TextureHandle LoadTexture(Rml::Vector2i& d, const Rml::String&) override { return 0; }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return ++next; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override { ++scissors; }
    uintptr_t next = 0;
    long compiled = 0, released = 0, draws = 0, scissors = 0;
};

class FixedClock : public Rml::SystemInterface {
public:
    // With time frozen, nothing that depends on elapsed time can make one frame differ from the
    // next.
    double GetElapsedTime() override { return 1.0; }
    // True tells RmlUi to carry on after the message; false would ask for a debugger break.
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

std::string SettingsDocument() {
    std::string rml = R"(<rml><head><style>
    body { display: block; width: 640px; height: 480px; font-family: 'DejaVu Sans'; font-size: 14px; color: #e0e0e0; }
    div { display: block; }
    #list { height: 400px; overflow: auto; padding: 8px; background-color: #101418; }
    .row { height: 28px; padding: 4px 8px; border-bottom: 1px #303840; }
    .row:hover { background-color: #202830; }
    .label { display: inline-block; width: 300px; }
    .value { display: inline-block; width: 120px; text-align: right; }
    .button { display: inline-block; width: 80px; background-color: #304050; border-radius: 4px; tab-index: auto; }
  </style></head><body><div id="list">)";
    // A row takes 28 px of content, 8 of padding and 1 of border, so 40 rows need 1480 px inside a
    // 400 px list and the overflow path is part of the layout.
    for (int i = 0; i < 40; ++i)
        rml += "<div class='row'><span class='label'>Setting number " + std::to_string(i) +
               "</span><span class='value'>" + std::to_string(i * 10) +
               " %</span><span class='button'>Change</span></div>";
    rml += "</div></body></rml>";
    return rml;
}

struct Engine {
    CountingRender render;
    FixedClock clock;
    Rml::Context* context = nullptr;
    Engine() {
        // RmlUi keeps these as raw pointers and needs them before Initialise. The font and the
        // context can only follow it.
        Rml::SetRenderInterface(&render);
        Rml::SetSystemInterface(&clock);
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        context = Rml::CreateContext("bench", {640, 480});
    }
    // Shutdown runs before the members are destroyed, so the geometry it releases still reaches a
    // live render interface.
    ~Engine() { Rml::Shutdown(); }
};

void BM_LoadAndLayout(benchmark::State& state) {
    Engine engine;
    const std::string rml = SettingsDocument();
    for (auto _ : state) {
        Rml::ElementDocument* doc = engine.context->LoadDocumentFromMemory(rml);
        doc->Show();
        engine.context->Update();
        benchmark::DoNotOptimize(doc->GetBox());
        doc->Close();
        // Close only queues the document; the next Update unloads it. Without that Update, closed
        // documents would still be waiting when the next iteration loads its own.
        engine.context->Update();
    }
}
BENCHMARK(BM_LoadAndLayout)->Unit(benchmark::kMicrosecond);

void BM_SteadyUpdateAndRender(benchmark::State& state) {
    Engine engine;
    Rml::ElementDocument* doc = engine.context->LoadDocumentFromMemory(SettingsDocument());
    doc->Show();
    engine.context->Update();
    engine.context->Render();
    // Baseline taken after one full frame, so the first compile of the geometry does not count as
    // a change.
    const long compiled = engine.render.compiled, released = engine.render.released;
    for (auto _ : state) {
        engine.context->Update();
        engine.context->Render();
    }
    if (engine.render.compiled != compiled || engine.render.released != released)
        state.SkipWithError("steady frames changed geometry");
    state.counters["geometry_changes"] = double(engine.render.compiled - compiled + engine.render.released - released);
    state.counters["draws_per_frame"] =
        benchmark::Counter(double(engine.render.draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyUpdateAndRender)->Unit(benchmark::kMicrosecond);

void BM_RelayoutAfterTextChange(benchmark::State& state) {
    Engine engine;
    Rml::ElementDocument* doc = engine.context->LoadDocumentFromMemory(SettingsDocument());
    doc->Show();
    engine.context->Update();
    Rml::ElementList values;
    doc->QuerySelectorAll(values, ".value");
    int n = 0;
    for (auto _ : state) {
        // The row index wraps but the text does not: at n = 40 row 0 goes from "0 %" to "40 %", so
        // later passes still bring new text.
        values[size_t(n % 40)]->SetInnerRML(std::to_string(n) + " %");
        ++n;
        engine.context->Update();
        engine.context->Render();
    }
}
BENCHMARK(BM_RelayoutAfterTextChange)->Unit(benchmark::kMicrosecond);

} // namespace
