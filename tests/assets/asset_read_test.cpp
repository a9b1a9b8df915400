// The reader on patterned images through a synthetic rows file: every source and swap kind,
// destinations by name, loose files, missing lines and untouched destinations; the palette
// post-step; the action tables.
#include "assets/actable.h"
#include "assets/asset_pass.h"
#include "assets/asset_read.h"
#include "assets/asset_rows.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "assets_test_support.h"
#include "fixtures/szs_encoders.h"

#include <cstring>
#include <functional>

namespace orv::test::assets {
namespace {

constexpr uint32_t kRelSize = 70000;
constexpr uint32_t kDolSize = 4096;

// Expected bytes of a read of `size` bytes at `offset` of an image with pattern `at`.
using Pattern = uint8_t (*)(uint32_t);
Bytes plain(Pattern at, uint32_t offset, uint32_t size) {
    Bytes out;
    for (uint32_t i = 0; i < size; ++i) out.push_back(at(offset + i));
    return out;
}
// Byte i of a unit of `unit` bytes comes from the mirrored position; a partial unit stays.
Bytes reversed_units(Pattern at, uint32_t offset, uint32_t size, uint32_t unit) {
    Bytes out;
    for (uint32_t i = 0; i < size; ++i) {
        const uint32_t base = i / unit * unit;
        out.push_back(base + unit <= size ? at(offset + base + (unit - 1 - (i - base))) : at(offset + i));
    }
    return out;
}
Bytes vertex_records(Pattern at, uint32_t offset, uint32_t size) {
    Bytes out;
    for (uint32_t i = 0; i < size; ++i) {
        const bool whole = i / 16 * 16 + 16 <= size;
        const bool word = i % 16 < 12;
        out.push_back(whole && word ? at(offset + (i ^ 1)) : at(offset + i));
    }
    return out;
}

template <size_t N>
Bytes bytes_of(const uint8_t (&a)[N]) {
    return Bytes(a, a + N);
}

class AssetRead : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        open_disc(disc_with(dol_image(kDolSize), orv::fixtures::yaz0_encode(rel_image(kRelSize))));
    }
};

