// Recording with the render worker stopped: pass sequences, continuations, EFB copies with
// their clears, EFB suspension around offscreen passes, staging limits, encoder tasks and
// custom draws, captures and the fatal recording errors.
#include <gtest/gtest.h>

#include "console/gfx/readback/readback.h"
#include "console/gfx/recorder.h"
#include "console/gfx/recorder_state.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gfx/type_registry.h"
#include "recorder_fixture.h"

#include <cmath>
#include <cstring>

using namespace vantor;
using namespace vantor::gfx;
using detail::CommandType;
using detail::OperationKind;
using orv::test::count_lines;

namespace {

// The tests look at what is recorded, not at what gets encoded, so both callbacks do nothing.
void noop_draw(const DrawContext&, WGPURenderPassEncoder, const void*, uint64_t, void*) {}
void noop_encode(const EncoderTaskContext&, WGPUCommandEncoder, const void*, uint64_t, void*) {}

// Opens a frame on tp_ before each test, with the fakes and the log capture in place, and puts the
// former hooks back afterwards. Pass 0 is therefore already open when a test body starts.
class RecorderTest : public testing::Test {
protected:
    void SetUp() override {
        // With the worker stopped, a closed pass is processed within the call that closes it, and
        // tests can read its progress without waiting.
        render_worker::stop();
        previous_gx_ = gx::set_runtime_hooks(&gx_);
        previous_services_ = set_services(&services_);
        orv::test::log_lines().clear();
        // The sink and level are set before the packet begins, so lines logged while opening the
        // frame are captured too.
        set_log_sink(&orv::test::capture_log);
        set_minimum_log_level(VANTOR_LOG_DEBUG);
        // This comes last because opening the EFB pass reads the clear colour and depth from the
        // installed hooks.
        begin_packet(tp_.packet, 0);
    }
    void TearDown() override {
        // Recording is shut down first, while the fakes and the packet it refers to still exist.
        // The fakes are members, so the global pointers to them must be replaced before the
        // fixture is destroyed.
        shutdown_recording();
        set_log_sink(nullptr);
        gx::set_runtime_hooks(previous_gx_);
        set_services(previous_services_);
    }
    detail::FramePacket& packet() { return tp_.packet; }
    detail::RenderPass& pass(size_t i) { return tp_.packet.passes[i]; }
    // Lists the operations in recording order, so that a test can compare the whole sequence at
    // once.
    std::vector<OperationKind> op_kinds() {
        std::vector<OperationKind> kinds;
        for (auto& op : tp_.packet.operations) kinds.push_back(op.kind);
        return kinds;
    }
    // Pushes a draw that sets nothing but its vertex count. It is enough to give the current pass
    // draws; no pipeline is resolved for it.
    void draw() {
        GxDraw d;
        d.vertex_count = 3;
        push_gx_draw(d);
    }

    orv::test::RecordingGx gx_;
    orv::test::RecordingServices services_;
    // Holds the packet that SetUp opens. Tests that need other capacities close this one and begin
    // a second packet.
    orv::test::TestPacket tp_;
    gx::RuntimeHooks* previous_gx_ = nullptr;
    Services* previous_services_ = nullptr;
};

} // namespace

TEST_F(RecorderTest, FrameWithOnlyFinishClearsEverythingOnce) {
    detail::RenderPass& efb = pass(0);
    EXPECT_EQ(efb.name, "EFB");
    EXPECT_FLOAT_EQ(efb.color[0].clear_color[2], 0.75f);
    EXPECT_FLOAT_EQ(efb.clear_depth, 1.0f); // copy-clear depth 0: far, stored reversed
    finish();
    ASSERT_EQ(packet().passes.size(), 1u);
    EXPECT_TRUE(efb.sealed);
    EXPECT_FALSE(efb.skip);
    EXPECT_TRUE(efb.color[0].clear);
    EXPECT_TRUE(efb.clear_depth_flag);
    // The two commands are the state a new pass starts with; the test itself recorded none.
    ASSERT_EQ(efb.commands.size(), 2u);
    EXPECT_EQ(efb.commands[0].type, CommandType::SetViewport);
    EXPECT_EQ(efb.commands[1].type, CommandType::SetScissor);
    EXPECT_EQ(op_kinds(), std::vector<OperationKind>{OperationKind::Pass});
    // The frame takes one uniform binding although no draw pushed any uniforms.
    EXPECT_EQ(packet().uniforms.size(), kUniformBindingSize);
    // Returns the packet and slot that were given to begin_packet.
    auto [p, slot] = end_recording();
    EXPECT_EQ(p, &packet());
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(gx_.forgets, 1);
    EXPECT_EQ(p->stats.uniform_bytes, kUniformBindingSize);
}

