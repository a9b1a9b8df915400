/*
 * Drives a configuration store through loading, saving, migration, overrides and autosave, using
 * real files in a temporary directory. Tests write a config text, load it, change variables and
 * then compare the variables, the logged messages and the file written back. The fixture holds the
 * store, its variables, a recording log listener and a clock that moves only when a test adds to
 * it, so the autosave delay is covered without waiting.
 */
#include <gtest/gtest.h>

#include "framework/common/file_text.h"
#include "framework/config/test_vars.h"
#include "framework/log/log_fixture.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace nimbrel::config;
using nlohmann::json;
using orv::test::Mode;
using orv::test::TempDir;

void put(const fs::path& p, const std::string& text) { orv::test::write_text(p, text); }
std::string get(const fs::path& p) { return orv::test::read_text(p); }
json get_json(const fs::path& p) { return json::parse(get(p)); }

// A store with a few variables, a temporary config path and a hand-driven clock.
class StoreTest : public orv::test::LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        nimbrel::log::set_category_level("nimbrel::config", nimbrel::log::Level::debug);
        records = listen();
        // The store asks this callback for the time, so later changes to `now` take effect without
        // setting the clock again.
        store.set_clock([this] { return now; });
    }
    // The defaults stand for a program at version 2 without a migration. The 1000 is the autosave
    // delay in milliseconds, which the tests step up to and past.
    Result load(std::int32_t version = 2, MigrateFn migrate = {}) {
        return store.load({path, version, std::move(migrate), 1000});
    }
    // Compares whole messages, so a changed word or path makes the check fail.
    bool logged(const std::string& text) {
        for (const auto& r : records->records()) {
            if (r.text == text) return true;
        }
        return false;
    }
    int count_logged(const std::string& text) {
        int n = 0;
        // The comparison counts as 0 or 1, so the sum is the number of equal messages.
        for (const auto& r : records->records()) n += r.text == text;
        return n;
    }

    // Members are built from top to bottom: `path` needs `dir`, and the variables register with
    // `store`, so it has to stand before them. Destruction runs the other way round, which lets
    // the variables leave the store while it still exists.
    TempDir dir{"config"};
    fs::path path = dir / "config.json";
    Store::Clock::time_point now{};
    std::shared_ptr<orv::test::RecordingListener> records;
    Store store;
    // A value found in the file under the alias is taken over by this variable and saved under its
    // own key.
    Var<std::int32_t> width{store, "video.windowWidth", 1280, {.aliases = {"window.width"}}};
    Var<bool> vsync{store, "video.vsync", true};
    Var<std::string> name{store, "player.name", "Ann"};
    Var<Mode> mode{store, "video.mode", Mode::off};
    Var<std::int32_t> session{store, "debug.session", 0, {.persist = false}};
};

TEST_F(StoreTest, MissingFileKeepsDefaultsAndWritesNothing) {
    Result r = load();
    EXPECT_EQ(r.code, ResultCode::not_found);
    EXPECT_EQ(r.message, "'" + path.string() + "' does not exist");
    EXPECT_TRUE(logged("Config '" + path.string() + "' does not exist; using defaults"));
    EXPECT_EQ(width.get(), 1280);
    store.autosave_tick();
    EXPECT_FALSE(fs::exists(path));
    // Saving without an earlier load, and loading with default options, both report `no_path`.
    EXPECT_EQ(Store().save().code, ResultCode::no_path);
    EXPECT_EQ(Store().load({}).code, ResultCode::no_path);
}

