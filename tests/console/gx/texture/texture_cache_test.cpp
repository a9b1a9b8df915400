// The GX texture and palette cache through a texture-factory seam and recording fakes.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <vector>

#include "cache_fakes.h"
#include "fixtures/gx_textures.h"

namespace vantor::gx {
namespace {

using test::FakeFactory;
using test::FakeReplacement;
using test::FakeRuntime;
namespace fx = orv::fixtures;

uint64_t addr(const std::vector<uint8_t>& v) { return reinterpret_cast<uint64_t>(v.data()); }

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_register_state();
        set_texture_factory(&factory);
        set_texture_runtime(&runtime);
        texture::set_replacement(&replacement);
        reset_texture_cache();
    }
    void TearDown() override {
        reset_texture_cache();
        reset_register_state();
        set_texture_factory(nullptr);
        set_texture_runtime(nullptr);
        texture::set_replacement(nullptr);
    }

    // Loads a map as GX_VANTOR_LOAD_TEXTURE would.
    void load(uint32_t map, const std::vector<uint8_t>& data, uint32_t w, uint32_t h, uint32_t format, uint32_t id = 0,
              uint32_t generation = 0, uint32_t tlut = 0) {
        TextureMap& m = register_state().texture_maps[map];
        m.data = addr(data);
        m.width = w;
        m.height = h;
        m.format = format;
        m.object_id = id;
        m.generation = generation;
        m.tlut = tlut;
        m.flags = 0;
    }
    void load_tlut(uint32_t name, const std::vector<uint8_t>& data, uint32_t format, uint32_t id, uint32_t generation) {
        Palette& p = register_state().tluts[name];
        p.data = addr(data);
        p.entry_count = static_cast<uint16_t>(data.size() / 2);
        p.format = format;
        p.object_id = id;
        p.generation = generation;
        p.flags = 0;
    }
    const BoundTexture& bound(uint32_t map) { return register_state().bound_textures[map]; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) resolve_textures();
    }

    FakeFactory factory;
    FakeRuntime runtime;
    FakeReplacement replacement;
    std::vector<uint8_t> bytes = fx::noise_bytes(64, 1); // an 8 x 8 I8 texture: two tiles
};

TEST_F(TextureCacheTest, EqualContentsShareOneTextureAndObjectsSkipHashing) {
    std::vector<uint8_t> copy = bytes;
    load(0, bytes, 8, 8, GX_TF_I8, 1, 1);
    load(1, copy, 8, 8, GX_TF_I8, 2, 1);
    bind_draw_textures(0b11);
    ASSERT_EQ(factory.count("GX Static Texture"), 1u);
    EXPECT_EQ(factory.created[0].bytes, bytes);
    EXPECT_EQ(bound(0).texture, bound(1).texture);
    EXPECT_EQ(texture_cache_stats().content_hits, 1u);
    EXPECT_EQ(bound(0).record.format, uint32_t(GX_TF_I8));

    // A new binding of the same id and generation takes the object's entry without hashing.
    uint64_t hashed = texture_cache_stats().bytes_hashed;
    note_texture_data_changed();
    bind_draw_textures(0b1);
    EXPECT_EQ(texture_cache_stats().bytes_hashed, hashed);
    EXPECT_EQ(texture_cache_stats().object_hits, 1u);

    // New contents under a new generation are found by content.
    copy[0] ^= 0xFF;
    load(1, copy, 8, 8, GX_TF_I8, 2, 2);
    bind_draw_textures(0b10);
    EXPECT_EQ(factory.count("GX Static Texture"), 2u);
    EXPECT_NE(bound(0).texture, bound(1).texture);
}

TEST_F(TextureCacheTest, UnchangedBindingsAreKeptAndGenerationMovesOnChanges) {
    load(0, bytes, 8, 8, GX_TF_I8, 5, 1);
    uint64_t g = texture_generation();
    bind_draw_textures(1);
    EXPECT_EQ(texture_generation(), g);
    note_texture_data_changed();
    note_texture_data_changed();
    EXPECT_EQ(texture_generation(), g + 2);
    note_replacements_changed();
    EXPECT_EQ(texture_generation(), g + 3);
}

