// The notice board window: turning pages, an empty board, writing, posting, rewriting and
// throwing a notice away; and the whole road from the board through the keyboard and the confirm
// window to the stored notice.
#include "game/m_keyboard.h"
#include "game/m_notice.h"
#include "game/m_notice_window.h"
#include "game/m_submenu.h"
#include "game/m_time.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <deque>

namespace orv::game_test {
namespace {

// Empties each slot in place: the text becomes blanks and the date that follows it, at offset
// kNoticeText, becomes kRtcEmpty. The board lives in the shared save data, so a test that skips
// this would start with the notices of the one before it.
void clear_board() {
    for (int32_t i = 0; i < kNotices; ++i) {
        std::memset(common_data.save.notice_board[i], ' ', kNoticeText);
        std::memcpy(common_data.save.notice_board[i] + kNoticeText, &kRtcEmpty, sizeof kRtcEmpty);
    }
}

// Posts through board_post, so slots fill as they do in play. Numbers in the text start at 1 while
// slots start at 0: slot 0 holds "notice 1". The day is 1 + i in April, so n must stay at 30 or
// below for real dates.
void post_notices(int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t notice[kNoticeBytes];
        std::memset(notice, ' ', kNoticeText);
        const std::string text = "notice " + std::to_string(i + 1);
        std::memcpy(notice, text.data(), text.size());
        const RtcDateTime date = rtc_at(2003, 4, 1 + i, 9, 0, 0);
        std::memcpy(notice + kNoticeText, &date, sizeof date);
        board_post(notice);
    }
}

// The slot is padded with blanks and has no terminator, so n must match the expected text's length
// exactly: 8 for "notice 2".
std::string notice_text(int slot, size_t n = 12) {
    return std::string(common_data.save.notice_board[slot], common_data.save.notice_board[slot] + n);
}

class NoticeBoardTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        clear_board();
    }
    void TearDown() override {
        clear_board();
        MenuWindowTest::TearDown();
    }
    // Notices must be posted before this call, since the tests expect the count and the newest
    // page straight after it. The one frame brings the window to state 1, where it takes input.
    void open() {
        menu.open(kSubmenuNoticeBoard);
        notice_board_construct(&menu.manager);
        frame();
        ASSERT_EQ(w()->state, 1);
    }
    notice_board_record* b() { return submenu_work<notice_board_record>(&menu.manager, kSubmenuNoticeBoard); }
    submenu_window_state* w() { return menu.window(kSubmenuNoticeBoard); }
    // Holds the stick until the pages stop turning; the pages shown on the way.
    std::vector<int> turn(int16_t angle) {
        std::vector<int> shown;
        stick(angle, 1.0f);
        frame();
        // The stick is centred after a single frame, so just one move is started and the loop only
        // watches it run. A refused move never enters kNoticeTurning and gives an empty list.
        stick(0, 0.0f);
        for (int i = 0; i < 200 && b()->mode == kNoticeTurning; ++i) {
            const uint8_t before = b()->shown_page;
            frame();
            if (b()->shown_page != before) shown.push_back(b()->shown_page);
        }
        return shown;
    }
    // Writes a new notice and ends the keyboard: the confirm window is asked for.
    void write(const std::string& text) {
        // A starts the new page, and the keyboard is requested in that same frame, before the
        // board has slid up to -100.
        frame(0x8000);
        ASSERT_EQ(b()->mode, kNoticeNewPage);
        ASSERT_TRUE(menu.log.has("set_request(10,2,32,192)"));
        for (int i = 0; i < 60 && w()->state != 2; ++i) frame();
        ASSERT_EQ(w()->state, 2);
        EXPECT_FLOAT_EQ(b()->board_y, -100.0f);
        menu.open_requested();
        // The text goes straight into the notice buffer in place of typing. It has to be there
        // before next_state 4 ends the keyboard, because the following frame moves on to the
        // confirm request.
        std::memcpy(b()->new_notice, text.data(), text.size());
        menu.window(kSubmenuKeyboard)->next_state = 4;
        frame();
        ASSERT_EQ(w()->state, 3);
        ASSERT_TRUE(menu.log.has("set_request(15,1,0,0)"));
        // The confirm window is left open; the caller answers it with menu.close: 0 posts, 1
        // rewrites, 2 throws away.
        menu.open_requested();
    }
};

