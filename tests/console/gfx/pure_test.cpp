// Rules of the graphics runtime that need no device: slot pools, byte buffers and staging
// alignment, layout hashes, the output-layout table, present modes, scissors, reversed depth,
// staging-copy plans, EFB copy paths, GX variant choice, the clear shader and frame rates.
#include <gtest/gtest.h>

#include "console/gfx/caches.h"
#include "console/gfx/encode.h"
#include "console/gfx/frame_packet.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/pipelines.h"
#include "console/gfx/recorder.h"
#include "console/gfx/present.h"
#include "console/gfx/runtime.h"
#include "console/gfx/slot_pool.h"
#include "console/gfx/type_registry.h"
#include "console/gpu/viewport.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

using namespace vantor;
using namespace vantor::gfx;

// The pool gives the lowest free index first, so five acquires return 0 to 4 in order and a sixth
// reports failure through the second value of the pair. A released index is the next one handed
// out when no lower one is free.
TEST(SlotPool, HandsOutLowestFreeSlotAndIgnoresUnknownIndices) {
    SlotPool pool(5);
    for (uint32_t i = 0; i < 5; ++i) {
        auto [index, found] = pool.try_acquire();
        EXPECT_TRUE(found);
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(pool.try_acquire().second);
    pool.release(2);
    EXPECT_EQ(pool.try_acquire(), std::make_pair(2u, true));
    // Index 2 is taken again by now, so all five slots are in use. The free count staying at 0
    // shows that releasing 7, which lies outside the pool, adds no slot.
    pool.release(7);
    EXPECT_EQ(pool.free_count(), 0u);
    pool.release_all();
    EXPECT_EQ(pool.free_count(), 5u);
}

// The offset is rounded up to the alignment before the bytes are written, and the range returned
// holds the aligned offset with the unpadded length. Two pushes of 20 bytes at alignment 256 give
// offsets 0 and 256.
TEST(ByteBuffer, AlignsPushesAndKeepsWindowsInsideTheirMemory) {
    ByteBuffer owning;
    Range r;
    const uint8_t bytes[20] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(owning.append_aligned(bytes, 20, 256, r));
    EXPECT_EQ(r, (Range{0, 20}));
    ASSERT_TRUE(owning.append_aligned(bytes, 20, 256, r));
    EXPECT_EQ(r, (Range{256, 20}));

    ByteBuffer six;
    six.append(bytes, 6);
    // An empty push still pads: 6 bytes rounded up to a multiple of 4 make 8, so the range is
    // empty at offset 8 and the buffer itself grows to 8.
    ASSERT_TRUE(six.append_aligned(nullptr, 0, 4, r));
    EXPECT_EQ(r, (Range{8, 0}));
    EXPECT_EQ(six.size(), 8u);

    // A window fills to exactly its capacity, and one byte more is refused without a write.
    std::vector<uint8_t> memory(64 + 1, 0xEE);
    // The window covers 64 of the 65 bytes. The last one is a guard, and it must still read 0xEE
    // after the refused writes. An alignment of 0 in the push below means no padding.
    ByteBuffer window(memory.data(), 64);
    std::vector<uint8_t> payload(60, 7);
    ASSERT_TRUE(window.append_aligned(payload.data(), 60, 0, r));
    // With 60 bytes used, the next 4-aligned offset is 60: 60 + 4 = 64 just fits, while 60 + 5 =
    // 65 does not.
    EXPECT_TRUE(window.fits(4, 4));
    EXPECT_FALSE(window.fits(5, 4));
    ASSERT_TRUE(window.append_aligned(payload.data(), 4, 4, r));
    EXPECT_EQ(r, (Range{60, 4}));
    EXPECT_FALSE(window.append_aligned(payload.data(), 1, 0, r));
    EXPECT_FALSE(window.extend(1));
    EXPECT_EQ(window.size(), 64u);
    EXPECT_EQ(memory[64], 0xEE);
    EXPECT_EQ(window.append(payload.data(), 1), nullptr);
}

// Layouts that differ only in target size must share a hash, while a change of kind, sample count
// or number of targets must give another one. The hash is a stored field, so a copy carries the
// old value until compute_hash runs again; without that call every comparison below would see
// equal hashes.
TEST(RenderTargetLayout, HashCoversFormatsKindsAndSamplesButNotSizes) {
    RenderTargetLayout a;
    a.color_count = 1;
    a.colors[0] = {0, WGPUTextureFormat_RGBA8Unorm, 640, 480};
    a.depth_format = WGPUTextureFormat_Depth32Float;
    a.compute_hash();
    RenderTargetLayout sized = a;
    sized.colors[0].width = 1920;
    sized.compute_hash();
    EXPECT_EQ(a.hash, sized.hash);
    RenderTargetLayout samples = a;
    samples.sample_count = 4;
    samples.compute_hash();
    EXPECT_NE(a.hash, samples.hash);
    RenderTargetLayout kind = a;
    kind.colors[0].kind = 1;
    kind.compute_hash();
    EXPECT_NE(a.hash, kind.hash);
    RenderTargetLayout normals = a;
    normals.colors[1] = {1, WGPUTextureFormat_RGB10A2Unorm, 640, 480};
    normals.color_count = 2;
    normals.compute_hash();
    EXPECT_NE(a.hash, normals.hash);
    EXPECT_NE(a.hash, 0u);
}

// One row of inputs and expected results: the window's pixel size, its display scale, the
// resolution multiple, whether 4:3 is kept, then the logical size and the render size.
struct LayoutCase {
    uint32_t pw, ph;
    float scale;
    float resolution;
    bool keep;
    uint32_t lw, lh, rw, rh;
};

// Logical sizes are pixels divided by the scale: 1920 / 1.5 = 1280. Keeping the aspect shrinks the
// longer side, so 1920x1080 renders at 1080 * 4 / 3 = 1440 wide. A multiple of 2 makes 480 into
// 960 lines, and 960 * 1920 / 1080 rounds to 1707. A window narrower than 4:3 holds the width
// instead: 640 * 2 = 1280, and 1280 * 1024 / 1280 = 1024 lines.
TEST(OutputLayout, ComputesLogicalAndRenderSizes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LayoutCase cases[] = {
        {1280, 960, 1, 0, false, 1280, 960, 1280, 960},   {1920, 1080, 1, 0, true, 1920, 1080, 1440, 1080},
        {1280, 1024, 1, 0, true, 1280, 1024, 1280, 960},  {1920, 1080, 1, 2, false, 1920, 1080, 1707, 960},
        {1920, 1080, 1, 2, true, 1920, 1080, 1280, 960},  {1280, 1024, 1, 2, false, 1280, 1024, 1280, 1024},
        {2560, 1440, 2, 0, false, 1280, 720, 2560, 1440}, {1920, 1080, 1.5f, 0, false, 1280, 720, 1920, 1080},
        {0, 0, 1, 0, false, 640, 480, 640, 480},          {800, 600, 0, 0, false, 800, 600, 800, 600},
        {800, 600, nan, -1, false, 800, 600, 800, 600},
    };
    for (const LayoutCase& c : cases) {
        // Only the pixel size and the scale are filled in; the other four fields start at zero and
        // come out computed. A zero pixel size falls back to 640x480, a scale of 0 or NaN counts
        // as 1, and a resolution multiple of -1 gives the same result as 0.
        VantorWindowSize m{0, 0, 0, 0, c.pw, c.ph, c.scale};
        VantorWindowSize out = compute_output_layout(m, 640, 480, c.resolution, c.keep);
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " scale " << c.scale << " r " << c.resolution);
        EXPECT_EQ(out.width, c.lw);
        EXPECT_EQ(out.height, c.lh);
        EXPECT_EQ(out.fbWidth, c.rw);
        EXPECT_EQ(out.fbHeight, c.rh);
        EXPECT_EQ(out.nativeFbWidth, c.pw); // pixel sizes are left as given
        EXPECT_GT(out.scale, 0.0f);
        EXPECT_TRUE(std::isfinite(out.scale));
    }
}

