#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "framework/files/file_commit.h"
#include "framework/files/replace_file.h"

namespace nimbrel::fs {
namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

} // namespace

bool replace_file(const std::filesystem::path& source, const std::filesystem::path& destination, std::string& error) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::absolute(destination, ec);
    if (ec) {
        error = "Failed to resolve replacement destination: " + ec.message();
        return false;
    }
    // The source is opened as itself (no link following) so that a missing one is reported
    // as such; a regular file is committed before it takes the destination's name.
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        error = "Failed to open replacement file: " + system_text(errno);
        return false;
    }
    // Committing the file and the folder is best effort: the rename is what must be atomic.
    if (S_ISREG(st.st_mode)) (void)sync_file(source);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        error = "Failed to replace file: " + system_text(errno);
        return false;
    }
    (void)sync_folder_of(target);
    return true;
}

} // namespace nimbrel::fs