TEST_F(StoreTest, RoundTripFormatCommentsAndUnknownKeys) {
    // The text mixes both comment styles, a key that no variable owns, a variable that isn't
    // persisted and keys out of order. The expected output further down has the keys sorted and
    // the comments gone.
    put(path, R"(// written by hand
{
    /* sizes */ "video.windowWidth": 1600,
    "video.mode": "fast",
    "zzz.unknown": {"nested": [1, 2]},
    "debug.session": 5,
    "player.name": "Zoë",
    "$version": 2
})");
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(width.get(), 1600);
    EXPECT_EQ(mode.get(), Mode::fast);
    EXPECT_EQ(name.get(), "Zoë");
    EXPECT_EQ(session.get(), 0); // not persisted: its entry stays raw
    EXPECT_FALSE(store.dirty());
    // The changed `video.vsync` appears in the output although the file that was read lacks it.
    vsync.set(false);
    ASSERT_TRUE(store.save().ok());
    // Compared byte for byte: four spaces of indentation, one array element per line, "$" sorted
    // before the letters, UTF-8 left unescaped and a newline at the end.
    EXPECT_EQ(get(path), "{\n"
                         "    \"$version\": 2,\n"
                         "    \"debug.session\": 5,\n"
                         "    \"player.name\": \"Zoë\",\n"
                         "    \"video.mode\": \"fast\",\n"
                         "    \"video.vsync\": false,\n"
                         "    \"video.windowWidth\": 1600,\n"
                         "    \"zzz.unknown\": {\n"
                         "        \"nested\": [\n"
                         "            1,\n"
                         "            2\n"
                         "        ]\n"
                         "    }\n"
                         "}\n");
    // Saving goes through this temporary file first; none may be left behind after success.
    EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
    EXPECT_TRUE(logged("Saved config '" + path.string() + "'"));
    // Reset drops the key at the next save.
    width.reset();
    ASSERT_TRUE(store.save().ok());
    EXPECT_FALSE(get_json(path).contains("video.windowWidth"));
}

// Each broken file is kept: the first as ".bad", a later one under the next free number
// with a warning, never over the earlier copy.
TEST_F(StoreTest, BrokenFilesMoveAsideAndSavingStaysEnabled) {
    // Four ways to be broken: text cut short, an array as the root, nesting that is too deep and a
    // number beyond the range of a double. The third has 64 arrays inside the root object, which
    // makes 65 levels, one more than allowed.
    const std::string texts[] = {"{", "[1, 2]", "{\"a\": " + std::string(64, '[') + std::string(64, ']') + "}",
                                 "{\"a\": 1e999}"};
    const std::string names[] = {"config.json.bad", "config.json.bad2", "config.json.bad3", "config.json.bad4"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        put(path, texts[i]);
        Result r = load();
        EXPECT_EQ(r.code, ResultCode::parse_failed);
        if (i == 1) {
            EXPECT_EQ(r.message, "the root is not an object");
        }
        if (i == 2) {
            EXPECT_EQ(r.message, "objects and arrays nest deeper than 64 levels");
        }
        if (i == 3) {
            EXPECT_NE(r.message.find("number overflow"), std::string::npos) << r.message;
        }
        // Earlier copies are read again on each pass, so a later broken file that replaced one of
        // them would be noticed.
        for (int k = 0; k <= i; ++k) EXPECT_EQ(get(dir / names[k]), texts[k]);
        // The first pass finds `.bad` free and logs no warning. On later passes the message names
        // that pass's own copy, so it must occur exactly once.
        EXPECT_EQ(count_logged("'" + (dir / "config.json.bad").string() +
                               "' holds an earlier broken config; kept this one as '" + (dir / names[i]).string() +
                               "'"),
                  i == 0 ? 0 : 1);
        // The broken text now lies under another name, so a save can create a new file without
        // destroying it.
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(store.save().ok());
        EXPECT_EQ(get_json(path)["$version"], 2);
    }
}

// When every set-aside name is taken the broken file stays where it is and saving is off.
TEST_F(StoreTest, BrokenFileWithEverySetAsideNameTakenDisablesSaving) {
    // The first name carries no number, so this fills `config.json.bad` and then `.bad2` to
    // `.bad20`, twenty names in all.
    for (int n = 1; n <= 20; ++n) put(dir / ("config.json.bad" + std::string(n == 1 ? "" : std::to_string(n))), "old");
    put(path, "{");
    EXPECT_EQ(load().code, ResultCode::parse_failed);
    EXPECT_EQ(get(path), "{");
    vsync.set(false);
    // The broken text exists only at `path` now. A save would overwrite it, so it has to fail even
    // though a value has changed.
    EXPECT_EQ(store.save().code, ResultCode::write_failed);
    EXPECT_EQ(get(path), "{");
    EXPECT_EQ(get(dir / "config.json.bad"), "old");
}

