/*
 * Converts touch control placements between an anchored form, a rectangle in the controls area,
 * and json. An anchored placement stores distances from a corner or from the middle of an edge, so
 * a control keeps its place relative to that anchor when the area changes size. touch_placement_of
 * picks the stored placement or the default one, touch_anchor_to_rect resolves it for a given
 * area, and touch_rect_to_anchor goes back after an edit. The functions keep no state.
 */
#include "port/ui/touch_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hmts::ui {

namespace {

// Must stay in the order of TouchAnchor: the value indexes this table when writing, and the
// position found becomes the value when reading.
constexpr std::array<const char*, 6> kAnchorNames = {"topLeft",    "top",    "topRight",
                                                     "bottomLeft", "bottom", "bottomRight"};

// Each row holds key, element id, unscaled width and height, then the default x, y, scale and
// anchor. The editor addresses controls by their row number here.
constexpr std::array<TouchControlSpec, kTouchControlCount> kSpecs = {{
    {"triggerL", "trigger-l", 78, 46, {24, 18, 1, TopLeft}},
    {"triggerR", "trigger-r", 78, 46, {24, 18, 1, TopRight}},
    {"buttonZ", "button-z", 78, 46, {24, 72, 1, TopRight}},
    {"buttonStart", "button-start", 78, 46, {0, 18, 1, Top}},
    {"buttonMenu", "button-menu", 46, 46, {70, 18, 1, Top}},
    {"dpad", "dpad", 102, 102, {14, 74, 1, TopLeft}},
    {"cStick", "c-stick", 58, 58, {8, 6, 1, BottomRight}},
    {"buttonA", "button-a", 74, 74, {62, 64, 1, BottomRight}},
    {"buttonB", "button-b", 58, 58, {158, 48, 1, BottomRight}},
    {"buttonX", "button-x", 58, 58, {28, 144, 1, BottomRight}},
    {"buttonY", "button-y", 58, 58, {124, 138, 1, BottomRight}},
}};

// Steps of `step`, halves away from zero.
float round_to(float value, float step) { return static_cast<float>(std::round(value / step) * step); }

} // namespace

bool touch_anchor_is_left(std::uint8_t anchor) { return anchor == TopLeft || anchor == BottomLeft; }
bool touch_anchor_is_right(std::uint8_t anchor) { return anchor == TopRight || anchor == BottomRight; }
bool touch_anchor_is_bottom(std::uint8_t anchor) {
    return anchor == BottomLeft || anchor == Bottom || anchor == BottomRight;
}

const char* touch_anchor_name(std::uint8_t anchor) {
    return anchor < kAnchorNames.size() ? kAnchorNames[anchor] : kAnchorNames[0];
}

std::span<const TouchControlSpec, kTouchControlCount> touch_control_specs() { return kSpecs; }

// A key absent from the layout means the control was not changed, so its default applies.
TouchPlacement touch_placement_of(const TouchLayout& layout, const TouchControlSpec& spec) {
    auto it = layout.find(spec.key);
    return it != layout.end() ? it->second : spec.placement;
}

// Right and bottom anchors measure inwards from the far edge: cStick in an 800 x 400 area gets x =
// 800 - 8 - 58 = 734 and y = 400 - 6 - 58 = 336. For Top and Bottom, x is the offset of the
// control's centre from the middle, so it may be negative.
TouchRect touch_anchor_to_rect(const TouchControlSpec& spec, const TouchPlacement& placement, float area_width,
                               float area_height) {
    TouchRect r;
    r.width = spec.width * placement.scale;
    r.height = spec.height * placement.scale;
    if (touch_anchor_is_left(placement.anchor))
        r.x = placement.x;
    else if (touch_anchor_is_right(placement.anchor))
        r.x = area_width - placement.x - r.width;
    else
        r.x = area_width * 0.5f + placement.x - r.width * 0.5f;
    r.y = touch_anchor_is_bottom(placement.anchor) ? area_height - placement.y - r.height : placement.y;
    return r;
}

TouchPlacement touch_rect_to_anchor(const TouchRect& rect, float scale, float area_width, float area_height) {
    const float cx = rect.x + rect.width * 0.5f;
    const float cy = rect.y + rect.height * 0.5f;
    // A centre exactly on either third line belongs to the middle column.
    const int column = cx < area_width / 3.0f ? 0 : (cx <= area_width * 2.0f / 3.0f ? 1 : 2);
    const bool bottom = cy >= area_height * 0.5f;
    TouchPlacement p;
    // Depends on the enum numbering, three columns per row: column 2 in the bottom half gives 2 +
    // 3 = 5, BottomRight.
    p.anchor = static_cast<TouchAnchor>(column + (bottom ? 3 : 0));
    const float x = column == 0 ? rect.x : (column == 1 ? cx - area_width * 0.5f : area_width - rect.x - rect.width);
    const float y = bottom ? area_height - rect.y - rect.height : rect.y;
    p.x = round_to(x, 0.1f);
    p.y = round_to(y, 0.1f);
    p.scale = round_to(scale, 0.01f);
    return p;
}

nlohmann::json touch_layout_to_json(const TouchLayout& layout) {
    nlohmann::json controls = nlohmann::json::object();
    for (const auto& [key, p] : layout) {
        controls[key] = {{"x", static_cast<double>(p.x)},
                         {"y", static_cast<double>(p.y)},
                         {"scale", static_cast<double>(p.scale)},
                         {"anchor", touch_anchor_name(p.anchor)}};
    }
    return {{"version", 1}, {"controls", std::move(controls)}};
}

// Keys are not checked against the control table; touch_placement_of looks up only known keys, so
// others have no effect on placement. The version member is not read.
void touch_layout_from_json(const nlohmann::json& value, TouchLayout& out) {
    out.clear();
    if (!value.is_object()) return;
    auto controls = value.find("controls");
    if (controls == value.end() || !controls->is_object()) return;
    for (const auto& [key, entry] : controls->items()) {
        if (!entry.is_object()) continue;
        const std::string anchor_name = entry.value("anchor", std::string());
        auto named = std::find_if(kAnchorNames.begin(), kAnchorNames.end(),
                                  [&](const char* name) { return anchor_name == name; });
        if (named == kAnchorNames.end()) continue;
        TouchPlacement p;
        p.anchor = static_cast<TouchAnchor>(named - kAnchorNames.begin());
        p.x = entry.value("x", 0.0f);
        p.y = entry.value("y", 0.0f);
        // The same limits as resizing in the editor: a stored 4.0 becomes 2.5. A missing scale
        // counts as 1.
        p.scale = std::clamp(entry.value("scale", 1.0f), 0.5f, 2.5f);
        out.insert_or_assign(key, p);
    }
}

} // namespace hmts::ui
