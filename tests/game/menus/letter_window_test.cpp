// The letter writing and view window.
#include "game/m_font.h"
#include "game/m_letter_address.h"
#include "game/m_letter_window.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

// Takes exactly n bytes and keeps trailing spaces, because the letter's fields are fixed-width and
// have no terminator. A comparison with padded() therefore covers the padding too.
std::string field(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), n); }
// Fills with spaces up to n, but also cuts a longer string to n, so a memcpy of n bytes from the
// result stays inside the string.
std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// Drives the letter window alone: the test plays the address book, keyboard and confirmation
// itself through the menu fixture. The window edits its own record, and destination is the letter
// it is opened on, so comparing the two shows whether an edit was kept.
class LetterWindowTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // Zeroes, not spaces, so a body byte still 0 later proves that nothing was copied out.
        std::memset(destination, 0, sizeof destination);
        unset_signature();
    }
    // With marker 255 the player has no stored signature, and a new letter starts from "To " and
    // "from Maren". Any other marker used here is the position of the name in the stored header.
    void unset_signature() {
        const uint16_t marker = 255;
        std::memcpy(player_current() + kPrLetterHeading, &marker, 2);
    }
    // The signature is 58 bytes in a row: the marker at 0, the header at 2 and the footer at 26.
    // Both texts are stored padded with spaces.
    void signature(uint16_t marker, const std::string& header, const std::string& footer) {
        uint8_t* s = player_current() + kPrLetterHeading;
        std::memcpy(s, &marker, 2);
        std::memcpy(s + 2, padded(header, 24).data(), 24);
        std::memcpy(s + 26, padded(footer, 32).data(), 32);
    }
    // The mode, slot and letter must be set through menu.open before the constructor runs. The
    // frame after it completes the slide, so callers see the window already typing (state 1) or
    // reading (state 2).
    void open(int mode, int slot) {
        menu.open(kSubmenuLetterView, mode, slot, destination);
        letter_window_construct(&menu.manager);
        frame(); // the slide
    }
    // Looked up on each call and not kept in a variable, since a test may construct the window
    // several times. It can be used only while the window is constructed.
    letter_writing_record* r() {
        return static_cast<letter_writing_record*>(menu.overlay.window_data[kSubmenuLetterView]);
    }
    submenu_window_state* w() { return menu.window(kSubmenuLetterView); }
    // A letter for reading: addressee "Ilka", header "Hi , you" with the name at 3, a body and a
    // footer.
    void kept_letter(uint8_t paper, uint8_t flags = 0) {
        // The fill has to come first: it also covers the numeric bytes, which would read as 32 if
        // they were not set afterwards.
        std::memset(destination, ' ', sizeof destination);
        std::memcpy(destination + kMailAddressee, "Ilka    ", 8);
        destination[kMailStatus] = 0;
        destination[kMailHeaderPosition] = 3;
        destination[kMailFlags] = flags;
        destination[kMailPaper] = paper;
        std::memcpy(destination + kMailHeader, padded("Hi , you", 24).data(), 24);
        std::memcpy(destination + kMailBody, padded("Line one", 192).data(), 192);
        std::memcpy(destination + kMailFooter, padded("Bye", 32).data(), 32);
    }
    // Typing ends and the confirmation answers.
    void confirm(int answer) {
        // The keyboard is opened and closed at once, so the next frame finds typing ended and
        // moves the letter window to state 3, where it waits for the confirmation. A failed ASSERT
        // here leaves only this helper; the calling test goes on.
        menu.link_keyboard();
        menu.open(kSubmenuKeyboard, 0, 32);
        menu.close(kSubmenuKeyboard);
        frame();
        ASSERT_EQ(w()->state, 3);
        menu.window(kSubmenuKeyboard)->next_state = 0; // the keyboard has returned
        menu.open_requested();
        menu.close(kSubmenuConfirm, answer);
        // Cleared so that the log checks in the tests see only what the answer caused, not the
        // requests made while opening.
        menu.log.clear();
        for (int i = 0; i < 10; ++i) frame();
    }
    uint8_t destination[kMailLetterBytes];
};