// A value nested 100,000 levels deep (400 KB) is refused at once as a broken file, without
// exhausting the stack; one within the bound loads, and the file written back stays of the
// size of the one read.
TEST_F(StoreTest, DeepNestingIsBoundedAndNeverInflatesTheFile) {
    const std::string deep = "{\"zzz.deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    put(path, deep);
    EXPECT_EQ(load().code, ResultCode::parse_failed);
    EXPECT_EQ(get(dir / "config.json.bad"), deep);

    // 63 arrays under the root object: 64 levels, the most that is accepted.
    const std::string within = "{\"$version\": 2, \"zzz.deep\": " + std::string(63, '[') + "1, 2" +
                               std::string(63, ']') + ", \"video.windowWidth\": 900}";
    put(path, within);
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(width.get(), 900);
    vsync.set(false);
    ASSERT_TRUE(store.save().ok());
    const std::string written = get(path);
    // Four-space indentation over 63 levels, for the opening and closing brackets, would add some
    // 16,000 characters to a text of under 200. The bound therefore holds only if deep values are
    // written in a tighter form.
    EXPECT_LT(written.size(), 2 * within.size());
    json back = get_json(path);
    // Compared as parsed values, since the spacing in the file may differ from the input.
    EXPECT_EQ(back["zzz.deep"], json::parse(within)["zzz.deep"]);
    EXPECT_EQ(back["video.vsync"], false);
}

// Copies kept for a migration or a newer version never replace an earlier copy; the same
// bytes are kept once.
TEST_F(StoreTest, VersionCopiesAreNeverOverwritten) {
    // Both texts have version 3, newer than the 2 that `load()` asks for, and that makes the store
    // keep a copy.
    const std::string first = R"({"$version": 3, "a": 1})";
    const std::string second = R"({"$version": 3, "a": 2})";
    put(path, first);
    ASSERT_TRUE(load().ok());
    put(path, first);
    ASSERT_TRUE(load().ok());
    EXPECT_FALSE(fs::exists(dir / "config.json.v3.bad2"));
    put(path, second);
    // These bytes differ from the copy already kept, so they need a second name.
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(get(dir / "config.json.v3.bad"), first);
    EXPECT_EQ(get(dir / "config.json.v3.bad2"), second);
    EXPECT_TRUE(logged("Kept a copy of config '" + path.string() + "' as '" + (dir / "config.json.v3.bad2").string() +
                       "'; '" + (dir / "config.json.v3.bad").string() + "' holds an earlier one"));
}

TEST_F(StoreTest, UnreadableConfigDisablesSavingAndSaysSoOnce) {
    // A directory in the config's place can't be read as a file, even by a user whom file
    // permissions don't stop.
    fs::create_directory(path);
    Result r = load();
    EXPECT_EQ(r.code, ResultCode::read_failed);
    EXPECT_EQ(r.message, "not a regular file");
    EXPECT_TRUE(logged("Could not read config '" + path.string() + "': not a regular file; saving is disabled"));
    const std::string refused = "Saving is disabled because '" + path.string() + "' could not be read";
    const std::string warning =
        "Could not save config '" + path.string() +
        "': saving is disabled because it could not be read; changes are kept for this session only";
    // Nothing changed yet: refused quietly.
    EXPECT_EQ(store.save().message, refused);
    EXPECT_EQ(count_logged(warning), 0);
    // A change that cannot be saved is reported once, and the value stays in memory.
    width.set(800);
    // Two seconds is past the 1000 ms delay, so the tick does try to save and runs into the
    // disabled state.
    now += std::chrono::seconds(2);
    store.autosave_tick();
    vsync.set(false);
    now += std::chrono::seconds(2);
    store.autosave_tick();
    EXPECT_EQ(store.save().code, ResultCode::write_failed);
    // Two ticks and one direct save have met the disabled state with changes pending, yet the
    // warning may appear only once.
    EXPECT_EQ(count_logged(warning), 1);
    EXPECT_EQ(width.get(), 800);
    EXPECT_TRUE(store.dirty());
    EXPECT_TRUE(fs::is_directory(path));
    // The next load clears the flag.
    fs::remove(path);
    EXPECT_EQ(load().code, ResultCode::not_found);
    EXPECT_TRUE(store.save().ok());
    // The width set while saving was disabled outlasts the second load and reaches the new file.
    EXPECT_EQ(get_json(path)["video.windowWidth"], 800);
}