// With a widest picture of 1.8 (width / height), a window up to that aspect renders at its own
// size; a wider one renders 1.8 times its height wide, which the present fits between side bars;
// a resolution scale renders at its multiple of the video mode's height. 0 sets no limit.
TEST(OutputLayout, AWindowWiderThanTheWidestPictureRendersAtThatAspect) {
    struct Case {
        uint32_t pw, ph;
        float resolution, widest;
        uint32_t rw, rh;
        float shown, bar; // the picture's width in the window and each bar's
    };
    // For 2560x1080 the limit gives 1080 * 1.8 = 1944 and leaves bars of (2560 - 1944) / 2 = 308.
    // With a multiple of 2 the picture is 960 lines high and 960 * 1.8 = 1728 wide, and the
    // present scales it by 1080 / 960 back to 1944. A negative limit acts like 0, and a window
    // taller than it is wide is not touched.
    const Case cases[] = {
        {640, 480, 0, 1.8f, 640, 480, 640, 0},        {1280, 720, 0, 1.8f, 1280, 720, 1280, 0},
        {2560, 1080, 0, 1.8f, 1944, 1080, 1944, 308}, {3440, 1440, 0, 1.8f, 2592, 1440, 2592, 424},
        {2560, 1080, 2, 1.8f, 1728, 960, 1944, 308},  {2560, 1080, 0, 0, 2560, 1080, 2560, 0},
        {2560, 1080, 0, -1.0f, 2560, 1080, 2560, 0},  {1080, 2560, 0, 1.8f, 1080, 2560, 1080, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " r " << c.resolution << " widest " << c.widest);
        const VantorWindowSize out =
            compute_output_layout(VantorWindowSize{0, 0, 0, 0, c.pw, c.ph, 1}, 640, 480, c.resolution, false, c.widest);
        EXPECT_EQ(out.width, c.pw) << "the window keeps its size";
        EXPECT_EQ(out.fbWidth, c.rw);
        EXPECT_EQ(out.fbHeight, c.rh);
        // The present's own fitting is run on the computed size, so the two calculations must
        // agree: the picture fills the window's height and sits centred between equal bars.
        const gpu::Viewport shown = gpu::fit_viewport(c.pw, c.ph, out.fbWidth, out.fbHeight);
        EXPECT_EQ(shown.width, c.shown);
        EXPECT_EQ(shown.x, c.bar);
        EXPECT_EQ(shown.height, float(c.ph));
    }
    // Set on the layout, the limit reaches the window's render size.
    reset_output_layout(VantorSurfaceConfig{VANTOR_SURFACE_NONE, 3440, 1440, 1, {nullptr, nullptr}});
    EXPECT_EQ(current_layout_metrics().fbWidth, 3440u);
    // The setter returns whether the stored limit changed, so the same value a second time gives
    // false. The current metrics follow at once, without another reset: 1440 * 1.8 = 2592.
    EXPECT_TRUE(set_widest_aspect(1.8f));
    EXPECT_FALSE(set_widest_aspect(1.8f));
    EXPECT_EQ(current_layout_metrics().fbWidth, 2592u);
    EXPECT_EQ(compute_layout_for_window(VantorWindowSize{0, 0, 0, 0, 2560, 1080, 1}).fbWidth, 1944u);
    EXPECT_TRUE(set_widest_aspect(0));
    EXPECT_EQ(current_layout_metrics().fbWidth, 3440u);
    // The layout is shared by the whole process, so it goes back to its defaults here; otherwise
    // the 3440x1440 window would carry over into later tests.
    reset_output_layout(VantorSurfaceConfig{VANTOR_SURFACE_NONE, 0, 0, 0, {nullptr, nullptr}});
}

