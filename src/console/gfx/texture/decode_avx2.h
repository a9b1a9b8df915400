// Row kernels for 256-bit vectors, in their own file compiled for AVX2; callers check the CPU.
#pragma once

#include <cstdint>

namespace vantor::gfx::avx2 {

// Whether the kernels below were built (x86-64 with a compiler for AVX2); the caller checks the CPU.
bool built();

// Each decodes row `r` of `groups` runs of four side-by-side tiles of the format and stores
// every output byte of those runs (four tile widths of texels a run).
void i4_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void i8_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void ia8_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void rgb565_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void rgb5a3_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void rgba8_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void c4_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void c8_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);
void c14x2_row(const uint8_t* tiles, uint32_t r, uint32_t groups, uint8_t* out);

// C4: `pairs` runs of two side-by-side whole tiles of one band, every row of the tiles, output
// rows `stride` bytes apart; stores every output byte of those runs.
void c4_band(const uint8_t* tiles, uint32_t pairs, uint8_t* out, uint64_t stride);
// RGB565 and RGB5A3 the same way.
void rgb565_band(const uint8_t* tiles, uint32_t pairs, uint8_t* out, uint64_t stride);
void rgb5a3_band(const uint8_t* tiles, uint32_t pairs, uint8_t* out, uint64_t stride);

// Box filter of `groups` runs of 16 RGBA texels from rows `top` and `bottom` into 8 texels each
// at `out`; with `given` set, returns the sum of squared byte differences from it.
uint64_t box_row(const uint8_t* top, const uint8_t* bottom, uint32_t groups, uint8_t* out, const uint8_t* given);

// Box filter of a tiled I8 level of w x h (w a multiple of 16, h of 8) into the tiled level of
// w/2 x h/2 at `out`; returns the sum of squared differences from the tiled level `given`. With
// `texels`, the level's texels are decoded there too (RGBA8 rows of w texels); with
// `given_texels`, the given level's (rows of w/2 texels).
uint64_t i8_box_level(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* out, const uint8_t* given,
                      uint8_t* texels = nullptr, uint8_t* given_texels = nullptr);

// A band of `count` whole 8 x 8 CMPR tiles into eight output rows `row_bytes` apart.
void cmpr_tiles(const uint8_t* tiles, uint32_t count, uint8_t* out, uint64_t row_bytes);

} // namespace vantor::gfx::avx2
