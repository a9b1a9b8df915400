/*
 * Identifies Yaz0 and Yay0 data by its magic, reads and bounds the claimed decoded size, and
 * passes whole blocks to the matching decoder.
 */
#include "static/szs/szs.h"
#include "framework/bytes/byte_order.h"

#include <cstring>

namespace szs {

const char* status_text(Status status) {
    switch (status) {
    case Status::ok: return "ok";
    case Status::need_input: return "more input needed";
    case Status::output_full: return "output buffer full";
    case Status::bad_header: return "bad header";
    case Status::reference_before_start: return "back-reference before the start of the output";
    case Status::source_overrun: return "compressed data ends early";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

Kind kind_of(const void* data, size_t size) {
    if (data == nullptr || size < 4) return Kind::none;
    const auto* p = static_cast<const uint8_t*>(data);
    if (p[0] != 'Y' || p[1] != 'a' || p[3] != '0') return Kind::none;
    if (p[2] == 'y') return Kind::yay0;
    if (p[2] == 'z') return Kind::yaz0;
    return Kind::none;
}

// The magic is not tested, so call kind_of first; the size is the header's claim, to be held
// against max_decoded_size.
uint32_t decoded_size_of(const void* data, size_t size) {
    if (data == nullptr || size < 8) return 0;
    const auto* p = static_cast<const uint8_t*>(data) + 4;
    return nimbrel::bytes::load_be32(p);
}

uint64_t max_decoded_size(uint64_t stored) {
    constexpr uint64_t kGroupBytes = 1 + 8 * 3, kGroupOutput = 8 * uint64_t{kMaxCount};
    // Avoids unsigned wrap for input shorter than a header.
    const uint64_t codes = stored > kHeaderSize ? stored - kHeaderSize : 0;
    // The two extra groups cover the remainder the division drops: 41 stored bytes hold 25 of
    // codes, giving (1 + 2) * 2184 = 6552.
    return (codes / kGroupBytes + 2) * kGroupOutput;
}

Result decode(const void* src, size_t src_size, void* out, size_t out_size, uint32_t skip) {
    switch (kind_of(src, src_size)) {
    case Kind::yaz0: return decode_yaz0(src, src_size, out, out_size, skip);
    case Kind::yay0: return decode_yay0(src, src_size, out, out_size, skip);
    case Kind::none: break;
    }
    return {Status::bad_header, 0};
}

} // namespace szs
