// Clip masks, layers and filters of the render interface against the recording runtime: the
// stencil references of each clip operation, the composite path chosen for each filter list,
// the blur's pass lists, drop-shadow limits, no-op filters, glass edges and gradient stops.
#include "recording_fixture.h"
#include "support/layer_log.h"

#include <cmath>
#include <cstring>

namespace {

using namespace orv::test;

// Copies the recorded bytes out because they have no alignment promise for T. T must be trivially
// copyable and the block at least as large as T; an index past the end throws from at().
template <typename T>
T block_at(const RmlUiRecorder& rec, size_t index) {
    T out;
    std::memcpy(&out, rec.uniforms.at(index).data(), sizeof(T));
    return out;
}

// Compiled filters stay alive until TearDown, so a test can use one handle in several frames
// without releasing it.
class LayerRecording : public RenderRecording {
protected:
    Rml::CompiledFilterHandle filter(const char* name, Rml::Dictionary p = {}) {
        const Rml::CompiledFilterHandle h = ui->CompileFilter(name, p);
        // Handle 0 means the filter was not compiled, so there is nothing to release later.
        if (h) filters_.push_back(h);
        return h;
    }
    void TearDown() override {
        // Must run before the base class's TearDown, because releasing still needs the render
        // interface.
        for (Rml::CompiledFilterHandle h : filters_) ui->ReleaseFilter(h);
        RenderRecording::TearDown();
    }
    // Labels of the passes recorded by one composite of a pushed layer into the base layer.
    std::vector<std::string> composite(std::vector<Rml::CompiledFilterHandle> list, bool self = false) {
        // A frame has to be open before layers can be pushed. Both the base layer and the pushed
        // one get a draw, so the composite has content on both sides.
        begin(false);
        ui->RenderGeometry(quad, {0, 0}, 0);
        const Rml::LayerHandle layer = ui->PushLayer();
        ui->RenderGeometry(quad, {0, 0}, 0);
        // Drops the passes of the setup draws, leaving only what the composite itself records.
        rec.clear();
        // The destination is either the base layer, handle 0, or the source layer itself.
        ui->CompositeLayers(layer, self ? layer : 0, Rml::BlendMode::Blend, list);
        // Taken before the pop and the end of the frame, which could record passes of their own.
        std::vector<std::string> labels = rec.labels();
        ui->PopLayer();
        ui->end_ui_frame();
        return labels;
    }
    std::vector<Rml::CompiledFilterHandle> filters_;
};

const std::string kCopy = "RmlUi layer copy pass", kComposite = "RmlUi layer composite pass";

// Set needs two draws: one writes 0 and the next writes 1 for the shape. The inverse swaps the two
// values, so 1 ends up outside the shape. Intersect needs one draw with the current reference,
// after which the reference goes up by one: after Set it draws with 1 and leaves 2.
TEST_F(LayerRecording, ClipOperationsWriteTheStencilWithTheirReferences) {
    struct Draw {
        uint32_t reference;
        StencilMode mode;
    };
    struct Case {
        const char* what;
        std::vector<Rml::ClipMaskOperation> ops;
        std::vector<Draw> draws; // of the last operation
        uint32_t reference_after;
    };
    using Op = Rml::ClipMaskOperation;
    const Case cases[] = {
        {"set", {Op::Set}, {{0, StencilMode::Replace}, {1, StencilMode::Replace}}, 1},
        {"set inverse", {Op::SetInverse}, {{1, StencilMode::Replace}, {0, StencilMode::Replace}}, 1},
        {"set then intersect", {Op::Set, Op::Intersect}, {{1, StencilMode::Intersect}}, 2},
        {"two intersects", {Op::Set, Op::Intersect, Op::Intersect}, {{2, StencilMode::Intersect}}, 3},
    };
    for (const Case& c : cases) {
        begin(false);
        ui->EnableClipMask(true);
        ui->RenderGeometry(quad, {0, 0}, 0);
        size_t before = 0;
        for (size_t i = 0; i < c.ops.size(); ++i) {
            // Overwritten on each turn, so after the loop it holds the number of draws made before
            // the last operation.
            before = rec.draw_count();
            ui->RenderToClipMask(c.ops[i], quad, {5, 5});
        }
        std::vector<DrawCommand> draws;
        // Draws are gathered over all passes in recording order, so the count taken above can be
        // used as an offset even if an operation is split between passes.
        for (const RecordedPass& p : rec.passes) draws.insert(draws.end(), p.draws.begin(), p.draws.end());
        draws.erase(draws.begin(), draws.begin() + long(before));
        ASSERT_EQ(draws.size(), c.draws.size()) << c.what;
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].stencil_reference, c.draws[i].reference) << c.what << " draw " << i;
            EXPECT_EQ(config_of(draws[i]).stencil, uint32_t(c.draws[i].mode)) << c.what << " draw " << i;
            EXPECT_EQ(config_of(draws[i]).write_mask, 0u) << c.what << ": the mask writes no colour";
        }
        EXPECT_EQ(ui->stencil_reference, c.reference_after) << c.what;
        // Ordinary geometry must test against the reference that the mask operations left behind,
        // or it would be clipped to the wrong nesting depth.
        ui->RenderGeometry(quad, {0, 0}, 0);
        EXPECT_EQ(config_of(rec.passes.back().draws.back()).stencil, uint32_t(StencilMode::Test)) << c.what;
        EXPECT_EQ(rec.passes.back().draws.back().stencil_reference, c.reference_after) << c.what;
        ui->EnableClipMask(false);
        EXPECT_EQ(ui->stencil_reference, 0u) << c.what << ": disabling resets the reference";
        // Enabling the mask again does not bring the old reference back, so a new mask has to be
        // set before clipping means anything.
        ui->EnableClipMask(true);
        ui->RenderGeometry(quad, {0, 0}, 0);
        EXPECT_EQ(rec.passes.back().draws.back().stencil_reference, 0u) << c.what << ": enabled again tests 0";
        ui->EnableClipMask(false);
        ui->end_ui_frame();
        // Removes this case's passes, so the next case counts and gathers only its own draws.
        rec.clear();
    }
}