TEST_F(LetterWindowTest, NewLetterStartsWithToAndFromAndOpensTheAddressBook) {
    player_pocket_set(player_current(), 2, 0x2045, 0); // stationery 5, two sheets
    open(kLetterNew, 2);
    // The last argument, 192, is the length of the body field. Kind 13 is the address book; typing
    // again after the confirmation asks for kind 10 instead.
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(13,0,0,192)"});
    // The text handed on is the body inside the window's record, not the one in destination, so
    // typing leaves the caller's letter alone until the answer is given.
    EXPECT_EQ(menu.manager.data, r()->letter + kMailBody);
    EXPECT_TRUE(menu.log.has("slide_start(12,5)"));
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(r()->new_letter, 1);
    EXPECT_EQ(field(r()->letter + kMailHeader, 24), padded("To ", 24));
    // The addressee's name goes right after "To ", which is three characters long.
    EXPECT_EQ(r()->letter[kMailHeaderPosition], 3);
    EXPECT_EQ(field(r()->letter + kMailFooter, 32), padded("from Maren", 32));
    // "from Maren" is 4 + 1 + 5 = 10 characters; the padding does not count.
    EXPECT_EQ(r()->footer_length, 10);
    EXPECT_EQ(r()->letter[kMailPaper], 5);
    EXPECT_EQ(field(r()->letter + kMailSender, 8), "Maren   ");
    EXPECT_EQ(r()->letter[kMailStatus], 1);
    // No text while the new letter waits for its addressee.
    drawn();
    EXPECT_TRUE(menu.texts.empty());
}

TEST_F(LetterWindowTest, SignatureIsReusedWithItsFooterMovedLeftAndTheNamePositionLimited) {
    // Position 5 falls in the gap of three spaces after "Dear". The header's last used character
    // is at index 12, which gives length 13. The footer loses its four leading spaces, leaving the
    // 8 characters of "yours, M".
    signature(5, "Dear   friend", "    yours, M");
    open(kLetterNew, -1);
    EXPECT_EQ(field(r()->letter + kMailHeader, 24), padded("Dear   friend", 24));
    EXPECT_EQ(r()->letter[kMailHeaderPosition], 5);
    EXPECT_EQ(field(r()->letter + kMailFooter, 32), padded("yours, M", 32));
    EXPECT_EQ(r()->header_length, 13);
    EXPECT_EQ(r()->footer_length, 8);
    // Position 30 lies beyond the 24-byte header and is limited to 24. The header length becomes
    // 24 as well although "Hello" has only 5 characters, since the header has to reach as far as
    // the name.
    signature(30, "Hello", "x");
    open(kLetterNew, -1);
    EXPECT_EQ(r()->letter[kMailHeaderPosition], 24);
    EXPECT_EQ(r()->header_length, 24);
}

