// The clock setting window: field changes with their date repairs, the turning hands, the two
// finishing uses and the pending setting.
#include "game/m_clock.h"
#include "game/m_clock_setting.h"
#include "game/m_time.h"
#include "menu_window_fixture.h"

namespace orv::game_test {
namespace {

// The weekday is worked out from the date by rtc_weekday, so a test can't set up a time whose
// weekday disagrees with its day. The casts narrow plain ints to the field widths of RtcDateTime,
// and seconds are zero unless given.
RtcDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    RtcDateTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    t.min = static_cast<uint8_t>(minute);
    t.sec = static_cast<uint8_t>(second);
    t.weekday = static_cast<uint8_t>(rtc_weekday(year, month, day));
    return t;
}

// Runs the real window against the global clock: a test sets game_clock().now, opens the window,
// feeds it one frame of buttons at a time and then reads the record, the clock or the pending
// setting.
class ClockSettingTest : public MenuWindowTest {
protected:
    // The pending setting and the clock live outside the fixture, so both are put into a known
    // state before a window opens. The fixed time suits the tests: 31 January in a leap year is a
    // month's end for the day wrap, and 03:00 puts the dial at 180.
    void SetUp() override {
        MenuWindowTest::SetUp();
        clock_setting_pending() = {};
        game_clock().source = 0;
        game_clock().step = 0;
        game_clock().now = at(2004, 1, 31, 3, 0);
    }
    void TearDown() override {
        clock_setting_pending() = {};
        MenuWindowTest::TearDown();
    }
    // The use goes in as the window's argument: 1 sets the clock itself, 0 leaves a pending
    // setting. The one frame brings the window to state 1, where it takes input. A failed ASSERT
    // here leaves this helper but not the calling test.
    void open(int32_t use) {
        menu.open(kSubmenuClock, use);
        clock_setting_construct(&menu.manager);
        frame(); // the slide in
        ASSERT_EQ(w()->state, 1);
    }
    clock_setting_record* r() { return submenu_work<clock_setting_record>(&menu.manager, kSubmenuClock); }
    submenu_window_state* w() { return menu.window(kSubmenuClock); }
    // The buttons are down for exactly one frame and then cleared, so a plain frame() afterwards
    // runs with no input.
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
};

// Calls clock_setting_change on a bare record, with no window or fixture. The year field counts
// from 2000 and wraps within 1 to 999, so 4 stands for 2004, and one step up from 999 gives 1.
TEST(ClockSettingChange, RepairsEveryInvalidDate) {
    struct Case {
        const char* what;
        clock_setting_record from;
        int32_t field, direction;
        uint16_t hour, minute, month, day, year;
    };
    // {hour, minute, month, day, year field}
    const Case cases[] = {
        {"31 Jan, month up in a leap year", {3, 0, 1, 31, 4}, kClockMonth, 1, 3, 0, 2, 29, 4},
        {"31 Jan, month up in a plain year", {3, 0, 1, 31, 5}, kClockMonth, 1, 3, 0, 2, 28, 5},
        {"31 Mar, month up", {3, 0, 3, 31, 5}, kClockMonth, 1, 3, 0, 4, 30, 5},
        {"15 Jan, month up keeps the day", {3, 0, 1, 15, 5}, kClockMonth, 1, 3, 0, 2, 15, 5},
        {"December, month up", {3, 0, 12, 31, 5}, kClockMonth, 1, 3, 0, 1, 31, 5},
        {"January, month down", {3, 0, 1, 31, 5}, kClockMonth, -1, 3, 0, 12, 31, 5},
        {"1 Mar, day down", {3, 0, 3, 1, 5}, kClockDay, -1, 3, 0, 3, 31, 5},
        {"1 Feb 2004, day down", {3, 0, 2, 1, 4}, kClockDay, -1, 3, 0, 2, 29, 4},
        {"30 Apr, day up", {3, 0, 4, 30, 5}, kClockDay, 1, 3, 0, 4, 1, 5},
        {"2999, year up", {3, 0, 6, 1, 999}, kClockYear, 1, 3, 0, 6, 1, 1},
        {"2001, year down", {3, 0, 6, 1, 1}, kClockYear, -1, 3, 0, 6, 1, 999},
        {"29 Feb 2004, year up", {3, 0, 2, 29, 4}, kClockYear, 1, 3, 0, 2, 28, 5},
        {"hour 23 up", {23, 0, 6, 1, 5}, kClockHour, 1, 0, 0, 6, 1, 5},
        {"hour 0 down", {0, 0, 6, 1, 5}, kClockHour, -1, 23, 0, 6, 1, 5},
        {"minute 59 up", {3, 59, 6, 1, 5}, kClockMinute, 1, 3, 0, 6, 1, 5},
        {"minute 0 down", {3, 0, 6, 1, 5}, kClockMinute, -1, 3, 59, 6, 1, 5},
    };
    for (const Case& c : cases) {
        // The change works in place, so it gets a copy of the const case. Comparing the five
        // fields every time also catches a carry into a neighbour: 03:59 with the minute up must
        // give 03:00, not 04:00.
        clock_setting_record r = c.from;
        clock_setting_change(&r, c.field, c.direction);
        EXPECT_EQ(r.hour, c.hour) << c.what;
        EXPECT_EQ(r.minute, c.minute) << c.what;
        EXPECT_EQ(r.month, c.month) << c.what;
        EXPECT_EQ(r.day, c.day) << c.what;
        EXPECT_EQ(r.year, c.year) << c.what;
    }
}

// The dial counts minutes on a twelve-hour face: 13:30 gives 1 x 60 + 30 = 90, 9:05 gives 9 x 60 +
// 5 = 545 and midnight gives 0. Years outside the field's range are held at its ends, so 2000
// opens as 1 and 3000 as 999.
TEST_F(ClockSettingTest, OpensOnTheClockWithTheYearHeldInRange) {
    struct Case {
        RtcDateTime now;
        uint16_t year, dial;
    };
    for (const Case& c : {Case{at(2004, 1, 31, 13, 30), 4, 90}, Case{at(2000, 5, 2, 9, 5), 1, 545},
                          Case{at(3000, 5, 2, 0, 0), 999, 0}}) {
        // The clock has to be set before open(), because the fields are expected to show the time
        // as it stood at the opening.
        game_clock().now = c.now;
        open(1);
        EXPECT_EQ(r()->year, c.year);
        EXPECT_EQ(r()->month, c.now.month);
        EXPECT_EQ(r()->day, c.now.day);
        EXPECT_EQ(r()->hour, c.now.hour);
        EXPECT_EQ(r()->minute, c.now.min);
        EXPECT_EQ(r()->dial, c.dial);
        EXPECT_EQ(r()->selected, kClockHour);
    }
    EXPECT_EQ(w()->slide_flags, 5);
    EXPECT_EQ(w()->next_state, 1);
}

// Right and A both step forward with sound 13, B steps back with 4099, and a changed value plays
// sound 1. The counts add up over the whole test, so a refused move shows as a count that did not
// rise.
TEST_F(ClockSettingTest, FieldsMoveWithSoundsAndTheKeysOfEachDirection) {
    open(1);
    input(kMenuLeft); // nothing before the hour
    EXPECT_EQ(r()->selected, kClockHour);
    EXPECT_EQ(sounds(4099), 0);
    input(kMenuRight);
    input(kMenuA);
    EXPECT_EQ(r()->selected, kClockMonth);
    EXPECT_EQ(sounds(13), 2);
    input(kMenuB);
    EXPECT_EQ(r()->selected, kClockMinute);
    EXPECT_EQ(sounds(4099), 1);
    input(kMenuUp);
    EXPECT_EQ(r()->minute, 1);
    input(kMenuDown);
    // The second Down passes zero: the minute goes 1, 0, 59. With the Up before, that makes three
    // value sounds.
    input(kMenuDown);
    EXPECT_EQ(r()->minute, 59);
    EXPECT_EQ(sounds(1), 3);
}

// Arriving on OK with a changed time starts the hands turning from the old dial to the new one, 12
// minutes a frame. Until they land, neither B nor A has an effect.
TEST_F(ClockSettingTest, HandsTurnInTwelveMinuteStepsAndInputWaits) {
    open(1); // 03:00: dial 180
    input(kMenuUp);
    input(kMenuRight);
    for (int i = 0; i < 5; ++i) input(kMenuUp); // 04:05, dial target 245
    for (int i = 0; i < 3; ++i) input(kMenuRight);
    ASSERT_EQ(r()->selected, kClockYear);
    // Of the moves to the right, this one reaches OK and sets the turn going; the earlier ones
    // merely pass from field to field.
    input(kMenuRight);
    ASSERT_EQ(r()->selected, kClockOk);
    EXPECT_EQ(r()->dial_turning, 1);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStart(10)"));
    // The first step only starts; then 192, 204, 216, 228, 240; then 245 lies within 12 minutes.
    input(kMenuB); // ignored while turning
    EXPECT_EQ(r()->dial, 180);
    EXPECT_EQ(r()->selected, kClockOk);
    const uint16_t expected[] = {192, 204, 216, 228, 240};
    for (uint16_t d : expected) {
        // A on OK would finish the setting if it were taken; the state staying at 1 shows that it
        // is not.
        input(kMenuA);
        EXPECT_EQ(r()->dial, d);
        EXPECT_EQ(w()->state, 1);
    }
    EXPECT_EQ(sounds(1051), 0);
    frame();
    // A full step from 240 would give 252 and pass the target, so the dial lands on 4 x 60 + 5 =
    // 245 instead. The landing sound and the end of the turning music belong to this same frame.
    EXPECT_EQ(r()->dial, 245);
    EXPECT_EQ(r()->dial_turning, 0);
    EXPECT_EQ(sounds(1051), 1);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStop(10)"));
}

TEST_F(ClockSettingTest, HandsKeepTheirTimingAtHalfTheFrameRate) {
    shell.set_frame_factor(2.0);
    open(1);
    // Written straight into the record, since the way the hour got there doesn't matter here. The
    // five moves to the right then lead from the hour through minute, month, day and year to OK.
    r()->hour = 4; // dial 180 toward 240
    for (int i = 0; i < 5; ++i) input(kMenuRight);
    ASSERT_EQ(r()->dial_turning, 1);
    frame(); // started, then 192
    EXPECT_EQ(r()->dial, 192);
    // At factor 2 a frame counts as two steps, so the dial goes through 204 to 216. The frame
    // before spent one of its two steps on starting.
    frame();
    EXPECT_EQ(r()->dial, 216);
    shell.set_frame_factor(1.0);
}

TEST_F(ClockSettingTest, UseOneSetsTheClockAtOnce) {
    open(1);
    input(kMenuUp); // 04:00 on 31 Jan 2004
    // Start finishes from the hour field, without a walk to OK and without waiting for the hands.
    input(kMenuStart);
    EXPECT_EQ(w()->state, 0);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(w()->slide_flags, 4);
    EXPECT_EQ(sounds(2), 1);
    const RtcDateTime& now = game_clock().now;
    EXPECT_EQ(now.hour, 4);
    EXPECT_EQ(now.min, 0);
    EXPECT_EQ(now.sec, 0);
    EXPECT_EQ(now.day, 31);
    EXPECT_EQ(now.year, 2004);
    EXPECT_EQ(now.weekday, 6); // 31 Jan 2004 was a Saturday
    // The two uses exclude each other: writing the clock must not leave a pending setting as well.
    EXPECT_EQ(clock_setting_pending().pending, 0);
}

TEST_F(ClockSettingTest, UseZeroLeavesAPendingSettingAndItsChangedFlag) {
    open(0);
    input(kMenuStart); // nothing changed
    EXPECT_EQ(clock_setting_pending().pending, 1);
    EXPECT_EQ(clock_setting_pending().changed, 0);
    EXPECT_EQ(game_clock().now.hour, 3); // the clock itself untouched
    // Cleared by hand, so that the flags read below can come from the second opening alone and
    // that opening starts from the clock again.
    clock_setting_pending() = {};
    open(0);
    input(kMenuRight);
    input(kMenuUp);
    input(kMenuStart);
    EXPECT_EQ(clock_setting_pending().pending, 1);
    EXPECT_EQ(clock_setting_pending().changed, 1);
    EXPECT_EQ(clock_setting_pending().chosen.min, 1);
    EXPECT_EQ(game_clock().now.min, 0);
}

// The choice was 8:00 at 12:00 and the clock now reads 12:30:15, so the window opens at 8:30 on
// the chosen date. The clock's own date, in 2004, must not show.
TEST_F(ClockSettingTest, APendingSettingReopensAdvancedByTheTimeSinceItWasChosen) {
    clock_setting_pending().pending = 1;
    clock_setting_pending().chosen = at(2005, 3, 10, 8, 0);
    clock_setting_pending().chosen_at = at(2004, 1, 31, 12, 0);
    game_clock().now = at(2004, 1, 31, 12, 30, 15);
    open(0);
    EXPECT_EQ(r()->hour, 8);
    EXPECT_EQ(r()->minute, 30);
    EXPECT_EQ(r()->day, 10);
    EXPECT_EQ(r()->month, 3);
    EXPECT_EQ(r()->year, 5);
}

TEST_F(ClockSettingTest, PointerBoxesSelectAndStepTheFields) {
    open(1);
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    fakes.pointer.x = 160.0f; // the day box, 149-173 across, 139-159 down
    fakes.pointer.y = 150.0f;
    fakes.pointer.pressed = kPointerPrimary;
    // One frame does both: being over the box selects the day, and the primary button steps it up.
    // The secondary button steps it down, from 1 back to 31.
    frame();
    EXPECT_EQ(r()->selected, kClockDay);
    EXPECT_EQ(r()->day, 1); // 31 Jan up: day 1
    fakes.pointer.pressed = kPointerSecondary;
    frame();
    EXPECT_EQ(r()->day, 31);
    // Released before moving to OK, so that hovering can be seen to select OK without finishing.
    fakes.pointer.pressed = 0;
    fakes.pointer.x = 230.0f; // OK
    frame();
    EXPECT_EQ(r()->selected, kClockOk);
    EXPECT_EQ(w()->state, 1);
    fakes.pointer.pressed = kPointerPrimary;
    // Only the day was stepped, so the dial already stands at its target and the press finishes
    // without a turn of the hands.
    frame();
    EXPECT_EQ(w()->next_state, 4);
}

// At 03:00 on 31 January 2004 the texts "03" and "00" should each turn up once, so a text can be
// looked up by its content. The year is drawn with its 2000 added back.
TEST_F(ClockSettingTest, DrawsTheFieldsInTheSelectedColour) {
    open(1);
    input(kMenuRight);
    drawn();
    ASSERT_EQ(menu.texts_of("03").size(), 1u);
    ASSERT_EQ(menu.texts_of("00").size(), 1u);
    EXPECT_EQ(menu.texts_of("03")[0].b, 255); // not selected
    EXPECT_EQ(menu.texts_of("00")[0].r, 255); // the minute, selected
    EXPECT_FLOAT_EQ(menu.texts_of("00")[0].x, 103.0f);
    EXPECT_EQ(menu.texts_of("2004").size(), 1u);
    EXPECT_EQ(menu.texts_of("Adjust the clock.").size(), 1u);
}

} // namespace
} // namespace orv::game_test
