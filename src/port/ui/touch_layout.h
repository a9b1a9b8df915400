// Placement of the on-screen touch controls: the table of controls with their default places,
// the anchored placements stored in the setting "input.touchLayout", their json form, and the
// conversions between a placement and a rectangle of the controls area (all in dp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hmts::ui {

enum TouchAnchor : std::uint8_t {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    BottomLeft = 3,
    Bottom = 4,
    BottomRight = 5,
};

bool touch_anchor_is_left(std::uint8_t anchor);
bool touch_anchor_is_right(std::uint8_t anchor);
bool touch_anchor_is_bottom(std::uint8_t anchor);
// The json name of an anchor; "topLeft" for a value outside the table.
const char* touch_anchor_name(std::uint8_t anchor);

struct TouchPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    TouchAnchor anchor = TopLeft;
    friend bool operator==(const TouchPlacement&, const TouchPlacement&) = default;
};

// Only the controls that were moved or resized; the others are at their default placement.
using TouchLayout = std::map<std::string, TouchPlacement, std::less<>>;

struct TouchRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const TouchRect&, const TouchRect&) = default;
};

struct TouchControlSpec {
    std::string_view key;
    const char* element_id;
    float width;
    float height;
    TouchPlacement placement;
};

inline constexpr std::size_t kTouchControlCount = 11;
std::span<const TouchControlSpec, kTouchControlCount> touch_control_specs();

TouchPlacement touch_placement_of(const TouchLayout& layout, const TouchControlSpec& spec);
TouchRect touch_anchor_to_rect(const TouchControlSpec& spec, const TouchPlacement& placement, float area_width,
                               float area_height);
// The anchor of the third of the area holding the rectangle's centre; x and y rounded to 0.1 dp,
// the scale to 0.01.
TouchPlacement touch_rect_to_anchor(const TouchRect& rect, float scale, float area_width, float area_height);

nlohmann::json touch_layout_to_json(const TouchLayout& layout);
// Empties `out`, then reads the "controls" member; entries without a known anchor are left out,
// the scale is kept within 0.5..2.5. A present member of the wrong json type throws the json
// library's exception.
void touch_layout_from_json(const nlohmann::json& value, TouchLayout& out);

} // namespace hmts::ui