TEST_F(RecorderTest, ViewportAndScissorAreRecordedOnlyWhenChanged) {
    // These equal the values RecordingGx reports, so the pass keeps its two opening commands.
    set_viewport(Viewport{0, 0, 640, 480, 0, 1});
    set_scissor(Scissor{0, 0, 640, 480});
    EXPECT_EQ(pass(0).commands.size(), 2u);
    // NaN compares unequal even to itself, so the second identical call counts as a change too: 2
    // + 2 = 4 commands.
    Viewport nan{0, 0, std::nanf(""), 480, 0, 1};
    set_viewport(nan);
    set_viewport(nan);
    EXPECT_EQ(pass(0).commands.size(), 4u);
    end_current_pass();
    // With no pass open the command is dropped with a log line, but the value is still remembered.
    // The repeat below is therefore no change and logs nothing.
    set_scissor(Scissor{1, 2, 3, 4});
    EXPECT_EQ(count_lines("Dropping command SetScissor"), 1);
    set_scissor(Scissor{1, 2, 3, 4});
    EXPECT_EQ(count_lines("Dropping command SetScissor"), 1); // last_scissor took the value
    EXPECT_EQ(recorder_view().current_pass, kNoPass);
}

TEST_F(RecorderTest, FullEfbCopyWithAllClearsContinuesWithClearingPass) {
    draw();
    auto dst = std::make_shared<TextureRef>();
    // The three flags select colour, alpha and depth clears, followed by the clear colour and the
    // clear depth.
    push_efb_copy(dst, 0, 0, 640, 480, true, true, true, {0.1f, 0.2f, 0.3f, 0.4f}, 0.25f, 6, 1);
    ASSERT_EQ(packet().passes.size(), 2u);
    EXPECT_TRUE(pass(0).sealed);
    EXPECT_EQ(pass(0).efb_copy.destination, dst);
    detail::RenderPass& next = pass(1);
    EXPECT_EQ(next.name, "EFB");
    // The copy covers the whole 640 × 480 EFB and clears everything, so the next pass can clear on
    // load. That saves a clear draw, which is why no clear pipeline was resolved.
    EXPECT_TRUE(next.color[0].clear);
    EXPECT_FLOAT_EQ(next.color[0].clear_color[0], 0.1f);
    EXPECT_TRUE(next.clear_depth_flag);
    EXPECT_FLOAT_EQ(next.clear_depth, 0.25f);
    EXPECT_TRUE(services_.clears.empty());
    // The continuation starts with viewport and scissor again, as render pass state does not carry
    // over from one pass to the next.
    ASSERT_EQ(next.commands.size(), 2u);
    EXPECT_EQ(next.commands[0].type, CommandType::SetViewport);
}

