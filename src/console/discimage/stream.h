// The caller's stream behind a disc: positioned reads serialised by one mutex, and the
// close callback called exactly once, when the last user lets go.
#pragma once

#include "console/discimage/nod.h"

#include <cstdint>
#include <mutex>
#include <span>

namespace vantor::discimage {

class Stream {
public:
    // Takes ownership of the stream: its close runs when this object is destroyed.
    explicit Stream(const NodDiscStream& callbacks);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Queries the length once; throws on failure.
    void init_size();
    uint64_t size() const { return size_; }

    // Reads exactly out.size() bytes at offset; throws when the range lies past the end of
    // the stream or the stream fails.
    void read(uint64_t offset, std::span<uint8_t> out);

private:
    NodDiscStream cb_;
    std::mutex mutex_;
    uint64_t size_ = 0;
};

} // namespace vantor::discimage
