/*
 * Exercises the DDS reader and writer and the PNG reader on files built in memory by the fixtures.
 * Most DDS checks work by arithmetic: bc1_chain gives the byte count of a run of levels, and the
 * tests compare it with what a whole or size-limited read returns. Broken input must give an empty
 * result, and for PNG also a log line. The largest accepted texture side is global state, so tests
 * change it only through DimensionGuard.
 */
#include "console/texture/image_files.h"

#include "fixtures/dds_files.h"
#include "fixtures/png_files.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

using namespace vantor::texture;
using orv::fixtures::DdsFile;
using orv::fixtures::write_dds;

namespace {

// DXT1 level bytes of a size: 8 bytes per 4x4 block.
uint64_t bc1_bytes(uint32_t w, uint32_t h) { return uint64_t((w + 3) / 4) * ((h + 3) / 4) * 8; }

// Sums the first levels of a chain by halving both sides and holding them at 1 or more. Sides
// below 4 still cost a whole block: 8x8 with 2 levels is 32 + 8 = 40 bytes. Called with a smaller
// count, it also gives the offset at which a later level starts.
uint64_t bc1_chain(uint32_t w, uint32_t h, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) total += bc1_bytes(std::max(1u, w >> i), std::max(1u, h >> i));
    return total;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight away.
void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lowers or raises the global side limit for one scope. The saved member is initialised before the
// constructor body runs, so it holds the old limit; the destructor puts that back even when an
// ASSERT leaves the test early.
struct DimensionGuard {
    uint32_t saved = max_texture_dimension();
    explicit DimensionGuard(uint32_t limit) { set_max_texture_dimension(limit); }
    ~DimensionGuard() { set_max_texture_dimension(saved); }
};

TEST(DdsReader, AcceptsEachPixelFormat) {
    struct Case {
        DdsFile file;
        uint32_t format;
    };
    // Uncompressed 2x2 texels of 4 bytes. The BGRA variant differs only in its masks: red moves to
    // bits 16 to 23 and blue to bits 0 to 7, which puts blue first in memory.
    DdsFile rgba{.width = 2, .height = 2, .fourcc = "", .data_bytes = 16};
    DdsFile bgra = rgba;
    bgra.masks[0] = 0xFF0000;
    bgra.masks[2] = 0xFF;
    const Case cases[] = {
        {{.width = 4, .height = 4, .fourcc = "DXT1", .data_bytes = 8}, kFormatBC1},
        {{.width = 4, .height = 4, .fourcc = "DXT5", .data_bytes = 16}, kFormatBC3},
        {{.width = 4, .height = 4, .fourcc = "ATI2", .data_bytes = 16}, kFormatBC5},
        {rgba, kFormatRGBA8},
        {bgra, kFormatBGRA8},
        {{.width = 4, .height = 4, .fourcc = "DX10", .dxgi = 98, .data_bytes = 16}, kFormatBC7},
        {{.width = 4, .height = 4, .fourcc = "DX10", .dxgi = 28, .data_bytes = 64}, kFormatRGBA8},
        {{.width = 12, .height = 12, .fourcc = "DX10", .dxgi = 187, .data_bytes = 16}, kFormatASTCLast},
        {{.width = 5, .height = 4, .fourcc = "DX10", .dxgi = 138, .data_bytes = 16}, kFormatASTCFirst + 2},
        // dwMipMapCount 0 reads as one level; bytes after the last level are ignored.
        {{.width = 4, .height = 4, .mip_count = 0, .fourcc = "DXT1", .data_bytes = 20}, kFormatBC1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto image = decode_dds(write_dds(c.file));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->mip_count, 1u);
        EXPECT_EQ(image->width, c.file.width);
        // The row with a level count of 0 carries 20 bytes but has one 4x4 block, so 8 bytes are
        // kept and 12 dropped.
        uint64_t expected = c.file.mip_count == 0 ? 8 : c.file.data_bytes;
        EXPECT_EQ(image->data.size(), expected);
        EXPECT_EQ(image->data[1], 1); // the level bytes, not the header
    }
}

TEST(DdsReader, RejectsBrokenHeaders) {
    // A complete chain from 1024x1024 down to 1x1, which the cases below damage in one respect at
    // a time.
    const DdsFile good{
        .width = 1024, .height = 1024, .mip_count = 11, .fourcc = "DXT1", .data_bytes = bc1_chain(1024, 1024, 11)};
    // The undamaged file has to decode first, or the rejections below would prove nothing about
    // the damage.
    ASSERT_TRUE(decode_dds(write_dds(good)));
    // Damage is done at one of two stages: change edits the description before the file is
    // written, patch edits the finished bytes. An empty function skips its stage.
    struct Case {
        const char* what;
        std::function<void(DdsFile&)> change;
        std::function<void(std::vector<uint8_t>&)> patch;
    };
    const Case cases[] = {
        {"magic", nullptr, [](auto& b) { b[3] = 'X'; }},
        {"dwSize", [](DdsFile& f) { f.header_size_field = 123; }, nullptr},
        {"pixel format size", [](DdsFile& f) { f.pf_size_field = 31; }, nullptr},
        {"height 0", [](DdsFile& f) { f.height = 0; }, nullptr},
        {"width 0", [](DdsFile& f) { f.width = 0; }, nullptr},
        {"cube map", [](DdsFile& f) { f.caps2 = 0x200; }, nullptr},
        {"volume", [](DdsFile& f) { f.caps2 = 0x200000; }, nullptr},
        {"unknown four-character code", [](DdsFile& f) { f.fourcc = "DXT3"; }, nullptr},
        {"12 levels on 1024x1024", [](DdsFile& f) { f.mip_count = 12; }, nullptr},
        {"no mip-map-count flag", [](DdsFile& f) { f.mip_flag = false; }, nullptr},
        {"no complex and mip-map caps", [](DdsFile& f) { f.caps_bits = false; }, nullptr},
        {"one byte short", [](DdsFile& f) { --f.data_bytes; }, nullptr},
        {"DX10 dimension 4", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 71, f.dimension = 4; }, nullptr},
        {"DX10 array of 6", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 71, f.array_size = 6; }, nullptr},
        {"DX10 cube bit", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 71, f.caps2 = 0x200; }, nullptr},
        {"DXGI 99 (BC7 sRGB)", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 99; }, nullptr},
        {"DXGI 72 (BC1 sRGB)", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 72; }, nullptr},
        {"RGB alpha mask 0", [](DdsFile& f) { f.fourcc = "", f.masks[3] = 0; }, nullptr},
        {"RGB 24 bits", [](DdsFile& f) { f.fourcc = "", f.bit_count = 24; }, nullptr},
        {"header cut short", nullptr, [](auto& b) { b.resize(127); }},
        {"DX10 header cut short", [](DdsFile& f) { f.fourcc = "DX10", f.dxgi = 71, f.data_bytes = 0; },
         [](auto& b) { b.resize(147); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not pile up from one case to the next.
        DdsFile f = good;
        if (c.change) c.change(f);
        auto bytes = write_dds(f);
        if (c.patch) c.patch(bytes);
        EXPECT_FALSE(decode_dds(bytes));
        // The limit is above 1024, so size alone gives this reader no reason to refuse the file.
        EXPECT_FALSE(decode_dds_limited(bytes, 4096));
    }
}

