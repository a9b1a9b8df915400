// The picture of the last finished frame as the game drew it: the colour of the EFB target read
// back once the render worker has run the frame's work.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor::gfx {

struct FramePicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // 8-bit red, green and blue, rows from the top
};

// Empty (width 0) without a device or a colour target. Blocks until the frame's work and the
// read are done; for test runs, not for every frame.
FramePicture read_frame_picture();

} // namespace vantor::gfx
