// Keeps a file the program could not use under a name of its own: a set-aside copy is never
// overwritten by a later one, which takes the next free numbered name instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "framework/files/file_commit.h"

namespace nimbrel::fs {

// How many set-aside copies of one file are kept: "<name><suffix>", then "<name><suffix>2"
// up to "<name><suffix>20".
inline constexpr int kSetAsideLimit = 20;

// The n-th set-aside name (n from 1).
std::filesystem::path set_aside_name(const std::filesystem::path& path, std::string_view suffix, int n);

// Moves `path` (a file or anything else standing there) to the first free set-aside name,
// never replacing one. Returns the name used, or an empty path with `error` set.
std::filesystem::path move_aside_unique(const std::filesystem::path& path, std::string_view suffix, std::string& error);

// Writes `bytes` to the first free set-aside name of `path` (committed before it takes the
// name), never replacing one; a copy that already holds the same bytes is used as it is.
// Returns the name used, or an empty path with `error` set.
std::filesystem::path write_aside_unique(const std::filesystem::path& path, std::string_view suffix,
                                         std::string_view bytes, std::string& error);

} // namespace nimbrel::fs
