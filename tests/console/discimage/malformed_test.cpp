// Malformed and foreign images fail with a result code and a message, at open, at the
// first read of the damaged part, or when the partition is opened; never a crash.
#include "console/discimage/nod.h"
#include "console/discimage/mem_stream.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::Compression;
namespace fx = orv::fixtures;

const Bytes& iso() {
    static const Bytes b = fx::build_disc_image(fx::edge_case_disc());
    return b;
}

uint64_t be64(const Bytes& b, size_t at) { return uint64_t(fx::get_be32(b, at)) << 32 | fx::get_be32(b, at + 4); }
void set_be64(Bytes& b, size_t at, uint64_t v) {
    fx::put_be32(b, at, uint32_t(v >> 32));
    fx::put_be32(b, at + 4, uint32_t(v));
}
void set_le(Bytes& b, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

fx::WiaOptions rvz(Compression c, fx::Tamper tamper = {}, bool pack = true) {
    fx::WiaOptions o;
    o.compression = c;
    o.pack = pack;
    o.tamper = std::move(tamper);
    return o;
}

// An edit of an RVZ image; the headers get fresh hashes after it, so that the checks behind
// the hash checks are what meets the edit.
Bytes rvz_with(Compression c, const std::function<void(Bytes&)>& edit) {
    Bytes b = fx::write_wia(iso(), rvz(c));
    edit(b);
    fx::seal_wia_headers(b);
    return b;
}

// An edit of a WIA image whose tables and groups are purged (they carry SHA-1 hashes).
Bytes purged_wia_with(const std::function<void(Bytes&)>& edit) {
    fx::WiaOptions o = rvz(Compression::purge);
    o.rvz = false;
    o.chunk_size = 0x200000;
    Bytes b = fx::write_wia(iso(), o);
    edit(b);
    return b;
}

// A megabyte of noise that starts with no container's magic word.
Bytes noise() {
    Bytes b(1 << 20);
    std::mt19937 random(75);
    std::generate(b.begin(), b.end(), [&] { return uint8_t(random()); });
    return b;
}

Bytes iso_with(const std::function<void(Bytes&)>& edit) {
    Bytes b = iso();
    edit(b);
    return b;
}

// The disc with 64 KiB free after its last file.
const Bytes& padded_iso() {
    static const Bytes b = [] {
        Bytes padded = iso();
        padded.resize(iso().size() + 0x10000, 0);
        return padded;
    }();
    return b;
}

// The disc (or the padded one) in a TTS wrapper of the default header size, edited.
constexpr uint32_t kTtsHeader = 0x8000;
Bytes tts_with(const std::function<void(Bytes&)>& edit, const Bytes& disc = iso()) {
    Bytes b = fx::write_tts(disc, kTtsHeader);
    edit(b);
    return b;
}

// A TTS header's file-system table size and its repeat.
void set_table_size(Bytes& b, uint32_t size) {
    fx::put_be32(b, 0x14, size);
    fx::put_be32(b, 0x18, size);
}

// The index of the disc's first file entry in its file-system table.
uint32_t first_file_entry() {
    const uint32_t fst = fx::get_be32(iso(), 0x424), count = fx::get_be32(iso(), fst + 8);
    for (uint32_t i = 1; i < count; ++i)
        if (iso()[fst + 12 * i] == 0) return i;
    return 0;
}

Bytes tsz_with(fx::TszOptions o, const std::function<void(Bytes&)>& edit = {}) {
    Bytes b = fx::write_tsz(iso(), o);
    if (edit) edit(b);
    return b;
}

fx::Tamper drop_last_byte(uint32_t group) {
    return [group](uint32_t g, Bytes& p) {
        if (g == group) p.pop_back();
    };
}

enum class Phase { open, read, partition };

struct Case {
    std::string name;
    std::function<Bytes()> make;
    Phase phase;
    NodResult code;
    std::string message;
};

constexpr size_t kH2 = 0x48;

std::vector<Case> cases() {
    auto fmt = NOD_RESULT_ERR_FORMAT;
    // A container recognised by its magic that does not open is damaged.
    auto damaged = NOD_RESULT_ERR_DAMAGED;
    return {
        {"empty", [] { return Bytes{}; }, Phase::open, fmt, "Not a disc image"},
        {"tiny_plain", [] { return Bytes(100, 7); }, Phase::open, fmt, "too small"},
        {"later_console_plain",
         [] {
             return iso_with([](Bytes& b) {
                 fx::put_be32(b, 0x18, 0x5D1C9EA3);
                 fx::put_be32(b, 0x1C, 0);
             });
         },
         Phase::open, fmt, "later console"},
        {"later_console_wia", [] { return rvz_with(Compression::zstd, [](Bytes& b) { fx::put_be32(b, kH2, 2); }); },
         Phase::open, fmt, "later console"},
        {"later_console_tsz", [] { return tsz_with({}, [](Bytes& b) { set_le(b, 4, 1, 4); }); }, Phase::open, fmt,
         "later console"},
        {"random_megabyte", noise, Phase::open, fmt, "Not a disc image"},
        {"plain_without_magic", [] { return iso_with([](Bytes& b) { fx::put_be32(b, 0x1C, 0); }); }, Phase::open, fmt,
         "no disc magic"},
        {"rvz_truncated_headers",
         [] {
             Bytes b = fx::write_wia(iso(), rvz(Compression::zstd));
             b.resize(0x60);
             return b;
         },
         Phase::open, damaged, "truncated"},
        {"rvz_partition_hash", [] { return rvz_with(Compression::zstd, [](Bytes& b) { b[kH2 + 0xA0 + 7] ^= 0x10; }); },
         Phase::open, damaged, "RVZ partition table is damaged"},
        {"rvz_disc_size_past_groups",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { set_be64(b, 0x24, iso().size() + 0x8000); }); },
         Phase::open, damaged, "larger than the 3112960 bytes its groups hold"},
        {"wia_purged_raw_table_hash",
         [] {
             return purged_wia_with([](Bytes& b) {
                 const size_t end = size_t(be64(b, kH2 + 0xB8)) + fx::get_be32(b, kH2 + 0xC0);
                 b[end - 21] ^= 1; // the table's last byte: the low bit of its group count
             });
         },
         Phase::open, damaged, "Raw-data table is damaged"},
        {"wia_purged_group_hash", [] { return purged_wia_with([](Bytes& b) { b[0x124 + 8] ^= 1; }); }, Phase::read, fmt,
         "Group 0 is damaged"},
        {"rvz_chunk_size",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { fx::put_be32(b, kH2 + 0x0C, 0x1234); }); }, Phase::open,
         damaged, "chunk size"},
        {"rvz_disc_size", [] { return rvz_with(Compression::zstd, [](Bytes& b) { set_be64(b, 0x24, 1ull << 40); }); },
         Phase::open, damaged, "disc size"},
        {"rvz_unknown_method",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { fx::put_be32(b, kH2 + 4, 1); }); }, Phase::open,
         damaged, "compression method"},
        {"rvz_raw_table_outside",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { set_be64(b, kH2 + 0xB8, b.size() - 2); }); },
         Phase::open, damaged, "Raw-data table"},
        {"rvz_group_table_outside",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { fx::put_be32(b, kH2 + 0xD0, 0x7FFFFFFF); }); },
         Phase::open, damaged, "Group table"},
        {"rvz_too_many_groups",
         [] { return rvz_with(Compression::zstd, [](Bytes& b) { fx::put_be32(b, kH2 + 0xC4, 0x10000000); }); },
         Phase::open, damaged, "groups"},
        {"rvz_group_outside",
         [] {
             return rvz_with(Compression::none,
                             [](Bytes& b) { fx::put_be32(b, size_t(be64(b, kH2 + 0xC8)) + 12, 0x3FFFFFFF); });
         },
         Phase::open, damaged, "lies outside the image"},
        {"rvz_raw_range_outside",
         [] {
             return rvz_with(Compression::none,
                             [](Bytes& b) { set_be64(b, size_t(be64(b, kH2 + 0xB8)) + 8, 1ull << 33); });
         },
         Phase::open, damaged, "raw-data range"},
        {"rvz_corrupt_zstd",
         [] {
             return rvz_with(Compression::zstd, [](Bytes& b) {
                 for (int i = 0; i < 16; ++i) b[0x124 + 8 + i] ^= 0x5A;
             });
         },
         Phase::read, fmt, "Group 0"},
        {"rvz_zstd_short_group", [] { return fx::write_wia(iso(), rvz(Compression::zstd, drop_last_byte(1), false)); },
         Phase::read, fmt, "decompresses to"},
        {"rvz_lzma_short_group", [] { return fx::write_wia(iso(), rvz(Compression::lzma, drop_last_byte(1), false)); },
         Phase::read, fmt, "Group 1 decompresses to 131071 bytes"},
        {"rvz_bzip2_short_group",
         [] { return fx::write_wia(iso(), rvz(Compression::bzip2, drop_last_byte(1), false)); }, Phase::read, fmt,
         "decompresses to"},
        {"rvz_packed_short_group", [] { return fx::write_wia(iso(), rvz(Compression::none, drop_last_byte(1))); },
         Phase::read, fmt, "packed"},
        {"rvz_packed_run_overruns",
         [] {
             return fx::write_wia(iso(), rvz(Compression::zstd, [](uint32_t g, Bytes& p) {
                                      if (g == 1) fx::put_be32(p, 0, 0x7FFFFFFF);
                                  }));
         },
         Phase::read, fmt, "overruns"},
        {"wia_lzma2_long_group",
         [] {
             fx::WiaOptions o = rvz(Compression::lzma2, [](uint32_t g, Bytes& p) {
                 if (g == 0) p.push_back(1);
             });
             o.rvz = false;
             return fx::write_wia(iso(), o);
         },
         Phase::read, fmt, "Group 0"},
        {"wia_purge_segment_outside",
         [] {
             fx::WiaOptions o = rvz(Compression::purge);
             o.rvz = false;
             o.chunk_size = 0x200000;
             Bytes b = fx::write_wia(iso(), o);
             fx::put_be32(b, 0x124, 0x1FFFF0); // first segment's offset
             return b;
         },
         Phase::read, fmt, "purged segment"},
        {"tsz_extent", [] { return tsz_with({}, [](Bytes& b) { set_le(b, 32 + 8, 0x7FFFFFFF, 8); }); }, Phase::open,
         damaged, "invalid extent"},
        {"tsz_block_count", [] { return tsz_with({}, [](Bytes& b) { set_le(b, 28, 3, 4); }); }, Phase::open, damaged,
         "blocks where"},
        {"tsz_tables_outside", [] { return tsz_with({}, [](Bytes& b) { b.resize(200); }); }, Phase::open, damaged,
         "past the end"},
        {"tsz_checksum", [] { return tsz_with({}, [](Bytes& b) { b.back() ^= 1; }); }, Phase::read, fmt, "checksum"},
        {"tsz_bad_zlib",
         [] {
             return tsz_with({0x8000, false, false, [](uint32_t i, Bytes& p) {
                                  if (i == 2) p[p.size() / 2] ^= 0xFF;
                              }});
         },
         Phase::read, fmt, "TSZ block 2 (at 0x"},
        {"tsz_short_block",
         [] {
             return tsz_with({0x8000, false, false, [](uint32_t i, Bytes& p) {
                                  if (i == 3) p = fx::zlib_compress(Bytes(100, 1));
                              }});
         },
         Phase::read, fmt, "holds 100 bytes"},
        {"ciso_block_size",
         [] {
             Bytes b = fx::write_ciso(iso());
             set_le(b, 4, 0, 4);
             return b;
         },
         Phase::open, damaged, "block size"},
        {"ciso_map_value",
         [] {
             Bytes b = fx::write_ciso(iso());
             b[9] = 2;
             return b;
         },
         Phase::open, damaged, "invalid value"},
        {"ciso_truncated",
         [] {
             Bytes b = fx::write_ciso(iso());
             b.resize(0x8000 + 0x10000);
             return b;
         },
         Phase::open, damaged, "truncated"},
        {"tts_header_size",
         [] {
             Bytes b = fx::write_tts(iso());
             fx::put_be32(b, 8, 0x7FFFFFFF);
             return b;
         },
         Phase::open, damaged, "header size"},
        {"tts_fst_outside",
         [] {
             Bytes b = fx::write_tts(iso());
             set_table_size(b, 0x7FFFFFFF);
             return b;
         },
         Phase::open, damaged, "file-system table (0x7fffffff bytes at 0xa700) lies outside the image"},
        // The header's values checked against the disc behind it and against each other.
        {"tts_header_size_shifted", [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x08, kTtsHeader + 0x40); }); },
         Phase::open, damaged, "header size 0x8040 does not lead to a disc: no disc magic word at 0x805c"},
        {"tts_table_size_repeat", [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x18, 0x1000); }); }, Phase::open,
         damaged, "disagrees with its repeat 0x1000"},
        {"tts_table_moved",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x10, fx::get_be32(b, 0x10) + 0x40); }); }, Phase::open,
         damaged, "does not end at the file-system table at 0xa740"},
        {"tts_program_image_moved",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x1C, fx::get_be32(b, 0x1C) - 0x40); }); }, Phase::open,
         damaged, "program image of 0x200 bytes at 0xa4c0 does not end"},
        {"tts_file_area_in_the_table", [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x24, 0xa700); }); },
         Phase::open, damaged, "file area offset 0xa700 lies inside the file-system table"},
        {"tts_virtual_file_area_moved_up",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x34, fx::get_be32(b, 0x34) + 0x40); }); }, Phase::open,
         damaged, "lies before the file area at 0x100040"},
        {"tts_virtual_file_area_moved_down",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x34, fx::get_be32(b, 0x34) - 0x40); }, padded_iso()); },
         Phase::open, damaged, "file area at 0xfffc0 does not start with its first file, which lies at 0x100000"},
        // The file area (header 0x24) lies between the header's end and the file's end; the table
        // holds its entries; every file, moved from the virtual file area, lies inside the disc.
        {"tts_file_area_past_the_end", [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x24, 0xFFFFFFFF); }); },
         Phase::open, damaged, "file area offset 0xffffffff lies outside"},
        {"tts_file_area_in_the_header",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x24, kTtsHeader - 1); }); }, Phase::open, damaged,
         "file area offset 0x7fff lies outside"},
        {"tts_table_of_one_byte", [] { return tts_with([](Bytes& b) { set_table_size(b, 1); }); }, Phase::open, damaged,
         "table of 1 bytes holds no entry"},
        {"tts_table_of_no_bytes", [] { return tts_with([](Bytes& b) { set_table_size(b, 0); }); }, Phase::open, damaged,
         "holds no entry"},
        {"tts_table_shorter_than_its_entries", [] { return tts_with([](Bytes& b) { set_table_size(b, 12); }); },
         Phase::open, damaged, "cannot hold its"},
        {"tts_file_area_at_the_end",
         [] { return tts_with([](Bytes& b) { fx::put_be32(b, 0x24, uint32_t(b.size())); }); }, Phase::open, damaged,
         "lies outside the disc"},
        {"tts_file_entry_past_the_disc",
         [] {
             return tts_with([](Bytes& b) {
                 fx::put_be32(b, kTtsHeader + fx::get_be32(iso(), 0x424) + 12 * first_file_entry() + 4, 0xFFFFFF00);
             });
         },
         Phase::open, damaged, "lies outside the disc"},
        {"fst_outside_disc", [] { return iso_with([](Bytes& b) { fx::put_be32(b, 0x424, 0xFFFFFF00); }); },
         Phase::partition, fmt, "file-system table"},
        {"fst_entry_count",
         [] { return iso_with([](Bytes& b) { fx::put_be32(b, fx::get_be32(b, 0x424) + 8, 100000); }); },
         Phase::partition, fmt, "entries"},
        {"fst_directory_end",
         [] {
             return iso_with([](Bytes& b) {
                 // Entry 2 is /data/; make it end past the root's range.
                 fx::put_be32(b, fx::get_be32(b, 0x424) + 2 * 12 + 8, 1000);
             });
         },
         Phase::partition, fmt, "outside its parent"},
        {"fst_name_outside",
         [] { return iso_with([](Bytes& b) { fx::put_be32(b, fx::get_be32(b, 0x424) + 12, 0x00FFFFFF); }); },
         Phase::partition, fmt, "name outside"},
        {"fst_empty_name",
         [] {
             return iso_with([](Bytes& b) {
                 // Entry 1's name offset moved onto the zero that ends its name.
                 const size_t fst = fx::get_be32(b, 0x424), strings = fst + 12 * size_t(fx::get_be32(b, fst + 8));
                 const uint32_t word = fx::get_be32(b, fst + 12), name = word & 0xFFFFFF;
                 const size_t length = std::strlen(reinterpret_cast<const char*>(&b[strings + name]));
                 fx::put_be32(b, fst + 12, (word & 0xFF000000u) | uint32_t(name + length));
             });
         },
         Phase::partition, fmt, "File-system table entry 1 has an empty name"},
        {"dol_outside_disc", [] { return iso_with([](Bytes& b) { fx::put_be32(b, 0x420, 0xFFFFFFF0); }); },
         Phase::partition, fmt, "main program image"},
        // A plain image cut short lacks what its header places: damaged, found when it opens.
        {"plain_cut_in_a_file", [] { return iso_with([](Bytes& b) { b.resize(b.size() - 1); }); }, Phase::open, damaged,
         "Damaged ISO image: it is cut short"},
        {"plain_cut_in_the_file_table",
         [] { return iso_with([](Bytes& b) { b.resize(fx::get_be32(b, 0x424) + 12); }); }, Phase::open, damaged,
         "Damaged ISO image: it is cut short"},
        {"plain_cut_in_the_program_image",
         [] { return iso_with([](Bytes& b) { b.resize(fx::get_be32(b, 0x420) + 0x100); }); }, Phase::open, damaged,
         "Damaged ISO image: it is cut short"},
    };
}

