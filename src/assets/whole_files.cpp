/*
 * Reads a whole file, from the disc or the host, into a new buffer that the caller must free. Both
 * readers release the buffer and close the file on failure, and write out_size only on success.
 */
#include "assets/program_images.h"

#include "console/dvd/dvd.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kReadPriority = 2;

} // namespace

void* disc_read_whole_file(const char* path, uint32_t* out_size) {
    if (path == nullptr) return nullptr;
    DVDFileObject file{};
    if (!dvd_open(path, &file)) return nullptr;
    const uint32_t length = file.file_length;
    // Rounded to the disc's 32-byte unit; an empty file still gets one unit.
    const uint64_t rounded = length == 0 ? 32 : (uint64_t{length} + 31) & ~uint64_t{31};
    // The 64-bit sum cannot wrap: a length of 33 gives 64, while 0xFFFFFFF0 gives 0x100000000,
    // which is refused here.
    void* buffer = rounded > UINT32_MAX ? nullptr : std::aligned_alloc(32, rounded);
    if (buffer == nullptr) {
        dvd_close(&file);
        return nullptr;
    }
    const int32_t got = dvd_read(&file, buffer, static_cast<uint32_t>(rounded), 0, kReadPriority);
    dvd_close(&file);
    // The sign is tested first because -1 cast to unsigned would pass as a huge count.
    if (got < 0 || static_cast<uint32_t>(got) < length) {
        std::free(buffer);
        return nullptr;
    }
    if (out_size) *out_size = length;
    return buffer;
}

void* file_read_whole(const char* path, uint32_t* out_size) {
    if (path == nullptr) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    void* buffer = nullptr;
    // Stays -1 when the seek fails, so the range test below rejects it.
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end >= 0 && static_cast<unsigned long>(end) <= UINT32_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        const auto length = static_cast<uint32_t>(end);
        // malloc(0) may return null, which would make an empty file look like a failure.
        buffer = std::malloc(length == 0 ? 1 : length);
        if (buffer != nullptr && std::fread(buffer, 1, length, f) != length) {
            std::free(buffer);
            buffer = nullptr;
        }
        if (buffer != nullptr && out_size) *out_size = length;
    }
    std::fclose(f);
    return buffer;
}
