#include "console/dvd/io_stream.h"

#include "console/discimage/sdl_stream.h"

namespace vantor::dvd {

namespace {
// The disc-image reader's own SDL callbacks; only the function pointers are used.
const NodDiscStream& sdl_callbacks() {
    static const NodDiscStream callbacks = nod_sdl_stream(nullptr);
    return callbacks;
}
} // namespace

int64_t io_read_at(void* user, uint64_t offset, void* buffer, uint64_t length) {
    return sdl_callbacks().read_at(user, offset, buffer, length);
}

int64_t io_length(void* user) { return sdl_callbacks().stream_len(user); }

void io_close(void* user) { sdl_callbacks().close(user); }

} // namespace vantor::dvd