TEST_F(StoreTest, MigrationRunsOnceAndMarksDirty) {
    put(path, R"({"$version": 1, "window.width": 900, "old.flag": true})");
    int calls = 0;
    ASSERT_TRUE(load(2, [&](json& doc, std::int32_t from) {
                    ++calls;
                    EXPECT_EQ(from, 1);
                    // The version arrives through `from`; its key is taken out of the document
                    // before the callback sees it.
                    EXPECT_FALSE(doc.contains("$version"));
                    // The meaning is inverted on the way: `old.flag` true becomes `video.vsync`
                    // false.
                    doc["video.vsync"] = doc["old.flag"].get<bool>() ? false : true;
                    doc.erase("old.flag");
                }).ok());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(width.get(), 900); // through its former name
    EXPECT_FALSE(vsync.get());
    EXPECT_TRUE(store.dirty());
    store.autosave_tick(); // the delay has not passed yet
    EXPECT_EQ(get_json(path)["$version"], 1);
    // Exactly 1000 ms after the load marked the store dirty, which is enough: the delay is
    // inclusive.
    now += std::chrono::milliseconds(1000);
    store.autosave_tick();
    json saved = get_json(path);
    EXPECT_EQ(saved["$version"], 2);
    EXPECT_EQ(saved["video.windowWidth"], 900);
    EXPECT_FALSE(saved.contains("window.width"));
    EXPECT_FALSE(saved.contains("old.flag"));
    // A migration that succeeds leaves no copy of the old file; a failed one does.
    EXPECT_FALSE(fs::exists(dir / "config.json.v1.bad"));
}

TEST_F(StoreTest, ThrowingMigrationKeepsDocumentAsReadAndACopy) {
    const std::string original = R"({"$version": 1, "video.windowWidth": 700, "old.key": 3})";
    put(path, original);
    // The callback throws after it has erased one key and added another, so only a document kept
    // from before the call can still supply the 700.
    ASSERT_TRUE(load(2, [](json& doc, std::int32_t) {
                    doc.erase("video.windowWidth"); // half done...
                    doc["new.key"] = 1;
                    throw std::runtime_error("broken step");
                }).ok());
    EXPECT_TRUE(logged("Config migration from version 1 failed: broken step"));
    EXPECT_EQ(width.get(), 700); // nothing of the half-done migration survives
    EXPECT_FALSE(store.document().contains("new.key"));
    EXPECT_TRUE(store.document().contains("old.key"));
    // The store stays clean, so autosave has no reason to rewrite a file whose migration failed.
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(get(dir / "config.json.v1.bad"), original);
    vsync.set(false);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(get(dir / "config.json.v1.bad"), original);
    // The saved file still says version 1, so the next load runs the migration again.
    json saved = get_json(path);
    EXPECT_EQ(saved["$version"], 1);
    EXPECT_EQ(saved["video.vsync"], false);
    std::int32_t retried_from = -1;
    // This migration changes nothing, but it returns normally, and that is enough for the next
    // save to write version 2.
    ASSERT_TRUE(load(2, [&](json&, std::int32_t from) { retried_from = from; }).ok());
    EXPECT_EQ(retried_from, 1);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(get_json(path)["$version"], 2);
}

TEST_F(StoreTest, MigrationReplacingRootUsesDefaultsButKeepsACopy) {
    const std::string original = R"({"$version": 0, "video.windowWidth": 700})";
    put(path, original);
    // Nothing is thrown here, so the store must check for itself that the root is still an object.
    // The load counts as successful all the same.
    ASSERT_TRUE(load(2, [](json& doc, std::int32_t) { doc = json::array(); }).ok());
    EXPECT_TRUE(logged("Config migration replaced the root object; using defaults"));
    EXPECT_EQ(width.get(), 1280);
    EXPECT_EQ(get(dir / "config.json.v0.bad"), original);
}

TEST_F(StoreTest, NewerVersionLoadsKeepsUnknownKeysAndACopy) {
    const std::string original = R"({"$version": 3, "video.windowWidth": 1024, "future.thing": "x"})";
    put(path, original);
    int calls = 0;
    ASSERT_TRUE(load(2, [&](json&, std::int32_t) { ++calls; }).ok());
    // The file is already past version 2, so there is nothing to migrate upward and the callback
    // must not run.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(logged("Config '" + path.string() + "' is version 3, newer than 2; unknown settings are kept"));
    EXPECT_EQ(width.get(), 1024);
    EXPECT_EQ(get(dir / "config.json.v3.bad"), original);
    ASSERT_TRUE(store.save().ok());
    json saved = get_json(path);
    // The save writes the version asked for, 2, although the file said 3. The copy made while
    // loading is what still holds the original.
    EXPECT_EQ(saved["$version"], 2);
    EXPECT_EQ(saved["future.thing"], "x");
}

TEST_F(StoreTest, VersionThatIsNoIntegerCountsAsZero) {
    // A quoted number and a float are both refused as a version, even though each looks like 2, so
    // the migration is told to start from 0.
    for (const char* version : {"\"2\"", "2.0"}) {
        put(path, std::string(R"({"$version": )") + version + "}");
        // Remains -1 if the callback isn't called, so a missing call can't pass for version 0.
        std::int32_t seen = -1;
        ASSERT_TRUE(load(2, [&](json&, std::int32_t from) { seen = from; }).ok());
        EXPECT_EQ(seen, 0) << version;
    }
}

