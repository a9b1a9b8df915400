// Headless set-up for engine tests: a render interface that records every call, a system
// interface with a settable clock and captured log, and in-memory files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/form_controls.h"

namespace orv_test {

// Draws nothing. The lists keep arguments in call order, even for resources released since, while
// the two handle maps hold just what is alive now.
class RecordingRenderInterface : public Rml::RenderInterface {
public:
    struct GeometryRecord {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
    };
    // One entry per RenderGeometry or RenderShader call. The shader is 0 for the former, which
    // tells the two apart.
    struct Draw {
        Rml::CompiledGeometryHandle geometry;
        Rml::Vector2f translation;
        Rml::TextureHandle texture;
        Rml::CompiledShaderHandle shader;
    };

    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex> vertices,
                                                Rml::Span<const int> indices) override;
    void RenderGeometry(Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                        Rml::TextureHandle texture) override;
    void ReleaseGeometry(Rml::CompiledGeometryHandle geometry) override;
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override;
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(Rml::Rectanglei region) override;
    void EnableClipMask(bool enable) override;
    void RenderToClipMask(Rml::ClipMaskOperation operation, Rml::CompiledGeometryHandle geometry,
                          Rml::Vector2f translation) override;
    void SetTransform(const Rml::Matrix4f* transform) override;
    Rml::LayerHandle PushLayer() override;
    void CompositeLayers(Rml::LayerHandle source, Rml::LayerHandle destination, Rml::BlendMode blend_mode,
                         Rml::Span<const Rml::CompiledFilterHandle> filters) override;
    void PopLayer() override;
    Rml::TextureHandle SaveLayerAsTexture() override;
    Rml::CompiledFilterHandle SaveLayerAsMaskImage() override;
    Rml::CompiledFilterHandle CompileFilter(const Rml::String& name, const Rml::Dictionary& parameters) override;
    void ReleaseFilter(Rml::CompiledFilterHandle filter) override;
    Rml::CompiledShaderHandle CompileShader(const Rml::String& name, const Rml::Dictionary& parameters) override;
    void RenderShader(Rml::CompiledShaderHandle shader, Rml::CompiledGeometryHandle geometry, Rml::Vector2f translation,
                      Rml::TextureHandle texture) override;
    void ReleaseShader(Rml::CompiledShaderHandle shader) override;

    // Names of the calls in order ("CompileGeometry", "RenderGeometry", ...).
    std::vector<std::string> calls;
    // Entries vanish on release, so the vertices of a recorded draw can be looked up here only
    // while its geometry is still alive.
    std::map<Rml::CompiledGeometryHandle, GeometryRecord> geometries;
    std::vector<Draw> draws;
    std::map<Rml::TextureHandle, Rml::Vector2i> textures;
    // The value is the size that LoadTexture reports for that source. Fill it before the load is
    // triggered.
    std::map<std::string, Rml::Vector2i> loadable; // sources LoadTexture accepts
    // Name and parameters as given to CompileFilter and CompileShader. ClearLog leaves both lists
    // alone.
    std::vector<std::pair<std::string, Rml::Dictionary>> filters, shaders;
    // Regions and enable flags are kept in separate lists, so their order relative to each other
    // can be read only from `calls`.
    std::vector<Rml::Rectanglei> scissors;
    std::vector<bool> scissor_enabled;
    std::vector<Rml::Matrix4f> transforms;
    std::vector<std::pair<Rml::ClipMaskOperation, Rml::CompiledGeometryHandle>> clip_masks;
    // Raised on creation and lowered on release. They are signed, so one release too many shows as
    // a negative count.
    int live_geometry = 0, live_textures = 0, live_filters = 0, live_shaders = 0;
    // Pushes minus pops, so it is 0 again once the layers are balanced.
    int stack_depth = 0;
    // One counter serves geometry, textures, filters and shaders, so a number is never shared
    // between these kinds. It starts at 1 because 0 means no handle.
    uintptr_t next = 1;