// Logical sizes are the pixels divided by the scale and rounded, a zero width stays zero, and a
// negative scale is replaced by 1.
TEST(OutputLayout, MetricsFromPixelsAndSettings) {
    VantorWindowSize m = metrics_from_pixels(1920, 1080, 1.5f);
    EXPECT_EQ(m.width, 1280u);
    EXPECT_EQ(m.height, 720u);
    EXPECT_EQ(metrics_from_pixels(0, 7, 2).width, 0u);
    EXPECT_EQ(metrics_from_pixels(3, 3, 2).width, 2u); // 1.5 rounds away from zero
    EXPECT_EQ(metrics_from_pixels(10, 10, -1).scale, 1.0f);

    // The setters report a change of the stored value, so the start value is fixed first and its
    // own result is left unchecked, as it depends on earlier tests. The bad values all count as 0
    // and change nothing from 0; after 2 has been stored, -1 does change it.
    set_resolution_scale(0);
    for (float bad : {-1.0f, 0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(set_resolution_scale(bad));
    EXPECT_TRUE(set_resolution_scale(2));
    EXPECT_TRUE(set_resolution_scale(-1));
    set_aspect_flag(false);
    EXPECT_FALSE(set_aspect_flag(false));
    EXPECT_TRUE(set_aspect_flag(true));
    EXPECT_TRUE(set_aspect_flag(false));
    release_render_targets();
    // Once the render targets are released the layout is empty: no size and no primary target. The
    // present mode is still 1 rather than 0.
    OutputLayout none = get_output_layout();
    EXPECT_EQ(none.metrics.width, 0u);
    EXPECT_FALSE(none.primary.state);
    EXPECT_EQ(none.primary.present_mode, 1u);
}

// Each side is clamped on its own, so 20000x10000 under a limit of 8192 becomes 8192x8192 and the
// aspect is not kept. The limit also applies to a window passed in directly, and 0 lifts it again.
TEST(OutputLayout, RenderSizeIsClampedToTheTextureLimit) {
    reset_output_layout(VantorSurfaceConfig{VANTOR_SURFACE_NONE, 20000, 10000, 1, {nullptr, nullptr}});
    set_max_texture_dimension(8192);
    VantorWindowSize m = current_layout_metrics();
    EXPECT_EQ(m.fbWidth, 8192u);
    EXPECT_EQ(m.fbHeight, 8192u);
    EXPECT_EQ(compute_layout_for_window(VantorWindowSize{0, 0, 0, 0, 9000, 100, 1}).fbWidth, 8192u);
    set_max_texture_dimension(0);
    EXPECT_EQ(current_layout_metrics().fbWidth, 20000u);
    reset_output_layout(VantorSurfaceConfig{VANTOR_SURFACE_NONE, 0, 0, 0, {nullptr, nullptr}});
    // Resetting with a zero size and scale fills in 640x480 at scale 1, and here the native size
    // is filled in too. compute_output_layout, by contrast, leaves a native size of zero as given.
    VantorWindowSize none = current_layout_metrics();
    EXPECT_EQ(none.fbWidth, 640u);
    EXPECT_EQ(none.nativeFbHeight, 480u);
    EXPECT_EQ(none.scale, 1.0f);
}

// With vsync the choice is mode 2, then 1. Without it the order is 4, 3, 1, and the last argument
// puts 3 ahead of 4. Mode 1 is what remains when the surface offers nothing else.
TEST(Present, ChoosesPresentModeAndClampsScissorEdges) {
    using present::choose_present_mode;
    const std::vector<uint32_t> all{1, 2, 3, 4}, fifo{1}, immediate{1, 3};
    EXPECT_EQ(choose_present_mode(all, true, false), 2u);
    EXPECT_EQ(choose_present_mode(fifo, true, false), 1u);
    EXPECT_EQ(choose_present_mode(all, false, false), 4u);
    EXPECT_EQ(choose_present_mode(all, false, true), 3u);
    EXPECT_EQ(choose_present_mode(immediate, false, false), 3u);
    EXPECT_EQ(choose_present_mode(fifo, false, false), 1u);
    // Scissor edges arrive as doubles and must be limited before they become unsigned: -11 gives 0
    // and 90 gives the extent of 64. NaN needs a rule of its own, since converting it to an
    // integer is undefined in C++; it becomes 0.
    EXPECT_EQ(present::clamp_to_extent(std::floor(-10.5), 64), 0u);
    EXPECT_EQ(present::clamp_to_extent(std::ceil(-10.5 + 100), 64), 64u);
    EXPECT_EQ(present::clamp_to_extent(std::nan(""), 64), 0u);
    EXPECT_EQ(present::clamp_to_extent(12, 64), 12u);
    // Ids with no target behind them, 0 included, answer Failed and give a snapshot without state,
    // so a caller may ask with an id whose target is gone.
    EXPECT_EQ(present::target_status(0), present::PresentStatus::Failed);
    EXPECT_EQ(present::target_status(12345), present::PresentStatus::Failed);
    EXPECT_FALSE(present::snapshot_target(12345, true).state);
}

// A scissor is cut to the target because WebGPU rejects one that reaches outside it: x 600 with
// width 200 in 640 leaves 40. One that starts past the edge moves to the edge with width 0 rather
// than wrapping below zero.
TEST(Replay, ClampsScissorsAndReversesDepth) {
    EXPECT_EQ(clamp_scissor({600, 10, 200, 100}, 640, 480), (Scissor{600, 10, 40, 100}));
    EXPECT_EQ(clamp_scissor({700, 10, 200, 100}, 640, 480), (Scissor{640, 10, 0, 100}));
    EXPECT_EQ(clamp_scissor({0, 470, 10, 100}, 640, 480), (Scissor{0, 470, 10, 10}));
    EXPECT_EQ(reversed_depth_range(0, 1), std::make_pair(0.0f, 1.0f));
    // Reversing maps a range to 1 - far and 1 - near, so 0.25 to 0.5 becomes 0.5 to 0.75 and the
    // smaller value still comes first. The full range maps to itself.
    EXPECT_EQ(reversed_depth_range(0.25f, 0.5f), std::make_pair(0.5f, 0.75f));
    Viewport nan{0, 0, std::nanf(""), 1, 0, 1};
    // Viewports compare by float value, so one that holds a NaN is unequal even to itself.
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(detail::command_type_name(1), "SetScissor");
    EXPECT_EQ(detail::command_type_name(5), "");
}

// WebGPU copies between buffers need offsets and sizes that are multiples of 4, while the staged
// sizes can be any number of bytes. The start is therefore rounded down and the end rounded up,
// and the progress object remembers how far each buffer has been copied between calls.
TEST(StagingCopies, CopyOnlyNewBytesOnFourByteBoundaries) {
    detail::Operation op;
    detail::CopyProgress progress;
    op.staged[0] = 6;
    op.staged[1] = 256;
    auto first = plan_staging_copies(op, progress);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (StagingCopy{0, 0, 8}));
    EXPECT_EQ(first[1], (StagingCopy{1, 0, 256}));
    EXPECT_TRUE(plan_staging_copies(op, progress).empty()); // same sizes again: nothing
    op.staged[0] = 13;
    auto second = plan_staging_copies(op, progress);
    ASSERT_EQ(second.size(), 1u);
    // Bytes 6 to 13 are new: the start goes down to 4 and the end up to 16, which makes 12 bytes.
    // Bytes 4 and 5 are copied a second time, with the same content.
    EXPECT_EQ(second[0], (StagingCopy{0, 4, 12}));
    // Progress keeps the true 13, not the rounded 16. The next copy then starts at 12, so bytes
    // staged later at 13 to 15 are not missed.
    EXPECT_EQ(progress.copied[0], 13u);
}

namespace {
// Builds a pass with a single colour target and leaves the other fields at their defaults; the
// callers add the copy's destination, source and formats.
detail::RenderPass efb_pass(uint32_t w, uint32_t h, uint32_t format) {
    detail::RenderPass pass;
    pass.color[0].width = w;
    pass.color[0].height = h;
    pass.color[0].format = format;
    pass.color_count = 1;
    return pass;
}

// A 100 x 100 EFB pass copying into a 64 x 32 RGBA8 destination.
detail::RenderPass copy_pass() {
    auto dst = std::make_shared<TextureRef>();
    dst->width = 64;
    dst->height = 32;
    dst->format = WGPUTextureFormat_RGBA8Unorm;
    detail::RenderPass pass = efb_pass(100, 100, WGPUTextureFormat_RGBA8Unorm);
    pass.efb_copy.destination = dst;
    return pass;
}
} // namespace

// A requested conversion comes first. Otherwise a source rectangle of the destination's size is
// copied directly, and a difference in size or a source without alpha needs a blit. The size is
// compared before clamping: 64x32 at (50, 80) is cut to 50x20 and is still a direct copy.
TEST(EfbCopyPlan, ChoosesConversionBlitOrClampedDirectCopy) {
    detail::RenderPass pass = copy_pass();
    pass.efb_copy.source = {50, 80, 64, 32};
    EXPECT_EQ(plan_efb_copy(pass, true).path, EfbCopyPath::Convert);
    EfbCopyPlan direct = plan_efb_copy(pass, false);
    EXPECT_EQ(direct.path, EfbCopyPath::Direct);
    EXPECT_EQ(direct.x, 50u);
    EXPECT_EQ(direct.width, 50u); // clamped to the pass
    EXPECT_EQ(direct.height, 20u);
    // The part left of and above the pass is cut off: 64 - 10 = 54 columns and 32 - 5 = 27 rows
    // remain, starting at 0.
    pass.efb_copy.source = {-10, -5, 64, 32};
    EfbCopyPlan negative = plan_efb_copy(pass, false);
    EXPECT_EQ(negative.x, 0u);
    EXPECT_EQ(negative.width, 54u);
    EXPECT_EQ(negative.height, 27u);
    pass.efb_copy.source = {200, 200, 64, 32};
    EXPECT_EQ(plan_efb_copy(pass, false).width, 0u); // nothing left: no copy is recorded
    pass.efb_copy.source = {0, 0, 64, 32};
    pass.efb_copy.pixel_format = 0; // no alpha channel
    EXPECT_EQ(plan_efb_copy(pass, false).path, EfbCopyPath::Blit);
    pass.efb_copy.pixel_format = 1;
    pass.efb_copy.source = {0, 0, 32, 32};
    EfbCopyPlan resized = plan_efb_copy(pass, false);
    EXPECT_EQ(resized.path, EfbCopyPath::Blit);
    EXPECT_TRUE(resized.size_differs);
    EXPECT_TRUE(is_depth_copy_format(0x16));
    EXPECT_FALSE(is_depth_copy_format(6));
}

// A source rectangle starting left of or above the pass is cut to the pass; the texels that
// remain land where they belong in the destination, past the cut-off columns and rows.
TEST(EfbCopyPlan, NegativeOriginWritesAtTheImpliedDestinationOffset) {
    detail::RenderPass pass = copy_pass();
    const TextureRef& dst = *pass.efb_copy.destination;
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t src_x, src_y, dst_x, dst_y, width, height;
    };
    // Cutting 10 columns moves the destination to x 10, and 10 + 54 = 64 still ends at its right
    // edge. At -70 the offset would be 70, past the 64 wide destination, so it is held at 64 and
    // the width is 0.
    const Case cases[] = {
        {"negative x", -10, 4, 0, 4, 10, 0, 54, 32},
        {"negative y", 6, -5, 6, 0, 0, 5, 64, 27},
        {"both", -10, -5, 0, 0, 10, 5, 54, 27},
        {"left of the pass by more than the rectangle", -70, 0, 0, 0, 64, 0, 0, 32},
        {"inside the pass", 20, 30, 20, 30, 0, 0, 64, 32},
    };
    for (const Case& c : cases) {
        pass.efb_copy.source = {c.x, c.y, 64, 32};
        EfbCopyPlan plan = plan_efb_copy(pass, false);
        ASSERT_EQ(plan.path, EfbCopyPath::Direct) << c.name;
        EXPECT_EQ(plan.x, c.src_x) << c.name;
        EXPECT_EQ(plan.y, c.src_y) << c.name;
        EXPECT_EQ(plan.dst_x, c.dst_x) << c.name;
        EXPECT_EQ(plan.dst_y, c.dst_y) << c.name;
        EXPECT_EQ(plan.width, c.width) << c.name;
        EXPECT_EQ(plan.height, c.height) << c.name;
        EXPECT_LE(plan.dst_x + plan.width, dst.width) << c.name;
        EXPECT_LE(plan.dst_y + plan.height, dst.height) << c.name;
    }
}

