/*
 * Looks up and parses HTTP header fields for the transport and the download rules. Names are
 * compared without regard to ASCII case, and values are trimmed before they are read. Malformed or
 * overflowing numbers come back as an empty optional or an invalid range, not as an exception.
 */
#include "framework/http/headers.h"

#include <limits>

namespace nimbrel::http::detail {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// Line ends are cut at the back only, where a raw header line carries its CR LF. The result is a
// view into the caller's text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty()) {
        const char c = text.back();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        text.remove_suffix(1);
    }
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The first match wins when a header is repeated. The view points into `headers` and is valid only
// while that entry is unchanged.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

bool has_header(const Request& request, std::string_view name, std::optional<std::string_view> expected) {
    const auto value = find_header(request.headers, name);
    if (!value) return false;
    return !expected || iequals(trim(*value), *expected);
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
    text = trim(text);
    if (!all_digits(text)) return std::nullopt;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tests before multiplying, so the sum cannot wrap. After 1844674407370955161 a digit 5
        // still fits and gives the 64-bit maximum, while a 6 is refused.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Absent and malformed both give nullopt; plan_resumed_206 calls find_header first to tell them
// apart.
std::optional<std::uint64_t> content_length(const Headers& headers) {
    const auto value = find_header(headers, "Content-Length");
    if (!value) return std::nullopt;
    return parse_decimal(*value);
}

bool is_identity_encoding(const Headers& headers) {
    const auto value = find_header(headers, "Content-Encoding");
    return !value || iequals(trim(*value), "identity");
}

ContentRange parse_content_range(std::string_view value) {
    ContentRange range;
    value = trim(value);
    if (value.size() <= 6 || !iequals(value.substr(0, 6), "bytes ")) return range;
    value.remove_prefix(6);
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) return range;
    const std::string_view span = value.substr(0, slash);
    const std::string_view length = value.substr(slash + 1);

    if (length != "*") {
        if (!all_digits(length)) return range;
        range.complete_length = parse_decimal(length);
        if (!range.complete_length) return range;
    }
    if (span != "*") {
        const auto dash = span.find('-');
        if (dash == std::string_view::npos) return range;
        const std::string_view a = span.substr(0, dash);
        const std::string_view b = span.substr(dash + 1);
        if (!all_digits(a) || !all_digits(b)) return range;
        range.first = parse_decimal(a);
        range.last = parse_decimal(b);
        if (!range.first || !range.last || *range.last < *range.first) {
            range.first.reset();
            range.last.reset();
            range.complete_length.reset();
            return range;
        }
    }
    range.valid = true;
    return range;
}

// A weak tag such as W/"x" starts with W and fails the test; If-Range needs a strong one.
bool is_strong_etag(std::string_view value) {
    value = trim(value);
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// Prefers a strong ETag and falls back to Last-Modified when the tag is missing or weak. With
// neither, nullopt says there is nothing to verify a resume with.
std::optional<Validator> select_validator(const Headers& headers) {
    if (const auto etag = find_header(headers, "ETag"); etag && is_strong_etag(*etag))
        return Validator{"ETag", std::string(trim(*etag))};
    if (const auto date = find_header(headers, "Last-Modified")) {
        const auto trimmed = trim(*date);
        if (!trimmed.empty()) return Validator{"Last-Modified", std::string(trimmed)};
    }
    return std::nullopt;
}

} // namespace nimbrel::http::detail
