// Moves a finished file over its destination in one step: readers see the old or the new
// content, never a partly written file.
#pragma once

#include <filesystem>
#include <string>

namespace nimbrel::fs {

// True when `source` now stands under the destination's name. On failure `error` receives
// the reason and the source is left where it was; on success `error` is untouched.
// The source is committed to disk before the rename and the destination's folder after it.
bool replace_file(const std::filesystem::path& source, const std::filesystem::path& destination, std::string& error);

} // namespace nimbrel::fs
