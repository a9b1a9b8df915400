// Decompression of Yay0 (SZP) and Yaz0 (SZS) blocks through the bounded decoder core, and the
// streaming Yaz0 decoders that read their input in pieces of up to 64 KiB from the disc or from ARAM.
#pragma once

#include <cstdint>

#include "static/szs/szs.h"

class QKRDvdFile;

class QKRDecomp {
public:
    // 0 none, 1 Yay0, 2 Yaz0, from the first four bytes.
    static int32_t check_compression(const void* data);
    // Decodes in the calling thread: at most `length` bytes after `skip` decoded bytes.
    // Returns whether the block decoded without error (errors are reported).
    static bool order_sync(const void* source, uint32_t source_size, void* destination, uint32_t length, uint32_t skip);
    static szs::Result decode(const void* source, uint32_t source_size, void* destination, uint32_t length,
                              uint32_t skip);
};

// The pull side of a streaming decode: fills `buffer` with up to `length` input bytes from
// input position `position`; returns the bytes read (fewer at the end) or a negative error.
using SzsReader = int32_t (*)(void* context, uint8_t* buffer, uint32_t length, uint32_t position);
// The push side for outputs that are not one main-memory buffer; false stops the decode.
using SzsWriter = bool (*)(void* context, const uint8_t* data, uint32_t length);

struct SzsStreamJob {
    SzsReader read;
    void* read_context;
    uint32_t input_length;   // compressed bytes available
    uint32_t max_output;     // most bytes delivered
    uint32_t decoded_offset; // decoded bytes skipped first
    uint8_t* destination;    // direct output, or null to use `write`
    SzsWriter write;
    void* write_context;
    uint32_t piece_size; // bytes per write (multiple of 32) when writing through `write`
};

// Runs a streaming decode; 0 on success, -1 on a read failure, wrong magic or broken data.
int32_t szs_stream_decode(const SzsStreamJob& job);

// The disc member: input from a disc file at `file_offset`.
int32_t szs_disc_to_main(QKRDvdFile* file, uint8_t* destination, uint32_t input_length, uint32_t max_output,
                         uint32_t decoded_offset, uint32_t file_offset);

// The disc-to-ARAM member: output written to successive ARAM addresses from `address` in
// 256-byte pieces rounded to 32; `max_output` bounds the bytes written.
int32_t szs_disc_to_aram(QKRDvdFile* file, uint32_t address, uint32_t input_length, uint32_t max_output,
                         uint32_t decoded_offset, uint32_t file_offset);
// The ARAM member: compressed input read from ARAM at `address`.
int32_t szs_aram_to_main(uint32_t address, uint32_t input_length, uint8_t* destination, uint32_t max_output,
                         uint32_t decoded_offset);