// Each intersect raises the reference by one from 0, so 255 of them reach the largest value an
// 8-bit stencil can hold. The next one is refused whole: no draw, the same reference and a single
// log line. Drawing it anyway would leave the reference out of step with the stencil.
TEST_F(LayerRecording, TheIntersectBeyondTheStencilCapacityLogsAndLeavesTheMask) {
    LayerLog log;
    begin(false);
    ui->EnableClipMask(true);
    for (int i = 0; i < 255; ++i) ui->RenderToClipMask(Rml::ClipMaskOperation::Intersect, quad, {0, 0});
    EXPECT_EQ(ui->stencil_reference, 255u);
    EXPECT_FALSE(log.contains("exceeded stencil capacity"));
    const size_t before = rec.draw_count();
    ui->RenderToClipMask(Rml::ClipMaskOperation::Intersect, quad, {0, 0});
    EXPECT_EQ(rec.draw_count(), before) << "nothing drawn";
    EXPECT_EQ(ui->stencil_reference, 255u);
    EXPECT_EQ(log.count("RmlUi clip mask nesting exceeded stencil capacity; further nested clipping may be incorrect"),
              1);
    ui->end_ui_frame();
}

TEST_F(LayerRecording, LayersAreHandedOutInOrderAndPopBalanced) {
    LayerLog log;
    begin(false);
    std::vector<Rml::LayerHandle> handles;
    for (int i = 0; i < 3; ++i) {
        // Each layer is popped before the next is pushed, yet the handles still go up. A popped
        // layer's contents may be needed for a composite later in the frame, so its target is not
        // handed out again until the next one.
        handles.push_back(ui->PushLayer());
        ui->PopLayer();
    }
    EXPECT_EQ(handles, (std::vector<Rml::LayerHandle>{1, 2, 3}));
    // Three pushed layers and the base layer at index 0.
    EXPECT_EQ(ui->layers.size(), 4u);
    // The extra pop is refused with a log line, and the base layer stays on the stack.
    ui->PopLayer();
    EXPECT_TRUE(log.contains("RmlUi requested PopLayer with no pushed layer"));
    EXPECT_EQ(ui->layer_stack, (std::vector<uint64_t>{0}));
    ui->CompositeLayers(7, 0, Rml::BlendMode::Blend, {});
    EXPECT_TRUE(log.contains("RmlUi requested composite with invalid layer handles: 7 -> 0"));
    ui->end_ui_frame();
    // A new frame starts again at handle 1 but reuses the targets already made, so the number of
    // layers does not grow from frame to frame.
    begin(false);
    EXPECT_EQ(ui->PushLayer(), 1u) << "indices restart each frame";
    ui->end_ui_frame();
    EXPECT_EQ(ui->layers.size(), 4u) << "targets are kept";
}

