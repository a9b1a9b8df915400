// File backings: what an open disc file reads through. Requests refer to a backing without
// owning it; a file record owns its backing from open to close.
#pragma once

#include "console/discimage/nod.h"

#include <cstdint>
#include <mutex>

namespace vantor::dvd {

class CommandDataBase {
public:
    virtual ~CommandDataBase() = default;
    // Bytes read, 0 at the end of the data, negative on error.
    virtual int64_t read(void* buffer, uint64_t length) = 0;
    // The new position, negative on error; whence is always 0 (from the start).
    virtual int64_t seek(int64_t offset, int32_t whence) = 0;

    // Held across a seek and the reads that follow it, so requests performed on different
    // threads never interleave on the backing's position.
    std::mutex& position_mutex() { return position_mutex_; }

private:
    std::mutex position_mutex_;
};

// Owns one disc-image library handle (a whole disc or a partition file).
class CommandDataNod final : public CommandDataBase {
public:
    explicit CommandDataNod(NodHandle* handle) : handle_(handle) {}
    ~CommandDataNod() override;
    CommandDataNod(const CommandDataNod&) = delete;
    CommandDataNod& operator=(const CommandDataNod&) = delete;

    int64_t read(void* buffer, uint64_t length) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    NodHandle* handle() const { return handle_; }

private:
    NodHandle* handle_;
};

} // namespace vantor::dvd
