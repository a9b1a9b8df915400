/*
 * Parses JSON under a nesting limit and prints it with only the outer levels spread over lines.
 * One parser scans the brackets before reading a first value, the other checks depth during the
 * parse; both throw JsonTooDeep past the limit. Malformed text raises the library's own
 * exceptions.
 */
#include "framework/files/json_bounds.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace nimbrel::fs {
namespace {

using nlohmann::json;

// Prints on one line; invalid UTF-8 is replaced instead of making dump throw.
std::string flat(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void write(std::string& out, const json& value, int indent, int level, int pretty_levels) {
    const bool container = value.is_object() || value.is_array();
    // Scalars, empty containers and anything at the level limit stay on one line. With indent 2
    // and one pretty level, {"a":{"b":1}} puts "a": {"b":1} on its own line, indented by two
    // spaces.
    if (!container || value.empty() || level >= pretty_levels) {
        out += flat(value);
        return;
    }
    const std::string inner(static_cast<size_t>(indent) * static_cast<size_t>(level + 1), ' ');
    out += value.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        out += inner;
        if (value.is_object()) {
            out += flat(json(it.key()));
            out += ": ";
        }
        write(out, *it, indent, level + 1, pretty_levels);
    }
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(level), ' ');
    out += value.is_object() ? '}' : ']';
}

// The deepest nesting of brackets outside strings.
int bracket_depth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Unmatched closers are ignored, so "]][" still yields 1; rejecting them is left to
            // the parser.
            --depth;
        }
    }
    return deepest;
}

std::string too_deep(int max_depth) {
    return "objects and arrays nest deeper than " + std::to_string(max_depth) + " levels";
}

} // namespace

json parse_first_json_value_bounded(std::string_view text, int max_depth) {
    // The scan covers the whole text, so deep nesting after the first value is refused too,
    // although the stream extraction below stops at that value's end.
    if (bracket_depth(text) > max_depth) throw JsonTooDeep(too_deep(max_depth));
    std::istringstream in{std::string(text)};
    json value;
    in >> value;
    return value;
}

json parse_json_bounded(std::string_view text, bool ignore_comments, int max_depth) {
    const json::parser_callback_t bound = [max_depth](int depth, json::parse_event_t event, json&) {
        // The outermost container starts at depth 0, so a limit of 2 admits [[1]] and throws at
        // the third bracket of [[[1]]]. Brackets inside ignored comments raise no event and do not
        // count.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= max_depth)
            throw JsonTooDeep(too_deep(max_depth));
        return true;
    };
    return json::parse(text.begin(), text.end(), bound, /*allow_exceptions=*/true, ignore_comments);
}

std::string dump_json_bounded(const json& value, int indent, int pretty_levels) {
    std::string out;
    write(out, value, indent, 0, pretty_levels);
    return out;
}

} // namespace nimbrel::fs
