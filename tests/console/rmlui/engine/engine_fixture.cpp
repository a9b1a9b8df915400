#include "engine_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orv_test {

int RecordingRenderInterface::Count(const std::string& name) const {
    // Whole names are compared, so a misspelt name gives 0 instead of an error.
    return int(std::count(calls.begin(), calls.end(), name));
}

Rml::CompiledGeometryHandle RecordingRenderInterface::CompileGeometry(Rml::Span<const Rml::Vertex> v,
                                                                      Rml::Span<const int> i) {
    calls.push_back("CompileGeometry");
    const auto h = next++;
    // The spans only view the caller's memory, so the data is copied for tests that read it after
    // the call.
    geometries[h] = {std::vector<Rml::Vertex>(v.begin(), v.end()), std::vector<int>(i.begin(), i.end())};
    ++live_geometry;
    return h;
}
void RecordingRenderInterface::RenderGeometry(Rml::CompiledGeometryHandle g, Rml::Vector2f t, Rml::TextureHandle tex) {
    calls.push_back("RenderGeometry");
    // A handle missing from the map was released or never compiled. The check is not fatal, so the
    // draw is recorded either way.
    EXPECT_TRUE(geometries.count(g)) << "rendering released geometry";
    draws.push_back({g, t, tex, 0});
}
void RecordingRenderInterface::ReleaseGeometry(Rml::CompiledGeometryHandle g) {
    calls.push_back("ReleaseGeometry");
    // erase returns the number of entries removed, so a second release yields 0 and fails the
    // check.
    EXPECT_TRUE(geometries.erase(g)) << "double release";
    --live_geometry;
}
Rml::TextureHandle RecordingRenderInterface::LoadTexture(Rml::Vector2i& dims, const Rml::String& source) {
    calls.push_back("LoadTexture");
    auto it = loadable.find(source);
    // An unlisted source returns before a handle is taken or a counter raised, so a failed load
    // leaves nothing but its entry in `calls`.
    if (it == loadable.end()) return 0;
    dims = it->second;
    const auto h = next++;
    textures[h] = dims;
    ++live_textures;
    return h;
}
Rml::TextureHandle RecordingRenderInterface::GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i dims) {
    calls.push_back("GenerateTexture");
    // Four bytes per pixel are expected, so a 2 by 3 texture needs 24. The casts come before the
    // multiplication to keep it out of int range limits.
    EXPECT_EQ(source.size(), size_t(dims.x) * size_t(dims.y) * 4);
    const auto h = next++;
    textures[h] = dims;
    ++live_textures;
    return h;
}
void RecordingRenderInterface::ReleaseTexture(Rml::TextureHandle t) {
    calls.push_back("ReleaseTexture");
    EXPECT_TRUE(textures.erase(t)) << "double texture release";
    --live_textures;
}
void RecordingRenderInterface::EnableScissorRegion(bool enable) {
    calls.push_back("EnableScissorRegion");
    scissor_enabled.push_back(enable);
}
void RecordingRenderInterface::SetScissorRegion(Rml::Rectanglei region) {
    calls.push_back("SetScissorRegion");
    scissors.push_back(region);
}
void RecordingRenderInterface::EnableClipMask(bool) { calls.push_back("EnableClipMask"); }
void RecordingRenderInterface::RenderToClipMask(Rml::ClipMaskOperation op, Rml::CompiledGeometryHandle g,
                                                Rml::Vector2f) {
    calls.push_back("RenderToClipMask");
    clip_masks.push_back({op, g});
    EXPECT_TRUE(geometries.count(g));
}
void RecordingRenderInterface::SetTransform(const Rml::Matrix4f* t) {
    calls.push_back("SetTransform");
    // A null pointer is stored as the identity matrix, so every call leaves one entry.
    transforms.push_back(t ? *t : Rml::Matrix4f::Identity());
}
Rml::LayerHandle RecordingRenderInterface::PushLayer() {
    calls.push_back("PushLayer");
    // The handle is the new depth: the first layer gets 1 and one nested in it 2. After a pop the
    // same number is handed out again.
    return Rml::LayerHandle(++stack_depth);
}
void RecordingRenderInterface::CompositeLayers(Rml::LayerHandle, Rml::LayerHandle, Rml::BlendMode,
                                               Rml::Span<const Rml::CompiledFilterHandle>) {
    calls.push_back("CompositeLayers");
}
void RecordingRenderInterface::PopLayer() {
    calls.push_back("PopLayer");
    --stack_depth;
}
Rml::TextureHandle RecordingRenderInterface::SaveLayerAsTexture() {
    calls.push_back("SaveLayerAsTexture");
    return 0;
}
Rml::CompiledFilterHandle RecordingRenderInterface::SaveLayerAsMaskImage() {
    calls.push_back("SaveLayerAsMaskImage");
    // A mask image shares the counter with compiled filters, because both kinds of handle are of
    // the type ReleaseFilter takes.
    ++live_filters;
    return next++;
}
Rml::CompiledFilterHandle RecordingRenderInterface::CompileFilter(const Rml::String& name, const Rml::Dictionary& p) {
    calls.push_back("CompileFilter");
    filters.push_back({name, p});
    ++live_filters;
    return next++;
}
void RecordingRenderInterface::ReleaseFilter(Rml::CompiledFilterHandle) {
    calls.push_back("ReleaseFilter");
    --live_filters;
}
Rml::CompiledShaderHandle RecordingRenderInterface::CompileShader(const Rml::String& name, const Rml::Dictionary& p) {
    calls.push_back("CompileShader");
    shaders.push_back({name, p});
    ++live_shaders;
    return next++;
}
void RecordingRenderInterface::RenderShader(Rml::CompiledShaderHandle s, Rml::CompiledGeometryHandle g, Rml::Vector2f t,
                                            Rml::TextureHandle tex) {
    calls.push_back("RenderShader");
    // Goes into the same list as plain draws, which carry shader 0, so the order between the two
    // kinds is kept.
    draws.push_back({g, t, tex, s});
}
void RecordingRenderInterface::ReleaseShader(Rml::CompiledShaderHandle) {
    calls.push_back("ReleaseShader");
    --live_shaders;
}

