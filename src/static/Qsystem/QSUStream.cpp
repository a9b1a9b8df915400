/*
 * Reads and skips through byte streams on top of the raw read, write or seek that a concrete
 * stream supplies. A short transfer shows in the returned count and sets kError; seek clears that
 * state again so that reading can go on. The file stream keeps its own position and hands it to
 * the file with each read.
 */
#include "static/Qsystem/QSUStream.h"

#include <algorithm>
#include <cstring>

#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

int32_t QSUInputStream::skip_bytes(int32_t count) {
    int32_t skipped = 0;
    for (; skipped < count; ++skipped) {
        uint8_t scratch;
        if (read_raw(&scratch, 1) != 1) {
            set_state(kError);
            break;
        }
    }
    return skipped;
}

int32_t QSUInputStream::read(void* buffer, int32_t length) {
    const int32_t count = read_raw(buffer, length);
    if (count != length) set_state(kError);
    return count;
}

char* QSUInputStream::read_string(char* buffer) {
    uint16_t length = 0;
    if (read(&length, 2) != 2) {
        buffer[0] = '\0';
        return nullptr;
    }
    // A string cut short is still returned, ended after the bytes that came, with the error state
    // set; only a missing length gives null.
    const int32_t count = read(buffer, length);
    buffer[std::max(count, 0)] = '\0';
    return buffer;
}

char* QSUInputStream::read_fixed_string(char* buffer, uint16_t length) {
    const int32_t count = read(buffer, length);
    buffer[std::max(count, 0)] = '\0';
    return count == length ? buffer : nullptr;
}

char* QSUInputStream::read_new_string() {
    uint16_t length = 0;
    if (read(&length, 2) != 2) return nullptr;
    // One byte more than the length, for the closing zero. On success the caller owns the text; on
    // a short read it is freed here.
    auto* text = static_cast<char*>(qkr_heap_new(size_t{length} + 1, 8, nullptr));
    if (text == nullptr) return nullptr;
    if (read(text, length) != length) {
        qkr_heap_delete(text);
        return nullptr;
    }
    text[length] = '\0';
    return text;
}

int32_t QSUOutputStream::skip_bytes(int32_t count) {
    int32_t skipped = 0;
    for (; skipped < count; ++skipped) {
        const uint8_t zero = 0;
        if (write_raw(&zero, 1) != 1) {
            set_state(kError);
            break;
        }
    }
    return skipped;
}

int32_t QSURandomInputStream::skip_bytes(int32_t count) {
    const int32_t moved = seek_to(count, 1);
    if (moved != count) set_state(kError);
    return moved;
}

int32_t QSURandomInputStream::peek(void* buffer, int32_t length) {
    const int32_t at = position();
    const int32_t count = read(buffer, length);
    // Puts the position back, so the next read returns the same bytes.
    if (count != 0) seek_to(at, 0);
    return count;
}

int32_t QSURandomInputStream::seek(int32_t offset, int32_t whence) {
    const int32_t moved = seek_to(offset, whence);
    clear_state(kError);
    return moved;
}

int32_t QSURandomInputStream::align(int32_t alignment) {
    const int32_t at = position();
    // Rounds up, and works for powers of two only: position 13 with alignment 4 gives (13 + 3) &
    // ~3 = 16, so 3 bytes are passed over.
    const int32_t target = (at + alignment - 1) & ~(alignment - 1);
    const int32_t difference = target - at;
    if (difference != 0 && seek_to(target, 0) != difference) set_state(kError);
    return difference;
}

int32_t QSUFileInputStream::read_raw(void* buffer, int32_t length) {
    if (file_ == nullptr || !file_->is_open()) return 0;
    const int64_t left = int64_t{file_->length()} - position_;
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(length, left));
    if (want <= 0) return 0;
    const int32_t count = file_->read_bytes_at(buffer, want, static_cast<int32_t>(position_));
    if (count <= 0) return count < 0 ? 0 : count;
    position_ += static_cast<uint32_t>(count);
    return count;
}

int32_t QSUFileInputStream::length() { return file_ != nullptr ? file_->length() : 0; }

int32_t QSUFileInputStream::seek_to(int32_t offset, int32_t whence) {
    const int64_t old = position_;
    int64_t target = old;
    if (whence == 0) target = offset;
    if (whence == 1) target = old + offset;
    // Counted back from the end: in a file of 100 bytes an offset of 10 gives 90. Targets outside
    // the file are clamped, and the return value is the signed distance moved, so -5 when coming
    // from 95.
    if (whence == 2) target = int64_t{length()} - offset;
    target = std::clamp<int64_t>(target, 0, length());
    position_ = static_cast<uint32_t>(target);
    return static_cast<int32_t>(target - old);
}