TEST_F(NoticeBoardTest, StickUpFromTheFirstOfElevenTurnsInThreeSteps) {
    post_notices(11);
    open();
    EXPECT_EQ(b()->count, 11);
    EXPECT_EQ(b()->page, 10); // the newest
    EXPECT_EQ(sounds(380), 1);
    EXPECT_EQ(turn(-0x4000), (std::vector<int>{7, 4, 0})); // down: to the first page
    // Clearing the log leaves only the upward turn to be counted, so sound 95 is expected three
    // times, once for each page shown.
    fakes.log.clear();
    EXPECT_EQ(turn(0x4000), (std::vector<int>{3, 6, 10})); // up: to the last page
    EXPECT_EQ(sounds(95), 3);
    EXPECT_EQ(b()->mode, kNoticeReading);
    EXPECT_FLOAT_EQ(w()->position_x, 0.0f);
    // At the last page right and up do nothing; left goes back one.
    EXPECT_TRUE(turn(0).empty());
    EXPECT_EQ(b()->mode, kNoticeReading);
    // As a signed 16-bit angle 0x8000 is -32768, half a turn from 0, which means left.
    EXPECT_EQ(turn(static_cast<int16_t>(0x8000)), (std::vector<int>{9}));
}

TEST_F(NoticeBoardTest, TheCStickTurnsOnePageAndBLeaves) {
    post_notices(3);
    open();
    frame(0x2); // C left
    EXPECT_EQ(b()->mode, kNoticeTurning);
    // page is the destination and changes at once, from 2 to 1; shown_page follows during the
    // turn, which is why it is checked only after 40 more frames.
    EXPECT_EQ(b()->page, 1);
    EXPECT_FLOAT_EQ(w()->position_x, -320.0f);
    frames(40);
    EXPECT_EQ(b()->shown_page, 1);
    frame(0x4000);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(sounds(381), 1);
}

TEST_F(NoticeBoardTest, AnEmptyBoardShowsNoNoticeRefusesPageMovesAndWritesNoticeOne) {
    open();
    EXPECT_EQ(b()->count, 0);
    EXPECT_EQ(b()->page, kNoticeNoPage);
    for (int16_t angle : {static_cast<int16_t>(0x8000), static_cast<int16_t>(-0x4000), static_cast<int16_t>(0),
                          static_cast<int16_t>(0x4000)}) {
        stick(angle, 1.0f);
        frame();
        EXPECT_EQ(b()->mode, kNoticeReading) << angle;
        EXPECT_EQ(b()->page, kNoticeNoPage) << angle;
    }
    // With the stick centred, the next frame tests the C buttons alone, left and down together.
    stick(0, 0.0f);
    frame(0x2 | 0x4);
    EXPECT_EQ(b()->mode, kNoticeReading);
    drawn();
    EXPECT_TRUE(menu.texts_of("entry").empty());
    frame(0x8000);
    EXPECT_EQ(b()->mode, kNoticeNewPage);
    EXPECT_EQ(b()->page, kNoticeNewPageSlot);
    drawn();
    // The new page is numbered one past the stored count: 0 notices give "01".
    EXPECT_EQ(menu.texts_of("01").size(), 1u);
}

TEST_F(NoticeBoardTest, YesPostsTheNoticeAndASixteenthDropsTheOldest) {
    post_notices(15);
    game_clock().source = 0;
    // The fixed clock makes the stamped date predictable, and 20 May cannot be confused with the
    // April dates of the posted notices.
    game_clock().now = rtc_at(2003, 5, 20, 10, 30, 0);
    open();
    write("sixteenth");
    menu.close(kSubmenuConfirm, 0);
    frame();
    EXPECT_EQ(board_first_free(), 15);
    // The board is full at 15, so posting moves the rest down one slot: "notice 2" reaches slot 0
    // and the new notice takes slot 14.
    EXPECT_EQ(notice_text(0, 8), "notice 2");
    EXPECT_EQ(notice_text(14, 9), "sixteenth");
    RtcDateTime date;
    std::memcpy(&date, common_data.save.notice_board[14] + kNoticeText, sizeof date);
    EXPECT_EQ(date.day, 20);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(w()->next_state, 4);
    drawn();
}

