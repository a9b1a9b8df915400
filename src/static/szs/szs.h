// Yaz0 (SZS) and Yay0 (SZP) decompression with every input and output bound checked: a
// reference before the start of the output or a read past the end of the compressed data is an
// error, never an over-read or over-write. A back-reference running past the decoded size is
// cut to the bytes left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "static/szs/output.h"

namespace szs {

// The compression kinds the engine reports: 0 none, 1 Yay0 (SZP), 2 Yaz0 (SZS).
enum class Kind : int32_t { none = 0, yay0 = 1, yaz0 = 2 };

enum class Status : int32_t {
    ok = 0,
    need_input,  // streaming only: more compressed bytes are needed
    output_full, // streaming only: the output buffer is full, hand a new one
    bad_header,  // fewer than 16 bytes, wrong magic, or Yay0 tables outside the data
    reference_before_start,
    source_overrun, // the compressed data ends before the decoded size is reached
};

inline constexpr size_t kHeaderSize = 16;
inline constexpr uint32_t kMaxDistance = 4096;
inline constexpr uint32_t kMaxCount = 0xFF + 18;

const char* status_text(Status status);
inline bool is_error(Status s) { return s != Status::ok && s != Status::need_input && s != Status::output_full; }

// "Yay0" -> yay0, "Yaz0" -> yaz0, anything else (or fewer than 4 bytes) -> none.
Kind kind_of(const void* data, size_t size);
// The big-endian decoded size at offset 4; 0 with fewer than 8 bytes.
uint32_t decoded_size_of(const void* data, size_t size);
// The most a Yaz0 or Yay0 stream of `stored` bytes, header included, can decode to: at best three
// bytes of codes make kMaxCount bytes, with a flag byte (Yaz0) or four mask bytes (Yay0) for
// every eight (thirty-two) of them. A header claiming more belongs to damaged data.
uint64_t max_decoded_size(uint64_t stored);

struct Result {
    Status status = Status::ok;
    size_t written = 0; // bytes stored into the output
};

// Decodes a whole block held in memory: the decoded bytes [skip, skip + out_size) (cut at the
// decoded size) go to out. A skip beyond the decoded size writes nothing and succeeds.
Result decode(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip = 0);
Result decode_yaz0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip = 0);
Result decode_yay0(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip = 0);

// Incremental Yaz0 decoding for data that arrives in pieces. Direct output writes into one
// buffer that holds everything delivered (and serves as the history); windowed output keeps a
// private history ring so the output can be skipped (a decoded offset) or handed over in
// small buffers.
class Yaz0Decoder {
public:
    // header: the block's first 16 bytes. skip: decoded bytes not delivered; limit: most bytes
    // delivered. Returns ok or bad_header.
    Status start(const void* header, size_t size, uint32_t skip, uint32_t limit, bool windowed);
    // Direct mode: the whole destination (at least total() bytes). Windowed mode: the next piece.
    void set_output(uint8_t* out, size_t capacity);
    // Consumes items from [in, in_end); final means no input follows. Returns ok once total()
    // bytes were delivered, need_input, output_full, or an error.
    Status run(const uint8_t*& in, const uint8_t* in_end, bool final);

    uint32_t decoded_size() const { return out_.decoded_size(); }
    uint32_t total() const { return out_.total(); } // bytes to deliver
    uint32_t delivered() const { return out_.delivered(); }
    size_t output_used() const { return out_.out_used(); } // bytes of the current output piece

private:
    detail::Output out_;
    uint32_t code_ = 0;    // current code byte
    uint32_t bits_ = 0;    // items left in the current group
    uint32_t pending_ = 0; // bytes left of an interrupted back-reference
    uint32_t distance_ = 0;
};

} // namespace szs
