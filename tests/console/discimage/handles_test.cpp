// Handle contracts: the stream is closed exactly once, handles keep their disc alive,
// each handle has its own position, and concurrent readers see the right bytes.
#include "console/discimage/junk.h"
#include "console/discimage/nod.h"
#include "console/discimage/mem_stream.h"
#include "console/discimage/sdl_stream.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using orv::fixtures::Bytes;
namespace fx = orv::fixtures;

struct Built {
    Bytes iso;
    fx::DiscLayout layout;
};

const Built& built() {
    static const Built b = [] {
        Built b;
        b.iso = fx::build_disc_image(fx::edge_case_disc(), &b.layout);
        return b;
    }();
    return b;
}

const fx::DiscLayout::Placed& file_named(const std::string& path) {
    for (const auto& f : built().layout.files)
        if (f.path == path) return f;
    throw std::runtime_error("no file " + path);
}

TEST(Handles, StreamClosesOnceOnEveryPath) {
    std::atomic<int> closes{0};
    NodDiscStream s = orv::test::mem_stream(built().iso, &closes);
    EXPECT_EQ(nod_disc_open_stream(&s, nullptr, nullptr), NOD_RESULT_ERR_OTHER);
    EXPECT_EQ(closes.load(), 1);

    closes = 0;
    NodHandle* disc = nullptr;
    EXPECT_EQ(nod_disc_open_stream(nullptr, nullptr, &disc), NOD_RESULT_ERR_OTHER);
    EXPECT_STREQ(nod_error_message(), "Disc stream is null");

    ASSERT_EQ(orv::test::open_bytes(built().iso, &disc, &closes), NOD_RESULT_OK);
    EXPECT_EQ(closes.load(), 0);
    nod_free(disc);
    EXPECT_EQ(closes.load(), 1);
    nod_free(nullptr);
}

TEST(Handles, FileOutlivesItsDiscAndPartition) {
    std::atomic<int> closes{0};
    NodHandle *disc = nullptr, *part = nullptr, *file = nullptr;
    ASSERT_EQ(orv::test::open_bytes(fx::write_wia(built().iso, {}), &disc, &closes), NOD_RESULT_OK);
    ASSERT_EQ(nod_disc_open_partition_kind(disc, 0, nullptr, &part), NOD_RESULT_OK);
    const auto& f = file_named("/data/b.bin");
    ASSERT_EQ(nod_partition_open_file(part, f.fst_index, &file), NOD_RESULT_OK);
    nod_free(disc);
    nod_free(part);
    EXPECT_EQ(closes.load(), 0);
    Bytes got(f.size);
    EXPECT_EQ(nod_read(file, got.data(), got.size()), int64_t(f.size));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), built().iso.begin() + f.offset));
    nod_free(file);
    EXPECT_EQ(closes.load(), 1);
}

TEST(Handles, SeekAndPositionArePerHandle) {
    NodHandle *disc = nullptr, *part = nullptr, *a = nullptr, *b = nullptr;
    ASSERT_EQ(orv::test::open_bytes(built().iso, &disc), NOD_RESULT_OK);
    ASSERT_EQ(nod_disc_open_partition_kind(disc, 0, nullptr, &part), NOD_RESULT_OK);
    const auto& f = file_named("/data/a.bin");
    ASSERT_EQ(nod_partition_open_file(part, f.fst_index, &a), NOD_RESULT_OK);
    ASSERT_EQ(nod_partition_open_file(part, f.fst_index, &b), NOD_RESULT_OK);
    const uint8_t* data = built().iso.data() + f.offset;

    uint8_t x[4];
    EXPECT_EQ(nod_seek(a, 100, 0), 100);
    EXPECT_EQ(nod_read(a, x, 4), 4);
    EXPECT_EQ(x[0], data[100]);
    EXPECT_EQ(nod_read(b, x, 4), 4); // b still at 0
    EXPECT_EQ(x[0], data[0]);
    EXPECT_EQ(nod_seek(a, -4, 1), 100);
    EXPECT_EQ(nod_seek(a, -1, 2), int64_t(f.size - 1));
    EXPECT_EQ(nod_seek(a, f.size + 10, 0), int64_t(f.size + 10)); // past the end reads nothing
    EXPECT_EQ(nod_read(a, x, 4), 0);
    EXPECT_EQ(nod_seek(a, -1, 0), -1);
    EXPECT_EQ(nod_seek(a, 0, 7), -1);
    EXPECT_EQ(nod_seek(a, INT64_MAX, 0), INT64_MAX);
    EXPECT_EQ(nod_seek(a, 1, 1), -1);

    // Directories, the root, unknown indices and other partition kinds are refused.
    NodHandle* bad = nullptr;
    EXPECT_EQ(nod_partition_open_file(part, 0, &bad), NOD_RESULT_ERR_OTHER);
    EXPECT_EQ(nod_partition_open_file(part, 2, &bad), NOD_RESULT_ERR_OTHER); // /data/
    EXPECT_EQ(nod_partition_open_file(part, 1000, &bad), NOD_RESULT_ERR_OTHER);
    EXPECT_EQ(nod_disc_open_partition_kind(disc, 1, nullptr, &bad), NOD_RESULT_ERR_OTHER);
    EXPECT_EQ(bad, nullptr);
    for (NodHandle* h : {a, b, part, disc}) nod_free(h);
}