TEST_F(LetterWindowTest, AnswerZeroKeepsTheLetterSignatureAndUsesASheet) {
    // A sheet is worth 0x40 in the item value: 0x2045 less one sheet is 0x2005, and using the last
    // sheet empties the pocket slot to 0.
    const struct { uint16_t sheet, left; } cases[] = {{0x2045, 0x2005}, {0x2005, 0}};
    for (const auto& c : cases) {
        // Needed in both rounds, because keeping the first letter stores a signature and the
        // second would otherwise start from that.
        unset_signature();
        player_pocket_set(player_current(), 4, c.sheet, 0);
        open(kLetterNew, 4);
        // The address book is not run in this test, so the addressee is written straight into the
        // record.
        std::memcpy(r()->letter + kMailAddressee, "Ilka    ", 8);
        std::memcpy(r()->letter + kMailBody, padded("Hello there", 192).data(), 192);
        confirm(0);
        EXPECT_EQ(field(destination + kMailBody, 11), "Hello there");
        EXPECT_EQ(field(destination + kMailAddressee, 8), "Ilka    ");
        // The footer ends at the right edge of its field.
        EXPECT_EQ(field(destination + kMailFooter, 32), std::string(22, ' ') + "from Maren");
        const uint8_t* s = player_current() + kPrLetterHeading;
        uint16_t marker;
        std::memcpy(&marker, s, 2);
        // The marker now holds the name position, 3, and the header is stored without the
        // addressee's name, so the signature suits a letter to anyone.
        EXPECT_EQ(marker, 3);
        EXPECT_EQ(field(s + 2, 24), padded("To ", 24));
        EXPECT_EQ(field(s + 26, 32), padded("from Maren", 32));
        EXPECT_EQ(player_pocket_item(player_current(), 4), c.left);
        EXPECT_TRUE(menu.log.has("pocket_item_changed"));
        EXPECT_TRUE(menu.log.has("slide_start(12,4)"));
    }
}

TEST_F(LetterWindowTest, AnswerOneTypesAgainAndOtherAnswersLeaveEverything) {
    player_pocket_set(player_current(), 0, 0x2045, 0);
    open(kLetterNew, 0);
    // Both values differ from what typing starts with, so the checks below show that answer 1 sets
    // them back to the body while the draft itself stays.
    r()->name_slot = 2;
    r()->edit_part = 2;
    std::memcpy(r()->letter + kMailBody, padded("Draft", 192).data(), 192);
    confirm(1);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(10,0,0,192)"});
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(r()->edit_part, 1);
    EXPECT_EQ(r()->name_slot, 0);
    EXPECT_EQ(field(r()->letter + kMailBody, 5), "Draft");
    EXPECT_EQ(destination[kMailBody], 0);

    open(kLetterNew, 0);
    confirm(2);
    // The log was cleared just before the answer was handled, so an empty list means that answer 2
    // asked for no further window.
    EXPECT_TRUE(menu.log.starting("set_request").empty());
    EXPECT_TRUE(menu.log.has("slide_start(12,4)"));
    EXPECT_EQ(destination[kMailBody], 0);
    EXPECT_EQ(player_pocket_item(player_current(), 0), 0x2045);
    uint16_t marker;
    std::memcpy(&marker, player_current() + kPrLetterHeading, 2);
    EXPECT_EQ(marker, 255);
}

TEST_F(LetterWindowTest, ReadingClosesOnlyOnABOrStart) {
    // The three masks are A, B and START. The window is constructed anew for each one, and the
    // other buttons are tried first on the same open letter.
    for (uint16_t closing : {uint16_t{0x8000}, uint16_t{0x4000}, uint16_t{0x1000}}) {
        kept_letter(0);
        open(kLetterRead, -1);
        EXPECT_EQ(w()->state, 2);
        EXPECT_TRUE(menu.log.starting("set_request").empty());
        for (uint16_t other : {0x2000, 0x0800, 0x0400, 0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0001}) {
            frame(other);
            EXPECT_EQ(w()->state, 2) << other;
        }
        // The sound count and the slide below must come from the closing press alone, so both logs
        // are emptied after the other buttons.
        fakes.log.clear();
        menu.log.clear();
        frame(closing);
        EXPECT_EQ(sounds(95), 1);
        EXPECT_TRUE(menu.log.has("slide_start(12,4)"));
        letter_window_destruct(&menu.manager);
    }
}