TEST(DdsReader, SizeLimitedReads) {
    orv::test::TempDir dir("dds");
    const uint64_t chain = bc1_chain(1024, 1024, 11);
    save(dir / "big.dds", write_dds({.width = 1024, .height = 1024, .mip_count = 11, .data_bytes = chain}));

    uint64_t read = 0;
    // A limit of 64 passes over 1024, 512, 256 and 128 and starts at level 4, leaving 11 - 4 = 7
    // levels.
    auto small = read_dds_file(dir / "big.dds", 64, &read);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->width, 64u);
    EXPECT_EQ(small->height, 64u);
    EXPECT_EQ(small->mip_count, 7u);
    EXPECT_FALSE(small->starts_at_base);
    // The four larger levels take 696320 of the 699064 bytes, so 2744 bytes remain to be read.
    const uint64_t skipped = bc1_chain(1024, 1024, 4);
    EXPECT_EQ(small->data.size(), chain - skipped);
    // 148 is the 128-byte header plus the 20 bytes of a DX10 extension. That much is counted as
    // read although this file has no DX10 header.
    EXPECT_EQ(read, 148 + chain - skipped); // the header bytes and the levels taken, nothing else
    // Level bytes are expected to hold the low eight bits of their offset within the whole chain.
    EXPECT_EQ(small->data[3], uint8_t((skipped + 3) & 0xFF));

    // The limit is inclusive: 1024 still takes the base level, just as a larger limit does.
    for (uint32_t limit : {1024u, 5000u}) {
        auto all = read_dds_file(dir / "big.dds", limit);
        ASSERT_TRUE(all.has_value());
        EXPECT_EQ(all->mip_count, 11u);
        EXPECT_TRUE(all->starts_at_base);
        EXPECT_EQ(all->data.size(), chain);
    }

    auto wide = write_dds(
        {.width = 256, .height = 16, .mip_count = 9, .fourcc = "", .data_bytes = 5471 * 4}); // 256x16 down to 1x1
    // The longer side decides: 256 and 128 are over the limit although their heights fit, so level
    // 2 at 64x4 comes first.
    auto level2 = decode_dds_limited(wide, 64);
    ASSERT_TRUE(level2.has_value());
    EXPECT_EQ(level2->width, 64u);
    EXPECT_EQ(level2->height, 4u);
    EXPECT_EQ(level2->mip_count, 7u);
    EXPECT_EQ(level2->data.size(), (64 * 4 + 32 * 2 + 16 + 8 + 4 + 2 + 1) * 4u);

    // A file already under the limit is returned whole, not scaled or refused.
    auto little = write_dds({.width = 32, .height = 32, .mip_count = 6, .data_bytes = bc1_chain(32, 32, 6)});
    auto whole = decode_dds_limited(little, 64);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->starts_at_base);
    EXPECT_EQ(whole->mip_count, 6u);
    // Even the 1x1 level is larger than 0, so no level qualifies.
    EXPECT_FALSE(decode_dds_limited(little, 0));
    EXPECT_FALSE(read_dds_file(dir / "missing.dds", 64));
}

