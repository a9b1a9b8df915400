// The render interface against the recording runtime (on Dawn's null device, which makes real
// but inert textures): passes and their order for scripted frames, the pipeline configurations
// it asks for, uploads and scissors.
#include "console/gpu/context.h"
#include "console/rmlui/render_interface.h"
#include "console/rmlui/texture_providers.h"
#include "fakes/rmlui_recorder.h"
#include "recording_fixture.h"
#include "support/layer_log.h"
#include "support/wgpu_device.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::test;
using orv::fakes::RecordedUpload;

// One interface serves every step, so each frame also starts from whatever the previous one left
// behind. The two empty steps show that passes open lazily: even a seeded frame records no copy
// pass until something is drawn.
TEST_F(RenderRecording, ScriptedFramesRecordTheirPassesInOrder) {
    struct Step {
        const char* what;
        bool seed;
        int draws; // geometry draws in the frame
        // The three lists run in parallel with one entry per pass, so they must have equal
        // lengths; the loop below indexes loads and draws_per_pass with the same i.
        std::vector<std::string> labels;
        std::vector<uint32_t> loads;
        std::vector<size_t> draws_per_pass;
    };
    // In the last step one geometry draw gives two passes with one draw each: the copy pass has
    // its own fullscreen draw, which s.draws does not count. The base pass then loads instead of
    // clearing, or the copied frame would be lost.
    const Step steps[] = {
        {"nothing drawn", false, 0, {}, {}, {}},
        {"nothing drawn, seeded", true, 0, {}, {}, {}},
        {"transparent base", false, 2, {"RmlUi transparent base layer pass"}, {kClear}, {2}},
        {"backdrop seed", true, 1, {"RmlUi game frame copy pass", "RmlUi base layer pass"}, {kClear, kLoad}, {1, 1}},
    };
    for (const Step& s : steps) {
        rec.clear();
        begin(s.seed);
        for (int i = 0; i < s.draws; ++i) ui->RenderGeometry(quad, {1, 2}, 0);
        // The return value tells whether the frame drew anything, so it is false for the seeded
        // but empty frame too.
        EXPECT_EQ(ui->end_ui_frame(), s.draws > 0) << s.what;
        EXPECT_EQ(rec.labels(), s.labels) << s.what;
        // Fatal on a mismatch, because the loop below uses the pass index on the expected lists.
        ASSERT_EQ(rec.passes.size(), s.loads.size()) << s.what;
        for (size_t i = 0; i < rec.passes.size(); ++i) {
            EXPECT_EQ(rec.passes[i].color_load, s.loads[i]) << s.what << " pass " << i;
            EXPECT_EQ(rec.passes[i].draws.size(), s.draws_per_pass[i]) << s.what << " pass " << i;
        }
        EXPECT_FALSE(rec.pass_open) << s.what << ": the frame end closes its pass";
    }
}

// The target is 320 × 240 and the backdrop 640 × 480, so the sizes checked here tell which of the
// two the copy pass takes its frame size from: it is the target.
TEST_F(RenderRecording, TheSeedCopiesTheGameFrameBeforeTheBaseLayer) {
    begin(true);
    ui->RenderGeometry(quad, {0, 0}, 0);
    ui->end_ui_frame();
    ASSERT_EQ(rec.passes.size(), 2u);
    const RecordedPass& copy = rec.passes[0];
    EXPECT_FALSE(copy.stencil) << "the copy pass has no stencil";
    ASSERT_EQ(copy.draws.size(), 1u);
    const DrawCommand& seed = copy.draws[0];
    EXPECT_EQ(seed.fullscreen, 1u);
    // Three vertices are enough for one triangle that covers the whole target; no quad geometry is
    // involved.
    EXPECT_EQ(seed.vertex_count, 3u);
    // An exact comparison, so a further flag on this draw fails the test as well.
    EXPECT_EQ(seed.flags, kGroup2DynamicOffset);
    EXPECT_EQ(config_of(seed).shader, uint32_t(FragmentProgram::Seed));
    EXPECT_EQ(config_of(seed).stencil, uint32_t(StencilMode::None));
    EXPECT_EQ(config_of(seed).blend, uint32_t(PipelineBlend::None));
    ASSERT_FALSE(rec.uniforms.empty());
    SeedUniforms block;
    // The recorder holds uniforms as raw bytes. Copying them into a real SeedUniforms avoids
    // alignment and aliasing trouble, and index 0 is the seed block because the copy pass is
    // recorded first.
    std::memcpy(&block, rec.uniforms[0].data(), sizeof(block));
    EXPECT_EQ(block.frame_width, 320.0f);
    EXPECT_EQ(block.frame_height, 240.0f);
    EXPECT_EQ(copy.scissors.back(), (std::array<uint32_t, 4>{0, 0, 320, 240}));
    const RecordedPass& base = rec.passes[1];
    EXPECT_TRUE(base.stencil);
    // The base pass starts with a clean stencil even though its colour is loaded from the copy, so
    // clip masks of an earlier frame cannot show through.
    EXPECT_EQ(base.stencil_load, kClear);
}