// An empty list or one of no-ops draws straight into the destination, a lone mask gets its own
// pass, and opacity with a colour matrix folds into one draw. Blur needs working copies, and so
// does a layer composited into itself, since a target cannot be sampled while it is being drawn
// to.
TEST_F(LayerRecording, CompositeTakesTheCheapestPath) {
    begin(false);
    ui->RenderGeometry(quad, {0, 0}, 0);
    const Rml::CompiledFilterHandle mask = ui->SaveLayerAsMaskImage();
    ui->end_ui_frame();
    ASSERT_NE(mask, 0u);
    // Added by hand because this handle did not come from filter(), which is what normally
    // registers a filter for release.
    filters_.push_back(mask);
    struct Case {
        const char* what;
        std::vector<Rml::CompiledFilterHandle> filters;
        bool self;
        std::vector<std::string> labels;
        FragmentProgram last_program;
    };
    const Case cases[] = {
        {"no filters", {}, false, {"RmlUi layer direct composite pass"}, FragmentProgram::Passthrough},
        {"a lone mask image", {mask}, false, {"RmlUi mask composite pass"}, FragmentProgram::Mask},
        {"opacity and a colour matrix",
         {filter("opacity", {{"value", 0.5f}}), filter("sepia", {{"value", 1.0f}})},
         false,
         {"RmlUi simple filter composite pass"},
         FragmentProgram::ColorMatrix},
        {"a blur", {filter("blur", {{"sigma", 2.0f}})}, false, {}, FragmentProgram::Passthrough},
        {"into itself", {}, true, {kCopy, kComposite}, FragmentProgram::Passthrough},
        {"no-op filters only",
         {filter("hue-rotate", {{"value", 0.0f}}), filter("grayscale", {{"value", 0.0f}})},
         false,
         {"RmlUi layer direct composite pass"},
         FragmentProgram::Passthrough},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> labels = composite(c.filters, c.self);
        if (!c.labels.empty()) EXPECT_EQ(labels, c.labels) << c.what;
        // An empty label list marks the blur case. Its middle passes depend on sigma, so only the
        // copy at the start and the composite at the end are checked here.
        if (c.labels.empty()) {
            ASSERT_GE(labels.size(), 3u) << c.what;
            EXPECT_EQ(labels.front(), kCopy) << c.what;
            EXPECT_EQ(labels.back(), kComposite) << c.what;
        }
    }
    // The folded block: opacity 0.5 and sepia 1 in one draw.
    composite({filter("opacity", {{"value", 0.5f}}), filter("sepia", {{"value", 1.0f}})});
    // The composite's draw is the last to record a block, so it is found from the end.
    const SimpleFilterUniforms folded = block_at<SimpleFilterUniforms>(rec, rec.uniforms.size() - 1);
    EXPECT_FLOAT_EQ(folded.opacity[0], 0.5f);
    // The matrix is stored by column: element 4 is row 0 of column 1, where a layout by row would
    // have it at element 1.
    EXPECT_NEAR(folded.matrix[0], 0.393f, 1e-6) << "row 0 column 0";
    EXPECT_NEAR(folded.matrix[4], 0.769f, 1e-6) << "row 0 column 1";
    // Opacity is carried in its own field and not multiplied into the matrix, so the alpha entry
    // is 1 and not 0.5.
    EXPECT_NEAR(folded.matrix[15], 1.0f, 1e-6);
}

