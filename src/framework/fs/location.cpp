/*
 * A location is sorted by its text alone into empty, one of the scheme forms or a plain path, and
 * only plain paths and empty texts go on to the disk queries. The safety tests are also purely
 * textual and look at no file, so they say nothing about links.
 */
#include "framework/fs/location.h"
#include "framework/files/utf8_path.h"

#include <system_error>

namespace nimbrel::fs {

namespace {
bool is_separator(char c) { return c == '/' || c == '\\'; }
} // namespace

LocationForm location_form(std::string_view l) {
    if (l.empty()) return LocationForm::empty;
    // The two named schemes come before the general test, which would match them as well.
    if (l.size() >= 11 && l.starts_with("bookmark://")) return LocationForm::bookmark;
    if (l.size() >= 11 && l.starts_with("imported://")) return LocationForm::imported;
    if (has_scheme(l)) return LocationForm::other_scheme;
    return LocationForm::path;
}

bool has_scheme(std::string_view l) {
    if (l.size() < 3) return false;
    auto pos = l.find("://");
    return pos != std::string_view::npos && pos >= 1;
}

bool is_safe_relative_path(std::string_view s) {
    if (s.empty() || is_separator(s[0])) return false;
    // Refuses "C:file" and, by the same rule, any name with a colon as its second character.
    if (s.size() >= 2 && s[1] == ':') return false;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = start;
        while (end < s.size() && !is_separator(s[end])) ++end;
        std::string_view part = s.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        // One trailing separator is accepted, so "a/b/" passes. For "a//" the scan goes on at
        // position 2, finds an empty part and refuses it.
        if (end == s.size() || end + 1 == s.size()) return true; // end, or one trailing separator
        start = end + 1;
    }
    return true;
}

bool is_safe_file_name(std::string_view s) {
    // The separator search is still needed because "dir/" passes the first test.
    return is_safe_relative_path(s) && s.find_first_of("/\\") == std::string_view::npos;
}

Status path_status(std::string_view utf8_path) {
    if (utf8_path.empty()) return Status::not_found;
    std::error_code ec;
    auto st = std::filesystem::status(std::filesystem::path(utf8_path), ec);
    // A missing file can show up as a status or as an error code, so both routes lead to
    // not_found.
    if (!ec) return std::filesystem::exists(st) ? Status::ok : Status::not_found;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::permission_denied) return Status::not_found;
    return Status::failed;
}

Status location_status(std::string_view l) {
    switch (location_form(l)) {
    case LocationForm::bookmark:
    case LocationForm::imported:
    case LocationForm::other_scheme: return Status::unsupported;
    // An empty location lands here too, and path_status answers not_found.
    default: return path_status(l);
    }
}

std::filesystem::path location_path(std::string_view l) {
    if (location_form(l) != LocationForm::path) return {};
    return from_utf8(l);
}

std::string display_location(std::string_view l) {
    auto form = location_form(l);
    if (form == LocationForm::bookmark || form == LocationForm::imported) return {};
    while (l.size() > 1 && is_separator(l.back())) l.remove_suffix(1);
    // Trailing separators are already gone, so "saves/slot1//" gives "slot1".
    auto pos = l.find_last_of("/\\");
    if (pos == std::string_view::npos) return std::string(l);
    return std::string(l.substr(pos + 1));
}

} // namespace nimbrel::fs
