/*
 * Exercises the registry that maps texture keys and data addresses to replacement images. Tests
 * register files or raw images, then check which registration is selected, which wildcard key a
 * runtime key falls back to, and what is logged when nothing matches. The paths given here name no
 * real files, since only the bookkeeping is under test. The registry is shared by the whole
 * process, so the fixture empties it around each test.
 */
#include "console/texture/registry.h"

#include "support/layer_log.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantor::texture;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        clear_all();
        set_dumping(false);
    }
    void TearDown() override { clear_all(); }
};

const TextureKey kPaletteKey{0x1111, 0x2222, 32, 32, 9, true};

// Walks one key through three registrations. Priority decides first and the later registration
// breaks a tie; removing the winner brings back the next best, so losers must stay stored.
TEST_F(Registry, SelectionByPriorityThenSequence) {
    auto low = register_file(kPaletteKey, "/p/low.dds", 1);
    auto late = register_file(kPaletteKey, "/p/late.dds", 0);
    auto sel = selected_registration(kPaletteKey);
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->id, low.id); // priority 1 wins over a later priority 0
    auto later = register_file(kPaletteKey, "/p/later.dds", 1);
    EXPECT_EQ(selected_registration(kPaletteKey)->id, later.id); // equal priority: the later one
    // The label is built from the file name without its folder.
    EXPECT_EQ(selected_registration(kPaletteKey)->label, "TextureReplacement later.dds");
    unregister(later);
    EXPECT_EQ(selected_registration(kPaletteKey)->id, low.id);
    unregister(low);
    unregister(late);
    EXPECT_FALSE(selected_registration(kPaletteKey));
    // Removing the last registration of a key must also remove it from the count.
    EXPECT_EQ(texture_key_registrations(), 0u);
    unregister(late); // gone already: nothing happens
    // Ids grow in the order of registration.
    EXPECT_LT(low.id, late.id);
}

