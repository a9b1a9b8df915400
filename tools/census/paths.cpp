/*
 * Sorts files by prefix tests on names relative to the source root, with '/' between folders; a
 * name that fits nowhere gives an empty result.
 */
#include "census/paths.h"

namespace orv::census {

namespace {
// A text shorter than the prefix compares unequal, since substr stops at its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
} // namespace

std::optional<Side> side_of(std::string_view relative) {
    if (starts_with(relative, "src/")) return Side::program;
    if (starts_with(relative, "tests/") || starts_with(relative, "tools/fixtures/")) return Side::tests;
    return std::nullopt;
}

std::string source_folder_of(std::string_view relative) {
    if (!starts_with(relative, "src/")) return {};
    relative.remove_prefix(4);
    const size_t slash = relative.find('/');
    // "src/main.cpp" has no slash left after "src/" and so no folder; "src/game/a/b.cpp" gives
    // "game".
    return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

std::string tracked_group_of(std::string_view relative) {
    const std::string folder = source_folder_of(relative);
    for (std::string_view group : kTrackedGroups)
        if (folder == group) return folder;
    return {};
}

std::string relative_to(std::string_view root, std::string_view file) {
    if (!starts_with(file, root)) return {};
    file.remove_prefix(root.size());
    return std::string(file);
}

} // namespace orv::census
