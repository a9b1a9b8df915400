// The diary window: its page in the kept block, line layout, scrolling, rewriting and saving.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/m_diary.h"
#include "game/gfx_list.h"
#include "game/m_font.h"
#include "game/padmgr.h"
#include "menu_window_fixture.h"
#include "support/log_capture.h"

#include <cstring>

namespace orv::game_test {
namespace {

constexpr uint8_t kBreak = 205;

// A character whose width is 6 units (32 to a 192-unit line).
uint8_t six_unit_character() {
    for (int c = 'A'; c < 0x7F; ++c)
        if (font_glyph_width(static_cast<uint8_t>(c), 1) == 6) return static_cast<uint8_t>(c);
    return 0;
}

// Lines "L0" ... separated by line breaks, padded with spaces to a page.
std::string page_of_lines(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        if (i > 0) s += static_cast<char>(kBreak);
        s += "L" + std::to_string(i);
    }
    s.resize(kDiaryPageBytes, ' ');
    return s;
}

// Puts a page into the kept block for the player and month.
void keep_diary_page(int player, int month, std::string text) {
    text.resize(kDiaryPageBytes, ' ');
    std::vector<uint8_t> block(kDiaryBlockBytes);
    pc_keep_block_read(block.data(), kDiaryBlockBytes, 2);
    std::memcpy(block.data() + 2 + player * 11904 + month * 992, text.data(), std::min<size_t>(text.size(), 992));
    pc_keep_block_write(block.data(), kDiaryBlockBytes, 2);
}

std::vector<uint8_t> kept_diary_block() {
    std::vector<uint8_t> block(kDiaryBlockBytes);
    pc_keep_block_read(block.data(), kDiaryBlockBytes, 2);
    return block;
}

TEST(DiaryLayout, LinesOfAPage) {
    const uint8_t six = six_unit_character();
    ASSERT_NE(six, 0);
    std::vector<uint8_t> full(kDiaryPageBytes, six);
    int16_t starts[kDiaryLines + 1];
    int16_t last = -1;
    // 992 characters without breaks: 31 lines of 32.
    EXPECT_EQ(diary_layout(full.data(), kDiaryPageBytes, starts, &last), 30);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(starts[1], 32);
    EXPECT_EQ(starts[30], 960);
    // A break ends its line; the next character starts the next one.
    const uint8_t text[] = {'a', 'b', kBreak, 'c', 'd', 'e'};
    EXPECT_EQ(diary_layout(text, 6, starts, &last), 1);
    EXPECT_EQ(starts[1], 3);
    EXPECT_EQ(last, 3);
    const uint8_t ends_with_break[] = {'a', kBreak};
    EXPECT_EQ(diary_layout(ends_with_break, 2, nullptr, &last), 1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(diary_layout(text, 0, nullptr, &last), 0);
    EXPECT_EQ(last, 0);
    // Past 31 lines the rest is not laid out.
    std::vector<uint8_t> breaks(40, kBreak);
    EXPECT_EQ(diary_layout(breaks.data(), 40, nullptr, &last), 30);
}

TEST(DiaryLayout, TrimmedLengthAndClearedPage) {
    const struct {
        const char* text;
        int n;
        char c;
        int length;
    } cases[] = {{"ab  ", 4, ' ', 2}, {"    ", 4, ' ', 0}, {"a b ", 4, ' ', 3}, {"ab..", 4, '.', 2}, {"ab", 2, ' ', 2}};
    for (const auto& c : cases)
        EXPECT_EQ(diary_trimmed_length(reinterpret_cast<const uint8_t*>(c.text), c.n, static_cast<uint8_t>(c.c)),
                  c.length)
            << c.text;
    std::vector<uint8_t> page(kDiaryPageBytes, 0);
    diary_page_clear(page.data());
    EXPECT_EQ(diary_trimmed_length(page.data(), kDiaryPageBytes, ' '), 0);
}

class DiaryTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        with_arena();
    }
    void keep_page(int player, int month, const std::string& text) { keep_diary_page(player, month, text); }
    std::vector<uint8_t> kept() { return kept_diary_block(); }
    void open(int read_only, int player, int month) {
        menu.open(kSubmenuDiary, read_only, player, nullptr, month);
        diary_window_construct(&menu.manager);
        frame(); // the slide
        ASSERT_EQ(w()->state, 1);
    }
    diary_record* d() { return static_cast<diary_record*>(menu.overlay.window_data[kSubmenuDiary]); }
    submenu_window_state* w() { return menu.window(kSubmenuDiary); }
    // A or START, the keyboard typing six characters over the page's start, and the frames until
    // the confirmation is asked.
    void rewrite_until_confirmation(const char* six) {
        frame(0x8000);
        for (int i = 0; i < 100 && menu.log.starting("set_request").empty(); ++i) frame();
        menu.open_requested();
        menu.link_keyboard();
        std::memcpy(d()->page, six, 6);
        menu.keyboard.cursor_line = 0;
        menu.close(kSubmenuKeyboard);
        for (int i = 0; i < 60 && w()->state != 3; ++i) frame();
        ASSERT_EQ(w()->state, 3);
    }
    // Frames until the view stops (at most n).
    void settle(int n = 60) {
        for (int i = 0; i < n && d()->movement != kDiaryStill; ++i) frame();
    }
};

