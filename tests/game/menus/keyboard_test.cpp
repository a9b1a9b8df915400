// The keyboard window: pad repeat, stick cursor, toggles, typed editor events, pointer quads,
// frame-factor timing, and the diary's page.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/game_arena.h"
#include "game/m_diary.h"
#include "game/m_keyboard.h"
#include "keyboard_fixture.h"
#include "port/save/home_town.h"

#include <array>
#include <cstring>
#include <deque>

namespace orv::game_test {
namespace {

TEST_F(KeyboardTest, HoldingBDeletesAtThePressThenSlowThenMiddleThenFast) {
    open(kKeyboardNoticeBoard, 32, std::string(150, 'a'), 192);
    k()->cursor = k()->length;
    // Press, 31 frames later, every 7 while the 26 speed-up frames run out, then every 3.
    EXPECT_EQ(deletions(69), (std::vector<int>{0, 31, 38, 45, 52, 59, 62, 65, 68}));
    EXPECT_EQ(k()->pad_repeat_level, 3);
    EXPECT_EQ(sounds(4148), 9);
    frame(); // released
    EXPECT_EQ(k()->pad_repeat_mask, 0u);
    EXPECT_EQ(deletions(39), (std::vector<int>{0, 31, 38}));
}

TEST_F(KeyboardTest, TheSameTimingAtHalfTheFrameRate) {
    shell.set_frame_factor(2.0);
    open(kKeyboardNoticeBoard, 32, std::string(150, 'a'), 192);
    k()->cursor = k()->length;
    // Two steps a frame: the 31st step falls in frame 16, the 38th in frame 19.
    EXPECT_EQ(deletions(20), (std::vector<int>{0, 16, 19}));
    // The blink runs two steps a frame over its 35-step cycle.
    k()->blink = 0;
    frames(3);
    EXPECT_EQ(k()->blink, 6);
    frames(15);
    EXPECT_EQ(k()->blink, 1); // 36 steps: once round and one more
    shell.set_frame_factor(1.0);
}

TEST_F(KeyboardTest, StickMovesTheKeyCursorAtOnceThenSixteenFramesLaterThenEveryFour) {
    open(kKeyboardName, 8, "", 80);
    std::vector<int> moves;
    stick(0, 1.0f); // right
    for (int f = 0; f < 30; ++f) {
        const uint8_t before = k()->key_column;
        frame();
        if (k()->key_column != before) moves.push_back(f);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 16, 20, 24, 28}));
    EXPECT_EQ(sounds(1041), 5);
    // Against the right edge: clamped at column 9, no wrap, no sound.
    frames(40);
    EXPECT_EQ(k()->key_column, 9);
    EXPECT_EQ(sounds(1041), 9);
    stick(0x4000, 1.0f); // up on row 0
    frames(40);
    EXPECT_EQ(k()->key_row, 0);
    EXPECT_EQ(sounds(1041), 9);
    stick(0, 0.1f); // neutral
    frame();
    EXPECT_EQ(k()->stick_dir, 8);
}

TEST_F(KeyboardTest, TogglesOfLZAndY) {
    open(kKeyboardName, 8, "", 80);
    frame(kHoldL);
    EXPECT_EQ(k()->caps, 1);
    EXPECT_EQ(sounds(55), 1);
    frame(kHoldY);
    EXPECT_EQ(k()->page, 1);
    EXPECT_EQ(k()->caps, 0);
    frame(kHoldL); // caps off page 0: silent
    EXPECT_EQ(k()->caps, 1);
    EXPECT_EQ(sounds(55), 2);
    frame(kHoldY);
    EXPECT_EQ(k()->page, 2);
    EXPECT_EQ(k()->caps, 0);
    frame(kHoldY);
    EXPECT_EQ(k()->page, 0);
    frame(kHoldZ);
    EXPECT_EQ(k()->abc_layout, 1);
    EXPECT_EQ(sounds(55), 5);
    // The keys follow the table: alphabetical, caps, row 1 column 2 is 'C'.
    frame(kHoldL);
    k()->key_row = 1;
    k()->key_column = 2;
    frame(kHoldA);
    EXPECT_EQ(text().substr(0, 1), "C");
}