// A depth copy can only go through a conversion, whatever the sample count of the pass. If no
// conversion is available the plan is None and the destination keeps its content.
TEST(EfbCopyPlan, DepthCopiesConvertFromAnyEfbOrLeaveTheDestination) {
    auto dst = std::make_shared<TextureRef>();
    dst->width = dst->height = 64;
    dst->format = WGPUTextureFormat_RGBA8Unorm;
    detail::RenderPass pass = efb_pass(64, 64, WGPUTextureFormat_RGBA8Unorm);
    pass.efb_copy.destination = dst;
    pass.efb_copy.source = {0, 0, 64, 64};
    pass.efb_copy.format = 0x16;
    for (uint32_t samples : {1u, 4u}) {
        pass.sample_count = samples;
        EfbCopyPlan plan = plan_efb_copy(pass, true); // never fatal, multisampled or not
        EXPECT_EQ(plan.path, EfbCopyPath::Convert);
        EXPECT_TRUE(plan.depth);
        // Without a depth conversion nothing reads the depth texture as colour.
        EXPECT_EQ(plan_efb_copy(pass, false).path, EfbCopyPath::None);
    }
}

// Blending needs the fragment's own alpha while a different, fixed alpha is to be stored. Mode 2
// does both in one draw; without it the draw is split in two.
TEST(GxVariants, ChoosesMainPrepassOrDualSource) {
    gx::BlendInputs blend{1, 4, 5, 0x80, true, true, true};
    GxVariantPlan split = plan_gx_variants(blend, 2, true);
    // The two halves share no channel: the prepass writes alpha alone in mode 1, and the main draw
    // blends colour in mode 0 with alpha writes off. If main also wrote alpha, it would overwrite
    // the fixed value.
    EXPECT_TRUE(split.split);
    EXPECT_EQ(split.prepass.mode, 1);
    EXPECT_EQ(split.prepass.alpha_write, 1);
    EXPECT_EQ(split.prepass.color_write, 0);
    EXPECT_EQ(split.main.alpha_write, 0);
    EXPECT_EQ(split.main.mode, 0);
    GxVariantPlan dual = plan_gx_variants(blend, 1, true);
    EXPECT_FALSE(dual.split);
    EXPECT_EQ(dual.main.mode, 2);
    EXPECT_TRUE(plan_gx_variants(blend, 1, false).split);
    // Both 0xFFFFFFFF and 0 mean that no fixed alpha applies, so the plain mode 0 is enough.
    for (uint32_t off : {0xFFFFFFFFu, 0u}) {
        gx::BlendInputs b = blend;
        b.dst_alpha = off;
        EXPECT_EQ(plan_gx_variants(b, 1, true).main.mode, 0);
    }
    // With colour writes off there is no colour blend to feed, so one draw in mode 1 can write the
    // fixed alpha. Factors of one and zero come to the same: the result is the source colour,
    // whatever its alpha.
    gx::BlendInputs no_color = blend;
    no_color.color_update = false;
    EXPECT_EQ(plan_gx_variants(no_color, 1, true).main.mode, 1);
    gx::BlendInputs one_zero = blend;
    one_zero.src_factor = 1;
    one_zero.dst_factor = 0;
    EXPECT_EQ(plan_gx_variants(one_zero, 1, true).main.mode, 1);
}

