// The narrow disc interface the engine's disc files use: entry lookup, open and close,
// asynchronous reads whose completion may arrive on another thread, and directories.
#pragma once

#include <cstdint>

class QKRDiscPort {
public:
    using Completion = void (*)(int32_t result, void* context);

    virtual ~QKRDiscPort() = default;
    virtual int32_t path_to_entry(const char* path) = 0; // -1 when absent
    // An open file's handle, or null; `length` receives the file length.
    virtual void* open(int32_t entry, uint32_t* length) = 0;
    virtual bool close(void* handle) = 0;
    // Queues a read of `length` bytes at `offset`; `done` later gets the byte count or a
    // negative result. False when the read could not be queued.
    virtual bool read_async(void* handle, void* buffer, uint32_t length, uint32_t offset, Completion done,
                            void* context) = 0;
    struct DirEntry {
        int32_t entry;
        bool is_directory;
        const char* name;
    };
    virtual void* open_dir(const char* path) = 0;
    virtual bool read_dir(void* dir, DirEntry* out) = 0;
    virtual void close_dir(void* dir) = 0;
};

// The port in use; null until one is installed (every disc call then fails).
QKRDiscPort* qkr_disc_port();
QKRDiscPort* qkr_set_disc_port(QKRDiscPort* port); // returns the previous one

// Attempts for a disc read that keeps failing while an error-retry flag is set.
inline constexpr int kDiscReadAttempts = 8;
