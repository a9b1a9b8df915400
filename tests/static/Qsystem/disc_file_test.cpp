#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "console/os/retrace.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/szs_encoders.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRDvdRipper.h"

namespace {

using engine_test::ScopedDisc;
using engine_test::ScopedHeap;
using engine_test::ScopedReports;
using orv::fixtures::Bytes;

Bytes plain() { return orv::fixtures::compressible_bytes(11, 5000); }

orv::fixtures::DiscSpec spec() {
    Bytes embedded(256, 0x11);
    const Bytes inner = orv::fixtures::yaz0_encode(plain());
    embedded.insert(embedded.end(), inner.begin(), inner.end());
    return engine_test::disc_with({
        {"/plain.bin", plain(), std::nullopt},
        {"/data/packed.szs", orv::fixtures::yaz0_encode(plain()), std::nullopt},
        {"/data/packed.szp", orv::fixtures::yay0_encode(plain()), std::nullopt},
        {"/data/embedded.arc", embedded, std::nullopt},
        {"/broken.szs", orv::fixtures::Yaz0Writer().literal(1).ref(5, 3).finish(), std::nullopt},
    });
}

TEST(QKRDvdFile, OpenReadAndClose) {
    ScopedDisc disc(spec());
    QKRDvdFile file("/plain.bin");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.length(), 5000);
    EXPECT_EQ(QKRDvdFile::open_list.count(), 1u);
    uint8_t buffer[64];
    EXPECT_EQ(file.read_bytes_at(buffer, 64, 100), 64);
    EXPECT_EQ(std::memcmp(buffer, plain().data() + 100, 64), 0);
    EXPECT_EQ(file.read_bytes_at(buffer, 64, 4990), 10); // cut at the end
    EXPECT_EQ(file.write_bytes_at(buffer, 4, 0), -1);
    EXPECT_TRUE(file.close_file());
    EXPECT_EQ(QKRDvdFile::open_list.count(), 0u);
    QKRDvdFile missing("/nope.bin");
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.read_bytes_at(buffer, 4, 0), -1);
}

TEST(QKRDvdFile, ASecondReaderGetsMinusOneWhileAReadIsInProgress) {
    ScopedDisc disc(spec());
    QKRDvdFile file("/plain.bin");
    disc.disc.hold_reads = true;
    uint8_t a[32], b[32];
    int32_t first = 0;
    std::thread reader([&] { first = file.read_bytes_at(a, 32, 0); });
    while (disc.disc.queued.load() == 0) std::this_thread::yield();
    // The first read is queued and held: the file is busy.
    const int32_t second = file.read_bytes_at(b, 32, 0);
    disc.disc.release_reads();
    reader.join();
    EXPECT_EQ(second, -1);
    EXPECT_EQ(first, 32);
}

TEST(QKRDvdFile, ReadFullGivesUpAfterBoundedAttempts) {
    ScopedDisc disc(spec());
    QKRDvdFile file("/plain.bin");
    uint8_t buffer[64];
    const uint32_t retraces = vi_get_retrace_count();
    EXPECT_EQ(file.read_full(buffer, 64, 4990), 10); // a short read never becomes whole
    EXPECT_EQ(vi_get_retrace_count() - retraces, static_cast<uint32_t>(kDiscReadAttempts - 1));
    disc.disc.fail_reads = 2;
    EXPECT_EQ(file.read_full(buffer, 64, 0), 64); // transient failures are retried
}

TEST(QKRDvdRipper, LoadsPlainAndCompressedFiles) {
    ScopedDisc disc(spec());
    ScopedHeap heap(0x100000);
    const Bytes expected = plain();
    for (const char* path : {"/data/packed.szs", "/data/packed.szp"}) {
        int32_t kind = -1;
        auto* p = static_cast<uint8_t*>(QKRDvdRipper::load_path_to_main(path, nullptr, 1, 0, heap.get(), 1, 0, &kind));
        ASSERT_NE(p, nullptr) << path;
        EXPECT_EQ(kind, path[15] == 's' ? 2 : 1);
        EXPECT_EQ(std::memcmp(p, expected.data(), expected.size()), 0) << path;
        EXPECT_EQ(heap->block_size(p), 5000);
        heap->release(p);
    }
    // As stored, with an offset: the aligned size minus the offset.
    auto* raw = static_cast<uint8_t*>(
        QKRDvdRipper::load_path_to_main("/plain.bin", nullptr, 2, 0, heap.get(), -1, 64, nullptr));
    ASSERT_NE(raw, nullptr);
    EXPECT_GE(heap->block_size(raw), 5024 - 64);
    EXPECT_EQ(std::memcmp(raw, expected.data() + 64, 5000 - 64), 0);
    // A Yaz0 block at an offset inside a plain file is decoded.
    auto* inner = static_cast<uint8_t*>(
        QKRDvdRipper::load_path_to_main("/data/embedded.arc", nullptr, 1, 5000, heap.get(), 1, 256, nullptr));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(std::memcmp(inner, expected.data(), 5000), 0);
    // A limit cuts the decoded size; broken data gives null.
    auto* cut = QKRDvdRipper::load_path_to_main("/data/packed.szs", nullptr, 1, 100, heap.get(), 1, 0, nullptr);
    EXPECT_EQ(heap->block_size(cut), 104); // 100 on the heap's 8-byte grain
    EXPECT_EQ(QKRDvdRipper::load_path_to_main("/broken.szs", nullptr, 1, 0, heap.get(), 1, 0, nullptr), nullptr);
}