TEST_F(TextureCacheTest, WhatBindsNothing) {
    std::vector<uint8_t> low(16);
    TextureMap& m = register_state().texture_maps[0];
    m.data = 0x8000; // below 0x10000
    m.width = m.height = 4;
    m.format = GX_TF_I8;
    load(1, bytes, 8, 8, GX_TF_C8, 0, 0, 3);  // palette slot 3 not loaded
    load(2, bytes, 8, 8, GX_TF_C8, 0, 0, 25); // palette name out of range
    bind_draw_textures(0b111);
    for (uint32_t map : {0u, 1u, 2u}) {
        EXPECT_FALSE(bound(map).texture) << map;
        EXPECT_EQ(bound(map).record.format, uint32_t(GX_TF_RGBA8)) << map;
    }
    EXPECT_TRUE(factory.created.empty());
    // A colour-index texture whose palette converts to nothing (no entries) caches nothing.
    std::vector<uint8_t> empty_palette;
    load_tlut(3, empty_palette, GX_TL_RGB565, 9, 1);
    register_state().tluts[3].data = 0x20000;
    bind_draw_textures(0b10);
    EXPECT_FALSE(bound(1).texture);
    EXPECT_EQ(factory.count("GX Static Palette Texture"), 0u);
}

TEST_F(TextureCacheTest, RecordSizeFormatAndMipCountFromTheImageWord) {
    TextureMap r;
    r.image0 = (GX_TF_RGB565 << 20) | (15 << 10) | 31; // 32 x 16
    EXPECT_EQ(record_width(r), 32u);
    EXPECT_EQ(record_height(r), 16u);
    EXPECT_EQ(record_format(r), uint32_t(GX_TF_RGB565));
    EXPECT_EQ(record_mip_count(r), 1u);
    r.flags = 1;
    r.mode1 = 0x30 << 8; // max LOD 3.0
    EXPECT_EQ(record_mip_count(r), 4u);
    r.mode1 = 0xFF << 8; // asks for 16 levels: clamped to the 6 of 32 x 16
    EXPECT_EQ(record_mip_count(r), 6u);
    TextureMap none;
    EXPECT_EQ(record_width(none), 0u);
}

TEST_F(TextureCacheTest, CopyDestinationsAreBoundAndRunThroughThePaletteOnTheGpu) {
    std::vector<uint8_t> target(64);
    CopyDestination d = copy_destination_texture({addr(target), 16, 8, GX_TF_RGBA8});
    ASSERT_TRUE(d.texture);
    EXPECT_EQ(d.sequence, 1u);
    EXPECT_EQ(factory.count("Resolved Texture"), 1u);
    load(0, target, 16, 8, GX_TF_RGB565);
    bind_draw_textures(1);
    EXPECT_EQ(bound(0).texture, d.texture);

    // C8 at the copy's address with palette slot 3 loaded: a dynamic palette texture.
    auto palette = fx::be16_entries(std::vector<uint16_t>(256, 0x1234));
    load_tlut(3, palette, GX_TL_RGB565, 40, 1);
    load(1, target, 16, 8, GX_TF_C8, 0, 0, 3);
    bind_draw_textures(2);
    ASSERT_EQ(factory.count("GX Dynamic Palette Texture"), 1u);
    ASSERT_EQ(runtime.conversions.size(), 1u);
    EXPECT_EQ(runtime.conversions[0].kind, 1);
    EXPECT_EQ(runtime.conversions[0].source, d.texture);
    EXPECT_EQ(runtime.conversions[0].destination, bound(1).texture);
    EXPECT_EQ(factory.count("Loaded TLUT"), 1u);

    // Rebinding without a new copy or palette generation converts nothing.
    note_texture_data_changed();
    bind_draw_textures(2);
    EXPECT_EQ(runtime.conversions.size(), 1u);
    // Another copy into the same texture converts again, so does a palette change.
    copy_destination_texture({addr(target), 16, 8, GX_TF_RGBA8});
    bind_draw_textures(2);
    EXPECT_EQ(runtime.conversions.size(), 2u);
    register_state().tluts[3].generation = 2;
    note_texture_data_changed();
    bind_draw_textures(2);
    EXPECT_EQ(runtime.conversions.size(), 3u);
    // A new palette generation reloads the palette and drops the textures made with the old one.
    EXPECT_EQ(factory.count("Loaded TLUT"), 2u);
    EXPECT_EQ(factory.count("GX Dynamic Palette Texture"), 2u);
    // C4 reads 4-bit indices.
    load(2, target, 16, 8, GX_TF_C4, 0, 0, 3);
    bind_draw_textures(4);
    EXPECT_EQ(runtime.conversions.back().kind, 2);
}

