#include "framework/files/file_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nimbrel::fs {
namespace {

bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

std::error_code sync_path(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return {errno, std::system_category()};
    std::error_code ec;
    if (::fsync(fd) != 0) ec = {errno, std::system_category()};
    ::close(fd);
    return ec;
}

} // namespace

int rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (!unsupported(err)) return err;
    // File systems without the flag: a hard link refuses an existing target just as
    // atomically; the source name goes once the target stands.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        const int unlink_err = errno;
        ::unlink(to.c_str());
        return unlink_err;
    }
    const int link_err = errno;
    if (link_err == EEXIST || link_err == ENOENT) return link_err;
    // No hard links either (folders, some removable-media file systems): check, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::error_code sync_file(const std::filesystem::path& file) { return sync_path(file, O_RDONLY); }

std::error_code sync_folder(const std::filesystem::path& folder) { return sync_path(folder, O_RDONLY | O_DIRECTORY); }

std::error_code sync_folder_of(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    return sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
}

} // namespace nimbrel::fs
