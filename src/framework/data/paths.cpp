/*
 * Brings paths into a comparable form and tells whether two name one place or one lies below the
 * other. The comparisons go through normalize, which consults the disk, while relative_path works
 * on the text alone, so both its arguments should have the same form.
 */
#include "framework/data/paths.h"

#include <cctype>
#include <system_error>

namespace nimbrel::data {

namespace stdfs = std::filesystem;

namespace {
// "a/b/" and "a/b" name the same folder; keep the form without the trailing separator.
stdfs::path without_trailing_separator(stdfs::path p) {
    // A bare root such as "/" has no file name either; the second test keeps it whole.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}
} // namespace

stdfs::path normalize(const stdfs::path& path) {
    std::error_code ec;
    stdfs::path canonical = stdfs::weakly_canonical(path, ec);
    if (!ec) return without_trailing_separator(canonical.lexically_normal());
    stdfs::path absolute = stdfs::absolute(path, ec);
    if (!ec) return without_trailing_separator(absolute.lexically_normal());
    return without_trailing_separator(path.lexically_normal());
}

stdfs::path absolute_normal(const stdfs::path& path) {
    std::error_code ec;
    stdfs::path absolute = stdfs::absolute(path, ec);
    return without_trailing_separator((ec ? path : absolute).lexically_normal());
}

bool paths_equal(const stdfs::path& a, const stdfs::path& b) { return normalize(a) == normalize(b); }

namespace {
bool has_long_drive_prefix(const stdfs::path::string_type& s) {
    return s.size() >= 6 && s[0] == '\\' && s[1] == '\\' && s[2] == '?' && s[3] == '\\' &&
           std::isalpha(static_cast<unsigned char>(s[4])) && s[5] == ':';
}
} // namespace

stdfs::path relative_path(const stdfs::path& path, const stdfs::path& base) {
    const auto& p = path.native();
    const auto& b = base.native();
    // Both sides lose four characters, so "\\?\C:\a" is compared as "C:\a".
    if (has_long_drive_prefix(p) && has_long_drive_prefix(b))
        return stdfs::path(p.substr(4)).lexically_relative(stdfs::path(b.substr(4)));
    return path.lexically_relative(base);
}

bool is_within(const stdfs::path& root, const stdfs::path& path) {
    stdfs::path r = normalize(root);
    stdfs::path p = normalize(path);
    stdfs::path rel = relative_path(p, r);
    // Equal paths give "." and paths without a common root give an empty result; equality decides
    // both.
    if (rel.empty() || rel == ".") return p == r;
    if (rel.is_absolute()) return false;
    // "/a/c" against "/a/b" gives "../c", which is outside. Comparing the whole component keeps a
    // folder named "..x" inside.
    return *rel.begin() != "..";
}

} // namespace nimbrel::data
