// Locations (UTF-8 strings naming files) and the tests and queries on them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel::fs {

using Location = std::string;

enum class Status : int32_t {
    ok = 0,
    not_found = 1,
    unsupported = 2,
    failed = 3,
    already_exists = 4,
};

enum class LocationForm { empty, bookmark, imported, other_scheme, path };

LocationForm location_form(std::string_view location);
// True when "://" first occurs at position 1 or later.
bool has_scheme(std::string_view location);

// A relative path whose components are all real names: no root, no drive prefix, no
// empty, "." or ".." component ('/' and backslash both separate).
bool is_safe_relative_path(std::string_view path);
// A safe relative path of a single component.
bool is_safe_file_name(std::string_view name);

// ok, not_found (also for an empty path and for permission errors) or failed.
Status path_status(std::string_view utf8_path);
// path_status, or unsupported for scheme locations.
Status location_status(std::string_view location);

// The filesystem path of a plain-path location; empty for any other form.
std::filesystem::path location_path(std::string_view location);
// The last name of a location for display; empty for bookmark and imported locations.
std::string display_location(std::string_view location);

} // namespace nimbrel::fs
