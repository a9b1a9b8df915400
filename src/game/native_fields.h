// Native multi-byte fields of the saved records, read and written at any alignment.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void set_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t u32_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void set_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