TEST_F(TextureCacheTest, CopyConversionFormatsGetRenderTextures) {
    runtime.copy_pipelines = true;
    std::vector<uint8_t> target(64);
    CopyDestination d = copy_destination_texture({addr(target), 8, 8, 0x28});
    EXPECT_EQ(factory.count("Copy Conv Texture"), 1u);
    EXPECT_EQ(d.texture->gx_format, 0x28);
    // The same key again reuses the texture and counts the copy.
    CopyDestination again = copy_destination_texture({addr(target), 8, 8, 0x28});
    EXPECT_EQ(again.texture, d.texture);
    EXPECT_EQ(again.sequence, 2u);
    EXPECT_EQ(texture_cache_stats().copy_reuses, 1u);
    // A copy of no size makes no texture.
    CopyDestination none = copy_destination_texture({addr(target) + 1, 0, 8, 0x28});
    EXPECT_FALSE(none.texture);
}

TEST_F(TextureCacheTest, ReplacedCopyTexturesAgeOutOfTheCopyCache) {
    std::vector<uint8_t> target(64);
    CopyDestination first = copy_destination_texture({addr(target), 16, 16, GX_TF_RGBA8});
    CopyDestination second = copy_destination_texture({addr(target), 32, 32, GX_TF_RGBA8});
    EXPECT_NE(first.texture, second.texture);
    EXPECT_EQ(texture_cache_stats().copy_inactive_entries, 1u);
    EXPECT_EQ(texture_cache_stats().copy_inactive_bytes, 16u * 16 * 4);
    frames(47);
    EXPECT_EQ(texture_cache_stats().copy_inactive_entries, 1u);
    frames(1); // tick 48: age 48 > 32
    EXPECT_EQ(texture_cache_stats().copy_inactive_entries, 0u);
    EXPECT_EQ(texture_cache_stats().copy_evictions, 1u);
    EXPECT_EQ(texture_cache_stats().copy_active_bytes, 32u * 32 * 4);
}

TEST_F(TextureCacheTest, InvalidationDropsCopiesAndRereadsRewrittenObjects) {
    std::vector<uint8_t> target = bytes;
    copy_destination_texture({addr(target), 8, 8, GX_TF_RGBA8});
    load(0, target, 8, 8, GX_TF_I8, 3, 1);
    bind_draw_textures(1);
    EXPECT_EQ(factory.count("GX Static Texture"), 0u);
    invalidate_textures_from(addr(target));
    EXPECT_TRUE(register_state().copy_textures.empty());
    bind_draw_textures(1);
    EXPECT_EQ(factory.count("GX Static Texture"), 1u); // memory decoded now

    // The game rewrites the bytes in place under the same id and generation, then invalidates.
    target[5] ^= 0x5A;
    bind_draw_textures(1);
    EXPECT_EQ(factory.count("GX Static Texture"), 1u); // not told yet: fast path
    invalidate_textures_from(addr(target));
    bind_draw_textures(1);
    ASSERT_EQ(factory.count("GX Static Texture"), 2u);
    EXPECT_EQ(factory.created.back().bytes, target);
}

TEST_F(TextureCacheTest, IdleTextureObjectsAreSweptAfter600Frames) {
    load(0, bytes, 8, 8, GX_TF_I8, 8, 1);
    bind_draw_textures(1);
    frames(600);
    note_texture_data_changed();
    bind_draw_textures(1); // at 600 frames idle the object's entry is still there
    EXPECT_EQ(texture_cache_stats().object_hits, 1u);
    frames(601);
    note_texture_data_changed();
    bind_draw_textures(1);
    EXPECT_EQ(texture_cache_stats().object_hits, 0u);
    EXPECT_EQ(texture_cache_stats().content_hits, 1u);
}

