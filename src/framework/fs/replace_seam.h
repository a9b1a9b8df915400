// Moves a finished file over its destination in one step. Stands in for the framework's
// atomic replacement until that is linked here; same contract: true when the source now
// stands under the destination's name, else false with the reason in `error`.
#pragma once

#include <filesystem>
#include <string>

namespace nimbrel::fs::detail {

bool replace_file_seam(const std::filesystem::path& source, const std::filesystem::path& destination,
                       std::string& error);

}  // namespace nimbrel::fs::detail
