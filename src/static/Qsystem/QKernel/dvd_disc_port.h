// The engine's disc port over the console disc interface (the open disc image).
#pragma once

#include "static/Qsystem/QKernel/disc_port.h"

class QKRDvdDiscPort : public QKRDiscPort {
public:
    int32_t path_to_entry(const char* path) override;
    void* open(int32_t entry, uint32_t* length) override;
    bool close(void* handle) override;
    bool read_async(void* handle, void* buffer, uint32_t length, uint32_t offset, Completion done,
                    void* context) override;
    void* open_dir(const char* path) override;
    bool read_dir(void* dir, DirEntry* out) override;
    void close_dir(void* dir) override;
};

// The process-wide adapter, installed by the engine set-up.
QKRDvdDiscPort* qkr_dvd_disc_port();
