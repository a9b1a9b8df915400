/*
 * Renames a source over its destination in one call, replacing a file already there, and turns
 * errno into a message on failure.
 */
#include "framework/fs/replace_seam.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace nimbrel::fs::detail {

bool replace_file_seam(const std::filesystem::path& source, const std::filesystem::path& destination,
                       std::string& error) {
    if (std::rename(source.c_str(), destination.c_str()) == 0) return true;
    error = "Failed to replace file: " + std::system_category().message(errno);
    return false;
}

}  // namespace nimbrel::fs::detail
