// The same synthetic disc written in every container kind reads back byte-equal through
// the disc, partition and file handles.
#include "console/discimage/nod.h"
#include "console/discimage/mem_stream.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::Compression;
namespace fx = orv::fixtures;

struct Disc {
    Bytes iso;
    fx::DiscLayout layout;
    std::vector<fx::JunkRun> junk;
};

// The edge-case disc with a stretch of generated padding that starts mid-sector.
const Disc& disc() {
    static const Disc d = [] {
        Disc d;
        d.iso = fx::build_disc_image(fx::edge_case_disc(), &d.layout);
        d.junk = fx::fill_junk(d.iso, 0x220123, 0x2E0000 - 0x220123, 77);
        return d;
    }();
    return d;
}

struct Case {
    std::string name;
    std::function<Bytes(const Disc&)> write;
    NodFormat format;
    NodCompression compression;
};

fx::WiaOptions rvz(Compression c, bool pack = true) {
    fx::WiaOptions o;
    o.compression = c;
    o.pack = pack;
    o.junk = disc().junk;
    return o;
}

fx::WiaOptions wia(Compression c, uint32_t chunk_size = 0x200000) {
    fx::WiaOptions o;
    o.rvz = false;
    o.compression = c;
    o.chunk_size = chunk_size;
    return o;
}

// Groups of one sector: the disc holds more groups than the group cache, so decoded groups'
// buffers are handed out again to groups of other kinds (data, padding, zeros, purged).
fx::WiaOptions small_groups(fx::WiaOptions o) {
    o.chunk_size = 0x8000;
    return o;
}

std::vector<Case> cases() {
    auto w = [](fx::WiaOptions o) { return [o](const Disc& d) { return fx::write_wia(d.iso, o); }; };
    auto tsz = [](fx::TszOptions o) { return [o](const Disc& d) { return fx::write_tsz(d.iso, o); }; };
    return {
        {"iso", [](const Disc& d) { return d.iso; }, NOD_FORMAT_ISO, NOD_COMPRESSION_NONE},
        {"rvz_zstd", w(rvz(Compression::zstd)), NOD_FORMAT_RVZ, NOD_COMPRESSION_ZSTD},
        {"rvz_lzma", w(rvz(Compression::lzma)), NOD_FORMAT_RVZ, NOD_COMPRESSION_LZMA},
        {"rvz_lzma2", w(rvz(Compression::lzma2)), NOD_FORMAT_RVZ, NOD_COMPRESSION_LZMA2},
        {"rvz_bzip2", w(rvz(Compression::bzip2)), NOD_FORMAT_RVZ, NOD_COMPRESSION_BZIP2},
        {"rvz_none_packed", w(rvz(Compression::none)), NOD_FORMAT_RVZ, NOD_COMPRESSION_NONE},
        {"rvz_zstd_unpacked", w(rvz(Compression::zstd, false)), NOD_FORMAT_RVZ, NOD_COMPRESSION_ZSTD},
        {"rvz_zstd_small_groups", w(small_groups(rvz(Compression::zstd))), NOD_FORMAT_RVZ, NOD_COMPRESSION_ZSTD},
        {"rvz_none_small_groups", w(small_groups(rvz(Compression::none))), NOD_FORMAT_RVZ, NOD_COMPRESSION_NONE},
        {"wia_none", w(wia(Compression::none)), NOD_FORMAT_WIA, NOD_COMPRESSION_NONE},
        {"wia_purge_small_groups", w(wia(Compression::purge, 0x8000)), NOD_FORMAT_WIA, NOD_COMPRESSION_PURGE},
        {"wia_purge", w(wia(Compression::purge)), NOD_FORMAT_WIA, NOD_COMPRESSION_PURGE},
        {"wia_bzip2", w(wia(Compression::bzip2)), NOD_FORMAT_WIA, NOD_COMPRESSION_BZIP2},
        {"wia_lzma", w(wia(Compression::lzma)), NOD_FORMAT_WIA, NOD_COMPRESSION_LZMA},
        {"wia_lzma2", w(wia(Compression::lzma2)), NOD_FORMAT_WIA, NOD_COMPRESSION_LZMA2},
        {"ciso_32k", [](const Disc& d) { return fx::write_ciso(d.iso, 0x8000); }, NOD_FORMAT_CISO,
         NOD_COMPRESSION_NONE},
        {"ciso_128k", [](const Disc& d) { return fx::write_ciso(d.iso, 0x20000); }, NOD_FORMAT_CISO,
         NOD_COMPRESSION_NONE},
        {"tsz_32k", tsz({}), NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE},
        {"tsz_128k_padded", tsz({0x20000, true}), NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE},
        {"tsz_stored", tsz({0x10000, false, true}), NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE},
        {"tts", [](const Disc& d) { return fx::write_tts(d.iso); }, NOD_FORMAT_TTS, NOD_COMPRESSION_NONE},
    };
}