TEST_F(StoreTest, OwnKeyWinsOverFormerName) {
    put(path, R"({"$version": 2, "video.windowWidth": 1000, "window.width": 500})");
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(width.get(), 1000);
    // Dropping the leftover `window.width` entry changes what a save would write, so the load
    // alone leaves the store dirty.
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.document().contains("window.width"));
    ASSERT_TRUE(store.save().ok());
    EXPECT_FALSE(get_json(path).contains("window.width"));
}

TEST_F(StoreTest, InvalidValueIsIgnoredAndWrittenBack) {
    put(path, R"({"$version": 2, "video.windowWidth": "wide"})");
    ASSERT_TRUE(load().ok());
    EXPECT_TRUE(logged("Ignoring invalid value for 'video.windowWidth': expected an integer"));
    EXPECT_EQ(width.get(), 1280);
    // The rejected value doesn't count as set, so the default stays in force.
    EXPECT_FALSE(width.is_set());
    vsync.set(false);
    ASSERT_TRUE(store.save().ok());
    // The rejected text stays in the document and comes back with the save, so a typing mistake
    // can still be corrected by hand.
    EXPECT_EQ(get_json(path)["video.windowWidth"], "wide");
}

TEST_F(StoreTest, LateRegistrationAndUnregistrationKeepValues) {
    put(path, R"({"$version": 2, "late.value": 42, "late.old": 7})");
    ASSERT_TRUE(load().ok());
    {
        // The file was loaded before this variable existed. Registering moves the waiting value
        // out of the document and into the variable.
        Var<std::int32_t> late(store, "late.value", 0);
        EXPECT_EQ(late.get(), 42);
        EXPECT_FALSE(store.document().contains("late.value"));
        late.set(43);
        // Former names work for late variables too: the 7 under `late.old` is taken over.
        Var<std::int32_t> renamed(store, "late.new", 0, {.aliases = {"late.old"}});
        EXPECT_EQ(renamed.get(), 7);
        EXPECT_TRUE(store.dirty());
    }
    // Both variables are destroyed by now. Their current values went back into the document under
    // their present names, so a save still writes them.
    EXPECT_EQ(store.document()["late.value"], 43);
    EXPECT_EQ(store.document()["late.new"], 7);
    ASSERT_TRUE(store.save().ok());
    json saved = get_json(path);
    EXPECT_EQ(saved["late.value"], 43);
    EXPECT_FALSE(saved.contains("late.old"));
}

TEST_F(StoreTest, ApplyOverridesReportsFirstFailureAndDefersUnknownKeys) {
    // Five entries in one call: the first has no "=", the second no key, the third a value that
    // doesn't parse, the fourth no variable yet, and the last stray spaces. The result describes
    // the first failure, but the entries after it are still processed, as the width of 640 shows.
    Result r =
        store.apply_overrides({"novalue", " =3", "video.vsync=perhaps", "later.var=12", " video.windowWidth = 640"});
    EXPECT_EQ(r.code, ResultCode::invalid);
    EXPECT_EQ(r.message, "Config override 'novalue' is not KEY=VALUE");
    EXPECT_EQ(store.apply_override("", "1").message, "Config override has an empty key");
    EXPECT_EQ(store.apply_override("video.vsync", "perhaps").message,
              "Invalid value 'perhaps' for 'video.vsync': expected true, false, 1, 0, on, off, yes or no");
    EXPECT_TRUE(logged("No config var 'later.var' yet; its override applies if one registers"));
    EXPECT_EQ(width.get(), 640);
    // An override doesn't change the values meant for the file, so it leaves nothing to save.
    EXPECT_FALSE(store.dirty());
    Var<std::int32_t> later(store, "later.var", 0);
    EXPECT_EQ(later.get(), 12);
    // Registration applied the waiting text, and the override belongs to `cli_source`.
    EXPECT_EQ(later.override_source(), &store.cli_source());

    // A pending override that does not parse is reported when its variable registers.
    store.apply_override("later.bad", "x");
    Var<std::int32_t> bad(store, "later.bad", 1);
    EXPECT_TRUE(logged("Invalid override 'x' for 'later.bad': expected an integer"));
    EXPECT_EQ(bad.get(), 1);
}

