// The render interface on lavapipe, read back: clip masks, the mask composite, folded colour
// filters, the blur of a hard edge, glass outside its pane, gradients and image effects, each
// against colours worked out on the CPU from the formulas of the filters and programs.
#include "console/gpu/context.h"
#include "console/rmlui/engine/core.h"
#include "console/rmlui/image_effects.h"
#include "console/rmlui/render_interface.h"
#include "direct_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace vantor::rmlui;
using orv::test::Rgba;

// Each test draws through one WebGPURenderInterface into an offscreen texture and compares single
// pixels read back from it with values worked out on the CPU. The fixture brings up device,
// pipeline and recorder in that order, then Resize makes the interface and a target of matching
// size. A test calls Begin, draws quads, layers, filters or shaders, then calls Finish, which
// submits the work and fills the pixels that At reads. Handles from Quad and Filter gather in
// lists: geometry goes when the interface is replaced or torn down, filters when a test calls
// ReleaseFilters. The last test lets the engine itself drive the same interface.
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_RGBA8Unorm;

std::string str(Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
// Alpha counts like the colours, and the bound is inclusive: 127 matches 128 at tolerance 1, while
// one channel further off fails the whole match.
bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}
// The clamp holds the end values outside e0 to e1. The edges must differ, since their distance is
// the divisor. With edges 0 and 1, x = 0.25 gives 0.0625 × 2.5 = 0.15625.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

class RenderPixels : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp with ui and rec still null. GoogleTest runs TearDown even
        // then, which is why TearDown tests ui before using it.
        if (!gpu_) GTEST_SKIP() << "no Vulkan adapter: " << gpu_.error;
        // The global handle gets a reference of its own here, because TearDown resets that handle
        // while gpu_ still holds the device.
        wgpuDeviceAddRef(gpu_.device);
        vantor::gpu::device.reset(gpu_.device);
        initialize_pipeline();
        rec = std::make_unique<orv::test::DirectRecorder>(gpu_);
        Resize(32);
    }
    // Takes things down in the reverse of SetUp: geometry through the interface that compiled it,
    // then the interface, recorder and target, and last the pipeline and the global device they
    // were made with.
    void TearDown() override {
        if (ui)
            for (Rml::CompiledGeometryHandle g : geometry_) ui->ReleaseGeometry(g);
        ui.reset();
        rec.reset();
        target = {};
        release_pipeline();
        vantor::gpu::device.reset();
    }
    // Replaces the interface and the target together so that viewport and texture keep the same
    // size. Geometry handles belong to the interface that compiled them, so they are released and
    // forgotten first; otherwise TearDown would hand old handles to the new interface. filters_ is
    // left alone, so resize before compiling filters.
    void Resize(uint32_t size) {
        if (ui)
            for (Rml::CompiledGeometryHandle g : geometry_) ui->ReleaseGeometry(g);
        geometry_.clear();
        size_ = size;
        ui = std::make_unique<WebGPURenderInterface>();
        ui->target_format = kFormat;
        ui->viewport_width = ui->viewport_height = int32_t(size);
        ui->apply_target_format();
        WGPUTextureDescriptor d{};
        // WebGPU lets a texture be drawn to only with RenderAttachment and copied out only with
        // CopySrc; the read-back in Finish follows the drawing.
        d.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopySrc;
        d.dimension = WGPUTextureDimension_2D;
        d.size = {size, size, 1};
        d.format = kFormat;
        d.mipLevelCount = 1;
        d.sampleCount = 1;
        target.texture.reset(wgpuDeviceCreateTexture(gpu_.device, &d));
        target.view.reset(wgpuTextureCreateView(target.texture.get(), nullptr));
        target.size = {size, size, 1};
    }
    void Begin() { ui->begin_ui_frame(target, nullptr, false); }
    // The frame is ended before the submit so that its commands are part of it. The result is
    // returned and also kept in pixels, which the next Finish overwrites. A validation error fails
    // the test but does not stop it.
    std::vector<Rgba> Finish() {
        ui->end_ui_frame();
        rec->submit();
        pixels = rec->read(target.texture.get(), size_, size_);
        EXPECT_EQ(rec->validation_errors(), 0);
        return pixels;
    }
    // Rows lie one after another without padding: (5, 2) in a target 32 wide is element 69.
    // Nothing checks the range, so x and y must lie below size_.
    Rgba At(int x, int y) const { return pixels[size_t(y) * size_ + size_t(x)]; }
    // A quad from (x0, y0) to (x1, y1); colours per corner (top-left, top-right, bottom-right,
    // bottom-left, premultiplied); texture coordinates uv0 to uv1 or the positions themselves.
    Rml::CompiledGeometryHandle Quad(float x0, float y0, float x1, float y1, Rgba c, Rml::Vector2f uv0 = {0, 0},
                                     Rml::Vector2f uv1 = {1, 1}, bool uv_is_position = false, Rgba right = {}) {
        // A right colour with four zero channels means that none was given, and c then fills the
        // whole quad. A fade to fully transparent can't be asked for this way.
        const bool two = right.a != 0 || right.r != 0 || right.g != 0 || right.b != 0;
        auto col = [&](bool r) {
            const Rgba k = r && two ? right : c;
            return Rml::ColourbPremultiplied(k.r, k.g, k.b, k.a);
        };
        Rml::Vertex v[4] = {{{x0, y0}, col(false), uv0},
                            {{x1, y0}, col(true), {uv1.x, uv0.y}},
                            {{x1, y1}, col(true), uv1},
                            {{x0, y1}, col(false), {uv0.x, uv1.y}}};
        // With positions as texture coordinates, the gradient test can give its end points,
        // centres and radii in pixels.
        if (uv_is_position)
            for (Rml::Vertex& x : v) x.tex_coord = x.position;
        // The two triangles share the diagonal from top-left to bottom-right, so together they
        // cover the quad without overlapping.
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        geometry_.push_back(ui->CompileGeometry(v, indices));
        return geometry_.back();
    }
    // Remembers the handle so that a test can compile filters inside the argument list of
    // CompositeLayers and still release them later. The tests do so after Finish, once the frame
    // that uses them is submitted.
    Rml::CompiledFilterHandle Filter(const char* name, Rml::Dictionary p) {
        const Rml::CompiledFilterHandle h = ui->CompileFilter(name, p);
        filters_.push_back(h);
        return h;
    }
    // Clearing the list keeps a second call from releasing the same handles again.
    void ReleaseFilters() {
        for (Rml::CompiledFilterHandle h : filters_) ui->ReleaseFilter(h);
        filters_.clear();
    }

    // Declared first and so destroyed last, after the members that hold objects made on its
    // device.
    orv::test::TestDevice gpu_{WGPUBackendType_Vulkan};
    std::unique_ptr<orv::test::DirectRecorder> rec;
    std::unique_ptr<WebGPURenderInterface> ui;
    vantor::gpu::TextureWithView target;
    std::vector<Rgba> pixels;
    uint32_t size_ = 32;
    std::vector<Rml::CompiledGeometryHandle> geometry_;
    std::vector<Rml::CompiledFilterHandle> filters_;
};