// Turning the clip mask on changes only the stencil mode of the geometry pipeline, from Ignore to
// Test; the other fields are expected to be the same in both cases.
TEST_F(RenderRecording, GeometryPipelinesFollowTheClipMask) {
    struct Case {
        bool clip;
        uint32_t stencil;
    };
    for (const Case c : {Case{false, uint32_t(StencilMode::Ignore)}, Case{true, uint32_t(StencilMode::Test)}}) {
        rec.clear();
        begin(false);
        // Set inside the frame and before the draw, since the pipeline is chosen for that draw.
        // The second case leaves it on, which is harmless because the interface is rebuilt for
        // each test.
        ui->clip_mask_enabled = c.clip;
        ui->RenderGeometry(quad, {0, 0}, 0);
        ui->end_ui_frame();
        ASSERT_EQ(rec.draw_count(), 1u);
        const PipelineConfig& p = config_of(rec.passes[0].draws[0]);
        EXPECT_EQ(p.version, 3u);
        // The draw passes texture handle 0, and an untextured quad still uses the Texture program.
        EXPECT_EQ(p.shader, uint32_t(FragmentProgram::Texture));
        EXPECT_EQ(p.color_format, uint32_t(WGPUTextureFormat_BGRA8Unorm));
        EXPECT_EQ(p.sample_count, 1u);
        EXPECT_EQ(p.vertex, uint32_t(VertexProgram::Geometry));
        EXPECT_EQ(p.depth_stencil_format, uint32_t(WGPUTextureFormat_Stencil8));
        EXPECT_EQ(p.stencil, c.stencil);
        EXPECT_EQ(p.blend, uint32_t(PipelineBlend::Premultiplied));
        // 15 is binary 1111, one bit for each of the four colour channels.
        EXPECT_EQ(p.write_mask, 15u);
    }
}

// The expected rows show kind acting as two bits. An odd kind tests the stencil, and a kind of 2
// or more turns blending off, so kind 3 gives Test with None and kind 0 gives Replace with
// Premultiplied.
TEST_F(RenderRecording, PipelineShorthands) {
    struct Case {
        uint64_t (WebGPURenderInterface::*make)(uint32_t, StencilMode);
        uint32_t kind;
        FragmentProgram shader;
        StencilMode stencil;
        PipelineBlend blend;
    };
    const Case cases[] = {
        {&WebGPURenderInterface::copy_pipeline, 0, FragmentProgram::Passthrough, StencilMode::Replace,
         PipelineBlend::Premultiplied},
        {&WebGPURenderInterface::copy_pipeline, 1, FragmentProgram::Passthrough, StencilMode::Test,
         PipelineBlend::Premultiplied},
        {&WebGPURenderInterface::copy_pipeline, 2, FragmentProgram::Passthrough, StencilMode::Replace,
         PipelineBlend::None},
        {&WebGPURenderInterface::copy_pipeline, 3, FragmentProgram::Passthrough, StencilMode::Test,
         PipelineBlend::None},
        {&WebGPURenderInterface::matrix_pipeline, 0, FragmentProgram::ColorMatrix, StencilMode::Replace,
         PipelineBlend::Premultiplied},
        {&WebGPURenderInterface::matrix_pipeline, 3, FragmentProgram::ColorMatrix, StencilMode::Test,
         PipelineBlend::None},
    };
    for (const Case& c : cases) {
        // The member pointer is applied to ui.get() because unique_ptr has no ->* operator.
        // Replace is passed in every call, so the rows expecting Test prove that odd kinds
        // override the argument.
        const PipelineConfig& p = rec.config((ui.get()->*c.make)(c.kind, StencilMode::Replace));
        EXPECT_EQ(p.shader, uint32_t(c.shader)) << c.kind;
        EXPECT_EQ(p.vertex, uint32_t(VertexProgram::Fullscreen)) << c.kind;
        EXPECT_EQ(p.stencil, uint32_t(c.stencil)) << c.kind;
        EXPECT_EQ(p.blend, uint32_t(c.blend)) << c.kind;
    }
    // Filter pipelines take no stencil argument and come out with the stencil off; the vertex
    // program is passed on as given.
    const PipelineConfig& blur =
        rec.config(ui->filter_pipeline(FragmentProgram::Blur, VertexProgram::Blur, PipelineBlend::None));
    EXPECT_EQ(blur.stencil, uint32_t(StencilMode::None));
    EXPECT_EQ(blur.vertex, uint32_t(VertexProgram::Blur));
}

