/*
 * Follows a texture replacement from registration to a usable handle. Registering a DDS preloads a
 * preview on a worker; resolving a key queues the full load; the worker posts its result, and
 * process_completed_loads uploads it so that a later resolve returns the image. Registry, queue
 * and results are shared by the whole process, so the fixture shuts them down around each of its
 * tests. Workers run on their own threads, so the tests wait for posted_result_count to reach the
 * expected number before they process a frame.
 */
#include "console/texture/workers.h"

#include "console/gpu/context.h"
#include "console/texture/registry.h"
#include "fixtures/dds_files.h"
#include "fixtures/png_files.h"
#include "support/layer_log.h"
#include "support/test_paths.h"
#include "support/wait_for.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

using namespace vantor::texture;

namespace {

void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An uncompressed RGBA8 DDS with `mips` full levels.
std::vector<uint8_t> rgba_dds(uint32_t w, uint32_t h, uint32_t mips = 1) {
    // Summed in 64 bits. The lower limit of 1 matters for narrow images: level 2 of an 8x2 image
    // is 2x1, since 2 >> 2 would be 0. An 8x8 image with four levels takes (64 + 16 + 4 + 1) * 4 =
    // 340 bytes.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < mips; ++i) bytes += uint64_t{std::max(1u, w >> i)} * std::max(1u, h >> i) * 4;
    return orv::fixtures::write_dds({.width = w, .height = h, .mip_count = mips, .fourcc = "", .data_bytes = bytes});
}

using orv::test::wait_for;

// Keys made here differ only in the hash. The other fields stay fixed whatever the size of the
// replacement image.
TextureKey key(uint64_t hash) { return {hash, 0, 8, 8, 6, false}; }

class Workers : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever earlier tests left behind before the pool size is set, so tests start
        // without registrations or queued loads of others.
        shutdown();
        set_worker_count(2);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the pool has stopped by the time the temporary
        // directory goes away.
        shutdown();
        // A setting of 0 goes back to deriving the count from the hardware threads.
        set_worker_count(0);
    }
    orv::test::TempDir dir{"workers"};
    orv::test::LayerLog log;
};

