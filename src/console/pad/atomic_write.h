// Writes a whole file so that readers see either the old or the new content.
#pragma once

#include <filesystem>
#include <string_view>

namespace vantor::pad::detail {

// Creates the folder when needed, writes a new temporary sibling and moves it over the file.
// On failure the temporary is removed and the old file stays as it was.
bool write_file_atomically(const std::filesystem::path& path, std::string_view text);

} // namespace vantor::pad::detail