class Formats : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Each container is written once and shared by the tests of its case.
        static std::map<std::string, Bytes> written;
        auto it = written.find(GetParam().name);
        if (it == written.end()) it = written.emplace(GetParam().name, GetParam().write(disc())).first;
        ASSERT_EQ(orv::test::open_bytes(it->second, &disc_), NOD_RESULT_OK) << nod_error_message();
    }
    void TearDown() override { nod_free(disc_); }
    NodHandle* disc_ = nullptr;
};

TEST_P(Formats, DetectsTheContainer) {
    NodDiscMeta meta{};
    ASSERT_EQ(nod_disc_meta(disc_, &meta), NOD_RESULT_OK);
    EXPECT_EQ(meta.format, uint32_t(GetParam().format));
    EXPECT_EQ(meta.compression, uint32_t(GetParam().compression));
    EXPECT_EQ(nod_disc_size(disc_), disc().iso.size());
    NodDiscHeader header{};
    ASSERT_EQ(nod_disc_header(disc_, &header), NOD_RESULT_OK);
    EXPECT_EQ(std::string(header.game_id, 6), "QHWE01");
    EXPECT_EQ(std::string(header.game_title), "Synthetic Disc Fixture");
}

TEST_P(Formats, WholeDiscAndRangesMatchThePlainImage) {
    const Bytes& iso = disc().iso;
    Bytes got;
    std::vector<uint8_t> buf(0x3001);
    for (int64_t n; (n = nod_read(disc_, buf.data(), buf.size())) > 0;)
        got.insert(got.end(), buf.begin(), buf.begin() + n);
    ASSERT_EQ(got.size(), iso.size()) << nod_error_message();
    EXPECT_TRUE(got == iso);

    uint32_t rng = 12345;
    auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
    for (int i = 0; i < 150; ++i) {
        uint64_t off = next() % iso.size();
        uint64_t len = 1 + next() % 0x30000;
        Bytes part(len);
        int64_t n = nod_read_at(disc_, off, part.data(), len);
        uint64_t want = std::min<uint64_t>(len, iso.size() - off);
        ASSERT_EQ(n, int64_t(want)) << off << " " << nod_error_message();
        ASSERT_TRUE(std::equal(part.begin(), part.begin() + n, iso.begin() + off)) << "range at " << off;
    }
    // At and past the end.
    Bytes tail(100);
    EXPECT_EQ(nod_read_at(disc_, iso.size() - 10, tail.data(), 100), 10);
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, iso.end() - 10));
    EXPECT_EQ(nod_read_at(disc_, iso.size(), tail.data(), 100), 0);
    EXPECT_EQ(nod_read_at(disc_, iso.size() + 5, tail.data(), 100), 0);
    EXPECT_EQ(nod_seek(disc_, -4, 2), int64_t(iso.size() - 4));
    EXPECT_EQ(nod_read(disc_, tail.data(), 100), 4);
    EXPECT_EQ(nod_read(disc_, tail.data(), 100), 0);
}