TEST_F(DiaryTest, OpensThePageOfThePlayerAndMonth) {
    keep_page(2, 5, "June entry");
    keep_page(1, 5, "other player");
    open(0, 2, 5);
    EXPECT_EQ(d()->page, d()->block + 2 + 2 * 11904 + 5 * 992);
    EXPECT_EQ(d()->length, 10);
    EXPECT_EQ(sounds(95), 1);
    EXPECT_TRUE(menu.log.has("slide_start(27,3)"));
    drawn();
    ASSERT_FALSE(menu.texts.empty());
    EXPECT_EQ(menu.texts[0].text, "June entry");
    EXPECT_FLOAT_EQ(menu.texts[0].x, 64.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 64.0f);
    EXPECT_EQ(menu.texts[0].r, 60);
    EXPECT_EQ(menu.texts[0].b, 85);
}

TEST_F(DiaryTest, CStickScrollsTenLinesWithinTheLastLinesLessSix) {
    keep_page(0, 0, page_of_lines(21)); // last line index 20: top lines 0-14
    open(0, 0, 0);
    ASSERT_EQ(d()->last_line, 20);
    fakes.log.clear();
    frame(0x0004);
    EXPECT_EQ(d()->top_line, 10);
    EXPECT_EQ(sounds(53), 1);
    EXPECT_EQ(d()->movement, kDiaryTenDown);
    settle();
    EXPECT_FLOAT_EQ(w()->position_y, 160.0f);
    frame(0x0004);
    EXPECT_EQ(d()->top_line, 14);
    settle();
    frame(0x0004);
    EXPECT_EQ(d()->top_line, 14);
    EXPECT_EQ(sounds(53), 2); // a step that does not move is silent
    settle();
    frame(0x0008);
    EXPECT_EQ(d()->top_line, 4);
    settle();
    frame(0x0008);
    EXPECT_EQ(d()->top_line, 0);
    // The D-pad does not scroll.
    settle();
    frame(0x0400, 0x0400);
    EXPECT_EQ(d()->top_line, 0);
    EXPECT_EQ(d()->movement, kDiaryStill);
}

TEST_F(DiaryTest, SevenLinesDoNotScroll) {
    keep_page(0, 0, page_of_lines(7));
    open(0, 0, 0);
    ASSERT_EQ(d()->last_line, 6);
    frame(0x0004);
    stick(-0x4000, 1.0f);
    frames(40);
    EXPECT_EQ(d()->top_line, 0);
    EXPECT_EQ(sounds(53), 0);
}

TEST_F(DiaryTest, HeldStickStepsThenRepeatsAtMiddleAndFastSpeed) {
    keep_page(0, 0, page_of_lines(31));
    open(0, 0, 0);
    stick(-0x4000, 1.0f); // down, measured from the centre
    std::vector<int> steps;
    int top = d()->top_line;
    for (int f = 0; f < 70; ++f) {
        frame();
        if (d()->top_line != top) steps.push_back(f);
        top = d()->top_line;
    }
    // One line at once, 30 frames of delay, then a line each 7 frames while the second counter
    // (26) lasts, then each 3 frames.
    EXPECT_EQ(steps, (std::vector<int>{0, 30, 37, 44, 51, 58, 61, 64, 67}));
    // Releasing starts over.
    stick(0, 0.0f);
    settle();
    stick(0x4000, 1.0f);
    steps.clear();
    top = d()->top_line;
    for (int f = 0; f < 32; ++f) {
        frame();
        if (d()->top_line != top) steps.push_back(f);
        top = d()->top_line;
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 30}));
}

