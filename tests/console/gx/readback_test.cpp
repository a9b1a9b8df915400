// The GX readback interface against a recording runtime: request validation and the stream
// bytes, execution into jobs with their keyed entries and parameters, failures that record
// nothing, and keyed reads of published packets.
#include <algorithm>
#include <cstring>
#include <functional>

#include "console/gfx/readback/records.h"
#include "console/gfx/texture_ref.h"
#include "console/gx/readback.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

using gfx::readback::GatherItem;
using gfx::readback::GatherParams;
using gfx::readback::PackParams;
using readback::CopyItem;
using readback::PeekItem;
using readback::ReadItem;

// Keeps a copy of each uniform block, storage block and job it is handed, and answers with made-up
// buffer offsets. It never finishes a job by itself; a test publishes result bytes through
// ReadbackTest::complete.
class FakeReadbackRuntime : public readback::Runtime {
public:
    uint32_t efb_width = 640, efb_height = 480;
    // An active pass that is not offscreen, with a target twice the EFB size in each direction.
    // The 1280 over 640 scale expected by the gather test comes from here.
    readback::PassInfo pass{true, false, 1280, 960};
    bool refuse = false;
    std::vector<std::vector<uint8_t>> uniforms, storage;
    std::vector<std::pair<std::shared_ptr<gfx::readback::Job>, bool>> jobs;

    void efb_size(uint32_t& w, uint32_t& h) override {
        w = efb_width;
        h = efb_height;
    }
    readback::PassInfo current_pass() override { return pass; }
    BufferRange push_uniform(const void* bytes, uint32_t size) override {
        auto* p = static_cast<const uint8_t*>(bytes);
        uniforms.emplace_back(p, p + size);
        // The count is taken after the block is stored, so the first uniform sits at offset 256
        // and the second at 512. Storage blocks follow the same scheme in steps of 1024.
        return {uint32_t(uniforms.size() * 256), size};
    }
    BufferRange push_storage(const void* bytes, uint32_t size) override {
        auto* p = static_cast<const uint8_t*>(bytes);
        storage.emplace_back(p, p + size);
        return {uint32_t(storage.size() * 1024), size};
    }
    bool prepare_capture(std::shared_ptr<gfx::readback::Job> job, bool split) override {
        // A refused job is dropped before it is stored, so jobs stays empty and the caller sees
        // the failure.
        if (refuse) return false;
        jobs.emplace_back(std::move(job), split);
        return true;
    }
};

