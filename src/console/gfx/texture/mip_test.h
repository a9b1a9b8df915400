// The test for mip levels that are not plain down-samples, shared by the RGBA8 form and the I8
// form that works on the tiled source bytes.
#pragma once

#include <cmath>
#include <cstdint>

namespace vantor::gfx {

// Each level after the first is compared with the box filter of the level above as generated (not
// as given); the mean over those levels of each level's RMS difference, in percent of full scale,
// above 15 makes the chain arbitrary. The sum only grows, so the answer is known as soon as it
// passes the threshold.
class MipDifference {
public:
    explicit MipDifference(uint32_t levels) : levels_(levels) {}
    // One level's sum of squared differences over `values` compared values; true once arbitrary.
    bool add(uint64_t squares, uint64_t values) {
        sum_ += std::sqrt(double(squares) / double(values)) / 2.56;
        return sum_ / double(levels_ - 1) > 15.0;
    }

private:
    uint32_t levels_;
    double sum_ = 0;
};

// The test on an I8 chain straight from its tiled source (`mip_count` levels of texture_source_size
// bytes each): every channel of an I8 texel is its intensity, so the RGBA8 test's ratio of squares
// to values is the intensities' own. Levels whose width is a multiple of 16 and height of 8 take the
// 512-bit or 256-bit kernel where the decoder uses them; the rest go texel by texel.
// With `texels`, the whole chain is also decoded there (RGBA8, as decode_i8_into), whatever the
// answer, the levels the test reads decoded from the same loads.
bool has_arbitrary_i8_mips(uint32_t width, uint32_t height, uint32_t mip_count, const uint8_t* tiles,
                           uint8_t* texels = nullptr);

// Whether has_arbitrary_i8_mips is the faster form for a chain of this size (the 256-bit kernels
// are on and the first level fits them).
bool i8_mip_test_fits(uint32_t width, uint32_t height);

} // namespace vantor::gfx
