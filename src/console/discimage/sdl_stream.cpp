/*
 * Serves positioned reads, a length query and a close over one SDL IO stream. Each read moves the
 * stream's single position before reading, so two reads must not overlap.
 */
#include "console/discimage/sdl_stream.h"

#include <cstdint>

namespace {

int64_t sdl_read_at(void* user, uint64_t offset, void* out, uint64_t length) {
    auto* io = static_cast<SDL_IOStream*>(user);
    if (length == 0) return 0;
    if (!io || !out || offset > uint64_t(INT64_MAX)) return -1;
    if (SDL_SeekIO(io, Sint64(offset), SDL_IO_SEEK_SET) < 0) return -1;
    uint64_t done = 0;
    while (done < length) {
        size_t n = SDL_ReadIO(io, static_cast<uint8_t*>(out) + done, size_t(length - done));
        // Zero bytes after some progress, or at the end of the stream, yields a short count; zero
        // bytes with any other status is a failure.
        if (n == 0) {
            if (done > 0 || SDL_GetIOStatus(io) == SDL_IO_STATUS_EOF) break;
            return -1;
        }
        done += n;
    }
    return int64_t(done);
}

int64_t sdl_length(void* user) {
    auto* io = static_cast<SDL_IOStream*>(user);
    if (!io) return -1;
    Sint64 size = SDL_GetIOSize(io);
    return size < 0 ? -1 : size;
}

void sdl_close(void* user) {
    if (user) SDL_CloseIO(static_cast<SDL_IOStream*>(user));
}

} // namespace

extern "C" NodDiscStream nod_sdl_stream(SDL_IOStream* io) { return {io, sdl_read_at, sdl_length, sdl_close}; }
