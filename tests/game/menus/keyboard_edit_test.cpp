// The keyboard's text editing: layout by pixel width, checked inserts and warnings, names and
// their refusals, the letter's header, body and footer, receivers and secret codes.
#include "game/m_code_windows.h"
#include "game/m_font.h"
#include "game/m_letter_window.h"
#include "keyboard_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

class KeyboardEditTest : public KeyboardTest {
protected:
    void type(const std::string& s) {
        for (char c : s) {
            events.push_back({0, static_cast<uint8_t>(c)});
            frame();
        }
    }
    void command(uint16_t button) {
        frame(button, button);
        frame();
    }
    bool warned(int message) {
        return menu.log.has("set_request(16," + std::to_string(message) + ",0,0)") && w()->state == 2;
    }
    // The warning answered: the keyboard edits again.
    void close_warning() {
        menu.open_requested();
        menu.close(kSubmenuWarning);
        frame();
        ASSERT_EQ(w()->state, 1);
        menu.log.clear();
    }
};

TEST_F(KeyboardEditTest, LinesWrapByPixelWidthBeforeTheirCapacity) {
    open(kKeyboardNoticeBoard, 32, "", 192);
    const int32_t per_line = 192 / font_glyph_width('W', 1); // 19 of 10 pixels
    ASSERT_LT(per_line, 32);
    type(std::string(per_line, 'W'));
    EXPECT_EQ(k()->cursor_line, 1); // the cursor stands before a character that no longer fits
    EXPECT_EQ(k()->cursor_x, 0);
    type("W");
    EXPECT_EQ(k()->cursor_line, 1);
    EXPECT_EQ(k()->cursor_col, 1);
    EXPECT_EQ(k()->cursor_x, font_glyph_width('W', 1));
}

TEST_F(KeyboardEditTest, DownAtTheEndAppendsBreaksUntilTheSixthLineDropsOneSilently) {
    open(kKeyboardNoticeBoard, 32, "note", 192);
    k()->cursor = 4;
    for (int line = 1; line <= 5; ++line) {
        command(kHoldDown);
        EXPECT_EQ(k()->cursor_line, line);
        EXPECT_EQ(k()->length, 4 + line);
    }
    fakes.log.clear();
    command(kHoldDown);
    EXPECT_EQ(k()->length, 9);
    EXPECT_EQ(w()->state, 1);
    EXPECT_TRUE(fakes.log.starting("Vx_SystemSeStart").empty());
    // Up walks back through the lines, down within the text moves without inserting.
    command(kHoldUp);
    command(kHoldUp);
    EXPECT_EQ(k()->cursor_line, 3);
    command(kHoldDown);
    EXPECT_EQ(k()->cursor_line, 4);
    EXPECT_EQ(k()->length, 9);
}

TEST_F(KeyboardEditTest, ChecksTheRoomOfMultiLineTexts) {
    // Full by characters: lines x capacity in use.
    open(kKeyboardTextBoard, 32, std::string(128, 'i'), 192);
    k()->cursor = 10;
    type("x");
    EXPECT_TRUE(warned(25));
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_EQ(buffer[10], 'i');
    close_warning();
    // A wrap past the last line.
    std::string board(3, '\xCD');
    board += std::string(19, 'W');
    open(kKeyboardTextBoard, 32, board, 192);
    k()->cursor = k()->length;
    type("W");
    EXPECT_TRUE(warned(25));
    EXPECT_EQ(k()->length, 22);
    close_warning();
    // A break on a line before the last that pushes the text past it.
    board = std::string(3, '\xCD') + "ab";
    open(kKeyboardTextBoard, 32, board, 192);
    k()->cursor = 0;
    type("\xCD");
    EXPECT_TRUE(warned(25));
}

