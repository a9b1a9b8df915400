// The interface backend's file, system and texture services, as tables of the cases their
// behaviour turns on.
#include "console/config/layer_config.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/file_interface.h"
#include "console/rmlui/render_interface.h"
#include "console/rmlui/sdl_platform.h"
#include "console/rmlui/system_interface.h"
#include "console/rmlui/texture_providers.h"
#include "fakes/rmlui_recorder.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vantor::rmlui;

TEST(FileInterface, PathRules) {
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"file://res/rml/a.rml", "/opt/app/", "/opt/app/res/rml/a.rml"},
        {"file:///tmp/a", "/opt/app/", "/tmp/a"},
        {"C:/x.rcss", "/opt/app/", "C:/x.rcss"},
        {"C:\\x.rcss", "/opt/app/", "C:\\x.rcss"},
        {"/x", "/opt/app/", "/x"},
        {"\\x", "/opt/app/", "\\x"},
        {"C:x", "/opt/app/", "/opt/app/C:x"},
        {"res/a.png", "", "res/a.png"},
        {"file://", "/opt/app/", ""},
        {"fonts/a.ttf", "base", "basefonts/a.ttf"}, // plain concatenation
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_resource_path(c.path, c.folder), c.expected) << c.path;
}

// Correct use comes first and must leave the log empty, so that the three misuse calls afterwards
// can be checked by their position in it.
TEST(FileInterface, ReadsSeeksAndReportsMisuse) {
    orv::test::TempDir dir("rmlui-files");
    {
        // Binary mode keeps the size at exactly 60 bytes, which the read and length checks rely
        // on.
        std::ofstream out(dir / "sixty.bin", std::ios::binary);
        out << std::string(60, 'x');
    }
    orv::test::LayerLog log;
    // The layer configuration is shared by the whole process, so the folder is set here and not
    // assumed from an earlier test.
    vantor::layer_config().resourceDirectory = nullptr;
    FileInterface_SDL files;
    Rml::FileHandle h = files.Open((dir / "sixty.bin").string());
    ASSERT_NE(h, 0u);
    char buffer[100];
    // Asking for 100 bytes of a 60-byte file is a short read: it returns what was there and does
    // not count as an error.
    EXPECT_EQ(files.Read(buffer, 100, h), 60u);
    EXPECT_EQ(files.Length(h), 60u);
    // Origin 0 counts from the start of the file, so Tell gives 10 although the read before it had
    // reached the end.
    EXPECT_TRUE(files.Seek(h, 10, 0));
    EXPECT_EQ(files.Tell(h), 10u);
    // A read of zero bytes is valid even with a null buffer; the empty log below confirms that it
    // raises no warning.
    EXPECT_EQ(files.Read(nullptr, 0, h), 0u);
    files.Close(h);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;

    // Handle 0 is what a failed Open returns. Seeking or reading with it gives false or 0 and a
    // warning, while failing to open a file is logged as an error.
    EXPECT_FALSE(files.Seek(0, 0, 0));
    EXPECT_EQ(files.Read(buffer, 4, 0), 0u);
    EXPECT_EQ(files.Open((dir / "missing").string()), 0u);
    // Asserted, not just expected, because the lines below index the log directly.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "Attempted to seek null file handle");
    EXPECT_EQ(log.lines()[0].level, VANTOR_LOG_WARNING);
    EXPECT_EQ(log.lines()[1].text, "Attempted to read with null file handle");
    EXPECT_EQ(log.lines()[2].level, VANTOR_LOG_ERROR);
    EXPECT_EQ(log.lines()[2].module, "vantor::rmlui::FileInterface");
}