TEST(DdsReader, SizesAreOverflowCheckedAndBoundedByTheDevice) {
    // The product of the sides and 4 bytes a texel needs more than 64 bits, so the result is
    // empty, not a wrapped number. The next size needs more than 32 bits but is valid.
    EXPECT_FALSE(level_chain_size(kFormatRGBA8, 0xFFFFFFFFu, 0xFFFFFFFFu, 1));
    EXPECT_EQ(level_chain_size(kFormatRGBA8, 0x10000u, 0x10000u, 1), uint64_t{1} << 34);
    EXPECT_EQ(full_mip_count(1, 1), 1u);
    // The longer side sets the count: 1024 reaches 1 after ten halvings, which makes 11 levels
    // with the base.
    EXPECT_EQ(full_mip_count(1024, 512), 11u);

    auto file = write_dds({.width = 16, .height = 16, .data_bytes = bc1_bytes(16, 16)});
    // Stays in force to the end of the test, so the 16x16 file is over the limit and the 8x8 file
    // below is exactly on it.
    DimensionGuard guard(8);
    EXPECT_FALSE(decode_dds(file));
    // The caller's limit of 64 does not override the lower device limit.
    EXPECT_FALSE(decode_dds_limited(file, 64));
    EXPECT_TRUE(decode_dds_limited(write_dds({.width = 8, .height = 8, .data_bytes = 32}), 64));
}

TEST(DdsWriter, DumpReadsBack) {
    orv::test::TempDir dir("dump");
    std::vector<uint8_t> rgba(16 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 3);
    // The test does not create the sub folder, so the writer has to.
    auto path = dir / "sub/tex.dds";
    ASSERT_TRUE(write_rgba8_dds(path, 16, 8, rgba));
    // A 128-byte header plus 16 * 8 * 4 = 512 bytes of texels.
    EXPECT_EQ(std::filesystem::file_size(path), 640u);
    auto image = load_dds_file(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format, kFormatRGBA8);
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 8u);
    EXPECT_EQ(image->mip_count, 1u);
    EXPECT_EQ(image->data, rgba);

    // Data of the wrong length writes nothing.
    auto short_path = dir / "short.dds";
    EXPECT_FALSE(write_rgba8_dds(short_path, 16, 8, std::span(rgba).first(rgba.size() - 1)));
    // Nine rows would need 576 bytes, but only 512 are given.
    EXPECT_FALSE(write_rgba8_dds(short_path, 16, 9, rgba));
    EXPECT_FALSE(std::filesystem::exists(short_path));
}