TEST_F(KeyboardEditTest, NamesStopAtTheirCapacityAndWidth) {
    open(kKeyboardName, 8, "", 80);
    type("MMMMMMMM"); // 8 of 10 pixels: 80
    EXPECT_EQ(k()->length, 8);
    type("i");
    EXPECT_TRUE(warned(25));
    close_warning();
    open(kKeyboardName, 8, "", 60);
    type("MMMMMM");
    EXPECT_EQ(k()->length, 6);
    type("i"); // 65 pixels
    EXPECT_TRUE(warned(25));
    close_warning();
    type("\xCD"); // a line break is ignored
    EXPECT_EQ(k()->length, 6);
    EXPECT_EQ(w()->state, 1);
    // Right at the end appends a space when it fits.
    open(kKeyboardTagName, 12, "ab", 120);
    k()->cursor = 2;
    command(kHoldRight);
    EXPECT_EQ(k()->length, 3);
    EXPECT_EQ(k()->cursor, 3);
}

TEST_F(KeyboardEditTest, NameEntryRefusesBlankForbiddenAndUnchangedNames) {
    fakes.strings[1866 + 5] = "Oaken"; // a forbidden word of five characters
    struct Case {
        std::string name;
        bool refused;
    };
    for (const Case& c : {Case{"        ", true}, Case{"xOakenxx", true}, Case{"   Oaken", true},
                          Case{"Oake    ", false}, Case{"Maple   ", false}}) {
        open(kKeyboardName, 8, c.name, 80);
        fakes.log.clear();
        command(kHoldStart);
        EXPECT_EQ(w()->next_state == 4, !c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(text(8), "        ") << c.name;
            EXPECT_EQ(k()->length, 0) << c.name;
            EXPECT_EQ(sounds(4099), 1) << c.name;
        }
    }
    // Use 2 of the name entry: a text equal to the caller's reference is refused.
    uint8_t reference[10];
    std::memcpy(reference, "catchword ", 10);
    submenu_window_state* entry = menu.window(kSubmenuNameEntry);
    entry->arg_a = 2;
    entry->data = reference;
    open(kKeyboardName, 10, "catchword ", 120);
    command(kHoldStart);
    EXPECT_NE(w()->next_state, 4);
    open(kKeyboardName, 10, "catchwords", 120);
    command(kHoldStart);
    EXPECT_EQ(w()->next_state, 4);
    entry->arg_a = 0;
    entry->data = nullptr;
}

class KeyboardLetterTest : public KeyboardEditTest {
protected:
    void SetUp() override {
        KeyboardEditTest::SetUp();
        std::memset(&letter, 0, sizeof letter);
        std::memset(letter.letter + kMailHeader, ' ', kMailTextChars);
        std::memcpy(letter.letter + kMailHeader, "To ,", 4);
        letter.letter[kMailHeaderPosition] = 3;
        letter.header_length = 4;
        menu.overlay.window_data[kSubmenuLetterView] = &letter;
        menu.window(kSubmenuLetterView)->arg_a = kLetterNew;
    }
    void TearDown() override {
        menu.overlay.window_data[kSubmenuLetterView] = nullptr;
        KeyboardEditTest::TearDown();
    }
    void open_part(int32_t part) {
        letter.edit_part = static_cast<uint8_t>(part);
        menu.open(kSubmenuKeyboard, kKeyboardLetter, 0, letter.letter + kMailBody, 192);
        keyboard_ct(&menu.manager);
        frame();
    }
    std::string header() const { return std::string(letter.letter + kMailHeader, letter.letter + kMailHeader + 8); }
    letter_writing_record letter;
};

TEST_F(KeyboardLetterTest, TheHeaderStepsOntoTheAddresseeSlotAndKeepsItsPlace) {
    open_part(0);
    EXPECT_EQ(k()->capacity, 24);
    EXPECT_EQ(k()->line_width, 112);
    for (int i = 0; i < 3; ++i) command(kHoldRight);
    EXPECT_EQ(k()->cursor, 3);
    EXPECT_EQ(letter.name_slot, 0);
    command(kHoldRight); // onto the slot
    EXPECT_EQ(letter.name_slot, 1);
    type("x"); // ignored on the slot
    EXPECT_EQ(header(), "To ,    ");
    command(kHoldDown); // no part switch while on the slot
    EXPECT_EQ(letter.edit_part, 0);
    // After the name: typing goes behind the slot, left at the slot steps back onto it.
    letter.name_slot = 2;
    type("ab");
    EXPECT_EQ(header(), "To ab,  ");
    EXPECT_EQ(letter.letter[kMailHeaderPosition], 3);
    EXPECT_EQ(letter.header_length, 6);
    command(kHoldLeft);
    command(kHoldLeft);
    EXPECT_EQ(letter.name_slot, 2);
    command(kHoldLeft);
    EXPECT_EQ(letter.name_slot, 1);
    // Before the slot: inserts and deletions move it.
    letter.name_slot = 0;
    k()->cursor = 0;
    type("D");
    EXPECT_EQ(letter.letter[kMailHeaderPosition], 4);
    command(kHoldB);
    EXPECT_EQ(letter.letter[kMailHeaderPosition], 3);
    EXPECT_EQ(header(), "To ab,  ");
}