TEST_F(KeyboardTest, AAndRTogetherInsertTheKeyAndRAloneASpace) {
    open(kKeyboardName, 8, "", 80);
    k()->key_row = 1;
    k()->key_column = 2; // 'e' in the QWERTY lower table
    frame(kHoldA | kHoldR);
    EXPECT_EQ(text().substr(0, 2), "e ");
    EXPECT_EQ(k()->length, 1);
    frame(kHoldR);
    EXPECT_EQ(k()->length, 2);
    EXPECT_EQ(k()->cursor, 2);
    // Each insert speaks the character's voice.
    EXPECT_EQ(fakes.log.starting("Vx_MessageVoice").size(), 2u);
}

TEST_F(KeyboardTest, StartEndsAndXTakesTheAccentVariant) {
    open(kKeyboardName, 8, "a", 80);
    frame(kHoldRight, kHoldRight); // the cursor after the 'a': its variant is known
    EXPECT_EQ(k()->variant, 31);
    frame();
    frame(kHoldX);
    EXPECT_EQ(buffer[0], 31); // a -> à
    frame(kHoldX);
    EXPECT_EQ(buffer[0], 35); // à -> á
    EXPECT_EQ(k()->variant, 36);
    frame(kHoldStart);
    EXPECT_EQ(w()->state, 0);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(sounds(95), 1);
}

TEST_F(KeyboardTest, EditorEventsReplacePadInputForTheirFrame) {
    open(kKeyboardNoticeBoard, 32, "", 192);
    events = {{0, 'h'}, {0, 'i'}, {3, 0}, {1, 0}, {2, 0}, {2, 1}};
    frame(kHoldA); // the event wins over A
    frame();
    EXPECT_EQ(text().substr(0, 2), "hi");
    frame(); // Enter in a multi-line text: a line break
    EXPECT_EQ(buffer[2], 205);
    EXPECT_EQ(k()->cursor_line, 1);
    frame(); // Backspace
    EXPECT_EQ(k()->length, 2);
    frame(); // left
    EXPECT_EQ(k()->cursor, 1);
    frame(); // right
    EXPECT_EQ(k()->cursor, 2);
    EXPECT_TRUE(editor_log.back() == "notify(1,1)");
    // A one-line text ends on Enter.
    open(kKeyboardTagName, 12, "page", 120);
    events = {{3, 0}};
    frame();
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(editor_log.back(), "notify(1,0)");
    frame(); // closing: the session goes off
    frame();
    EXPECT_EQ(editor_log.back(), "notify(0,0)");
}

TEST_F(KeyboardTest, PointerOnKeysLegendsAndTabs) {
    // Key n is the 10 x 10 box at (10 n mod 100, -10 n / 10 ...) of the keyboard's frame.
    std::vector<uint8_t> keys(40 * 64, 0), panel(132 * 16, 0);
    for (int n = 0; n < 40; ++n) quad(keys.data() + 64 * n, 10 * (n % 10) - 100, -10 * (n / 10), 10, 10);
    quad(panel.data() + 16 * 16, 0, 50, 10, 10);   // page tab 1
    quad(panel.data() + 16 * 107, 20, 50, 10, 10); // the A legend
    quad(panel.data() + 16 * 111, 40, 50, 10, 10); // START
    quad(panel.data() + 16 * 83, 60, 50, 20, 20);  // the control pad
    keyboard_set_vertices(keys.data(), panel.data());
    open(kKeyboardName, 8, "", 80);
    pointer_at(-100 + 25, -10 + 5); // key 12
    frame();
    EXPECT_EQ(k()->key_row, 1);
    EXPECT_EQ(k()->key_column, 2);
    EXPECT_EQ(sounds(1041), 1);
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(text().substr(0, 1), "e");
    pointer_at(5, 55);
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(k()->page, 1);
    EXPECT_EQ(sounds(55), 1);
    pointer_at(62, 61); // the pad's left part (centre 70, 60): left
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(k()->cursor, 0);
    pointer_at(25, 55); // A on key 12 of page 1 (64, '@')
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(buffer[0], 64);
    pointer_press(kPointerSecondary); // B deletes
    frame();
    EXPECT_EQ(buffer[0], 'e');
    pointer_at(45, 55);
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(w()->next_state, 4);
    keyboard_set_vertices(nullptr, nullptr);
}

