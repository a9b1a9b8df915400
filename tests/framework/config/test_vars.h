// Value types the configuration tests instantiate variables with.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "framework/config/var.h"

namespace orv::test {

// The gap between 1 and 5 gives the tests 3 as a value without a name.
enum class Mode : std::int32_t { off = 0, fast = 1, nice = 5 };
// The unsigned 8-bit base gives the tests -1 and 256 as numbers it can't hold.
enum class Small : std::uint8_t { zero = 0, one = 1 };

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
inline void to_json(nlohmann::json& j, const Point& p) { j = nlohmann::json{{"x", p.x}, {"y", p.y}}; }
// `at` throws when a key is missing or `j` is not an object, so a malformed point ends in an
// exception.
inline void from_json(const nlohmann::json& j, Point& p) {
    j.at("x").get_to(p.x);
    j.at("y").get_to(p.y);
}

} // namespace orv::test

template <>
struct nimbrel::config::EnumNames<orv::test::Mode> {
    static std::span<const EnumEntry<orv::test::Mode>> entries() {
        // The span returned only points at this array, so it needs static storage to outlive the
        // call. The capital in "Nice" separates exact from case-blind matching.
        static constexpr std::array<EnumEntry<orv::test::Mode>, 3> names{
            {{orv::test::Mode::off, "off"}, {orv::test::Mode::fast, "fast"}, {orv::test::Mode::nice, "Nice"}}};
        return names;
    }
};

template <>
struct nimbrel::config::EnumNames<orv::test::Small> {
    static std::span<const EnumEntry<orv::test::Small>> entries() {
        static constexpr std::array<EnumEntry<orv::test::Small>, 2> names{
            {{orv::test::Small::zero, "zero"}, {orv::test::Small::one, "one"}}};
        return names;
    }
};