    // Forgets the recorded calls but keeps the handle maps, live counters, filters and shaders.
    // Geometry compiled before the clear may still be drawn after it, and RenderGeometry would
    // report it as released if the map were emptied here.
    void ClearLog() {
        calls.clear();
        draws.clear();
        scissors.clear();
        scissor_enabled.clear();
        transforms.clear();
        clip_masks.clear();
    }
    int Count(const std::string& name) const;
};

class TestSystemInterface : public Rml::SystemInterface {
public:
    // Time stands still until a test sets `now`, which makes timed behaviour repeatable.
    double GetElapsedTime() override { return now; }
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override;
    void SetClipboardText(const Rml::String& text) override { clipboard = text; }
    void GetClipboardText(Rml::String& text) override { text = clipboard; }
    void ActivateKeyboard(Rml::Vector2f caret, float line_height) override {
        ++keyboard_activations;
        last_caret = caret;
        (void)line_height;
    }
    void DeactivateKeyboard() override { ++keyboard_deactivations; }
    void SetMouseCursor(const Rml::String& name) override { cursor = name; }
    // Looks up the whole string. A hit gives the translation and returns 1; otherwise the input is
    // passed on unchanged with 0.
    int TranslateString(Rml::String& out, const Rml::String& in) override {
        auto it = translations.find(in);
        out = it == translations.end() ? in : it->second;
        return it == translations.end() ? 0 : 1;
    }
    std::map<std::string, std::string> translations;

    // In seconds, and never advanced by the class itself.
    double now = 0;
    std::vector<std::pair<Rml::Log::Type, std::string>> log;
    std::string clipboard, cursor;
    int keyboard_activations = 0, keyboard_deactivations = 0;
    Rml::Vector2f last_caret;
    // Counts logged messages of type LT_ERROR; warnings are left out.
    int Errors() const;
};

// Serves files from two separate maps. Open looks in `files` and then on the disk, while MapFile
// looks only in `mapped`, so a path entered in one map is not found through the other.
class MemoryFileInterface : public Rml::FileInterface {
public:
    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;
    // Files in `mapped` are handed out as mappings (their bytes held by the owner); the others are not.
    Rml::SharedPtr<const void> MapFile(const Rml::String& path, Rml::Span<const Rml::byte>& out) override;
    std::map<std::string, std::string> files;
    std::map<std::string, std::shared_ptr<const std::string>> mapped;
    int opens = 0;

private:
    // State of one open handle. Each has its own copy of the data and its own position, so two
    // handles on the same path are read independently.
    struct Open_ {
        std::string data;
        size_t pos = 0;
    };
};

// Starts the library with the recording interfaces and a 800x600 context "test".
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the DejaVu font under the family "sans" (and real name "DejaVu Sans").
    static bool LoadTestFont(bool fallback = false);
    Rml::ElementDocument* Load(const std::string& rml);
    // A document whose body is a block of the given style, in the test font at 16 px, with div and p
    // as blocks and the given extra rules.
    Rml::ElementDocument* LoadStyled(const std::string& body_style, const std::string& rules, const std::string& body);
    // Update + render one frame.
    void Frame();
    Rml::Element* Q(Rml::Element* root, const std::string& selector) { return root->QuerySelector(selector); }

    // The library is given the addresses of these three objects. They are members, so they still
    // exist when TearDown calls Shutdown, which may call back into them.
    RecordingRenderInterface render;
    TestSystemInterface system;
    MemoryFileInterface files;
    // Set by SetUp and owned by the library, so it must not be used once Shutdown has run.
    Rml::Context* context = nullptr;
};

// EngineTest with the test font loaded.
class FontTest : public EngineTest {
protected:
    // The font is loaded after the base class has initialised the library and before a test loads
    // its document, so text has glyphs to be measured with.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(LoadTestFont());
    }
};

std::string FontPath(const char* name = "DejaVuSans.ttf");

} // namespace orv_test
