/*
 * Checks how settings are taken over from an older ini file, from the smallest step to the
 * largest: text to number, key and number to a setting, lines of a file to a count of imports, and
 * a list of candidate paths to a saved config.json. The steps all write into the one store behind
 * settings(), so the fixture shuts it down around each test. The ini import is a first-start
 * matter: load_settings walks the candidates in order, takes the first file that yields a value
 * and leaves them alone once a config.json exists.
 */
#include "port/config/legacy_ini.h"
#include "port/config/settings.h"

#include "settings_test_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using hmts::config::settings;
namespace stdfs = std::filesystem;

class LegacyIniTest : public testing::Test {
protected:
    void SetUp() override {
        orv::test::install_layer_fallbacks();
        // Shut down here as well as in TearDown, so that the defaults hold even if a test outside
        // this fixture left the store loaded.
        hmts::config::shutdown_settings();
    }
    void TearDown() override { hmts::config::shutdown_settings(); }
};

TEST_F(LegacyIniTest, ValueParser) {
    // The whole text must be one decimal int once surrounding blanks and a carriage return are
    // off. A minus is taken, a plus is not, and 2147483648, one past the largest int, is refused
    // instead of wrapping round.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"42", 42},
        {" -5\r", -5},
        {"2147483647", 2147483647},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {"0x1", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"2147483648", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(hmts::config::parse_legacy_int(text), expected) << text;
}

TEST_F(LegacyIniTest, KeyTableRanges) {
    struct Case {
        const char* key;
        int value;
        bool accepted;
    };
    // Out-of-range values are refused, not clamped, and the key has to match in case: vsync is
    // known, VSYNC is not.
    const Case cases[] = {
        {"window_width", 600, false},
        {"window_width", 640, true},
        {"window_height", 479, false},
        {"fullscreen", 3, false},
        {"fullscreen", 2, true},
        {"vsync", 2, false},
        {"vsync", 0, true},
        {"max_fps", 1001, false},
        {"max_fps", 0, true},
        {"preload_textures", 3, false},
        {"disable_gorbel", 1, true},
        {"disable_shop_visitor_req", 1, true},
        {"borderless_acres", 0, true},
        {"qvn_aspect", 0, true},
        {"master_volume", 101, false},
        {"master_volume", -5, false},
        {"stick_deadzone", 41, false},
        {"cstick_deadzone", 40, true},
        {"VSYNC", 1, false},
        {"", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hmts::config::apply_legacy_ini_key(c.key, c.value), c.accepted) << c.key << "=" << c.value;
    // The rows above share one store, so each setting now holds what the last accepted row for its
    // key left there.
    auto& s = settings();
    EXPECT_EQ(s.video.windowMode.get(), 2);
    EXPECT_FALSE(s.video.vsync.get());
    EXPECT_EQ(s.video.maxFrameRate.get(), 0);
    EXPECT_TRUE(s.gameplay.disableGorbel.get());
    EXPECT_FALSE(s.gameplay.pillarboxQvn.get());
    EXPECT_EQ(s.input.cstickDeadzone.get(), 40);
    EXPECT_TRUE(s.video.windowMode.is_set());
    // No upper bound of its own: the variable clamps.
    EXPECT_TRUE(hmts::config::apply_legacy_ini_key("window_width", 99999));
    EXPECT_EQ(s.video.windowWidth.get(), 16384);
}

TEST_F(LegacyIniTest, FileLines) {
    orv::test::TempDir dir("ini");
    // The first line starts with a UTF-8 byte order mark, which has to be dropped or window_width
    // would not be recognised. The lines after it mix padding, both comment signs, a section,
    // broken lines and values that are not whole numbers; none of these may stop the reading.
    orv::test::write_text(dir / "a.ini", "\xEF\xBB\xBFwindow_width=1920\r\n"
                                         "  window_height = 1080 \r\n"
                                         "# vsync=0\n; vsync=0\n[video]\nno equals sign\n=5\nvsync=true\nmax_fps=1.0\n"
                                         "master_volume=30\nmaster_volume=35\n");
    orv::test::LogCapture log;
    EXPECT_TRUE(hmts::config::import_legacy_ini(dir / "a.ini"));
    // Four counts applied lines, not different keys: the width, the height and master_volume
    // twice, of which the later 35 stays.
    EXPECT_TRUE(log.contains("Imported 4 settings from legacy file " + (dir / "a.ini").string()));
    auto& s = settings();
    EXPECT_EQ(s.video.windowWidth.get(), 1920);
    EXPECT_EQ(s.video.windowHeight.get(), 1080);
    // Still the defaults here and for the frame rate below: the vsync=0 lines are comments, and
    // true and 1.0 do not parse as int.
    EXPECT_TRUE(s.video.vsync.get());
    EXPECT_EQ(s.video.maxFrameRate.get(), 60);
    EXPECT_EQ(s.audio.masterVolume.get(), 35);

    orv::test::write_text(dir / "b.ini", "unknown=1\n");
    EXPECT_FALSE(hmts::config::import_legacy_ini(dir / "b.ini"));
    EXPECT_TRUE(log.contains("Legacy settings file '" + (dir / "b.ini").string() + "' contained no recognized values"));
    // A missing file and a folder in place of a file are plain failures, with no exception for the
    // caller to handle.
    EXPECT_FALSE(hmts::config::import_legacy_ini(dir / "missing.ini"));
    EXPECT_FALSE(hmts::config::import_legacy_ini(dir.path()));
}

TEST_F(LegacyIniTest, CandidateFolders) {
    orv::test::TempDir dir("candidates");
    const stdfs::path data = dir / "data", cwd = dir / "cwd", exe = dir / "exe";
    orv::test::write_text(data / "settings.ini", "unknown=1\n");
    orv::test::write_text(cwd / "settings.ini", "disable_gorbel=1\n");
    orv::test::write_text(exe / "settings.ini", "master_volume=5\n");
    orv::test::LogCapture log;
    // The data folder's file exists but yields nothing, so the walk goes on to the second
    // candidate, and legacy_path names the file that was really used.
    auto r = hmts::config::load_settings(data, {data / "settings.ini", cwd / "settings.ini", exe / "settings.ini"});
    EXPECT_TRUE(r.imported_legacy);
    EXPECT_EQ(r.legacy_path, cwd / "settings.ini");
    EXPECT_TRUE(settings().gameplay.disableGorbel.get());
    EXPECT_EQ(settings().audio.masterVolume.get(), 100); // the walk stopped at the working folder's file
    // Read before the shutdown, so it is the load itself that wrote the imported value out.
    auto saved = orv::test::read_json(data / "config.json");
    EXPECT_EQ(saved["gameplay.disableGorbel"], true);
    EXPECT_TRUE(log.contains("contained no recognized values"));
    hmts::config::shutdown_settings();

    // The same file reached twice is read once; an existing config.json stops the import.
    orv::test::TempDir two("twice");
    orv::test::write_text(two / "settings.ini", "nothing=1\n");
    orv::test::LogCapture log2;
    // The two paths differ as text but name the same file, so duplicates have to be found by more
    // than comparing strings.
    r = hmts::config::load_settings(two.path(), {two / "settings.ini", two / "." / "settings.ini"});
    EXPECT_FALSE(r.imported_legacy);
    int warnings = 0;
    for (const auto& t : log2.texts()) warnings += t.find("contained no recognized values") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    hmts::config::shutdown_settings();
    // The folder has its config.json by now, from the load and shutdown above. The ini holds a
    // valid value this time, so vsync staying true shows that it was not read.
    orv::test::write_text(two / "settings.ini", "vsync=0\n");
    r = hmts::config::load_settings(two.path(), {two / "settings.ini"});
    EXPECT_EQ(r.status, nimbrel::config::ResultCode::ok);
    EXPECT_FALSE(r.imported_legacy);
    EXPECT_TRUE(settings().video.vsync.get());
}

} // namespace
