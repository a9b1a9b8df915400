// Mapping of GX viewports and scissor rectangles to render-target pixels.
#pragma once

#include <array>
#include <cstdint>

namespace vantor::gx {

using Viewport = std::array<float, 6>;   // left, top, width, height, near, far
using Scissor = std::array<uint32_t, 4>; // left, top, width, height

void target_size(uint32_t& width, uint32_t& height);
Viewport viewport_to_target(const Viewport& viewport);
Scissor scissor_to_target(const Scissor& rect);
void apply_viewport(const Viewport& viewport);
void apply_scissor(const Scissor& rect);
void store_mapped_viewport(const Viewport& viewport);
void store_mapped_scissor(const Scissor& rect);

} // namespace vantor::gx
