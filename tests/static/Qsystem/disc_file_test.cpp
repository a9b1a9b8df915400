#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "console/os/retrace.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/szs_encoders.h"
#include "static/Qsystem/QKernel/QKRAram.h"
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

// A stream whose last back-reference runs past the decoded size decodes with the reference cut
// to the bytes left, through every entry that decodes: the ripper (Yaz0 streamed from the disc,
// whole or at an offset in a file, Yay0 read whole), the streamed decoder with a decoded offset
// and over many refills, the in-memory decoder, and the ARAM loaders both ways. Nothing is
// written past the output.
TEST(QKRDecomp, ABackReferencePastTheDecodedSizeIsCutOnEveryPath) {
    using orv::fixtures::Yay0Writer;
    using orv::fixtures::Yaz0Writer;
    // Three literals, then 20 bytes from three back where 7 are left: 1 2 3 1 2 3 1 2 3 1.
    const Bytes expected = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
    const Bytes yaz = Yaz0Writer().literals({1, 2, 3}).ref(3, 20).finish(10);
    const Bytes yay = Yay0Writer().literals({1, 2, 3}).ref(3, 20).finish(10);
    // Longer than a refill: 70,000 literals, then the longest reference where 100 bytes are left.
    const Bytes lits = orv::fixtures::compressible_bytes(8, 70000);
    const Bytes long_yaz = Yaz0Writer().literals(lits).ref(1, 273).finish(70100);
    Bytes long_expected = lits;
    long_expected.insert(long_expected.end(), 100, lits.back());
    Bytes inside(64, 0x11);
    inside.insert(inside.end(), yaz.begin(), yaz.end());
    ScopedDisc disc(engine_test::disc_with({
        {"/over.szs", yaz, std::nullopt},
        {"/over.szp", yay, std::nullopt},
        {"/over_inside.arc", inside, std::nullopt},
        {"/over_long.szs", long_yaz, std::nullopt},
    }));
    ScopedHeap heap(0x100000);
    ScopedReports reports;
    const auto bytes = [](const void* p, size_t n) {
        return p == nullptr ? Bytes{} : Bytes(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };

    for (const char* path : {"/over.szs", "/over.szp"}) {
        SCOPED_TRACE(path);
        void* p = QKRDvdRipper::load_path_to_main(path, nullptr, 1, 0, heap.get(), 1, 0, nullptr);
        EXPECT_EQ(bytes(p, 10), expected);
        if (p != nullptr) heap->release(p);
    }
    void* in_file = QKRDvdRipper::load_path_to_main("/over_inside.arc", nullptr, 1, 10, heap.get(), 1, 64, nullptr);
    EXPECT_EQ(bytes(in_file, 10), expected);
    if (in_file != nullptr) heap->release(in_file);

    {
        QKRHeap* previous_system = QKRHeap::become_system_heap(heap.get());
        QKRDvdFile file("/over.szs");
        Bytes out(8 + 8, 0xEE);
        EXPECT_EQ(szs_disc_to_main(&file, out.data(), static_cast<uint32_t>(file.length()), 8, 2, 0), 0);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Bytes(expected.begin() + 2, expected.end()));
        EXPECT_EQ(out[8], 0xEE);
        QKRHeap::become_system_heap(previous_system);
    }
    for (uint32_t heap_size : {0x100000u, 0x8000u}) { // read whole, then streamed in 1 KiB pieces
        SCOPED_TRACE(heap_size);
        ScopedHeap small(heap_size);
        QKRHeap* previous_system = QKRHeap::become_system_heap(small.get());
        QKRDvdFile file("/over_long.szs");
        Bytes out(long_expected.size() + 8, 0xEE);
        EXPECT_EQ(szs_disc_to_main(&file, out.data(), static_cast<uint32_t>(file.length()),
                                   static_cast<uint32_t>(long_expected.size()), 0, 0),
                  0);
        EXPECT_TRUE(std::equal(long_expected.begin(), long_expected.end(), out.begin()));
        EXPECT_EQ(out[long_expected.size()], 0xEE);
        QKRHeap::become_system_heap(previous_system);
    }

    for (const Bytes* stream : {&yaz, &yay}) {
        Bytes out(10 + 8, 0xEE);
        EXPECT_TRUE(QKRDecomp::order_sync(stream->data(), static_cast<uint32_t>(stream->size()), out.data(), 10, 0));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), expected);
        EXPECT_EQ(out[10], 0xEE);
    }

    // ARAM: from the disc, from main memory, and back from ARAM with decompression.
    engine_test::aram();
    QKRHeap* previous_system = QKRHeap::become_system_heap(heap.get());
    const auto from_aram = [&](uint32_t address) {
        alignas(32) uint8_t back[32] = {};
        QKRAram::aram_to_main(address, back, 32, 0, 0, nullptr, nullptr);
        return Bytes(back, back + 10);
    };
    {
        QKRDvdFile file("/over.szs");
        QKRAramBlock* block = QKRDiscAramLoader::load_file(&file, 0, 1, 0, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(from_aram(block->address()), expected);
        qkr_delete_object(block);
    }
    for (const Bytes* stream : {&yaz, &yay}) {
        auto* held = static_cast<uint8_t*>(qkr_heap_new(64, 32, heap.get()));
        std::memset(held, 0, 64);
        std::memcpy(held, stream->data(), stream->size());
        QKRAramBlock* expanded = QKRAram::main_to_aram(held, 0, 64, 1, 0, heap.get());
        ASSERT_NE(expanded, nullptr);
        EXPECT_EQ(from_aram(expanded->address()), expected);
        QKRAramBlock* stored = QKRAram::main_to_aram(held, 0, 64, 0, 0, heap.get());
        ASSERT_NE(stored, nullptr);
        uint8_t* back = QKRAram::aram_to_main(stored->address(), nullptr, 64, 1, 0, heap.get(), nullptr);
        EXPECT_EQ(bytes(back, 10), expected);
        if (back != nullptr) heap->release(back);
        qkr_delete_object(stored);
        qkr_delete_object(expanded);
        qkr_heap_delete(held);
    }
    QKRHeap::become_system_heap(previous_system);
    EXPECT_EQ(reports.console.joined(), "");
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
