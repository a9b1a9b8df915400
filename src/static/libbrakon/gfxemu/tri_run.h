// Decoding of the triangle commands' vertex-slot indices, shared by the primitive handlers and
// the triangle-batch cache.
#pragma once

#include <cstdint>

#include "static/libbrakon/gfxemu/gfx_command.h"

constexpr uint8_t kGfxOpTriangle = 0x05;
constexpr uint8_t kGfxOpTwoTriangles = 0x06;
constexpr uint8_t kGfxOpQuad = 0x07;
constexpr uint8_t kGfxOpTriangleRun = 0x09;
constexpr uint8_t kGfxOpTriangleRunAlt = 0x0A;
constexpr uint8_t kGfxOpQuadRun = 0x0D;

// Longest run of one- and two-triangle commands drawn as one primitive.
constexpr uint32_t kGfxTriangleRunLimit = 4096;
// Index room for the largest decoded primitive of any kind.
constexpr uint32_t kGfxRunIndexCapacity = kGfxTriangleRunLimit * 6;

inline uint8_t gfx_opcode(const GfxCommand& c) { return static_cast<uint8_t>(c.w0 >> 24); }
inline uint8_t gfx_index7(uint32_t word, int bit) { return static_cast<uint8_t>((word >> bit) & 0x7F); }
inline uint8_t gfx_index5(uint32_t word, int bit) { return static_cast<uint8_t>((word >> bit) & 0x1F); }

// Consecutive one- (0x05) and two-triangle (0x06) commands from `first`, at most `limit`
// commands; writes their indices and returns the index count. `commands` gets the run length.
// With `strict`, an other opcode inside the first `limit` commands fails (returns 0).
uint32_t gfx_decode_triangle_commands(const GfxCommand* first, uint32_t limit, bool strict, uint8_t* out,
                                      uint32_t* commands);

// A triangle run (0x09, 0x0A): the triangle count is the first command's w0 bits 17-23 plus 1.
// Each command's w1 bit 0 selects 7-bit (1) or 5-bit (0) indices; with `same_width` a command
// whose width differs from the first one's fails. With `command_limit` the run must use exactly
// that many commands. Returns the index count (0 on failure) and the commands used.
uint32_t gfx_decode_triangle_run(const GfxCommand* first, bool same_width, uint32_t command_limit, uint8_t* out,
                                 uint32_t* commands);

// A quad run (0x0D): four indices per quad; returns the index count and the commands used.
uint32_t gfx_decode_quad_run(const GfxCommand* first, uint8_t* out, uint32_t* commands);
