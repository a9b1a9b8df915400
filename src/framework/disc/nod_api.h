// The calls verification makes into a disc-image reader, as one table. The disc-image
// library provides the real table; a reader for plain (uncompressed) images serves until
// it is linked here.
#pragma once

#include <cstdint>

namespace nimbrel::disc {

// A caller-supplied stream the reader pulls bytes from. The reader owns `user_data` once
// `open_stream` was called, and calls `close` when it no longer needs the stream.
struct NodStream {
    void* user_data = nullptr;
    // Bytes read at the offset; 0 at the end; negative on error.
    int64_t (*read_at)(void* user_data, uint64_t offset, void* buffer, uint64_t length) = nullptr;
    int64_t (*length)(void* user_data) = nullptr;
    void (*close)(void* user_data) = nullptr;
};

struct NodHandle;

struct NodApi {
    // 0 on success with a handle; 1 an I/O error, 2 an unrecognised format, 4 a recognised
    // container that is damaged, others internal.
    int (*disc_open_stream)(const NodStream* stream, const void* options, NodHandle** out) = nullptr;
    void (*free)(NodHandle* handle) = nullptr;
    // Reads the logical image sequentially from offset 0: bytes read, 0 at the end, <0 on error.
    int64_t (*read)(NodHandle* handle, void* buffer, uint64_t length) = nullptr;
    // Fills 1024 bytes of disc header; 0 on success.
    int (*disc_header)(NodHandle* handle, uint8_t* header) = nullptr;
    uint64_t (*disc_size)(NodHandle* handle) = nullptr;
    // The last error's text, or null or empty.
    const char* (*error_message)() = nullptr;
};

// The table the public operations use: the disc-image reader.
const NodApi& nod_api();
// The reader of plain images: the logical image is the stream itself.
const NodApi& plain_image_api();

} // namespace nimbrel::disc
