// The letter-box fit of the game's picture inside the output.
#pragma once

#include <cstdint>

namespace vantor::gpu {

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 0;
    bool operator==(const Viewport&) const = default;
};

// Centres the content's aspect inside the output; all zeros when any size is 0.
Viewport fit_viewport(uint32_t output_width, uint32_t output_height, uint32_t content_width, uint32_t content_height);

} // namespace vantor::gpu