TEST_F(RenderPixels, ClipMasksDrawInsideOutsideAndInBothShapes) {
    using Op = Rml::ClipMaskOperation;
    struct Case {
        const char* what;
        std::vector<Op> ops;
        bool a_only, both, b_only, neither; // drawn at (10,10), (16,16), (22,22), (2,2)
    };
    // The first two rows are exact opposites, since SetInverse draws where Set does not. The third
    // keeps just the overlap.
    const Case cases[] = {
        {"set A", {Op::Set}, true, true, false, false},
        {"set inverse A", {Op::SetInverse}, false, false, true, true},
        {"set A, intersect B", {Op::Set, Op::Intersect}, false, true, false, false},
    };
    const Rgba red{255, 0, 0, 255};
    for (const Case& c : cases) {
        // A covers 8 to 20 and B 14 to 26 on both axes, so they overlap from 14 to 20. That puts
        // (16, 16) in both, (10, 10) in A alone, (22, 22) in B alone and (2, 2) in neither.
        const Rml::CompiledGeometryHandle a = Quad(8, 8, 20, 20, red), b = Quad(14, 14, 26, 26, red);
        const Rml::CompiledGeometryHandle all = Quad(0, 0, 32, 32, red);
        Begin();
        ui->EnableClipMask(true);
        // The first operation takes A and a later one takes B, so Set followed by Intersect leaves
        // the square from 14 to 20.
        for (size_t i = 0; i < c.ops.size(); ++i) ui->RenderToClipMask(c.ops[i], i == 0 ? a : b, {0, 0});
        // This quad covers the whole target, so the mask alone decides where red appears; rejected
        // pixels must stay fully transparent.
        ui->RenderGeometry(all, {0, 0}, 0);
        Finish();
        const Rgba none{};
        EXPECT_EQ(At(10, 10), c.a_only ? red : none) << c.what << " in A only: " << str(At(10, 10));
        EXPECT_EQ(At(16, 16), c.both ? red : none) << c.what << " in both: " << str(At(16, 16));
        EXPECT_EQ(At(22, 22), c.b_only ? red : none) << c.what << " in B only: " << str(At(22, 22));
        EXPECT_EQ(At(2, 2), c.neither ? red : none) << c.what << " in neither: " << str(At(2, 2));
    }
}

