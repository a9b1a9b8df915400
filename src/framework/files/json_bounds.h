// Json read from files a user can hand us: the nesting depth is bounded (deeper text is
// refused as broken, before anything recursive sees it), and indented output stays of the
// order of the compact text however deep the values go.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nimbrel::fs {

// Deeper than any file of ours needs, shallow enough for every recursive walk of a value.
inline constexpr int kJsonMaxDepth = 64;

// Thrown for text that nests objects and arrays deeper than the bound.
class JsonTooDeep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// nlohmann::json::parse of the whole text with the nesting bound: throws the json library's
// parse error, or JsonTooDeep.
nlohmann::json parse_json_bounded(std::string_view text, bool ignore_comments, int max_depth = kJsonMaxDepth);

// The first json value of the text, as stream extraction reads it (text after the value is
// ignored, comments are errors), with the nesting bound over the whole text.
nlohmann::json parse_first_json_value_bounded(std::string_view text, int max_depth = kJsonMaxDepth);

// The text of `value` indented by `indent` spaces per level, as dump(indent) writes it, except
// that objects and arrays nested deeper than `pretty_levels` are written on one line; invalid
// UTF-8 is replaced.
std::string dump_json_bounded(const nlohmann::json& value, int indent, int pretty_levels = 4);

} // namespace nimbrel::fs