TEST_F(DiaryTest, ReadOnlyClosesOnAnyButton) {
    for (uint16_t button : {uint16_t{0x8000}, uint16_t{0x4000}, uint16_t{0x1000}}) {
        keep_page(0, 0, "text");
        open(1, 0, 0);
        fakes.log.clear();
        menu.log.clear();
        frame(button);
        EXPECT_EQ(sounds(95), 1) << button;
        EXPECT_TRUE(menu.log.has("slide_start(27,2)")) << button;
        frame();
        frame();
        EXPECT_TRUE(menu.log.has("open_window(27)")) << button;
        EXPECT_TRUE(menu.log.starting("set_request").empty());
        diary_window_destruct(&menu.manager);
    }
}

TEST_F(DiaryTest, BClosesAWritablePage) {
    keep_page(0, 0, "text");
    open(0, 0, 0);
    frame(0x4000);
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_TRUE(menu.log.has("slide_start(27,2)"));
}

TEST_F(DiaryTest, RewriteOpensTheKeyboardOnTheWholePageAndAnswerZeroSaves) {
    keep_page(3, 11, page_of_lines(12));
    open(0, 3, 11);
    frame(0x8000);
    EXPECT_EQ(d()->mode, kDiaryOpenKeyboard);
    EXPECT_EQ(d()->top_line, 11); // the last line's index
    int n = 0;
    while (menu.log.starting("set_request").empty() && n < 100) {
        frame();
        ++n;
    }
    // The hint panel drops by 0.6 n^2 until it passes -100 (n = 13).
    EXPECT_GE(n, 13);
    EXPECT_FLOAT_EQ(d()->drop, -100.0f);
    EXPECT_FLOAT_EQ(w()->position_y, 176.0f);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(10,5,32,192)"});
    EXPECT_EQ(menu.manager.data, d()->page);
    // Typing: the page's text is the keyboard's.
    menu.open_requested();
    menu.link_keyboard();
    std::memcpy(d()->page, "new text", 8);
    menu.keyboard.cursor_line = 0;
    menu.keyboard.cursor = 8;
    frames(3);
    menu.close(kSubmenuKeyboard);
    menu.log.clear();
    frames(30);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(15,0,0,0)"});
    EXPECT_EQ(w()->state, 3);
    menu.open_requested();
    menu.close(kSubmenuConfirm, 0);
    menu.log.clear();
    frame();
    const std::vector<uint8_t> block = kept();
    EXPECT_EQ(std::memcmp(block.data() + 2 + 3 * 11904 + 11 * 992, "new text", 8), 0);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(18,0,0,0)"});
    EXPECT_EQ(w()->state, 2);
    EXPECT_EQ(menu.keyboard.length, 0);
    EXPECT_EQ(menu.keyboard.cursor, 0);
    // The question answered: the diary closes.
    menu.open_requested();
    menu.close(kSubmenuDiaryQuestion);
    fakes.log.clear();
    frame();
    EXPECT_EQ(sounds(95), 1);
    EXPECT_EQ(w()->next_state, 4);
}

TEST_F(DiaryTest, AnswerOneReopensTheKeyboardWithoutSaving) {
    keep_page(0, 4, "before");
    open(0, 0, 4);
    rewrite_until_confirmation("after ");
    menu.open_requested();
    menu.close(kSubmenuConfirm, 1);
    menu.log.clear();
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(d()->mode, kDiaryOpenKeyboard);
    // Nothing is requested while the confirmation is still closing.
    frames(3);
    EXPECT_TRUE(menu.log.starting("set_request").empty());
    menu.window(kSubmenuConfirm)->next_state = 0;
    frame();
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(10,5,0,192)"});
    const std::vector<uint8_t> block = kept();
    EXPECT_EQ(std::memcmp(block.data() + 2 + 4 * 992, "before", 6), 0);
}

