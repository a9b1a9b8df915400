// Header lookups and the parsing of the header values that downloads rely on.
#pragma once

#include "framework/http/request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http::detail {

// Leading blanks and tabs; trailing blanks, tabs, CR and LF.
std::string_view trim(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// The value of the first header with this name (ASCII case ignored).
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);
// The first header with this name exists and, when `expected` is given, its trimmed value
// equals it ignoring ASCII case.
bool has_header(const Request& request, std::string_view name, std::optional<std::string_view> expected = std::nullopt);

// Trimmed, non-empty, ASCII digits only, at most 2^64-1.
std::optional<std::uint64_t> parse_decimal(std::string_view text);
std::optional<std::uint64_t> content_length(const Headers& headers);
// No "Content-Encoding", or one whose trimmed value is "identity" (ASCII case ignored).
bool is_identity_encoding(const Headers& headers);

struct ContentRange {
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    std::optional<std::uint64_t> complete_length;
    bool valid = false;
};

// "bytes first-last/length", "bytes */length", "bytes first-last/*".
ContentRange parse_content_range(std::string_view value);

// Trimmed, at least two characters, enclosed in double quotes (so never a weak W/ tag).
bool is_strong_etag(std::string_view value);

struct Validator {
    std::string header; // "ETag" or "Last-Modified"
    std::string value;  // trimmed
};

// A strong "ETag", else a non-empty "Last-Modified", else nothing.
std::optional<Validator> select_validator(const Headers& headers);

} // namespace nimbrel::http::detail