TEST_F(RecorderTest, PartialEfbCopyDrawsAClampedClearFirst) {
    auto dst = std::make_shared<TextureRef>();
    // The rectangle starts 16 pixels left of the EFB, and alpha is left out of the clear.
    push_efb_copy(dst, -16, 8, 100, 50, true, false, true, {1, 0, 0, 1}, 0.5f, 6, 1);
    detail::RenderPass& next = pass(1);
    // Clearing on load would also wipe the pixels outside the rectangle and the alpha channel, so
    // the pass loads its contents and draws the clear instead.
    EXPECT_FALSE(next.color[0].clear);
    EXPECT_FALSE(next.clear_depth_flag);
    ASSERT_EQ(services_.clears.size(), 1u);
    EXPECT_EQ(services_.clears[0].color, 1);
    EXPECT_EQ(services_.clears[0].alpha, 0);
    EXPECT_EQ(services_.clears[0].depth, 1);
    // The clear draw comes ahead of the viewport and scissor commands, before anything else can be
    // drawn in the pass.
    ASSERT_EQ(next.commands.size(), 3u);
    ASSERT_EQ(next.commands[0].type, CommandType::Draw);
    ClearDraw clear;
    // The payload is stored as raw bytes, so it is copied out rather than read through a cast
    // pointer.
    std::memcpy(&clear, next.commands[0].as<detail::DrawCommand>().data, sizeof(clear));
    EXPECT_EQ(clear.x, 0);
    // The right edge is -16 + 100 = 84. With the left edge clamped to 0, 84 pixels of width
    // remain; the vertical range 8 to 58 lies inside and is unchanged.
    EXPECT_EQ(clear.width, 84);
    EXPECT_EQ(clear.y, 8);
    EXPECT_EQ(clear.height, 50);
    // The conversion parameters keep the unclamped rectangle.
    float params[4];
    std::memcpy(params, packet().uniforms.data() + pass(0).efb_copy.params.offset, sizeof(params));
    // The left edge is given as a fraction of the EFB width, -16 / 640 = -0.025. Clamping it here
    // would shift and stretch the copied image.
    EXPECT_FLOAT_EQ(params[0], -16.0f / 640);

    // At x 700 and y 500 the rectangle misses the 640 × 480 pass altogether, so clamping leaves
    // nothing to clear even with all flags set.
    push_efb_copy(dst, 700, 500, 10, 10, true, true, true, {0, 0, 0, 0}, 0, 6, 1);
    EXPECT_EQ(pass(2).commands.size(), 2u); // outside the pass: no clear draw
}

TEST_F(RecorderTest, SuspendedEfbResumesAfterOffscreenPassesWithItsDraws) {
    // Gives the EFB pass a draw that has to survive the suspension.
    draw();
    begin_offscreen(64, 32);
    EXPECT_TRUE(offscreen_active());
    EXPECT_TRUE(recorder_view().efb_suspended);
    ASSERT_EQ(packet().passes.size(), 1u); // the EFB pass left the list; the offscreen one is at 0
    EXPECT_EQ(pass(0).name, "Offscreen");
    EXPECT_FLOAT_EQ(pass(0).clear_depth, 0.0f);
    EXPECT_TRUE(pass(0).color[0].clear);
    EXPECT_EQ(current_pass_info().width, 64u);
    draw();
    begin_offscreen(16, 16); // a second offscreen pass follows directly
    auto dst = std::make_shared<TextureRef>();
    // The copy closes the 16 × 16 pass at index 1 and continues it in a new pass at index 2.
    push_efb_copy(dst, 0, 0, 16, 16, false, false, false, {0, 0, 0, 0}, 0, 6, 1);
    EXPECT_EQ(pass(2).name, "Offscreen");
    end_offscreen();
    // The list holds the 64 × 32 pass, the 16 × 16 pass, its continuation and, put back last, the
    // EFB pass.
    ASSERT_EQ(packet().passes.size(), 4u);
    EXPECT_TRUE(pass(0).skip);  // drew, but nobody reads it
    EXPECT_FALSE(pass(1).skip); // copied
    EXPECT_TRUE(pass(2).skip);  // the continuation after the copy has no results
    detail::RenderPass& efb = pass(3);
    EXPECT_EQ(efb.name, "EFB");
    EXPECT_TRUE(efb.has_draws);
    EXPECT_TRUE(efb.color[0].clear); // clears once, at its single encoding
    EXPECT_FALSE(efb.sealed);
    finish();
    // Skipped passes still get an operation each, so the operation indices keep matching the pass
    // list.
    EXPECT_EQ(op_kinds().size(), 4u);
    EXPECT_EQ(packet().operations.back().index, 3u);
}

