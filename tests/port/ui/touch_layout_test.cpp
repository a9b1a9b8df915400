// The touch layout: its json form both ways, the control table's default rectangles, the anchor
// chosen by a rectangle's third of the area and the rounding.
#include "port/ui/touch_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace hmts::ui;
using json = nlohmann::json;

// Seeds the output with an entry no case expects, so every comparison also proves that reading
// replaces what the layout held, even when the json yields nothing.
TouchLayout read(const json& value) {
    TouchLayout layout{{"stale", {}}};
    touch_layout_from_json(value, layout);
    return layout;
}

TEST(TouchLayoutJson, ReadingCases) {
    struct Case {
        const char* name;
        const char* text;
        TouchLayout expected;
    };
    // Two kinds of outcome: a document without a usable "controls" object gives an empty layout,
    // and an entry that is no object, or whose anchor is absent or an unknown name, is dropped
    // without an error. Absent numbers become x 0, y 0 and scale 1. Scale is brought into 0.5 to
    // 2.5, so 3 reads as 2.5 and 0.1 as 0.5, while offsets such as -40 pass unchanged.
    const Case cases[] = {
        {"array", "[1, 2]", {}},
        {"empty object", "{}", {}},
        {"no controls", R"({"version": 1})", {}},
        {"controls not an object", R"({"controls": []})", {}},
        {"anchor names are case-sensitive", R"({"controls": {"buttonA": {"anchor": "TopLeft"}}})", {}},
        {"no anchor", R"({"controls": {"buttonA": {"x": 3}}})", {}},
        {"entry not an object", R"({"controls": {"buttonA": 5}})", {}},
        {"only an anchor",
         R"({"controls": {"buttonA": {"anchor": "bottomRight"}}})",
         {{"buttonA", {0, 0, 1, BottomRight}}}},
        {"scale limits, x not limited",
         R"({"controls": {"buttonA": {"anchor": "top", "scale": 3, "x": -40},
                          "buttonB": {"anchor": "bottom", "scale": 0.1, "y": 12.5}}})",
         {{"buttonA", {-40, 0, 2.5f, Top}}, {"buttonB", {0, 12.5f, 0.5f, Bottom}}}},
        {"any version, unknown keys kept",
         R"({"version": 7, "controls": {"wheel": {"anchor": "topRight", "x": 1, "y": 2, "scale": 1.5}}})",
         {{"wheel", {1, 2, 1.5f, TopRight}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(json::parse(c.text)), c.expected);
    }
    // A present member of the wrong type leaves the reader with the json library's error.
    TouchLayout layout;
    EXPECT_THROW(
        touch_layout_from_json(json::parse(R"({"controls": {"buttonA": {"anchor": "top", "x": "1"}}})"), layout),
        json::type_error);
    // A numeric anchor throws, unlike a string that names no anchor, which only drops its entry.
    EXPECT_THROW(touch_layout_from_json(json::parse(R"({"controls": {"buttonA": {"anchor": 4}}})"), layout),
                 json::type_error);
}

TEST(TouchLayoutJson, WritingAndReadingBack) {
    // The values probe the writer: 24.3f widens to double and so prints as 24.299999237060547, and
    // 9 lies outside the named anchors, which the writer turns into "topLeft".
    const TouchLayout layout{{"buttonA", {24.3f, -79, 1.25f, Bottom}},
                             {"wheel", {1, 2, 1, TopRight}},
                             {"dpad", {0, 0, 1, static_cast<TouchAnchor>(9)}}};
    const json written = touch_layout_to_json(layout);
    EXPECT_EQ(written.dump(),
              R"({"controls":{"buttonA":{"anchor":"bottom","scale":1.25,"x":24.299999237060547,"y":-79.0},)"
              R"("dpad":{"anchor":"topLeft","scale":1.0,"x":0.0,"y":0.0},)"
              R"("wheel":{"anchor":"topRight","scale":1.0,"x":1.0,"y":2.0}},"version":1})");
    TouchLayout back;
    touch_layout_from_json(written, back);
    // All but the unnamed anchor survives the round trip exactly, the widened 24.3f included,
    // since narrowing it back gives the same float.
    TouchLayout expected = layout;
    expected["dpad"].anchor = TopLeft;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(touch_layout_to_json({}).dump(), R"({"controls":{},"version":1})");
}

// Expected rectangle of a control in a 640 × 360 dp area. The rows must stand in the order of
// touch_control_specs(), because the test pairs them by index.
struct DefaultRect {
    const char* key;
    TouchRect rect;
};
constexpr DefaultRect kDefaults640x360[] = {
    {"triggerL", {24, 18, 78, 46}},     {"triggerR", {538, 18, 78, 46}},   {"buttonZ", {538, 72, 78, 46}},
    {"buttonStart", {281, 18, 78, 46}}, {"buttonMenu", {367, 18, 46, 46}}, {"dpad", {14, 74, 102, 102}},
    {"cStick", {574, 296, 58, 58}},     {"buttonA", {504, 222, 74, 74}},   {"buttonB", {424, 254, 58, 58}},
    {"buttonX", {554, 158, 58, 58}},    {"buttonY", {458, 164, 58, 58}},
};

