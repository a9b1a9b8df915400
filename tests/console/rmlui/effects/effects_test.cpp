// The "glass" filter and the "image-effects" decorator inside the engine: the parameter sets the
// render interface receives, defaults, refused declarations, the ink area, fitting, fading and
// the vertex colour.
#include "console/rmlui/glass_filter.h"
#include "console/rmlui/image_effects.h"
#include "engine_fixture.h"

#include <cmath>

namespace {

using namespace vantor::rmlui;
using orv_test::EngineTest;

// Each test loads a one-box document through Box(), runs Frame() and then inspects what reached
// the recording render interface: compiled filters, shaders, geometries and draws.
class Effects : public EngineTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the properties, decorator and filter are registered
        // with the engine it sets up.
        EngineTest::SetUp();
        register_image_effects();
        Rml::Factory::RegisterFilterInstancer("glass", &glass_filter_instancer());
        render.loadable["mem/wide.png"] = {100, 50}; // documents from memory resolve under "mem"
    }
    // The style goes into a single-quoted attribute, so it must not contain single quotes itself.
    Rml::ElementDocument* Box(const std::string& style) {
        return Load("<rml><head><style>body { display: block; } div { display: block; }</style></head>"
                    "<body><div id='box' style='" +
                    style + "'/></body></rml>");
    }
    // Searches from the newest entry because filters are recompiled when the box changes. The
    // pointer refers into render.filters, so fetch it again after a Frame() or a clear.
    const Rml::Dictionary* LastGlass() const {
        for (auto it = render.filters.rbegin(); it != render.filters.rend(); ++it)
            if (it->first == "glass") return &it->second;
        return nullptr;
    }
    // A missing key gives T(), so an expected zero looks the same as an absent entry; the check on
    // the number of entries below covers that.
    template <typename T>
    static T Value(const Rml::Dictionary& d, const char* key) {
        return Rml::Get(d, key, T());
    }
};

// Only the bezel is declared, so the other parameters show the defaults. They are compared after
// resolution to pixels, together with the size of the box.
TEST_F(Effects, GlassWithOnlyABezelTakesTheDefaults) {
    Rml::ElementDocument* doc = Box("width: 100px; height: 50px; filter: glass(20px);");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    Frame();
    const Rml::Dictionary* p = LastGlass();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(Value<float>(*p, "bezel"), 20);
    EXPECT_FLOAT_EQ(Value<float>(*p, "refraction"), 35) << "35dp at a dp ratio of 1";
    EXPECT_FLOAT_EQ(Value<float>(*p, "specular"), 0.3f);
    EXPECT_EQ(Value<Rml::Colourb>(*p, "tint").alpha, 0) << "transparent";
    EXPECT_FLOAT_EQ(Value<float>(*p, "saturation"), 1);
    EXPECT_FLOAT_EQ(Value<float>(*p, "profile"), 0) << "convex";
    EXPECT_FLOAT_EQ(Value<float>(*p, "dome"), 0);
    EXPECT_FLOAT_EQ(Value<float>(*p, "edges"), -1) << "auto";
    EXPECT_EQ(Value<Rml::Vector2f>(*p, "rect_size"), Rml::Vector2f(100, 50));
    // The nine entries checked above plus radii, which a later test covers.
    EXPECT_EQ(p->size(), 10u) << "exactly the ten entries";
}

