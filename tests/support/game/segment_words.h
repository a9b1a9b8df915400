// The move-word commands that set a segment, as tests recognise them in a frame's lists (the
// program makes them only through gfx_segment).
#pragma once

#include <cstdint>

inline constexpr uint32_t kSegmentCommand = 0xDB060000u;
inline constexpr uint32_t kGfxSegment13 = kSegmentCommand | 13 * 4;