TEST_F(KeyboardTest, TheDiaryPageIsEditedAndReopenedOnItsLine) {
    std::array<uint8_t, 992> page;
    page.fill(' ');
    std::memcpy(page.data(), "first\xCDsecond line", 17);
    diary_record d{};
    menu.overlay.window_data[kSubmenuDiary] = &d;
    menu.open(kSubmenuKeyboard, kKeyboardDiary, 32, page.data(), 192);
    keyboard_ct(&menu.manager);
    frame();
    EXPECT_EQ(k()->length, 17);
    EXPECT_EQ(k()->cursor, 17);
    EXPECT_EQ(k()->cursor_line, 1);
    events = {{0, '!'}};
    frame();
    EXPECT_EQ(page[17], '!');
    EXPECT_EQ(d.length, 18); // the page's stored length follows every command
    // Reopened without a capacity (after a rewrite): the stored length, the kept line, the x.
    d.kept_line = 0;
    k()->length = 0;
    k()->cursor = 0;
    const int16_t x = k()->cursor_x;
    menu.open(kSubmenuKeyboard, kKeyboardDiary, 0, page.data(), 192);
    keyboard_ct(&menu.manager);
    EXPECT_EQ(k()->capacity, 32);
    EXPECT_EQ(k()->length, 18);
    EXPECT_EQ(k()->cursor_line, 0);
    EXPECT_EQ(k()->cursor, 5); // the x past "second line!" lies beyond "first": its end
    EXPECT_LT(k()->cursor_x, x);
    menu.overlay.window_data[kSubmenuDiary] = nullptr;
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

std::deque<std::pair<uint32_t, uint32_t>> g_diary_typed;

// The diary's own request (use 5, 32 characters a line, line width 192) through the real overlay:
// the keyboard opens at the end of the page and types into it.
TEST_F(SubmenuTest, TheDiaryOpensTheKeyboardOnItsPageAndTypingEditsIt) {
    std::vector<uint8_t> arena(256 * 1024);
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    pc_keep_blocks_alloc();
    pc_keep_block_reset(2);
    std::vector<uint8_t> block(kDiaryBlockBytes, ' ');
    std::memcpy(block.data() + 2 + 4 * 992, "Dear diary", 10);
    pc_keep_block_write(block.data(), kDiaryBlockBytes, 2);
    const KeyboardEditorBridge saved = keyboard_editor_bridge;
    keyboard_editor_bridge.notify = [](int, int) {};
    keyboard_editor_bridge.set_area = [](float, float, float) {};
    keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
        if (n < 1 || g_diary_typed.empty()) return 0;
        out[0] = g_diary_typed.front().first;
        out[1] = g_diary_typed.front().second;
        g_diary_typed.pop_front();
        return 1;
    };
    ASSERT_TRUE(rig->open(kSubmenuDiary, 0, 0, nullptr, 4));
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadA);
    for (int i = 0; i < 200 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    const submenu_window_state* kw = rig->window(kSubmenuKeyboard);
    EXPECT_EQ(kw->arg_a, kKeyboardDiary);
    EXPECT_EQ(kw->arg_b, 32);
    EXPECT_EQ(kw->extra, 192);
    ASSERT_TRUE(rig->settle());
    const keyboard_state* k = submenu_keyboard(&manager());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->lines, 31);
    EXPECT_EQ(k->length, 10);
    EXPECT_EQ(k->cursor, 10);
    g_diary_typed = {{0, '!'}, {3, 0}, {0, 'x'}};
    rig->frames(4);
    const diary_record* d = submenu_work<diary_record>(&manager(), kSubmenuDiary);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->page, d->page + 13), "Dear diary!\xCDx");
    EXPECT_EQ(d->length, 13);
    EXPECT_EQ(k->cursor_line, 1);
    keyboard_editor_bridge = saved;
    rig.reset();
    game_arena_cleanup();
}

} // namespace
TEST_F(KeyboardTest, TheDataFileGivesTheKeyQuads) {
    // Key 12's quad: the 10 x 10 box at (-80, -10) of the keyboard's frame, upper edge first.
    orv::game_test::GameDataFile game_data("orvelan-game-data 1\n"
                                           "table keyboard_key_vertices 48 4\n"
                                           "  -80 0 0 0 0 0 x00000000\n"
                                           "  -70 0 0 0 0 0 x00000000\n"
                                           "  -80 -10 0 0 0 0 x00000000\n"
                                           "  -70 -10 0 0 0 0 x00000000\n"
                                           "end\n");
    ASSERT_TRUE(game_data.applied());
    open(kKeyboardName, 8, "", 80);
    pointer_at(-75, -5);
    frame();
    EXPECT_EQ(k()->key_row, 1);
    EXPECT_EQ(k()->key_column, 2);
    pointer_press(kPointerPrimary);
    frame();
    EXPECT_EQ(text().substr(0, 1), "e");
}

} // namespace orv::game_test
