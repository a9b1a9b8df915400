/*
 * A File owns one SDL stream, and each failing operation leaves its reason in an error text that
 * the next operation normally clears. Opening first sorts the location by form, hands only plain
 * paths to SDL, and wraps the stream together with a flag that says whether writing is allowed.
 * Reading a whole file goes through the same opening step and borrows the stream, which the File
 * still closes. SDL's own error is cleared before SDL calls so that a stale text is not reported
 * as the new reason.
 */
#include "framework/fs/file.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>

#include <limits>
#include <utility>

namespace nimbrel::fs {

// A failure while closing is lost here; a caller that must know whether its data got out calls
// close() first.
File::~File() {
    if (stream_) SDL_CloseIO(stream_);
}

// The source is left without a stream, so the two objects never close the same one.
File::File(File&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), writable_(std::exchange(other.writable_, false)),
      error_(std::move(other.error_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the stream and then keep using it.
    if (this != &other) {
        if (stream_) SDL_CloseIO(stream_);
        stream_ = std::exchange(other.stream_, nullptr);
        writable_ = std::exchange(other.writable_, false);
        error_ = std::move(other.error_);
    }
    return *this;
}

void File::record_error(const char* action) {
    try {
        const char* sdl = SDL_GetError();
        if (sdl && *sdl)
            error_ = std::string(action) + ": " + sdl;
        else
            error_ = std::string(action) + " failed";
    } catch (...) {
        // Building the longer text can throw, for example when memory runs out; this keeps such an
        // exception from replacing the I/O failure being reported.
        error_ = "I/O operation failed";
    }
}

uint64_t File::read(void* buffer, uint64_t length) {
    error_.clear();
    if (!stream_ || (!buffer && length > 0)) {
        error_ = "File is not open";
        return 0;
    }
    // Placed after the open check, so a zero-length read on a closed file still sets the error.
    if (length == 0) return 0;
    SDL_ClearError();
    std::size_t got = SDL_ReadIO(stream_, buffer, std::size_t(length));
    // A short count alone may just be the end of the file. Only SDL's error status records a
    // reason, so after a short read an empty error() means that no failure was seen.
    if (got < length && SDL_GetIOStatus(stream_) == SDL_IO_STATUS_ERROR) record_error("Failed to read file");
    return got;
}

bool File::write(const void* bytes, uint64_t length) {
    // An empty write succeeds even on a closed or read-only file, and leaves the earlier error
    // text in place.
    if (length == 0) return true;
    error_.clear();
    if (!stream_) {
        error_ = "File is not open";
        return false;
    }
    if (!writable_) {
        error_ = "File is not writable";
        return false;
    }
    SDL_ClearError();
    // A short count is a failure of the whole call, though some of the bytes may already have been
    // written.
    if (SDL_WriteIO(stream_, bytes, std::size_t(length)) < length) {
        record_error("Failed to write file");
        return false;
    }
    return true;
}

bool File::seek(uint64_t offset) {
    error_.clear();
    if (!stream_) {
        error_ = "File is not open";
        return false;
    }
    // SDL takes a signed offset: 2^63 would turn negative in the cast below.
    if (offset > uint64_t(std::numeric_limits<int64_t>::max())) {
        error_ = "File offset is too large";
        return false;
    }
    SDL_ClearError();
    if (SDL_SeekIO(stream_, Sint64(offset), SDL_IO_SEEK_SET) < 0) {
        record_error("Failed to seek file");
        return false;
    }
    return true;
}

bool File::flush() {
    error_.clear();
    if (!stream_) return true;
    SDL_ClearError();
    if (!SDL_FlushIO(stream_)) {
        record_error("Failed to flush file");
        return false;
    }
    return true;
}

bool File::close() {
    if (!stream_) return true;
    bool ok = true;
    // A failed flush is remembered but does not stop the close, otherwise the stream would leak.
    if (writable_) ok = flush();
    // SDL invalidates the stream even when closing fails, so the member is cleared first and a
    // second close() finds nothing to do.
    SDL_IOStream* stream = std::exchange(stream_, nullptr);
    writable_ = false;
    SDL_ClearError();
    if (!SDL_CloseIO(stream)) {
        // After a failed flush its reason is kept, being the earlier one.
        if (ok) record_error("Failed to close file");
        ok = false;
    }
    return ok;
}

uint64_t File::size() const {
    if (!stream_) return 0;
    Sint64 n = SDL_GetIOSize(stream_);
    // SDL reports an unknown size as negative, so 0 can mean unknown as well as empty.
    return n < 0 ? 0 : uint64_t(n);
}

OpenResult open_location(std::string_view location, OpenMode mode) {
    OpenResult r;
    switch (location_form(location)) {
    case LocationForm::empty:
        r.status = Status::not_found;
        r.message = "Location is empty";
        return r;
    case LocationForm::bookmark:
    case LocationForm::imported:
        r.status = Status::unsupported;
        r.message = "Bookmarks are not supported on this platform";
        return r;
    case LocationForm::other_scheme:
        r.status = Status::unsupported;
        r.message = "Location scheme is not supported";
        return r;
    case LocationForm::path: break;
    }
    // Write mode empties an existing file, append keeps it and adds at the end; both create a
    // missing one.
    const char* mode_text = mode == OpenMode::read ? "rb" : mode == OpenMode::append ? "ab" : "wb";
    // A string_view need not end in a null character, which SDL requires, hence the copy.
    std::string path(location);
    SDL_ClearError();
    SDL_IOStream* stream = SDL_IOFromFile(path.c_str(), mode_text);
    if (!stream) {
        const char* sdl = SDL_GetError();
        r.message = sdl && *sdl ? sdl : "Failed to open file";
        // The path is examined only after opening failed, to tell a missing file from other
        // failures.
        r.status = location_status(location) == Status::not_found ? Status::not_found : Status::failed;
        return r;
    }
    r.status = Status::ok;
    r.file = File(stream, mode != OpenMode::read);
    return r;
}

ReadResult read_all(std::string_view location) {
    ReadResult r;
    OpenResult opened = open_location(location, OpenMode::read);
    if (opened.status != Status::ok) {
        r.status = opened.status;
        r.message = std::move(opened.message);
        return r;
    }
    SDL_ClearError();
    std::size_t size = 0;
    // False leaves the stream open: the File in `opened` owns it and closes it on return.
    void* data = SDL_LoadFile_IO(opened.file.stream(), &size, false);
    // Data can come back although the stream met an error partway, so both are tested before the
    // bytes count as complete.
    if (data && SDL_GetIOStatus(opened.file.stream()) != SDL_IO_STATUS_ERROR) {
        auto* bytes = static_cast<const uint8_t*>(data);
        r.bytes.assign(bytes, bytes + size);
        r.status = Status::ok;
    } else {
        const char* sdl = SDL_GetError();
        r.message = sdl && *sdl ? sdl : "Failed to read file";
    }
    SDL_free(data);
    return r;
}

} // namespace nimbrel::fs
