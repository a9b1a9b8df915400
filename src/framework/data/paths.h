// Path operations shared by the data location, the migration and the texture-pack loader.
#pragma once

#include <filesystem>

namespace nimbrel::data {

// The log category of the module's messages.
inline constexpr const char* kDataLogCategory = "nimbrel::data";

// Weakly canonical (links resolved for the part that exists); falls back to the
// lexically normal absolute path, then to the lexically normal path itself.
std::filesystem::path normalize(const std::filesystem::path& path);
// Absolute against the current folder and lexically normal; links are not resolved.
std::filesystem::path absolute_normal(const std::filesystem::path& path);
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);
// Lexical relative path; a "\\?\X:" prefix on both sides is ignored.
std::filesystem::path relative_path(const std::filesystem::path& path, const std::filesystem::path& base);
// True when `path` is `root` or lies below it (both normalised).
bool is_within(const std::filesystem::path& root, const std::filesystem::path& path);

} // namespace nimbrel::data