bool TestSystemInterface::LogMessage(Rml::Log::Type type, const Rml::String& message) {
    log.push_back({type, message});
    // Only errors give false; other message types give true.
    return type != Rml::Log::LT_ERROR;
}
int TestSystemInterface::Errors() const {
    return int(std::count_if(log.begin(), log.end(), [](auto& l) { return l.first == Rml::Log::LT_ERROR; }));
}

Rml::FileHandle MemoryFileInterface::Open(const Rml::String& path) {
    // Counted before the lookup, so failed opens are included.
    ++opens;
    auto it = files.find(path);
    if (it == files.end()) {
        // Paths not held in memory fall back to the disk, so real files such as the one FontPath
        // names can be opened too.
        std::ifstream in(path, std::ios::binary);
        if (!in) return 0;
        std::stringstream ss;
        ss << in.rdbuf();
        return reinterpret_cast<Rml::FileHandle>(new Open_{ss.str(), 0});
    }
    // The handle is the address of a heap copy that Close deletes. Changing `files` later does not
    // affect a file already open.
    return reinterpret_cast<Rml::FileHandle>(new Open_{it->second, 0});
}
Rml::SharedPtr<const void> MemoryFileInterface::MapFile(const Rml::String& path, Rml::Span<const Rml::byte>& out) {
    auto it = mapped.find(path);
    if (it == mapped.end()) return nullptr;
    // The span points into the string that the returned pointer keeps alive, so it must not
    // outlive that pointer and the map entry.
    out = {reinterpret_cast<const Rml::byte*>(it->second->data()), it->second->size()};
    return it->second;
}
void MemoryFileInterface::Close(Rml::FileHandle f) { delete reinterpret_cast<Open_*>(f); }
size_t MemoryFileInterface::Read(void* buffer, size_t size, Rml::FileHandle f) {
    auto* o = reinterpret_cast<Open_*>(f);
    // Seek and Read keep the position within the data, so the subtraction cannot wrap. With 10
    // bytes and position 8, a request for 4 returns 2 and the next one 0.
    const size_t n = std::min(size, o->data.size() - o->pos);
    std::memcpy(buffer, o->data.data() + o->pos, n);
    o->pos += n;
    return n;
}
bool MemoryFileInterface::Seek(Rml::FileHandle f, long offset, int origin) {
    auto* o = reinterpret_cast<Open_*>(f);
    // An origin other than SEEK_SET and SEEK_CUR counts from the end: offset -4 in 10 bytes gives
    // position 6.
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(o->pos) : long(o->data.size());
    const long p = base + offset;
    // The position just past the last byte is allowed, and a refused seek leaves the old position
    // in place.
    if (p < 0 || size_t(p) > o->data.size()) return false;
    o->pos = size_t(p);
    return true;
}
size_t MemoryFileInterface::Tell(Rml::FileHandle f) { return reinterpret_cast<Open_*>(f)->pos; }

std::string FontPath(const char* name) { return std::string("/usr/share/fonts/truetype/dejavu/") + name; }

void EngineTest::SetUp() {
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&render);
    Rml::SetFileInterface(&files);
    ASSERT_TRUE(Rml::Initialise());
    context = Rml::CreateContext("test", {800, 600});
    ASSERT_NE(context, nullptr);
}

void EngineTest::TearDown() {
    Rml::Shutdown();
    EXPECT_EQ(render.live_geometry, 0) << "geometry leaked";
    EXPECT_EQ(render.live_textures, 0) << "textures leaked";
}

bool EngineTest::LoadTestFont(bool fallback) { return Rml::LoadFontFace(FontPath(), fallback); }

Rml::ElementDocument* EngineTest::Load(const std::string& rml) {
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(rml, "mem/doc.rml");
    // A failed load skips Show but still updates, and the caller gets the null pointer.
    if (doc) doc->Show();
    context->Update();
    return doc;
}

Rml::ElementDocument* EngineTest::LoadStyled(const std::string& body_style, const std::string& rules,
                                             const std::string& body) {
    // By the cascade, `body_style` overrides the defaults written before it in the same block, and
    // `rules` override the div and p rule at equal specificity. The strings are inserted
    // unescaped.
    return Load("<rml><head><style>body { display: block; font-family: 'DejaVu Sans'; font-size: 16px; " + body_style +
                " } div, p { display: block; } " + rules + "</style></head><body>" + body + "</body></rml>");
}

void EngineTest::Frame() {
    context->Update();
    context->Render();
}

} // namespace orv_test