TEST_F(RecorderTest, EfbPassWithResultsIsClosedAndReloadedAroundOffscreen) {
    present::TargetId none = 0;
    (void)none;
    // The request takes the colour but not the depth of the current pass, at its full size.
    ResolveRequest request{1, 0, 0};
    ResolveResult result;
    ASSERT_TRUE(resolve_pass(request, result)); // pass 0 gets a colour snapshot
    draw();
    auto dst = std::make_shared<TextureRef>();
    // The copy ends the pass that holds the snapshot and leaves a fresh continuation as the
    // current pass.
    push_efb_copy(dst, 0, 0, 10, 10, false, false, false, {0, 0, 0, 0}, 0, 6, 1);
    size_t before = packet().passes.size();
    begin_offscreen(8, 8);
    // The current pass after the copy has no results: it is suspended, not closed.
    EXPECT_EQ(packet().passes.size(), before);
    end_offscreen();
    EXPECT_EQ(packet().passes.back().name, "EFB");
    EXPECT_EQ(result.width, 640u);
}

TEST_F(RecorderTest, EncoderTasksAndCustomDrawsCheckTheirArguments) {
    DrawTypeId type = register_draw_type({"test", &noop_draw, nullptr});
    // One byte more than the inline payload holds, to test both sides of the limit with one array.
    uint8_t payload[129] = {};
    EXPECT_FALSE(push_custom_draw(type, payload, 129));
    EXPECT_EQ(count_lines("push_custom_draw: payload size 129 exceeds inline payload size 128"), 1);
    EXPECT_TRUE(push_custom_draw(type, payload, 128));
    // Type 0, a null payload with a nonzero size, and an unregistered type are each refused; the
    // unregistered message appears once for the three.
    EXPECT_FALSE(push_custom_draw(0, nullptr, 0));
    EXPECT_FALSE(push_custom_draw(type, nullptr, 4));
    EXPECT_FALSE(push_custom_draw(type + 1, nullptr, 0));
    EXPECT_EQ(count_lines("push_custom_draw: unregistered draw type 0x"), 1);
    // Refused draws are not counted: one of the five calls was accepted.
    EXPECT_EQ(recorder_view().draw_calls, 1u);

    EncoderTaskTypeId task = register_encoder_task_type({"task", &noop_encode, nullptr, nullptr});
    ASSERT_TRUE(push_encoder_task(task, payload, 16));
    // An encoder task works on the command encoder, which cannot be used while a render pass is
    // open. The EFB pass is therefore closed first, the task follows it, and pass 1 continues the
    // EFB.
    EXPECT_EQ(op_kinds(), (std::vector<OperationKind>{OperationKind::Pass, OperationKind::EncoderTask}));
    EXPECT_EQ(pass(1).name, "EFB");
    EXPECT_EQ(pass(1).commands.size(), 2u);
    begin_offscreen(4, 4);
    // The same task and payload were accepted above, so the active offscreen pass is the one
    // reason for the refusal.
    EXPECT_FALSE(push_encoder_task(task, payload, 16));
    EXPECT_EQ(count_lines("push_encoder_task: unsupported while an offscreen pass is active"), 1);
    end_offscreen();
    // The registries outlive the fixture, so the types registered here are removed again.
    clear_type_registries();
}

