// Translation catalogues: lookup order, missing keys, the file format's rules, start-up loading,
// formatting with arguments and the preferred languages.
#include "port_ui_fixture.h"

#include "port/ui/catalog.h"
#include "support/log_capture.h"

#include <SDL3/SDL_locale.h>
#include <SDL3/SDL_stdinc.h>

#include <cstring>

namespace {

using namespace hmts::ui;
using orv::test::LogCapture;

// Checks how interface texts are found, parsed and formatted, using catalogue files that each test
// writes for itself. load_catalogs reads the English file, and the translate functions then try
// the current language, English and finally the key itself. The catalogues and the set of keys
// already reported are shared state outside the fixture, so a test that counts warnings starts its
// LogCapture before the lookups it counts. The last test replaces the source of SDL's locale list
// with made-up answers.
class Catalogs : public orv_test::PortUiTest {
protected:
    // Counts the texts that contain the needle, not its occurrences: a text holding it twice still
    // adds one.
    int count(const LogCapture& log, const std::string& needle) {
        int n = 0;
        for (const std::string& t : log.texts()) n += t.find(needle) != std::string::npos;
        return n;
    }
};

TEST_F(Catalogs, CurrentLanguageOverEnglishAndMissingKeysShownAndReportedOnce) {
    write_file("res/lang/en.json", R"({"common.on": "On", "common.off": "Off"})");
    load_catalogs();
    // Only this key gets a current-language text, so "common.off" has to fall through to English.
    current_catalog().insert_or_assign("common.on", "An");
    LogCapture log;
    EXPECT_EQ(translate("common.on"), "An");
    EXPECT_EQ(translate("common.off"), "Off");
    EXPECT_EQ(translate("no.such.key"), "no.such.key");
    EXPECT_EQ(translate("no.such.key"), "no.such.key");
    EXPECT_EQ(count(log, "Missing UI translation 'no.such.key'"), 1);
    // Clearing forgets what was reported.
    clear_catalogs();
    // English went with the clear as well, so a key that gave "Off" before now gives itself.
    EXPECT_EQ(translate("common.off"), "common.off");
    translate("no.such.key");
    // The same capture spans the clear, so the total is one report from before it and one from
    // after.
    EXPECT_EQ(count(log, "Missing UI translation 'no.such.key'"), 2);
}

TEST_F(Catalogs, ViewsLookUpAsTranslateDoesWithoutACopy) {
    write_file("res/lang/en.json", R"({"common.on": "On", "common.off": "Off"})");
    load_catalogs();
    current_catalog().insert_or_assign("common.on", "An");
    LogCapture log;
    // The current language's text, else English's, both read in place; a missing key is itself.
    const std::string_view on = translate_view("common.on");
    EXPECT_EQ(on, "An");
    // Equal addresses prove that the view points into the map's own string. Such a view lasts only
    // as long as that entry stays unchanged, which is why `on` is not read again after the
    // assignment below.
    EXPECT_EQ(on.data(), current_catalog().at("common.on").data());
    EXPECT_EQ(translate_view("common.off"), "Off");
    const std::string_view missing = "no.such.view";
    // For an unknown key the view is the caller's own characters, so the key's storage has to
    // outlive the result.
    EXPECT_EQ(translate_view(missing).data(), missing.data());
    EXPECT_EQ(translate_view(missing), "no.such.view");
    EXPECT_EQ(count(log, "Missing UI translation 'no.such.view'"), 1);
    // A changed catalogue is read on the next lookup.
    current_catalog().insert_or_assign("common.on", "Ein");
    EXPECT_EQ(translate_view("common.on"), "Ein");
}

TEST_F(Catalogs, FileRulesAndStartUpWarnings) {
    struct Case {
        const char* name;
        const char* text; // null: no file
        bool parsed;
        // Expected beginnings of the warnings, in logging order. The parser's own wording after
        // the last colon is left open.
        std::vector<std::string> warnings;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const std::string path = "res/lang/en.json";
    const std::string unavailable =
        "English UI catalog 'res/lang/en.json' is unavailable; translation keys will be shown";
    // In the first case the warnings are expected in sorted key order (a, b, menu, n, z), although
    // the file starts with "menu".
    const Case cases[] = {
        {"nested object skipped",
         R"({"menu": {"quit": "Quit"}, "common.on": "On", "n": 3, "b": true, "z": null, "a": ["x"]})",
         true,
         {"Ignoring non-string translation 'a' in '" + path + "'",
          "Ignoring non-string translation 'b' in '" + path + "'",
          "Ignoring non-string translation 'menu' in '" + path + "'",
          "Ignoring non-string translation 'n' in '" + path + "'",
          "Ignoring non-string translation 'z' in '" + path + "'"},
         {{"common.on", "On"}}},
        {"empty object", "{}", true, {}, {}},
        {"root array",
         R"(["common.on"])",
         false,
         {"Could not parse translation catalog '" + path + "': catalog root must be an object", unavailable},
         {}},
        {"malformed",
         R"({"common.on": )",
         false,
         {"Could not parse translation catalog '" + path + "': ", unavailable},
         {}},
        {"comment",
         "{/* c */ \"common.on\": \"On\"}",
         false,
         {"Could not parse translation catalog '" + path + "': ", unavailable},
         {}},
        {"missing file", nullptr, false, {unavailable}, {}},
        // A hand-edited or damaged catalogue nesting deeper than any file of ours is refused as
        // broken before the parser recurses through it.
        {"nested 100000 deep",
         nullptr,
         false,
         {"Could not parse translation catalog '" + path + "': objects and arrays nest deeper than 64 levels",
          unavailable},
         {}},
    };
    // The brackets balance, so this is well-formed JSON and only its depth can get it refused: one
    // object around 100000 arrays makes 100001 levels against a limit of 64.
    const std::string deep = "{\"k\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the file of the case before would still be there when a case expects none.
        // Removing an absent file is no error.
        std::filesystem::remove(dir_ / path);
        if (c.text) write_file(path, c.text);
        // This case is picked out by its name because its text is null like the no-file case;
        // renaming it in the table means renaming it here.
        if (std::string(c.name) == "nested 100000 deep") write_file(path, deep);
        LogCapture log;
        load_catalogs();
        std::vector<std::string> warnings;
        for (const auto& r : log.records())
            if (r.category == "hmts::ui::localization" && r.level == nimbrel::log::Level::warning)
                warnings.push_back(r.text);
        // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(warnings.size(), c.warnings.size());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        for (size_t i = 0; i < warnings.size(); ++i) EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
        // Parsing again into a separate map shows the return value and the entry count, which
        // load_catalogs does not hand back here. The warnings were collected above, so those of
        // this second parse are not counted.
        Catalog direct;
        EXPECT_EQ(parse_catalog(path, direct), c.parsed);
        EXPECT_EQ(direct.size(), c.entries.size());
        for (const auto& [key, text] : c.entries) EXPECT_EQ(translate(key), text);
        // A nested object is not flattened: {"menu": {"quit": ...}} gives no "menu.quit" key.
        EXPECT_EQ(translate("menu.quit"), "menu.quit");
    }
}

TEST_F(Catalogs, ParsingIntoAFilledMapReplacesEntriesAndKeepsItOnFailure) {
    write_file("a.json", R"({"k": "new", "l": "L"})");
    write_file("bad.json", "[1]");
    // With the file below, the map covers the three outcomes: "k" is replaced, "l" is added and
    // "m", absent from the file, stays.
    Catalog map{{"k", "old"}, {"m", "M"}};
    EXPECT_TRUE(parse_catalog("a.json", map));
    EXPECT_EQ(map, (Catalog{{"k", "new"}, {"l", "L"}, {"m", "M"}}));
    EXPECT_FALSE(parse_catalog("bad.json", map));
    EXPECT_EQ(map.size(), 3u);
}

TEST_F(Catalogs, FormattingWithArgumentsAndPatternsThatDoNotFit) {
    write_file("res/lang/en.json",
               R"({"controller.input.stick_direction": "{} {}", "controller.input.button": "Button {}",
        "bad.brace": "Button {", "bad.count": "{} and {}"})");
    load_catalogs();
    LogCapture log;
    EXPECT_EQ(translate_format("controller.input.button", 7), "Button 7");
    EXPECT_EQ(translate_format("controller.input.stick_direction", std::string("Left stick"), std::string("up")),
              "Left stick up");
    // A missing key is its own pattern.
    EXPECT_EQ(translate_format("missing.key", 3), "missing.key");
    // Not a pattern for these arguments: shown as it stands, reported once per key.
    EXPECT_EQ(translate_format("bad.brace", 1), "Button {");
    // A different argument with the same key adds no second report, since reports are kept per key
    // and not per call.
    EXPECT_EQ(translate_format("bad.brace", 2), "Button {");
    EXPECT_EQ(translate_format("bad.count", 1), "{} and {}");
    EXPECT_EQ(count(log, "Could not format UI translation 'bad.brace'"), 1);
    EXPECT_EQ(count(log, "Could not format UI translation 'bad.count'"), 1);
}

