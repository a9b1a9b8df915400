// An EFB of four coloured quadrants at four depths drawn through the real graphics services, and
// CPU references of what the copy conversions, the gather and the pack produce from it.
#pragma once

#include "../gpu_fixture.h"
#include "console/gfx/services/gx_readback_runtime.h"
#include "console/gfx/services/runtime_services.h"
#include "support/test_paths.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orv::test {

struct Quadrant {
    float color[4];
    float z;
};
// Top-left, top-right, bottom-left, bottom-right.
extern const std::array<Quadrant, 4> kQuadrants;

class ServicesGpuTest : public GpuRuntimeTest {
protected:
    // Starts lavapipe with the real services; false (test skipped) without a Vulkan adapter.
    bool start_services(uint32_t samples = 1, uint32_t size = 32);
    void TearDown() override;
    // One frame with the GX FIFO open: requests written in `record` execute at their place.
    template <typename Record>
    void gx_frame(Record record) {
        frame([&] {
            fifo_begin();
            record();
            fifo_end();
        });
    }
    void fifo_begin();
    void fifo_end();
    // Draws the four quadrants (depth writes always).
    void draw_quadrants();
    // Runs frames until `done` or 200 frames; returns the frames it took (-1 when never).
    template <typename Done>
    int frames_until(Done done) {
        for (int i = 0; i < 200; ++i) {
            pump();
            if (done()) return i;
            frame([] {});
        }
        return -1;
    }
    void pump();

    vantor::gfx::RuntimeServices real_services_;
    vantor::gfx::GxReadbackRuntime readback_runtime_;
    TempDir cache_{"gfx-services"};
    uint32_t size_ = 32;
};

// CPU forms of the GPU arithmetic.
uint32_t z24_from_depth(float depth);
std::array<uint8_t, 4> convert_colour_row(uint32_t format, std::array<uint8_t, 4> efb, bool opaque_alpha);
std::array<uint8_t, 4> convert_depth_row(uint32_t format, float depth);
std::array<uint32_t, 4> quantize(std::array<uint32_t, 4> v, uint32_t pixel_format);
// Packs an RGBA8 image of w x h into the tiled layout of a copy format.
std::vector<uint8_t> pack_reference(uint32_t format, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h,
                                    bool quantize_rgba6);

} // namespace orv::test
