// What reaches the render interface: geometry, textures, scissor, transforms, layers,
// filters, shaders and masks; and that a steady frame changes nothing.
#include "engine_fixture.h"

namespace orv_test {
namespace {

// Fixture for tests that read the log kept by `render`. A test usually loads a document, clears
// the log and runs Frame, so that counts and draws describe that single frame and not the loading
// before it.
class RenderTest : public FontTest {
protected:
    // Gives the first child of the element with id "t" in the first document. Nothing is checked
    // for null, so a test must first load markup where that element exists and begins with text.
    static Rml::Element* doc_text(Rml::Context* c) { return c->GetDocument(0)->GetElementById("t")->GetFirstChild(); }
    // Passes the same 400 by 300 px size to every document, which keeps the offsets and sizes the
    // tests expect independent of the window.
    Rml::ElementDocument* Doc(const std::string& style, const std::string& body) {
        return LoadStyled("width: 400px; height: 300px;", style, body);
    }
    // Index of the first call with the name at or after `from`, or -1.
    int Find(const std::string& name, int from = 0) const {
        // A `from` of -1 becomes the largest size_t, so the loop never runs and the result is -1
        // again. Searches can therefore be chained: once one call is missing, the later ones fail
        // too.
        for (size_t i = size_t(from); i < render.calls.size(); ++i)
            if (render.calls[i] == name) return int(i);
        return -1;
    }
};

TEST_F(RenderTest, BackgroundsBordersAndTextReachTheRenderInterface) {
    Doc("#box { margin: 10px; width: 100px; height: 20px; background-color: #ff0000; border: 1px #00ff00; color: "
        "#0000ff; }",
        "<div id='box'>Hi</div>");
    // Whatever loading logged is dropped here, so the texture count below covers the drawing of
    // one frame only.
    render.ClearLog();
    Frame();
    // One text texture generated for the glyph atlas.
    EXPECT_EQ(render.Count("GenerateTexture"), 1);
    // The expectations in the loop run only for draws that match. These flags make the test fail
    // when no draw matched at all.
    bool background = false, text = false;
    for (const auto& d : render.draws) {
        const auto& g = render.geometries.at(d.geometry);
        if (d.texture == 0 && !g.vertices.empty() &&
            g.vertices[0].colour == Rml::ColourbPremultiplied(255, 0, 0, 255)) {
            background = true;
            // The 10px margin arrives as the draw's translation, while vertices stay relative to
            // the element's border box. The 1px border therefore puts the background's first
            // vertex at (1, 1).
            EXPECT_EQ(d.translation, Rml::Vector2f(10, 10));
            EXPECT_EQ(g.vertices[0].position, Rml::Vector2f(1, 1)); // inside the border
        }
        if (d.texture != 0) {
            text = true;
            // Each glyph is a quad of two triangles, so "Hi" needs 2 x 6 = 12 indices.
            EXPECT_EQ(g.indices.size(), 12u); // two glyphs
            EXPECT_EQ(g.vertices[0].colour, Rml::ColourbPremultiplied(0, 0, 255, 255));
            EXPECT_EQ(render.textures.at(d.texture), Rml::Vector2i(512, 512));
        }
    }
    EXPECT_TRUE(background);
    EXPECT_TRUE(text);
}

TEST_F(RenderTest, SteadyFramesCompileNothingNew) {
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += "<div class='row'>Row " + std::to_string(i) + " <span>value</span></div>";
    Doc(".row { height: 20px; background-color: #202020; border-bottom: 1px #404040; }", rows);
    Frame();
    // A copy, not a reference, because the log is cleared before the second frame is compared with
    // it.
    const auto first_draws = render.draws;
    render.ClearLog();
    Frame();
    EXPECT_EQ(render.Count("CompileGeometry"), 0);
    EXPECT_EQ(render.Count("ReleaseGeometry"), 0);
    EXPECT_EQ(render.Count("GenerateTexture"), 0);
    EXPECT_EQ(render.Count("SetScissorRegion"), 0);
    // Must be an ASSERT: the loop indexes both lists with the same counter.
    ASSERT_EQ(render.draws.size(), first_draws.size());
    for (size_t i = 0; i < render.draws.size(); ++i) {
        // Equal handles show that the second frame draws the geometry already compiled, not an
        // equal copy of it.
        EXPECT_EQ(render.draws[i].geometry, first_draws[i].geometry);
        EXPECT_EQ(render.draws[i].translation, first_draws[i].translation);
    }
}

TEST_F(RenderTest, ChangingTheDpRatioRebuildsText) {
    Doc("#t { font-size: 10dp; }", "<div id='t'>Wide text</div>");
    Rml::Element* t = doc_text(context);
    // The width is read before any Frame call, so it depends on Doc returning a document that is
    // already laid out. The pointer `t` is used again after the ratio change and must still be the
    // same element then.
    const float before = dynamic_cast<Rml::ElementText*>(t)->Lines()[0].width;
    Frame();
    render.ClearLog();
    context->SetDensityIndependentPixelRatio(2.f);
    Frame();
    EXPECT_GT(render.Count("CompileGeometry"), 0);
    // 10dp is twice as many pixels at ratio 2, so the line should be about twice as wide. The 2px
    // tolerance leaves room for glyph widths that do not scale exactly.
    EXPECT_NEAR(dynamic_cast<Rml::ElementText*>(t)->Lines()[0].width, 2 * before, 2.f);
}

TEST_F(RenderTest, OpacityAndHiddenElements) {
    Doc("#a { height: 10px; background-color: #ffffff; opacity: 0.5; } #b { height: 10px; background-color: #ffffff; "
        "visibility: hidden; }",
        "<div id='a'></div><div id='b'></div>");
    Frame();
    // Two boxes have a background but only one draw is expected: the hidden one keeps its place in
    // the layout and emits nothing.
    ASSERT_EQ(render.draws.size(), 1u);
    // Half of 255 is 127.5, cut down to 127. Colours are premultiplied, so opacity scales red,
    // green and blue as well as alpha.
    EXPECT_EQ(render.geometries.at(render.draws[0].geometry).vertices[0].colour,
              Rml::ColourbPremultiplied(127, 127, 127, 127));
}

TEST_F(RenderTest, ScaleTransformsAroundTheOrigin) {
    Doc("#t { margin-left: 100px; width: 100px; height: 50px; background-color: #fff; transform: scale(2); }",
        "<div id='t'></div>");
    render.ClearLog();
    Frame();
    ASSERT_FALSE(render.transforms.empty());
    Rml::Matrix4f m;
    bool found = false;
    // Identity matrices are resets, so they are skipped. If several others were set, the last one
    // is kept.
    for (const auto& t : render.transforms)
        if (!(t == Rml::Matrix4f::Identity())) m = t, found = true;
    // Stops the test here because `m` holds nothing meaningful until a transform has been found.
    ASSERT_TRUE(found);
    // The element's centre (150, 25) stays put; its corner (100, 0) moves to (50, -25).
    auto apply = [&](float x, float y) { return m * Rml::Vector4f(x, y, 0, 1); };
    EXPECT_NEAR(apply(150, 25).x, 150, 1e-3);
    EXPECT_NEAR(apply(150, 25).y, 25, 1e-3);
    // The box spans x 100 to 200 and y 0 to 50. Scaling by 2 about its centre gives 150 + 2 x (100
    // - 150) = 50 and 25 + 2 x (0 - 25) = -25.
    EXPECT_NEAR(apply(100, 0).x, 50, 1e-3);
    EXPECT_NEAR(apply(100, 0).y, -25, 1e-3);
    // The transform is reset after the element.
    EXPECT_EQ(render.transforms.back(), Rml::Matrix4f::Identity());
}

TEST_F(RenderTest, RoundedCornersShapeBackgroundsBordersAndClips) {
    Doc("#r { width: 100px; height: 40px; background-color: #ff0000; border: 2px #0000ff; border-radius: 10px; "
        "overflow: hidden; }"
        "#c { height: 80px; background-color: #00ff00; }",
        "<div id='r'><div id='c'></div></div>");
    render.ClearLog();
    Frame();
    ASSERT_FALSE(render.draws.empty());
    // The first draw is expected to hold background and border together, which is why the blue
    // border colour is looked for among the same vertices.
    const auto& g = render.geometries.at(render.draws[0].geometry);
    float min_x_at_top = 1e9f;
    bool blue = false;
    for (const auto& v : g.vertices) {
        // Finds the leftmost vertex on the top edge. With a 10px radius the arc meets that edge at
        // x = 10, whereas a square corner would give 0.
        if (v.position.y <= 0.01f) min_x_at_top = std::min(min_x_at_top, v.position.x);
        blue |= v.colour == Rml::ColourbPremultiplied(0, 0, 255, 255);
        // Every vertex lies inside the rounded outline of the 104 x 44 border box.
        const float cx = std::clamp(v.position.x, 10.f, 94.f), cy = std::clamp(v.position.y, 10.f, 34.f);
        // Clamping gives the nearest point of the inner rectangle that joins the four corner
        // centres, and no vertex may be further from it than the radius. A square corner at (0, 0)
        // clamps to (10, 10), about 14.1 away, and would fail.
        EXPECT_LE(std::hypot(v.position.x - cx, v.position.y - cy), 10.01f);
    }
    EXPECT_GE(min_x_at_top, 9.99f); // the corner is cut
    EXPECT_TRUE(blue);
    // The child is clipped to the rounded padding box with a mask.
    EXPECT_EQ(render.Count("RenderToClipMask"), 1);
    // Nothing is compiled again in a steady frame.
    render.ClearLog();
    Frame();
    EXPECT_EQ(render.Count("CompileGeometry"), 0);
}

TEST_F(RenderTest, OverflowInsideATransformUsesClipMasks) {
    // The child is 100px high in a 50px box, so there is real overflow to clip.
    Doc("#t { width: 100px; height: 50px; overflow: hidden; transform: scale(1.5); } #c { height: 100px; "
        "background-color: #fff; }",
        "<div id='t'><div id='c'></div></div>");
    render.ClearLog();
    Frame();
    EXPECT_GE(render.Count("RenderToClipMask"), 1);
    // Two switches are the least that can turn the mask on for the child and off again after it.
    EXPECT_GE(render.Count("EnableClipMask"), 2);
}

TEST_F(RenderTest, PositionedChildrenPaintAfterTheFlowByZIndex) {
    // "e" comes last in the markup but has no position, so it must paint before b, c and d. Each
    // box has its own colour, which lets the first vertex identify the draw.
    Doc("div { width: 10px; height: 10px; } .p { position: relative; }"
        "#a { background-color: #ff0000; } #b { background-color: #00ff00; z-index: 2; }"
        "#c { background-color: #0000ff; z-index: 1; } #d { background-color: #ffffff; z-index: 1; }"
        "#e { background-color: #000000; }",
        "<div id='a'></div><div id='b' class='p'></div><div id='c' class='p'></div><div id='d' class='p'></div><div "
        "id='e'></div>");
    // Twice: the second frame paints from the storage the first one left.
    for (int frame = 0; frame < 2; ++frame) {
        render.ClearLog();
        Frame();
        // The flow (a, e) in document order, then c and d (z-index 1, in document order), then b.
        const Rml::ColourbPremultiplied expected[] = {
            {255, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}};
        // The loop below indexes five draws, so a wrong count has to end the test first.
        ASSERT_EQ(render.draws.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(render.geometries.at(render.draws[i].geometry).vertices[0].colour, expected[i]) << i;
    }
}

TEST_F(RenderTest, RoundedClipsNestAndEndWithTheirElement) {
    // The two clipping boxes in the first branch are nested and the third stands beside them. All
    // have the same size and radius, so only their geometry handles tell their masks apart.
    Doc(".clip { width: 40px; height: 40px; border-radius: 8px; overflow: hidden; }"
        ".fill { height: 20px; background-color: #ffffff; }",
        "<div id='s1' class='clip'><div id='r1' class='clip'><div class='fill'></div></div></div>"
        "<div id='s2' class='clip'><div class='fill'></div></div>");
    for (int frame = 0; frame < 2; ++frame) {
        render.ClearLog();
        Frame();
        // r1 inside s1's mask; r1's child inside s1's and r1's; s2's child inside s2's only.
        const auto& m = render.clip_masks;
        // A box's clip applies to what is inside it, not to itself. That gives Set s1 for r1, then
        // Set s1 and Intersect r1 for r1's child, then Set s2: four writes.
        ASSERT_EQ(m.size(), 4u);
        EXPECT_EQ(m[0].first, Rml::ClipMaskOperation::Set);
        EXPECT_EQ(m[1].first, Rml::ClipMaskOperation::Set);
        EXPECT_EQ(m[2].first, Rml::ClipMaskOperation::Intersect);
        EXPECT_EQ(m[3].first, Rml::ClipMaskOperation::Set);
        // The mask of s1 is written twice from the same geometry handle, so going one level deeper
        // must not compile its shape again.
        EXPECT_EQ(m[1].second, m[0].second);
        EXPECT_NE(m[2].second, m[0].second);
        EXPECT_NE(m[3].second, m[0].second);
        // s2 and r1 have identical shapes, yet each is expected to use a handle of its own.
        EXPECT_NE(m[3].second, m[2].second);
    }
}

TEST_F(RenderTest, FiltersRenderThroughLayers) {
    Doc("#f { height: 20px; background-color: #fff; filter: blur(4px) opacity(50%); }"
        "#g { height: 20px; backdrop-filter: blur(2dp); }",
        "<div id='f'></div><div id='g'></div>");
    render.ClearLog();
    // The filter list is emptied separately from the call log, so that the indices below refer to
    // this frame's filters.
    render.filters.clear();
    Frame();
    // Blur and opacity come from "f", and the third is the backdrop blur of "g".
    ASSERT_EQ(render.filters.size(), 3u);
    EXPECT_EQ(render.filters[0].first, "blur");
    EXPECT_FLOAT_EQ(Rml::Get(render.filters[0].second, "sigma", 0.f), 4.f);
    EXPECT_EQ(render.filters[1].first, "opacity");
    EXPECT_FLOAT_EQ(Rml::Get(render.filters[1].second, "value", 0.f), 0.5f);
    EXPECT_EQ(render.filters[2].first, "blur");
    const int push = Find("PushLayer");
    ASSERT_GE(push, 0);
    // Each search starts where the previous call was found, which checks the order push, draw,
    // composite, pop and not merely that all four occur.
    const int draw = Find("RenderGeometry", push);
    const int composite = Find("CompositeLayers", draw);
    const int pop = Find("PopLayer", composite);
    EXPECT_GT(draw, push);
    EXPECT_GT(composite, draw);
    EXPECT_GT(pop, composite);
    // Zero means every pushed layer was popped by the end of the frame.
    EXPECT_EQ(render.stack_depth, 0);
    EXPECT_EQ(render.Count("CompositeLayers"), 3); // filter + two for the backdrop
    // Filters compiled for a frame are released again.
    EXPECT_EQ(render.live_filters, 0);
}

TEST_F(RenderTest, RadialConicAndImageDecorators) {
    // The image is registered under "mem/img/icon.png" while the style sheet says "img/icon.png",
    // so the test also covers resolving the path against the document's folder.
    render.loadable["mem/img/icon.png"] = {100, 50};
    Doc("#r { width: 100px; height: 40px; decorator: radial-gradient(circle at 25% 50%, #fff, #000); }"
        "#c { width: 40px; height: 40px; decorator: repeating-conic-gradient(from 90deg, #f00, #00f 90deg); }"
        "#i { width: 200px; height: 200px; decorator: image(img/icon.png contain); }"
        "#bad { height: 5px; decorator: radial-gradient(sideways, #fff); }",
        "<div id='r'></div><div id='c'></div><div id='i'></div><div id='bad'></div>");
    render.shaders.clear();
    render.ClearLog();
    Frame();
    // Only "r" and "c" give shaders. The image is drawn as a texture, and the gradient that does
    // not parse on "bad" must add nothing.
    ASSERT_EQ(render.shaders.size(), 2u);
    EXPECT_EQ(render.shaders[0].first, "radial-gradient");
    // 25% of the 100px width is 25 and 50% of the 40px height is 20.
    EXPECT_EQ(Rml::Get(render.shaders[0].second, "center", Rml::Vector2f()), Rml::Vector2f(25, 20));
    const auto radius = Rml::Get(render.shaders[0].second, "radius", Rml::Vector2f());
    // With no size given, the circle reaches the farthest corner: 75px across and 20px down from
    // the centre, about 77.6.
    EXPECT_NEAR(radius.x, std::hypot(75.f, 20.f), 1e-3);
    EXPECT_EQ(radius.x, radius.y);
    EXPECT_EQ(render.shaders[1].first, "conic-gradient");
    EXPECT_NEAR(Rml::Get(render.shaders[1].second, "angle", 0.f), 3.14159265f / 2, 1e-5);
    EXPECT_TRUE(Rml::Get(render.shaders[1].second, "repeating", false));
    // Stop positions are fractions of a full turn, so 90deg becomes 0.25.
    EXPECT_FLOAT_EQ(Rml::Get(render.shaders[1].second, "color_stop_list", Rml::ColorStopList())[1].position, 0.25f);
    // A 100x50 image contained in a 200x200 box: 200x100 at (0, 50) with the whole texture.
    bool image = false;
    for (const auto& d : render.draws) {
        if (!d.texture || render.textures.at(d.texture) != Rml::Vector2i(100, 50)) continue;
        image = true;
        const auto& v = render.geometries.at(d.geometry).vertices;
        EXPECT_EQ(v[0].position, Rml::Vector2f(0, 50));
        EXPECT_EQ(v[2].position, Rml::Vector2f(200, 150));
        EXPECT_EQ(v[0].tex_coord, Rml::Vector2f(0, 0));
        EXPECT_EQ(v[2].tex_coord, Rml::Vector2f(1, 1));
    }
    EXPECT_TRUE(image);
}

TEST_F(RenderTest, BoxShadowsDrawBehindTheBackground) {
    // "bad" gives a single length where a shadow needs two offsets, so it must be ignored without
    // adding a filter.
    Doc("#s { margin: 20px; width: 50px; height: 30px; background-color: #fff; box-shadow: #00000080 2px 4px 6px 1px, "
        "1px 1px #f00; }"
        "#bad { height: 5px; box-shadow: 1px; }",
        "<div id='s'></div><div id='bad'></div>");
    render.filters.clear();
    render.ClearLog();
    Frame();
    ASSERT_EQ(render.filters.size(), 1u);
    EXPECT_EQ(render.filters[0].first, "blur");
    // Sigma is half the blur radius: 6px gives 3.
    EXPECT_FLOAT_EQ(Rml::Get(render.filters[0].second, "sigma", 0.f), 3.f);
    // The sharp red shadow is drawn first (it is last in the list), then the blurred one in a layer,
    // then the background.
    ASSERT_GE(render.draws.size(), 3u);
    const auto& red = render.geometries.at(render.draws[0].geometry).vertices;
    EXPECT_EQ(red[0].colour, Rml::ColourbPremultiplied(255, 0, 0, 255));
    EXPECT_EQ(red[0].position, Rml::Vector2f(1, 1));
    const auto& soft = render.geometries.at(render.draws[1].geometry).vertices;
    EXPECT_EQ(soft[0].position, Rml::Vector2f(1, 3)); // offset less the spread
    // The far corner adds offset and spread to the size: 50 + 2 + 1 = 53 and 30 + 4 + 1 = 35.
    EXPECT_EQ(soft[2].position, Rml::Vector2f(53, 35));
    // Hex 80 is 128, so the shadow colour's alpha reaches the vertices unchanged.
    EXPECT_EQ(soft[0].colour.alpha, 128);
    const int push = Find("PushLayer");
    EXPECT_GT(Find("CompositeLayers", push), push);
    EXPECT_EQ(render.stack_depth, 0);
    EXPECT_EQ(render.geometries.at(render.draws[2].geometry).vertices[0].colour,
              Rml::ColourbPremultiplied(255, 255, 255, 255));
}

TEST_F(RenderTest, GradientDecoratorsAndMaskImages) {
    Doc("#g { width: 100px; height: 40px; decorator: linear-gradient(to right, #ff0000, #0000ff 75%, #00ff00); }"
        "#m { height: 20px; background-color: #fff; mask-image: linear-gradient(#000, transparent); }",
        "<div id='g'></div><div id='m'></div>");
    render.ClearLog();
    render.shaders.clear();
    Frame();
    // One shader is the decorator of "g" and the other is the mask gradient of "m".
    ASSERT_EQ(render.shaders.size(), 2u);
    EXPECT_EQ(render.shaders[0].first, "linear-gradient");
    const auto stops = Rml::Get(render.shaders[0].second, "color_stop_list", Rml::ColorStopList());
    ASSERT_EQ(stops.size(), 3u);
    // Only the middle stop has a position in the style. The first defaults to 0 and the last to 1.
    EXPECT_FLOAT_EQ(stops[0].position, 0.f);
    EXPECT_FLOAT_EQ(stops[1].position, 0.75f);
    EXPECT_FLOAT_EQ(stops[2].position, 1.f);
    const auto p0 = Rml::Get(render.shaders[0].second, "p0", Rml::Vector2f());
    const auto p1 = Rml::Get(render.shaders[0].second, "p1", Rml::Vector2f());
    EXPECT_NEAR(p0.x, 0, 1e-3);
    // For "to right" the gradient line runs across the whole 100px width, from x = 0 to x = 100.
    EXPECT_NEAR(p1.x, 100, 1e-3);
    EXPECT_GE(render.Count("RenderShader"), 1);
    EXPECT_EQ(render.Count("SaveLayerAsMaskImage"), 1);
    EXPECT_EQ(render.stack_depth, 0);
}

// A decorator and a filter of the application's own, registered like the backend's.
class TestFilter : public Rml::Filter {
public:
    // The bezel is kept with its unit and resolved per element later, so a dp value follows the
    // current ratio.
    explicit TestFilter(Rml::NumericValue bezel) : bezel_(bezel) {}
    // Packs the resolved bezel, the border box size and the corner radii into a dictionary and
    // hands it to the render manager under the name "glass". The test reads the same keys back, so
    // they must match.
    Rml::CompiledFilter CompileFilter(Rml::Element* element) const override {
        Rml::Dictionary p;
        p["bezel"] = element->ResolveNumericValue(bezel_, 0.f);
        p["rect_size"] = element->GetBox().GetSize(Rml::BoxArea::Border);
        p["radii"] = element->GetComputedValues().border_radius();
        return element->GetRenderManager()->CompileFilter("glass", p);
    }
    // Widens the area the element may paint to. It has to resolve the bezel exactly as
    // CompileFilter does, or the area and the effect would disagree.
    void ExtendInkOverflow(Rml::Element* element, Rml::Rectanglef& r) const override {
        r = r.Extend(element->ResolveNumericValue(bezel_, 0.f) + 1);
    }

private:
    Rml::NumericValue bezel_;
};
// Parses the arguments of glass(...) into a TestFilter and records the `edges` value of each
// attempt, so the test can see how the shorthand divided them.
class TestFilterInstancer : public Rml::FilterInstancer {
public:
    TestFilterInstancer() {
        bezel_ = RegisterProperty("bezel", "30dp").AddParser("length").GetId();
        tint_ = RegisterProperty("tint", "transparent").AddParser("color").GetId();
        // The keywords stand for numbers, auto for -1 and all for 15, so the value can be read as
        // a float whichever parser accepted it.
        edges_ = RegisterProperty("edges", "auto").AddParser("keyword", "auto=-1, all=15").AddParser("number").GetId();
        // With FallThrough, a value that one property rejects is offered to the next. In "10dp
        // all" the bezel takes 10dp, tint cannot parse "all" and keeps its default, and edges
        // becomes 15.
        RegisterShorthand("filter", "bezel, tint, edges", Rml::ShorthandType::FallThrough);
    }
    Rml::SharedPtr<Rml::Filter> InstanceFilter(const Rml::String&, const Rml::PropertyDictionary& props) override {
        // Recorded before the unit check, so a rejected filter still leaves an entry.
        edges_seen.push_back(props.GetProperty(edges_)->Get<float>());
        const Rml::NumericValue bezel = props.GetProperty(bezel_)->GetNumericValue();
        // A bare number such as 5 gets past the parser but carries no length unit. Returning null
        // means the element gets no filter from it.
        if (!Rml::Any(bezel.unit & Rml::Unit::LENGTH)) return nullptr;
        return std::make_shared<TestFilter>(bezel);
    }
    Rml::PropertyId bezel_, tint_, edges_;
    std::vector<float> edges_seen;
};

// Draws one textured quad over the element's box. The geometry is made per element and travels
// through the library as an opaque handle.
class TestDecorator : public Rml::Decorator {
public:
    explicit TestDecorator(Rml::Texture t) { AddTexture(t); }
    Rml::DecoratorDataHandle GenerateElementData(Rml::Element* element, Rml::BoxArea area) const override {
        const Rml::RenderBox box = element->GetRenderBox(area);
        Rml::Mesh mesh;
        Rml::MeshUtilities::GenerateQuad(mesh, box.GetFillOffset(), box.GetFillSize(),
                                         Rml::ColourbPremultiplied(255, 255, 255, 255));
        // The handle is a heap-allocated Geometry owned by the caller's bookkeeping until
        // ReleaseElementData deletes it. Both casts must name the same type.
        return reinterpret_cast<Rml::DecoratorDataHandle>(
            new Rml::Geometry(element->GetRenderManager()->MakeGeometry(std::move(mesh))));
    }
    void ReleaseElementData(Rml::DecoratorDataHandle h) const override { delete reinterpret_cast<Rml::Geometry*>(h); }
    void RenderElement(Rml::Element* element, Rml::DecoratorDataHandle h) const override {
        // The quad was built relative to the border box, so that corner's absolute offset is
        // applied at draw time and moving the element needs no new geometry.
        reinterpret_cast<Rml::Geometry*>(h)->Render(element->GetAbsoluteOffset(Rml::BoxArea::Border), GetTexture());
    }
};
class TestDecoratorInstancer : public Rml::DecoratorInstancer {
public:
    TestDecoratorInstancer() {
        source_ = RegisterProperty("source", "").AddParser("string").GetId();
        // Keywords without explicit values are numbered from 0: fill is 0, contain 1 and cover 2.
        fit_ = RegisterProperty("fit", "fill").AddParser("keyword", "fill, contain, cover").GetId();
        RegisterShorthand("decorator", "source, fit", Rml::ShorthandType::FallThrough);
    }
    Rml::SharedPtr<Rml::Decorator> InstanceDecorator(const Rml::String&, const Rml::PropertyDictionary& props,
                                                     const Rml::DecoratorInstancerInterface& iface) override {
        last_fit = props.GetProperty(fit_)->Get<int>();
        Rml::Texture t = iface.GetTexture(props.GetProperty(source_)->Get<Rml::String>());
        // No decorator is made when the texture is missing or has no width.
        if (!t || t.GetDimensions().x == 0) return nullptr;
        return std::make_shared<TestDecorator>(t);
    }
    Rml::PropertyId source_, fit_;
    // -1 is outside the keyword range, so it shows that no decorator was requested yet.
    int last_fit = -1;
};

TEST_F(RenderTest, ApplicationDecoratorsAndFiltersPlugIn) {
    // Both instancers live on the stack while the factory refers to them, so their registrations
    // must be withdrawn before the test returns.
    TestFilterInstancer glass;
    TestDecoratorInstancer effects;
    Rml::Factory::RegisterFilterInstancer("glass", &glass);
    Rml::Factory::RegisterDecoratorInstancer("image-effects", &effects);
    render.loadable["mem/img/bg.png"] = {64, 32};
    // Set before loading, so that the 10dp bezel resolves to 20px. The 8px radius and the box size
    // are in px and stay as they are.
    context->SetDensityIndependentPixelRatio(2.f);
    Doc("#p { width: 100px; height: 50px; border-radius: 8px; filter: glass(10dp all); decorator: "
        "image-effects(img/bg.png cover); }"
        "#n { height: 10px; filter: glass(5); }",
        "<div id='p'></div><div id='n'></div>");
    render.filters.clear();
    Frame();
    EXPECT_EQ(effects.last_fit, 2);
    // The second entry comes from glass(5): the bezel took the 5, leaving edges at auto, which is
    // -1.
    EXPECT_EQ(glass.edges_seen, (std::vector<float>{15.f, -1.f}));
    ASSERT_EQ(render.filters.size(), 1u); // the plain-number bezel gives no filter
    EXPECT_EQ(render.filters[0].first, "glass");
    EXPECT_FLOAT_EQ(Rml::Get(render.filters[0].second, "bezel", 0.f), 20.f);
    EXPECT_EQ(Rml::Get(render.filters[0].second, "rect_size", Rml::Vector2f()), Rml::Vector2f(100, 50));
    EXPECT_EQ(Rml::Get(render.filters[0].second, "radii", Rml::Vector4f()), Rml::Vector4f(8, 8, 8, 8));
    // The ink area grew by bezel + 1 on each side: the scissor reaches 21 px beyond the box.
    bool ink = false;
    // The box covers (0, 0) to (100, 50). Growing it by 20 + 1 on each side gives (-21, -21) to
    // (121, 71).
    for (const auto& s : render.scissors) ink |= s == Rml::Rectanglei({-21, -21}, {121, 71});
    EXPECT_TRUE(ink);
    // The decorator drew with the loaded texture.
    bool textured = false;
    for (const auto& d : render.draws)
        if (d.texture && render.textures.at(d.texture) == Rml::Vector2i(64, 32)) textured = true;
    EXPECT_TRUE(textured);
    Rml::Factory::RegisterFilterInstancer("glass", nullptr);
    Rml::Factory::RegisterDecoratorInstancer("image-effects", nullptr);
    // The documents go while both instancers still exist, since their filters and decorators came
    // from them. Unloading is completed by the Update that follows.
    context->UnloadAllDocuments();
    context->Update();
}

TEST_F(RenderTest, ImagesLoadRelativeToTheDocument) {
    render.loadable["mem/pics/a.png"] = {40, 30};
    Doc("", "<img id='i' src='pics/a.png'/>");
    Rml::Element* img = Q(context->GetDocument(0), "#i");
    // No size is styled, so the box takes the image's own 40 by 30, and it has it before the first
    // Frame.
    EXPECT_EQ(img->GetBox().GetSize(), Rml::Vector2f(40, 30));
    Frame();
    ASSERT_FALSE(render.draws.empty());
    EXPECT_NE(render.draws.back().texture, 0u);
}

// An image takes the opacity it inherits when that changes (a document fading out), not only
// when its own size does.
TEST_F(RenderTest, ImagesFollowTheOpacityTheyInherit) {
    render.loadable["mem/pics/a.png"] = {40, 30};
    Doc("", "<div id='p'><img id='i' src='pics/a.png'/></div>");
    Rml::Element* parent = Q(context->GetDocument(0), "#p");
    // Renders one frame and returns the colour of the last thing drawn, which is the image in this
    // document. It uses EXPECT because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    const auto image_colour = [&] {
        render.ClearLog();
        Frame();
        EXPECT_FALSE(render.draws.empty());
        return render.geometries.at(render.draws.back().geometry).vertices[0].colour;
    };
    EXPECT_EQ(image_colour(), Rml::ColourbPremultiplied(255, 255, 255, 255));
    parent->SetProperty("opacity", "0");
    // The image must still be drawn at opacity 0, with every channel zero. Skipping the draw would
    // leave the lambda nothing to read.
    EXPECT_EQ(image_colour(), Rml::ColourbPremultiplied(0, 0, 0, 0));
    parent->SetProperty("opacity", "0.5");
    // Coming back from 0 checks that the colour is worked out afresh from the opacity and not
    // scaled from the previous result.
    EXPECT_EQ(image_colour(), Rml::ColourbPremultiplied(127, 127, 127, 127));
}

} // namespace
} // namespace orv_test
