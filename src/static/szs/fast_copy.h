// Byte moves of the direct decoders: literal groups and back-references copied in 8-byte
// words where the destination has room, byte by byte near its end.
#pragma once

#include <cstdint>
#include <cstring>

namespace szs::detail {

// A period of 2 to 7 bytes: one whole number of periods of at least 8 bytes laid down, then
// words copied from that far back. Writes up to 7 bytes past n.
inline void copy_short_period(uint8_t* o, uint32_t distance, uint32_t n) {
    const uint8_t* s = o - distance;
    const uint32_t step = distance * ((8 + distance - 1) / distance);
    const uint32_t head = n < step ? n : step;
    for (uint32_t i = 0; i < head; ++i) o[i] = s[i];
    for (uint32_t i = head; i < n; i += 8) std::memcpy(o + i, o + i - step, 8);
}

// Copies n bytes from distance back. Whole 8-byte words may overshoot n by up to 7 bytes, so
// they are used only while 8 bytes remain before limit; the overshoot is rewritten by the
// bytes that follow.
inline void copy_match(uint8_t* o, uint32_t distance, uint32_t n, const uint8_t* limit) {
    const uint8_t* s = o - distance;
    if (distance == 1) {
        std::memset(o, *s, n);
        return;
    }
    if (static_cast<size_t>(limit - o) >= size_t{n} + 8) {
        if (distance >= 8) {
            for (uint32_t i = 0; i < n; i += 8) std::memcpy(o + i, s + i, 8);
            return;
        }
        copy_short_period(o, distance, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) o[i] = s[i];
}

// As copy_match, with at least n + 32 bytes of room at o: no bound checks, 32- and 16-byte
// words for distances that allow them, a repeated byte stored a word at a time.
inline void copy_match_roomy(uint8_t* o, uint32_t distance, uint32_t n) {
    const uint8_t* s = o - distance;
    if (distance >= 32) {
        for (uint32_t i = 0; i < n; i += 32) std::memcpy(o + i, s + i, 32);
    } else if (distance >= 16) {
        for (uint32_t i = 0; i < n; i += 16) std::memcpy(o + i, s + i, 16);
    } else if (distance >= 8) {
        for (uint32_t i = 0; i < n; i += 8) std::memcpy(o + i, s + i, 8);
    } else if (distance == 1) {
        uint8_t bytes[16];
        std::memset(bytes, *s, sizeof bytes);
        for (uint32_t i = 0; i < n; i += 16) std::memcpy(o + i, bytes, 16);
    } else {
        copy_short_period(o, distance, n);
    }
}

} // namespace szs::detail