uint32_t skip_directories(uint32_t index, uint32_t kind, const char*, uint32_t size, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(index);
    return kind == NOD_NODE_KIND_DIRECTORY ? size : index + 1;
}
uint32_t stay(uint32_t index, uint32_t, const char*, uint32_t, void* user) {
    ++*static_cast<int*>(user);
    return index;
}

TEST(Handles, FstWalkFollowsTheCallback) {
    NodHandle *disc = nullptr, *part = nullptr;
    ASSERT_EQ(orv::test::open_bytes(built().iso, &disc), NOD_RESULT_OK);
    ASSERT_EQ(nod_disc_open_partition_kind(disc, 0, nullptr, &part), NOD_RESULT_OK);
    std::vector<uint32_t> seen;
    nod_partition_iterate_fst(part, skip_directories, &seen);
    // Top level only: /COPYDATE, /data/ (skipped whole), /empty.bin, /last.bin, /nothing/, /static.str.
    EXPECT_EQ(seen.size(), 6u);
    int calls = 0;
    EXPECT_EQ(nod_partition_iterate_fst(part, stay, &calls), 1u); // a callback that does not advance ends the walk
    EXPECT_EQ(calls, 1);
    nod_free(part);
    nod_free(disc);
}

TEST(Handles, SdlStreamCallbacks) {
    SDL_IOStream* io = SDL_IOFromConstMem(built().iso.data(), built().iso.size());
    ASSERT_NE(io, nullptr);
    NodDiscStream s = nod_sdl_stream(io);
    NodHandle* disc = nullptr;
    ASSERT_EQ(nod_disc_open_stream(&s, nullptr, &disc), NOD_RESULT_OK) << nod_error_message();
    EXPECT_EQ(nod_disc_size(disc), built().iso.size());
    NodDiscHeader h{};
    ASSERT_EQ(nod_disc_header(disc, &h), NOD_RESULT_OK);
    EXPECT_EQ(h.console_magic[0], 0xC2);
    uint8_t buf[16];
    EXPECT_EQ(s.read_at(nullptr, 0, buf, 16), -1);
    nod_free(disc);
}

// Readers on threads of their own over one WIA disc of one-sector groups, more groups than the
// cache holds: body(reader index, read) runs on each, and read(at, len, buffer) counts a read
// that fails or differs from the plain image. Returns that count.
template <typename F>
int bad_reads_of_racing_readers(size_t readers, F body) {
    fx::WiaOptions o;
    o.chunk_size = 0x8000;
    NodHandle* disc = nullptr;
    EXPECT_EQ(orv::test::open_bytes(fx::write_wia(built().iso, o), &disc), NOD_RESULT_OK);
    if (!disc) return -1;
    const Bytes& iso = built().iso;
    std::atomic<int> bad{0};
    const auto read = [&](uint64_t at, uint64_t len, Bytes& buf) {
        if (nod_read_at(disc, at, buf.data(), len) != int64_t(len) ||
            !std::equal(buf.begin(), buf.begin() + len, iso.begin() + at))
            ++bad;
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < readers; ++t) threads.emplace_back([&, t] { body(t, read); });
    for (auto& th : threads) th.join();
    nod_free(disc);
    return bad.load();
}

TEST(Handles, ConcurrentReadersSeeTheirBytes) {
    // A cache much smaller than the disc forces eviction while threads race on it.
    const uint64_t size = built().iso.size();
    const auto random_pieces = [&](size_t t, const auto& read) {
        uint32_t rng = 99 + uint32_t(t);
        Bytes buf(0x9000);
        for (int i = 0; i < 60; ++i) {
            rng = rng * 1664525u + 1013904223u;
            read(rng % (size - buf.size()), buf.size(), buf);
        }
    };
    EXPECT_EQ(bad_reads_of_racing_readers(4, random_pieces), 0);
}

