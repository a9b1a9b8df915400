// Stream callbacks over an SDL IO stream, handed to the disc-image library with the image.
#pragma once

#include <cstdint>

namespace vantor::dvd {

// Reads up to `length` bytes at `offset` (short at the end of the stream, 0 for a zero
// length); -1 for a null stream or buffer, an offset beyond the signed 64-bit range, a failed
// seek, or a read error before any byte arrived.
int64_t io_read_at(void* user, uint64_t offset, void* buffer, uint64_t length);
// The stream's size; -1 for a null stream or an unknown size.
int64_t io_length(void* user);
void io_close(void* user);

} // namespace vantor::dvd