TEST_F(LetterWindowTest, ReadingDrawsTheLetterOnItsPaper) {
    // Paper 0 draws the letter01 assets and paper 10 the letter11 ones, but paper 28 draws
    // letter65, not letter29. The letter29 palette and the tab of letter11 are registered so that
    // drawing them by mistake would show up in the lists.
    register_assets({"assets/lat_letter01_pal.bin", "assets/lat_letter01_v.bin", "assets/lat_tegami_fusen_tex.bin",
                     "assets/lat_letter65_pal.bin", "assets/lat_letter65_v.bin", "assets/lat_letter65_v.bin:tab",
                     "assets/lat_letter29_pal.bin", "assets/lat_letter11_v.bin", "assets/lat_letter11_v.bin:tab"});
    kept_letter(28);
    open(kLetterRead, -1);
    std::vector<GfxCommand> cmds = drawn();
    EXPECT_EQ(called_assets(cmds), (std::vector<std::string>{"assets/lat_letter65_pal.bin", "assets/lat_letter65_v.bin",
                                                             "assets/lat_letter65_v.bin:tab"}));
    ASSERT_EQ(menu.texts.size(), 3u);
    // For reading, the name is put in at position 3 without its padding: "Hi " + "Ilka" + ", you".
    // While typing, the name is drawn as the full 8 bytes instead.
    EXPECT_EQ(menu.texts[0].text, "Hi Ilka, you");
    EXPECT_FLOAT_EQ(menu.texts[0].x, 64.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 36.0f);
    EXPECT_EQ(menu.texts[0].g, 155); // paper 28's colour (0, 155, 0)
    EXPECT_EQ(menu.texts[1].text, "Line one");
    EXPECT_FLOAT_EQ(menu.texts[1].y, 64.0f);
    EXPECT_EQ(menu.texts[2].text, "Bye");
    EXPECT_FLOAT_EQ(menu.texts[2].y, 172.0f);
    const uint8_t bye[] = {'B', 'y', 'e'};
    // The footer is set against the right edge, x 64 + 192 = 256. Only the width of its three used
    // characters is taken off, not that of the padded field.
    EXPECT_FLOAT_EQ(menu.texts[2].x, 64.0f + 192.0f - static_cast<float>(font_text_width(bye, 3, 1)));
    // Paper 0 has the tab; paper 10 none.
    letter_window_destruct(&menu.manager);
    kept_letter(0);
    open(kLetterRead, -1);
    EXPECT_EQ(called_assets(drawn()),
              (std::vector<std::string>{"assets/lat_letter01_pal.bin", "assets/lat_letter01_v.bin",
                                        "assets/lat_tegami_fusen_tex.bin"}));
    letter_window_destruct(&menu.manager);
    kept_letter(10);
    open(kLetterRead, -1);
    EXPECT_EQ(called_assets(drawn()), std::vector<std::string>{"assets/lat_letter11_v.bin"});
    // A letter whose flags value is 3 shows its header as stored.
    letter_window_destruct(&menu.manager);
    kept_letter(0, 3);
    open(kLetterRead, -1);
    drawn();
    ASSERT_FALSE(menu.texts.empty());
    // No name is put in and the trailing spaces are not trimmed: all 24 bytes are drawn in one
    // piece.
    EXPECT_EQ(menu.texts[0].text, padded("Hi , you", 24));
}

