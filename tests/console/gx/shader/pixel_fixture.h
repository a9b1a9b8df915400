// GX back-end pipelines on lavapipe: a device runtime with the back end's layouts, and a fixture
// that draws one quad over a 4 x 4 target from the current register state (with the pipeline,
// uniform block and texture bind group the back end makes of it) and reads the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/gx/shader/pipeline.h"
#include "gpu_fixture.h"

namespace vantor::gx::testing {

class LavapipeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    WGPURenderPipeline build(const PipelineConfig& c, const TargetLayout& layout, uint8_t mode = 0);

    std::unique_ptr<orv::test::TestDevice> dev;
    std::unique_ptr<DeviceRuntime> rt;
    ErrorLog errors;
};

class PixelTest : public LavapipeTest {
protected:
    using Rgba = std::array<uint8_t, 4>;
    // One corner of the quad; the normal and the texture coordinate are sent when the layout
    // says so (position XYZ f32, normal XYZ f32, colour 0 RGBA8, texture 0 ST f32 direct).
    struct Corner {
        std::array<float, 3> pos{};
        std::array<float, 3> nrm{0, 0, 1};
        Rgba rgba{};
        std::array<float, 2> st{};
    };
    struct Attributes {
        bool normal = false;
        bool tex = false;
    };
    // The quad's corners in the order (-1, -1), (1, -1), (1, 1), (-1, 1) of clip space; drawn as
    // the triangles 0 1 2 and 0 2 3.
    static std::array<Corner, 4> quad(float z, Rgba rgba);

    void SetUp() override;
    void TearDown() override;

    // Draws a quad at depth `z` (console units: 0 near side of the clip volume) in one colour.
    void draw(float z, Rgba rgba, bool clear);
    void draw_quad(const std::array<Corner, 4>& corners, Attributes attributes, bool clear);
    // The pixel (x, y) of the target; the centre one by default.
    Rgba pixel(uint32_t x = 2, uint32_t y = 2);
    // A 4 x 4 RGBA8 texture of `texels` (row by row) bound to texture map `map`.
    void bind_texture(uint32_t map, const std::array<Rgba, 16>& texels);
    // Stage 0 passes the rasterised colour of channel COLOR0A0, which is the vertex colour.
    void pass_vertex_colour();

    WGPUTexture color = nullptr, depth = nullptr;
    std::vector<WGPUTexture> textures;
    std::vector<WGPUTextureView> texture_views;
    TargetLayout layout;
};

::testing::AssertionResult near(std::array<uint8_t, 4> a, std::array<uint8_t, 4> b, int tolerance = 2);

} // namespace vantor::gx::testing