class Malformed : public testing::TestWithParam<Case> {};

TEST_P(Malformed, FailsWithAMessage) {
    const Case& c = GetParam();
    std::atomic<int> closes{0};
    NodHandle* disc = nullptr;
    NodResult rc = orv::test::open_bytes(c.make(), &disc, &closes);
    if (c.phase == Phase::open) {
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(disc, nullptr);
        EXPECT_NE(std::string(nod_error_message()).find(c.message), std::string::npos) << nod_error_message();
        EXPECT_EQ(closes.load(), 1);
        return;
    }
    ASSERT_EQ(rc, NOD_RESULT_OK) << nod_error_message();
    if (c.phase == Phase::read) {
        Bytes buf(0x40000);
        int64_t n;
        while ((n = nod_read(disc, buf.data(), buf.size())) > 0) {}
        EXPECT_EQ(n, -1);
        EXPECT_NE(std::string(nod_error_message()).find(c.message), std::string::npos) << nod_error_message();
    } else {
        NodHandle* part = nullptr;
        EXPECT_EQ(nod_disc_open_partition_kind(disc, 0, nullptr, &part), c.code);
        EXPECT_EQ(part, nullptr);
        EXPECT_NE(std::string(nod_error_message()).find(c.message), std::string::npos) << nod_error_message();
    }
    nod_free(disc);
    EXPECT_EQ(closes.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Images, Malformed, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Every single-bit flip in the two headers of a WIA and of an RVZ image: the open refuses it,
// naming the header the flip lies in (a flipped magic word leaves neither a container nor a
// plain disc), or the image reads as the disc it holds; never as other bytes.
TEST(Malformed, EveryHeaderBitFlipIsRefusedOrReadsTheDisc) {
    for (bool is_rvz : {false, true}) {
        SCOPED_TRACE(is_rvz ? "RVZ" : "WIA");
        fx::WiaOptions o = rvz(is_rvz ? Compression::zstd : Compression::lzma);
        o.rvz = is_rvz;
        const Bytes image = fx::write_wia(iso(), o);
        const size_t headers = kH2 + fx::get_be32(image, 0x0C);
        ASSERT_EQ(headers, 0x124u);
        Bytes got(iso().size());
        for (size_t bit = 0; bit < headers * 8; ++bit) {
            Bytes damaged = image;
            damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
            NodHandle* disc = nullptr;
            if (orv::test::open_bytes(std::move(damaged), &disc) != NOD_RESULT_OK) {
                const std::string message = nod_error_message();
                const std::string expected = bit < 4 * 8     ? "Not a disc image"
                                             : bit < kH2 * 8 ? std::string(is_rvz ? "RVZ" : "WIA") + " header 1"
                                                             : std::string(is_rvz ? "RVZ" : "WIA") + " header 2";
                EXPECT_NE(message.find(expected), std::string::npos) << "bit " << bit << ": " << message;
                continue;
            }
            const int64_t n = nod_read_at(disc, 0, got.data(), got.size());
            EXPECT_EQ(nod_disc_size(disc), iso().size()) << "bit " << bit;
            EXPECT_TRUE(n < 0 || (n == int64_t(got.size()) && got == iso())) << "bit " << bit << " read wrong bytes";
            nod_free(disc);
        }
    }
}

// Each field of a TTS header changed alone, by a few bytes, by a sector or more, or to 0 or
// all ones: the open refuses the image as not a disc or as damaged, or it reads as the disc it
// holds; never as other bytes (a header size moved by 0x40 once shifted every read by 0x40). The
// disc as built (its last file ends the disc) and the same disc with 64 KiB free after its last
// file, where a moved file area once kept every file inside the disc and read them all wrong.
TEST(Malformed, EveryTtsHeaderFieldChangeIsRefusedOrReadsTheDisc) {
    for (const Bytes* disc : std::vector<const Bytes*>{&iso(), &padded_iso()}) {
        SCOPED_TRACE(fmt::format("disc of {:#x} bytes", disc->size()));
        const Bytes image = fx::write_tts(*disc, kTtsHeader);
        const int64_t deltas[] = {1, -1, 4, -4, 0x20, -0x20, 0x40, -0x40, 0x800, -0x800, 0x8000, -0x8000};
        const uint32_t fst_end = fx::get_be32(image, 0x10) + fx::get_be32(image, 0x14);
        const uint32_t free_after = uint32_t(disc->size() - iso().size());
        Bytes got(disc->size());
        int opened = 0, refused = 0;
        for (size_t field = 0; field < 0x38; field += 4) {
            const uint32_t good = fx::get_be32(image, field);
            std::vector<uint32_t> values = {0, 0xFFFFFFFF};
            for (int64_t d : deltas) values.push_back(uint32_t(int64_t(good) + d));
            for (uint32_t value : values) {
                if (value == good) continue;
                // The file area's offset in the file (0x24) has no repeat in the header, and every
                // file moves with it: moved down into the gap between the file-system table and the
                // first file, or up into the free space after the last one, it agrees with
                // everything else.
                if (field == 0x24 &&
                    ((value < good && value >= fst_end) || (value > good && value - good <= free_after)))
                    continue;
                SCOPED_TRACE(fmt::format("field {:#x}: {:#x} -> {:#x}", field, good, value));
                Bytes damaged = image;
                fx::put_be32(damaged, field, value);
                NodHandle* handle = nullptr;
                const NodResult rc = orv::test::open_bytes(std::move(damaged), &handle);
                if (rc != NOD_RESULT_OK) {
                    ++refused;
                    EXPECT_TRUE(rc == NOD_RESULT_ERR_DAMAGED || (field == 0 && rc == NOD_RESULT_ERR_FORMAT))
                        << rc << ": " << nod_error_message();
                    continue;
                }
                ++opened;
                EXPECT_EQ(nod_disc_size(handle), disc->size());
                std::fill(got.begin(), got.end(), 0);
                const int64_t n = nod_read_at(handle, 0, got.data(), got.size());
                EXPECT_TRUE(n < 0 || (n == int64_t(got.size()) && got == *disc)) << "read wrong bytes";
                nod_free(handle);
            }
        }
        // The fields no read depends on (version, sizes of areas not used) open and read the disc.
        EXPECT_GT(opened, 0);
        EXPECT_GT(refused, 0);
    }
}

TEST(Malformed, FailingStreamIsAnIoError) {
    std::atomic<int> closes{0};
    NodDiscStream s = orv::test::mem_stream(iso(), &closes);
    static_cast<orv::test::MemStream*>(s.user_data)->fail_reads = true;
    NodHandle* disc = nullptr;
    EXPECT_EQ(nod_disc_open_stream(&s, nullptr, &disc), NOD_RESULT_ERR_IO);
    EXPECT_NE(std::string(nod_error_message()).find("Failed to read"), std::string::npos);
    EXPECT_EQ(closes.load(), 1);
}

TEST(Malformed, ChecksumsAreSkippedWhenTurnedOff) {
    Bytes image = tsz_with({}, [](Bytes& b) { set_le(b, 32 + 95 * 8, 0, 4); }); // block 0's Adler-32
    NodDiscStream s = orv::test::mem_stream(image);
    NodDiscOptions options{0, 0};
    NodHandle* disc = nullptr;
    ASSERT_EQ(nod_disc_open_stream(&s, &options, &disc), NOD_RESULT_OK) << nod_error_message();
    Bytes buf(0x100);
    EXPECT_EQ(nod_read(disc, buf.data(), buf.size()), 0x100);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), iso().begin()));
    nod_free(disc);

    // With checksums on, the open itself fails: it reads the boot header from block 0.
    s = orv::test::mem_stream(image);
    EXPECT_EQ(nod_disc_open_stream(&s, nullptr, &disc), NOD_RESULT_ERR_DAMAGED);
    EXPECT_NE(std::string(nod_error_message()).find("checksum"), std::string::npos);
}

