/*
 * Loads a disc file into memory, looking at its first bytes to choose between a plain read and a
 * decode. The entry and path forms open a temporary file object and pass it to load_to_main, which
 * does the work. A Yay0 file is read whole into a scratch buffer and then decoded, while Yaz0 data
 * is decoded as it streams from the disc. On failure the result is null, and a buffer allocated
 * here is given back, while a caller's buffer is left to the caller.
 */
#include "static/Qsystem/QKernel/QKRDvdRipper.h"

#include <cstring>

#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "framework/bytes/byte_order.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/QKernel/disc_port.h"

bool QKRDvdRipper::error_retry = true;

namespace {

// Rounds up to the next multiple of 32: 33 becomes 64, and 64 stays 64.
uint32_t ripper_round32(uint32_t v) { return (v + 31) & ~31u; }
using nimbrel::bytes::load_be32;

// A read retried after a retrace while the error-retry flag is set, a bounded number of times.
bool read_retrying(QKRDvdFile* file, void* buffer, uint32_t length, uint32_t offset) {
    for (int attempt = 0; attempt < kDiscReadAttempts; ++attempt) {
        if (attempt != 0) {
            if (!QKRDvdRipper::error_retry) return false;
            vi_wait_for_retrace();
        }
        // Success is a result that is not negative, so a short count is accepted here, unlike in
        // QKRFile::read_full.
        if (file->read_bytes_at(buffer, static_cast<int32_t>(length), static_cast<int32_t>(offset)) >= 0) return true;
    }
    return false;
}

} // namespace

void* QKRDvdRipper::load_entry_to_main(int32_t entry, void* destination, int32_t expand, uint32_t size_limit,
                                       QKRHeap* heap, int32_t direction, uint32_t offset, int32_t* compression) {
    QKRDvdFile file(entry);
    if (!file.is_open()) return nullptr;
    return load_to_main(&file, destination, expand, size_limit, heap, direction, offset, compression);
}

void* QKRDvdRipper::load_path_to_main(const char* path, void* destination, int32_t expand, uint32_t size_limit,
                                      QKRHeap* heap, int32_t direction, uint32_t offset, int32_t* compression) {
    QKRDvdFile file(path);
    if (!file.is_open()) return nullptr;
    return load_to_main(&file, destination, expand, size_limit, heap, direction, offset, compression);
}

void* QKRDvdRipper::load_to_main(QKRDvdFile* file, void* destination, int32_t expand, uint32_t size_limit,
                                 QKRHeap* heap, int32_t direction, uint32_t offset, int32_t* compression) {
    const uint32_t file_size = static_cast<uint32_t>(file->length());
    const uint32_t aligned = ripper_round32(file_size);
    // The sign picks the end of the heap: in an expanding heap, 32 allocates from the front and
    // -32 from the back.
    const int32_t alignment = direction == 1 ? 32 : -32;
    alignas(32) uint8_t head[32] = {};
    int32_t kind = 0;
    uint32_t expanded = file_size;
    if (expand == kExpand) {
        if (!read_retrying(file, head, 32, 0)) return nullptr;
        kind = file_size >= szs::kHeaderSize ? QKRDecomp::check_compression(head) : 0;
        // Bytes 4 to 7 of the header hold the decoded size in big-endian order.
        if (kind != 0) expanded = load_be32(head + 4);
    }
    if (compression != nullptr) *compression = kind;

    if (expand == kExpand && kind != 0) {
        // A limit of 0 means no limit. With a header size of 0x8000 and a limit of 0x2000, only
        // 0x2000 bytes are allocated and decoded.
        if (size_limit != 0 && expanded > size_limit) expanded = size_limit;
        // Checking before the allocation keeps a damaged header from requesting a huge buffer. The
        // limit was applied first, so a size already cut down by the caller is judged by its
        // reduced value.
        if (expanded > szs::max_decoded_size(file_size)) return nullptr; // damaged header
        const bool allocated = destination == nullptr;
        if (allocated) destination = qkr_heap_new(expanded, alignment, heap);
        if (destination == nullptr) return nullptr;
        const auto fail = [&]() -> void* {
            if (allocated) qkr_heap_delete(destination);
            return nullptr;
        };
        if (kind == 1) {
            void* whole = qkr_heap_new(aligned, 32, heap);
            if (whole == nullptr) return fail();
            if (offset != 0) OSPanic(__FILE__, __LINE__, ":::Not support SZP with offset read");
            if (file->read_bytes_at(whole, static_cast<int32_t>(aligned), 0) < 0) {
                qkr_heap_delete(whole);
                return fail();
            }
            // The true file size is passed rather than the rounded one, so the padding read after
            // the file's end is not offered to the decoder as input.
            const bool ok = QKRDecomp::order_sync(whole, file_size, destination, expanded, 0);
            qkr_heap_delete(whole);
            return ok ? destination : fail();
        }
        // For a file compressed as a whole, the offset counts decoded bytes to skip, and the input
        // still starts at file position 0.
        if (szs_disc_to_main(file, static_cast<uint8_t*>(destination), aligned, expanded, offset, 0) != 0)
            return fail();
        return destination;
    }

    if (offset > aligned) return nullptr;
    uint32_t count = aligned - offset;
    // The file as a whole is not compressed, but an entry stored inside it may be, so the bytes at
    // the offset are checked for a header of their own.
    if (offset != 0 && expand == kExpand) {
        alignas(32) uint8_t at[32] = {};
        if (!read_retrying(file, at, 32, offset)) return nullptr;
        const int32_t inner = QKRDecomp::check_compression(at);
        if (inner == 1) OSPanic(__FILE__, __LINE__, "Sorry, not prepared for SZP resource\n");
        if (inner == 2) {
            // The decoded entry may be larger than the rest of the file: size the buffer for it.
            uint32_t decoded = load_be32(at + 4);
            if (size_limit != 0 && decoded > size_limit) decoded = size_limit;
            // The offset may lie in the rounding past the file's end, and min keeps the
            // subtraction from wrapping. With a file size of 100 and an offset of 120, the
            // remaining input is 0 rather than a huge number.
            if (decoded > szs::max_decoded_size(file_size - std::min(offset, file_size))) return nullptr;
            const bool allocated = destination == nullptr;
            if (allocated) destination = qkr_heap_new(decoded, alignment, heap);
            if (destination == nullptr) return nullptr;
            // Here the offset is a file position and no decoded bytes are skipped, the reverse of
            // the whole-file decode above.
            if (szs_disc_to_main(file, static_cast<uint8_t*>(destination), aligned - offset, decoded, 0, offset) != 0) {
                if (allocated) qkr_heap_delete(destination);
                return nullptr;
            }
            return destination;
        }
    }
    const bool allocated = destination == nullptr;
    if (allocated) destination = qkr_heap_new(count, alignment, heap);
    if (destination == nullptr) return nullptr;
    // The limit shortens the read only; a buffer allocated above keeps the full count.
    if (size_limit != 0 && count > size_limit) count = size_limit;
    if (!read_retrying(file, destination, count, offset)) {
        if (allocated) qkr_heap_delete(destination);
        return nullptr;
    }
    return destination;
}