// Two frames with two draws each make four draws of one texture, yet a single upload is expected.
// The uploaded flag on the texture carries that state from frame to frame.
TEST_F(RenderRecording, TexturesUploadAtTheirFirstDrawOnly) {
    // 4 × 2 pixels of 4 bytes each, 32 bytes in all.
    std::vector<Rml::byte> pixels(4 * 2 * 4, 200);
    Rml::TextureHandle texture = ui->GenerateTexture(pixels, {4, 2});
    ASSERT_NE(texture, 0u);
    // The handle is the address of a TextureData, so the cast gives access to the state behind it.
    // It is valid only until ReleaseTexture.
    EXPECT_FALSE(reinterpret_cast<TextureData*>(texture)->uploaded) << "not uploaded before it is drawn";
    EXPECT_TRUE(rec.uploads.empty());
    for (int frame = 0; frame < 2; ++frame) {
        begin(false);
        ui->RenderGeometry(quad, {0, 0}, texture);
        ui->RenderGeometry(quad, {0, 0}, texture);
        ui->end_ui_frame();
    }
    ASSERT_EQ(rec.uploads.size(), 1u) << "once, at the first draw of the first frame";
    const RecordedUpload& up = rec.uploads[0];
    // Rows are tightly packed: 4 pixels × 4 bytes = 16, with no padding.
    EXPECT_EQ(up.bytes_per_row, 16u);
    EXPECT_EQ(up.rows, 2u);
    EXPECT_EQ(up.extent.width, 4u);
    EXPECT_EQ(up.bytes, pixels);
    EXPECT_TRUE(reinterpret_cast<TextureData*>(texture)->pixels.empty()) << "the CPU copy is dropped";
    ui->ReleaseTexture(texture);
}

// A 2 × 2 texture needs 2 × 2 × 4 = 16 bytes, so 15 are refused and 16 accepted. A zero or
// negative side is refused whatever the byte count, and a refusal returns handle 0.
TEST_F(RenderRecording, ShortOrEmptyTextureDataIsRefused) {
    orv::test::LayerLog log;
    std::vector<Rml::byte> bytes(15, 1);
    struct Case {
        size_t size;
        Rml::Vector2i dims;
        bool made;
    };
    const Case cases[] = {
        {15, {2, 2}, false}, {16, {2, 2}, true}, {16, {0, 2}, false}, {16, {2, -1}, false}, {0, {0, 0}, false}};
    std::vector<Rml::byte> data(64, 9);
    for (const Case& c : cases) {
        // The span covers only the first c.size bytes of the 64-byte buffer, so the short case is
        // about the stated length and reads no memory out of bounds.
        Rml::TextureHandle t = ui->GenerateTexture(Rml::Span<const Rml::byte>(data.data(), c.size), c.dims);
        EXPECT_EQ(t != 0, c.made) << c.size << " bytes for " << c.dims.x << "x" << c.dims.y;
        if (t) ui->ReleaseTexture(t);
    }
    // Four of the five cases are refused, with one message each.
    EXPECT_EQ(log.count("Refusing texture"), 4);
}

