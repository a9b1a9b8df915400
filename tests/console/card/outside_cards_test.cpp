/*
 * Checks how memory cards of another emulator are looked up under its user folder, and how UTF-16
 * text turns into narrow text. The fixture makes a temporary folder, and its provider hands that
 * path to the lookup. A test creates files or folders there and compares the path that comes back.
 * A lookup that finds nothing gives an empty string and, where the log is checked, an error line
 * that says what was missing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "card_test_util.h"
#include "console/card/outside_cards.h"
#include "console/fs/file_access.h"
#include "support/test_paths.h"

namespace {

using namespace vantor::card;
using card_test::LayerLog;

class OutsideCards : public ::testing::Test {
protected:
    orv::test::TempDir dir{"outside"};
    LayerLog log;
    std::string user = vantor::fs::path_to_utf8(dir.path() / "Outside Emulator");
    // The provider reads `user` through `this` when it is called, so it must not outlive the
    // fixture; TearDown takes it out again.
    void SetUp() override {
        set_outside_user_folder_provider([this] { return std::optional<std::string>(user); });
    }
    void TearDown() override { set_outside_user_folder_provider(nullptr); }
};

TEST_F(OutsideCards, FindsRawImagesAndFoldersByRegionAndSlot) {
    std::filesystem::create_directories(dir.path() / "Outside Emulator/TS/EUR/Card B");
    card_test::write_all(dir.path() / "Outside Emulator/TS/MemoryCardA.USA.raw", {1, 2, 3});
    EXPECT_EQ(detect_outside_emulator_cards(0, "USA", false), user + "/TS/MemoryCardA.USA.raw");
    EXPECT_EQ(detect_outside_emulator_cards(1, "EUR", true), user + "/TS/EUR/Card B");
    EXPECT_EQ(detect_outside_emulator_cards(7, "EUR", true), user + "/TS/EUR/Card B"); // any slot but 0 is B
    EXPECT_TRUE(log.all().empty());

    EXPECT_EQ(detect_outside_emulator_cards(1, "USA", false), "");
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR,
                        "Unable to find Outside Card file! Search Path: " + user + "/TS/MemoryCardB.USA.raw"));
    EXPECT_EQ(detect_outside_emulator_cards(0, "JAP", true), "");
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Unable to find Outside Card file! Search Path: " + user + "/TS/JAP/Card A"));

    // Whatever stands at the path counts; the caller finds out when it loads it.
    std::filesystem::create_directories(dir.path() / "Outside Emulator/TS/MemoryCardA.EUR.raw");
    EXPECT_EQ(detect_outside_emulator_cards(0, "EUR", false), user + "/TS/MemoryCardA.EUR.raw");
    EXPECT_EQ(detect_outside_emulator_cards(0, "", false), ""); // no region, no card name
}

TEST_F(OutsideCards, WithoutAUserFolderNothingIsFound) {
    // No path and an empty path are different answers from a provider, but both must end in the
    // same error.
    for (auto provider : {UserFolderProvider([] { return std::optional<std::string>(); }),
                          UserFolderProvider([] { return std::optional<std::string>(""); })}) {
        // Without this the second pass could match the line left by the first.
        log.clear();
        set_outside_user_folder_provider(provider);
        EXPECT_EQ(detect_outside_emulator_cards(0, "USA", false), "");
        EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Unable to find Outside Emulator user directory!"));
    }
    // The default on this platform has no registry to ask.
    set_outside_user_folder_provider(nullptr);
#ifndef _WIN32
    EXPECT_FALSE(platform_outside_user_folder());
    EXPECT_EQ(detect_outside_emulator_cards(1, "EUR", true), "");
#endif
}

TEST(OutsideCardsText, NarrowTextFromUtf16) {
    EXPECT_EQ(to_ansi(u"C:\\Users\\P"), "C:\\Users\\P");
    EXPECT_EQ(to_ansi(u""), "");
#ifndef _WIN32
    // U+00E9 becomes two UTF-8 bytes and U+20AC three.
    EXPECT_EQ(to_ansi(u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
    // Beyond U+FFFF the input is a surrogate pair, which must be joined into one code point before
    // it is written as four bytes.
    EXPECT_EQ(to_ansi(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_ansi(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // lone surrogate
#endif
}

} // namespace