TEST_F(TextureCacheTest, PaletteTexturesAndReleases) {
    auto c8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t) { return x; });
    auto palette = fx::be16_entries({0x0000, 0xFFFF, 0x8000, 0x7000, 0x1111, 0x2222, 0x3333, 0x4444});
    load_tlut(2, palette, GX_TL_RGB5A3, 70, 1);
    load(0, c8, 8, 4, GX_TF_C8, 11, 1, 2);
    bind_draw_textures(1);
    ASSERT_EQ(factory.count("GX Static Palette Texture"), 1u);
    const test::Created& made = factory.created.back();
    EXPECT_EQ(made.code, uint32_t(GX_TF_RGBA8_PC));
    ASSERT_EQ(made.bytes.size(), 8u * 4 * 4);
    EXPECT_EQ(made.bytes[4 + 0], 255); // index 1: 0xFFFF opaque white
    EXPECT_EQ(bound(0).record.format, uint32_t(GX_TF_RGBA8_PC));
    note_texture_data_changed();
    bind_draw_textures(1);
    EXPECT_EQ(texture_cache_stats().object_hits, 1u);

    // Releasing the palette removes the fast path; the next use re-resolves by content.
    release_palette_object(70);
    EXPECT_TRUE(register_state().tluts[2].flags & 0x80);
    bind_draw_textures(1);
    EXPECT_EQ(texture_cache_stats().object_hits, 1u);
    EXPECT_EQ(texture_cache_stats().content_hits, 1u);
    EXPECT_EQ(factory.count("GX Static Palette Texture"), 1u);

    // Releasing a texture object marks the maps that hold it.
    release_texture_object(11);
    EXPECT_TRUE(register_state().texture_maps[0].flags & 0x80);
}

// Palette objects are released at each frame's end and their ids taken again with generation 1:
// a palette loaded under an id handed out again is read anew, for a texture of memory as for a
// copy run through it, and what was made with the released palette is not bound again.
TEST_F(TextureCacheTest, APaletteIdTakenAgainReadsTheNewPalette) {
    std::vector<uint8_t> target(64);
    copy_destination_texture({addr(target), 16, 8, GX_TF_RGBA8});
    auto c8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t) { return x; });
    const auto white = fx::be16_entries({0x0000, 0xFFFF, 0x8000, 0x7000, 0x1111, 0x2222, 0x3333, 0x4444});
    const auto red = fx::be16_entries({0x0000, 0xFC00, 0x8000, 0x7000, 0x1111, 0x2222, 0x3333, 0x4444});
    const std::vector<uint8_t> opaque_white{255, 255, 255, 255}, opaque_red{255, 0, 0, 255};
    const auto texel_1 = [](const test::Created& made) {
        return std::vector<uint8_t>(made.bytes.begin() + 4, made.bytes.begin() + 8);
    };
    const auto frame = [&](const std::vector<uint8_t>& palette) {
        load_tlut(3, palette, GX_TL_RGB5A3, 40, 1);
        load(0, c8, 8, 4, GX_TF_C8, 11, 1, 3);
        load(1, target, 16, 8, GX_TF_C8, 0, 0, 3);
        bind_draw_textures(3);
    };
    const auto last = [&](const std::string& label) {
        for (auto it = factory.created.rbegin(); it != factory.created.rend(); ++it)
            if (it->label == label) return *it;
        ADD_FAILURE() << "no " << label;
        return test::Created{};
    };

    // Twice through a frame: what the first frame made is found again after the releases.
    for (int n = 0; n < 2; ++n) {
        frame(white);
        release_texture_object(11);
        release_palette_object(40);
    }
    ASSERT_EQ(factory.count("GX Static Palette Texture"), 1u);
    EXPECT_EQ(texel_1(last("GX Static Palette Texture")), opaque_white);
    const auto white_tlut = runtime.conversions.back().palette, white_texture = bound(0).texture;
    EXPECT_EQ(last("Loaded TLUT").bytes, white);

    // The same id and generation over other entries.
    frame(red);
    ASSERT_EQ(factory.count("GX Static Palette Texture"), 2u);
    EXPECT_EQ(texel_1(last("GX Static Palette Texture")), opaque_red);
    EXPECT_EQ(last("Loaded TLUT").bytes, red);
    EXPECT_NE(runtime.conversions.back().palette, white_tlut);
    EXPECT_EQ(runtime.conversions.back().destination, bound(1).texture);
    EXPECT_NE(bound(0).texture, white_texture);
}

