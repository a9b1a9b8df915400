// Per-frame cost of the interface backend for a 40-row document: recording through the render
// interface (passes, draws and allocations per frame) against the engine's own update and render
// with nothing recorded; and the Dear ImGui frame copy against Dear ImGui's render alone.
#include "support/alloc_counter.h"

#include "console/gpu/context.h"
#include "console/imgui/glue.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "console/rmlui/gfx_recorder.h"
#include "support/wgpu_device.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Serves both as the initial size and as the platform's size callback, so the two agree.
VantorWindowSize window_size() { return {640, 480, 640, 480, 640, 480, 1.0f}; }

// Each row takes 10 px of height plus a 1 px border, so 40 rows need 440 px and fit in the 460 px
// list; no row box is cut off by its hidden overflow.
std::string forty_rows() {
    std::string rml = R"(<rml><head><style>
        body { width: 640px; height: 480px; margin: 0; font-family: 'DejaVu Sans'; font-size: 13px; color: #e0e0e0; }
        #list { height: 460px; overflow: hidden; background-color: #101418; }
        .row { display: block; height: 10px; padding: 0 8px; border-bottom: 1px #303840; }
        .value { display: inline-block; width: 60px; background-color: #304050; border-radius: 3px; }
        </style></head><body><div id="list">)";
    for (int i = 0; i < 40; ++i)
        rml += "<div class=\"row\">Setting " + std::to_string(i) + " <span class=\"value\">" + std::to_string(i * 7) +
               "</span></div>";
    return rml + "</div></body></rml>";
}

// Counts what the render interface records and keeps nothing, so the figures are the backend's.
class CountingRecorder : public vantor::rmlui::GfxRecorder {
public:
    // Installs itself on construction and puts the former recorder back on destruction, so nested
    // recorders have to be destroyed in reverse order.
    CountingRecorder() { previous_ = vantor::rmlui::set_gfx_recorder(this); }
    ~CountingRecorder() override { vantor::rmlui::set_gfx_recorder(previous_); }
    // Nothing is stored, so each range starts at offset 0 and only its size reflects the request.
    vantor::rmlui::BufferRange push_verts(const void*, uint32_t size, uint32_t) override { return {0, size}; }
    vantor::rmlui::BufferRange push_indices(const void*, uint32_t size, uint32_t) override { return {0, size}; }
    vantor::rmlui::BufferRange push_uniform(const void*, uint32_t size) override { return {0, size}; }
    void push_texture_data(const void*, uint32_t, uint32_t, WGPUTexture, uint32_t, WGPUExtent3D) override {}
    // Depends on the shader alone; shader 0 yields handle 1, not 0.
    uint64_t resolve_pipeline(const vantor::rmlui::PipelineConfig& c) override { return c.shader + 1; }
    void push_draw(const vantor::rmlui::DrawCommand&) override { ++draws; }
    void begin_pass(const vantor::rmlui::PassDesc&) override { ++passes; }
    void end_current_pass() override {}
    void set_viewport(float, float, float, float, float, float) override {}
    void set_scissor(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    uint64_t texture_group(WGPUTextureView view) override { return reinterpret_cast<uintptr_t>(view); }
    uint64_t uniform_group() override { return 1; }
    size_t passes = 0, draws = 0;

private:
    vantor::rmlui::GfxRecorder* previous_ = nullptr;
};

// Brings up the whole interface on a null device. The destructor body runs before the members are
// destroyed, so shutdown still finds the recorder installed and the device alive; after that the
// recorder restores its predecessor and the test device goes last.
struct Interface {
    orv::test::TestDevice device{WGPUBackendType_Null};
    CountingRecorder recorder;
    vantor::rmlui::Platform previous;
    bool ready = false;
    Interface() {
        if (!device) return;
        // Adds a reference for vantor::gpu::device to hold beside the one TestDevice keeps.
        wgpuDeviceAddRef(device.device);
        vantor::gpu::device.reset(device.device);
        previous = vantor::rmlui::set_platform({nullptr, &window_size});
        vantor::rmlui::initialize(window_size());
        // The document's body style names this font family, so the face is loaded before the
        // document.
        Rml::LoadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        Rml::ElementDocument* doc = vantor::rmlui::get_context()->LoadDocumentFromMemory(forty_rows());
        if (!doc) return;
        doc->Show();
        // Set only once the document is loaded and shown; the benchmarks skip themselves when it
        // is still false.
        ready = true;
    }
    ~Interface() {
        // Shutdown comes first, while the platform callbacks and the global device are still in
        // place.
        vantor::rmlui::shutdown();
        vantor::rmlui::set_platform(previous);
        vantor::gpu::device.reset();
    }
};

void BM_RecordFrame(benchmark::State& state) {
    Interface ui;
    if (!ui.ready) return state.SkipWithError("no null device or document");
    const vantor::gpu::Viewport viewport{0, 0, 640, 480, 0, 1};
    vantor::rmlui::render(viewport, {}); // first frame: targets, glyph atlases
    // Drops the counts of the first frame, so the averages describe repeated frames only.
    ui.recorder.passes = ui.recorder.draws = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = orv::bench::allocations();
        vantor::rmlui::RenderResult r = vantor::rmlui::render(viewport, {});
        // The difference covers the render call alone; releasing the layer below is timed but not
        // counted.
        allocations += orv::bench::allocations() - before;
        // The returned bind group belongs to the caller. Without the release, one would pile up
        // with every frame.
        if (r.layer) wgpuBindGroupRelease(r.layer);
    }
    const double frames = double(state.iterations());
    state.counters["passes"] = double(ui.recorder.passes) / frames;
    state.counters["draws"] = double(ui.recorder.draws) / frames;
    state.counters["allocations"] = double(allocations) / frames;
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

// Reference: the engine's update and render of the same document with no frame begun (every
// draw is dropped at once).
void BM_EngineOnlyFrame(benchmark::State& state) {
    Interface ui;
    if (!ui.ready) return state.SkipWithError("no null device or document");
    Rml::Context* context = vantor::rmlui::get_context();
    // One untimed update and render, so the first layout of the document is in neither the time
    // nor the allocation count.
    context->Update();
    context->Render();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = orv::bench::allocations();
        context->Update();
        context->Render();
        allocations += orv::bench::allocations() - before;
    }
    state.counters["allocations"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_EngineOnlyFrame)->Unit(benchmark::kMicrosecond);

struct Overlay {
    Overlay() {
        vantor::imgui::initialize();
        ImGuiIO& io = ImGui::GetIO();
        // No platform backend feeds Dear ImGui here, so the display size and the time step it
        // needs for a new frame are set by hand.
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        // Announces a renderer that handles texture requests, so NewFrame does not need a font
        // atlas built beforehand.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~Overlay() { ImGui::DestroyContext(); }
    // Builds the same window with 60 text lines each time but leaves the frame open: the caller
    // has to finish it, with ImGui::Render or with vantor::imgui::render.
    static void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 600));
        ImGui::Begin("stats");
        for (int i = 0; i < 60; ++i) ImGui::Text("counter %d: %d", i, i * 37);
        ImGui::End();
    }
};

void BM_ImGuiRender(benchmark::State& state) {
    Overlay overlay;
    for (auto _ : state) {
        Overlay::frame();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
}
BENCHMARK(BM_ImGuiRender)->Unit(benchmark::kMicrosecond);

void BM_ImGuiRenderAndCopy(benchmark::State& state) {
    Overlay overlay;
    uint64_t allocations = 0, vertices = 0;
    for (auto _ : state) {
        Overlay::frame();
        // Read after the window is built, so the allocations are those of rendering and copying,
        // while the measured time includes building the window too.
        const uint64_t before = orv::bench::allocations();
        std::shared_ptr<ImDrawData> copy = vantor::imgui::render();
        allocations += orv::bench::allocations() - before;
        // Summed over the frames and averaged below, this shows how much geometry each copy
        // carries. The copy goes out of scope within the iteration, so giving it up is timed as
        // well.
        vertices += uint64_t(copy->TotalVtxCount);
    }
    state.counters["allocations"] = double(allocations) / double(state.iterations());
    state.counters["vertices"] = double(vertices) / double(state.iterations());
}
BENCHMARK(BM_ImGuiRenderAndCopy)->Unit(benchmark::kMicrosecond);

} // namespace
