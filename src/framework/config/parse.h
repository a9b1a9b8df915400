// Strict text parsers for configuration values, and the error their users throw.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nimbrel::config {

// Thrown by value conversions; the text is the reason ("expected an integer", ...).
class InvalidValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Without leading and trailing C-locale white space.
std::string_view trim(std::string_view text);
// Equal ignoring ASCII letter case only.
bool iequals(std::string_view a, std::string_view b);

// true/1/on/yes and false/0/off/no, case-insensitive, surrounding white space allowed.
std::optional<bool> parse_bool(std::string_view text);
// Decimal or 0x-hexadecimal with an optional sign; nothing else, no overflow.
std::optional<std::int64_t> parse_int(std::string_view text);
std::optional<std::uint64_t> parse_uint(std::string_view text);
// Everything strtod accepts in the C locale, consuming the whole text, without range error.
std::optional<double> parse_double(std::string_view text);
// Whole-text json without comments; throws the json library's parse error.
nlohmann::json parse_json_text(std::string_view text);

// The double closest to the float's shortest round-trip text (0.1f gives 0.1).
double float_to_double(float value);
// Every "{}" replaced by the decimal text of `number`.
std::string replace_placeholders(std::string_view templ, std::uint64_t number);

} // namespace nimbrel::config
