// A library set-up for the fuzz targets: a render interface that hands out handles and keeps
// nothing, a quiet system interface, and a context with one loaded font when available.
#pragma once

#include "console/rmlui/engine/core.h"

namespace orv_fuzz {

class NullRender : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return ++next;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& d, const Rml::String&) override {
        d = {4, 4};
        return ++next;
    }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte>, Rml::Vector2i) override { return ++next; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
    uintptr_t next = 0;
};

class QuietSystem : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return now += 0.05; }
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
    double now = 0;
};

inline Rml::Context* FuzzContext() {
    static NullRender render;
    static QuietSystem system;
    static Rml::Context* context = [] {
        Rml::SetRenderInterface(&render);
        Rml::SetSystemInterface(&system);
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return Rml::CreateContext("fuzz", {320, 240});
    }();
    return context;
}

} // namespace orv_fuzz