// The provider hands out one shared buffer under different sizes. A texture needs at least w × h ×
// 4 bytes: 63 fail for 4 × 4 (64) and 399 fail for 10 × 10 (400), while 401 pass, so surplus bytes
// are accepted. A zero width fails even with plenty of data.
TEST_F(RenderRecording, RuntimeTexturesAreCheckedPremultipliedAndMipmapped) {
    orv::test::LayerLog log;
    std::vector<uint8_t> data(401, 0);
    // The bound i + 3 < size fills exactly 100 whole pixels and leaves the 401st byte at zero.
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
        data[i] = 200, data[i + 1] = 100, data[i + 2] = 50, data[i + 3] = 128;
    }
    struct Case {
        const char* path;
        uint32_t w, h;
        uint64_t size;
        bool mipmaps;
        bool made;
        uint32_t levels;
    };
    const Case cases[] = {
        {"rt://short", 4, 4, 63, false, false, 0},   {"rt://tenby10", 10, 10, 399, false, false, 0},
        {"rt://exact", 10, 10, 401, false, true, 1}, {"rt://zero", 0, 4, 401, false, false, 0},
        {"rt://mips", 5, 3, 60, true, true, 3},
    };
    // The provider captures this pointer by reference and ignores the path it is given, so current
    // must point at the case before LoadTexture is called.
    const Case* current = nullptr;
    register_texture_provider("rt", [&](std::string_view) {
        return std::optional<RuntimeTexture>(
            RuntimeTexture{current->w, current->h, data.data(), current->size, false, current->mipmaps});
    });
    for (const Case& c : cases) {
        current = &c;
        log.clear();
        // Starts at an impossible size so that the later check proves LoadTexture wrote the
        // dimensions.
        Rml::Vector2i dims{-1, -1};
        Rml::TextureHandle t = ui->LoadTexture(dims, c.path);
        EXPECT_EQ(t != 0, c.made) << c.path;
        if (!c.made) {
            EXPECT_EQ(log.count(std::string("Runtime texture provider returned invalid texture! Path: ") + c.path), 1);
            continue;
        }
        const TextureData& td = *reinterpret_cast<TextureData*>(t);
        EXPECT_EQ(dims, Rml::Vector2i(int(c.w), int(c.h)));
        // For 5 × 3 the chain is 5 × 3, 2 × 1, 1 × 1, which makes three levels; without mipmaps
        // there is one.
        EXPECT_EQ(td.mip_levels, c.levels) << c.path;
        ASSERT_GE(td.pixels.size(), 4u);
        // Colour is multiplied by alpha / 255 and alpha is kept: 200 × 128 / 255 is about 100.4,
        // stored as 100, and likewise 100 gives 50 and 50 gives 25.
        EXPECT_EQ(std::vector<uint8_t>(td.pixels.begin(), td.pixels.begin() + 4),
                  (std::vector<uint8_t>{100, 50, 25, 128}));
        ui->ReleaseTexture(t);
    }
    // The provider refers to locals of this test, so it must be gone before they are.
    unregister_texture_provider("rt");
}

// Regions are given as two corners and recorded as x, y, width, height: (10, 20) to (50, 60)
// becomes 10, 20, 40, 40. The oversized region from (-5, -5) to (400, 300) is cut to the 320 × 240
// target.
TEST_F(RenderRecording, ScissorIsClampedToTheContextAndFrame) {
    struct Case {
        bool enabled;
        Rml::Rectanglei region;
        std::array<uint32_t, 4> expected;
    };
    const Case cases[] = {
        {true, Rml::Rectanglei::FromCorners({10, 20}, {50, 60}), {10, 20, 40, 40}},
        {true, Rml::Rectanglei::FromCorners({50, 20}, {10, 60}), {0, 0, 320, 240}}, // right < left: whole context
        {true, Rml::Rectanglei::FromCorners({-5, -5}, {400, 300}), {0, 0, 320, 240}},
        {false, Rml::Rectanglei::FromCorners({10, 20}, {50, 60}), {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        rec.clear();
        begin(false);
        // A pass opens only with a draw, so without this one there would be no pass to record the
        // scissor changes that follow.
        ui->RenderGeometry(quad, {0, 0}, 0);
        ui->SetScissorRegion(c.region);
        ui->EnableScissorRegion(c.enabled);
        ASSERT_FALSE(rec.passes.empty());
        // Read before the frame ends; the last scissor recorded in the open pass is the one in
        // force.
        EXPECT_EQ(rec.passes.back().scissors.back(), c.expected) << c.region.Left() << "," << c.region.Right();
        ui->end_ui_frame();
        // The interface is shared by the cases, so the scissor is switched off again for the next
        // one.
        ui->EnableScissorRegion(false);
    }
}

// The postprocess targets are checked straight after begin(), before any draw, so it is the start
// of the frame that rebuilds them when the target size differs.
TEST_F(RenderRecording, ResizedFramesRecreateTargetsAtTheNewSize) {
    begin(false);
    ui->RenderGeometry(quad, {0, 0}, 0);
    ui->end_ui_frame();
    EXPECT_EQ(ui->postprocess[0].size.width, 320u);
    // begin() passes this member, so replacing it is all it takes to resize the next frame.
    target = make_target(200, 100);
    begin(false);
    for (const LayerTarget& t : ui->postprocess) {
        EXPECT_EQ(t.size.width, 200u);
        EXPECT_EQ(t.size.height, 100u);
        EXPECT_TRUE(t.view);
    }
    ui->RenderGeometry(quad, {0, 0}, 0);
    ui->end_ui_frame();
    // The recorder is not cleared in between: one pass comes from each frame, and the last has the
    // new width.
    ASSERT_EQ(rec.passes.size(), 2u);
    EXPECT_EQ(rec.passes.back().width, 200u);
}

} // namespace
