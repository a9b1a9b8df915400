/*
 * Serves an image through the NodApi table by passing on the stream's bytes undecoded. Opening
 * fixes the size and creates the handle, read moves its position forward, and freeing the handle
 * closes the stream. Error texts are kept per thread, so error_message belongs on the thread whose
 * call failed.
 */
#include "framework/disc/nod_api.h"

#include <cstring>
#include <new>
#include <string>

namespace nimbrel::disc {

struct NodHandle {
    NodStream stream;
    uint64_t size = 0;
    uint64_t position = 0;
};

namespace {

constexpr uint64_t kHeaderSize = 1024;
thread_local std::string last_error;

int fail(int code, const char* text) {
    last_error = text;
    return code;
}

int open_stream(const NodStream* stream, const void*, NodHandle** out) {
    last_error.clear();
    if (!stream || !out || !stream->read_at || !stream->length) return fail(3, "Invalid disc stream");
    *out = nullptr;
    int64_t length = stream->length(stream->user_data);
    // From here on a failure closes the stream, as the caller gets no handle through which to do
    // so.
    if (length < 0) {
        if (stream->close) stream->close(stream->user_data);
        return fail(1, "Unable to get the disc image size");
    }
    // Guarantees room for a full header: 1023 bytes are refused, 1024 open.
    if (uint64_t(length) < kHeaderSize) {
        if (stream->close) stream->close(stream->user_data);
        return fail(2, "Disc image is too small");
    }
    auto* handle = new (std::nothrow) NodHandle{*stream, uint64_t(length), 0};
    if (!handle) {
        if (stream->close) stream->close(stream->user_data);
        return fail(3, "Out of memory");
    }
    *out = handle;
    return 0;
}

void free_handle(NodHandle* handle) {
    if (!handle) return;
    if (handle->stream.close) handle->stream.close(handle->stream.user_data);
    delete handle;
}

int64_t read(NodHandle* handle, void* buffer, uint64_t length) {
    if (!handle || (!buffer && length)) return -1;
    if (handle->position >= handle->size || length == 0) return 0;
    // At position 1500 of 2000, a request for 1024 bytes is cut to 500.
    uint64_t want = std::min(length, handle->size - handle->position);
    int64_t got = handle->stream.read_at(handle->stream.user_data, handle->position, buffer, want);
    if (got < 0) {
        last_error = "Failed to read the disc image";
        return -1;
    }
    // Advances by what arrived, so a short read continues at the right byte.
    handle->position += uint64_t(got);
    return got;
}

int disc_header(NodHandle* handle, uint8_t* header) {
    if (!handle || !header) return fail(3, "Invalid arguments");
    uint64_t done = 0;
    while (done < kHeaderSize) {
        // Gathers short reads until the header is full. The offset is local, so sequential reading
        // is not disturbed.
        int64_t got = handle->stream.read_at(handle->stream.user_data, done, header + done, kHeaderSize - done);
        if (got < 0) return fail(1, "Failed to read the disc header");
        if (got == 0) return fail(2, "Disc image is too small");
        done += uint64_t(got);
    }
    return 0;
}

uint64_t disc_size(NodHandle* handle) { return handle ? handle->size : 0; }

// The pointer holds only until the text next changes on this thread.
const char* error_message() { return last_error.c_str(); }

} // namespace

const NodApi& plain_image_api() {
    static const NodApi api{open_stream, free_handle, read, disc_header, disc_size, error_message};
    return api;
}

} // namespace nimbrel::disc