TEST(FileInterface, MapsFilesUnderTheResourceFolder) {
    orv::test::TempDir dir("rmlui-map");
    std::string bytes(5000, '\0');
    // The values wrap at 256 and differ from byte to byte (0, 7, 14 and so on, with index 37
    // giving 259 - 256 = 3), so a shifted or truncated mapping would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts/a.bin", std::ios::binary) << bytes;
    // Opening the stream is enough to create the file; nothing is written, which leaves it at zero
    // length.
    std::ofstream(dir / "fonts/empty.bin", std::ios::binary).flush();
    // The slash is needed because the folder and the path are joined by plain concatenation.
    const std::string folder = dir.path().string() + "/";
    // The configuration points into the buffer of this local string, so the string must stay alive
    // and unchanged until the pointer is reset at the end.
    vantor::layer_config().resourceDirectory = folder.c_str();
    FileInterface_SDL files;
    Rml::Span<const Rml::byte> out;
    // The returned pointer owns the mapping and the span only refers to it, so owner has to live
    // as long as out is read.
    Rml::SharedPtr<const void> owner = files.MapFile("fonts/a.bin", out);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()), bytes);
    // Missing and empty files are not mapped, and leave the span as it was.
    for (const char* name : {"fonts/missing.bin", "fonts/empty.bin"}) {
        // Starts as a copy of the good span, so a failed call that cleared or replaced it would
        // show up as a different data pointer.
        Rml::Span<const Rml::byte> kept = out;
        EXPECT_EQ(files.MapFile(name, kept), nullptr) << name;
        EXPECT_EQ(kept.data(), out.data()) << name;
    }
    vantor::layer_config().resourceDirectory = nullptr;
}

// In the first case the render size fits the pixels at min(2560/640, 1440/480) = 3, giving 1920 ×
// 1440 with bars of 320 pixels. A context x of 100 is then pixel 420, and window unit 210 at two
// pixels per unit. The line height of 20 becomes 10 units, and the expected top is 200/2 + 10 =
// 110, one line below the given y. A zero window or render width gives no area.
TEST(SystemInterface, CaretAreaFollowsTheLetterBox) {
    struct Case {
        CaretGeometry g;
        float x, y, line;
        std::optional<vantor::input::TextInputArea> expected;
    };
    const Case cases[] = {
        // 1280 × 720 window, 2560 × 1440 pixels, 640 × 480 render size, 1920 × 1440 context.
        {{1280, 720, 2560, 1440, 640, 480, 1920, 1440}, 100, 200, 20, vantor::input::TextInputArea{210, 110, 1, 10, 0}},
        // No context: the render size is the context size (1920 × 1440 pillar-boxed, scale 3).
        {{1280, 720, 2560, 1440, 640, 480, 0, 0}, 100, 200, 20, vantor::input::TextInputArea{310, 330, 1, 30, 0}},
        // A tiny line height still gives one window unit.
        {{1280, 720, 2560, 1440, 640, 480, 1920, 1440}, 0, 0, 0.1f, vantor::input::TextInputArea{160, 1, 1, 1, 0}},
        {{0, 720, 2560, 1440, 640, 480, 1920, 1440}, 1, 1, 1, std::nullopt},
        {{1280, 720, 2560, 1440, 0, 480, 1920, 1440}, 1, 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = caret_area(c.g, c.x, c.y, c.line);
        // Both sides must agree on whether there is an area before either optional is
        // dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) EXPECT_EQ(*got, *c.expected) << got->x << "," << got->y << " " << got->height;
    }
}

// Errors and assertions return false and every other listed type returns true. A type outside the
// enumeration, such as 42, is logged as information and not dropped.
TEST(SystemInterface, LogLevelsAndAssertionsGoOn) {
    orv::test::LayerLog log;
    SystemInterface_Vantor system;
    struct Case {
        Rml::Log::Type type;
        int32_t level;
        bool result;
    };
    const Case cases[] = {
        {Rml::Log::LT_ERROR, VANTOR_LOG_ERROR, false},    {Rml::Log::LT_ASSERT, VANTOR_LOG_ERROR, false},
        {Rml::Log::LT_WARNING, VANTOR_LOG_WARNING, true}, {Rml::Log::LT_DEBUG, VANTOR_LOG_DEBUG, true},
        {Rml::Log::LT_ALWAYS, VANTOR_LOG_INFO, true},     {Rml::Log::LT_INFO, VANTOR_LOG_INFO, true},
        {Rml::Log::Type(42), VANTOR_LOG_INFO, true},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the count of one proves a single line per message.
        log.clear();
        EXPECT_EQ(system.LogMessage(c.type, "m"), c.result) << int(c.type);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, c.level) << int(c.type);
        EXPECT_EQ(log.lines()[0].module, "vantor::rmlui");
    }
    // Filled beforehand to show that the call overwrites the string and does not merely leave it
    // alone.
    std::string clip = "left over";
    system.GetClipboardText(clip);
    EXPECT_EQ(clip, "") << "no window: no clipboard";
}