TEST_F(LetterWindowTest, TypingShowsTheNameMarkerOrTheKeyboardCursor) {
    register_assets({"assets/lat_tegami_point_tex.bin", "assets/lat_point_v.bin", "assets/lat_hani_v.bin"});
    kept_letter(0);
    open(kLetterEdit, -1);
    menu.link_keyboard();
    const uint8_t to[] = {'H', 'i', ' '};
    // Measured with the font instead of written as a number, since the name's place depends on the
    // widths of the characters before it.
    const float before_name = static_cast<float>(font_text_width(to, 3, 1));
    // At the name slot: the marker, and its place kept for the address book.
    r()->name_slot = 1;
    EXPECT_EQ(called_assets(drawn()), (std::vector<std::string>{"assets/lat_tegami_point_tex.bin",
                                                                "assets/lat_point_v.bin", "assets/lat_hani_v.bin"}));
    // The kept place does not use the coordinates of the drawn text: the name is drawn from x 64 +
    // before_name, while marker_x is before_name - 60.
    EXPECT_FLOAT_EQ(r()->marker_x, before_name - 60.0f);
    EXPECT_FLOAT_EQ(r()->marker_y, 76.0f);
    EXPECT_TRUE(menu.cursors.empty());
    // Otherwise the keyboard's cursor: header after the name, body line, footer.
    menu.keyboard.cursor_x = 20;
    menu.keyboard.cursor_line = 2;
    // In the header, slot 0 is before the name and slot 2 after it, which adds the 80 units
    // reserved for the name: x 77 becomes 157. The cursor line counts only in the body, at 16
    // units a line: 36 + 28 + 2 * 16 = 96.
    const struct {
        uint8_t part;
        int8_t slot;
        float x, y;
    } cases[] = {{0, 0, 64 + 20 - 7, 36}, {0, 2, 64 + 20 - 7 + 80, 36}, {1, 0, 64 + 20 - 7, 36 + 28 + 32}};
    for (const auto& c : cases) {
        r()->edit_part = c.part;
        r()->name_slot = c.slot;
        // Drawing adds to this list, so without clearing it the size check would fail from the
        // second case on.
        menu.cursors.clear();
        drawn();
        ASSERT_EQ(menu.cursors.size(), 1u);
        EXPECT_FLOAT_EQ(menu.cursors[0].first, c.x) << int(c.part);
        EXPECT_FLOAT_EQ(menu.cursors[0].second, c.y) << int(c.part);
    }
    r()->edit_part = 2;
    menu.cursors.clear();
    drawn();
    const uint8_t bye[] = {'B', 'y', 'e'};
    ASSERT_EQ(menu.cursors.size(), 1u);
    EXPECT_FLOAT_EQ(menu.cursors[0].first,
                    64.0f + 20.0f - 7.0f + 192.0f - static_cast<float>(font_text_width(bye, 3, 1)));
    EXPECT_FLOAT_EQ(menu.cursors[0].second, 36.0f + 136.0f);
    // While typing the header shows the name in red 80 units before the rest.
    r()->name_slot = 0;
    drawn();
    ASSERT_GE(menu.texts.size(), 3u);
    EXPECT_EQ(menu.texts[0].text, "Hi ");
    EXPECT_EQ(menu.texts[1].text, "Ilka    ");
    EXPECT_EQ(menu.texts[1].r, 185);
    EXPECT_FLOAT_EQ(menu.texts[1].x, 64.0f + before_name);
    EXPECT_EQ(menu.texts[2].text, ", you");
    EXPECT_FLOAT_EQ(menu.texts[2].x, 64.0f + before_name + 80.0f);
}

