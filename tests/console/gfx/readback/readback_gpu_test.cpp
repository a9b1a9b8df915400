// Readback's GPU side without a frame: staging sizes, dispatch sizes, the staging pool and its
// cap, row unpacking with the BGRA swap, map completions that fail, and a gather that cannot run.
#include "console/gfx/frame_packet.h"
#include "console/gfx/readback/gpu/readback_gpu.h"
#include "console/gpu/context.h"
#include "support/layer_log.h"
#include "support/wgpu_device.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace vantor::gfx::readback;
namespace rgpu = vantor::gfx::readback::gpu;

namespace {

// One byte over 256 takes the next staging size, 512. A workgroup handles 64 words, and an empty
// job still dispatches one group. WebGPU's default limit is 65535 groups per dimension, so 65536
// groups overflow into a second row.
TEST(ReadbackSizes, StagingSizesAndDispatches) {
    EXPECT_EQ(rgpu::staging_size_for(1), 256u);
    EXPECT_EQ(rgpu::staging_size_for(256), 256u);
    EXPECT_EQ(rgpu::staging_size_for(257), 512u);
    struct Case {
        uint64_t words;
        uint32_t x, y;
    };
    for (Case c : {Case{0, 1, 1}, Case{64, 1, 1}, Case{65, 2, 1}, Case{65535ull * 64 + 1, 65535, 2}}) {
        rgpu::Dispatch d = rgpu::dispatch_size(c.words);
        EXPECT_EQ(d.x, c.x) << c.words;
        EXPECT_EQ(d.y, c.y) << c.words;
    }
}

TEST(ReadbackRows, UnpackCopiesRowsAndSwapsBgra) {
    // A row holds 100 * 4 = 400 bytes of pixels, but rows start 512 bytes apart, as WebGPU wants a
    // multiple of 256 in texture-to-buffer copies. The destination is packed, so the padding must
    // not reach it.
    constexpr uint32_t w = 100, h = 3, pitch = 512;
    std::vector<uint8_t> src(pitch * h);
    std::iota(src.begin(), src.end(), 0);
    for (bool swap : {false, true}) {
        std::vector<uint8_t> dst(w * 4 * h, 0xEE);
        rgpu::unpack_rows(dst.data(), src.data(), w, h, pitch, swap);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < 4; ++c) {
                    // The swap exchanges channels 0 and 2 through 2 - c and leaves 1 and 3 where
                    // they are.
                    uint32_t from = swap && c != 1 && c != 3 ? 2 - c : c;
                    ASSERT_EQ(dst[(y * w + x) * 4 + c], src[y * pitch + x * 4 + from]) << x << "," << y << " " << swap;
                }
    }
    std::vector<uint8_t> tight{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::vector<uint8_t> out(20);
    rgpu::unpack_rows(out.data(), tight.data(), 5, 1, 20, true); // one block of 4 and a scalar tail
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16, 19, 18, 17, 20}));
    rgpu::unpack_rows(out.data(), tight.data(), 0, 1, 20, false); // nothing to do
}

// Runs the pool on a Null backend device, which creates real buffer handles without a GPU.
class StagingPoolTest : public testing::Test {
protected:
    void SetUp() override {
        if (!device_) GTEST_SKIP() << "no Null adapter";
        // The global handle releases its reference on reset and the fixture's device releases its
        // own, so the second owner needs a reference added first.
        wgpuDeviceAddRef(device_.device);
        vantor::gpu::device.reset(device_.device);
        set_async_available(true);
        // Jobs hand back an unused staging buffer through this hook, which keeps the job code
        // independent of the pool.
        set_staging_recycler(&rgpu::recycle_staging_buffer);
    }
    // The pool is emptied while the device is still set, and the hook is cleared so that no later
    // job returns a buffer to it. This also runs when SetUp has skipped.
    void TearDown() override {
        rgpu::shutdown();
        set_async_available(false);
        set_staging_recycler(nullptr);
        vantor::gpu::device.reset();
    }
    orv::test::TestDevice device_{WGPUBackendType_Null};
};