TEST_F(RecorderTest, StagingOverflowDropsTheDrawAndWarnsOncePerFrame) {
    // The vertex window holds just 64 bytes.
    orv::test::TestPacket small(64);
    // The fixture's frame has to be closed before another packet can begin, and end_recording is
    // fatal while a pass is still open.
    end_current_pass();
    end_recording();
    begin_packet(small.packet, 1);
    std::vector<uint8_t> vertices(48, 1);
    EXPECT_EQ(push_verts(vertices.data(), 48, 4).size, 48u);
    EXPECT_EQ(push_verts(vertices.data(), 17, 4), (Range{0, 0}));   // 48 + 17 > 64
    draw();                                                         // dropped
    EXPECT_EQ(push_verts(vertices.data(), 16, 4), (Range{48, 16})); // exactly to the end still fits
    // This draw is recorded: a failed push costs the draw after it, not the rest of the frame.
    draw();
    // The region is full at 64 bytes, so even a single byte is refused.
    EXPECT_EQ(push_verts(vertices.data(), 1, 0), (Range{0, 0}));
    draw(); // dropped again, no second warning
    size_t draws = 0;
    for (auto& c : small.packet.passes[0].commands) draws += c.type == CommandType::Draw;
    EXPECT_EQ(draws, 1u);
    // The counter includes the two dropped draws, while the pass holds one Draw command.
    EXPECT_EQ(recorder_view().draw_calls, 3u);
    EXPECT_EQ(count_lines("staging region full"), 1);
    // The recording ends here because small is destroyed before TearDown runs.
    finish();
    end_recording();
}

TEST_F(RecorderTest, CommandStreamMisuseOfOffscreenPassesIsRefusedNotFatal) {
    // One zero dimension is enough for a refusal; the EFB pass simply stays current.
    begin_offscreen(0, 16);
    EXPECT_FALSE(offscreen_active());
    EXPECT_EQ(count_lines("begin_offscreen requires nonzero dimensions (0x16)"), 1);
    end_offscreen();
    EXPECT_EQ(count_lines("end_offscreen called without an active offscreen pass"), 1);
    EXPECT_FALSE(create_pass(0, 10));
    EXPECT_EQ(count_lines("create_pass: invalid size 0x10"), 1);
    ASSERT_TRUE(create_pass(32, 32));
    // Unlike begin_offscreen, which lets a second pass follow directly, create_pass refuses while
    // an offscreen pass is active.
    EXPECT_FALSE(create_pass(8, 8));
    draw();
    finish(); // the frame ended inside the offscreen pass: it is closed and the EFB restored
    EXPECT_FALSE(offscreen_active());
    EXPECT_EQ(count_lines("finish called while offscreen rendering is active"), 1);
    EXPECT_EQ(recorder_view().current_pass, kNoPass);
    EXPECT_EQ(packet().passes.back().name, "EFB");
    EXPECT_TRUE(packet().passes.back().sealed);
    end_recording();
}

TEST_F(RecorderTest, TextureUploadsBetweenDrawsAreCountedIntoTheNextOperation) {
    draw();
    uint8_t rows[100 * 2] = {};
    // Each row is 25 texels of 4 bytes, 100 bytes, which is padded to the 256 that WebGPU requires
    // as a multiple for rows in buffer copies.
    push_texture_data(rows, 100, 2, TexelCopyTexture{}, WGPUExtent3D{25, 2, 1});
    EXPECT_EQ(packet().texture_data.size(), 512u); // two rows at a pitch of 256
    draw();
    finish();
    // The upload does not split the pass: both draws and the upload end up in one operation.
    ASSERT_EQ(packet().operations.size(), 1u);
    EXPECT_EQ(packet().operations[0].upload_count, 1u);
    // The operation records how many texture bytes were staged by the time it closed.
    EXPECT_EQ(packet().operations[0].staged[4], 512u);
    EXPECT_EQ(packet().progress.uploads_done, 1u); // the inline job performed it
}

TEST_F(RecorderTest, UploadsAfterAnEncodedOperationAreNotLostToTheFirstOneAgain) {
    // The copy's pass is encoded (inline here) before the second upload exists.
    uint8_t rows[256] = {};
    push_texture_data(rows, 256, 1, TexelCopyTexture{}, WGPUExtent3D{64, 1, 1});
    draw();
    // The copy closes the pass, and with the worker stopped its operation is encoded at once,
    // together with the first upload. A null destination is enough for that.
    push_efb_copy(nullptr, 0, 0, 8, 8, false, false, false, {}, 0, 6, 1);
    ASSERT_EQ(packet().progress.uploads_done, 1u);
    push_texture_data(rows, 256, 1, TexelCopyTexture{}, WGPUExtent3D{64, 1, 1});
    draw();
    finish();
    ASSERT_EQ(packet().texture_uploads.size(), 2u);
    // The count runs on through the packet rather than starting again with each operation, so the
    // second operation continues at upload 1.
    EXPECT_EQ(packet().progress.uploads_done, 2u);
    EXPECT_EQ(packet().progress.last_upload, &packet().texture_uploads[1]) << "the second upload was performed";
    end_recording();
}