// A damaged block of the zlib block format names the block and where it lies, like the
// group errors of the other formats; it is decoded once, and every later read of it gives the
// same error from the cache instead of reading and decoding it again.
TEST(Malformed, DamagedTszBlockIsNamedAndDecodedOnce) {
    const Bytes image = tsz_with({0x8000, false, false, [](uint32_t i, Bytes& p) {
                                      if (i == 2) p[p.size() / 2] ^= 0xFF;
                                  }});
    const uint32_t count = uint32_t(image[28]) | uint32_t(image[29]) << 8;
    uint64_t block_start = 0;
    for (int i = 0; i < 8; ++i) block_start |= uint64_t(image[32 + 2 * 8 + i]) << (8 * i);
    const uint64_t at = 32 + uint64_t(count) * 12 + block_start;

    std::atomic<int> reads{0};
    NodDiscStream s = orv::test::mem_stream(image, nullptr, &reads);
    NodDiscOptions options{0, 0}; // checksums off: the zlib stream itself is what fails
    NodHandle* disc = nullptr;
    ASSERT_EQ(nod_disc_open_stream(&s, &options, &disc), NOD_RESULT_OK) << nod_error_message();
    Bytes buf(0x100);
    ASSERT_LT(nod_read_at(disc, 2 * 0x8000 + 0x10, buf.data(), buf.size()), 0);
    const std::string first = nod_error_message();
    EXPECT_NE(first.find(fmt::format("TSZ block 2 (at {:#x}): Corrupt zlib data", at)), std::string::npos) << first;
    const int reads_after_first = reads.load();
    for (int i = 0; i < 50; ++i) {
        ASSERT_LT(nod_read_at(disc, 2 * 0x8000 + uint64_t(i) * 0x100, buf.data(), buf.size()), 0);
        EXPECT_EQ(std::string(nod_error_message()), first);
    }
    EXPECT_EQ(reads.load(), reads_after_first);
    // Other blocks still read.
    EXPECT_EQ(nod_read_at(disc, 0x8000, buf.data(), buf.size()), int64_t(buf.size()));
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), iso().begin() + 0x8000));
    nod_free(disc);
}