TEST_F(AssetRead, RowsOfEverySourceAndSwapKind) {
    static uint8_t rel_none[40], rel_16[33], rel_v[40], rel_32[18], dol_v[32], dol_none[12], big[64];
    static uint8_t loose_be[8], loose_short[16], pal[8], pal_missing[8];
    static uint8_t absent[8], rom[8], past_end[16], wraps[32], small[8];
    struct Dest {
        const char* name;
        uint8_t* data;
        uint32_t size;
    };
    const Dest dests[] = {
        {"rel_none", rel_none, 40},
        {"rel_16", rel_16, 33},
        {"rel_v", rel_v, 40},
        {"rel_32", rel_32, 18},
        {"dol_v", dol_v, 32},
        {"dol_none", dol_none, 12},
        {"big", big, 64},
        {"loose_be", loose_be, 8},
        {"loose_short", loose_short, 16},
        {"pal", pal, 8},
        {"pal_missing", pal_missing, 8},
        {"absent", absent, 8},
        {"rom", rom, 8},
        {"past_end", past_end, 16},
        {"wraps", wraps, 32},
        {"small", small, 8},
    };
    for (const Dest& d : dests) {
        for (uint32_t i = 0; i < d.size; ++i) d.data[i] = static_cast<uint8_t>(0xA0 + i);
        ASSERT_EQ(asset_register(d.name, d.data, d.size), 1) << d.name;
    }
    std::memset(pal_missing, 0, sizeof pal_missing);
    auto sentinel = [](uint32_t size) {
        Bytes b;
        for (uint32_t i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
        return b;
    };

    write_file(dir / "assets/loose/be.bin", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    write_file(dir / "assets/loose/short.bin", {1, 2, 3, 4, 5});
    write_file(dir / "assets/tol_uki_12/tol_sao_1_pal.bin", {0xF8, 0x01, 0xF8, 0x00, 0x00, 0x01, 0x00, 0x00});
    write_file(dir / "assets/rel_none.bin", Bytes(40, 0x11)); // never read: the image is held
    assets_set_rows_path(rows_file(R"(orvelan-asset-rows 1
# the table
table 15
assets/rel_none.bin rel_none 40 1000 0 0
assets/rel_16.bin rel_16 33 2001 0 1
assets/rel_v.bin rel_v 40 3000 0 2
assets/rel_32.bin rel_32 18 4096 0 3
assets/dol_v.bin dol_v 32 512 1 2
assets/__Creator__.bin dol_none 12 300 1 0
assets/part.bin big+16 16 100 0 0
assets/loose/be.bin loose_be 8 0 2 3
assets/loose/short.bin loose_short 16 0 2 1
assets/absent.bin absent 8 0 2 0
- rom 8 0 2 0
assets/past_end.bin past_end 16 69992 0 0
assets/wraps.bin wraps 32 4294967280 0 0
assets/nobody.bin nobody 8 0 0 0
assets/small.bin small 16 0 0 0
loader object_loaders tol_uki_12 2
assets/tol_uki_12/tol_sao_1_pal.bin pal 8 0 2 1 rgb5a3
assets/tol_uki_12/missing_pal.bin pal_missing 8 0 2 1 rgb5a3
loader object_loaders beyond 1
assets/beyond.bin big+60 8 0 0 0
end
)")
                             .c_str());
    int result = 0;
    Captured c = capture_output([&] { result = assets_load_all(); });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(without_log_records(c.out), "");
    EXPECT_EQ(c.err, "[PC] ASSET MISSING: assets/absent.bin\n"
                     "[PC] ASSET MISSING: (rom)\n"
                     "[PC] ASSET MISSING: assets/past_end.bin\n"
                     "[PC] ASSET MISSING: assets/wraps.bin\n"
                     "[PC] ASSET MISSING: assets/nobody.bin\n"
                     "[PC] ASSET MISSING: assets/small.bin\n"
                     "[PC] ASSET MISSING: assets/tol_uki_12/missing_pal.bin\n"
                     "[PC] ASSET MISSING: assets/beyond.bin\n");
    EXPECT_EQ(asset_missing_count(), 8u);

    EXPECT_EQ(bytes_of(rel_none), plain(rel_byte, 1000, 40));
    EXPECT_EQ(bytes_of(rel_16), reversed_units(rel_byte, 2001, 33, 2));
    EXPECT_EQ(bytes_of(rel_v), vertex_records(rel_byte, 3000, 40));
    EXPECT_EQ(bytes_of(rel_32), reversed_units(rel_byte, 4096, 18, 4));
    EXPECT_EQ(bytes_of(dol_v), vertex_records(dol_byte, 512, 32));
    EXPECT_EQ(bytes_of(dol_none), plain(dol_byte, 300, 12));
    Bytes expected_big = sentinel(64);
    const Bytes part = plain(rel_byte, 100, 16);
    std::copy(part.begin(), part.end(), expected_big.begin() + 16);
    EXPECT_EQ(bytes_of(big), expected_big);
    EXPECT_EQ(bytes_of(loose_be), (Bytes{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}));
    // Five bytes from the file, the rest as it was, all of it swapped.
    EXPECT_EQ(bytes_of(loose_short),
              (Bytes{2, 1, 4, 3, 0xA5, 5, 0xA7, 0xA6, 0xA9, 0xA8, 0xAB, 0xAA, 0xAD, 0xAC, 0xAF, 0xAE}));
    uint16_t texels[4];
    std::memcpy(texels, pal, sizeof texels);
    EXPECT_EQ(texels[0], 0xFC00);
    EXPECT_EQ(texels[1], 0x0F00);
    EXPECT_EQ(texels[2], 0x8000);
    EXPECT_EQ(texels[3], 0x0000);
    EXPECT_EQ(bytes_of(pal_missing), Bytes(8, 0)); // converted anyway: zero stays zero
    EXPECT_EQ(bytes_of(absent), sentinel(8));
    EXPECT_EQ(bytes_of(rom), sentinel(8));
    EXPECT_EQ(bytes_of(past_end), sentinel(16));
    EXPECT_EQ(bytes_of(wraps), sentinel(32));
    EXPECT_EQ(bytes_of(small), sentinel(8));
}

// Direct calls: a range ending exactly at the image's end is read; any other source value
// but 2 reads the main program; without images the loose file is read, or the line printed.
TEST_F(AssetRead, DirectReadsWithAndWithoutImages) {
    ASSERT_EQ(assets_obtain_program_images(), 1);
    uint8_t tail[16] = {};
    uint8_t other[8] = {};
    Captured c = capture_output([&] {
        asset_read("assets/tail.bin", tail, 16, kRelSize - 16, 0, 0);
        asset_read("assets/other.bin", other, 8, 600, 7, 0);
    });
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(bytes_of(tail), plain(rel_byte, kRelSize - 16, 16));
    EXPECT_EQ(bytes_of(other), plain(dol_byte, 600, 8));
    assets_free_rel_image();
    assets_free_dol_image();

    write_file(dir / "assets/pal.bin", {0x80, 0x01, 0x7F, 0xFF});
    uint8_t from_file[4] = {};
    uint8_t untouched[4] = {9, 9, 9, 9};
    c = capture_output([&] {
        asset_read("assets/pal.bin", from_file, 4, 123456, 0, 1);
        asset_read(nullptr, untouched, 4, 0, 0, 0);
        asset_read("assets/none.bin", untouched, 4, 0, 1, 0);
        asset_read("assets/pal.bin", nullptr, 4, 0, 2, 0);
    });
    EXPECT_EQ(bytes_of(from_file), (Bytes{0x01, 0x80, 0xFF, 0x7F}));
    EXPECT_EQ(bytes_of(untouched), (Bytes{9, 9, 9, 9}));
    EXPECT_EQ(c.err, "[PC] ASSET MISSING: (rom)\n[PC] ASSET MISSING: assets/none.bin\n"
                     "[PC] ASSET MISSING: assets/pal.bin\n");
}

// The fishing float's two loaders read the same stretch; only the one with the post-step
// converts its palette, and running it again while the image is held gives the same bytes.
TEST_F(AssetRead, PalettePostStepIsRepeatable) {
    ASSERT_EQ(assets_obtain_program_images(), 1);
    static uint8_t converted_pal[32], plain_pal[32];
    ASSERT_EQ(asset_register("tol_uki_12_pal", converted_pal, 32), 1);
    ASSERT_EQ(asset_register("tol_uki_1_pal", plain_pal, 32), 1);
    const std::string text = "orvelan-asset-rows 1\ntable 0\n"
                             "loader object_loaders tol_uki_1 1\n"
                             "assets/tol_uki_1/tol_sao_1_pal.bin tol_uki_1_pal 32 5000 0 1\n"
                             "loader object_loaders tol_uki_12 1\n"
                             "assets/tol_uki_12/tol_sao_1_pal.bin tol_uki_12_pal 32 5000 0 1 rgb5a3\n"
                             "end\n";
    AssetRows rows;
    ASSERT_TRUE(asset_rows_parse(text.data(), text.size(), kAssetPassSteps, kAssetPassStepCount, &rows, nullptr));
    for (const AssetRecord& row : rows.rows) asset_row_run(rows, row);
    EXPECT_EQ(bytes_of(plain_pal), reversed_units(rel_byte, 5000, 32, 2));
    uint16_t expected[16];
    std::memcpy(expected, plain_pal, 32);
    texels_rgba5551_to_rgb5a3(expected, 16);
    EXPECT_EQ(std::memcmp(converted_pal, expected, 32), 0);
    asset_row_run(rows, rows.rows[1]);
    EXPECT_EQ(std::memcmp(converted_pal, expected, 32), 0);
}

// One record: word0 01 02, kept 03 04, word4 05..08, word8 09..0C, kept 0D..10, word16
// 11 12, kept 13 14, word20 15..18.
Bytes record(uint8_t first_hi, uint8_t first_lo) {
    Bytes r = {first_hi, first_lo, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    return r;
}
Bytes converted(uint8_t first_hi, uint8_t first_lo) {
    return {first_lo, first_hi, 3, 4, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15, 16, 18, 17, 19, 20, 24, 23, 22, 21};
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes end_record() { return record(0xFF, 0xFF); }

TEST_F(AssetRead, ActionTablesConvertOnceWithinTheirRoom) {
    struct Table {
        const char* name;
        Bytes stored;
        uint32_t registered; // bytes registered
        Bytes expected;
    };
    Table tables[] = {
        // Records up to the end record; 0x00FF and 0xFF00 are ordinary first words.
        {"museum_entrance_actable", join({record(0x00, 0xFF), record(0xFF, 0x00), end_record()}), 72,
         join({converted(0x00, 0xFF), converted(0xFF, 0x00), end_record()})},
        {"museum_fish_actable", join({end_record(), record(1, 2)}), 48, join({end_record(), record(1, 2)})},
        // A missing (zero) table has no end record: converted within its two records only.
        {"museum_fossil_actable", Bytes(48, 0), 48, Bytes(48, 0)},
        // Registered with room for one record: the second is never touched.
        {"museum_insect_actable", join({record(1, 2), record(3, 4)}), 24, join({converted(1, 2), record(3, 4)})},
        // "museum_picture_actable" is not registered at all.
        {"needlework_actable", join({record(1, 2), record(1, 2), record(1, 2), record(1, 2), record(5, 6)}), 120,
         join({converted(1, 2), converted(1, 2), converted(1, 2), converted(1, 2), record(5, 6)})},
    };
    for (Table& t : tables) ASSERT_EQ(asset_register(t.name, t.stored.data(), t.registered), 1);
    actable_swap_all();
    for (const Table& t : tables) EXPECT_EQ(t.stored, t.expected) << t.name;
    actable_swap_all(); // a second run changes nothing
    for (const Table& t : tables) EXPECT_EQ(t.stored, t.expected) << t.name;

    // The single-table call stops at the end record or the count, whichever comes first.
    Bytes table = join({record(1, 2), end_record(), record(3, 4)});
    actable_swap(reinterpret_cast<ActableRecord*>(table.data()), 3);
    EXPECT_EQ(table, join({converted(1, 2), end_record(), record(3, 4)}));
    Bytes unended = join({record(1, 2), record(3, 4)});
    actable_swap(reinterpret_cast<ActableRecord*>(unended.data()), 1);
    EXPECT_EQ(unended, join({converted(1, 2), record(3, 4)}));
    actable_swap(reinterpret_cast<ActableRecord*>(unended.data()), 0);
    EXPECT_EQ(unended, join({converted(1, 2), record(3, 4)}));
}

} // namespace
} // namespace orv::test::assets