// A Yaz0 header claiming more than its bytes could ever decode to is damaged data: the load fails
// without asking any heap (or the C runtime behind it) for the claimed size. A stream packed as
// densely as the format allows (one literal, then only longest references) still loads, whole and
// at an offset inside a file.
TEST(QKRDvdRipper, HeadersClaimingMoreThanTheirBytesCanMakeAreRefused) {
    orv::fixtures::Yaz0Writer dense;
    dense.literal(0x5A);
    for (int i = 0; i < 200; ++i) dense.ref(1, 273);
    const Bytes densest = dense.finish();
    const Bytes expected(1 + 200 * 273, 0x5A);
    Bytes at_offset(64, 0x11);
    at_offset.insert(at_offset.end(), densest.begin(), densest.end());
    ScopedDisc disc(engine_test::disc_with({
        {"/dense.szs", densest, std::nullopt},
        {"/dense_inside.arc", at_offset, std::nullopt},
        {"/claims.szs", orv::fixtures::Yaz0Writer().literal(1).ref(1, 273).finish(0x8D000A40), std::nullopt},
        {"/claims_inside.arc",
         [] {
             Bytes b(64, 0x11);
             const Bytes inner = orv::fixtures::Yaz0Writer().literal(1).ref(1, 273).finish(0x40000000);
             b.insert(b.end(), inner.begin(), inner.end());
             return b;
         }(),
         std::nullopt},
    }));
    ScopedHeap heap(0x100000);
    ScopedReports reports;
    struct Case {
        const char* path;
        uint32_t offset;
        bool loads;
    };
    for (const Case& c : {Case{"/dense.szs", 0, true}, Case{"/dense_inside.arc", 64, true},
                          Case{"/claims.szs", 0, false}, Case{"/claims_inside.arc", 64, false}}) {
        SCOPED_TRACE(c.path);
        auto* p = static_cast<uint8_t*>(
            QKRDvdRipper::load_path_to_main(c.path, nullptr, 1, 0, heap.get(), 1, c.offset, nullptr));
        if (!c.loads) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, expected.data(), expected.size()), 0);
        heap->release(p);
    }
    EXPECT_EQ(reports.console.joined(), ""); // no heap was asked for the claimed sizes
}

TEST(QKRDvdRipper, StreamedDecodeWithOffsetAndLimit) {
    ScopedDisc disc(spec());
    ScopedHeap heap(0x100000);
    QKRHeap* previous_system = QKRHeap::become_system_heap(heap.get());
    QKRDvdFile file("/data/packed.szs");
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(szs_disc_to_main(&file, out, static_cast<uint32_t>(file.length()), 50, 100, 0), 0);
    EXPECT_EQ(std::memcmp(out, plain().data() + 100, 50), 0);
    EXPECT_EQ(out[50], 0xEE);
    disc.disc.fail_reads = kDiscReadAttempts; // every attempt fails
    EXPECT_EQ(szs_disc_to_main(&file, out, static_cast<uint32_t>(file.length()), 50, 0, 0), -1);
    QKRHeap::become_system_heap(previous_system);
}

// A block longer than several refills: read whole where the heap has room for it twice over,
// streamed in large pieces where it has room for those, in 1 KiB pieces on a small heap; the
// same bytes each way, and a read failure fails each way.
TEST(QKRDvdRipper, StreamedDecodeAcrossManyRefillsOnLargeAndSmallHeaps) {
    const Bytes big = orv::fixtures::compressible_bytes(5, 900000);
    const Bytes packed = orv::fixtures::yaz0_encode(big);
    ASSERT_GT(packed.size(), 3u * (64u << 10));
    ScopedDisc disc(engine_test::disc_with({{"/big.szs", packed, std::nullopt}}));
    for (uint32_t heap_size : {0x100000u, 0x60000u, 0x8000u}) {
        SCOPED_TRACE(heap_size);
        ScopedHeap heap(heap_size);
        QKRHeap* previous_system = QKRHeap::become_system_heap(heap.get());
        QKRDvdFile file("/big.szs");
        Bytes out(big.size() + 8, 0xEE);
        ASSERT_EQ(szs_disc_to_main(&file, out.data(), static_cast<uint32_t>(file.length()),
                                   static_cast<uint32_t>(big.size()), 0, 0),
                  0);
        EXPECT_TRUE(std::equal(big.begin(), big.end(), out.begin()));
        EXPECT_EQ(out[big.size()], 0xEE);
        disc.disc.fail_reads = kDiscReadAttempts;
        EXPECT_EQ(szs_disc_to_main(&file, out.data(), static_cast<uint32_t>(file.length()),
                                   static_cast<uint32_t>(big.size()), 0, 0),
                  -1);
        disc.disc.fail_reads = 0;
        QKRHeap::become_system_heap(previous_system);
    }
}

using QKRDvdRipperDeathTest = ::testing::Test;

TEST_F(QKRDvdRipperDeathTest, UnsupportedOffsetsPanic) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ScopedDisc disc(spec());
            ScopedHeap heap(0x100000);
            QKRDvdRipper::load_path_to_main("/data/packed.szp", nullptr, 1, 0, heap.get(), 1, 32, nullptr);
        },
        ":::Not support SZP with offset read");
}

} // namespace
