// The records readback uploads for its compute passes: one GatherItem per EFB point with the
// 48-byte GatherParams, and 64-byte PackParams per texture copy.
#pragma once

#include <cstdint>

namespace vantor::gfx::readback {

struct GatherItem {
    uint32_t x = 0, y = 0, width = 1, height = 1;
    uint32_t out_word = 0;
    uint32_t color = 0;      // 0 depth, 1 colour
    uint32_t alpha_mode = 0; // 0 GX_READ_00, 1 GX_READ_FF, else the EFB alpha
    uint32_t pixel_format = 1;
};
static_assert(sizeof(GatherItem) == 32);

struct GatherParams {
    uint32_t job_count = 0, total_words = 0, pad0 = 0, pad1 = 0;
    uint32_t scale_num_x = 1, scale_den_x = 1, scale_num_y = 1, scale_den_y = 1;
    uint32_t target_width = 0, target_height = 0, pad2 = 0, pad3 = 0;
};
static_assert(sizeof(GatherParams) == 48);

struct PackParams {
    uint32_t family = 0, encoding = 0, tile_width = 0, tile_height = 0;
    uint32_t tile_bytes = 0, tiles_x = 0, width = 0, height = 0;
    uint32_t src_width = 0, src_height = 0, word_count = 0, out_word = 0;
    uint32_t quantize_rgba6 = 0, pad0 = 0, pad1 = 0, pad2 = 0;
};
static_assert(sizeof(PackParams) == 64);

} // namespace vantor::gfx::readback
