// Placement of the on-screen touch controls: one entry per control, by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace hmts::ui {

struct TouchPlacement {
    float x = 0.0f; // top-left corner
    float y = 0.0f;
    float scale = 1.0f;
    std::int32_t anchor = 0;
};

struct TouchLayout {
    std::map<std::string, TouchPlacement> controls;
};

// Same controls with exactly equal fields (a NaN never equals anything).
bool operator==(const TouchLayout& a, const TouchLayout& b);

inline constexpr std::int32_t kTouchLayoutVersion = 1;

// Anchor names, indexed by anchor value.
const char* touch_anchor_name(std::int32_t anchor);
// -1 for an unknown name.
std::int32_t touch_anchor_from_name(const std::string& name);

// Empties `out`, then reads the "controls" member (controls with an unknown anchor are left
// out; the scale is limited to 0.5..2.5). Throws the json library's exception on a member of
// the wrong type.
void touch_layout_from_json(const nlohmann::json& value, TouchLayout& out);
nlohmann::json touch_layout_to_json(const TouchLayout& layout);

} // namespace hmts::ui