// Each downsample halves sigma: 12 takes three and becomes 12/8 = 1.5. The count stops at 10, and
// 4000/1024 = 3.9 is then limited to 3. An even number of downsamples, zero included, calls for
// the transfer pass. The power-of-two upscale is added when the area does not divide evenly: the
// 320 × 240 frame divides by 8, but the scissor rectangle does not, nor does the frame divide by
// 512.
TEST_F(LayerRecording, BlurPassListsFollowTheLevel) {
    const std::string down = "RmlUi blur downsample pass", transfer = "RmlUi blur transfer pass",
                      vertical = "RmlUi vertical blur pass", horizontal = "RmlUi horizontal blur pass",
                      up = "RmlUi blur upscale pass", exact = "RmlUi blur power-of-two upscale pass";
    struct Case {
        float sigma;
        bool scissor; // a 3,5 - 203,101 scissor rectangle (not a multiple of 8)
        int downsamples;
        bool transfer, power_of_two;
        float reduced_sigma;
    };
    const Case cases[] = {
        {0.5f, false, 0, true, false, 0.5f}, {12, false, 3, false, false, 1.5f},
        {12, true, 3, false, true, 1.5f},    {1000, false, 9, false, true, 1000.0f / 512},
        {4000, false, 10, true, true, 3.0f},
    };
    for (const Case& c : cases) {
        begin(false);
        ui->RenderGeometry(quad, {0, 0}, 0);
        const Rml::LayerHandle layer = ui->PushLayer();
        if (c.scissor) {
            ui->SetScissorRegion(Rml::Rectanglei::FromCorners({3, 5}, {203, 101}));
            ui->EnableScissorRegion(true);
        }
        // Clears the setup passes so that the labels and block indices below start with the
        // composite.
        rec.clear();
        ui->CompositeLayers(layer, 0, Rml::BlendMode::Blend, std::vector{filter("blur", {{"sigma", c.sigma}})});
        // The expected list is built in execution order: copy, downsamples, optional transfer, the
        // two blur directions, the upscales and the composite.
        std::vector<std::string> expected{kCopy};
        for (int i = 0; i < c.downsamples; ++i) expected.push_back(down);
        if (c.transfer) expected.push_back(transfer);
        expected.insert(expected.end(), {vertical, horizontal, up});
        if (c.power_of_two) expected.push_back(exact);
        expected.push_back(kComposite);
        EXPECT_EQ(rec.labels(), expected) << "sigma " << c.sigma << (c.scissor ? " scissored" : "");
        // The vertical pass's block: weights of the reduced sigma, one texel down.
        const BlurUniforms v = block_at<BlurUniforms>(rec, 0);
        const float s = c.reduced_sigma;
        float w[4], total = 0;
        // The centre weight counts once and the other three twice, as they apply on both sides.
        // For sigma 1.5 the raw values are 1, 0.801, 0.411 and 0.135, the total is 3.694, and the
        // centre weight becomes 0.271.
        for (int i = 0; i < 4; ++i) total += (i ? 2 : 1) * (w[i] = std::exp(-float(i * i) / (2 * s * s)));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.weights[i], w[i] / total, 1e-5) << "sigma " << c.sigma << " w" << i;
        // The step is one texel of the full 240-row target, even after downsampling: the reduced
        // image takes up a corner of a target that keeps its size.
        EXPECT_FLOAT_EQ(v.texel_offset[1], 1.0f / 240) << "sigma " << c.sigma;
        EXPECT_FLOAT_EQ(v.texel_offset[0], 0) << "sigma " << c.sigma;
        const BlurUniforms h = block_at<BlurUniforms>(rec, 1);
        EXPECT_FLOAT_EQ(h.texel_offset[0], 1.0f / 320) << "sigma " << c.sigma;
        // Switched off again so that the rectangle does not limit the next case, which may have
        // none.
        ui->EnableScissorRegion(false);
        ui->PopLayer();
        ui->end_ui_frame();
    }
    // sigma 0.4 changes nothing: a direct composite.
    EXPECT_EQ(composite({filter("blur", {{"sigma", 0.4f}})}),
              (std::vector<std::string>{"RmlUi layer direct composite pass"}));
}

