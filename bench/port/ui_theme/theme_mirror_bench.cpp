// Mirroring a settings-sized document (two panes of 40 rows with labels, values and a select
// box) into its overlay once per frame: the steady frame, where nothing changed and nothing may
// be written, against rebuilding the overlay's children from scratch every frame.
#include "port/ui_theme/theme_wipe.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Keeps geometry on the CPU and draws nothing.
class NullRender : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return ++next_;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i&, const Rml::String&) override { return 0; }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return ++next_; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}

private:
    uintptr_t next_ = 0;
};

std::string settings_document() {
    std::string rml = R"(<rml><head><style>
        body { display: block; width: 800px; } div, p { display: block; }
        .row { height: 20px; padding: 2px 8px; } .value { display: inline-block; width: 60px; }
        </style></head><body><div class="frame" open="">)";
    for (int pane = 0; pane < 2; ++pane) {
        rml += "<div class=\"pane\">";
        for (int i = 0; i < 40; ++i)
            rml += "<div class=\"row\" data-index=\"" + std::to_string(i) + "\"><p class=\"label\">Setting " +
                   std::to_string(i) + "</p><span class=\"value\" style=\"width: 64px;\">" + std::to_string(i * 3) +
                   "</span></div>";
        rml += "</div>";
    }
    return rml + "<select><option value=\"a\">A</option><option value=\"b\">B</option></select></div></body></rml>";
}

struct Scene {
    NullRender render;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* target = nullptr;
    std::unique_ptr<hmts::ui::ThemeWipeLayer> layer;
    Scene() {
        Rml::SetRenderInterface(&render);
        Rml::Initialise();
        context = Rml::CreateContext("bench", {800, 600});
        context->GetRootElement()->SetProperty("--color-text", "#e0e0e0");
        target = context->LoadDocumentFromMemory(settings_document(), "mem/settings.rml");
        target->Show();
        layer = hmts::ui::theme_overlay(context, target, false);
        layer->sync();
        context->Update();
    }
    ~Scene() {
        layer.reset();
        Rml::Shutdown();
    }
};

void BM_MirrorSteadyFrame(benchmark::State& state) {
    Scene scene;
    int64_t dirtied = 0;
    for (auto _ : state) {
        scene.layer->sync();
        dirtied += scene.layer->overlay->IsLayoutDirty() ? 1 : 0;
        scene.context->Update();
    }
    state.counters["layouts_dirtied"] = double(dirtied); // a steady frame writes nothing
}
BENCHMARK(BM_MirrorSteadyFrame);

// Reference: the overlay's children dropped and mirrored again from scratch every frame.
void BM_MirrorRebuildEveryFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        Rml::Element* copy = scene.layer->overlay;
        while (copy->GetNumChildren() > 0) copy->RemoveChild(copy->GetChild(copy->GetNumChildren() - 1));
        scene.layer->sync();
        scene.context->Update();
    }
}
BENCHMARK(BM_MirrorRebuildEveryFrame);

} // namespace