TEST(WorkerCount, FromHardwareThreadsAndSetting) {
    // Setting 0 takes half the hardware threads, rounded down and kept within 1 to 4: 6 gives 3, 9
    // gives 4, 16 is capped at 4, and an unknown count of 0 still gives 1. A setting other than 0
    // is used as it is, so 7 may exceed the cap.
    const struct {
        uint32_t hardware, setting, workers;
    } cases[] = {{1, 0, 1}, {6, 0, 3}, {9, 0, 4}, {16, 0, 4}, {0, 0, 1}, {3, 0, 1}, {16, 7, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(worker_count_for(c.hardware, c.setting), c.workers)
            << c.hardware << " threads, setting " << c.setting;
    }
}

// Rows are padded one by one, so even the 1x1 level with its 4 bytes costs 256. The 15 rows of the
// first case make 3840 bytes.
TEST(UploadSize, RowsPaddedTo256) {
    // RGBA8 8x8: rows of 32 bytes padded to 256, 8 rows; then 4, 2, 1 rows.
    EXPECT_EQ(upload_size({kFormatRGBA8, 8, 8, 4, {}}), 256u * (8 + 4 + 2 + 1));
    // BC1 16x16: 4 blocks of 8 bytes = 32 bytes padded to 256, 4 block rows.
    EXPECT_EQ(upload_size({kFormatBC1, 16, 16, 1, {}}), 256u * 4);
    EXPECT_EQ(upload_size({kFormatRGBA8, 8, 8, 0, {}}), 0u);
}

// The ten requests for one texture make one job, and the order of the last request counts:
// of two 10 MiB images the most recently requested one is uploaded first, the other in the next
// frame; a 20 MiB image alone is uploaded in the frame it arrives.
TEST_F(Workers, UploadBudgetSpreadsLargeImagesOverFrames) {
    // 6144 is 24 * 256, so padding adds nothing. Two such images make 20,963,328 bytes, which is
    // more than one frame takes.
    save(dir / "a.dds", rgba_dds(1536, 1706)); // 6144-byte rows: 10,481,664 bytes
    save(dir / "b.dds", rgba_dds(1536, 1706));
    auto a = register_file(key(1), dir / "a.dds", 0);
    auto b = register_file(key(2), dir / "b.dds", 0);
    // The preloads post results too. They are taken out first so that the next count of 2 means
    // the full loads.
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 2; })); // the preloads
    process_completed_loads();

    // While paused, both requests stay in the queue, so the order of the requests and not the
    // speed of the workers decides what comes first.
    set_paused(true);
    EXPECT_TRUE(resolve_for_texture(key(1)).found);
    EXPECT_TRUE(resolve_for_texture(key(2)).found);
    // Makes key 1 the latest request again after key 2, without adding a job.
    for (int i = 0; i < 9; ++i) resolve_for_texture(key(1));
    EXPECT_EQ(pending_load_count(), 2u);
    set_paused(false);
    // Both results must be there before the frame is processed. With only one posted, the budget
    // would not be put to the test.
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 2; }));

    FrameUploads first = process_completed_loads();
    EXPECT_EQ(first.uploads, 1u);
    EXPECT_EQ(first.bytes, 10'481'664u);
    // The image held over for the next frame is counted as pending.
    EXPECT_EQ(first.pending, 1u);
    Answer ready = resolve_for_texture(key(1));
    ASSERT_TRUE(ready.handle); // a was requested last
    EXPECT_EQ(ready.handle->width, 1536u);
    EXPECT_TRUE(ready.handle->is_replacement);
    EXPECT_EQ(ready.identity, a.id);
    EXPECT_FALSE(resolve_for_texture(key(2)).handle);

    // No wait is needed here: the second image was already loaded and only held back.
    FrameUploads second = process_completed_loads();
    EXPECT_EQ(second.uploads, 1u);
    EXPECT_EQ(second.pending, 0u);
    EXPECT_EQ(resolve_for_texture(key(2)).identity, b.id);
    EXPECT_TRUE(resolve_for_texture(key(2)).handle);

    save(dir / "c.dds", rgba_dds(2048, 2560)); // 8192-byte rows: 20 MiB
    register_file(key(3), dir / "c.dds", 0);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    process_completed_loads();
    resolve_for_texture(key(3));
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    FrameUploads alone = process_completed_loads();
    EXPECT_EQ(alone.uploads, 1u);
    // 8192 * 2560 is 20,971,520 bytes, more than the pair that was split above. An image over the
    // budget must still go through when it is alone, or it would wait forever.
    EXPECT_EQ(alone.bytes, 20u << 20);
}

// A DDS replacement shows nothing, then its preview of at most 64 texels, then the full image.
TEST_F(Workers, PreviewThenFullImage) {
    save(dir / "big.dds", rgba_dds(256, 256, 9));
    auto handle = register_file(key(4), dir / "big.dds", 0);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    // The preview already hangs on the registration once the result is posted, before a frame has
    // processed it.
    auto reg = selected_registration(key(4));
    ASSERT_TRUE(reg && reg->preview);
    // The levels are 256, 128, 64 and so on down to 1. The preview starts at the third, the first
    // that fits in 64 texels, which leaves 7 of the 9 levels.
    EXPECT_EQ(reg->preview->width, 64u);
    EXPECT_EQ(reg->preview->mip_count, 7u);
    EXPECT_FALSE(reg->preview_complete);
    process_completed_loads();

    // This one call does two things: it answers with the preview and queues the full load whose
    // result is awaited below.
    Answer preview = resolve_for_texture(key(4));
    ASSERT_TRUE(preview.found && preview.handle);
    EXPECT_EQ(preview.handle->width, 64u);
    EXPECT_EQ(preview.identity, handle.id);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    EXPECT_EQ(process_completed_loads().uploads, 1u);
    Answer full = resolve_for_texture(key(4));
    ASSERT_TRUE(full.handle);
    // The full image has taken the place of the preview under the same key.
    EXPECT_EQ(full.handle->width, 256u);
    EXPECT_EQ(full.handle->mip_count, 9u);
    EXPECT_EQ(pending_load_count(), 0u);
}

