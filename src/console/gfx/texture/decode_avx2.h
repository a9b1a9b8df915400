// Row kernels for 256-bit vectors, in their own file compiled for AVX2; callers check the CPU.
#pragma once

#include <cstdint>

namespace vantor::gfx::avx2 {

// Whether the kernels below were built (x86-64 with a compiler for AVX2); the caller checks the CPU.
bool built();

// One row `r` of `groups` runs of four side-by-side 4 x 4 tiles of 32 bytes each; stores
// 64 bytes of RGBA texels a run.
void rgb565_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void rgb5a3_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);

} // namespace vantor::gfx::avx2