TEST_F(LetterWindowTest, TopLineFollowsTheKeyboardWithADeadBand) {
    kept_letter(0);
    open(kLetterEdit, -1);
    ASSERT_EQ(w()->state, 1);
    menu.link_keyboard();
    menu.open(kSubmenuKeyboard, 0, 32);
    const struct {
        uint8_t part;
        int16_t line;
        int top;
    } cases[] = {{1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {1, 3, 3}, {1, 5, 5}, {1, 4, 5}, {1, 0, 4}, {2, 0, 7}, {0, 0, 2}};
    for (const auto& c : cases) {
        r()->edit_part = c.part;
        menu.keyboard.cursor_line = c.line;
        frame();
        EXPECT_EQ(r()->top_line, c.top) << int(c.part) << " " << c.line;
    }
    // The view settles at top line x 16 - 32.
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_FLOAT_EQ(w()->position_y, 0.0f);
    r()->edit_part = 2;
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(r()->top_line, 7);
    EXPECT_FLOAT_EQ(w()->position_y, 80.0f);
}

// Letters written through the overlay's own windows: the letter window asks for the address book,
// which for a new letter shows its columns on A and takes the other player under the cursor on A
// (for a kept letter it opens the keyboard at once); a key typed (A) and START end the typing and
// the confirmation answers "Yes" (or first "Rewrite", which types on). Keeping the letter closes
// the menu: the address book that waited over the letter goes with it.
class LetterOverlayTest : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        arena_.assign(256 * 1024, 0);
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        // The old rig is dropped before the town and players are replaced, and the new one is
        // built only after the signature is unset, so it starts from finished records.
        rig.reset();
        town_with_players(2);
        for (int p = 2; p < 4; ++p) player_record_init(::player_record(p));
        const uint16_t unset = 255;
        std::memcpy(player_current() + kPrLetterHeading, &unset, 2);
        rig = std::make_unique<SubmenuRig>(play());
    }
    void TearDown() override {
        SubmenuTest::TearDown();
        game_arena_cleanup();
    }
    // Succeeds only if the window kind comes up within the limit and the rig then settles, so that
    // the next press is not spent on a window still moving.
    bool until_current(int32_t kind, int limit = 300) {
        for (int i = 0; i < limit && manager().current_kind != kind; ++i) rig->frame();
        return manager().current_kind == kind && rig->settle();
    }
    // One key typed, START, and the confirmation's choice `downs` rows below "Yes".
    ::testing::AssertionResult type_and_confirm(int downs) {
        if (!until_current(kSubmenuKeyboard)) return ::testing::AssertionFailure() << "no keyboard";
        rig->frame(0x8000);
        // A frame without buttons has to separate two presses, so that the next one counts as new.
        rig->frame();
        rig->frame(0x1000);
        if (!until_current(kSubmenuConfirm)) return ::testing::AssertionFailure() << "no confirmation";
        rig->frame(0x8000); // the choices
        rig->frames(6);
        for (int i = 0; i < downs; ++i) {
            rig->frame(0x0400);
            rig->frame();
        }
        rig->frame(0x8000);
        // Success means only that the presses were given; the callers check what became of the
        // letter.
        return ::testing::AssertionSuccess();
    }
    uint8_t destination[kMailLetterBytes] = {};

private:
    std::vector<uint8_t> arena_;
};

TEST_F(LetterOverlayTest, ANewLetterKeptClosesTheMenu) {
    for (const int rewrites : {0, 1}) {
        SCOPED_TRACE(rewrites);
        std::memset(destination, 0, sizeof destination);
        player_pocket_set(player_current(), 4, 0x2045, 0);
        submenu_set_request(&manager(), kSubmenuLetterView, kLetterNew, 4, destination, 0);
        ASSERT_TRUE(until_current(kSubmenuLetterAddress));
        rig->frame(0x8000); // the columns
        rig->frame();
        rig->frame(0x8000); // the first entry: Ilka
        // A rewrite types one key and then picks the choice one row below "Yes". The final round
        // types one more, so the body holds rewrites + 1 characters: with one rewrite, bytes 0 and
        // 1 are filled and bytes 2 to 5 are still spaces.
        for (int i = 0; i < rewrites; ++i) ASSERT_TRUE(type_and_confirm(1));
        ASSERT_TRUE(type_and_confirm(0));
        EXPECT_GT(rig->run_until_idle(), 0);
        EXPECT_EQ(field(destination + kMailAddressee, 8), "Ilka    ");
        for (int i = 0; i <= rewrites; ++i) EXPECT_NE(destination[kMailBody + i], ' ');
        EXPECT_EQ(field(destination + kMailBody + rewrites + 1, 4), "    ");
        // The signature is not unset between the rounds, so the second letter starts from the one
        // the first stored and has to end with the same footer.
        EXPECT_EQ(field(destination + kMailFooter, 32), std::string(22, ' ') + "from Maren");
        EXPECT_EQ(player_pocket_item(player_current(), 4), 0x2005);
        uint16_t marker;
        std::memcpy(&marker, player_current() + kPrLetterHeading, 2);
        EXPECT_EQ(marker, 3);
        rig.reset();
        rig = std::make_unique<SubmenuRig>(play());
    }
}

