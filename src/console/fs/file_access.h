// The layer's small file toolkit on SDL IO streams: whole buffers, positioned access, whole
// files, and an atomic writer that replaces its destination only on commit. Failures are
// results; the reason is left in SDL's error text.
#pragma once

#include <SDL3/SDL_iostream.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/files/atomic_file.h"

namespace vantor::fs {

// Deleter for Stream. It drops the result of closing, so code that must know whether its last
// bytes were written closes a raw stream itself, as write_file does.
struct StreamCloser {
    void operator()(SDL_IOStream* stream) const {
        if (stream) SDL_CloseIO(stream);
    }
};
using Stream = std::unique_ptr<SDL_IOStream, StreamCloser>;

// What the temporary holds after open: None starts empty, IfExists copies the destination when
// there is one, Required fails without one.
enum class CopyMode : int { None = 0, IfExists = 1, Required = 2 };

// Move-only owner of a pending file. Call open, check is_open(), write through stream(), then
// commit(); leaving scope earlier discards the work.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    static AtomicFileWriter open(const std::filesystem::path& destination, CopyMode mode);

    bool is_open() const { return stream_ != nullptr; }
    // Borrowed: the writer closes it, and the pointer is dead after commit() or abort().
    SDL_IOStream* stream() const { return stream_; }
    const std::string& temp_path() const { return temp_path_; }
    const std::string& dest_path() const { return dest_path_; }
    bool commit();
    void abort();

private:
    SDL_IOStream* stream_ = nullptr;
    nimbrel::fs::AtomicFile file_;
    // Both paths are UTF-8 and are empty while the writer is closed.
    std::string temp_path_;
    std::string dest_path_;
};

bool read_exact(SDL_IOStream* stream, void* dst, size_t count);
bool write_all(SDL_IOStream* stream, const void* src, size_t count);
bool read_at(SDL_IOStream* stream, uint64_t offset, void* dst, size_t count);
bool write_at(SDL_IOStream* stream, uint64_t offset, const void* src, size_t count);
std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path);
// Truncates the file first, so a failed write can leave it partial; write_file_atomic keeps the
// old content.
bool write_file(const std::filesystem::path& path, std::span<const uint8_t> data);
bool write_file_atomic(const std::filesystem::path& path, std::span<const uint8_t> data);
// Starts at the current position of both streams and closes neither.
bool copy_stream(SDL_IOStream* source, SDL_IOStream* destination);
bool create_directory(const std::filesystem::path& path);
Stream open_io(const std::filesystem::path& path, const char* mode);
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path utf8_to_path(std::string_view text);

} // namespace vantor::fs