TEST(TouchLayoutGeometry, DefaultRectanglesBothWays) {
    const auto specs = touch_control_specs();
    // Fatal on a mismatch, because the loop uses one index for both tables.
    ASSERT_EQ(specs.size(), std::size(kDefaults640x360));
    for (size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(kDefaults640x360[i].key);
        EXPECT_EQ(specs[i].key, kDefaults640x360[i].key);
        const TouchPlacement placement = touch_placement_of({}, specs[i]);
        const TouchRect rect = touch_anchor_to_rect(specs[i], placement, 640, 360);
        EXPECT_EQ(rect, kDefaults640x360[i].rect);
        // The way back must match exactly, so a default placement has to use the anchor its
        // rectangle's centre selects. For buttonB the centre x is 424 + 29 = 453, beyond 2 × 640 /
        // 3 ≈ 426.7, hence a right-hand anchor.
        EXPECT_EQ(touch_rect_to_anchor(rect, 1.0f, 640, 360), specs[i].placement);
    }
    // A layout entry replaces the default of its control only.
    const TouchLayout layout{{"buttonA", {1, 2, 2, TopLeft}}};
    // Index 7 is buttonA: its 74 dp side at scale 2 gives 148, placed 1 and 2 dp from the top left
    // corner.
    EXPECT_EQ(touch_anchor_to_rect(specs[7], touch_placement_of(layout, specs[7]), 640, 360),
              (TouchRect{1, 2, 148, 148}));
    EXPECT_EQ(touch_placement_of(layout, specs[8]), specs[8].placement);
}

// Offsets count inwards from the anchor's edges, or from the area's centre line for the middle
// column. The box at 400, 140 thus gives 600 - 400 - 20 = 180 and 300 - 140 - 20 = 140. A centre
// exactly on a third belongs to the middle column, and one exactly on the middle row to the
// bottom.
TEST(TouchLayoutGeometry, AnchorByThirdsAndRounding) {
    struct Case {
        TouchRect rect;
        float scale;
        TouchPlacement expected;
    };
    // Area 600 × 300: thirds at 200 and 400, the middle row at 150.
    const Case cases[] = {
        {{190, 0, 20, 20}, 1, {-100, 0, 1, Top}},            // centre exactly on W / 3
        {{390, 0, 20, 20}, 1, {100, 0, 1, Top}},             // centre exactly on 2W / 3
        {{170, 0, 20, 20}, 1, {170, 0, 1, TopLeft}},         // centre just left of W / 3
        {{400, 140, 20, 20}, 1, {180, 140, 1, BottomRight}}, // centre exactly on H / 2
        {{0, 139.9f, 20, 20}, 1, {0, 139.9f, 1, TopLeft}},
        {{10.04f, 20.06f, 20, 20}, 0.995f, {10, 20.1f, 1, TopLeft}},
        {{-0.07f, 0, 20, 20}, 3.0f, {-0.1f, 0, 3.0f, TopLeft}}, // scale not clamped here
    };
    for (const Case& c : cases) {
        const TouchPlacement p = touch_rect_to_anchor(c.rect, c.scale, 600, 300);
        EXPECT_EQ(p.anchor, c.expected.anchor) << c.rect.x << "," << c.rect.y;
        // Tolerances are needed because tenths such as 20.1 have no exact float form.
        EXPECT_NEAR(p.x, c.expected.x, 1e-4);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4);
        EXPECT_NEAR(p.scale, c.expected.scale, 1e-5);
    }
    // Scale rounds to hundredths, 1.234 to 1.23, whereas offsets round to tenths.
    const TouchPlacement p = touch_rect_to_anchor({100, 100, 57.5f, 57.5f}, 1.234f, 640, 360);
    EXPECT_EQ(p.anchor, TopLeft);
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 100);
    EXPECT_FLOAT_EQ(p.scale, 1.23f);
}

// For an unknown anchor the geometry measures x from the centre line and y from the top: 320 + 5
// less half the 74 dp width gives 288. The name lookup falls back to "topLeft" instead, so the two
// fallbacks differ.
TEST(TouchLayoutGeometry, AnchorPredicatesTreatUnknownValuesAsCentreTop) {
    const TouchControlSpec& a = touch_control_specs()[7];
    const TouchRect r = touch_anchor_to_rect(a, {5, 6, 1, static_cast<TouchAnchor>(200)}, 640, 360);
    EXPECT_EQ(r, (TouchRect{320 + 5 - 37, 6, 74, 74}));
    EXPECT_STREQ(touch_anchor_name(200), "topLeft");
}

} // namespace