TEST_F(RecorderTest, TextureRegionFillsExactlyAndBeyondGoesToOverflow) {
    // The texture window gets the full kTextureSize, so the tests below meet the recorder's own
    // limit and not a smaller test buffer.
    orv::test::TestPacket big(4096, 1 << 20, kTextureSize);
    end_current_pass();
    end_recording();
    begin_packet(big.packet, 1);
    std::vector<uint8_t> rows(kTextureSize);
    // With N rows of 256 bytes in the region, the first upload takes N - 1 and the second takes
    // the last one, ending exactly at the limit.
    push_texture_data(rows.data(), 256, uint32_t(kTextureSize / 256) - 1, TexelCopyTexture{}, WGPUExtent3D{64, 1, 1});
    push_texture_data(rows.data(), 256, 1, TexelCopyTexture{}, WGPUExtent3D{64, 1, 1});
    EXPECT_EQ(big.packet.texture_data.size(), kTextureSize);
    EXPECT_EQ(big.packet.texture_uploads.size(), 2u);
    push_texture_data(rows.data(), 256, 1, TexelCopyTexture{}, WGPUExtent3D{64, 1, 1});
    EXPECT_EQ(big.packet.texture_data.size(), kTextureSize); // not in the region
    finish();
    end_recording();
}

TEST_F(RecorderTest, CaptureMarksThePassConsumedAndQueuesTheReadback) {
    // Without a colour texture there is nothing to read back, so the capture below is refused.
    tp_.packet.passes[0].color_texture.reset();
    EXPECT_FALSE(capture_current_pass(readback::create_handle(), 1, nullptr, nullptr)); // no colour texture
    auto job = std::make_shared<readback::Job>();
    // No draw was pushed, but pass 0 still carries the frame's opening clear.
    EXPECT_TRUE(prepare_capture(job, true));
    // A pass with work is closed and continued; the readback follows it.
    EXPECT_EQ(op_kinds(), (std::vector<OperationKind>{OperationKind::Pass, OperationKind::Readback}));
    // A missing job is refused before anything is queued.
    EXPECT_FALSE(prepare_capture(nullptr, true));
    size_t passes = packet().passes.size();
    EXPECT_TRUE(prepare_capture(std::make_shared<readback::Job>(), true)); // no work: stays open
    EXPECT_EQ(packet().passes.size(), passes);
}

TEST_F(RecorderTest, OffscreenTargetsAreCachedByUseAndPrunedByAge) {
    // The cache outlives single tests, so it is emptied to make the entry counts below exact.
    clear_offscreen_cache();
    acquire_offscreen_targets(64, 64);
    acquire_offscreen_targets(32, 32);
    // The same size as the first request, which finds the existing pair: three requests leave two
    // entries.
    acquire_offscreen_targets(64, 64);
    EXPECT_EQ(offscreen_cache_stats().entries, 2u);
    // 32 frames pass; the 32 × 32 pair is used again at frame 20.
    for (int f = 1; f <= 48; ++f) {
        if (f == 20) acquire_offscreen_targets(32, 32);
        prune_offscreen_cache();
        // The limit is inclusive: after 32 prunes the unused 64 × 64 pair is still there.
        if (f == 32) EXPECT_EQ(offscreen_cache_stats().entries, 2u);
    }
    // At frame 48 the 64 × 64 pair (last used at 0) is older than 32 frames; the other is 28.
    EXPECT_EQ(offscreen_cache_stats().entries, 1u);
    // A pair larger than the budget is handed out but not kept.
    auto huge = acquire_offscreen_targets(4096, 4096);
    EXPECT_EQ(huge[0].size.width, 4096u);
    EXPECT_EQ(offscreen_cache_stats().entries, 1u);
    clear_offscreen_cache();
    EXPECT_EQ(offscreen_cache_stats().entries, 0u);
}