// The fragment shader declares outputs only for what is cleared. Clearing nothing leaves an empty
// function without outputs, and clearing depth also zeroes the normal target while the colour
// target gets no output.
TEST(ClearPipeline, ShaderTextAndWriteMasks) {
    RenderTargetLayout layout;
    layout.color_count = 2;
    layout.colors[0] = {0, WGPUTextureFormat_RGBA8Unorm, 4, 4};
    layout.colors[1] = {1, WGPUTextureFormat_RGB10A2Unorm, 4, 4};
    clear::PipelineConfig none;
    std::string empty = clear_shader_source(none, layout);
    EXPECT_NE(empty.find("\n@fragment\nfn fs_main() {\n}\n"), std::string::npos);
    clear::PipelineConfig depth;
    depth.depth = 1;
    std::string normals = clear_shader_source(depth, layout);
    EXPECT_NE(normals.find("    @location(1) normal1: vec4f,\n"), std::string::npos);
    EXPECT_NE(normals.find("    out.normal1 = vec4f(0.0);\n"), std::string::npos);
    EXPECT_EQ(normals.find("color: vec4f"), std::string::npos);
    EXPECT_EQ(write_mask(false, false), WGPUColorWriteMask_None);
    EXPECT_EQ(write_mask(true, false), WGPUColorWriteMask_Red | WGPUColorWriteMask_Green | WGPUColorWriteMask_Blue);
    EXPECT_EQ(write_mask(true, true), WGPUColorWriteMask_All);
    EXPECT_EQ(write_mask(false, true), WGPUColorWriteMask_Alpha);
}

