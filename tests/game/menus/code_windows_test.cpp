// The secret-code windows: the keyboard opened on their records, the text handed to the caller,
// a reopened code kept and the receiver always blank.
#include "game/m_code_windows.h"
#include "game/m_keyboard.h"
#include "menu_window_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

class CodeWindowsTest : public MenuWindowTest {
protected:
    // Resets the manager's current window and the overlay's procedures first, so a test can open a
    // second window as if from a fresh menu. The caller's buffer is handed to the window as its
    // data.
    void open(int32_t kind, uint8_t* caller) {
        menu.log.clear();
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        menu.overlay.draw_proc = nullptr;
        menu.open(kind, 0, 0, caller);
        if (kind == kSubmenuCodeEntry)
            code_entry_construct(&menu.manager);
        else
            code_make_construct(&menu.manager);
        frame(); // slide in: state 3
    }
    // Stands in for a player finishing at the keyboard. The requested keyboard window is opened
    // and marked as ending, and the frame lets the code window notice this and hand over its text.
    void end_keyboard() {
        menu.open_requested();
        menu.window(kSubmenuKeyboard)->next_state = 4;
        frame();
    }
    // The buffers have a fixed length and no terminator, so the length must be given.
    std::string text(const uint8_t* p, size_t n) { return std::string(p, p + n); }
};

TEST_F(CodeWindowsTest, TheCodeEntryHandsAllTwentyEightCharactersToTheCaller) {
    uint8_t caller[28];
    std::memset(caller, ' ', sizeof caller);
    open(kSubmenuCodeEntry, caller);
    EXPECT_TRUE(menu.log.has("set_request(10,7,0,168)"));
    code_record* c = submenu_work<code_record>(&menu.manager, kSubmenuCodeEntry);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(menu.manager.data, c->line_1);
    EXPECT_EQ(menu.window(kSubmenuCodeEntry)->state, 3);
    // The typing is replaced by writing the two 14-character lines into the record. The caller's
    // buffer stays blank until the keyboard ends, then gets them joined, 14 + 14 = 28.
    std::memcpy(c->line_1, "Qw8eRt3yUiOpAs", 14);
    std::memcpy(c->line_2, "2DfGhJk4LzXc7V", 14);
    frame();
    EXPECT_EQ(caller[0], ' '); // nothing before the keyboard ends
    end_keyboard();
    EXPECT_EQ(text(caller, 28), "Qw8eRt3yUiOpAs2DfGhJk4LzXc7V");
    EXPECT_EQ(sounds(2), 1);
    EXPECT_EQ(menu.window(kSubmenuCodeEntry)->next_state, 4);
    drawn();
    EXPECT_EQ(menu.texts_of("Qw8eRt3yUiOpAs").size(), 1u);
    EXPECT_EQ(menu.texts_of("Enter a secret code.").size(), 1u);
}

TEST_F(CodeWindowsTest, AReopenedCodeEntryShowsThePreviousCodeNotTheCallersBuffer) {
    uint8_t caller[28];
    std::memcpy(caller, "AAAAAAAAAAAAAABBBBBBBBBBBBBB", 28);
    open(kSubmenuCodeEntry, caller);
    // This pointer is read again after the second opening, so the record must stay in place
    // between openings. It goes away with code_entry_destruct.
    code_record* c = submenu_work<code_record>(&menu.manager, kSubmenuCodeEntry);
    EXPECT_EQ(text(c->line_1, 14), "AAAAAAAAAAAAAA"); // first opening: the caller's text
    EXPECT_EQ(text(c->line_2, 14), "BBBBBBBBBBBBBB");
    std::memcpy(c->line_1, "typed earlier ", 14);
    uint8_t other[28];
    std::memset(other, 'z', sizeof other);
    open(kSubmenuCodeEntry, other);
    EXPECT_EQ(text(c->line_1, 14), "typed earlier ");
    code_entry_destruct(&menu.manager);
    EXPECT_EQ(submenu_work<code_record>(&menu.manager, kSubmenuCodeEntry), nullptr);
}

// Unlike the code entry, this window ignores what the caller's buffer holds at opening and fills
// both eight-character fields with spaces.
TEST_F(CodeWindowsTest, TheReceiverStartsBlankAndHandsSixteenCharacters) {
    uint8_t caller[16];
    std::memcpy(caller, "callers textxxxx", 16);
    open(kSubmenuCodeMake, caller);
    EXPECT_TRUE(menu.log.has("set_request(10,6,0,80)"));
    receiver_record* r = submenu_work<receiver_record>(&menu.manager, kSubmenuCodeMake);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->town, 8), "        ");
    EXPECT_EQ(text(r->name, 8), "        ");
    EXPECT_EQ(menu.manager.data, r->town);
    std::memcpy(r->town, "Elmwood ", 8);
    std::memcpy(r->name, "Bo      ", 8);
    // No keyboard runs to count the letters, so the lengths are set by hand. The caller gets the
    // fields with their padding, while drawing stops at the stored length: "Elmwood" without its
    // trailing space.
    r->town_length = 7;
    r->name_length = 2;
    end_keyboard();
    EXPECT_EQ(text(caller, 16), "Elmwood Bo      ");
    drawn();
    ASSERT_EQ(menu.texts_of("Elmwood").size(), 1u); // drawn with its stored length
    EXPECT_EQ(menu.texts_of("Elmwood")[0].r, 20);   // the active field
    EXPECT_EQ(menu.texts_of("Bo")[0].r, 120);
}

} // namespace
} // namespace orv::game_test