TEST_F(NoticeBoardTest, RewriteKeepsTheTextAndThrowingAwayReturnsToTheNewest) {
    post_notices(2);
    open();
    write("draft");
    // Drops the requests logged by write, so the keyboard request found below can only come from
    // the rewrite.
    menu.log.clear();
    menu.close(kSubmenuConfirm, 1);
    frame();
    EXPECT_TRUE(menu.log.has("set_request(10,2,0,192)")); // the keyboard's previous capacity and length
    EXPECT_EQ(std::string(b()->new_notice, b()->new_notice + 5), "draft");
    EXPECT_EQ(w()->state, 1);
    frame();
    EXPECT_EQ(w()->state, 2); // back to writing at once
    EXPECT_EQ(board_first_free(), 2);
    menu.open_requested();
    menu.window(kSubmenuKeyboard)->next_state = 4;
    frame();
    menu.open_requested();
    menu.close(kSubmenuConfirm, 2);
    frame();
    EXPECT_EQ(b()->mode, kNoticeReturning);
    // Page 1 is the newest of the two stored notices; the draft was never posted, so the count
    // stays at 2.
    EXPECT_EQ(b()->page, 1);
    EXPECT_FLOAT_EQ(w()->position_x, -320.0f);
    frames(60);
    EXPECT_EQ(b()->mode, kNoticeReading);
    EXPECT_FLOAT_EQ(b()->board_y, 0.0f);
    EXPECT_EQ(board_first_free(), 2);
}

// Directions run from 0 at left through 2 up, 4 right and 6 down. Each spans 0x2000 centred on its
// axis, and a boundary belongs to the sector with the larger angle: 0x0FFF is still right, 0x1000
// is already up-right. A push of 0.19 is too weak and gives 8, no direction.
TEST(NoticeBoardStick, EightDirectionsAroundTheAxes) {
    struct Case {
        int32_t angle;
        uint8_t dir;
    };
    for (const Case& c :
         {Case{0, 4}, Case{0x0FFF, 4}, Case{0x1000, 3}, Case{0x4000, 2}, Case{0x5000, 1}, Case{0x7000, 0},
          Case{-0x7001, 0}, Case{-0x7000, 7}, Case{-0x4000, 6}, Case{-0x3000, 5}, Case{-0x1000, 4}}) {
        EXPECT_EQ(notice_board_stick_direction(static_cast<int16_t>(c.angle), 1.0f), c.dir) << c.angle;
    }
    EXPECT_EQ(notice_board_stick_direction(0x4000, 0.19f), 8);
}

// Pending keyboard events as kind and value, kind 0 being a typed character. It sits at namespace
// scope because the captureless lambda below has to reach it.
std::deque<std::pair<uint32_t, uint32_t>> g_typed;

TEST_F(SubmenuPlayerTest, TheBoardRouteWritesANoticeThroughTheKeyboardAndStoresItOnYes) {
    clear_board();
    const KeyboardEditorBridge saved = keyboard_editor_bridge;
    keyboard_editor_bridge.notify = [](int, int) {};
    keyboard_editor_bridge.set_area = [](float, float, float) {};
    // Hands over at most one event per call, whatever room n offers, and returns how many it
    // wrote.
    keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
        if (n < 1 || g_typed.empty()) return 0;
        out[0] = g_typed.front().first;
        out[1] = g_typed.front().second;
        g_typed.pop_front();
        return 1;
    };
    actor()->action_button_pressed = 1;
    actor()->front_item = 7;
    actor()->actor.shape_angle.y = static_cast<int16_t>(0x8000);
    rig->frame();
    ASSERT_EQ(manager().requested_kind, kSubmenuNoticeBoard);
    ASSERT_TRUE(rig->settle());
    ASSERT_EQ(manager().current_kind, kSubmenuNoticeBoard);
    rig->frame(kPadA);
    for (int i = 0; i < 120 && manager().current_kind != kSubmenuKeyboard; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuKeyboard);
    ASSERT_TRUE(rig->settle());
    for (char c : std::string("Hi all")) g_typed.push_back({0, static_cast<uint8_t>(c)});
    // Eight frames leave two to spare for the six characters of "Hi all"; the empty queue then
    // proves that all were taken.
    rig->frames(8);
    EXPECT_TRUE(g_typed.empty());
    rig->frame(kPadStart);
    for (int i = 0; i < 120 && manager().current_kind != kSubmenuConfirm; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuConfirm);
    ASSERT_TRUE(rig->settle());
    rig->frame(kPadA); // the choices
    rig->frames(6);
    rig->frame(kPadA); // "Yes"
    ASSERT_GT(rig->run_until_idle(), 0);
    EXPECT_EQ(board_first_free(), 1);
    EXPECT_EQ(notice_text(0, 6), "Hi all");
    keyboard_editor_bridge = saved;
    clear_board();
}

} // namespace
} // namespace orv::game_test
