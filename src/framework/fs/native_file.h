// A read-only native file handle with positional reads, for large sequential or random
// reads that bypass SDL's buffering.
#pragma once

#include "framework/fs/location.h"

#include <cstdint>
#include <system_error>

namespace nimbrel::fs {

class NativeFile {
public:
    NativeFile() = default;
    NativeFile(int handle, uint64_t size) : handle_(handle), size_(size) {}
    ~NativeFile();
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // Reads up to `length` bytes at `offset`; stops early at end of file. A failure sets
    // `error` and returns what was read before it.
    uint64_t read_at(uint64_t offset, void* buffer, uint64_t length, std::error_code& error) const;
    bool close();
    bool is_open() const { return handle_ >= 0; }
    uint64_t size() const { return size_; }

private:
    int handle_ = -1;
    uint64_t size_ = 0;
};

struct NativeOpenResult {
    Status status = Status::failed;
    NativeFile file;
    std::string message;
};

// not_found when the file or a folder on its path is missing; failed for every other
// error, a permission error included.
NativeOpenResult open_native(const std::filesystem::path& path);

} // namespace nimbrel::fs
