/*
 * Loads replacement textures from a temporary folder and checks how a base image is joined with
 * the mip files beside it, when the device or block layout rules a file out, and how the extension
 * picks the reader. Results are judged by level counts, byte counts and the captured log. The
 * outcome also depends on the global GPU capabilities, which the fixture saves and restores around
 * a test.
 */
#include "console/texture/replacement_loading.h"

#include "console/gpu/context.h"
#include "fixtures/dds_files.h"
#include "fixtures/png_files.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vantor::texture;

namespace {

void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Closes the file at the end of the statement, so it is complete before the loader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An RGB PNG of w x h whose texels all hold `shade`.
std::vector<uint8_t> png(uint32_t w, uint32_t h, uint8_t shade) {
    return orv::fixtures::write_png(
        {.width = w, .height = h, .color_type = 2, .pixels = std::vector<uint8_t>(size_t{w} * h * 3, shade)});
}

// GoogleTest builds a new object for each test, so the folder and the captured log start empty;
// only the capabilities are global and need SetUp and TearDown to carry them over.
class Loading : public ::testing::Test {
protected:
    void SetUp() override { saved_ = vantor::gpu::capabilities; }
    void TearDown() override { vantor::gpu::capabilities = saved_; }
    vantor::gpu::Capabilities saved_;
    orv::test::TempDir dir{"load"};
    orv::test::LayerLog log;
};

TEST_F(Loading, ExternalMipChains) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> mips; // level, size
        // Counts the base as well, so two usable mip files give 3.
        uint32_t levels;
        const char* warning;
    };
    const Case cases[] = {
        {"two mip files", {{1, {32, 16}}, {2, {16, 8}}}, 3, nullptr},
        {"wrong size stops", {{1, {31, 16}}}, 1, "expected 32x16 for mip "},
        {"gap at level 2", {{1, {32, 16}}, {3, {8, 4}}}, 2, nullptr},
        {"mip files past 1x1 are never used",
         {{1, {32, 16}}, {2, {16, 8}}, {3, {8, 4}}, {4, {4, 2}}, {5, {2, 1}}, {6, {1, 1}}, {7, {1, 1}}, {8, {1, 1}}},
         7,
         nullptr},
    };
    // Numbers a folder for each case, so that mip files of an earlier case are not picked up by a
    // later one.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto folder = dir / std::to_string(index++);
        std::filesystem::create_directories(folder);
        save(folder / "a.png", png(64, 32, 9));
        for (const auto& [level, size] : c.mips) {
            // The level number is also the shade, so a loaded byte tells which file it came from.
            save(folder / ("a_mip" + std::to_string(level) + ".png"), png(size.first, size.second, uint8_t(level)));
        }
        auto image = load_file_replacement(folder / "a.png");
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->mip_count, c.levels);
        // Three-byte PNG texels are loaded as four bytes. With two mip files the total is 8192 +
        // 2048 + 512 = 10752.
        uint64_t expected = 0;
        for (uint32_t i = 0; i < c.levels; ++i)
            expected += uint64_t(std::max(1u, 64u >> i)) * std::max(1u, 32u >> i) * 4;
        EXPECT_EQ(image->data.size(), expected);
        if (c.levels > 1) EXPECT_EQ(image->data[64 * 32 * 4], 1); // level 1 follows level 0
        if (c.warning) {
            EXPECT_TRUE(log.contains(std::string("texture_replacement: ") + c.warning +
                                     (folder / "a_mip1.png").string() + ", got 31x16"));
        } else {
            // Running out of mip files, whether at a gap or at the end, is normal and logs
            // nothing; only a wrong size does.
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_F(Loading, DeviceAndBlockChecks) {
    // 30 texels round up to 8 blocks a side, so the 512 bytes are complete and the unaligned size
    // is the only thing left to refuse.
    auto bc1_30 = orv::fixtures::write_dds({.width = 30, .height = 30, .data_bytes = 8 * 8 * 8});
    save(dir / "bc1.dds", bc1_30);
    // Switched on so that the format check cannot be the reason for the failure.
    vantor::gpu::capabilities.textureCompressionBC = true;
    EXPECT_FALSE(load_file_replacement(dir / "bc1.dds"));
    EXPECT_TRUE(log.contains("texture_replacement: failed to load texture " + (dir / "bc1.dds").string() +
                             " because 30x30 is not aligned to 4x4 texel blocks for format " +
                             std::to_string(kFormatBC1)));

    save(dir / "bc7.dds",
         orv::fixtures::write_dds({.width = 4, .height = 4, .fourcc = "DX10", .dxgi = 98, .data_bytes = 16}));
    vantor::gpu::capabilities.textureCompressionBC = false;
    log.clear();
    EXPECT_FALSE(load_file_replacement(dir / "bc7.dds"));
    EXPECT_TRUE(log.contains("texture_replacement: failed to load texture " + (dir / "bc7.dds").string() +
                             " due to unsupported format: " + std::to_string(kFormatBC7)));
    // Uncompressed formats stay usable while block compression is switched off.
    EXPECT_FALSE(format_unsupported(kFormatRGBA8));
    EXPECT_FALSE(format_unsupported(kFormatBGRA8));
    vantor::gpu::capabilities.textureCompressionBC = true;
    // The file refused above now loads unchanged, so the capability alone made the difference.
    EXPECT_TRUE(load_file_replacement(dir / "bc7.dds"));

    // A DDS base with several levels ignores mip files beside it.
    save(dir / "chain.dds", orv::fixtures::write_dds({.width = 8, .height = 8, .mip_count = 2, .data_bytes = 40}));
    save(dir / "chain_mip1.dds", orv::fixtures::write_dds({.width = 4, .height = 4, .data_bytes = 8}));
    auto chain = load_file_replacement(dir / "chain.dds");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->mip_count, 2u);

    // A DDS mip file with levels of its own is cut to its first.
    save(dir / "one.dds", orv::fixtures::write_dds({.width = 8, .height = 8, .data_bytes = 32}));
    save(dir / "one_mip1.dds", orv::fixtures::write_dds({.width = 4, .height = 4, .mip_count = 3, .data_bytes = 24}));
    auto cut = load_file_replacement(dir / "one.dds");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->mip_count, 2u);
    // The 8x8 base gives 32 bytes and the first level of the mip file 8; its other 16 bytes are
    // dropped.
    EXPECT_EQ(cut->data.size(), 40u);

    log.clear();
    EXPECT_FALSE(load_file_replacement(dir / "absent.dds"));
    EXPECT_TRUE(log.contains("texture_replacement: failed to load texture " + (dir / "absent.dds").string()));
}