TEST_F(LayerRecording, BlurDownsamplesIntoHalfTheViewportAndUpscalesOntoTheRectangle) {
    begin(false);
    ui->RenderGeometry(quad, {0, 0}, 0);
    const Rml::LayerHandle layer = ui->PushLayer();
    ui->SetScissorRegion(Rml::Rectanglei::FromCorners({3, 5}, {203, 101}));
    ui->EnableScissorRegion(true);
    rec.clear();
    ui->CompositeLayers(layer, 0, Rml::BlendMode::Blend, std::vector{filter("blur", {{"sigma", 12.0f}})});
    // Halving (3, 5, 203, 101) three times: (2, 3, 101, 50), (1, 2, 50, 25), (1, 1, 25, 12).
    const std::array<uint32_t, 4> halves[] = {{2, 3, 99, 47}, {1, 2, 49, 23}, {1, 1, 24, 11}};
    for (int i = 0; i < 3; ++i) {
        // Pass 0 is the layer copy, so the downsamples are passes 1 to 3.
        const RecordedPass& p = rec.passes[size_t(1 + i)];
        EXPECT_EQ(p.viewports.back(), (std::array<float, 4>{0, 0, 160, 120})) << "downsample " << i;
        // Halving rounds the near edges up and the far edges down, which keeps the result inside
        // the source area. The scissor holds a size and not a far corner: (2, 3, 101, 50) gives
        // 101 - 2 = 99 by 50 - 3 = 47.
        EXPECT_EQ(p.scissors.back(), halves[i]) << "downsample " << i;
    }
    // After the copy come three downsamples and two blur directions. Three is odd, so there is no
    // transfer pass and the upscale is pass 6.
    const RecordedPass& upscale = rec.passes[6];
    ASSERT_EQ(upscale.label, "RmlUi blur upscale pass");
    // The original rectangle, with its size of 203 - 3 = 200 by 101 - 5 = 96.
    EXPECT_EQ(upscale.viewports.back(), (std::array<float, 4>{3, 5, 200, 96}));
    const RecordedPass& exact = rec.passes[7];
    // Because of the rounding, scaling the reduced area back by 8 does not land on the original
    // rectangle: it covers 24 × 8 = 192 by 11 × 8 = 88 from (8, 8).
    EXPECT_EQ(exact.viewports.back(), (std::array<float, 4>{8, 8, 192, 88})) << "(1, 1, 25, 12) times 8";
    // Blocks 0 and 1 are those of the vertical and horizontal passes.
    const BlurUniforms block = block_at<BlurUniforms>(rec, 2);
    EXPECT_FLOAT_EQ(block.tex_coord_min[0], 1.0f / 320) << "the upscale reads (1, 1, 25, 12)";
    EXPECT_FLOAT_EQ(block.tex_coord_max[1], 12.0f / 240);
    ui->EnableScissorRegion(false);
    ui->PopLayer();
    ui->end_ui_frame();
}

