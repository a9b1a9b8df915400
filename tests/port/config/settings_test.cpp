/*
 * Checks the settings catalogue through the one shared object that settings() returns: its
 * defaults, its limits, how values are read from JSON and from text, and how older documents are
 * migrated. The file tests write a config.json into a temporary folder, load it, look at the
 * values, change one, save, and read the file back. Because the object is shared, the fixture
 * shuts the settings down before and after a test, and tests rely on finding untouched defaults.
 * Saving also happens inside shutdown_settings(), so the order of shutting down and reading the
 * file matters.
 */
#include "port/config/settings.h"

#include "settings_test_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using hmts::config::settings;
using nimbrel::config::InvalidValueError;
using nimbrel::config::ResultCode;
using nlohmann::json;

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // The renderer list this installs must be in place before a test touches video.renderer,
        // whose accepted values depend on it.
        orv::test::install_layer_fallbacks();
        // Drops whatever an earlier user of the shared object left set; FreshCatalogue would
        // otherwise find values marked as set.
        hmts::config::shutdown_settings();
    }
    void TearDown() override { hmts::config::shutdown_settings(); }

    // Turns the outcome into one string, so that a table can state it: the message when the value
    // is refused, "" when it is accepted. Only InvalidValueError is caught; another exception
    // escapes and fails the test.
    std::string from_json_error(nimbrel::config::VarBase& var, const json& value) {
        try {
            var.ops().from_json(var, value, true);
        } catch (const InvalidValueError& e) {
            return e.what();
        }
        return "";
    }
    // The text counterpart of from_json_error, with the same convention that "" means accepted.
    std::string from_text_error(nimbrel::config::VarBase& var, const std::string& text) {
        try {
            var.ops().from_text(var, nullptr, text);
        } catch (const InvalidValueError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SettingsTest, FreshCatalogue) {
    auto& s = settings();
    EXPECT_EQ(s.video.windowWidth.get(), 1280);
    EXPECT_EQ(s.video.windowHeight.get(), 960);
    EXPECT_EQ(s.video.maxFrameRate.get(), 60);
    EXPECT_EQ(s.audio.masterVolume.get(), 100);
    EXPECT_EQ(s.input.stickDeadzone.get(), 12);
    EXPECT_EQ(s.input.cstickDeadzone.get(), 12);
    EXPECT_EQ(s.video.renderer.get(), VANTOR_BACKEND_AUTO);
    EXPECT_EQ(s.gameplay.travelMoveOutChance.get(), hmts::TravelMoveOutChance::standard);
    EXPECT_EQ(s.backend.discPath.get(), "game.rvz");
    EXPECT_TRUE(s.input.touchLayout.get().empty());
    // The names matter as much as the values, because a variable's name is its key in config.json.
    EXPECT_EQ(s.backend.updateFeed.api_host.name(), "backend.updateApiHost");
    EXPECT_EQ(s.backend.updateFeed.api_host.get(), "api.github.com");
    EXPECT_EQ(s.backend.updateFeed.api_version.name(), "backend.updateApiVersion");
    EXPECT_EQ(s.backend.updateFeed.api_version.get(), "2026-03-10");
    int count = 0;
    // Runs after the reads above, so it also shows that get() does not mark a variable as set.
    // Only set variables are written to the file.
    s.for_each([&](nimbrel::config::VarBase& v) {
        ++count;
        EXPECT_FALSE(v.is_set()) << v.name();
        EXPECT_TRUE(v.persist()) << v.name();
    });
    // A setting added to the catalogue, or missing from the walk, changes this number.
    EXPECT_EQ(count, 32);
}

// set() does not refuse a number outside the limits; it stores the nearest allowed one.
TEST_F(SettingsTest, LimitsAndNormalisation) {
    auto& v = settings().video;
    auto& in = settings().input;
    struct IntCase {
        hmts::config::Var<int>* var;
        int set;
        int holds;
    };
    // Zero is a value of its own for uiScale and maxFrameRate and passes unchanged, although it
    // lies below uiScale's smallest size: 0 stays 0, while 30 and -5 both become 50. windowHeight
    // has no such exception, so its 0 becomes 240.
    const IntCase cases[] = {
        {&v.windowWidth, 100, 320},    {&v.windowWidth, 20000, 16384},
        {&v.windowHeight, 0, 240},     {&v.uiScale, 0, 0},
        {&v.uiScale, 30, 50},          {&v.uiScale, 250, 200},
        {&v.uiScale, 120, 120},        {&v.uiScale, -5, 50},
        {&v.windowMode, 5, 2},         {&v.windowMode, -1, 0},
        {&v.maxFrameRate, 5000, 1000}, {&v.maxFrameRate, 0, 0},
        {&in.stickDeadzone, 50, 40},   {&settings().audio.masterVolume, -3, 0},
    };
    for (const auto& c : cases) {
        c.var->set(c.set);
        EXPECT_EQ(c.var->get(), c.holds) << c.var->name() << " " << c.set;
    }
    // Renderers: of the layer's D3D12, Vulkan, D3D11, Null this platform offers Vulkan after
    // automatic; the Null backend draws nothing and is never offered, but a setting may still ask
    // for it (runs without a display).
    EXPECT_EQ(hmts::config::available_renderers(),
              (std::vector<VantorBackend>{VANTOR_BACKEND_AUTO, VANTOR_BACKEND_VULKAN}));
    // Must exist before the loop, since the message checked at the end is logged during it.
    orv::test::LogCapture log;
    const std::pair<const char*, VantorBackend> renderers[] = {
        {"vulkan", VANTOR_BACKEND_VULKAN}, {"NULL", VANTOR_BACKEND_NULL}, {"metal", VANTOR_BACKEND_AUTO},
        {"d3d12", VANTOR_BACKEND_AUTO},    {"4", VANTOR_BACKEND_VULKAN},
    };
    // Names are matched in any case and a number in text works too, so "4" gives Vulkan. An
    // unknown name and an unavailable renderer both fall back to automatic without throwing. The
    // row before "metal" leaves Null in place, so that row shows a real fallback and not a kept
    // value.
    for (const auto& [text, holds] : renderers) {
        v.renderer.ops().from_text(v.renderer, nullptr, text);
        EXPECT_EQ(v.renderer.get(), holds) << text;
    }
    EXPECT_TRUE(log.contains("Renderer 'd3d12' is not available on this platform; using 'auto'"));
}

TEST_F(SettingsTest, ValueTypeConversions) {
    auto& s = settings();
    auto& theme = s.video.theme;
    // A name in JSON must match exactly, so "Night" is refused here but accepted as text below.
    // Numbers pass two checks in turn: 256 already fails as an integer, while 7 is a fitting
    // integer that belongs to no enum value.
    const std::pair<json, std::string> theme_json[] = {
        {json("night"), ""},
        {json("Night"), "unknown enum name 'Night'"},
        {json(2), ""},
        {json(7), "enum value is out of range"},
        {json(256), "integer is out of range"},
        {json(1.5), "expected an integer"},
        {json(true), "expected an enum name"},
    };
    for (const auto& [value, error] : theme_json) EXPECT_EQ(from_json_error(theme, value), error) << value.dump();
    const std::pair<std::string, std::string> theme_text[] = {
        {"Night", ""},
        {"2", ""},
        {"256", "integer is out of range"},
        {"-1", "unknown enum name '-1'"},
        {"7", "enum value is out of range"},
    };
    for (const auto& [text, error] : theme_text) EXPECT_EQ(from_text_error(theme, text), error) << text;
    // The last accepted text was "2", which is night. The three refused texts after it left the
    // value alone.
    EXPECT_EQ(theme.get(), hmts::InterfaceTheme::night);

    // Unlike for the theme, where "-1" is reported as an unknown name, the renderer takes it as a
    // number and refuses it by range.
    EXPECT_EQ(from_text_error(s.video.renderer, "-1"), "enum value is out of range");
    // This enum's names are digits themselves. The JSON number 10 is taken as the enum's numeric
    // value and refused; the string "10" is a name and accepted.
    EXPECT_EQ(from_json_error(s.gameplay.travelMoveOutChance, json(10)), "enum value is out of range");
    EXPECT_EQ(from_json_error(s.gameplay.travelMoveOutChance, json("10")), "");
    EXPECT_EQ(s.gameplay.travelMoveOutChance.get(), hmts::TravelMoveOutChance::ten);

    auto& width = s.video.windowWidth;
    // A float without a fraction counts as an integer; 1.5 does not and leaves the 1000 in place.
    EXPECT_EQ(from_json_error(width, json(1000.0)), "");
    EXPECT_EQ(width.get(), 1000);
    EXPECT_EQ(from_json_error(width, json(1.5)), "expected an integer");
    // 2147483648 is one more than a 32-bit int can hold, so it is refused before the width limits
    // could clamp it.
    EXPECT_EQ(from_json_error(width, json(2147483648ULL)), "integer is out of range");
    // Text integers may be hexadecimal and have spaces around them: 0x400 is 1024.
    EXPECT_EQ(from_text_error(width, " 0x400 "), "");
    EXPECT_EQ(width.get(), 1024);

    auto& vsync = s.video.vsync;
    // JSON must hold a real boolean. Neither a number nor the string "true" is converted, although
    // the text form does take such words.
    for (const json& bad : {json(2), json(1.0), json("true")})
        EXPECT_EQ(from_json_error(vsync, bad), "expected a boolean");
    EXPECT_EQ(from_text_error(vsync, "y"), "expected true, false, 1, 0, on, off, yes or no");
    EXPECT_EQ(from_text_error(vsync, " on "), "");
    EXPECT_TRUE(vsync.get());

    // Strings keep their surrounding spaces, which are dropped for numbers and booleans.
    EXPECT_EQ(from_text_error(s.backend.discPath, "  spaced  "), "");
    EXPECT_EQ(s.backend.discPath.get(), "  spaced  ");

    auto& layout = s.input.touchLayout;
    EXPECT_EQ(from_text_error(layout, R"({"controls":{"a":{"anchor":"bottom","topLeft":[1.5,2],"scale":9}}})"), "");
    ASSERT_EQ(layout.get().size(), 1u);
    // The scale of 9 is clamped to 2.5 and not refused, so the rest of the layout survives.
    EXPECT_EQ(layout.get().at("a").scale, 2.5f);
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(from_text_error(layout, "{"), "");

    // A value without a name is written as a number and refused when read back.
    s.video.theme.set(static_cast<hmts::InterfaceTheme>(9));
    EXPECT_EQ(theme.ops().to_json(theme, true), json(9));
}

TEST_F(SettingsTest, MigrationRules) {
    // A version 0 document: 1 and the whole float 2.0 turn into names, 42 has no name and stays a
    // number, and the old travel flag becomes the new key with the value "10".
    json doc = {{"backend.discVerification", 1},
                {"video.theme", 2.0},
                {"video.renderer", 42},
                {"gameplay.reduceTravelMoveOut", true}};
    // The document is changed in place; the second argument is the version it was stored with.
    hmts::config::migrate_settings(doc, 0);
    EXPECT_EQ(doc["backend.discVerification"], "success");
    EXPECT_EQ(doc["video.theme"], "night");
    EXPECT_EQ(doc["video.renderer"], 42);
    EXPECT_EQ(doc["gameplay.travelMoveOutChance"], "10");
    EXPECT_FALSE(doc.contains("gameplay.reduceTravelMoveOut"));
    json twice = doc;
    // Migrating a finished document again must leave it as it is.
    hmts::config::migrate_settings(twice, 1);
    EXPECT_EQ(twice, doc);

    json keep = {{"gameplay.reduceTravelMoveOut", true}, {"gameplay.travelMoveOutChance", "50"}};
    // A chance that is already stored wins over the old flag, which is still removed.
    hmts::config::migrate_settings(keep, 1);
    EXPECT_EQ(keep, (json{{"gameplay.travelMoveOutChance", "50"}}));
    json off = {{"gameplay.reduceTravelMoveOut", false}, {"video.renderer", 2.5}};
    hmts::config::migrate_settings(off, 1);
    // A false flag is removed without writing the new key, so the setting keeps its default. The
    // 2.5 is not touched.
    EXPECT_EQ(off, (json{{"video.renderer", 2.5}}));
    json array = json::array();
    // A root that is not an object must pass through without an exception or a change of type.
    hmts::config::migrate_settings(array, 0);
    EXPECT_TRUE(array.is_array());
}

// One load of a config.json. values is checked straight after loading, file after one change and a
// save; a null function skips that step.
struct FileCase {
    std::string name;
    std::optional<std::string> text; // none: no config.json
    ResultCode status;
    std::function<void(const hmts::config::Settings&)> values;
    std::function<void(const json& saved)> file; // after a change and a save
    bool bad_file = false;
};

TEST_F(SettingsTest, FileRoundTrip) {
    const FileCase cases[] = {
        {"absent", std::nullopt, ResultCode::not_found,
         [](const auto& s) { EXPECT_EQ(s.video.windowWidth.get(), 1280); },
         [](const json& f) { EXPECT_EQ(f["video.vsync"], false); }},
        {"version 0 numeric enums",
         R"({"video.renderer": 4, "video.theme": 1, "backend.discVerification": 2, "video.windowWidth": 1600})",
         ResultCode::ok,
         [](const auto& s) {
             EXPECT_EQ(s.video.renderer.get(), VANTOR_BACKEND_VULKAN);
             EXPECT_EQ(s.video.theme.get(), hmts::InterfaceTheme::day);
             EXPECT_EQ(s.backend.discVerification.get(), hmts::DiscVerificationState::hash_mismatch);
             EXPECT_EQ(s.video.windowWidth.get(), 1600);
         },
         [](const json& f) {
             // The input had no version; saving stamps the current one.
             EXPECT_EQ(f["$version"], 2);
             EXPECT_EQ(f["video.renderer"], "vulkan");
             EXPECT_EQ(f["video.theme"], "day");
         }},
        {"version 1 old travel key", R"({"$version": 1, "gameplay.reduceTravelMoveOut": true, "video.renderer": 2.5})",
         ResultCode::ok,
         [](const auto& s) {
             EXPECT_EQ(s.gameplay.travelMoveOutChance.get(), hmts::TravelMoveOutChance::ten);
             // 2.5 is not a valid renderer, so the variable stays at its default while the raw
             // value is kept for the next save.
             EXPECT_EQ(s.video.renderer.get(), VANTOR_BACKEND_AUTO);
         },
         [](const json& f) {
             EXPECT_FALSE(f.contains("gameplay.reduceTravelMoveOut"));
             EXPECT_EQ(f["gameplay.travelMoveOutChance"], "10");
             EXPECT_EQ(f["video.renderer"], 2.5); // refused values stay raw
         }},
        {"update feed", R"({"$version": 2, "backend.updateApiHost": "mirror.example.org:8443"})", ResultCode::ok,
         [](const auto& s) {
             nimbrel::update::Options options;
             s.backend.updateFeed.apply(options);
             EXPECT_EQ(options.api_host, "mirror.example.org:8443");
             // The version is not in the file, so apply() passes on the default. It stays unset
             // and is therefore not written.
             EXPECT_EQ(options.api_version, "2026-03-10");
         },
         [](const json& f) {
             EXPECT_EQ(f["backend.updateApiHost"], "mirror.example.org:8443");
             EXPECT_FALSE(f.contains("backend.updateApiVersion"));
         }},
        {"version 2 numeric theme read directly", R"({"$version": 2, "video.theme": 2})", ResultCode::ok,
         [](const auto& s) { EXPECT_EQ(s.video.theme.get(), hmts::InterfaceTheme::night); }, nullptr},
        {"broken text", "{ not json", ResultCode::parse_failed,
         [](const auto& s) { EXPECT_EQ(s.video.windowWidth.get(), 1280); },
         [](const json& f) { EXPECT_EQ(f["video.vsync"], false); }, true},
        {"array root", "[1, 2]", ResultCode::parse_failed, nullptr, nullptr, true},
        {"newer version keeps unknown keys", R"({"$version": 3, "video.windowHeight": 720, "future.key": [1]})",
         ResultCode::ok, [](const auto& s) { EXPECT_EQ(s.video.windowHeight.get(), 720); },
         [](const json& f) {
             EXPECT_EQ(f["future.key"], json::array({1}));
             EXPECT_EQ(f["video.windowHeight"], 720);
             // The file goes back to the program's own version 2, yet the key it does not know is
             // kept.
             EXPECT_EQ(f["$version"], 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a config.json.bad from an earlier one cannot satisfy the
        // check below.
        orv::test::TempDir dir("settings");
        if (c.text) orv::test::write_text(dir / "config.json", *c.text);
        auto r = hmts::config::load_settings(dir.path(), {});
        EXPECT_EQ(r.status, c.status);
        // The list of legacy files is empty, so there is nothing to import.
        EXPECT_FALSE(r.imported_legacy);
        EXPECT_EQ(std::filesystem::exists(dir / "config.json.bad"), c.bad_file);
        // The file that could not be parsed is set aside with its text unchanged, so the user's
        // content is not lost when a new file is saved.
        if (c.bad_file && c.text) EXPECT_EQ(orv::test::read_text(dir / "config.json.bad"), *c.text);
        if (c.values) c.values(settings());
        // Loading from an empty folder writes a file at once, holding only the version.
        if (c.status == ResultCode::not_found)
            EXPECT_EQ(orv::test::read_json(dir / "config.json"), (json{{"$version", 2}}));
        if (c.file) {
            // Setting a value marks the settings as changed, without which the save would write
            // nothing.
            settings().video.vsync.set(false);
            EXPECT_TRUE(hmts::config::save_settings());
            c.file(orv::test::read_json(dir / "config.json"));
        }
        // Comes before the folder's end of life, because shutting down can still write to it, and
        // gives the next case fresh defaults.
        hmts::config::shutdown_settings();
    }
}

TEST_F(SettingsTest, SavingWritesOnlyChangesAndOnlyWhenDirty) {
    orv::test::TempDir dir("save");
    orv::test::write_text(dir / "config.json", R"({"$version": 2, "audio.masterVolume": 40})");
    hmts::config::load_settings(dir.path(), {});
    auto stamp = std::filesystem::last_write_time(dir / "config.json");
    EXPECT_TRUE(hmts::config::save_settings()); // nothing changed: nothing written
    EXPECT_EQ(std::filesystem::last_write_time(dir / "config.json"), stamp);
    // A value equal to the default still counts as set and is written.
    settings().video.vsync.set(true);
    // There is no explicit save here: shutting down writes the pending change.
    hmts::config::shutdown_settings();
    EXPECT_EQ(orv::test::read_json(dir / "config.json"),
              (json{{"$version", 2}, {"audio.masterVolume", 40}, {"video.vsync", true}}));
}

TEST_F(SettingsTest, UnreadableFileDisablesSaving) {
    orv::test::TempDir dir("unreadable");
    // A folder in place of the file makes reading fail whatever rights the test runs with.
    std::filesystem::create_directories(dir / "config.json");
    orv::test::write_text(dir / "settings.ini", "vsync=0\n");
    orv::test::LogCapture log;
    auto r = hmts::config::load_settings(dir.path(), {dir / "settings.ini"});
    EXPECT_EQ(r.status, ResultCode::read_failed);
    // A failed read is not the same as a missing file, so the settings.ini beside it is not
    // imported.
    EXPECT_FALSE(r.imported_legacy);
    settings().video.vsync.set(false);
    // Saving is refused after a failed read, so settings that were never seen are not replaced by
    // defaults.
    EXPECT_FALSE(hmts::config::save_settings());
    EXPECT_TRUE(log.contains("Could not save settings: "));
}

} // namespace