// A released id is handed out again: the new object under it, with the same generation, binds its
// own data, not the texture still bound from the released one.
TEST_F(TextureCacheTest, AnIdTakenAgainBindsTheNewData) {
    std::vector<uint8_t> other = bytes;
    other[0] ^= 0xFF;
    load(0, bytes, 8, 8, GX_TF_I8, 9, 1);
    bind_draw_textures(1);
    const auto released = bound(0).texture;
    release_texture_object(9);
    load(0, other, 8, 8, GX_TF_I8, 9, 1);
    bind_draw_textures(1);
    EXPECT_NE(bound(0).texture, released);
    ASSERT_EQ(factory.count("GX Static Texture"), 2u);
    EXPECT_EQ(factory.created.back().bytes, other);
}

TEST_F(TextureCacheTest, ReplacementsAreAskedFirstAndPackChangesReachBoundObjects) {
    auto pack = std::make_shared<gfx::TextureRef>();
    pack->gx_format = -1;
    pack->is_replacement = true;
    // Loading: an identity without texture; the decoded texture is used meanwhile.
    replacement.by_address[addr(bytes)] = {nullptr, 77, true};
    load(0, bytes, 8, 8, GX_TF_I8, 4, 1);
    bind_draw_textures(1);
    ASSERT_TRUE(bound(0).texture);
    EXPECT_FALSE(bound(0).texture->is_replacement);
    // The load ends: texture replacement forgets the users and notes the change.
    replacement.by_address[addr(bytes)] = {pack, 77, true};
    forget_replacement_users(77);
    note_texture_data_changed();
    bind_draw_textures(1);
    EXPECT_EQ(bound(0).texture, pack);
    EXPECT_EQ(bound(0).record.format, uint32_t(GX_TF_RGBA8_PC));
    EXPECT_EQ(texture_cache_stats().pack_textures, 1u);

    // A pack change clears every object's fast path at the next binding.
    replacement.by_address.clear();
    note_replacements_changed();
    bind_draw_textures(1);
    EXPECT_NE(bound(0).texture, pack);
}

TEST_F(TextureCacheTest, ActiveReplacementGetsTheReplacementKey) {
    replacement.active = true;
    auto c4 = fx::tile_level(8, 8, 8, 8, 4, [](uint32_t x, uint32_t) { return 2 + x % 3; }); // indices 2..4
    auto palette = fx::be16_entries({1, 2, 3, 4, 5, 6, 7, 8});
    load_tlut(0, palette, GX_TL_IA8, 1, 1);
    load(0, c4, 8, 8, GX_TF_C4, 0, 0, 0);
    bind_draw_textures(1);
    ASSERT_EQ(replacement.asked.size(), 1u);
    const texture::TextureKey& key = replacement.asked[0];
    EXPECT_EQ(key.texture_hash, XXH64(c4.data(), 32, 0));
    EXPECT_EQ(key.palette_hash, XXH64(palette.data() + 4, 6, 0));
    EXPECT_TRUE(key.has_palette);
    EXPECT_EQ(key.width, 8u);
    EXPECT_EQ(key.format, uint32_t(GX_TF_C4));
}

