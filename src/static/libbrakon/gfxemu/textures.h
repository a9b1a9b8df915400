// The texture side of the interpreter: texture memory, tiles, the converted-texture cache and
// the palette staging area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/gx/texture/texture_codes.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

constexpr size_t kGfxTextureArenaSize = 512 * 1024;
constexpr int kGfxTextureTableSize = 1024;
constexpr size_t kGfxPaletteStagingSize = 2 * 1024 * 1024;
constexpr int kGfxPaletteMaxEntries = 1024;

// GX texture format by texture format (0-7) and texel size (0-3).
extern const uint8_t gfxemu_gx_texture_format[8][4];
// The factor of a tile's 4-bit shift field.
float gfxemu_shift_factor(uint32_t shift);

// Bilinear filtering: the texture filter field in a one- or two-cycle type.
inline bool gfxemu_bilinear(const GfxEmuState* s) {
    return (s->othermode_h & 0x3000) == 0x2000 && (s->othermode_h & 0x300000) <= 0x100000;
}

// A region of source texels to convert: row length in texels; `odd_row_stride` in bytes, 0
// for none.
struct GfxEmuTextureRegion {
    uintptr_t source;
    uint32_t row_length;
    uint8_t format, size;
    uint16_t width, height;
    uint32_t odd_row_stride;
};

// Block width and height of a texel size in GX layout, and the converted size of a region.
inline uint32_t gfxemu_block_width(uint32_t size) { return size <= 1 ? 8 : 4; }
inline uint32_t gfxemu_block_height(uint32_t size) { return size == 0 ? 8 : 4; }
uint64_t gfxemu_converted_size(uint32_t width, uint32_t height, uint32_t size);
// How far past its source a conversion of the region reads: the furthest byte read, plus one.
uint64_t gfxemu_region_reach(const GfxEmuTextureRegion& region);

struct GfxEmuTextureCache {
    uint8_t* arena;
    size_t used, high_water;
    bool overflow;
    int32_t count;
};
extern GfxEmuTextureCache gfxemu_texture_cache;

// Converts a region through the cache; null when its converted size does not fit in the arena's
// room left (nothing is written then).
const void* gfxemu_convert_texture(const GfxEmuTextureRegion& region);
void gfxemu_convert_texels(const GfxEmuTextureRegion& region, uint8_t* out);
// Called at the frame start: an overflowed cache starts the frame empty.
void gfxemu_texture_frame_start();

bool gfxemu_bind_tile(GfxEmuState* s, int tile);

// How many bytes a texture image at `address` holds: to the end of the game data record or of the
// lent piece that holds it; kGfxImageBytesUnknown for the program's own memory that it did not lend
// (what it set there is its own to read).
inline constexpr uint64_t kGfxImageBytesUnknown = UINT64_MAX;
uint64_t gfxemu_image_bytes(uintptr_t address);
// Whether a load of the current list may read the current texture image: a list of the game data
// file reads only an image whose size is known (its own, or what the program lent it). A refusal
// counts an error and is logged once for each image and kind of load (`what`).
bool gfxemu_image_loadable(GfxEmuState* s, const char* what);
void gfxemu_build_texture_matrices(GfxEmuState* s);
void gfxemu_texgen_matrix(GfxEmuState* s, int tile);

// Palette staging: room for `bytes` (rounded up to 32), or null when it does not fit.
uint8_t* gfxemu_palette_staging_take(size_t bytes);
extern size_t gfxemu_palette_staging_used;

void gfxemu_cmd_texture_image(GfxEmuState* s);
void gfxemu_cmd_set_tile(GfxEmuState* s);
void gfxemu_cmd_set_tile_size(GfxEmuState* s);
void gfxemu_cmd_load_block(GfxEmuState* s);
void gfxemu_cmd_load_tile(GfxEmuState* s);
void gfxemu_cmd_load_palette(GfxEmuState* s);
void gfxemu_cmd_native_tile(GfxEmuState* s);
void gfxemu_cmd_texture_rect(GfxEmuState* s);