// A page that cannot be written (no kept block) is not saved: no sharing question, the window
// closes with the refusal sound and the failure is reported.
TEST_F(DiaryTest, AnswerZeroWithoutTheKeptBlockAsksNoQuestion) {
    keep_page(1, 2, "before");
    open(0, 1, 2);
    rewrite_until_confirmation("lost  ");
    hmts::save::reset_save_layer();
    menu.open_requested();
    menu.close(kSubmenuConfirm, 0);
    menu.log.clear();
    fakes.log.clear();
    orv::test::LogCapture log;
    frame();
    EXPECT_TRUE(menu.log.starting("set_request").empty());
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_TRUE(menu.log.has("slide_start(27,2)"));
    EXPECT_TRUE(log.contains("[PC] kept block 2: save failed!"));
    EXPECT_NE(w()->state, 2); // not waiting for the question
}

TEST_F(DiaryTest, PointerClicksAndWheel) {
    keep_page(0, 0, page_of_lines(20));
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    // The wheel scrolls a line down.
    open(0, 0, 0);
    fakes.pointer.wheel_steps = 1;
    frame();
    fakes.pointer.wheel_steps = 0;
    EXPECT_EQ(d()->top_line, 1);
    // A primary click on a close area is B; elsewhere nothing.
    diary_close_areas[0] = {0.0f, 0.0f, 50.0f, 50.0f};
    fakes.pointer.x = 100.0f;
    fakes.pointer.y = 100.0f;
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_EQ(w()->state, 1);
    fakes.pointer.x = 10.0f;
    fakes.pointer.y = 10.0f;
    frame();
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_EQ(w()->next_state, 4);
    diary_close_areas[0] = {};
    diary_window_destruct(&menu.manager);
    // Read-only: any primary click closes.
    open(1, 0, 0);
    fakes.log.clear();
    frame();
    EXPECT_EQ(sounds(95), 1);
    EXPECT_EQ(w()->next_state, 4);
    diary_window_destruct(&menu.manager);
    // The secondary click is B.
    open(0, 0, 0);
    fakes.pointer.pressed = kPointerSecondary;
    frame();
    EXPECT_EQ(sounds(4099), 1);
}

TEST_F(DiaryTest, LineBreaksShowOnlyWhileTyping) {
    keep_page(0, 0, std::string("ab") + static_cast<char>(kBreak) + "cd");
    open(0, 0, 0);
    drawn();
    ASSERT_EQ(menu.texts.size(), 2u);
    EXPECT_EQ(menu.texts[0].text, "ab");
    EXPECT_EQ(menu.texts[1].text, "cd");
    EXPECT_FLOAT_EQ(menu.texts[1].y, 80.0f);
    d()->mode = kDiaryKeyboardRunning;
    drawn();
    ASSERT_EQ(menu.texts.size(), 2u);
    EXPECT_EQ(menu.texts[0].text, std::string("ab") + static_cast<char>(kBreak));
}

TEST_F(DiaryTest, TypingViewFollowsTheKeyboardAtItsRepeatSpeeds) {
    keep_page(0, 0, "x");
    open(0, 0, 0);
    frame(0x8000);
    for (int i = 0; i < 100 && d()->mode != kDiaryKeyboardRunning; ++i) frame();
    ASSERT_EQ(d()->mode, kDiaryKeyboardRunning);
    menu.open_requested();
    menu.link_keyboard();
    w()->position_y = 0.0f;
    menu.keyboard.cursor_line = 5; // target 80
    menu.keyboard.pad_repeat_level = 3;
    frame();
    EXPECT_NEAR(w()->position_y, 5.3333335f, 1e-4);
    menu.keyboard.pad_repeat_level = 0;
    frame();
    frame();
    EXPECT_NEAR(w()->position_y, 16.0f, 1e-4); // the fast speed lasts 2 frames more
    frame();
    EXPECT_NEAR(w()->position_y, 18.0f, 1e-4); // then 1 doubled, at most 2
    menu.keyboard.pad_repeat_level = 2;
    frame();
    EXPECT_NEAR(w()->position_y, 18.0f + 2.2857144f, 1e-4);
}

TEST_F(DiaryTest, WithoutABlockTheWindowClosesAtOnce) {
    game_arena_cleanup();
    keep_page(0, 0, "text");
    menu.open(kSubmenuDiary, 0, 0, nullptr, 0);
    diary_window_construct(&menu.manager);
    EXPECT_EQ(w()->state, 4);
    EXPECT_TRUE(drawn().empty());
    EXPECT_TRUE(menu.texts.empty());
    frame();
    EXPECT_TRUE(menu.log.has("open_window(27)"));
    diary_window_destruct(&menu.manager);
    const std::vector<uint8_t> block = kept();
    EXPECT_EQ(std::memcmp(block.data() + 2, "text", 4), 0);
}