// The sign of the x offset decides which limit moves, and its size does not matter: an offset of 4
// still moves the limit by a single texel. A positive offset raises the minimum, a negative one
// lowers the maximum, and a purely vertical offset changes neither.
TEST_F(LayerRecording, DropShadowLimitsMoveOneTexelAgainstAHorizontalOffset) {
    struct Case {
        Rml::Vector2f offset;
        float min_x, max_x;
    };
    // Half a texel in from each side of a 320-texel row, which are the centres of its first and
    // last texels.
    const float lo = 0.5f / 320, hi = 319.5f / 320;
    for (const Case& c :
         {Case{{4, 0}, lo + 1.0f / 320, hi}, Case{{0, 4}, lo, hi}, Case{{-4, 0}, lo, hi - 1.0f / 320}}) {
        rec.uniforms.clear();
        composite({filter("drop-shadow", {{"offset", c.offset}, {"color", Rml::Colourb(255, 0, 0, 128)}})});
        const DropShadowUniforms b = block_at<DropShadowUniforms>(rec, 0);
        EXPECT_FLOAT_EQ(b.tex_coord_min[0], c.min_x) << c.offset.x << "," << c.offset.y;
        EXPECT_FLOAT_EQ(b.tex_coord_max[0], c.max_x) << c.offset.x << "," << c.offset.y;
        EXPECT_FLOAT_EQ(b.tex_coord_min[1], 0.5f / 240) << "y limits never move";
        EXPECT_FLOAT_EQ(b.tex_coord_max[1], 239.5f / 240);
        // Pixels become texture units through the frame size: 4/320 = 0.0125.
        EXPECT_FLOAT_EQ(b.uv_offset[0], c.offset.x / 320);
        EXPECT_FLOAT_EQ(b.uv_offset[1], c.offset.y / 240);
        EXPECT_FLOAT_EQ(b.color[0], 128.0f / 255) << "premultiplied: 255 × 128 / 255";
        EXPECT_FLOAT_EQ(b.color[3], 128.0f / 255);
    }
}

// A filter is a no-op at its neutral value: 0 for the hue angle and grayscale, 1 for opacity and
// brightness, and a sigma below 0.5 for blur. Glass needs refraction, specular, tint, saturation
// and dome to be neutral together.
TEST_F(LayerRecording, NoOpFiltersAndGlass) {
    struct Case {
        const char* name;
        Rml::Dictionary parameters;
        bool noop;
    };
    const Case cases[] = {
        {"hue-rotate", {{"value", 0.0f}}, true},
        {"grayscale", {{"value", 0.0f}}, true},
        {"opacity", {{"value", 1.0f}}, true},
        {"opacity", {{"value", 0.9f}}, false},
        {"blur", {{"sigma", 0.49f}}, true},
        {"brightness", {{"value", 1.0f}}, true},
        {"glass", {}, false},
        {"glass",
         {{"refraction", 0.0f},
          {"specular", 0.0f},
          {"tint", Rml::Colourb(0, 0, 0, 0)},
          {"saturation", 1.0f},
          {"dome", 0.0f}},
         true},
        {"drop-shadow", {}, false},
    };
    for (const Case& c : cases) {
        const Rml::CompiledFilterHandle h = filter(c.name, c.parameters);
        // A no-op filter still compiles to a real handle; it is left out later, when layers are
        // composited.
        ASSERT_NE(h, 0u) << c.name;
        // The handle is the address of the compiled filter, which lets the test look at its fields
        // directly.
        EXPECT_EQ(is_noop(*reinterpret_cast<const CompiledFilter*>(h)), c.noop) << c.name;
    }
    // Compiled without parameters, so these are the default values; edges of -1 selects all four
    // sides.
    const auto* glass = reinterpret_cast<const CompiledFilter*>(filter("glass"));
    EXPECT_EQ(glass->bezel, 10);
    EXPECT_EQ(glass->refraction, 20);
    EXPECT_EQ(glass->specular, 0.5f);
    EXPECT_EQ(glass->edges, -1);
    LayerLog log;
    // An unknown name gives handle 0 and a log line, and filter() is bypassed because there would
    // be nothing to release.
    EXPECT_EQ(ui->CompileFilter("swirl", {}), 0u);
    EXPECT_TRUE(log.contains("Unsupported RmlUi filter 'swirl'"));
}