TEST_F(StagingPoolTest, ExactSizesAreReusedAndThePoolIsCapped) {
    auto a = rgpu::acquire_staging_buffer(256);
    auto b = rgpu::acquire_staging_buffer(1024);
    WGPUBuffer raw_b = b.get();
    rgpu::recycle_staging_buffer(std::move(a), 256);
    rgpu::recycle_staging_buffer(std::move(b), 1024);
    EXPECT_EQ(rgpu::pooled_bytes(), 1280u);
    auto c = rgpu::acquire_staging_buffer(512); // no exact match: a new buffer
    EXPECT_TRUE(c);
    EXPECT_EQ(rgpu::pooled_bytes(), 1280u);
    auto d = rgpu::acquire_staging_buffer(1024);
    EXPECT_EQ(d.get(), raw_b);
    EXPECT_EQ(rgpu::pooled_bytes(), 256u);
    rgpu::shutdown();
    EXPECT_EQ(rgpu::pooled_bytes(), 0u);

    // Set again after the shutdown, since buffers are pooled only while readback is available.
    set_async_available(true);
    constexpr uint64_t kMiB = 1 << 20;
    std::vector<vantor::gpu::Handle<WGPUBuffer>> held;
    // All 15 are acquired before any is returned. Acquiring and returning in turn would hand out
    // the same pooled buffer each time, and the pool would never grow past 1 MiB.
    for (int i = 0; i < 15; ++i) held.push_back(rgpu::acquire_staging_buffer(kMiB));
    for (auto& buffer : held) rgpu::recycle_staging_buffer(std::move(buffer), kMiB);
    rgpu::recycle_staging_buffer(rgpu::acquire_staging_buffer(kMiB / 2), kMiB / 2);
    EXPECT_EQ(rgpu::pooled_bytes(), 15 * kMiB + kMiB / 2);
    // The pool counts the size passed in, here 15.5 + 1 = 16.5 MiB. The buffer is acquired at 2
    // MiB because asking for 1 MiB would take one out of the pool and make room for its return.
    rgpu::recycle_staging_buffer(rgpu::acquire_staging_buffer(2 * kMiB), kMiB); // would pass 16 MiB: released
    EXPECT_EQ(rgpu::pooled_bytes(), 15 * kMiB + kMiB / 2);
    // Acquired at a quarter MiB for the same reason: a request for half would remove the pooled
    // half, and the total would not reach the cap.
    auto half = rgpu::acquire_staging_buffer(kMiB / 4);
    rgpu::recycle_staging_buffer(std::move(half), kMiB / 2); // exactly 16 MiB: pooled
    EXPECT_EQ(rgpu::pooled_bytes(), 16 * kMiB);
}

TEST_F(StagingPoolTest, UnavailableReadbackPoolsNothingAndUnstartedJobsReturnTheirBuffer) {
    {
        // The job owns its staging buffer until mapping starts, so its destructor passes the
        // buffer and staging_size to the recycler; the size must therefore be set along with the
        // buffer.
        auto job = make_job(0, 1, JobKind::CopyPack, {}, 16);
        job->staging = rgpu::acquire_staging_buffer(256);
        job->staging_size = 256;
    } // destroyed before its mapping started
    EXPECT_EQ(rgpu::pooled_bytes(), 256u);
    set_async_available(false);
    rgpu::recycle_staging_buffer(rgpu::acquire_staging_buffer(512), 512);
    EXPECT_EQ(rgpu::pooled_bytes(), 256u); // the 512 was released, not pooled
}

TEST_F(StagingPoolTest, FailedMappingIsReportedAndPublishesNothing) {
    orv::test::LayerLog log;
    reset_handles();
    Handle handle = create_handle();
    auto job = make_job(handle, 1, JobKind::EfbGather, {{1, 0, 4}}, 4);
    job->staging_size = 256;
    // The map callback is called directly with a failing status and message. Such a buffer is
    // dropped instead of pooled, and the handle gets no packet.
    rgpu::on_mapped(job, rgpu::acquire_staging_buffer(256), 3, "lost");
    EXPECT_EQ(log.count("capture failed: buffer mapping Error: lost"), 1);
    EXPECT_FALSE(latest_packet(handle));
    EXPECT_EQ(rgpu::pooled_bytes(), 0u); // the buffer is not pooled
    reset_handles();
}

// A gather whose EFB views are missing is reported and records nothing: no staging buffer is
// taken and nothing waits for the submit, so the pack buffer (another job's bytes, or zeros) is
// never published over the handle's last good result.
TEST_F(StagingPoolTest, AGatherWithoutItsEfbViewsRecordsNothingAndKeepsTheLastResult) {
    orv::test::LayerLog log;
    reset_handles();
    rgpu::initialize();
    Handle handle = create_handle();
    // Publishes a good result under sequence 1, so that there is something a wrong delivery could
    // replace.
    auto good = make_job(handle, next_sequence(handle), JobKind::EfbGather, {{1, 0, 4}}, 4);
    const uint8_t kept[4] = {0x11, 0x22, 0x33, 0x44};
    deliver_bytes(*good, kept);
    ASSERT_TRUE(latest_packet(handle));

    auto failed = make_job(handle, next_sequence(handle), JobKind::EfbGather, {{1, 0, 4}}, 4);
    failed->word_count = 1;
    vantor::gfx::detail::FramePacket frame;
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device_.device, nullptr);
    rgpu::encode_job(encoder, frame, failed);
    EXPECT_EQ(log.count("capture failed: the EFB views of the capture are missing"), 1);
    EXPECT_FALSE(failed->staging);
    EXPECT_TRUE(frame.after_submit.empty());

    // Submit what was recorded and complete it.
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(device_.queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    // Does what a frame does after its submit. Had the encoding queued a mapping, it would start
    // here and the rounds of events below would deliver it, replacing sequence 1 with 2.
    for (auto& done : frame.after_submit) done();
    for (int i = 0; i < 4; ++i) {
        device_.wait_idle();
        wgpuInstanceProcessEvents(device_.instance);
    }
    auto latest = latest_packet(handle);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->sequence, 1u);
    EXPECT_EQ(latest->data, std::vector<uint8_t>(kept, kept + 4));
    release_handle(handle);
    reset_handles();
}

} // namespace