TEST_F(RenderPixels, TheMaskCompositeMultipliesByTheMasksAlpha) {
    Begin();
    const Rml::LayerHandle mask_layer = ui->PushLayer();
    ui->RenderGeometry(Quad(0, 0, 16, 32, {0, 0, 0, 255}), {0, 0}, 0);
    // The mask's colour is black in both halves and just its alpha differs. A composite that
    // multiplied by colour instead of alpha would leave nothing of the green.
    ui->RenderGeometry(Quad(16, 0, 32, 32, {0, 0, 0, 128}), {0, 0}, 0);
    // Saves the layer on top of the stack, so it has to come before the PopLayer that drops that
    // layer.
    const Rml::CompiledFilterHandle mask = ui->SaveLayerAsMaskImage();
    ui->PopLayer();
    (void)mask_layer;
    const Rml::LayerHandle content = ui->PushLayer();
    ui->RenderGeometry(Quad(0, 0, 32, 32, {0, 255, 0, 255}), {0, 0}, 0);
    ui->CompositeLayers(content, 0, Rml::BlendMode::Blend, std::vector{mask});
    ui->PopLayer();
    Finish();
    // This handle came from SaveLayerAsMaskImage and not from Filter, so ReleaseFilters would not
    // know it.
    ui->ReleaseFilter(mask);
    EXPECT_TRUE(near(At(8, 8), {0, 255, 0, 255}, 1)) << str(At(8, 8));
    EXPECT_TRUE(near(At(24, 8), {0, 128, 0, 128}, 1)) << "255 × 128 / 255: " << str(At(24, 8));
}

TEST_F(RenderPixels, FoldedOpacityAndColourMatrixEqualThemAppliedInTurn) {
    const Rgba source{200, 100, 50, 255};
    // Sepia 1 then opacity 0.5 on the premultiplied colour, alpha kept by the matrix.
    const float r = 200, g = 100, b = 50;
    // For red: 0.393 × 200 + 0.769 × 100 + 0.189 × 50 = 164.95, halved and rounded to 82. Green
    // comes to 73 and blue to 57, while alpha is 127.5 rounded up to 128.
    const Rgba expected{uint8_t(std::lround((0.393f * r + 0.769f * g + 0.189f * b) * 0.5f)),
                        uint8_t(std::lround((0.349f * r + 0.686f * g + 0.168f * b) * 0.5f)),
                        uint8_t(std::lround((0.272f * r + 0.534f * g + 0.131f * b) * 0.5f)), 128};
    // Folded: both filters in one composite.
    Begin();
    Rml::LayerHandle layer = ui->PushLayer();
    ui->RenderGeometry(Quad(0, 0, 32, 32, source), {0, 0}, 0);
    // Opacity scales the channels alike and the sepia sums stay below 255, so the order of the two
    // filters does not change the expected colour.
    ui->CompositeLayers(layer, 0, Rml::BlendMode::Blend,
                        std::vector{Filter("opacity", {{"value", 0.5f}}), Filter("sepia", {{"value", 1.0f}})});
    ui->PopLayer();
    Finish();
    const Rgba folded = At(16, 16);
    // In turn: opacity into a second layer, then sepia into the base.
    Begin();
    const Rml::LayerHandle outer = ui->PushLayer();
    layer = ui->PushLayer();
    ui->RenderGeometry(Quad(0, 0, 32, 32, source), {0, 0}, 0);
    // This path goes through one more layer than the folded one and may round once more; its check
    // below allows 2 instead of 1.
    ui->CompositeLayers(layer, outer, Rml::BlendMode::Blend, std::vector{Filter("opacity", {{"value", 0.5f}})});
    ui->PopLayer();
    ui->CompositeLayers(outer, 0, Rml::BlendMode::Blend, std::vector{Filter("sepia", {{"value", 1.0f}})});
    ui->PopLayer();
    Finish();
    const Rgba in_turn = At(16, 16);
    ReleaseFilters();
    EXPECT_TRUE(near(folded, expected, 1)) << str(folded) << " vs " << str(expected);
    EXPECT_TRUE(near(in_turn, expected, 2)) << str(in_turn) << " vs " << str(expected);
}