// Pieces spanning many groups: forwards (later groups decoded ahead of the reader) and
// backwards (no read-ahead), both equal to the plain image.
TEST_P(Formats, PiecesSpanningManyGroupsMatchThePlainImage) {
    const Bytes& iso = disc().iso;
    Bytes got(iso.size());
    const uint64_t piece = 0x100007;
    for (uint64_t at = 0; at < iso.size(); at += piece) {
        uint64_t len = std::min<uint64_t>(piece, iso.size() - at);
        ASSERT_EQ(nod_read_at(disc_, at, got.data() + at, len), int64_t(len)) << at << " " << nod_error_message();
    }
    EXPECT_TRUE(got == iso);
    std::fill(got.begin(), got.end(), uint8_t(0xA5));
    for (uint64_t end = iso.size(); end > 0;) {
        uint64_t at = end > 0x50000 ? end - 0x50000 : 0;
        ASSERT_EQ(nod_read_at(disc_, at, got.data() + at, end - at), int64_t(end - at)) << at;
        end = at;
    }
    EXPECT_TRUE(got == iso);
}

struct Visit {
    uint32_t kind;
    std::string name;
    uint32_t size;
};

uint32_t collect(uint32_t index, uint32_t kind, const char* name, uint32_t size, void* user) {
    (*static_cast<std::map<uint32_t, Visit>*>(user))[index] = {kind, name, size};
    return index + 1;
}

TEST_P(Formats, PartitionProgramImageAndFilesMatch) {
    NodHandle* part = nullptr;
    ASSERT_EQ(nod_disc_open_partition_kind(disc_, NOD_PARTITION_KIND_DATA, nullptr, &part), NOD_RESULT_OK)
        << nod_error_message();
    NodPartitionMeta meta{};
    ASSERT_EQ(nod_partition_meta(part, &meta), NOD_RESULT_OK);
    Bytes dol = fx::build_dol(fx::default_dol());
    ASSERT_EQ(meta.dol.size, dol.size());
    EXPECT_TRUE(std::equal(dol.begin(), dol.end(), meta.dol.data));
    ASSERT_EQ(meta.boot.size, 0x440u);
    EXPECT_TRUE(std::equal(meta.boot.data, meta.boot.data + 0x440, disc().iso.begin()));
    EXPECT_EQ(meta.fst.size, disc().layout.fst_size);

    std::map<uint32_t, Visit> seen;
    nod_partition_iterate_fst(part, collect, &seen);
    for (const auto& f : disc().layout.files) {
        ASSERT_TRUE(seen.count(f.fst_index)) << f.path;
        const Visit& v = seen[f.fst_index];
        EXPECT_EQ(v.kind, uint32_t(NOD_NODE_KIND_FILE));
        EXPECT_EQ(v.name, f.path.substr(f.path.rfind('/') + 1));
        EXPECT_EQ(v.size, f.size);

        NodHandle* file = nullptr;
        ASSERT_EQ(nod_partition_open_file(part, f.fst_index, &file), NOD_RESULT_OK) << f.path;
        Bytes got(f.size + 16);
        EXPECT_EQ(nod_read(file, got.data(), got.size()), int64_t(f.size)) << f.path;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + f.size, disc().iso.begin() + f.offset)) << f.path;
        EXPECT_EQ(nod_read(file, got.data(), got.size()), 0);
        nod_free(file);
    }
    nod_free(part);
}

INSTANTIATE_TEST_SUITE_P(Containers, Formats, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Packing, PaddingAndZerosAreStoredAsSeeds) {
    // The packed RVZ stores the 768 KiB of padding as seeds, so it is far smaller than the
    // same image with packing turned off.
    Bytes packed = fx::write_wia(disc().iso, rvz(Compression::none, true));
    Bytes plain = fx::write_wia(disc().iso, rvz(Compression::none, false));
    EXPECT_LT(packed.size() + 0xB0000, plain.size());
}

