// Big-endian loads and stores of single u16 and u32 values in byte buffers.
#pragma once

#include <cstdint>

extern "C" {

uint16_t pc_be16_load(const void* p);
uint32_t pc_be32_load(const void* p);
void pc_be16_store(void* p, uint16_t value);
void pc_be32_store(void* p, uint32_t value);

} // extern "C"