// The diary over the program's overlay with the real keyboard, confirmation and question windows.
class DiaryOverlayTest : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        arena_.assign(256 * 1024, 0);
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        pc_keep_blocks_alloc();
        for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
    }
    void TearDown() override {
        SubmenuTest::TearDown();
        game_arena_cleanup();
        shell.set_frame_factor(1.0);
    }
    // Opens the writable page of player 0 for the month, presses A to rewrite it, and waits until
    // the keyboard types.
    ::testing::AssertionResult typing(int month) {
        if (!rig->open(kSubmenuDiary, 0, 0, nullptr, month)) return ::testing::AssertionFailure() << "no diary";
        if (!rig->settle()) return ::testing::AssertionFailure() << "the diary never reads";
        rig->frame(kPadA);
        for (int i = 0; i < 200 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
        if (manager().current_kind != kSubmenuKeyboard) return ::testing::AssertionFailure() << "no keyboard";
        if (!rig->settle()) return ::testing::AssertionFailure() << "the keyboard never types";
        return ::testing::AssertionSuccess();
    }
    // Frames until the kind's window is current and runs (false past the limit).
    bool until_current(int32_t kind, int limit = 300) {
        for (int i = 0; i < limit && manager().current_kind != kind; ++i) rig->frame();
        return manager().current_kind == kind && rig->settle();
    }
    // The menu ends and a new overlay starts.
    void restart() {
        rig.reset();
        rig = std::make_unique<SubmenuRig>(play());
    }

private:
    std::vector<uint8_t> arena_;
};

// A, one character typed (A on the keyboard's first key, "!"), START: the keyboard slides out in
// 13 frames while the view moves toward max(0, 16 x last line - 96), which takes 16 frames and more
// from six lines on. Whatever the page and the frame rate, the confirmation comes and "Yes" keeps
// the page with the new character, then the sharing question follows.
TEST_F(DiaryOverlayTest, RewritingAnyPageAsksToKeepItAndKeepsIt) {
    for (const int lines : {1, 5, 6, 7, 8, 12, 31}) {
        for (const double factor : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(lines) + " lines at frame factor " + std::to_string(factor));
            shell.set_frame_factor(factor);
            const std::string page = page_of_lines(lines);
            keep_diary_page(0, 3, page);
            ASSERT_TRUE(typing(3));
            rig->frame(kPadA);
            rig->frame(kPadStart);
            if (!until_current(kSubmenuConfirm)) {
                ADD_FAILURE() << "no confirmation";
                restart();
                continue;
            }
            rig->frame(kPadA); // the choices
            rig->frames(6);
            rig->frame(kPadA); // "Yes"
            EXPECT_TRUE(until_current(kSubmenuDiaryQuestion, 120));
            std::string want = page.substr(0, diary_trimmed_length(reinterpret_cast<const uint8_t*>(page.data()),
                                                                   kDiaryPageBytes, ' ')) +
                               "!";
            want.resize(kDiaryPageBytes, ' ');
            const std::vector<uint8_t> block = kept_diary_block();
            EXPECT_EQ(std::string(block.begin() + 2 + 3 * 992, block.begin() + 2 + 4 * 992), want);
            restart();
        }
    }
}

// "Rewrite" reopens the keyboard once the confirmation has gone, on the same text with the cursor
// where it was; a second "!" and "Yes" keep both.
TEST_F(DiaryOverlayTest, RewriteReopensTheKeyboardOnTheSameText) {
    for (const int lines : {1, 12}) {
        for (const double factor : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(lines) + " lines at frame factor " + std::to_string(factor));
            shell.set_frame_factor(factor);
            const std::string page = page_of_lines(lines);
            keep_diary_page(0, 7, page);
            ASSERT_TRUE(typing(7));
            rig->frame(kPadA);
            rig->frame(kPadStart);
            ASSERT_TRUE(until_current(kSubmenuConfirm));
            rig->frame(kPadA); // the choices
            rig->frames(6);
            rig->frame(kPadDown, kPadDown);
            rig->frame(kPadA); // "Rewrite"
            ASSERT_TRUE(until_current(kSubmenuKeyboard));
            rig->frame(kPadA);
            rig->frame(kPadStart);
            ASSERT_TRUE(until_current(kSubmenuConfirm));
            rig->frame(kPadA);
            rig->frames(6);
            rig->frame(kPadA); // "Yes"
            EXPECT_TRUE(until_current(kSubmenuDiaryQuestion, 120));
            std::string want = page.substr(0, diary_trimmed_length(reinterpret_cast<const uint8_t*>(page.data()),
                                                                   kDiaryPageBytes, ' ')) +
                               "!!";
            want.resize(kDiaryPageBytes, ' ');
            const std::vector<uint8_t> block = kept_diary_block();
            EXPECT_EQ(std::string(block.begin() + 2 + 7 * 992, block.begin() + 2 + 8 * 992), want);
            restart();
        }
    }
}