// Runs readback requests through the default back end into the fake runtime. Requests execute
// within the call that makes them, so tests check runtime.jobs straight afterwards without a
// flush.
class ReadbackTest : public GxTest {
protected:
    void SetUp() override {
        start(fifo::kModeInline);
        // Must follow start(), which installs the counting fake.
        set_draw_backend(nullptr); // the default back end executes readback requests
        fifo::begin_frame();
        gfx::readback::reset_handles();
        gfx::readback::set_async_available(true);
        readback::set_runtime(&runtime);
        handle = gfx::readback::create_handle();
    }
    void TearDown() override {
        // The runtime is a member of this fixture, so the global pointer to it is dropped before
        // the fixture goes away.
        readback::set_runtime(nullptr);
        gfx::readback::set_async_available(false);
        gfx::readback::reset_handles();
        GxTest::TearDown();
    }
    // Copies a pushed block back into its parameter struct. The size check catches a block whose
    // layout differs from T.
    template <typename T>
    static T record(const std::vector<uint8_t>& bytes) {
        T value;
        EXPECT_EQ(bytes.size(), sizeof(T));
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    // Publishes `bytes` as the result of the job recorded at `index`.
    void complete(size_t index, const std::vector<uint8_t>& bytes) {
        // Jobs can be completed in any order, which lets a test deliver an older result after a
        // newer one.
        gfx::readback::deliver_bytes(*runtime.jobs.at(index).first, bytes);
    }

    FakeReadbackRuntime runtime;
    uint64_t handle = 0;
    // Starts capturing when the fixture is constructed, before SetUp, and keeps lines for the
    // whole test. A contains() check can therefore match a message from any earlier step, so each
    // expected text should be distinct.
    LogCapture log;
};

TEST_F(ReadbackTest, PeekRequestsAreRejectedBeforeAnythingIsWritten) {
    // One item over the limit. The keys are all different, so the duplicate check cannot be what
    // rejects the request.
    std::vector<PeekItem> many(4097);
    for (uint32_t i = 0; i < many.size(); ++i) many[i].key = i;
    struct Case {
        std::vector<PeekItem> items;
        uint64_t handle;
        const char* message;
    };
    // Items are key, kind, x, y. Only kinds 0 and 1 are valid, and x runs from 0 to 639, so 640 is
    // the first column outside the EFB.
    const std::vector<Case> cases = {
        {{}, handle, "capture rejected: invalid capture arguments"},
        {{{1, 0, 0, 0}}, 0, "capture rejected: invalid capture arguments"},
        {many, handle, "capture rejected: capture exceeds the item limit"},
        {{{5, 0, 1, 1}, {9, 0, 1, 1}, {5, 0, 1, 1}}, handle, "capture rejected: duplicate key 0x5"},
        {{{1, 2, 1, 1}}, handle, "capture rejected: invalid peek kind 2"},
        {{{1, 0, 640, 0}}, handle, "capture rejected: EFB point (640, 0) is outside the 640x480 EFB"},
    };
    uint32_t before = fifo::size();
    for (const Case& c : cases) {
        EXPECT_FALSE(readback::peek_efb(c.handle, c.items.data(), uint32_t(c.items.size()), 1)) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    // An unchanged size shows that a rejected request left no partial command in the stream.
    EXPECT_EQ(fifo::size(), before);
    EXPECT_TRUE(runtime.jobs.empty());
    EXPECT_EQ(gfx::readback::next_sequence(handle), 1u); // no sequence was taken
    // Exactly 4096 items pass, so the limit is inclusive. All of them name the same point, since
    // only keys have to be unique.
    many.resize(4096);
    EXPECT_TRUE(readback::peek_efb(handle, many.data(), 4096, 1));
}

TEST_F(ReadbackTest, PeekRequestIsRefusedInsideADisplayList) {
    PeekItem item{1, 0, 0, 0};
    std::vector<uint8_t> list = record_list([&] { EXPECT_FALSE(readback::peek_efb(handle, &item, 1, 1)); });
    EXPECT_TRUE(log.contains("capture rejected: captures cannot be recorded into display lists"));
    // The returned list may still contain zero padding, so an empty list and an all-zero list both
    // count as nothing recorded. A nonzero byte would mean part of the request got in.
    EXPECT_TRUE(list.empty() || std::all_of(list.begin(), list.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ReadbackTest, PeekExecutesAsOneGatherJobThatSplitsTheEfbPass) {
    // Format 1 has alpha, which colour peeks need when the alpha mode is 2, the last argument
    // below.
    register_state().pixel_format = 1;
    // Each item gets one 4-byte word in request order: key 30 at offset 0, key 10 at 4 and key 20
    // at 8. Sorted by key the entries are 10, 20, 30, so the first has offset 4 and the last
    // offset 0.
    std::vector<PeekItem> items{{30, 1, 639, 479}, {10, 0, 0, 0}, {20, 1, 100, 50}};
    ASSERT_TRUE(readback::peek_efb(handle, items.data(), 3, 2));
    ASSERT_EQ(runtime.jobs.size(), 1u);
    auto& [job, split] = runtime.jobs[0];
    EXPECT_TRUE(split);
    EXPECT_EQ(job->kind, gfx::readback::JobKind::EfbGather);
    EXPECT_EQ(job->packet->sequence, 1u);
    EXPECT_EQ(job->size, 12u);
    EXPECT_EQ(job->word_count, 3u);
    ASSERT_EQ(job->packet->entries.size(), 3u); // sorted by key, offsets in request order
    EXPECT_EQ(job->packet->entries[0].key, 10u);
    EXPECT_EQ(job->packet->entries[0].offset, 4u);
    EXPECT_EQ(job->packet->entries[2].offset, 0u);
    ASSERT_EQ(runtime.storage.size(), 1u);
    std::vector<GatherItem> gather(3);
    // Three gather records of 32 bytes each, still in request order.
    std::memcpy(gather.data(), runtime.storage[0].data(), 96);
    EXPECT_EQ(gather[0].x, 639u);
    EXPECT_EQ(gather[0].color, 1u);
    EXPECT_EQ(gather[0].alpha_mode, 2u);
    EXPECT_EQ(gather[0].pixel_format, 1u);
    EXPECT_EQ(gather[1].out_word, 1u);
    EXPECT_EQ(gather[1].color, 0u);
    GatherParams params = record<GatherParams>(runtime.uniforms.at(0));
    EXPECT_EQ(params.total_words, 3u);
    // The scale is passed as a fraction of target size over EFB size, here 1280/640, or 2.
    EXPECT_EQ(params.scale_num_x, 1280u);
    EXPECT_EQ(params.scale_den_x, 640u);
    EXPECT_EQ(params.target_height, 960u);
    // These are the first offsets the fake hands out, which ties the job to the blocks checked
    // above.
    EXPECT_EQ(job->items.offset, 1024u);
    EXPECT_EQ(job->params.offset, 256u);
}

TEST_F(ReadbackTest, FrameModeTwoReadsEfbPointsUnscaled) {
    register_state().frame_mode = 2;
    PeekItem item{1, 0, 5, 5};
    ASSERT_TRUE(readback::peek_efb(handle, &item, 1, 1));
    GatherParams params = record<GatherParams>(runtime.uniforms.at(0));
    // The pass is still 1280x960, so a scale of 1/1 can only come from the frame mode.
    EXPECT_EQ(params.scale_num_x, 1u);
    EXPECT_EQ(params.scale_den_y, 1u);
}

// These requests pass validation, so peek_efb returns true, and they fail only when executed. The
// log is then the sole sign of failure, and the sequence number is already spent.
TEST_F(ReadbackTest, CaptureFailuresAtExecutionRecordNothingButConsumeTheSequence) {
    struct Case {
        std::function<void()> arrange;
        PeekItem item;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[&] { runtime.pass = {}; }, {1, 0, 0, 0}, "capture failed: no active frame to capture"},
        {[&] {
             runtime.pass = {true, true, 64, 64};
         },
         {1, 0, 0, 0},
         "capture failed: EFB capture inside an offscreen framebuffer is unsupported"},
        {[&] {
             runtime.pass = {true, false, 0, 480};
         },
         {1, 0, 0, 0},
         "capture failed: EFB size is unknown"},
        {[&] { register_state().pixel_format = 2; },
         {1, 1, 0, 0},
         "capture failed: GX_READ_NONE alpha requires an EFB format with alpha"},
        {[&] {
             // Point (400, 300) lies inside the 640x480 EFB and so passes validation. Frame mode 2
             // leaves it unscaled, which puts it outside the 320x240 target.
             runtime.pass = {true, false, 320, 240};
             register_state().frame_mode = 2;
         },
         {1, 0, 400, 300},
         "capture failed: EFB point (400, 300) is outside the render target"},
        {[&] { runtime.refuse = true; }, {1, 0, 0, 0}, "capture failed: could not record the EFB capture"},
    };
    uint64_t sequence = 1;
    for (const Case& c : cases) {
        // Assigning a fresh fake keeps the object's address, so the pointer installed in SetUp
        // stays valid. The two registers are reset as well, because some cases change them.
        runtime = FakeReadbackRuntime{};
        register_state().pixel_format = 1;
        register_state().frame_mode = 0;
        c.arrange();
        ASSERT_TRUE(readback::peek_efb(handle, &c.item, 1, 2)) << c.message;
        EXPECT_TRUE(runtime.jobs.empty()) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
        ++sequence;
    }
    // Six failed requests move the next sequence from 1 to 7.
    EXPECT_EQ(gfx::readback::next_sequence(handle), sequence);
    // A depth-only peek reads with GX_READ_NONE in any pixel format.
    runtime = FakeReadbackRuntime{};
    register_state().pixel_format = 2;
    PeekItem depth{1, 0, 0, 0};
    ASSERT_TRUE(readback::peek_efb(handle, &depth, 1, 2));
    EXPECT_EQ(runtime.jobs.size(), 1u);
}

// Registers a copy destination as if a texture copy had been made to that address. The backing
// texture is twice the logical size, so a test can tell source dimensions from copy dimensions.
// The address serves only as a map key here and need not point to real memory.
void add_copy(uint64_t address, uint32_t format, uint32_t width, uint32_t height, uint32_t pixel_format = 1) {
    CopyDestination& d = register_state().copy_textures[address];
    d.texture = std::make_shared<gfx::TextureRef>();
    d.texture->width = width * 2;
    d.texture->height = height * 2;
    d.key = {address, width * 2, height * 2, format};
    d.width = width;
    d.height = height;
    d.pixel_format = pixel_format;
}

TEST_F(ReadbackTest, CopyReadbackPacksEachDestinationIntoItsWordRange) {
    add_copy(0x1000, 6, 4, 4);     // RGBA8: 64 bytes, quantised from an RGBA6 EFB
    add_copy(0x2000, 0, 10, 10);   // I4: 2 x 2 tiles of 32 bytes
    add_copy(0x3000, 40, 8, 4, 2); // R8 from an EFB without RGBA6: not quantised
    // Item order fixes the word ranges: 64 bytes fill words 0 to 15, 128 bytes fill 16 to 47, and
    // 32 bytes fill 48 to 55. The keys are unsorted, so packing order and key order differ.
    std::vector<CopyItem> items{{7, reinterpret_cast<void*>(0x1000)},
                                {3, reinterpret_cast<void*>(0x2000)},
                                {5, reinterpret_cast<void*>(0x3000)}};
    ASSERT_TRUE(readback::request_copy_readback(handle, items.data(), 3));
    ASSERT_EQ(runtime.jobs.size(), 1u);
    auto& [job, split] = runtime.jobs[0];
    // The sources are textures that were already copied, not the live EFB, so the current pass
    // need not be split.
    EXPECT_FALSE(split);
    EXPECT_EQ(job->kind, gfx::readback::JobKind::CopyPack);
    EXPECT_EQ(job->size, 64u + 128u + 32u);
    ASSERT_EQ(job->pack_sources.size(), 3u);
    PackParams rgba8 = record<PackParams>(runtime.uniforms[0]);
    PackParams i4 = record<PackParams>(runtime.uniforms[1]);
    PackParams r8 = record<PackParams>(runtime.uniforms[2]);
    EXPECT_EQ(rgba8.family, 3u);
    EXPECT_EQ(rgba8.tile_bytes, 64u);
    // The source width is that of the doubled texture, not the 4-pixel copy width.
    EXPECT_EQ(rgba8.src_width, 8u);
    EXPECT_EQ(rgba8.quantize_rgba6, 1u);
    EXPECT_EQ(i4.out_word, 16u);
    // Ten pixels need two 8-pixel tiles along each axis, so 2 x 2 x 32 bytes gives 128 bytes, or
    // 32 words.
    EXPECT_EQ(i4.word_count, 32u);
    EXPECT_EQ(i4.tiles_x, 2u);
    EXPECT_EQ(i4.encoding, 1u);
    EXPECT_EQ(r8.out_word, 48u);
    EXPECT_EQ(r8.quantize_rgba6, 0u);
    EXPECT_EQ(job->pack_sources[1].word_count, 32u);
    // Looking up by key must give the range of the second item, which starts right after the 64
    // bytes of the first.
    auto entry = gfx::readback::find_entry(*job->packet, 3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->offset, 64u);
    EXPECT_EQ(entry->size, 128u);
}

TEST_F(ReadbackTest, CopyReadbackFailuresRecordNothing) {
    add_copy(0x1000, 38, 4, 4);       // GX_CTF_YUVA8
    add_copy(0x2000, 22, 1024, 1024); // Z24X8: 4 MiB a copy
    CopyItem yuva{1, reinterpret_cast<void*>(0x1000)};
    // An unsupported format or an unknown address is found only at execution, so the request
    // itself still succeeds.
    ASSERT_TRUE(readback::request_copy_readback(handle, &yuva, 1));
    EXPECT_TRUE(log.contains("capture failed: native readback of copy format 0x26 is unsupported"));
    CopyItem unknown{1, reinterpret_cast<void*>(0x9000)};
    ASSERT_TRUE(readback::request_copy_readback(handle, &unknown, 1));
    EXPECT_TRUE(log.contains("capture failed: 0x9000 is not a texture copy destination"));
    // Eight 4 MiB copies total exactly 32 MiB; a ninth passes the limit.
    for (uint64_t i = 0; i < 9; ++i) add_copy(0x10000 + i, 22, 1024, 1024);
    std::vector<CopyItem> items;
    for (uint64_t i = 0; i < 8; ++i) items.push_back({i, reinterpret_cast<void*>(0x10000 + i)});
    ASSERT_TRUE(readback::request_copy_readback(handle, items.data(), 8));
    EXPECT_EQ(runtime.jobs.size(), 1u);
    items.push_back({8, reinterpret_cast<void*>(0x10008)});
    ASSERT_TRUE(readback::request_copy_readback(handle, items.data(), 9));
    EXPECT_TRUE(log.contains("capture failed: capture payload limit reached"));
    // Going over the limit drops the whole request; it is not cut down to the eight copies that
    // fit.
    EXPECT_EQ(runtime.jobs.size(), 1u);
    CopyItem null_source{1, nullptr};
    // A null source is caught by validation, so this call returns false, unlike the failures
    // above.
    EXPECT_FALSE(readback::request_copy_readback(handle, &null_source, 1));
    EXPECT_TRUE(log.contains("capture rejected: null copy source"));
}

TEST_F(ReadbackTest, ReadsSeeTheNewestPublishedRequestByKey) {
    uint32_t value = 0xAAAAAAAA;
    // The found flag starts at 1, so the check below proves that a failed read clears it.
    ReadItem item{10, &value, 4, 1};
    EXPECT_FALSE(readback::read_result(handle, &item, 1)); // nothing published yet
    EXPECT_EQ(item.found, 0);
    std::vector<PeekItem> peek{{10, 0, 1, 1}, {11, 0, 2, 2}};
    ASSERT_TRUE(readback::peek_efb(handle, peek.data(), 2, 1));
    ASSERT_TRUE(readback::peek_efb(handle, peek.data(), 2, 1));
    ASSERT_EQ(runtime.jobs.size(), 2u);
    // Each key owns one little-endian word, so key 10 reads 1 and key 11 reads 2. This is the
    // second request, with the higher sequence.
    complete(1, {1, 0, 0, 0, 2, 0, 0, 0});
    complete(0, {9, 0, 0, 0, 9, 0, 0, 0}); // older, arrives late: dropped
    EXPECT_TRUE(readback::read_result(handle, &item, 1));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(item.found, 1);
    uint16_t small = 0;
    // A size mismatch fails the read instead of truncating the 4-byte result to fit.
    ReadItem wrong{11, &small, 2, 1};
    EXPECT_FALSE(readback::read_result(handle, &wrong, 1));
    EXPECT_EQ(wrong.found, 0);
    EXPECT_TRUE(log.contains("invalid read: key 0xb has a 4-byte result, not 2"));
    ReadItem missing{99, &value, 4, 1};
    EXPECT_FALSE(readback::read_result(handle, &missing, 1));
    ReadItem no_destination{10, nullptr, 4, 1};
    EXPECT_FALSE(readback::read_result(handle, &no_destination, 1));
    EXPECT_TRUE(log.contains("invalid read arguments"));
    // The result for key 10 is still published, so only the availability switch can make this read
    // fail. The flag is set again to show that it gets cleared.
    gfx::readback::set_async_available(false);
    item.found = 1;
    EXPECT_FALSE(readback::read_result(handle, &item, 1)); // silent while readback is unavailable
    EXPECT_EQ(item.found, 0);
}

TEST_F(ReadbackTest, PackLayoutsAndSizes) {
    struct Row {
        uint32_t format, family, encoding, tile_w, tile_h, bytes;
        bool quantize;
    };
    // Tile area times bits per pixel gives the tile size: 8x8 at 4 bits, 8x4 at 8 bits and 4x4 at
    // 16 bits are all 32 bytes, while 4x4 at 32 bits is 64.
    const Row rows[] = {{0, 0, 1, 8, 8, 32, false}, {48, 0, 1, 8, 8, 32, false}, {1, 1, 0, 8, 4, 32, false},
                        {39, 1, 0, 8, 4, 32, true}, {34, 1, 2, 8, 4, 32, false}, {19, 2, 3, 4, 4, 32, false},
                        {43, 2, 3, 4, 4, 32, true}, {4, 2, 4, 4, 4, 32, false},  {5, 2, 5, 4, 4, 32, false},
                        {6, 3, 6, 4, 4, 64, true},  {22, 3, 6, 4, 4, 64, false}};
    for (const Row& r : rows) {
        readback::PackLayout l = readback::pack_layout(r.format);
        EXPECT_TRUE(l.supported) << r.format;
        EXPECT_EQ(l.family, r.family) << r.format;
        EXPECT_EQ(l.encoding, r.encoding) << r.format;
        // Joins both dimensions into one number, so an 8x4 tile compares as 804.
        EXPECT_EQ(l.tile_width * 100 + l.tile_height, r.tile_w * 100 + r.tile_h) << r.format;
        EXPECT_EQ(l.tile_bytes, r.bytes) << r.format;
        EXPECT_EQ(l.quantize_rgba6, r.quantize) << r.format;
    }
    for (uint32_t f : {14u, 38u, 65u, 67u, 70u, 78u, 1000u}) EXPECT_FALSE(readback::pack_layout(f).supported) << f;
    // An 8x4 image in 4x4 tiles takes two tiles of 32 bytes. Partial tiles round up, as the 10x10
    // case shows.
    EXPECT_EQ(readback::packed_size(readback::pack_layout(4), 8, 4), 64u);
    EXPECT_EQ(readback::packed_size(readback::pack_layout(0), 10, 10), 128u);
    // Zero stands both for an empty image and for a size that does not fit in 32 bits, so callers
    // must not take it as a valid payload size.
    EXPECT_EQ(readback::packed_size(readback::pack_layout(6), 0, 4), 0u);
    EXPECT_EQ(readback::packed_size(readback::pack_layout(6), 0xFFFFFFFF, 0xFFFFFFFF), 0u); // 2^32 or more
}

TEST_F(ReadbackTest, GxInitReadsAlphaAsFFAndThePeekEntryPassesTheMode) {
    std::vector<uint8_t> fifo_memory(256 * 1024);
    gx_init(fifo_memory.data(), uint32_t(fifo_memory.size()));
    EXPECT_EQ(api_state().alpha_read_mode, 1u);
    // Mode 0 differs from the 1 left by gx_init. Since gx_readback_peek takes no mode argument, a
    // 0 in the gather record shows that the current setting was passed on.
    readback::set_alpha_read_mode(0);
    PeekItem item{1, 1, 0, 0};
    ASSERT_TRUE(gx_readback_peek(handle, &item, 1));
    GatherItem gather;
    std::memcpy(&gather, runtime.storage.at(0).data(), sizeof(gather));
    EXPECT_EQ(gather.alpha_mode, 0u);
    uint64_t second = gx_readback_create_handle();
    EXPECT_TRUE(gfx::readback::handle_valid(second));
    gx_readback_release_handle(second);
    EXPECT_FALSE(gfx::readback::handle_valid(second));
}

} // namespace
} // namespace vantor::gx::test
