#include "port/save/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/os/save_files.h"

namespace hmts::save {
namespace {

FileOps g_real;
FileOps* g_ops = nullptr;

bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

} // namespace

std::FILE* FileOps::open(const char* path, const char* mode) { return std::fopen(path, mode); }

std::size_t FileOps::write(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, size, 1, file) == 1 ? size : 0;
}

bool FileOps::commit(std::FILE* file) { return pc_flush_file(file) == 1; }

int FileOps::close(std::FILE* file) { return std::fclose(file); }

int FileOps::remove(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int FileOps::move_noreplace(const char* from, const char* to) { return move_noreplace_posix(from, to); }

bool FileOps::sync_folder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

FileOps& file_ops() { return g_ops != nullptr ? *g_ops : g_real; }
void set_file_ops(FileOps* ops) { g_ops = ops; }

int move_noreplace_posix(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (!unsupported(err)) return err;
    // Folders whose file system lacks the flag: a hard link refuses an existing target just
    // as atomically; the source name goes once the target stands.
    if (::link(from, to) == 0) {
        if (::unlink(from) == 0) return 0;
        const int unlink_err = errno;
        ::unlink(to);
        return unlink_err;
    }
    const int link_err = errno;
    if (link_err == EEXIST || link_err == ENOENT) return link_err;
    // No hard links either (some removable-media file systems): check, then rename.
    struct stat st {};
    if (::lstat(to, &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from, to) == 0 ? 0 : errno;
}

bool sync_parent_folder(const char* path) {
    std::string folder(path);
    const auto slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : folder.substr(0, slash));
    return file_ops().sync_folder(folder.c_str());
}

} // namespace hmts::save
