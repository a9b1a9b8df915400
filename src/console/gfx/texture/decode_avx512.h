// Band kernels for 512-bit vectors, in their own file compiled for AVX-512 (BW, VBMI); callers
// check the CPU.
#pragma once

#include <cstdint>

namespace vantor::gfx::avx512 {

// Whether the kernels below were built (x86-64 with a compiler for AVX-512); the caller checks the CPU.
bool built();

// Each decodes `groups` runs of four side-by-side whole tiles of one band (every row of the tiles)
// and stores every output byte of those runs, output rows `stride` bytes apart.
void ia8_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);
void rgb565_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);
void rgb5a3_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);
void rgba8_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);
void c4_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);
void c8_band(const uint8_t* tiles, uint32_t groups, uint8_t* out, uint64_t stride);

// Box filter of a tiled I8 level of w x h (w a multiple of 16, h of 8) into the tiled level of
// w/2 x h/2 at `out`; returns the sum of squared differences from the tiled level `given`. With
// `texels`, the level's texels are decoded there too from the same loads (RGBA8 rows of w texels);
// with `given_texels`, the given level's (rows of w/2 texels).
uint64_t i8_box_level(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given,
                      uint8_t* texels = nullptr, uint8_t* given_texels = nullptr);

} // namespace vantor::gfx::avx512