// Reads in sequence decode the groups after them in advance, on the decode threads or on the
// reader while it waits: a damaged group fails only the reads that need it, with its own
// message, every time; the reads before and after it return the disc's bytes.
TEST(Malformed, DamagedGroupFailsOnlyTheReadsThatNeedIt) {
    constexpr uint32_t kGroup = 0x8000, kDamaged = 40;
    struct Case {
        const char* name;
        Compression compression;
        bool pack;
        uint64_t piece;
    };
    const Case cases[] = {
        {"zstd, a group per read", Compression::zstd, false, kGroup},
        {"zstd, three groups per read", Compression::zstd, false, 3 * kGroup},
        {"lzma, odd pieces", Compression::lzma, false, 0x5001},
        {"packed, odd pieces", Compression::none, true, 0x11003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::WiaOptions o = rvz(c.compression, drop_last_byte(kDamaged), c.pack);
        o.chunk_size = kGroup;
        NodDiscStream s = orv::test::mem_stream(fx::write_wia(iso(), o));
        NodHandle* disc = nullptr;
        ASSERT_EQ(nod_disc_open_stream(&s, nullptr, &disc), NOD_RESULT_OK) << nod_error_message();
        const uint64_t bad_from = uint64_t(kDamaged) * kGroup, bad_to = bad_from + kGroup;
        Bytes buf(c.piece);
        int failed = 0;
        for (uint64_t at = 0; at < iso().size(); at += c.piece) {
            const uint64_t len = std::min<uint64_t>(c.piece, iso().size() - at);
            const int64_t n = nod_read_at(disc, at, buf.data(), len);
            if (at < bad_to && at + len > bad_from) {
                ++failed;
                EXPECT_LT(n, 0) << at;
                EXPECT_NE(std::string(nod_error_message()).find("Group 40"), std::string::npos) << nod_error_message();
                continue;
            }
            ASSERT_EQ(n, int64_t(len)) << at << " " << nod_error_message();
            ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + n, iso().begin() + at)) << at;
        }
        EXPECT_GE(failed, 1);
        EXPECT_LT(nod_read_at(disc, bad_from + 7, buf.data(), 1), 0);
        EXPECT_NE(std::string(nod_error_message()).find("Group 40"), std::string::npos) << nod_error_message();
        nod_free(disc);
    }
}

} // namespace