TEST_F(LayerRecording, GlassEdgesAndPanePlacement) {
    // The block is computed from plain values, so the filter can be filled in by hand without
    // compiling it.
    CompiledFilter glass;
    glass.kind = uint32_t(FilterKind::Glass);
    glass.refraction = 20;
    glass.rect_size = {100, 50};
    const GlassPlacement inside{Rml::Rectanglei::FromCorners({40, 30}, {182, 122}), {320, 240, 1}};
    struct Case {
        float edges;
        std::array<float, 4> fades;
    };
    for (const Case& c :
         {Case{5, {1, 0, 1, 0}}, Case{15, {1, 1, 1, 1}}, Case{0, {0, 0, 0, 0}}, Case{-1, {1, 1, 1, 1}}}) {
        // The value is a set of bits and the fades run top, right, bottom, left: 5 has bits 0 and
        // 2, which turns on top and bottom only. -1 selects all four.
        glass.edges = c.edges;
        const GlassUniforms u = glass_block(glass, {&glass}, inside);
        EXPECT_EQ((std::array<float, 4>{u.edge_fades[0], u.edge_fades[1], u.edge_fades[2], u.edge_fades[3]}), c.fades)
            << "edges " << c.edges;
    }
    // Margin 21 (refraction + 1): the pane sits 21 px inside the left and top of its ink area.
    glass.edges = -1;
    GlassUniforms u = glass_block(glass, {&glass}, inside);
    // The ink area is 142 × 92, which is the 100 × 50 pane with 21 pixels on each side, so the
    // centre lies at 40 + 21 + 50 = 111.
    EXPECT_FLOAT_EQ(u.rect_center[0], 40 + 21 + 50);
    EXPECT_FLOAT_EQ(u.rect_center[1], 30 + 21 + 25);
    // Cut off at the top-left frame corner: anchored on the right and bottom, no top or left bezel.
    const GlassPlacement corner{Rml::Rectanglei::FromCorners({-30, -20}, {92, 52}), {320, 240, 1}};
    u = glass_block(glass, {&glass}, corner);
    // This area is only 122 × 72, so its left and top edges no longer mark where the pane's margin
    // begins. Measuring from the right and bottom puts the centre at (21, 6).
    EXPECT_FLOAT_EQ(u.rect_center[0], 92 - 21 - 50);
    EXPECT_FLOAT_EQ(u.rect_center[1], 52 - 21 - 25);
    EXPECT_EQ((std::array<float, 4>{u.edge_fades[0], u.edge_fades[1], u.edge_fades[2], u.edge_fades[3]}),
              (std::array<float, 4>{0, 1, 1, 0}));
}