// An empty name means the arrow, and the scroll name shares cursor 1 with "move". Names are
// matched with their case, so "Arrow" is as unknown as "grab" and gives -1.
TEST(SdlPlatform, CursorNames) {
    const std::pair<const char*, int> cases[] = {{"", 0},        {"arrow", 0},       {"move", 1},
                                                 {"pointer", 2}, {"resize", 3},      {"cross", 4},
                                                 {"text", 5},    {"unavailable", 6}, {"rmlui-scroll-up", 1},
                                                 {"grab", -1},   {"Arrow", -1}};
    for (auto [name, cursor] : cases) EXPECT_EQ(cursor_for_name(name), cursor) << name;
}

TEST(TextureProviders, SchemesRegisterReplaceAndRemove) {
    int first = 0, second = 0;
    // Only the part before "://" is the key, so this registers "cam". The lambda refers to local
    // counters, which is why the provider has to be removed before the test returns.
    register_texture_provider("cam://anything", [&](std::string_view) {
        ++first;
        return std::optional<RuntimeTexture>();
    });
    EXPECT_FALSE(find_runtime_texture("cam://one"));
    // Registering the same scheme again replaces the provider: first stays at 1 from here on. The
    // provider is handed the whole address, including its scheme.
    register_texture_provider("cam", [&](std::string_view path) {
        ++second;
        EXPECT_EQ(path, "cam://two");
        return std::optional<RuntimeTexture>(RuntimeTexture{});
    });
    EXPECT_TRUE(find_runtime_texture("cam://two"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Without a non-empty scheme followed by "://" there is no lookup to make; the unchanged
    // counter shows that the provider is not even asked.
    for (const char* never : {"cam", "://cam", "cam:/x", "ca", ""}) EXPECT_FALSE(find_runtime_texture(never)) << never;
    EXPECT_EQ(second, 1);
    // Removal reduces its argument to the scheme as well, so a full address removes "cam".
    unregister_texture_provider("cam://x");
    EXPECT_FALSE(find_runtime_texture("cam://two"));
    EXPECT_EQ(second, 1);
}

// The inner registration changes the registry while a lookup is still running. An implementation
// that held a non-recursive lock across the provider call, or kept using an iterator the change
// invalidates, would hang or break here.
TEST(TextureProviders, ProviderMayRegisterFromInsideItsCall) {
    register_texture_provider("outer", [](std::string_view) {
        register_texture_provider("inner", [](std::string_view) { return std::optional<RuntimeTexture>(); });
        return std::optional<RuntimeTexture>();
    });
    EXPECT_FALSE(find_runtime_texture("outer://x"));
    unregister_texture_provider("outer");
    unregister_texture_provider("inner");
}

// Each colour is scaled by alpha/255 and rounded: 200 × 128 / 255 is 100.4, stored as 100. Alpha
// itself is kept, alpha 0 clears the colour and alpha 255 changes nothing.
TEST(Textures, PremultiplyAndMipChain) {
    struct Pixel {
        uint8_t in[4], out[4];
    };
    const Pixel pixels[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}},
        {{255, 255, 255, 128}, {128, 128, 128, 128}},
        {{9, 200, 77, 0}, {0, 0, 0, 0}},
        {{9, 200, 77, 255}, {9, 200, 77, 255}},
    };
    for (const Pixel& p : pixels) {
        uint8_t v[4] = {p.in[0], p.in[1], p.in[2], p.in[3]};
        premultiply(v, 1);
        EXPECT_EQ(std::vector<uint8_t>(v, v + 4), std::vector<uint8_t>(p.out, p.out + 4));
    }
    // 5 × 3 gives 5×3, 2×1, 1×1; level 1's first texel averages the 2 × 2 block at the origin.
    std::vector<uint8_t> image(5 * 3 * 4);
    // Each byte holds its own index, so the expected averages below can be written as sums of byte
    // offsets.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
    // The smaller levels are appended to the same vector, so level 1 begins at byte 60 and level 2
    // at byte 68.
    EXPECT_EQ(build_mip_chain(image, 5, 3), 3u);
    EXPECT_EQ(image.size(), (15u + 2u + 1u) * 4u);
    // A row is 20 bytes long, so the four first channels lie at 0, 4, 20 and 24: 48 >> 2 = 12.
    EXPECT_EQ(image[60], (0 + 4 + 20 + 24) >> 2);
    // Level 1's second texel clamps nothing (columns 2, 3); level 2 clamps row 1 of a 1-row level.
    EXPECT_EQ(image[64], (8 + 12 + 28 + 32) >> 2);
    // With 12 and 20 in level 1, reading its only row twice gives 64 >> 2 = 16.
    EXPECT_EQ(image[68], (image[60] + image[64] + image[60] + image[64]) >> 2);
    std::vector<uint8_t> one(4, 7);
    EXPECT_EQ(build_mip_chain(one, 1, 1), 1u);
}