TEST_F(RenderPixels, ABlurredHardEdgeSpreadsSymmetrically) {
    Begin();
    const Rml::LayerHandle layer = ui->PushLayer();
    // Pixels 0 to 15 are white and the rest stay transparent, which puts the hard edge at x = 16.
    ui->RenderGeometry(Quad(0, 0, 16, 32, {255, 255, 255, 255}), {0, 0}, 0);
    ui->CompositeLayers(layer, 0, Rml::BlendMode::Blend, std::vector{Filter("blur", {{"sigma", 2.0f}})});
    ui->PopLayer();
    Finish();
    ReleaseFilters();
    // Sigma 2 draws at full size with seven taps: w_i = exp(-i² / 8) / (w_0 + 2 (w_1 + w_2 + w_3)).
    float w[4], total = 0;
    // Fills the weights while summing them. The centre tap counts once and the others twice, for
    // both sides: 1 + 2 × (0.8825 + 0.6065 + 0.3247) = 4.627.
    for (int i = 0; i < 4; ++i) total += (i ? 2 : 1) * (w[i] = std::exp(-float(i * i) / 8));
    // Taps reach three pixels, so just x 13 to 18 mix both sides; 10 to 12 must stay full and 19
    // to 21 empty. At x = 15 four taps hit white: 2.814 / 4.627 = 0.608, or 155.
    for (int x = 10; x < 22; ++x) {
        float covered = 0;
        for (int t = -3; t <= 3; ++t) covered += (x + t < 16) ? w[std::abs(t)] / total : 0;
        const uint8_t a = uint8_t(std::lround(255 * covered));
        EXPECT_TRUE(near(At(x, 16), {a, a, a, a}, 2)) << "x " << x << ": " << str(At(x, 16)) << " vs " << int(a);
    }
    // Mirrored pixels must add up to full coverage whatever the weights are, for instance 155 +
    // 100 at x 15 and 16. A blur shifted to one side breaks this sum.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(At(15 - k, 16).a + At(16 + k, 16).a, 255, 2) << "symmetric about the edge, k " << k;
}

TEST_F(RenderPixels, GlassPassesTheBackgroundThroughOutsideItsPane) {
    // A layer whose colour changes across it, drawn once plainly and once through glass.
    auto draw = [&](bool glass) {
        Begin();
        ui->SetScissorRegion(Rml::Rectanglei::FromCorners({4, 4}, {28, 28}));
        ui->EnableScissorRegion(true);
        const Rml::LayerHandle layer = ui->PushLayer();
        // Red to blue over 32 pixels changes those channels by about 8 per pixel, so a sideways
        // shift of one pixel is well beyond the tolerance of 1 used outside the pane.
        ui->RenderGeometry(Quad(0, 0, 32, 32, {255, 0, 0, 255}, {0, 0}, {1, 1}, false, {0, 0, 255, 255}), {0, 0}, 0);
        std::vector<Rml::CompiledFilterHandle> list;
        if (glass)
            list.push_back(Filter("glass", {{"rect_size", Rml::Vector2f(12, 12)},
                                            {"refraction", 4.0f},
                                            {"bezel", 3.0f},
                                            {"tint", Rml::Colourb(255, 255, 255, 128)}}));
        ui->CompositeLayers(layer, 0, Rml::BlendMode::Blend, list);
        ui->PopLayer();
        return Finish();
    };
    draw(false);
    // A copy is needed, since the next draw overwrites pixels.
    const std::vector<Rgba> plain = pixels;
    draw(true);
    ReleaseFilters();
    // The pane: margin refraction + 1 = 5 inside the (4, 4) corner, 12 × 12: (9, 9) to (21, 21).
    for (auto [x, y] : {std::pair{5, 5}, {26, 5}, {5, 26}, {26, 26}, {6, 15}})
        EXPECT_TRUE(near(At(x, y), plain[size_t(y) * 32 + size_t(x)], 1))
            << x << "," << y << ": " << str(At(x, y)) << " vs " << str(plain[size_t(y) * 32 + size_t(x)]);
    // The plain pixel here has no green, so a white tint shows in that channel at once; near fails
    // as soon as one channel is more than 8 off.
    EXPECT_FALSE(near(At(15, 15), plain[15 * 32 + 15], 8)) << "tinted inside the pane: " << str(At(15, 15));
}

