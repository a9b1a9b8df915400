#include "console/dvd/io_stream.h"

#include <SDL3/SDL_iostream.h>

#include <limits>

namespace vantor::dvd {

int64_t io_read_at(void* user, uint64_t offset, void* buffer, uint64_t length) {
    auto* io = static_cast<SDL_IOStream*>(user);
    if (!io || !buffer || offset > uint64_t(std::numeric_limits<int64_t>::max())) return -1;
    if (SDL_SeekIO(io, Sint64(offset), SDL_IO_SEEK_SET) < 0) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        size_t n = SDL_ReadIO(io, out + done, size_t(length - done));
        if (n == 0) break;
        done += n;
    }
    return int64_t(done);
}

int64_t io_length(void* user) {
    auto* io = static_cast<SDL_IOStream*>(user);
    if (!io) return -1;
    Sint64 size = SDL_GetIOSize(io);
    return size < 0 ? -1 : size;
}

void io_close(void* user) {
    if (user) SDL_CloseIO(static_cast<SDL_IOStream*>(user));
}

}  // namespace vantor::dvd
