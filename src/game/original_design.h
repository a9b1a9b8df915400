// The player's drawn designs: the 544-byte stored record and the sixteen fixed palettes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"

// Stored as part of the save data and of the hand-held exchange; byte fields only, so it needs no
// byte-order conversion.
struct original_design {
    uint8_t name[16];        // game character set, space padded
    uint8_t palette;         // palette number, low four bits used
    uint8_t header_rest[15]; // copied with the record, not interpreted
    uint8_t image[512];      // 32 x 32 pixels of 4 bits in 8 x 8 tiles, left pixel in the high nibble
};
static_assert(sizeof(original_design) == 544);
static_assert(offsetof(original_design, name) == 0);
static_assert(offsetof(original_design, palette) == 16);
static_assert(offsetof(original_design, header_rest) == 17);
static_assert(offsetof(original_design, image) == 32);
static_assert(sizeof(keep_original::designs[0][0]) == sizeof(original_design));

using design_record = original_design;

inline constexpr int32_t kDesignBytes = 544;
inline constexpr int32_t kDesignImageBytes = 512;
inline constexpr int32_t kDesignPaletteCount = 16;

// Sixteen palettes of sixteen opaque RGB5A3 colours; colour 0 is the same grey in all of them.
inline constexpr uint16_t design_palette_table[kDesignPaletteCount][16] = {
    {0xa94a, 0xe529, 0xee08, 0xf2a3, 0xf304, 0xeb63, 0xdb83, 0xc34a, 0x9f0d, 0x96b8, 0xa1fd, 0xb53c, 0xc979, 0xdd16,
     0x8000, 0xffff},
    {0xa94a, 0xfe31, 0xff30, 0xff8b, 0xffcc, 0xfff0, 0xefea, 0xdbf0, 0xbfd5, 0xb39e, 0xc31f, 0xd27f, 0xea7f, 0xfe7e,
     0xc631, 0xffff},
    {0xa94a, 0xcc63, 0xd541, 0xd9e0, 0xda40, 0xd2a0, 0xc2c0, 0xaa86, 0x8647, 0x81f2, 0x8937, 0x9c75, 0xacb2, 0xc42f,
     0x8421, 0xffff},
    {0xa94a, 0xa24b, 0xbb11, 0xcb95, 0x822f, 0xaed5, 0xc318, 0x91d4, 0xa679, 0xb6bb, 0xba17, 0xb5d5, 0xa952, 0x9cef,
     0x8c6c, 0xffff},
    {0xa94a, 0xce0a, 0xde4b, 0xeaf0, 0xcd4a, 0xe5cc, 0xf671, 0xc590, 0xd216, 0xeedb, 0xde10, 0xd5cd, 0xc94a, 0xbce7,
     0xb062, 0xffff},
    {0xa94a, 0xf560, 0xfe68, 0xff30, 0xffb4, 0xc525, 0xd9eb, 0xf2b1, 0xff77, 0x9a3f, 0xb2df, 0xcf7f, 0xe39f, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0x9ec8, 0xb36b, 0xc7b0, 0xdbf5, 0x9098, 0xa95e, 0xc21f, 0xdadf, 0xe4e7, 0xedad, 0xf233, 0xf6f7, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0x8480, 0xa167, 0xb60c, 0xced2, 0xaca0, 0xbd24, 0xd1c9, 0xea8f, 0xc9e0, 0xda47, 0xe6cd, 0xef53, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0x909f, 0xfc84, 0xeb40, 0xb19f, 0xfd8c, 0xeb4c, 0xca5f, 0xfe52, 0xeb52, 0xd6bf, 0xfeb5, 0xf395, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0x9284, 0x9ebf, 0xcd5d, 0xaaea, 0xaf1f, 0xda7f, 0xb74e, 0xc79f, 0xe6df, 0xcb75, 0xdfdf, 0xeb3f, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0xe800, 0xfee0, 0xf7c6, 0xa728, 0x9665, 0xaa37, 0xa135, 0xc95a, 0xf9fb, 0xd247, 0xcd08, 0xacc7, 0xb5ad,
     0x8000, 0xffff},
    {0xa94a, 0xf323, 0x9303, 0xfda0, 0x801f, 0xc817, 0xf323, 0x8280, 0xe500, 0x801a, 0xac11, 0xce23, 0x8200, 0xd080,
     0x8014, 0xa40b},
    {0xa94a, 0xfc84, 0xf340, 0xf8f7, 0x8353, 0x89c2, 0xe084, 0xde80, 0xe4f2, 0x826d, 0x9124, 0xc484, 0xc1a0, 0xc86c,
     0x81c9, 0x8ce3},
    {0xa94a, 0xf75a, 0xef18, 0xe6d6, 0xde94, 0xd652, 0xce10, 0xc5ce, 0xbd8c, 0xb54a, 0xad08, 0xa4c6, 0x9c84, 0x9442,
     0x8c00, 0x8800},
    {0xa94a, 0xf7bd, 0xef7b, 0xe739, 0xdef7, 0xd6b5, 0xce73, 0xc631, 0xbdef, 0xb5ad, 0xad6b, 0xa529, 0x9ce7, 0x94a5,
     0x8c63, 0x8842},
    {0xa94a, 0xf5ef, 0xe863, 0xfa43, 0xf38a, 0x81a0, 0x9ec7, 0x80f6, 0x9e7f, 0xc812, 0xfdbf, 0xc901, 0xf66b, 0xff12,
     0x8000, 0xffff},
};

