// Files opened by location over SDL IO streams.
#pragma once

#include "framework/fs/location.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_IOStream;

namespace nimbrel::fs {

enum class OpenMode : int32_t { read = 0, write = 1, append = 2 };

class File {
public:
    File() = default;
    File(SDL_IOStream* stream, bool writable) : stream_(stream), writable_(writable) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes read; a short count at end of file is not an error.
    uint64_t read(void* buffer, uint64_t length);
    bool write(const void* bytes, uint64_t length);
    bool seek(uint64_t offset); // absolute
    bool flush();
    // Flushes a writable file, then closes; true when both succeeded.
    bool close();
    uint64_t size() const;
    const std::string& error() const { return error_; }
    bool is_open() const { return stream_ != nullptr; }
    SDL_IOStream* stream() const { return stream_; }

private:
    void record_error(const char* action);

    SDL_IOStream* stream_ = nullptr;
    bool writable_ = false;
    std::string error_;
};

struct OpenResult {
    Status status = Status::failed;
    File file;
    std::string message;
};

struct ReadResult {
    Status status = Status::failed;
    std::vector<uint8_t> bytes;
    std::string message;
};

OpenResult open_location(std::string_view location, OpenMode mode);
ReadResult read_all(std::string_view location);

} // namespace nimbrel::fs