TEST_F(TextureCacheTest, ReplacementKeysDoNotDependOnWhatWasSeenFirst) {
    replacement.active = true;
    struct Texture {
        uint32_t w, h, format, levels;
    };
    const std::vector<uint8_t> zeros(128, 0); // I4 16 x 16 one level, or 8 x 8 with four levels
    auto c4 = fx::tile_level(8, 8, 8, 8, 4, [](uint32_t x, uint32_t) { return 2 + x % 3; }); // indices 2..4
    auto palette = fx::be16_entries({1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        Texture first, second;
        texture::TextureKey expected; // of the second
    };
    const Case cases[] = {
        {"16 x 16 then 8 x 8 with four levels",
         zeros,
         {16, 16, GX_TF_I4, 1},
         {8, 8, GX_TF_I4, 4},
         {XXH64(zeros.data(), 32, 0), 0, 8, 8, GX_TF_I4, false}},
        {"8 x 8 with four levels then 16 x 16",
         zeros,
         {8, 8, GX_TF_I4, 4},
         {16, 16, GX_TF_I4, 1},
         {XXH64(zeros.data(), 128, 0), 0, 16, 16, GX_TF_I4, false}},
        {"I4 then C4 of the same bytes",
         c4,
         {8, 8, GX_TF_I4, 1},
         {8, 8, GX_TF_C4, 1},
         {XXH64(c4.data(), 32, 0), XXH64(palette.data() + 4, 6, 0), 8, 8, GX_TF_C4, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_texture_cache();
        replacement.asked.clear();
        load_tlut(0, palette, GX_TL_IA8, 1, 1);
        for (const Texture& t : {c.first, c.second}) {
            load(0, c.bytes, t.w, t.h, t.format);
            TextureMap& m = register_state().texture_maps[0];
            m.flags = t.levels > 1 ? 1 : 0;
            m.mode1 = ((t.levels - 1) * 16) << 8;
            bind_draw_textures(1);
        }
        ASSERT_EQ(replacement.asked.size(), 2u);
        EXPECT_EQ(replacement.asked[1], c.expected);
    }
}

TEST_F(TextureCacheTest, CopyFormatsAreHashedOverTheirConsoleBufferSize) {
    replacement.active = true;
    const std::vector<uint8_t> data = fx::noise_bytes(256, 3);
    struct Case {
        const char* what;
        uint32_t w, h, format;
        size_t hashed;
    };
    const Case cases[] = {
        {"Z8: 8 x 4 tiles", 16, 8, GX_TF_Z8, 2 * 2 * 32},
        {"Z24X8: 4 x 4 tiles of 64 bytes", 4, 4, GX_TF_Z24X8, 64},
        {"R4: 8 x 8 tiles", 16, 8, 32, 2 * 1 * 32},
        {"Z16L: 4 x 4 tiles, partial ones round up", 5, 4, 60, 2 * 1 * 32},
        {"YUVA8: no tiles, no hash", 4, 4, 38, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replacement.asked.clear();
        load(0, data, c.w, c.h, c.format);
        bind_draw_textures(1);
        ASSERT_EQ(replacement.asked.size(), 1u);
        EXPECT_EQ(replacement.asked[0].texture_hash, c.hashed ? XXH64(data.data(), c.hashed, 0) : 0);
    }
}

TEST_F(TextureCacheTest, StaticBudgetEvictsIdleTexturesAndResetEndsEverything) {
    load(0, bytes, 8, 8, GX_TF_I8);
    bind_draw_textures(1);
    EXPECT_EQ(texture_cache_stats().static_cache_entries, 0u); // gauges follow at frame end
    frames(1);
    EXPECT_EQ(texture_cache_stats().static_cache_entries, 1u);
    EXPECT_EQ(texture_cache_stats().static_cache_bytes, 8u * 8 * 4);
    EXPECT_EQ(texture_cache_stats().lookup_count, 7u);
    set_static_texture_budget(100);
    EXPECT_EQ(texture_cache_stats().static_evictions, 1u);
    EXPECT_EQ(texture_cache_stats().static_cache_entries, 0u);
    reset_texture_cache();
    EXPECT_EQ(texture_generation(), 1u);
    EXPECT_EQ(texture_frame_clock(), 0u);
    EXPECT_EQ(texture_cache_stats().static_evictions, 0u);
}

} // namespace
} // namespace vantor::gx