TEST(BindGroupCache, PruneAgesAndKeys) {
    // A group expires when more than 32 have passed since its last use: 64 - 31 = 33 is too old,
    // 64 - 32 = 32 is kept. In the third case the sum wraps to 984, and 16 - 984 as a 32-bit
    // unsigned value is 4294966328.
    EXPECT_TRUE(bind_group_expired(64, 31));
    EXPECT_FALSE(bind_group_expired(64, 32));
    EXPECT_TRUE(bind_group_expired(16, 0xFFFFFFF0u + 1000)); // wrapped counter: huge difference
    WGPUBindGroupEntry entries[2]{};
    entries[0].binding = 0;
    entries[1].binding = 1;
    // The handles are made-up addresses with no object behind them, so computing a key must use
    // the pointer value and never follow it.
    entries[1].textureView = reinterpret_cast<WGPUTextureView>(0x1000);
    WGPUBindGroupDescriptor a{};
    a.layout = reinterpret_cast<WGPUBindGroupLayout>(0x2000);
    a.entryCount = 2;
    a.entries = entries;
    a.label = WGPUStringView{"one", 3};
    WGPUBindGroupDescriptor b = a;
    b.label = WGPUStringView{"two", 3};
    // The two descriptors differ only in their label, which stays out of the key; otherwise equal
    // groups under different names would each take a cache entry.
    EXPECT_EQ(bind_group_key(a), bind_group_key(b));
    // A second array is needed because b still points at a's entries: changing those in place
    // would alter both descriptors and keep the keys equal.
    WGPUBindGroupEntry other[2]{};
    other[0] = entries[0];
    other[1] = entries[1];
    other[1].textureView = reinterpret_cast<WGPUTextureView>(0x1008);
    b.entries = other;
    EXPECT_NE(bind_group_key(a), bind_group_key(b));
    WGPUSamplerDescriptor s1{};
    s1.label = WGPUStringView{"x", 1};
    s1.maxAnisotropy = 1;
    WGPUSamplerDescriptor s2 = s1;
    s2.label = WGPUStringView{"y", 1};
    EXPECT_EQ(sampler_key(s1), sampler_key(s2));
    s2.maxAnisotropy = 4;
    EXPECT_NE(sampler_key(s1), sampler_key(s2));
}