// Back in the header after the addressee, the text cursor stepping right onto the name slot brings
// the address book back: another person is chosen there and typing goes on; the kept letter names
// the person chosen last.
TEST_F(LetterOverlayTest, TheNameSlotBringsTheAddressBookBackForAnotherAddressee) {
    // The town is rebuilt with three players, since choosing somebody else needs a second entry
    // besides Ilka.
    rig.reset();
    town_with_players(3);
    player_record_init(::player_record(3));
    const uint16_t unset = 255;
    std::memcpy(player_current() + kPrLetterHeading, &unset, 2);
    rig = std::make_unique<SubmenuRig>(play());
    TypingBridgeFake typed;
    submenu_set_request(&manager(), kSubmenuLetterView, kLetterNew, -1, destination, 0);
    ASSERT_TRUE(until_current(kSubmenuLetterAddress));
    rig->frame(0x8000); // the columns
    rig->frame();
    rig->frame(0x8000); // Ilka
    ASSERT_TRUE(until_current(kSubmenuKeyboard));
    // The address book stays constructed behind the letter while the keyboard is in use, so this
    // pointer can be followed through the rest of the typing.
    const auto* book =
        static_cast<const letter_addressing_record*>(manager().overlay->window_data[kSubmenuLetterAddress]);
    ASSERT_NE(book, nullptr);
    typed.events.push_back({2, 2}); // up into the header
    rig->frames(4);
    for (int i = 0; i < 4; ++i) typed.events.push_back({2, 1}); // right along "To " onto the name slot
    // The moves take a varying number of frames, so this waits for the book to become active, at
    // most 20 frames; the asserts below catch a book that never came.
    for (int i = 0; i < 20 && rig->window(kSubmenuLetterAddress)->state != 1; ++i) rig->frame();
    ASSERT_EQ(book->mode, kAddressChoosing);
    ASSERT_EQ(rig->window(kSubmenuLetterAddress)->state, 1);
    rig->frame(0x0400); // down: Cy
    rig->frame();
    rig->frame(0x8000);
    rig->frames(4);
    // The book is back in its waiting state behind the keyboard, which is current again, so the
    // START below ends the typing and does not go to the book.
    EXPECT_EQ(rig->window(kSubmenuLetterAddress)->state, 2);
    EXPECT_EQ(manager().current_kind, kSubmenuKeyboard);
    rig->frame(0x1000);
    ASSERT_TRUE(until_current(kSubmenuConfirm));
    rig->frame(0x8000); // the choices
    rig->frames(6);
    rig->frame(0x8000); // "Yes"
    EXPECT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(field(destination + kMailAddressee, 8), "Cy      ");
}

// Editing a kept letter (mode 2, from the pockets) and a villager's letter with its header as
// stored (mode 3).
TEST_F(LetterOverlayTest, AKeptLetterRewrittenClosesTheMenu) {
    // Neither mode goes through the address book: the keyboard comes up directly, and the
    // addressee already in the letter has to survive the rewrite.
    for (const int mode : {kLetterEdit, kLetterEditPlain}) {
        SCOPED_TRACE(mode);
        // A body of spaces lets one typed key show up as a first byte that is not a space.
        std::memset(destination, ' ', sizeof destination);
        std::memcpy(destination + kMailAddressee, "Ilka    ", 8);
        destination[kMailHeaderPosition] = 3;
        destination[kMailStatus] = 1;
        std::memcpy(destination + kMailHeader, "To ", 3);
        submenu_set_request(&manager(), kSubmenuLetterView, mode, -1, destination, 0);
        ASSERT_TRUE(type_and_confirm(0));
        EXPECT_GT(rig->run_until_idle(), 0);
        EXPECT_EQ(field(destination + kMailAddressee, 8), "Ilka    ");
        EXPECT_NE(destination[kMailBody], ' ');
        rig.reset();
        rig = std::make_unique<SubmenuRig>(play());
    }
}

} // namespace
} // namespace orv::game_test