// The candidates for a runtime key are tried in a fixed order: the exact key, the same texture
// with any palette, then any texture with the runtime key's own palette hash. A palette hash of 0
// is matched like any other value in that last step.
TEST_F(Registry, WildcardCandidateOrder) {
    struct Case {
        const char* what;
        std::vector<TextureKey> registered;
        TextureKey runtime;
        std::optional<TextureKey> found;
    };
    const TextureKey exact = kPaletteKey;
    TextureKey any_tlut = exact;
    any_tlut.palette_hash = any_tlut_hash;
    TextureKey any_tex = exact;
    any_tex.texture_hash = any_tex_hash;
    // A key with both wildcards would fit every palette texture of its size and format, and the
    // lookup does not try it.
    TextureKey both = any_tlut;
    both.texture_hash = any_tex_hash;
    TextureKey no_hash = exact; // palette hash that could not be computed
    no_hash.palette_hash = 0;
    TextureKey any_tex_no_hash = no_hash;
    any_tex_no_hash.texture_hash = any_tex_hash;
    const TextureKey plain{0x1111, 0, 32, 32, 5, false};
    TextureKey plain_any = plain;
    plain_any.texture_hash = any_tex_hash;
    TextureKey plain_any_tlut = plain;
    plain_any_tlut.palette_hash = any_tlut_hash;

    const Case cases[] = {
        {"exact before any palette", {any_tlut, exact, any_tex}, exact, exact},
        {"any palette before any texture", {any_tex, any_tlut}, exact, any_tlut},
        {"any texture with the runtime palette", {any_tex}, exact, any_tex},
        {"both wildcards never match", {both}, exact, std::nullopt},
        {"unknown palette hash through any palette", {any_tlut}, no_hash, any_tlut},
        {"unknown palette hash through any texture", {any_tex_no_hash}, no_hash, any_tex_no_hash},
        {"no palette: any texture", {plain_any}, plain, plain_any},
        {"no palette: the palette wildcard is not tried", {plain_any_tlut}, plain, std::nullopt},
        {"other size", {exact}, TextureKey{0x1111, 0x2222, 32, 16, 9, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RegistrationHandle> handles;
        // Path and priority are the same for every key and the lists are not in lookup order, so
        // only the kind of candidate can decide the result.
        for (const auto& key : c.registered) handles.push_back(register_file(key, "/p/x.dds", 0));
        // What comes back is the registered key, wildcards included, not the runtime key that was
        // asked for.
        EXPECT_EQ(find_candidate_key(c.runtime), c.found);
        unregister_all(handles);
        EXPECT_TRUE(handles.empty());
    }
}

TEST_F(Registry, RawRegistrationsAndActivity) {
    EXPECT_FALSE(is_active());
    // Dumping alone makes the registry active, even with nothing registered, because missing
    // textures still have to be noticed.
    set_dumping(true);
    EXPECT_TRUE(is_active());
    set_dumping(false);

    std::vector<uint8_t> data(64, 1);
    // 64 bytes are exactly 4 x 4 texels of 4 bytes, in one level.
    RawImage image{data.data(), data.size(), 4, 4, 1, 6, "raw"};
    // Refused: address 0, no data, a zero size or level count.
    EXPECT_TRUE(register_raw(RegistryKey(uint64_t{0}), image, 0).empty());
    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type. Each change spoils one field of a fresh copy, so every check is tested by
    // itself.
    for (auto change :
         {+[](RawImage& i) { i.data = nullptr; }, +[](RawImage& i) { i.size = 0; }, +[](RawImage& i) { i.width = 0; },
          +[](RawImage& i) { i.height = 0; }, +[](RawImage& i) { i.mip_count = 0; }}) {
        RawImage bad = image;
        change(bad);
        EXPECT_TRUE(register_raw(RegistryKey(uint64_t{0x80001000}), bad, 0).empty());
    }

    auto by_address = register_raw(RegistryKey(uint64_t{0x80001000}), image, 0);
    ASSERT_FALSE(by_address.empty());
    EXPECT_FALSE(is_active()); // registrations under an address are not counted
    auto by_key = register_raw(RegistryKey(kPaletteKey), image, 0);
    EXPECT_TRUE(is_active());
    // A raw image keeps the label it was given, unlike a file, whose label is made from its path.
    EXPECT_EQ(selected_registration(RegistryKey(kPaletteKey))->label, "raw");

    // An address and a key never meet, whatever their bits.
    EXPECT_FALSE(selected_registration(RegistryKey(uint64_t{0x80001001})));
    // The failed mark belongs to the registration's id. Unregistering the key has to clear it
    // along with the registration, while the one under the address stays.
    mark_failed(by_key.id);
    EXPECT_TRUE(in_failed_set(by_key.id));
    unregister_key(RegistryKey(kPaletteKey));
    EXPECT_FALSE(in_failed_set(by_key.id));
    EXPECT_FALSE(is_active());
    EXPECT_TRUE(selected_registration(RegistryKey(uint64_t{0x80001000})));
}

} // namespace

namespace {

// A missing key is reported, and its dump callback run, only with dumping on and only the first
// time. The report lists registered keys that come close, each with one reason.
TEST_F(Registry, MissingKeysAreReportedOnceWithTheirCandidates) {
    const TextureKey runtime{0xaa, 0, 64, 32, 5, false};
    int dumps = 0;
    orv::test::LayerLog log;
    EXPECT_FALSE(log_missing_key(runtime, [&] { ++dumps; })); // dumping off: nothing
    EXPECT_TRUE(log.lines().empty());

    set_dumping(true);
    struct Candidate {
        TextureKey key;
        const char* reason; // null: not listed
    };
    const Candidate candidates[] = {
        {{0xaa, 0, 64, 32, 5, false}, nullptr}, // the runtime key itself is not registered here
        {{0xbb, 0, 64, 32, 5, false}, "same dimensions"},
        {{0xaa, 0, 16, 16, 5, false}, "same texture hash"},
        {{0xcc, 0, 64, 8, 5, false}, "same width/format"},
        {{0xdd, 0, 32, 32, 5, false}, nullptr}, // other width and hash
        {{0xbb, 0, 64, 32, 6, false}, nullptr}, // other format
        {{0xbb, 1, 64, 32, 5, true}, nullptr},  // with a palette
    };
    // Starts at 1 because entry 0 equals the runtime key; registering it would mean the key is not
    // missing.
    for (size_t i = 1; i < std::size(candidates); ++i) register_file(candidates[i].key, "/pack/c.dds", 0);
    EXPECT_TRUE(log_missing_key(runtime, [&] { ++dumps; }));
    EXPECT_FALSE(log_missing_key(runtime, [&] { ++dumps; }));
    EXPECT_EQ(dumps, 1);
    EXPECT_EQ(log.count("texture_replacement: missing runtime key 64x32 tex=00000000000000aa fmt=5"), 1);
    // Three of the six registered keys qualify. A matching hash is enough despite another size,
    // but another format or a palette rules out a key that has only its size in common.
    EXPECT_EQ(log.count("texture_replacement: candidate ("), 3);
    for (const auto& c : candidates) {
        if (c.reason) {
            EXPECT_TRUE(log.contains(std::string("texture_replacement: candidate (") + c.reason + ") " +
                                     key_text(c.key) + " path=/pack/c.dds"));
        }
    }

    // More than eight candidates: the rest are counted.
    log.clear();
    const TextureKey other{0x11, 0, 128, 128, 14, false};
    // Eleven keys share size and format, eight are listed, and 11 - 8 = 3 are left for the summary
    // line. The earlier registrations differ in width, format and hash, so they add nothing.
    for (uint64_t i = 0; i < 11; ++i) register_file(TextureKey{0x100 + i, 0, 128, 128, 14, false}, "/p/x.dds", 0);
    // The dump callback may be null; the key is reported all the same.
    EXPECT_TRUE(log_missing_key(other, nullptr));
    EXPECT_EQ(log.count("texture_replacement: candidate (same dimensions)"), 8);
    EXPECT_TRUE(log.contains("texture_replacement: omitted 3 additional candidate(s) for missing key 128x128 "
                             "tex=0000000000000011 fmt=14"));
}

} // namespace