// Keywords and numbers share a slot: lip reads as 1, convex as 0 and a plain 0.5 as itself; in the
// last slot all reads as 15 and auto as -1. A length without a unit or in percent refuses the
// whole declaration, so no filter is compiled.
TEST_F(Effects, GlassKeywordsAndRefusedLengths) {
    struct Case {
        const char* declaration;
        bool made;
        // Not read for the refused rows.
        float profile, edges;
    };
    const Case cases[] = {
        {"glass(20px 10px 0.3 transparent 1 lip 0 all)", true, 1, 15},
        {"glass(20px 10px 0.3 transparent 1 convex 0 auto)", true, 0, -1},
        {"glass(20px 10px 0.3 transparent 1 0.5 0 5)", true, 0.5f, 5},
        {"glass(20)", false, 0, 0},
        {"glass(20%)", false, 0, 0},
        {"glass(20px 10%)", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Without this, LastGlass() would find the filter of the previous case and a refused
        // declaration would look accepted.
        render.filters.clear();
        Rml::ElementDocument* doc = Box(std::string("width: 100px; height: 50px; filter: ") + c.declaration + ";");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        Frame();
        const Rml::Dictionary* p = LastGlass();
        EXPECT_EQ(p != nullptr, c.made) << c.declaration;
        if (p) {
            EXPECT_FLOAT_EQ(Value<float>(*p, "profile"), c.profile) << c.declaration;
            EXPECT_FLOAT_EQ(Value<float>(*p, "edges"), c.edges) << c.declaration;
        }
        doc->Close();
        // A closed document leaves the context at its next update, so one more frame keeps it out
        // of the following case.
        Frame();
    }
}

// A change of size or corner radius must reach the filter as a newly compiled parameter set, since
// the old one holds the old values.
TEST_F(Effects, GlassFollowsTheBoxAndWidensTheInkArea) {
    Rml::ElementDocument* doc = Box("width: 100px; height: 50px; border-radius: 8px; filter: glass(20px);");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    Frame();
    ASSERT_NE(LastGlass(), nullptr);
    EXPECT_EQ(Value<Rml::Vector4f>(*LastGlass(), "radii"), Rml::Vector4f(8, 8, 8, 8));
    Rml::Element* box = doc->GetElementById("box");
    box->SetProperty("width", "140px");
    box->SetProperty("border-radius", "4px");
    Frame();
    EXPECT_EQ(Value<Rml::Vector2f>(*LastGlass(), "rect_size"), Rml::Vector2f(140, 50)) << "recompiled";
    EXPECT_EQ(Value<Rml::Vector4f>(*LastGlass(), "radii"), Rml::Vector4f(4, 4, 4, 4));

    GlassFilter filter;
    filter.bezel = {20, Rml::Unit::PX};
    Rml::Rectanglef ink = Rml::Rectanglef::FromPositionSize({0, 0}, {100, 50});
    filter.ExtendInkOverflow(box, ink);
    // The area grows by the bezel plus one pixel on every side: 20 + 1 = 21, so the 100 × 50 box
    // ends at 121 and 71.
    EXPECT_EQ(ink, Rml::Rectanglef::FromCorners({-21, -21}, {121, 71}));
}

TEST_F(Effects, LightDirectionIsNormalisedAndKeptForZero) {
    // The vector (3, 4) has length 5, which gives exact components of 0.6 and 0.8.
    set_light_direction(3, 4);
    EXPECT_FLOAT_EQ(light_direction().x, 0.6f);
    EXPECT_FLOAT_EQ(light_direction().y, 0.8f);
    // A zero vector cannot be normalised, so it is ignored instead of producing invalid numbers.
    set_light_direction(0, 0);
    EXPECT_FLOAT_EQ(light_direction().x, 0.6f) << "(0, 0) keeps the direction";
    EXPECT_FLOAT_EQ(light_direction().y, 0.8f);
    // The direction outlives this test, so it is left at a fixed unit diagonal for the tests that
    // follow.
    set_light_direction(-0.70709997f, -0.70709997f);
}

TEST_F(Effects, ContainAndCoverFitTheImage) {
    struct Case {
        const char* fit;
        Rml::Vector2f p0, p1, uv0, uv1;
    };
    const Case cases[] = {
        {"contain", {0, 50}, {200, 150}, {0, 0}, {1, 1}},
        {"cover", {0, 0}, {200, 200}, {0.25f, 0}, {0.75f, 1}},
        {"fill", {0, 0}, {200, 200}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        render.ClearLog();
        Rml::ElementDocument* doc =
            Box(std::string("width: 200px; height: 200px; decorator: image-effects(wide.png ") + c.fit + ");");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        Frame();
        ASSERT_EQ(render.draws.size(), 1u) << c.fit;
        const auto& g = render.geometries.at(render.draws[0].geometry);
        ASSERT_EQ(g.vertices.size(), 4u);
        EXPECT_EQ(render.draws[0].shader, 0u) << c.fit << ": no effects, no shader";
        EXPECT_EQ(g.vertices[0].position, c.p0) << c.fit;
        // Vertices 0 and 2 are opposite corners, enough to pin down the whole rectangle.
        EXPECT_EQ(g.vertices[2].position, c.p1) << c.fit;
        EXPECT_EQ(g.vertices[0].tex_coord, c.uv0) << c.fit;
        EXPECT_EQ(g.vertices[2].tex_coord, c.uv1) << c.fit;
        doc->Close();
        Frame();
    }
}

// The parameters hold start and end of the fade in pixels, the desaturation, and 1 if the start
// lies before the end or 0 if it lies after. Fades are measured from below the 10-pixel border: 10
// + 0.25 × 200 = 60 and 10 + 0.75 × 200 = 160.
TEST_F(Effects, FadeAndDesaturationSelectTheShader) {
    struct Case {
        const char* style;
        bool shader;
        Rml::Vector4f parameters;
    };
    // Out-of-range input is clamped to 0 and 1: -1 and 2 give 10 and 210, and a desaturation of 3
    // gives 1. Equal start and end without desaturation count as no effect and need no shader.
    const Case cases[] = {
        {"", false, {}},
        {"image-fade-start: 0.25; image-fade-end: 0.75;", true, {60, 160, 0, 1}},
        {"image-fade-start: 0.75; image-fade-end: 0.25; image-desaturation: 0.5;", true, {160, 60, 0.5f, 0}},
        {"image-fade-start: -1; image-fade-end: 2; image-desaturation: 3;", true, {10, 210, 1, 1}},
        {"image-fade-start: 0.5; image-fade-end: 0.5;", false, {}},
    };
    for (const Case& c : cases) {
        render.ClearLog();
        render.shaders.clear();
        Rml::ElementDocument* doc = Box(std::string("width: 200px; height: 200px; border-top: 10px #000;"
                                                    "decorator: image-effects(wide.png); ") +
                                        c.style);
        ASSERT_NE(doc, nullptr);
        doc->Show();
        Frame();
        ASSERT_FALSE(render.draws.empty()) << c.style;
        // The border makes a draw of its own, so the image is looked for in the last one.
        EXPECT_EQ(render.draws.back().shader != 0, c.shader) << c.style;
        if (c.shader) {
            ASSERT_EQ(render.shaders.size(), 1u) << c.style;
            EXPECT_EQ(render.shaders[0].first, "image-effects");
            EXPECT_EQ(Value<Rml::Vector4f>(render.shaders[0].second, "parameters"), c.parameters) << c.style;
            // A second frame without any change must reuse the compiled shader.
            Frame();
            EXPECT_EQ(render.shaders.size(), 1u) << c.style << ": unchanged parameters compile nothing";
        }
        doc->Close();
        Frame();
    }
}

TEST_F(Effects, OpacityMissingImagesAndEmptyAreas) {
    Rml::ElementDocument* doc = Box("width: 200px; height: 200px; opacity: 0.5; decorator: image-effects(wide.png);");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    Frame();
    ASSERT_FALSE(render.draws.empty());
    const auto& g = render.geometries.at(render.draws.back().geometry);
    ASSERT_FALSE(g.vertices.empty());
    const Rml::ColourbPremultiplied c = g.vertices[0].colour;
    // Colours are premultiplied, so opacity scales all four channels alike: 255 × 0.5 = 127.5, cut
    // to 127.
    EXPECT_EQ((std::array<int, 4>{c.red, c.green, c.blue, c.alpha}), (std::array<int, 4>{127, 127, 127, 127}));
    doc->Close();
    Frame();

    struct Case {
        const char* style;
    };
    // A missing image and a box without width must both end in no draw at all, whether with or
    // without a shader.
    for (const char* style : {"width: 200px; height: 200px; decorator: image-effects(missing.png);",
                              "width: 0px; height: 200px; decorator: image-effects(wide.png);"}) {
        render.ClearLog();
        Rml::ElementDocument* d = Box(style);
        ASSERT_NE(d, nullptr);
        d->Show();
        Frame();
        EXPECT_EQ(render.Count("RenderGeometry") + render.Count("RenderShader"), 0) << style;
        d->Close();
        Frame();
    }
}

// Calls the fitting and colour helpers directly, without an engine. Mode 1 behaves as contain:
// scale 2 gives 200 × 100, placed at (200 - 100) / 2 = 50.
TEST(ImageFit, AreasAndParameters) {
    const FittedQuad contain = fit_image(1, {200, 200}, {100, 50});
    EXPECT_EQ(contain.position, Rml::Vector2f(0, 50));
    EXPECT_EQ(contain.size, Rml::Vector2f(200, 100));
    EXPECT_EQ(image_effect_parameters({0, 10}, {200, 200}, 0.25f, 0.75f, 0), Rml::Vector4f(60, 160, 0, 1));
    const Rml::ColourbPremultiplied white = image_vertex_colour({255, 255, 255, 255}, 0.5f);
    EXPECT_EQ(white.alpha, 127);
    EXPECT_EQ(white.red, 127);
}

} // namespace