TEST_F(KeyboardLetterTest, PartsSwitchWhereTheirTextEnds) {
    std::memcpy(letter.letter + kMailBody, "Hello", 5);
    letter.body_length = 5;
    std::memcpy(letter.letter + kMailFooter, "from Bo", 7);
    letter.footer_length = 7;
    open_part(1);
    EXPECT_EQ(k()->length, 5);
    command(kHoldDown); // on the body's last line but not at its end: on to the footer
    EXPECT_EQ(letter.edit_part, 2);
    EXPECT_EQ(k()->cursor, 0);
    EXPECT_EQ(k()->length, 7);
    command(kHoldUp); // up from the footer: the body's end
    EXPECT_EQ(letter.edit_part, 1);
    EXPECT_EQ(k()->cursor, 5);
    command(kHoldUp);
    EXPECT_EQ(letter.edit_part, 0);
    EXPECT_EQ(k()->cursor, 0);
}

TEST_F(KeyboardLetterTest, TheFooterDropsItsLeadingSpaceToMakeRoom) {
    // A leading space, then 31 narrow characters: the field is full by characters.
    std::memset(letter.letter + kMailFooter, 'i', 32);
    letter.letter[kMailFooter] = ' ';
    letter.footer_length = 32;
    open_part(2);
    k()->cursor = 32;
    type("l");
    EXPECT_EQ(letter.letter[kMailFooter], 'i');
    EXPECT_EQ(k()->length, 32);
    EXPECT_EQ(letter.letter[kMailFooter + 31], 'l');
    // Without a leading space there is no room.
    type("l");
    EXPECT_TRUE(warned(25));
    close_warning();
    // Right at the start over a leading space removes it.
    std::memcpy(letter.letter + kMailFooter, " from Bo", 8);
    std::memset(letter.letter + kMailFooter + 8, ' ', 24);
    letter.footer_length = 8;
    open_part(2);
    EXPECT_EQ(k()->length, 8);
    command(kHoldRight);
    EXPECT_EQ(std::string(letter.letter + kMailFooter, letter.letter + kMailFooter + 8), "from Bo ");
    EXPECT_EQ(k()->length, 7);
    EXPECT_EQ(k()->cursor, 0);
    type(" "); // a space at the start is ignored
    EXPECT_EQ(k()->length, 7);
}

class KeyboardReceiverTest : public KeyboardEditTest {
protected:
    void SetUp() override {
        KeyboardEditTest::SetUp();
        std::memset(&receiver, 0, sizeof receiver);
        std::memset(receiver.town, ' ', 8);
        std::memset(receiver.name, ' ', 8);
        menu.overlay.window_data[kSubmenuCodeMake] = &receiver;
        menu.open(kSubmenuKeyboard, kKeyboardReceiver, 0, receiver.town, 80);
        keyboard_ct(&menu.manager);
        frame();
    }
    void TearDown() override {
        menu.overlay.window_data[kSubmenuCodeMake] = nullptr;
        KeyboardEditTest::TearDown();
    }
    receiver_record receiver;
};

