/*
 * Dumps small tiled textures into a temporary cache directory and reads the DDS files back to
 * check their names and texels. The cache directory is shared state: it has to be set before the
 * first dump and is set to an empty path at the end.
 */
#include "console/texture/dumping.h"

#include "console/texture/image_files.h"
#include "console/texture/registry.h"
#include "fixtures/gx_textures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace vantor::texture;

namespace {

TEST(Dumping, WritesDirectColourFilesNamedByKey) {
    orv::test::TempDir cache("dumpcache");
    set_cache_directory(cache.path());

    // GX_TF_RGBA8 8x4: texel (x, y) = (x*16, y*32, 7, 255).
    auto texels = orv::fixtures::tile_rgba8(8, 4, [](uint32_t x, uint32_t y) {
        return (uint32_t(x * 16) << 24) | (uint32_t(y * 32) << 16) | (7u << 8) | 0xFFu;
    });
    // The hash 0xabc, the size 8x4 and the format 6 come back in the file name below; the palette
    // hash 0 adds no part to it.
    const TextureKey key{0xabc, 0, 8, 4, 6, false};
    ASSERT_TRUE(dump_texture(key, 6, 8, 4, texels, std::nullopt));
    auto image = load_dds_file(cache / "texture_dumps/tex1_8x4_0000000000000abc_6.dds");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->height, 4u);
    // Byte offset 76, where red is 3 * 16 = 48 and green is 2 * 32 = 64.
    const size_t at = (2 * 8 + 3) * 4; // texel (3, 2)
    EXPECT_EQ(image->data[at + 0], 48);
    EXPECT_EQ(image->data[at + 1], 64);
    EXPECT_EQ(image->data[at + 2], 7);
    EXPECT_EQ(image->data[at + 3], 255);

    // A palette format without a loaded palette dumps nothing.
    std::vector<uint8_t> indices(32, 1);
    const TextureKey c8{0x1, 0, 8, 4, 9, true};
    EXPECT_FALSE(dump_texture(c8, 9, 8, 4, indices, std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(cache / "texture_dumps" / dump_file_name(c8)));

    // With a palette it dumps in direct colour under a name with the palette hash (RGB565 entries).
    auto palette = orv::fixtures::be16_entries({0x0000, 0xF800});
    const TextureKey c8_palette{0x1, 0x77, 8, 4, 9, true};
    ASSERT_TRUE(dump_texture(c8_palette, 9, 8, 4, indices, PaletteSource{1, 2, palette}));
    auto red = load_dds_file(cache / "texture_dumps/tex1_8x4_0000000000000001_0000000000000077_9.dds");
    ASSERT_TRUE(red.has_value());
    // Index 1 picks 0xF800, whose five red bits are all set, so red widens from 31 to 255 and
    // green stays 0.
    EXPECT_EQ(red->data[0], 255);
    EXPECT_EQ(red->data[1], 0);
    set_cache_directory({});
}

} // namespace
