// Release versions in the manner of Semantic Versioning 2.0.0, with a "dirty" marker that
// is ignored and a trailing revision number that orders otherwise equal versions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::update {

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    std::vector<std::string> prerelease;
    std::string revision; // decimal digits or empty

    bool operator==(const Version&) const = default;
};

// Nothing when the text is not a version; never throws for malformed input.
std::optional<Version> parse_version(std::string_view text);
// -1: a is older, 0: equal rank, 1: a is newer.
int compare_versions(const Version& a, const Version& b);
int compare_identifiers(std::string_view x, std::string_view y);
// A non-empty list of non-empty [A-Za-z0-9-] identifiers separated by single dots.
bool is_identifier_list(std::string_view text);

struct PrereleaseTail {
    std::string prerelease;
    std::string revision;
};
PrereleaseTail split_prerelease_tail(std::string_view pre);

} // namespace nimbrel::update