// The four floats are a point and a vector. Linear stores p0 and p1 - p0, here (20, 0); radial
// stores the centre and one over each radius, so (2, 4) becomes (0.5, 0.25); conic turns angle 0
// into (1, 0). A repeating linear gradient uses function 3 in place of 0.
TEST_F(LayerRecording, GradientsKeepSixteenStops) {
    Rml::ColorStopList stops;
    // Twenty stops at i/19 are four more than fit. Their red values, 0 to 190, stay within a byte.
    for (int i = 0; i < 20; ++i) stops.push_back({Rml::ColourbPremultiplied(Rml::byte(i * 10), 0, 0, 255), i / 19.0f});
    struct Case {
        const char* name;
        Rml::Dictionary extra;
        int32_t function;
        std::array<float, 4> pv;
    };
    const Case cases[] = {
        {"linear-gradient", {{"p0", Rml::Vector2f(10, 20)}, {"p1", Rml::Vector2f(30, 20)}}, 0, {10, 20, 20, 0}},
        {"radial-gradient", {{"center", Rml::Vector2f(5, 6)}, {"radius", Rml::Vector2f(2, 4)}}, 1, {5, 6, 0.5f, 0.25f}},
        {"conic-gradient", {{"center", Rml::Vector2f(5, 6)}, {"angle", 0.0f}}, 2, {5, 6, 1, 0}},
        {"linear-gradient", {{"repeating", true}}, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rml::Dictionary p = c.extra;
        p["color_stop_list"] = stops;
        const Rml::CompiledShaderHandle h = ui->CompileShader(c.name, p);
        ASSERT_NE(h, 0u) << c.name;
        // Refers into the compiled shader, so it must not be used after the release at the end of
        // the loop.
        const GradientUniforms& g = reinterpret_cast<const CompiledShader*>(h)->gradient;
        EXPECT_EQ(g.function, c.function) << c.name;
        EXPECT_EQ((std::array<float, 4>{g.p[0], g.p[1], g.v[0], g.v[1]}), c.pv) << c.name;
        EXPECT_EQ(g.num_stops, 16) << c.name;
        // Stop 15 has red 15 × 10 = 150 and position 15/19: the first sixteen stops are kept as
        // they are and the rest dropped, with no resampling over the full range.
        EXPECT_FLOAT_EQ(g.stop_colors[15][0], 150.0f / 255) << c.name;
        EXPECT_FLOAT_EQ(g.stop_positions[15], 15 / 19.0f) << c.name;
        ui->ReleaseShader(h);
    }
    LayerLog log;
    EXPECT_EQ(ui->CompileShader("linear-gradient", {}), 0u);
    EXPECT_TRUE(log.contains("RmlUi shader 'linear-gradient' missing color stop list"));
    // An empty stop list is refused just like a missing one.
    EXPECT_EQ(ui->CompileShader("linear-gradient", {{"color_stop_list", Rml::ColorStopList{}}}), 0u);
    EXPECT_EQ(ui->CompileShader("plasma", {}), 0u);
    EXPECT_TRUE(log.contains("Unsupported RmlUi shader 'plasma'"));
}

TEST_F(LayerRecording, SavingALayer) {
    LayerLog log;
    EXPECT_EQ(ui->SaveLayerAsTexture(), 0u);
    EXPECT_TRUE(log.contains("RmlUi requested SaveLayerAsTexture outside a frame"));
    begin(false);
    // The rectangle has a width of 10 and a height of 0. An empty area gives handle 0 without a
    // message, unlike the call outside a frame.
    ui->SetScissorRegion(Rml::Rectanglei::FromCorners({10, 20}, {20, 20}));
    log.clear();
    EXPECT_EQ(ui->SaveLayerAsTexture(), 0u) << "10 × 0";
    EXPECT_TRUE(log.lines().empty());
    // Reaches past the 320 × 240 frame, so the copy is cut to 320 - 300 = 20 by 240 - 200 = 40
    // while its origin stays put.
    ui->SetScissorRegion(Rml::Rectanglei::FromCorners({300, 200}, {400, 260}));
    rec.clear();
    const Rml::TextureHandle saved = ui->SaveLayerAsTexture();
    ASSERT_NE(saved, 0u);
    ASSERT_EQ(rec.copies.size(), 1u);
    EXPECT_EQ(rec.copies[0].origin.x, 300u);
    EXPECT_EQ(rec.copies[0].origin.y, 200u);
    EXPECT_EQ(rec.copies[0].extent.width, 20u) << "clamped to the frame";
    EXPECT_EQ(rec.copies[0].extent.height, 40u);
    // The save interrupts drawing into the layer, and the restore pass recorded last brings it
    // back for the draws that follow.
    EXPECT_EQ(rec.labels().back(), "RmlUi saved layer restore pass");
    ui->ReleaseTexture(saved);
    // Mask snapshots are pooled: a released mask frees its snapshot for the next save.
    const Rml::CompiledFilterHandle first = ui->SaveLayerAsMaskImage();
    // The first mask is still held, so this save cannot share its snapshot and a second one is
    // made.
    const Rml::CompiledFilterHandle second = ui->SaveLayerAsMaskImage();
    EXPECT_EQ(ui->mask_snapshots.size(), 2u);
    ui->ReleaseFilter(first);
    const Rml::CompiledFilterHandle third = ui->SaveLayerAsMaskImage();
    EXPECT_EQ(ui->mask_snapshots.size(), 2u) << "the freed snapshot is reused";
    // These handles were not added to the fixture's list, so both remaining masks are released
    // here, inside the frame.
    ui->ReleaseFilter(second);
    ui->ReleaseFilter(third);
    ui->end_ui_frame();
}

} // namespace
