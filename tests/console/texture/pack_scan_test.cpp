/*
 * Builds throwaway pack folders from small generated images and checks which files the scanner
 * turns into registrations. A test writes its files, calls `scan_pack`, then asks the registry
 * through `selected_registration` which file answers for a key, and reads the captured log for the
 * files that were passed over. The registry, the dumping switch and the cache directory outlive a
 * single test, so the fixture resets them on both sides. The last test needs no folders: it checks
 * the name and path comparisons directly.
 */
#include "console/texture/pack_scan.h"

#include "fixtures/dds_files.h"
#include "fixtures/png_files.h"
#include "support/as_nobody.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>

using namespace vantor::texture;
namespace stdfs = std::filesystem;

namespace {

// The name and the key below describe the same texture: 8 x 8, format 5, no palette field and
// therefore palette hash 0. Changing one means changing the other.
const char kName[] = "tex1_8x8_0123456789abcdef_5.dds";
const TextureKey kKey{0x0123456789abcdefull, 0, 8, 8, 5, false};

// Parent folders are made first because an output stream does not create them. The stream is a
// temporary, so the file is flushed and closed before the function returns and a scan can read it.
void write_bytes(const stdfs::path& path, const orv::fixtures::Bytes& bytes) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A small sound image file of the kind its extension names.
void touch(const stdfs::path& path) {
    // Lower-casing lets `.PNG` and `.Dds` files get contents of the right kind. The cast matters
    // because `tolower` is undefined for negative character values.
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Everything but PNG gets DDS bytes, even a `.txt` file, so such a file can only be turned
    // down for its name.
    write_bytes(path, ext == ".png" ? orv::fixtures::write_png({.pixels = {1, 2, 3, 4}})
                                    : orv::fixtures::write_dds({.data_bytes = 8}));
}

class PackScan : public ::testing::Test {
protected:
    void SetUp() override {
        clear_all();
        set_dumping(false);
        set_cache_directory({});
    }
    void TearDown() override {
        clear_all();
        set_dumping(false);
        set_cache_directory({});
    }
};

// Both files of a case parse to one key, so a scan yields a single handle and the path shows which
// file was kept. The files are listed in varying order, as creation order must not matter.
TEST_F(PackScan, FirstFileOfAKeyInPathOrderWins) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string winner;
    };
    const Case cases[] = {
        {"a/ before B/ ignoring case",
         {"B/tex1_8x8_0123456789abcdef_5.png", "a/tex1_8x8_0123456789abcdef_5.dds"},
         "a/tex1_8x8_0123456789abcdef_5.dds"},
        {"B/ before b/ by bytes",
         {"b/tex1_8x8_0123456789abcdef_5.dds", "B/tex1_8x8_0123456789abcdef_5.dds"},
         "B/tex1_8x8_0123456789abcdef_5.dds"},
        {"a file before a folder it begins",
         {"tex1_8x8_0123456789abcdef_5.dds", "z/tex1_8x8_0123456789abcdef_5.dds"},
         "tex1_8x8_0123456789abcdef_5.dds"},
        {"upper-case extensions",
         {"x/tex1_8x8_0123456789abcdef_5.PNG", "y/tex1_8x8_0123456789abcdef_5.Dds"},
         "x/tex1_8x8_0123456789abcdef_5.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv::test::TempDir pack("pack");
        for (const auto& f : c.files) touch(pack / f);
        auto handles = scan_pack(pack.path(), 0);
        ASSERT_EQ(handles.size(), 1u);
        auto reg = selected_registration(kKey);
        ASSERT_TRUE(reg);
        EXPECT_EQ(reg->path, pack / c.winner);
        // Every case uses the same key, so its registration is withdrawn before the next pack is
        // scanned.
        unregister_all(handles);
    }
}

TEST_F(PackScan, SkipsMipFilesOtherFilesAndTheDumpFolder) {
    orv::test::TempDir pack("pack");
    touch(pack / kName);
    touch(pack / "tex1_8x8_0123456789abcdef_5_mip1.dds");
    touch(pack / "tex1_8x8_0123456789abcdef_5.txt");
    touch(pack / "readme.png");
    touch(pack / "TEXTURE_DUMPS/tex1_4x4_0000000000000001_5.dds"); // the dump folder, in another case
    touch(pack / "sub/tex1_16x16_0000000000000002_9.png");
    // With the cache directory set to the pack itself, the dump folder lies inside the scanned
    // tree, and its textures would otherwise be picked up as replacements.
    set_cache_directory(pack.path());
    set_dumping(true);
    orv::test::LayerLog log;
    auto handles = scan_pack(pack.path(), 3);
    EXPECT_EQ(handles.size(), 2u);
    EXPECT_TRUE(selected_registration(kKey));
    // The name carries no palette field, so the key has no palette even with format 9. The
    // priority is the 3 passed to the scan.
    EXPECT_EQ(selected_registration(TextureKey{2, 0, 16, 16, 9, false})->priority, 3);
    EXPECT_FALSE(selected_registration(TextureKey{1, 0, 4, 4, 5, false}));
    EXPECT_TRUE(stdfs::is_directory(pack / "texture_dumps"));
    EXPECT_TRUE(log.contains("Loaded 2 texture replacement registrations from " + pack.path().string()));

    // Reloading withdraws the old registrations first.
    stdfs::remove(pack / kName);
    // The handles are replaced in place: two go in, and only the one for the file in `sub` comes
    // out.
    load_pack(pack.path(), handles, 0);
    EXPECT_EQ(handles.size(), 1u);
    EXPECT_FALSE(selected_registration(kKey));
}