TEST_F(Workers, FailedLoadIsNotQueuedAgain) {
    // Three bytes are no PNG, but the file exists, so registration succeeds and the error only
    // appears when the image is loaded.
    save(dir / "bad.png", {1, 2, 3});
    auto handle = register_file(key(5), dir / "bad.png", 0);
    EXPECT_TRUE(resolve_for_texture(key(5)).found);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    FrameUploads frame = process_completed_loads();
    EXPECT_EQ(frame.uploads, 0u);
    // The failure is remembered by registration id, which is what keeps the next resolve from
    // queuing the load again.
    EXPECT_TRUE(in_failed_set(handle.id));
    Answer again = resolve_for_texture(key(5));
    // The replacement stays registered, so found remains true although there is no image to give.
    EXPECT_TRUE(again.found);
    EXPECT_FALSE(again.handle);
    EXPECT_EQ(pending_load_count(), 0u);
    EXPECT_EQ(log.count("texture_replacement: failed to load texture"), 1);
}

TEST_F(Workers, ResultOfAnUnregisteredReplacementIsDropped) {
    save(dir / "gone.dds", rgba_dds(128, 128, 8)); // its preview is not the whole image
    auto handle = register_file(key(6), dir / "gone.dds", 0);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    process_completed_loads();
    resolve_for_texture(key(6));
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    // Falls between the posting of the result and its processing. The posted result outlives its
    // registration and must be neither uploaded nor carried into the next frame.
    unregister(handle);
    FrameUploads frame = process_completed_loads();
    EXPECT_EQ(frame.uploads, 0u);
    EXPECT_EQ(frame.pending, 0u);
    EXPECT_FALSE(resolve_for_texture(key(6)).found);
}

TEST_F(Workers, StopDiscardsQueuedJobsAndRestartsOnNextLoad) {
    save(dir / "q.dds", rgba_dds(8, 8));
    // Pausing keeps the workers from taking the load while the pool itself still runs: two workers
    // and one pending load.
    set_paused(true);
    register_file(key(7), dir / "q.dds", 0);
    resolve_for_texture(key(7));
    EXPECT_EQ(running_workers(), 2u);
    EXPECT_EQ(pending_load_count(), 1u);
    stop_workers();
    EXPECT_EQ(running_workers(), 0u);
    EXPECT_EQ(pending_load_count(), 0u);
    // The discarded load must not turn up later as a result.
    EXPECT_EQ(process_completed_loads().uploads, 0u);
    // Unpaused by the stop: the next request starts the pool and completes.
    resolve_for_texture(key(7));
    // Checked without a wait: the request itself has started the pool before it returns.
    EXPECT_EQ(running_workers(), 2u);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    EXPECT_EQ(process_completed_loads().uploads, 1u);
    EXPECT_TRUE(resolve_for_texture(key(7)).handle);
}

