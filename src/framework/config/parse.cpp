/*
 * Turns configuration text into typed values. The boolean and number parsers trim the text and
 * return nullopt unless all of it fits, which leaves the reporting to the caller; parse_json_text
 * throws instead. Signed and unsigned parsing share one digit loop that detects overflow, and
 * differ in the signs and limits around it.
 */
#include "framework/config/parse.h"

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "framework/files/json_bounds.h"

namespace nimbrel::config {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Digits of base 10, or of base 16 after "0x"/"0X" when at least one digit follows.
std::optional<std::uint64_t> parse_digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned base = 10;
    // Three characters are required, so a bare "0x" stays in base 10 and fails at the 'x'.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Checked before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 in base 10, a next digit 5 gives exactly UINT64_MAX and passes,
        // while 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<bool> parse_bool(std::string_view text) {
    text = trim(text);
    for (std::string_view word : {"true", "1", "on", "yes"}) {
        if (iequals(text, word)) return true;
    }
    for (std::string_view word : {"false", "0", "off", "no"}) {
        if (iequals(text, word)) return false;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_uint(std::string_view text) {
    text = trim(text);
    // At most one sign is dropped, after trimming, so "+ 5", "++5" and "-5" all fail in
    // parse_digits.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_digits(text);
}

std::optional<std::int64_t> parse_int(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto magnitude = parse_digits(text);
    if (!magnitude) return std::nullopt;
    constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (*magnitude > max_positive + 1) return std::nullopt;
        // Negating while still unsigned covers the lowest value: magnitude 9223372036854775808
        // converts to INT64_MIN, whose positive counterpart does not exist as an int64_t.
        return static_cast<std::int64_t>(0 - *magnitude);
    }
    if (*magnitude > max_positive) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}

std::optional<double> parse_double(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise.
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // Stopping before the end means trailing text, as in "1.5x"; ERANGE refuses values such as
    // 1e999.
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

nlohmann::json parse_json_text(std::string_view text) {
    return nimbrel::fs::parse_json_bounded(text, /*ignore_comments=*/false);
}

double float_to_double(float value) {
    try {
        // A plain cast would show the float's rounding error, 0.10000000149011612 for 0.1f.
        std::string text = fmt::format("{}", value);
        return std::strtod(text.c_str(), nullptr);
    } catch (...) {
        return static_cast<double>(value);
    }
}

std::string replace_placeholders(std::string_view templ, std::uint64_t number) {
    std::string out(templ);
    std::string digits = std::to_string(number);
    std::size_t pos = 0;
    while ((pos = out.find("{}", pos)) != std::string::npos) {
        out.replace(pos, 2, digits);
        // Continues after the inserted digits: "{}{}" with 12 becomes "12{}", then "1212".
        pos += digits.size();
    }
    return out;
}

} // namespace nimbrel::config