TEST_F(StoreTest, OverrideSitsAboveFileAndUserChangeRemovesIt) {
    put(path, R"({"$version": 2, "video.windowWidth": 1000})");
    // The override comes before the load, so the 1000 from the file has to settle beneath it and
    // not replace it.
    ASSERT_TRUE(store.apply_override("video.windowWidth", "640").ok());
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(width.get(), 640);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(get_json(path)["video.windowWidth"], 1000); // overrides are never written
    // The change drops the override; if it stayed, the 640 would go on hiding the new 1111.
    width.set(1111);
    EXPECT_EQ(width.get(), 1111);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(get_json(path)["video.windowWidth"], 1111);
}

TEST_F(StoreTest, AutosaveDebouncesABurstOfChanges) {
    ASSERT_EQ(load().code, ResultCode::not_found);
    int saves = 0;
    for (int i = 0; i < 10; ++i) {
        width.set(1000 + i);
        now += std::chrono::milliseconds(50);
        store.autosave_tick();
        // Adds 1 for each pass that finds a file on disk, so the sum must stay 0.
        saves += fs::exists(path);
    }
    EXPECT_EQ(saves, 0);
    // The last change was at +500 ms; the tick runs every 16 ms from there.
    int ticks_until_save = 0;
    // The cap of 200 ticks ends the loop if no save happens.
    while (!fs::exists(path) && ticks_until_save < 200) {
        now += std::chrono::milliseconds(16);
        store.autosave_tick();
        ++ticks_until_save;
    }
    // Counted from the last `set` at 450 ms, tick 59 comes after 50 + 59 * 16 = 994 ms and tick 60
    // after 1010 ms. A delay counted from the first change would already end at tick 32, so 60
    // shows that later changes restart it.
    EXPECT_EQ(ticks_until_save, 60); // the first tick at least 1000 ms after the last change (after 960 it is 1012)
    EXPECT_EQ(get_json(path)["video.windowWidth"], 1009);
    EXPECT_FALSE(store.dirty());
    std::string before = get(path);
    now += std::chrono::seconds(5);
    store.autosave_tick(); // nothing pending
    EXPECT_EQ(get(path), before);
    // Having nothing to write counts as success.
    EXPECT_TRUE(store.save_if_dirty().ok());
}

TEST_F(StoreTest, FailedWriteLeavesOldFileAndRemovesTemporary) {
    put(path, R"({"$version": 2, "video.windowWidth": 1000})");
    ASSERT_TRUE(load().ok());
    fs::create_directory(dir / "config.json.tmp"); // the temporary cannot be opened as a file
    width.set(5);
    Result r = store.save();
    EXPECT_EQ(r.code, ResultCode::write_failed);
    EXPECT_EQ(r.message, "could not write '" + (dir / "config.json.tmp").string() + "'");
    EXPECT_EQ(get_json(path)["video.windowWidth"], 1000);
    // The store is still dirty after the failure, so a later save can try again with the width of
    // 5.
    EXPECT_TRUE(store.dirty());
}

TEST_F(StoreTest, ForEachFindAndDestructionOrder) {
    std::vector<std::string> names;
    store.for_each([&](VarBase& v) { names.push_back(v.name()); });
    // The visit goes in order of name, not of registration: the fixture registers `width` first,
    // yet it comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"debug.session", "player.name", "video.mode", "video.vsync",
                                               "video.windowWidth"}));
    EXPECT_EQ(store.find("video.vsync"), &vsync);
    // Lookup goes by the present key; an alias finds nothing.
    EXPECT_EQ(store.find("window.width"), nullptr);
    auto temp = std::make_unique<Store>();
    Var<std::int32_t> outlives(*temp, "x", 1);
    outlives.override_from(temp->cli_source(), 3);
    // Destroys the store before its variable, the reverse of the fixture's order. The variable has
    // to be detached here, or its later `set` would reach for a store that is gone.
    temp.reset();
    EXPECT_FALSE(outlives.registered());
    EXPECT_EQ(outlives.get(), 1); // the store's source unlinked its override
    outlives.set(2);              // no store: nothing to mark
}

TEST(StoreDeathTest, DuplicateRegistrationIsFatal) {
    // This style runs the test program anew for the death check instead of only forking, so
    // threads in the current process don't disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process registers two variables under one name in the same store; the text is
    // matched against what it writes to standard error.
    EXPECT_DEATH(
        {
            Store store;
            Var<std::int32_t> a(store, "same", 1);
            Var<std::int32_t> b(store, "same", 2);
        },
        "Config var 'same' is registered twice");
}

} // namespace
