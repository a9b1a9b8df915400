// The value types of the port's settings beyond int, bool and string: three one-byte
// enumerations of the port, the layer's renderer enumeration and the touch layout, with
// their names in "config.json" and override text.
#pragma once

#include "console/config/vantor_types.h"
#include "framework/config/var.h"
#include "port/ui/touch_layout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace hmts {

enum class DiscVerificationState : std::uint8_t { unknown = 0, success = 1, hash_mismatch = 2 };
enum class InterfaceTheme : std::uint8_t { dynamic = 0, day = 1, night = 2 };
enum class TravelMoveOutChance : std::uint8_t { ten = 0, fifty = 1, standard = 2 };

} // namespace hmts

namespace nimbrel::config {

template <>
struct EnumNames<VantorBackend> {
    static std::span<const EnumEntry<VantorBackend>> entries() {
        static constexpr std::array<EnumEntry<VantorBackend>, 9> table{{
            {VANTOR_BACKEND_AUTO, "auto"},
            {VANTOR_BACKEND_D3D11, "d3d11"},
            {VANTOR_BACKEND_D3D12, "d3d12"},
            {VANTOR_BACKEND_METAL, "metal"},
            {VANTOR_BACKEND_VULKAN, "vulkan"},
            {VANTOR_BACKEND_OPENGL, "opengl"},
            {VANTOR_BACKEND_OPENGLES, "opengles"},
            {VANTOR_BACKEND_WEBGPU, "webgpu"},
            {VANTOR_BACKEND_NULL, "null"},
        }};
        return table;
    }
};

template <>
struct EnumNames<hmts::DiscVerificationState> {
    static std::span<const EnumEntry<hmts::DiscVerificationState>> entries() {
        using E = hmts::DiscVerificationState;
        static constexpr std::array<EnumEntry<E>, 3> table{
            {{E::unknown, "unknown"}, {E::success, "success"}, {E::hash_mismatch, "hash_mismatch"}}};
        return table;
    }
};

template <>
struct EnumNames<hmts::InterfaceTheme> {
    static std::span<const EnumEntry<hmts::InterfaceTheme>> entries() {
        using E = hmts::InterfaceTheme;
        static constexpr std::array<EnumEntry<E>, 3> table{
            {{E::dynamic, "dynamic"}, {E::day, "day"}, {E::night, "night"}}};
        return table;
    }
};

template <>
struct EnumNames<hmts::TravelMoveOutChance> {
    static std::span<const EnumEntry<hmts::TravelMoveOutChance>> entries() {
        using E = hmts::TravelMoveOutChance;
        static constexpr std::array<EnumEntry<E>, 3> table{
            {{E::ten, "10"}, {E::fifty, "50"}, {E::standard, "default"}}};
        return table;
    }
};

// The touch layout's own json form; override text is that json.
template <>
struct VarCodec<hmts::ui::TouchLayout> {
    static nlohmann::json to_json(const hmts::ui::TouchLayout& value) { return hmts::ui::touch_layout_to_json(value); }
    static hmts::ui::TouchLayout from_json(const nlohmann::json& value) {
        hmts::ui::TouchLayout layout;
        hmts::ui::touch_layout_from_json(value, layout);
        return layout;
    }
    static hmts::ui::TouchLayout from_text(std::string_view text) {
        try {
            return from_json(parse_json_text(text));
        } catch (const nlohmann::json::exception& e) {
            throw InvalidValueError(e.what());
        }
    }
};

} // namespace nimbrel::config

namespace hmts::config {

// Replaces a numeric member `key` of `document` by the enumeration's name; a member that is
// missing, not a number or not a value of the enumeration stays as it is.
template <typename E>
void migrate_enum_to_name(nlohmann::json& document, const std::string& key) {
    if (!document.is_object()) return;
    auto it = document.find(key);
    if (it == document.end() || !it->is_number()) return;
    try {
        *it = nimbrel::config::VarCodec<E>::to_json(nimbrel::config::VarCodec<E>::from_json(*it));
    } catch (const std::exception&) {}
}

} // namespace hmts::config
