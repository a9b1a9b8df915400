#include "port/ui/touch_layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace hmts::ui {

namespace {

constexpr std::array<std::string_view, 9> kAnchors = {
    "top_left", "top", "top_right", "left", "center", "right", "bottom_left", "bottom", "bottom_right",
};

} // namespace

bool operator==(const TouchLayout& a, const TouchLayout& b) {
    if (a.controls.size() != b.controls.size()) return false;
    auto ib = b.controls.begin();
    for (const auto& [name, p] : a.controls) {
        const auto& q = ib->second;
        if (name != ib->first || p.x != q.x || p.y != q.y || p.scale != q.scale || p.anchor != q.anchor) return false;
        ++ib;
    }
    return true;
}

const char* touch_anchor_name(std::int32_t anchor) {
    if (anchor < 0 || anchor >= static_cast<std::int32_t>(kAnchors.size())) return "";
    return kAnchors[static_cast<std::size_t>(anchor)].data();
}

std::int32_t touch_anchor_from_name(const std::string& name) {
    for (std::size_t i = 0; i < kAnchors.size(); ++i)
        if (kAnchors[i] == name) return static_cast<std::int32_t>(i);
    return -1;
}

void touch_layout_from_json(const nlohmann::json& value, TouchLayout& out) {
    out.controls.clear();
    if (!value.is_object()) return;
    auto controls = value.find("controls");
    if (controls == value.end()) return;
    for (const auto& [name, entry] : controls->items()) {
        std::int32_t anchor = touch_anchor_from_name(entry.at("anchor").get<std::string>());
        if (anchor < 0) continue;
        const auto& top_left = entry.at("topLeft");
        TouchPlacement p;
        p.x = top_left.at(0).get<float>();
        p.y = top_left.at(1).get<float>();
        p.scale = std::clamp(entry.at("scale").get<float>(), 0.5f, 2.5f);
        p.anchor = anchor;
        out.controls[name] = p;
    }
}

nlohmann::json touch_layout_to_json(const TouchLayout& layout) {
    nlohmann::json controls = nlohmann::json::object();
    for (const auto& [name, p] : layout.controls) {
        controls[name] = {{"anchor", touch_anchor_name(p.anchor)}, {"topLeft", {p.x, p.y}}, {"scale", p.scale}};
    }
    return {{"version", kTouchLayoutVersion}, {"controls", controls}};
}

} // namespace hmts::ui