// The rate is the number of intervals divided by the time between the oldest and newest present
// kept, not the time up to now. Presents at 1.0, 1.1 and 1.2 s give 2 / 0.2 = 10, and a single
// present has no interval and gives 0.
TEST(FrameRate, CountsPresentsOfTheLastSecond) {
    reset_present_history();
    EXPECT_EQ(frame_rate_at(0), 0.0f);
    record_present_at(1'000'000'000);
    EXPECT_EQ(frame_rate_at(1'000'000'000), 0.0f);
    record_present_at(1'100'000'000);
    record_present_at(1'200'000'000);
    EXPECT_FLOAT_EQ(frame_rate_at(1'200'000'000), 10.0f);
    // Exactly one second old stays; a nanosecond more is dropped.
    EXPECT_FLOAT_EQ(frame_rate_at(2'000'000'000), 10.0f);
    // The present at 1.0 s is dropped, and the remaining two still give 1 / 0.1 = 10. At
    // 2.100000001 s the one at 1.1 s goes as well, and with one left the rate is 0.
    EXPECT_FLOAT_EQ(frame_rate_at(2'000'000'001), 10.0f);
    EXPECT_FLOAT_EQ(frame_rate_at(2'100'000'001), 0.0f);
    reset_present_history();
}

namespace {
// The registries refuse an entry without a function, so these empty ones serve as valid pointers.
void noop_draw(const DrawContext&, WGPURenderPassEncoder, const void*, uint64_t, void*) {}
void noop_encode(const EncoderTaskContext&, WGPUCommandEncoder, const void*, uint64_t, void*) {}
} // namespace

// An id holds the slot's generation in its upper 32 bits and the index in the lower 32.
// Generations start at 1, so no valid id is 0 and 0 can mean failure. Reusing a slot raises its
// generation, which keeps an old id from finding the new type.
TEST(TypeRegistry, IdsCarryGenerationAndReuseTheLastFreedSlot) {
    clear_type_registries();
    DrawTypeId a = register_draw_type({"a", &noop_draw, nullptr});
    DrawTypeId b = register_draw_type({nullptr, &noop_draw, nullptr}); // null name is fine
    EXPECT_EQ(a, uint64_t(1) << 32);
    EXPECT_EQ(b, (uint64_t(1) << 32) | 1);
    EXPECT_EQ(register_draw_type({"null", nullptr, nullptr}), 0u);
    unregister_draw_type(a);
    EXPECT_FALSE(find_draw_type(a).found);
    unregister_draw_type(b);
    DrawTypeId reused = register_draw_type({"c", &noop_draw, nullptr});
    EXPECT_EQ(reused, (uint64_t(2) << 32) | 1); // the most recently freed index first
    // Index 0 was freed first and so comes back last, in generation 2: (2 << 32) | 0 equals 1 <<
    // 33.
    EXPECT_EQ(register_draw_type({"d", &noop_draw, nullptr}), uint64_t(1) << 33);
    EXPECT_FALSE(find_draw_type(0).found);
    EXPECT_FALSE(find_draw_type((uint64_t(1) << 32) | 9).found);
    EXPECT_FALSE(find_draw_type((uint64_t(7) << 32) | 1).found);

    EncoderTaskTypeId t = register_encoder_task_type({"t", &noop_encode, nullptr, nullptr});
    EXPECT_EQ(t, uint64_t(1) << 32); // its own table
    EXPECT_TRUE(find_encoder_task_type(t).found);
    EXPECT_EQ(register_encoder_task_type({"n", nullptr, nullptr, nullptr}), 0u);
    clear_type_registries();
    EXPECT_FALSE(find_encoder_task_type(t).found);
    // Clearing also starts the generations again, so the first id afterwards equals the one from
    // before. Ids must not be kept across a clear.
    EXPECT_EQ(register_encoder_task_type({"again", &noop_encode, nullptr, nullptr}), uint64_t(1) << 32);
    clear_type_registries();
}

// Adding or moving a field breaks the build here before it can shift the offsets that other code
// relies on. The size check keeps the record small enough to be stored inline in a draw command.
TEST(GxDrawRecord, FitsTheDrawPayloadWithTheFrontEndsFieldOrder) {
    static_assert(sizeof(GxDraw) == 120);
    static_assert(offsetof(GxDraw, immediates) == 40);
    static_assert(offsetof(GxDraw, dst_alpha) == 116);
    EXPECT_LE(sizeof(GxDraw), kInlinePayload);
}