// The context is the largest area of the render size's shape that fits the native pixels: 640 ×
// 480 in 2560 × 1440 scales by 3 to 1920 × 1440. A zero dimension falls back to 1 × 1.
TEST(Backend, ContextSizesScaleAndDpRatio) {
    struct Size {
        VantorWindowSize w;
        ContextSize expected;
    };
    const Size sizes[] = {
        {{1280, 720, 640, 480, 2560, 1440, 2.0f}, {1920, 1440}},
        {{800, 480, 640, 480, 800, 480, 1.0f}, {640, 480}},
        {{640, 480, 640, 480, 640, 480, 1.0f}, {640, 480}},
        {{640, 480, 0, 480, 640, 480, 1.0f}, {1, 1}},
        {{640, 480, 640, 480, 0, 480, 1.0f}, {1, 1}},
    };
    for (const Size& s : sizes) EXPECT_EQ(context_size(s.w), s.expected) << s.w.nativeFbWidth;

    struct Scale {
        float given, returned, stored;
    };
    // Positive values are clamped to 0.25 to 4. A negative value is returned as given but stored
    // as 0, the automatic setting.
    const Scale scales[] = {{10, 4, 4}, {0.1f, 0.25f, 0.25f}, {-1, -1, 0}, {0, 0, 0}, {2, 2, 2}};
    for (const Scale& s : scales) {
        EXPECT_EQ(set_ui_scale(s.given), s.returned) << s.given;
        EXPECT_EQ(get_ui_scale(), s.stored) << s.given;
    }
    // NaN does not compare equal to itself, so the result needs isnan and not an equality check.
    EXPECT_TRUE(std::isnan(set_ui_scale(NAN)));
    EXPECT_EQ(get_ui_scale(), 0) << "NaN is automatic";
    // The scale outlives the test, so it is put back to automatic for whatever runs next.
    set_ui_scale(0);

    struct Ratio {
        float ui, display, expected;
    };
    // A set interface scale wins over the display's. In automatic mode the display scale is used
    // only if it is positive; zero, negative and NaN become 1.
    const Ratio ratios[] = {{0, 1.5f, 1.5f}, {2, 1.5f, 2}, {0, 0, 1}, {0, -3, 1}, {0, NAN, 1}};
    for (const Ratio& r : ratios) EXPECT_EQ(wanted_dp_ratio(r.ui, r.display), r.expected) << r.display;
}

} // namespace