// SDL's answer, one allocation holding the pointers and the records.
SDL_Locale** fake_locales(int* count) {
    struct Block {
        SDL_Locale* list[5];
        SDL_Locale items[4];
    };
    // SDL's locale list is released with a single SDL_free. The pointer list is the block's first
    // member, so freeing the returned address frees the records too.
    auto* b = static_cast<Block*>(SDL_malloc(sizeof(Block)));
    b->items[0] = {"en", "US"};
    b->items[1] = {"de", nullptr};
    // A country without a language gives no entry at all.
    b->items[2] = {"", "FR"};
    b->items[3] = {"pt", ""};
    b->list[0] = &b->items[0];
    // A null inside the counted range has to be skipped rather than taken as the end, or "de" and
    // "pt" would be lost.
    b->list[1] = nullptr;
    b->list[2] = &b->items[1];
    b->list[3] = &b->items[2];
    b->list[4] = &b->items[3];
    *count = 5;
    return b->list;
}
SDL_Locale** no_locales(int* count) {
    *count = 0;
    return nullptr;
}

TEST_F(Catalogs, PreferredLanguagesInSdlOrder) {
    set_locale_source(&fake_locales);
    // A record with a country gives two names, the full one first: en and US become "en_US", then
    // "en". The empty country of "pt" adds no underscore form.
    EXPECT_EQ(preferred_languages(), (std::vector<std::string>{"en_US", "en", "de", "pt"}));
    set_locale_source(&no_locales);
    EXPECT_TRUE(preferred_languages().empty());
    // The source is not part of the fixture, so the fake is taken out before other tests run.
    set_locale_source(nullptr);
}

} // namespace
