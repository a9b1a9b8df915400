// The GX texture cache's side of texture packs: with the registry installed, look-ups by data
// address, by runtime key, and the dump of a missing colour-index texture through the palette
// slot its map draws with.
#include "console/texture/replacement_hook.h"

#include "console/gx/register_state.h"
#include "console/texture/image_files.h"
#include "console/texture/registry.h"
#include "console/texture/texture_object_keys.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <xxhash.h>

using namespace vantor::texture;

namespace {

// A C8 4x4 texture object drawing with the palette loaded under `tlut`.
vantor::gx::TextureMap c8_4x4(const std::vector<uint8_t>& indices, uint32_t tlut) {
    vantor::gx::TextureMap map;
    map.data = reinterpret_cast<uint64_t>(indices.data());
    map.width = 4;
    map.height = 4;
    map.format = 9;
    map.tlut = tlut;
    return map;
}

class Hook : public ::testing::Test {
protected:
    void SetUp() override {
        shutdown();
        install_replacement();
    }
    void TearDown() override {
        set_dumping(false);
        set_cache_directory({});
        uninstall_replacement();
        vantor::gx::reset_register_state();
    }
    orv::test::TempDir cache{"hook"};
    orv::test::LayerLog log;
};

TEST_F(Hook, AnswersThroughTheRegistry) {
    Replacement& hook = replacement();
    EXPECT_FALSE(hook.is_active());
    static const std::vector<uint8_t> rgba(4 * 4 * 4, 0x80);
    vantor::gx::TextureMap map;
    map.data = 0x80001000;
    auto raw = register_raw(map.data, {rgba.data(), rgba.size(), 4, 4, 1, 6, "raw"}, 0);
    EXPECT_FALSE(hook.is_active()) << "address registrations alone make no runtime keys";
    Answer by_address = hook.find_loaded(map);
    EXPECT_TRUE(by_address.found && by_address.handle);
    EXPECT_EQ(by_address.identity, raw.id);

    const TextureKey key{0x77, 0, 4, 4, 4, false};
    auto file = register_file({any_tex_hash, 0, 4, 4, 4, false}, "/pack/any.png", 0);
    EXPECT_TRUE(hook.is_active());
    Answer by_key = hook.resolve_for_texture(map, key); // found through the any-texture wildcard
    EXPECT_TRUE(by_key.found);
    EXPECT_EQ(by_key.identity, file.id);
    EXPECT_TRUE(has_replacement(0, key));
    EXPECT_TRUE(has_replacement(map.data, {}));
    EXPECT_FALSE(has_replacement(0, {0x77, 0, 8, 8, 4, false}));
}

TEST_F(Hook, DumpsAMissingPaletteTextureWithItsSlot) {
    set_cache_directory(cache.path());
    set_dumping(true);
    // C8 4x4 (one 8x4 tile holds it): every index 1; RGB565 palette entry 1 = pure green.
    static std::vector<uint8_t> indices(32, 1);
    static std::vector<uint8_t> palette{0x00, 0x00, 0x07, 0xE0};
    auto& slot = vantor::gx::register_state().tluts[3];
    slot.data = reinterpret_cast<uint64_t>(palette.data());
    slot.entry_count = 2;
    slot.format = 1; // RGB565
    const vantor::gx::TextureMap map = c8_4x4(indices, 3);
    const TextureKey key{0x1234, 0x5678, 4, 4, 9, true};
    EXPECT_FALSE(replacement().resolve_for_texture(map, key).found);
    auto image = load_dds_file(cache / "texture_dumps" / dump_file_name(key));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 4u);
    EXPECT_EQ(std::vector<uint8_t>(image->data.begin(), image->data.begin() + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(log.count("texture_replacement: missing runtime key"), 1);
    replacement().resolve_for_texture(map, key); // reported and dumped once
    EXPECT_EQ(log.count("texture_replacement: missing runtime key"), 1);
}

TEST_F(Hook, HasReplacementForATextureObject) {
    // C8 4x4 in one 8x4 tile, indices 2 and 3: entries 2..3 are hashed (4 bytes at offset 4).
    static std::vector<uint8_t> indices(32, 2);
    indices[31] = 3;
    static std::vector<uint8_t> palette{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const uint64_t palette_at = reinterpret_cast<uint64_t>(palette.data());
    const vantor::gx::TextureMap map = c8_4x4(indices, 1);
    const TextureKey key{XXH64(indices.data(), 32, 0), XXH64(palette.data() + 4, 4, 0), 4, 4, 9, true};

    EXPECT_FALSE(has_replacement(map));
    register_file(key, "/pack/c8.png", 0);
    EXPECT_FALSE(has_replacement(map)) << "no palette loaded: palette hash 0";
    EXPECT_TRUE(has_replacement(map, PaletteData{palette_at, 6}));
    EXPECT_FALSE(has_replacement(map, PaletteData{palette_at, 3})) << "entry 3 lies past the palette";
    auto& slot = vantor::gx::register_state().tluts[1];
    slot.data = palette_at;
    slot.entry_count = 6;
    EXPECT_TRUE(has_replacement(map));

    // Any palette matches once registered; data-address registrations match without a key.
    slot.entry_count = 0;
    register_file({key.texture_hash, any_tlut_hash, 4, 4, 9, true}, "/pack/c8_any.png", 0);
    EXPECT_TRUE(has_replacement(map));
    auto other = map;
    other.width = 8;
    EXPECT_FALSE(has_replacement(other));
    static const std::vector<uint8_t> rgba(8 * 4 * 4, 0x80);
    register_raw(other.data, {rgba.data(), rgba.size(), 8, 4, 1, 6, "raw"}, 0);
    EXPECT_TRUE(has_replacement(other));
}

} // namespace