// Virtual replacements load through their callback: a DDS through its preview, a PNG through a
// full load that also asks for its "_mip1" name.
TEST_F(Workers, VirtualSourcesLoadThroughTheirCallback) {
    struct Files {
        // Filled from worker threads. The two registrations have separate read states, so their
        // calls may overlap, hence the lock.
        std::vector<std::string> asked;
        std::mutex lock;
        static bool read(void* user, const char* name, std::vector<uint8_t>& out) {
            auto& f = *static_cast<Files*>(user);
            std::string text(name);
            {
                // Held only for the list, not while the image bytes are built.
                std::lock_guard guard(f.lock);
                f.asked.push_back(text);
            }
            // Two names are known. Others, such as the "_mip1" name, are refused, and the PNG must
            // still load without that level.
            if (text == "v/tex1_16x16_00000000000000aa_6.dds")
                out = rgba_dds(16, 16);
            else if (text == "v/tex1_16x16_00000000000000bb_6.png")
                out = orv::fixtures::write_png(
                    {.width = 16, .height = 16, .color_type = 2, .pixels = std::vector<uint8_t>(16 * 16 * 3, 7)});
            else
                return false;
            return true;
        }
    } files;
    auto dds = register_virtual("v/tex1_16x16_00000000000000aa_6.dds", {&Files::read, &files}, 0);
    auto png = register_virtual("v/tex1_16x16_00000000000000bb_6.png", {&Files::read, &files}, 0);
    ASSERT_FALSE(dds.empty());
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; })); // the DDS preload only
    process_completed_loads();
    // The key is a variant. A name of this pattern yields the TextureKey alternative, taken from
    // the name itself.
    Answer whole = resolve_for_texture(std::get<TextureKey>(dds.key));
    ASSERT_TRUE(whole.handle); // the preview is the whole image
    EXPECT_EQ(whole.handle->width, 16u);
    // A 16x16 image fits the preview limit of 64, so no full load is queued.
    EXPECT_EQ(pending_load_count(), 0u);

    // The PNG had no preload, so the first request finds no image and only queues the load.
    EXPECT_FALSE(resolve_for_texture(std::get<TextureKey>(png.key)).handle);
    ASSERT_TRUE(wait_for([] { return posted_result_count() == 1; }));
    EXPECT_EQ(process_completed_loads().uploads, 1u);
    Answer full = resolve_for_texture(std::get<TextureKey>(png.key));
    ASSERT_TRUE(full.handle);
    // The source has three bytes per pixel and comes out with four.
    EXPECT_EQ(full.handle->format, kFormatRGBA8);
    std::lock_guard guard(files.lock);
    EXPECT_NE(std::find(files.asked.begin(), files.asked.end(), "v/tex1_16x16_00000000000000bb_6_mip1.png"),
              files.asked.end());
}

TEST_F(Workers, RawReplacementsAreMadeOnTheSpot) {
    // The capabilities are global, so the original values are kept here and put back at the end.
    const auto saved = vantor::gpu::capabilities;
    static const std::vector<uint8_t> bc1(8 * 4, 0x55); // 8x8 console BC1: four blocks
    vantor::gpu::capabilities.textureCompressionBC = false;
    auto plain = register_raw(uint64_t{0x8000}, {bc1.data(), bc1.size(), 8, 8, 1, 78, ""}, 0);
    // The image is there on the first request, with no wait for a worker and no frame processed in
    // between.
    Answer made = resolve_by_address(0x8000);
    ASSERT_TRUE(made.found && made.handle);
    EXPECT_EQ(made.identity, plain.id);
    EXPECT_EQ(made.handle->format, kFormatRGBA8); // no BC support: decoded
    EXPECT_TRUE(made.handle->is_replacement);
    EXPECT_EQ(resolve_by_address(0x8000).handle, made.handle); // kept in the loaded cache

    // With BC support a 6x6 BC1 image is not whole blocks: refused, named by its id, not retried.
    vantor::gpu::capabilities.textureCompressionBC = true;
    // 6x6 still covers four blocks, so the 32 bytes are enough. It is refused because 6 is not a
    // multiple of 4.
    auto odd = register_raw(uint64_t{0x9000}, {bc1.data(), bc1.size(), 6, 6, 1, 78, ""}, 0);
    Answer refused = resolve_by_address(0x9000);
    EXPECT_TRUE(refused.found);
    EXPECT_FALSE(refused.handle);
    EXPECT_TRUE(in_failed_set(odd.id));
    EXPECT_EQ(log.count(fmt::format("failed to load texture {} because 6x6", odd.id)), 1);
    resolve_by_address(0x9000);
    EXPECT_EQ(log.count("because 6x6"), 1);
    // Address 0 is not accepted as a key: the handle comes back with id 0.
    EXPECT_FALSE(register_raw(uint64_t{0}, {bc1.data(), bc1.size(), 8, 8, 1, 78, ""}, 0).id);
    EXPECT_FALSE(resolve_by_address(0xA000).found);
    vantor::gpu::capabilities = saved;
}

} // namespace