// Converters may store a group once for groups of equal bytes: the group table points both at
// the same stored bytes, near the group or far from it (here the group's own copy is left in
// the file, spoilt). Read in sequence, with the groups'
// stored bytes read ahead together where they lie close, each group decodes from its own entry.
TEST(Groups, GroupsSharingStoredBytesDecodeInSequence) {
    constexpr uint64_t kGroup = 0x8000;
    struct Case {
        const char* name;
        uint32_t group, shares; // `group` is stored as `shares` is
    };
    const Case cases[] = {
        {"the group before", 71, 70},
        {"a group far before", 80, 3},
        {"a group far after", 8, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes iso = disc().iso;
        std::copy_n(iso.begin() + c.shares * kGroup, kGroup, iso.begin() + c.group * kGroup);
        fx::WiaOptions o = small_groups(rvz(Compression::none, false));
        Bytes image = fx::write_wia(iso, o);
        const uint64_t table = (uint64_t(fx::get_be32(image, 0x48 + 0xC8)) << 32) | fx::get_be32(image, 0x48 + 0xCC);
        // The group's own stored bytes are spoilt: only its entry's offset leads to the right ones.
        const uint64_t own = uint64_t(fx::get_be32(image, table + c.group * 12)) << 2;
        std::fill_n(image.begin() + own, fx::get_be32(image, table + c.group * 12 + 4) & 0x7FFFFFFF, uint8_t(0xA5));
        for (int k = 0; k < 12; k += 4)
            fx::put_be32(image, table + c.group * 12 + k, fx::get_be32(image, table + c.shares * 12 + k));
        NodHandle* handle = nullptr;
        ASSERT_EQ(orv::test::open_bytes(image, &handle), NOD_RESULT_OK) << nod_error_message();
        Bytes got(iso.size());
        for (uint64_t at = 0; at < iso.size(); at += 0x10001) {
            const uint64_t len = std::min<uint64_t>(0x10001, iso.size() - at);
            ASSERT_EQ(nod_read_at(handle, at, got.data() + at, len), int64_t(len)) << at << " " << nod_error_message();
        }
        EXPECT_TRUE(got == iso);
        nod_free(handle);
    }
}

// Reads that follow each other decode ahead as far as their run has come: a short file load
// reads little of the image past its end, while a long run (a verification) reads far ahead so
// the decode threads stay busy.
TEST(Groups, ReadAheadGrowsWithTheRunOfReads) {
    constexpr uint64_t kGroup = 0x8000, kStart = 0x100000;
    fx::DiscSpec spec;
    spec.image_size = 16ull << 20;
    spec.files.push_back({"/data.bin", fx::pattern_bytes(3, 12u << 20), kStart});
    const Bytes iso = fx::build_disc_image(spec);
    const Bytes image = fx::write_wia(iso, small_groups(rvz(Compression::none, false)));
    const uint64_t table = (uint64_t(fx::get_be32(image, 0x48 + 0xC8)) << 32) | fx::get_be32(image, 0x48 + 0xCC);
    const uint32_t groups = fx::get_be32(image, 0x48 + 0xC4);
    // The last group whose stored bytes begin before `end` (groups are stored in disc order;
    // groups of zeros store nothing).
    const auto group_before = [&](uint64_t end) {
        uint32_t last = 0;
        for (uint32_t g = 0; g < groups; ++g)
            if ((fx::get_be32(image, table + g * 12 + 4) & 0x7FFFFFFF) != 0 &&
                uint64_t(fx::get_be32(image, table + g * 12)) << 2 < end)
                last = g;
        return last;
    };
    struct Case {
        const char* name;
        uint64_t length, piece;
        uint32_t min_past, max_past; // groups read past the last one the reads asked for
    };
    const Case cases[] = {
        {"a short file load", 0x10000, 0x1000, 0, 8}, // at most one group per decode thread
        {"a long run", 4u << 20, 0x10000, 32, 128},   // half a window or more, within the cache
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<uint64_t> furthest{0};
        NodDiscStream stream = orv::test::mem_stream_tracking(image, &furthest);
        NodHandle* handle = nullptr;
        ASSERT_EQ(nod_disc_open_stream(&stream, nullptr, &handle), NOD_RESULT_OK) << nod_error_message();
        furthest = 0; // opening reads the tables wherever they lie
        Bytes got(c.length);
        for (uint64_t at = 0; at < c.length; at += c.piece)
            ASSERT_EQ(nod_read_at(handle, kStart + at, got.data() + at, c.piece), int64_t(c.piece));
        nod_free(handle);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), iso.begin() + kStart));
        const uint32_t last = uint32_t((kStart + c.length - 1) / kGroup);
        const uint32_t reached = group_before(furthest.load());
        EXPECT_GE(reached, last + c.min_past);
        EXPECT_LE(reached, last + c.max_past);
    }
}

} // namespace
