// Image-drawing display lists: the image pair descriptor, the background-image builder of the
// 2-D sprite microcode and the copy of one image into another through texture rectangles in
// strips.
#pragma once

#include <cstdint>

#include "game/gfx_list.h"

struct GfxImageDest {
    uint16_t width, height;
    void* pixels;
    uint32_t extra;
    uint32_t zero;
    uint16_t width_m1, height_m1;
};

struct GfxImageSource {
    uint16_t width, height;
    void* pixels;
    uint32_t extra[2];
    uint32_t zero;
    uint16_t width_m1, height_m1;
};

struct GfxImagePair {
    GfxImageDest dest;
    GfxImageSource src;
};

// The interpreter's background object (48 bytes inside the list).
struct GfxBgObject {
    uint16_t image_x;
    uint16_t image_w;
    int16_t frame_x;
    uint16_t frame_w;
    uint16_t image_y;
    uint16_t image_h;
    int16_t frame_y;
    uint16_t frame_h;
    uint64_t image_ptr;
    uint16_t image_load;
    uint8_t image_format;
    uint8_t image_size;
    uint32_t palette_flip;
    uint16_t scale_w;
    uint16_t scale_h;
    uint32_t image_y_origin;
    uint8_t spare[8];
};
static_assert(sizeof(GfxBgObject) == 48);

enum : uint32_t {
    kTexRectKeepOtherMode = 0x01,
    kTexRectKeepCombiner = 0x02,
    kTexRectOtherModeLow = 0x04,
    kTexRect2dMicrocode = 0x08,
    kTexRectCopy = 0x10,
};

struct GfxTexRectParams {
    const void* image;
    const void* palette;
    uint16_t width, height;
    uint8_t format, size;
    uint32_t other_mode;
    uint16_t palette_count;
    float x, y, scale_x, scale_y;
    uint32_t flags;
};

void gfx_image_desc_init(GfxImagePair* pair, uint16_t width, uint16_t height, void* pixels, uint32_t extra);
void gfx_image_desc_init_b(GfxImagePair* pair, uint16_t width, uint16_t height, void* pixels, uint32_t extra1,
                           uint32_t extra2);
void gfx_image_pair_clear(GfxImagePair* pair);
void gfx_image_pair_release(GfxImagePair* pair);

void gfx_texture_rect_params(GfxCommand** cursor, const void* image, const void* palette, uint16_t width,
                             uint16_t height, uint8_t format, uint8_t size, uint32_t other_mode, uint16_t palette_count,
                             float x, float y, float scale_x, float scale_y, uint32_t flags);
void gfx_texture_rect_build(const GfxTexRectParams* params, GfxCommand** cursor);
GfxCommand* gfx_set_color_image_scissor(GfxCommand* cursor, const void* image, int32_t width, int32_t height);
void gfx_image_clear_rect(GfxCommand** cursor, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Rows per strip of a copy from a source of this width.
int32_t gfx_copy_strip_rows(int32_t width);
// Draws the pair's source into its destination at (x, y); returns the cursor after the commands
// (unchanged when the source lies wholly left of or above the destination).
GfxCommand* gfx_copy_image_strips(GfxImagePair* pair, GfxCommand** cursor, int32_t x, int32_t y);
