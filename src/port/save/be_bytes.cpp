#include "port/save/be_bytes.h"

extern "C" {

uint16_t pc_be16_load(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t pc_be32_load(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           b[3];
}

void pc_be16_store(void* p, uint16_t value) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(value >> 8);
    b[1] = static_cast<uint8_t>(value);
}

void pc_be32_store(void* p, uint32_t value) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
}

} // extern "C"
