/*
 * Opening yields a descriptor together with the file's size, and the object owns that descriptor
 * until it is closed or moved from, with -1 meaning none. Reads name their own offset and do not
 * move a shared file position, so they need no seek and no order among themselves.
 */
#include "framework/fs/native_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::fs {

NativeFile::~NativeFile() { close(); }

NativeFile::NativeFile(NativeFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(std::exchange(other.size_, 0)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool NativeFile::close() {
    if (handle_ < 0) return true;
    // The handle is given up before the call, so a failed close is never repeated on a number the
    // system may have reused.
    int fd = std::exchange(handle_, -1);
    return ::close(fd) == 0;
}

// `error` is set on failure but never cleared, so a caller should pass a fresh one to tell an
// early end of file from a failure.
uint64_t NativeFile::read_at(uint64_t offset, void* buffer, uint64_t length, std::error_code& error) const {
    if (length == 0) return 0;
    if (handle_ < 0) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return 0;
    }
    constexpr uint64_t kMaxChunk = 0x7FFFF000; // the most one pread transfers on Linux
    auto* out = static_cast<char*>(buffer);
    uint64_t total = 0;
    while (total < length) {
        uint64_t pos = offset + total;
        // off_t is signed, so a larger position would turn negative in the cast.
        if (pos > uint64_t(INT64_MAX)) {
            error = std::make_error_code(std::errc::invalid_argument);
            break;
        }
        // A 3 GiB read asks for 2147479552 bytes first and, if they all arrive, for the remaining
        // 1073745920.
        std::size_t want = std::size_t(std::min(length - total, kMaxChunk));
        ssize_t got = ::pread(handle_, out + total, want, off_t(pos));
        if (got < 0) {
            // A signal interrupted the call before it read anything; the same position is tried
            // again.
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::system_category());
            break;
        }
        if (got == 0) break;
        total += uint64_t(got);
    }
    return total;
}

NativeOpenResult open_native(const std::filesystem::path& path) {
    NativeOpenResult r;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        r.status = (err == ENOENT || err == ENOTDIR) ? Status::not_found : Status::failed;
        r.message = "Failed to open file: " + std::system_category().message(err);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close can change errno.
        int err = errno;
        ::close(fd);
        r.message = "Failed to get file size: " + std::system_category().message(err);
        return r;
    }
    // A folder can be opened read-only without an error, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        r.message = "Failed to open file: " + std::system_category().message(EISDIR);
        return r;
    }
    r.status = Status::ok;
    // The size is the one at opening; read_at does not use it as a limit.
    r.file = NativeFile(fd, uint64_t(st.st_size));
    return r;
}

} // namespace nimbrel::fs