TEST_F(RenderPixels, GradientsFollowTheirStops) {
    const Rml::ColorStopList stops = {{Rml::ColourbPremultiplied(255, 0, 0, 255), 0},
                                      {Rml::ColourbPremultiplied(0, 0, 255, 255), 1}};
    struct Case {
        const char* name;
        Rml::Dictionary parameters;
        float (*t)(float x, float y);
    };
    // Each function gives the position along the gradient, where 0 is red and 1 is blue. The conic
    // one starts at the top and runs clockwise: straight right of the centre, atan2(-x, 0) is a
    // quarter turn back from 0.5, giving 0.25.
    const Case cases[] = {
        {"linear-gradient",
         {{"p0", Rml::Vector2f(0, 0)}, {"p1", Rml::Vector2f(32, 0)}},
         [](float x, float) { return x / 32; }},
        {"radial-gradient",
         {{"center", Rml::Vector2f(16, 16)}, {"radius", Rml::Vector2f(16, 16)}},
         [](float x, float y) { return std::hypot(x - 16, y - 16) / 16; }},
        {"conic-gradient",
         {{"center", Rml::Vector2f(16, 16)}, {"angle", 0.0f}},
         [](float x, float y) { return 0.5f + std::atan2(-(x - 16), y - 16) / (2 * 3.14159265f); }},
    };
    for (const Case& c : cases) {
        Rml::Dictionary p = c.parameters;
        p["color_stop_list"] = stops;
        const Rml::CompiledShaderHandle shader = ui->CompileShader(c.name, p);
        // A zero handle means that the shader was not compiled, and nothing after it could be
        // checked.
        ASSERT_NE(shader, 0u) << c.name;
        Begin();
        ui->RenderShader(shader, Quad(0, 0, 32, 32, {255, 255, 255, 255}, {}, {}, true), {0, 0}, 0);
        Finish();
        ui->ReleaseShader(shader);
        for (auto [x, y] : {std::pair{3, 16}, {12, 7}, {20, 25}, {28, 16}, {16, 3}}) {
            // Colours ease between the stops instead of mixing linearly, and are taken at the
            // pixel centre. For the linear gradient at x = 3: t = 3.5 / 32 = 0.109, s = 0.033, so
            // red 247 and blue 8.
            const float s = smoothstep(0, 1, c.t(float(x) + 0.5f, float(y) + 0.5f));
            const Rgba expected{uint8_t(std::lround(255 * (1 - s))), 0, uint8_t(std::lround(255 * s)), 255};
            EXPECT_TRUE(near(At(x, y), expected, 2))
                << c.name << " at " << x << "," << y << ": " << str(At(x, y)) << " vs " << str(expected);
        }
    }
}