TEST_F(KeyboardReceiverTest, FieldsSwitchOnlyWhenFilled) {
    EXPECT_EQ(k()->capacity, 8);
    command(kHoldStart); // END in the empty town field: refused
    EXPECT_EQ(receiver.active_field, 0);
    EXPECT_EQ(sounds(4099), 1);
    type("Elm");
    command(kHoldStart); // END in the town field goes down
    EXPECT_EQ(receiver.active_field, 1);
    EXPECT_EQ(receiver.town_length, 3);
    EXPECT_EQ(k()->text, receiver.name);
    command(kHoldB); // at the start of field 1: back to the end of field 0, nothing deleted
    EXPECT_EQ(receiver.active_field, 0);
    EXPECT_EQ(k()->cursor, 3);
    EXPECT_EQ(std::string(receiver.town, receiver.town + 3), "Elm");
    command(kHoldDown);
    command(kHoldStart); // an empty name cannot end
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(sounds(4099), 2);
    type("Bo");
    EXPECT_EQ(receiver.name_length, 2);
    command(kHoldStart);
    EXPECT_EQ(w()->next_state, 4);
}

class KeyboardCodeTest : public KeyboardEditTest {
protected:
    void SetUp() override {
        KeyboardEditTest::SetUp();
        std::memset(&code, 0, sizeof code);
        std::memset(code.line_1, ' ', 14);
        std::memset(code.line_2, ' ', 14);
        menu.overlay.window_data[kSubmenuCodeEntry] = &code;
        menu.open(kSubmenuKeyboard, kKeyboardCode, 0, code.line_1, 168);
        keyboard_ct(&menu.manager);
        frame();
    }
    void TearDown() override {
        menu.overlay.window_data[kSubmenuCodeEntry] = nullptr;
        KeyboardEditTest::TearDown();
    }
    std::string line(int n) const {
        const uint8_t* l = n == 1 ? code.line_1 : code.line_2;
        return std::string(l, l + 14);
    }
    code_record code;
};

TEST_F(KeyboardCodeTest, TypingPushesTheLineRightAndHopsToTheSecondLine) {
    EXPECT_EQ(k()->length, 14);
    type("ABC");
    command(kHoldLeft);
    command(kHoldLeft);
    type("x");
    EXPECT_EQ(line(1), "AxBC          ");
    EXPECT_EQ(k()->cursor_x, 24); // fixed 12-pixel cells
    type("0123456789");           // the line is full: no free last place
    EXPECT_EQ(line(1), "Ax0123456789BC");
    EXPECT_EQ(k()->cursor, 12);
    type("Q");
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_EQ(line(1), "Ax0123456789BC");
    // Filling a blank line to its 14th place goes on at the start of line 2.
    std::memset(code.line_1, ' ', 14);
    k()->cursor = 0;
    type("Qw8eRt3yUiOpAs");
    EXPECT_EQ(code.active_line, 1);
    EXPECT_EQ(k()->cursor, 0);
    type("Q");
    EXPECT_EQ(line(2), "Q             ");
    command(kHoldLeft);
    command(kHoldLeft); // at the line's start: refused
    EXPECT_EQ(sounds(4099), 2);
    command(kHoldB); // back onto line 1's last place, which empties
    EXPECT_EQ(code.active_line, 0);
    EXPECT_EQ(k()->cursor, 13);
    EXPECT_EQ(line(1), "Qw8eRt3yUiOpA ");
    command(kHoldDown); // line 2, same place
    EXPECT_EQ(code.active_line, 1);
    EXPECT_EQ(k()->cursor, 13);
}

TEST_F(KeyboardCodeTest, EndChecksOnlyAFullCodeAgainstTheAlphabet) {
    // A full line refuses more.
    std::memcpy(code.line_1, "Qw8eRt3yUiOpAs", 14);
    k()->cursor = 3;
    type("x");
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_EQ(line(1), "Qw8eRt3yUiOpAs");
    // The last place blank: ends unchecked.
    std::memcpy(code.line_2, "!!!!!!!!!!!!! ", 14);
    command(kHoldStart);
    EXPECT_EQ(w()->next_state, 4);
    // Full: every character must belong to the alphabet, '0' read as 'O' and '1' as 'l'.
    w()->state = 1;
    w()->next_state = 1;
    std::memcpy(code.line_2, "2DfGhJk4LzXc01", 14);
    command(kHoldStart);
    EXPECT_EQ(w()->next_state, 4);
    w()->state = 1;
    w()->next_state = 1;
    std::memcpy(code.line_2, "2DfGhJk4LzXc!1", 14);
    command(kHoldStart);
    EXPECT_TRUE(warned(26));
}

} // namespace
} // namespace orv::game_test
