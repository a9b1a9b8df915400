/*
 * Implements the atomic writer on POSIX descriptors. An object holds a temporary's path and,
 * unless it was adopted, an open descriptor; write fills it, commit closes it and moves it into
 * place, and abort, which the destructor also runs, discards it. A non-empty temp_ means the
 * object still owns a file to remove.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include "framework/files/atomic_file.h"
#include "framework/files/replace_file.h"

namespace nimbrel::fs {
namespace {

std::atomic<std::uint64_t> g_attempts{0};

// "<destination>.tmp-<n>": n's upper half is random, and the process-wide attempt count is
// mixed in, so neither another process nor another writer of this one picks the same name.
std::filesystem::path temp_name(const std::filesystem::path& destination) {
    std::uint64_t value = std::uint64_t{std::random_device{}()} << 32;
    // The count lands in the low 32 bits, beneath the random half: random 1 and count 5 give
    // 4294967301.
    value ^= g_attempts.fetch_add(1);
    std::filesystem::path temp = destination;
    temp += ".tmp-" + std::to_string(value);
    return temp;
}

int open_new(const std::filesystem::path& path, int extra) {
    int fd;
    do {
        // The umask narrows 0666. The caller's extra flag decides what an existing file means:
        // O_EXCL refuses it, O_TRUNC empties it.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extra, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// The source is left with an empty temp_ and descriptor -1, so its destructor neither closes nor
// removes what now belongs here.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : destination_(std::move(other.destination_)), temp_(std::exchange(other.temp_, {})),
      fd_(std::exchange(other.fd_, -1)), stage_(other.stage_), error_(std::move(other.error_)), code_(other.code_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // Discards the temporary held so far; overwriting the members first would leak its
        // descriptor and leave its file behind.
        abort();
        destination_ = std::move(other.destination_);
        temp_ = std::exchange(other.temp_, {});
        fd_ = std::exchange(other.fd_, -1);
        stage_ = other.stage_;
        error_ = std::move(other.error_);
        code_ = other.code_;
    }
    return *this;
}

AtomicFile::~AtomicFile() { abort(); }

void AtomicFile::fail(Stage stage, int err) {
    stage_ = stage;
    code_ = std::error_code(err, std::generic_category());
    error_ = code_.message();
}

void AtomicFile::close_descriptor() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

AtomicFile AtomicFile::create(const std::filesystem::path& destination) {
    AtomicFile file;
    file.destination_ = destination;
    std::error_code ec;
    if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path(), ec);
    if (ec) {
        file.stage_ = Stage::write;
        file.code_ = ec;
        file.error_ = ec.message();
        return file;
    }
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::filesystem::path temp = temp_name(destination);
        int fd = open_new(temp, O_EXCL);
        if (fd >= 0) {
            file.fd_ = fd;
            file.temp_ = std::move(temp);
            return file;
        }
        // Only a taken name is worth another attempt, since a new name does not cure other errors.
        if (errno != EEXIST) break;
    }
    file.fail(Stage::write, errno);
    return file;
}

AtomicFile AtomicFile::create_at(const std::filesystem::path& destination, const std::filesystem::path& temporary) {
    AtomicFile file;
    file.destination_ = destination;
    int fd = open_new(temporary, O_TRUNC);
    if (fd < 0) {
        file.fail(Stage::write, errno);
        return file;
    }
    file.fd_ = fd;
    file.temp_ = temporary;
    return file;
}

AtomicFile AtomicFile::adopt(const std::filesystem::path& destination, const std::filesystem::path& temporary) {
    AtomicFile file;
    file.destination_ = destination;
    // The descriptor stays -1: commit works on this object, but write fails with EBADF.
    file.temp_ = temporary;
    return file;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) {
        // Keeps an earlier failure, such as one from create, instead of masking it with EBADF.
        if (stage_ == Stage::none) fail(Stage::write, EBADF);
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next pass
        // offers the remaining 5904. A return of 0 sets no errno, hence EIO.
        ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(Stage::write, n < 0 ? errno : EIO);
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (temp_.empty()) {
        if (stage_ == Stage::none) fail(Stage::write, EBADF);
        return false;
    }
    // The descriptor is given up before the result is known, so abort cannot close it a second
    // time.
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) {
        fail(Stage::write, errno);
        abort();
        return false;
    }
    // The replacement commits the temporary's content before the rename and the folder after.
    errno = 0;
    std::string error;
    if (!replace_file(temp_, destination_, error)) {
        const int err = errno;
        stage_ = Stage::replace;
        code_ = err != 0 ? std::error_code(err, std::generic_category()) : std::make_error_code(std::errc::io_error);
        error_ = std::move(error);
        abort();
        return false;
    }
    // The file now stands at the destination; forgetting its old name keeps the destructor from
    // removing whatever may appear there later.
    temp_.clear();
    return true;
}

// Can be called repeatedly, and leaves the recorded failure alone, so commit can note its error
// first and then clean up.
void AtomicFile::abort() {
    close_descriptor();
    if (!temp_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temp_, ignored);
        temp_.clear();
    }
}

bool write_file_atomically(const std::filesystem::path& destination, std::string_view bytes, std::string& error) {
    AtomicFile file = AtomicFile::create(destination);
    // The order matters: commit does not look at earlier write failures, so a failed write has to
    // stop the chain. The destructor then removes the temporary.
    if (file.is_open() && file.write(bytes) && file.commit()) return true;
    error = file.error();
    return false;
}

} // namespace nimbrel::fs
