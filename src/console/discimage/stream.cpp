/*
 * Turns the caller's callbacks into range-checked reads that fill the whole buffer or throw.
 * init_size must run before the first read: until then the size is zero and every non-empty read
 * fails the range check.
 */
#include "console/discimage/stream.h"

#include "console/discimage/error.h"

namespace vantor::discimage {

Stream::Stream(const NodDiscStream& callbacks) : cb_(callbacks) {}

Stream::~Stream() {
    if (cb_.close) cb_.close(cb_.user_data);
}

void Stream::init_size() {
    if (!cb_.read_at || !cb_.stream_len) fail_other("Disc stream has no read or length callback");
    int64_t len = cb_.stream_len(cb_.user_data);
    if (len < 0) fail_io("Failed to get the length of the disc stream");
    size_ = uint64_t(len);
}

void Stream::read(uint64_t offset, std::span<uint8_t> out) {
    if (out.empty()) return;
    // Compared by subtraction, because offset + out.size() could wrap around.
    if (offset > size_ || out.size() > size_ - offset)
        fail_format("Read of {} bytes at {:#x} lies past the end of the image ({:#x} bytes)", out.size(), offset,
                    size_);
    std::lock_guard lock(mutex_);
    size_t done = 0;
    while (done < out.size()) {
        int64_t n = cb_.read_at(cb_.user_data, offset + done, out.data() + done, out.size() - done);
        if (n < 0) fail_io("Failed to read {} bytes at {:#x} from the disc stream", out.size() - done, offset + done);
        // A short count is fine and the loop goes on from there, but zero would repeat forever and
        // a count above the request would wrap the remainder.
        if (n == 0 || uint64_t(n) > out.size() - done)
            fail_io("Disc stream ended early at {:#x} (expected {:#x} bytes)", offset + done, size_);
        done += size_t(n);
    }
}

} // namespace vantor::discimage