TEST(PngReader, DecodesToRgba8) {
    // Two colours but one transparency entry: the first texel gets alpha 128, the second falls
    // back to 255.
    orv::fixtures::PngFile palette{.width = 2,
                                   .height = 1,
                                   .color_type = 3,
                                   .bit_depth = 8,
                                   .pixels = {0, 1},
                                   .palette = {{10, 20, 30}, {40, 50, 60}},
                                   .transparency = {128}};
    auto image = decode_png(orv::fixtures::write_png(palette));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format, kFormatRGBA8);
    EXPECT_EQ(image->mip_count, 1u);
    EXPECT_EQ(image->data, (std::vector<uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));

    // One 16-bit sample per texel, high byte first. It is reduced to 8 bits and copied to red,
    // green and blue, so 0xABCD becomes 0xAB three times with alpha 255.
    orv::fixtures::PngFile grey16{
        .width = 1, .height = 2, .color_type = 0, .bit_depth = 16, .pixels = {0x12, 0x34, 0xAB, 0xCD}};
    image = decode_png(orv::fixtures::write_png(grey16));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->data, (std::vector<uint8_t>{0x12, 0x12, 0x12, 0xFF, 0xAB, 0xAB, 0xAB, 0xFF}));
}

TEST(PngReader, FailuresAreLoggedAndEmpty) {
    orv::test::LayerLog log;
    orv::fixtures::PngFile rgb{.width = 8, .height = 8, .color_type = 2, .pixels = std::vector<uint8_t>(8 * 8 * 3, 7)};
    auto bytes = orv::fixtures::write_png(rgb);
    // The whole file decodes, which pins the next failure on the truncation.
    ASSERT_TRUE(decode_png(bytes));

    auto truncated = bytes;
    truncated.resize(bytes.size() / 2);
    EXPECT_FALSE(decode_png(truncated));
    EXPECT_TRUE(log.contains("libpng encountered an error"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.module, "vantor::gfx::png");

    log.clear();
    {
        // The same good bytes now fail only because 8 is over the side limit of 4. The inner scope
        // restores the limit before the next check.
        DimensionGuard guard(4);
        EXPECT_FALSE(decode_png(bytes));
    }
    EXPECT_EQ(log.lines().size(), 1u);

    log.clear();
    EXPECT_FALSE(read_png_file("/nonexistent/x.png"));
    EXPECT_TRUE(log.contains("failed to open file: /nonexistent/x.png"));
}

TEST(PngReader, ASizeTheFileCannotHoldIsRefusedBeforeAllocating) {
    orv::test::LayerLog log;
    // A 1x1 RGBA file whose header says 8192x8192: 256 MiB of texels from about 70 bytes.
    auto tiny = orv::fixtures::with_declared_size(
        orv::fixtures::write_png({.width = 1, .height = 1, .color_type = 6, .pixels = {1, 2, 3, 4}}), 8192, 8192);
    ASSERT_LT(tiny.size(), 100u);
    // On Linux ru_maxrss is the peak in kilobytes and never falls, so the difference shows only
    // growth past the earlier peak. The bound is 64 MiB, far below the 256 MiB that the header
    // claims.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(decode_png(tiny));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak resident kilobytes grew";
    EXPECT_TRUE(log.contains("image of 8192x8192 needs more data than the"));

    // Zero texels compress about as far as deflate goes, and still decode.
    const uint32_t side = 2048;
    orv::fixtures::PngFile zeros{
        .width = side, .height = side, .color_type = 6, .pixels = std::vector<uint8_t>(size_t{side} * side * 4, 0)};
    auto bytes = orv::fixtures::write_png(zeros);
    // Integer division, so the ratio is at least 901 and the 16 MiB of texels sit in at most 18620
    // bytes. A size check that is too strict would refuse this valid file.
    ASSERT_GT(zeros.pixels.size() / bytes.size(), 900u) << "the sample is not compressed far enough to matter";
    auto image = decode_png(bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->data, zeros.pixels);
}

} // namespace
