// Graphics-processor enumeration values that several gfxemu files pass to the gx layer.
#pragma once

#include <cstdint>

inline constexpr uint32_t kGxIdentity = 60;      // the identity texture matrix
inline constexpr uint32_t kGxPostIdentity = 125; // the identity post-transform matrix
inline constexpr uint32_t kGxTexMtx2x4 = 1;
inline constexpr uint32_t kGxTexCoord0 = 4; // texture coordinate source TEX0
inline constexpr uint32_t kGxClamp = 0;
inline constexpr uint32_t kGxChannel0 = 4; // the first colour-and-alpha channel
inline constexpr uint32_t kGxNone = 255;   // no coordinate, map or channel