// While typing, the page shows the keyboard's cursor at the typed position, which also places the
// computer's text-input area 7 units to its right (16 high), and the end mark after the text's last
// character: line i of the page at font position (64, 64 - view + 16 i), the view following the
// keyboard's line (16 x line), so the typed line stands at y 64.
TEST_F(DiaryOverlayTest, TypingShowsTheCursorAndTheEndMark) {
    TypingBridgeFake typed;
    static GfxCommand end_mark[1] = {{kGfxEndList, 1, 0}};
    menu_asset_register("assets/lat_tegami_end_tex.bin", end_mark);
    keep_diary_page(0, 0, std::string("Dear") + static_cast<char>(kBreak) + "diary");
    ASSERT_TRUE(rig->open(kSubmenuDiary, 0, 0, nullptr, 0));
    ASSERT_TRUE(rig->settle());
    rig->frame();
    EXPECT_TRUE(typed.areas.empty()); // reading: neither
    EXPECT_TRUE(rig->placed(end_mark).empty());
    ASSERT_TRUE(typing(0));
    const auto width = [](const char* text) {
        return static_cast<float>(
            font_text_width(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)), 1));
    };
    typed.type("ab");
    rig->frames(20);
    typed.areas.clear();
    rig->frame();
    // At the end of the text both stand after "diaryab"; the end mark's piece is placed at
    // (x - 160, 120 - y).
    ASSERT_FALSE(typed.areas.empty());
    EXPECT_FLOAT_EQ(typed.areas.back().x, 64.0f + width("diaryab"));
    EXPECT_FLOAT_EQ(typed.areas.back().y, 64.0f);
    EXPECT_FLOAT_EQ(typed.areas.back().height, 16.0f);
    ASSERT_EQ(rig->placed(end_mark).size(), 1u);
    EXPECT_NEAR(rig->placed(end_mark)[0].first, 64.0f + width("diaryab") - 160.0f, 0.1f);
    EXPECT_NEAR(rig->placed(end_mark)[0].second, 120.0f - 64.0f, 0.1f);
    // Two characters back: the cursor follows, the end mark stays.
    typed.events.push_back({2, 0});
    typed.events.push_back({2, 0});
    rig->frames(4);
    typed.areas.clear();
    rig->frame();
    ASSERT_FALSE(typed.areas.empty());
    EXPECT_FLOAT_EQ(typed.areas.back().x, 64.0f + width("diary"));
    ASSERT_EQ(rig->placed(end_mark).size(), 1u);
    EXPECT_NEAR(rig->placed(end_mark)[0].first, 64.0f + width("diaryab") - 160.0f, 0.1f);
    // Typing ends: neither is drawn any more.
    rig->frame(kPadStart);
    rig->frame();
    typed.areas.clear();
    rig->frame();
    EXPECT_TRUE(typed.areas.empty());
    EXPECT_TRUE(rig->placed(end_mark).empty());
}

} // namespace
TEST_F(DiaryTest, TheDataFileGivesThePointerAreas) {
    keep_page(0, 0, page_of_lines(20));
    GameDataFile game_data("orvelan-game-data 1\ntable diary_close_areas 0 1\n  0 0 50 50\nend\n");
    ASSERT_TRUE(game_data.applied());
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    open(0, 0, 0);
    fakes.pointer.x = 10.0f;
    fakes.pointer.y = 10.0f;
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_EQ(sounds(4099), 1); // a click on the close area is B
    EXPECT_EQ(w()->next_state, 4);
    diary_window_destruct(&menu.manager);
    data_file_unload();
    EXPECT_EQ(diary_close_areas[0].x1, 0.0f);
}

} // namespace orv::game_test