TEST_F(Loading, ReaderChosenByExtension) {
    save(dir / "a.PNG", png(4, 4, 1));
    save(dir / "b.Dds", orv::fixtures::write_dds({.width = 4, .height = 4, .data_bytes = 8}));
    save(dir / "c.Dds", png(4, 4, 1)); // PNG bytes behind a DDS name: read as DDS, refused
    // Letter case in the extension does not matter.
    EXPECT_EQ(load_image_file(dir / "a.PNG")->format, kFormatRGBA8);
    EXPECT_EQ(load_image_file(dir / "b.Dds")->format, kFormatBC1);
    EXPECT_FALSE(load_image_file(dir / "c.Dds"));
    EXPECT_TRUE(decode_image("x.pNg", png(2, 2, 1)));
    // Without a dot the name has no extension, so valid PNG bytes are still refused.
    EXPECT_FALSE(decode_image("png", png(2, 2, 1)));

    // The dot here belongs to a folder, not to an extension, so the suffix goes at the very end.
    // With a real extension it goes before the dot, and the number is not padded.
    EXPECT_EQ(mip_name("pack/tex1.b2/file", 1), "pack/tex1.b2/file_mip1");
    EXPECT_EQ(mip_name("pack/a.png", 12), "pack/a_mip12.png");
    EXPECT_EQ(mip_path("/p/a.png", 1), std::filesystem::path("/p/a_mip1.png"));
}

} // namespace