// The sixteen colours of palette n & 15.
inline constexpr uint32_t kDesignPaletteBytes = sizeof design_palette_table[0];
inline const uint16_t* design_palette(int32_t n) { return design_palette_table[n & 15]; }

// Exchanges two whole records.
inline void design_swap(void* a, void* b) {
    if (a == b) return;
    auto* x = static_cast<uint8_t*>(a);
    std::swap_ranges(x, x + kDesignBytes, static_cast<uint8_t*>(b));
}
inline void design_swap_records(void* a, void* b) { design_swap(a, b); }

// The blank design: the name "blank" padded with spaces, palette 0 and every pixel of colour 15;
// the rest of the header stays as it was.
void design_clear(void* design);
inline void design_blank(void* design) { design_clear(design); }

// Copies 512 bytes into the design's image; nothing for a null source.
inline void design_set_image(void* design, const void* source) {
    if (design == nullptr || source == nullptr) return;
    std::copy_n(static_cast<const uint8_t*>(source), kDesignImageBytes, static_cast<original_design*>(design)->image);
}
inline void design_set_texture(void* design, const void* source) { design_set_image(design, source); }

// The design's 32-byte palette (native colours) or its 512-byte image; nothing for a null
// destination.
void design_copy_palette_real(uint8_t* destination, const uint8_t* design);
void design_copy_texture_real(uint8_t* destination, const uint8_t* design);
// A whole record; the 16-character name (nothing for a null source).
void design_copy(void* destination, const void* source);
void design_copy_name(void* destination, const void* source);
// The 512-byte image with the two pixels of every byte exchanged; source and destination may be
// the same buffer.
void design_swap_nibbles(const void* source, void* destination);
void design_swap_pixels(const void* source, void* destination);

// Player n's designs: cleared (order 0-7, all blank), or reset to the defaults (palettes, names
// from the string archive, images 0-3 from the data resource, designs 4-7 blank).
void design_clear_player(int32_t player);
void design_reset_player(int32_t player);
void design_reset_all_players(void);
// The needlework shop's eight mannequin designs back to their defaults.
void mannequin_designs_reset(void);
// Mannequin image n & 7 from the data resource.
void design_load_mannequin_texture(uint8_t* destination, int32_t n);