// Readers going through the disc in sequence at once, each in pieces of its own size, share
// the decodes queued ahead of them, run each other's queued decodes while they wait and see
// their own bytes.
TEST(Handles, ConcurrentSequentialReadersSeeTheirBytes) {
    struct Reader {
        uint64_t start, piece;
    };
    const Reader readers[] = {{0, 0x8000}, {0x4321, 0x5001}, {0x20000, 0x18000}, {0x8000, 0x100007}};
    const uint64_t size = built().iso.size();
    const auto in_sequence = [&](size_t t, const auto& read) {
        const Reader r = readers[t];
        Bytes buf(r.piece);
        for (uint64_t at = r.start; at < size; at += r.piece) read(at, std::min<uint64_t>(r.piece, size - at), buf);
    };
    EXPECT_EQ(bad_reads_of_racing_readers(std::size(readers), in_sequence), 0);
}

// The padding generator is a lagged Fibonacci sequence: every output word n >= 521 is
// word n - 521 xor word n - 32.
TEST(Junk, OutputFollowsTheLaggedRecurrence) {
    std::array<uint8_t, 68> seed{};
    for (size_t i = 0; i < seed.size(); ++i) seed[i] = uint8_t(i * 37 + 5);
    vantor::discimage::JunkGenerator gen;
    gen.seed(seed);
    Bytes out(521 * 4 * 5);
    gen.generate(out);
    auto word = [&](size_t n) { return fx::get_be32(out, n * 4); };
    for (size_t n = 521; n < out.size() / 4; ++n) ASSERT_EQ(word(n), word(n - 521) ^ word(n - 32)) << n;

    // Skipping is the same as generating and dropping, from any position.
    for (uint64_t skip : {1ull, 3ull, 2083ull, 2084ull, 2085ull, 0x7FFFull}) {
        gen.seed(seed);
        gen.skip(skip);
        Bytes tail(64);
        gen.generate(tail);
        vantor::discimage::JunkGenerator ref;
        ref.seed(seed);
        Bytes all(skip + 64);
        ref.generate(all);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + skip)) << skip;
    }

    gen.seed(std::array<uint8_t, 68>{});
    Bytes zeros(5000, 1);
    gen.generate(zeros);
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](uint8_t v) { return v == 0; }));
}

// Known bytes of the padding stream, so that a change to the generator cannot pass by
// comparing it with itself. The one-bit seed is worked by hand: its only set bit is shifted
// out by the expansion (word 0 << 23), so words 1-520 start as zero; the four warm-up steps
// xor word 0 only into words at multiples of 32 (and word 23 from word 512), never back into
// word 0, so each 2,084-byte block of output starts with 80 00 00 00 and its second word is
// zero. The other rows come from a separate model of the same description (seed expansion,
// bits 18-25 as the second byte of each word, four warm-up steps, lags 521 and 32).
TEST(Junk, GoldenBytesForKnownSeedsAndOffsets) {
    std::array<uint8_t, 68> one_bit{};
    one_bit[0] = 0x80;
    std::array<uint8_t, 68> ascending{};
    for (size_t i = 0; i < ascending.size(); ++i) ascending[i] = uint8_t(i);
    std::array<uint8_t, 68> all_ones{};
    all_ones.fill(0xFF);
    struct Case {
        const std::array<uint8_t, 68>* seed;
        uint64_t offset;
        std::array<uint8_t, 8> bytes;
    };
    const Case cases[] = {
        {&one_bit, 0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {&one_bit, 2084, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {&one_bit, 2083, {0, 0x80, 0, 0, 0, 0, 0, 0}},
        {&ascending, 0, {0x1d, 0x75, 0x7e, 0x0b, 0x64, 0x34, 0x64, 0x56}},
        {&ascending, 1, {0x75, 0x7e, 0x0b, 0x64, 0x34, 0x64, 0x56, 0xb7}},
        {&ascending, 2083, {0x84, 0xc4, 0x24, 0xb5, 0x62, 0x45, 0x6e, 0xf8}},
        {&ascending, 0x7FF8, {0x79, 0x46, 0x34, 0x3f, 0xe8, 0x0e, 0x1b, 0x02}},
        {&all_ones, 0, {0x1f, 0xc3, 0xfb, 0x32, 0xfe, 0x9c, 0xbf, 0x62}},
        {&all_ones, 2084, {0xf8, 0x1d, 0xbb, 0x61, 0xf0, 0x25, 0x40, 0x87}},
        {&all_ones, 0x7FF8, {0xb3, 0xc1, 0x83, 0xfa, 0x80, 0x1c, 0xb0, 0x47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        vantor::discimage::JunkGenerator gen;
        gen.seed(*c.seed);
        gen.skip(c.offset);
        Bytes got(8);
        gen.generate(got);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), c.bytes.begin()));
    }
}

} // namespace