// Files whose names are keys but whose contents cannot be images are named, not counted; the
// next file of the same key serves in their place.
TEST_F(PackScan, BrokenFilesAreNamedAndNotCounted) {
    orv::test::TempDir pack("pack");
    // In path order `a` comes before `b`, so this file would win the key if its contents were not
    // checked.
    write_bytes(pack / "a" / kName, orv::fixtures::Bytes(200, 0x55));                 // no DDS header
    write_bytes(pack / "b" / kName, orv::fixtures::write_dds({.data_bytes = 8}));     // sound
    orv::fixtures::Bytes cut = orv::fixtures::write_dds({.width = 64, .height = 64}); // header only
    write_bytes(pack / "tex1_64x64_0000000000000003_14.dds", cut);
    write_bytes(pack / "tex1_4x4_0000000000000004_5.png", {'J', 'P', 'E', 'G'});
    touch(pack / "tex1_4x4_0000000000000005_5.png");
    orv::test::LayerLog log;
    auto handles = scan_pack(pack.path(), 0);
    // The two are `b/` with the shared name and the sound PNG with hash 5.
    EXPECT_EQ(handles.size(), 2u);
    EXPECT_EQ(selected_registration(kKey)->path, pack / "b" / kName);
    EXPECT_TRUE(selected_registration(TextureKey{5, 0, 4, 4, 5, false}));
    for (const std::string& skipped :
         {(pack / "a" / kName).string() + ": not a DDS image in a format this program reads",
          (pack / "tex1_64x64_0000000000000003_14.dds").string() + ": the DDS file ends before its first level",
          (pack / "tex1_4x4_0000000000000004_5.png").string() + ": not a PNG image"})
        EXPECT_TRUE(log.contains("texture_replacement: skipped " + skipped)) << skipped;
    EXPECT_TRUE(log.contains("Loaded 2 texture replacement registrations from " + pack.path().string()));
    unregister_all(handles);
}

TEST_F(PackScan, EmptyPathOrMissingFolder) {
    orv::test::LayerLog log;
    EXPECT_TRUE(scan_pack({}, 0).empty());
    // An empty path means no pack at all, so not even the summary line is logged.
    EXPECT_TRUE(log.lines().empty());
    orv::test::TempDir dir("pack");
    EXPECT_TRUE(scan_pack(dir / "new/pack", 0).empty());
    EXPECT_TRUE(stdfs::is_directory(dir / "new/pack")); // a missing pack folder is created
}

TEST_F(PackScan, UnreadableFoldersAndEntriesAreSkipped) {
    orv::test::TempDir pack("pack");
    touch(pack / kName);
    touch(pack / "closed/tex1_4x4_0000000000000001_5.dds");
    touch(pack / "listonly/tex1_4x4_0000000000000002_5.dds");
    ::chmod((pack / "closed").c_str(), 0);
    ::chmod((pack / "listonly").c_str(), 0444); // names readable, entries not
    ::chmod(pack.path().c_str(), 0777);
    // Permission bits do not hold back root, so the scan runs without privileges; the pack folder
    // was opened to everyone above so that it can still be entered. The return code tells which
    // check failed: 1 for the registrations, 2 for the skip message, 3 for the summary.
    int rc = orv::test::run_unprivileged([&] {
        orv::test::LayerLog log;
        auto handles = scan_pack(pack.path(), 0);
        if (handles.size() != 1 || !selected_registration(kKey)) return 1;
        if (!log.contains("texture_replacement: skipped")) return 2;
        if (!log.contains("Loaded 1 texture replacement registrations")) return 3;
        return 0;
    });
    ::chmod((pack / "closed").c_str(), 0755);
    ::chmod((pack / "listonly").c_str(), 0755);
    EXPECT_EQ(rc, 0);
}

TEST(PackNames, MipStemsFolderPrefixAndElementOrder) {
    struct Stem {
        const char* stem;
        bool mip;
    };
    // A mip stem ends in lower-case `_mip` followed by at least one digit and nothing more.
    for (const Stem& s : {Stem{"a_mip1", true}, Stem{"_mip12", true}, Stem{"x_mip", false}, Stem{"mip1", false},
                          Stem{"a_MIP1", false}, Stem{"a_mip1x", false}, Stem{"tex1_8x8_1_5", false}}) {
        EXPECT_EQ(is_mip_file_stem(s.stem), s.mip) << s.stem;
    }
    EXPECT_TRUE(is_within_folder("/Pack/Texture_Dumps/x.dds", "/pack/texture_dumps"));
    // Whole path elements are compared, not characters, so `texture_dumps2` is not inside
    // `texture_dumps`.
    EXPECT_FALSE(is_within_folder("/pack/texture_dumps2/x.dds", "/pack/texture_dumps"));
    EXPECT_FALSE(is_within_folder("/pack", "/pack/texture_dumps"));

    using L = std::vector<std::string>;
    // The first differing element decides, ignoring case: `a` sorts before `B`, and the later
    // elements are not reached.
    EXPECT_TRUE(elements_before(L{"a", "z"}, L{"B", "a"}));
    // Elements equal but for case fall back to byte order, where `B` (0x42) precedes `b` (0x62).
    // This keeps the order strict.
    EXPECT_TRUE(elements_before(L{"B"}, L{"b"}));
    EXPECT_TRUE(elements_before(L{"ab"}, L{"abc"}));
    EXPECT_TRUE(elements_before(L{"x"}, L{"x", "y"}));
    EXPECT_FALSE(elements_before(L{"x"}, L{"x"}));
    EXPECT_EQ(relative_elements("/p/a/b.dds", "/p"), (L{"a", "b.dds"}));
}

} // namespace