TEST_F(RenderPixels, ImageEffectsFitFadeAndOpacity) {
    // Has to come first, because it replaces the interface that the texture, quads and shader
    // below are made with.
    Resize(200);
    // A 100 × 50 image: red left half, blue right half.
    std::vector<Rml::byte> image(100 * 50 * 4);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            Rml::byte* p = &image[size_t(y * 100 + x) * 4];
            p[0] = x < 50 ? 255 : 0;
            p[2] = x < 50 ? 0 : 255;
            p[3] = 255;
        }
    const Rml::TextureHandle texture = ui->GenerateTexture(image, {100, 50});
    struct Case {
        int fit;
        std::vector<std::pair<std::pair<int, int>, Rgba>> probes;
    };
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, none{};
    // For fit 1 the image doubles to 200 × 100 and lies at y 50 to 150, so the probes at y 25 and
    // 175 must be empty. For fit 2 the picture must reach all four corners.
    const Case cases[] = {
        {1, {{{100, 25}, none}, {{50, 100}, red}, {{150, 100}, blue}, {{100, 175}, none}}},
        {2, {{{10, 10}, red}, {{90, 190}, red}, {{110, 10}, blue}, {{190, 190}, blue}}},
    };
    for (const Case& c : cases) {
        const FittedQuad q = fit_image(c.fit, {200, 200}, {100, 50});
        Begin();
        ui->RenderGeometry(Quad(q.position.x, q.position.y, q.position.x + q.size.x, q.position.y + q.size.y,
                                {255, 255, 255, 255}, q.uv0, q.uv1),
                           {0, 0}, texture);
        Finish();
        for (const auto& [at, colour] : c.probes)
            EXPECT_TRUE(near(At(at.first, at.second), colour, 2))
                << "fit " << c.fit << " at " << at.first << "," << at.second << ": " << str(At(at.first, at.second));
    }
    ui->ReleaseTexture(texture);

    // Fade from y 60 to 160 ((60, 160, 0, 1)) over white, and an opacity of 0.5.
    const Rml::Vector4f fade = image_effect_parameters({0, 10}, {200, 200}, 0.25f, 0.75f, 0);
    ASSERT_EQ(fade, Rml::Vector4f(60, 160, 0, 1));
    const Rml::CompiledShaderHandle shader = ui->CompileShader("image-effects", {{"parameters", fade}});
    const Rml::ColourbPremultiplied half = image_vertex_colour({255, 255, 255, 255}, 0.5f);
    Begin();
    // The faded quad takes the left half and the half-opaque one the right, so one frame serves
    // both checks, at x 50 and x 150.
    ui->RenderShader(shader, Quad(0, 0, 100, 200, {255, 255, 255, 255}), {0, 0}, 0);
    ui->RenderGeometry(Quad(100, 0, 200, 200, {half.red, half.green, half.blue, half.alpha}), {0, 0}, 0);
    Finish();
    ui->ReleaseShader(shader);
    struct Probe {
        int y;
        float factor; // clamp((160 - y) / 100, 0, 1) at the pixel centre
    };
    // Row 59 is the last before the fade begins. Row 110 has its centre at 110.5, so (160 - 110.5)
    // / 100 = 0.495, or 126; row 180 lies past the end and clamps to 0.
    for (const Probe p : {Probe{20, 1}, Probe{59, 1}, Probe{110, 0.495f}, Probe{150, 0.095f}, Probe{180, 0}}) {
        const uint8_t v = uint8_t(std::lround(255 * p.factor));
        EXPECT_TRUE(near(At(50, p.y), {v, v, v, v}, 2)) << "fade at y " << p.y << ": " << str(At(50, p.y));
    }
    EXPECT_TRUE(near(At(150, 100), {127, 127, 127, 127}, 1)) << "opacity 0.5: " << str(At(150, 100));
}

} // namespace

namespace {

// A document of the engine drawn through the render interface: a mask image made from a
// gradient fades the element from left to right.
TEST_F(RenderPixels, TheEnginesMaskImageFadesTheElement) {
    // The engine needs its render interface in place before Initialise.
    Rml::SetRenderInterface(ui.get());
    ASSERT_TRUE(Rml::Initialise());
    // The context is as large as the target, so one px of the style sheet is one pixel read back.
    Rml::Context* context = Rml::CreateContext("pixels", {32, 32});
    ASSERT_NE(context, nullptr);
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(R"(<rml><head><style>
        body { display: block; position: absolute; left: 0; top: 0; width: 32px; height: 32px; margin: 0;
               background-color: #ff0000; mask-image: linear-gradient(90deg, #000000ff 0%, #00000000 100%); }
        </style></head><body/></rml>)");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    // Update does the layout that Render draws. Render calls into the interface and therefore
    // stands between Begin and Finish.
    context->Update();
    Begin();
    context->Render();
    Finish();
    // Shutdown lets the engine give back its resources through ui, so it has to run before
    // TearDown destroys the interface.
    Rml::Shutdown();
    for (int x : {1, 8, 16, 24, 30}) {
        // Red is premultiplied and so equals alpha. At x = 8: 8.5 / 32 = 0.266, smoothstep 0.174,
        // and 255 × 0.826 rounds to 211.
        const uint8_t a = uint8_t(std::lround(255 * (1 - smoothstep(0, 1, (x + 0.5f) / 32))));
        EXPECT_TRUE(near(At(x, 16), {a, 0, 0, a}, 3)) << "x " << x << ": " << str(At(x, 16)) << " vs " << int(a);
    }
}

} // namespace