// Every recording error that still ends the process, with its text.
struct FatalCase {
    const char* text;
    void (*run)();
};

TEST_F(RecorderTest, BrokenRecordingOrderIsFatal) {
    // The texts are used as regular expressions, which is why the literal parentheses in one of
    // them are escaped.
    const FatalCase cases[] = {
        {"end_frame called before finish finalized the current render pass", [] { end_recording(); }},
        {"suspend_efb called with an EFB pass already suspended",
         [] {
             begin_offscreen(4, 4);
             // begin_offscreen has already suspended the EFB. Clearing the flag by hand gets past
             // the check for active offscreen rendering, which is the next case, and reaches the
             // one for a suspended pass.
             detail::recorder().offscreen_active = false;
             suspend_efb();
         }},
        {"suspend_efb called while offscreen rendering is active",
         [] {
             begin_offscreen(4, 4);
             suspend_efb();
         }},
        {"restore_efb called without a suspended EFB pass", [] { restore_efb(); }},
        {"finish_current_offscreen called without an active offscreen pass", [] { finish_current_offscreen(); }},
        {"start_offscreen requires nonzero dimensions \\(0x4\\)", [] { start_offscreen(0, 4); }},
        {"begin_offscreen called outside of an active recording frame",
         [] {
             // With its pass ended the recorder has no current pass, which these functions treat
             // as being outside a frame.
             end_current_pass();
             begin_offscreen(4, 4);
         }},
        {"suspend_efb called outside of an active recording frame",
         [] {
             end_current_pass();
             suspend_efb();
         }},
        {"finish_current_offscreen called outside of an active recording frame",
         [] {
             end_current_pass();
             finish_current_offscreen();
         }},
        {"Attempted to append command Draw to sealed render pass 0",
         [] {
             // The pass is marked sealed by hand but stays current, so the append reaches the
             // check for sealed passes instead of finding no pass at all.
             detail::current()->sealed = 1;
             GxDraw d;
             push_gx_draw(d);
         }},
        {"Attempted to append palette conversion to sealed render pass 0",
         [] {
             detail::current()->sealed = 1;
             push_palette_conversion({});
         }},
        {"Attempted to append texture upload to sealed render pass 0",
         [] {
             detail::current()->sealed = 1;
             uint8_t row[4] = {};
             push_texture_data(row, 4, 1, TexelCopyTexture{}, WGPUExtent3D{1, 1, 1});
         }},
        {"Buffer mapping failed: Error lost", [] { on_staging_mapped_status(0, false, 3, "lost"); }},
    };
    set_log_sink(nullptr); // fatal lines go to standard error
    // EXPECT_DEATH runs each case in a child process, so the state it breaks does not reach the
    // next case or TearDown.
    for (const FatalCase& c : cases) {
        // All cases share one assertion line, so the trace tells which of them failed.
        SCOPED_TRACE(c.text);
        EXPECT_DEATH(c.run(), c.text);
    }
}

TEST_F(RecorderTest, SceneNormalAttachmentWithoutTextureIsFatal) {
    // The fixture's frame is closed first, so that begin_packet stops at the attachment and not at
    // an open recording.
    end_current_pass();
    end_recording();
    set_log_sink(nullptr);
    orv::test::TestPacket odd;
    // The layout claims a second colour attachment, for which the packet supplies no texture.
    odd.packet.layout.efb_layout.color_count = 2;
    odd.packet.layout.efb_layout.colors[1].kind = 0;
    EXPECT_DEATH(begin_packet(odd.packet, 1), "Scene render-target attachment 1 has no backing texture");
}
