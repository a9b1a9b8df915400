// The calendar window: pages built from the player's masks and the event tables, scrolling, the
// day panel and the way to the diary.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/m_calendar.h"
#include "game/m_calendar_window.h"
#include "game/m_diary_question.h"
#include "game/m_lunar.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace orv::game_test {
namespace {

uint8_t cell(int day, int kind) { return static_cast<uint8_t>(day | kind << 5); }

class CalendarTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        players(2);
        with_arena();
        set_game_now(rtc_at(2026, 8, 15, 10)); // August 2026 starts on a Saturday
    }
    void players(int n) {
        town_with_players(n);
        for (int p = n; p < 4; ++p) player_record_init(::player_record(p));
        // Calendars last used this month: the calendar module keeps their marks.
        for (int p = 0; p < n; ++p) {
            const uint16_t year = 2026;
            std::memcpy(::player_record(p) + 0x23B0, &year, 2);
            ::player_record(p)[0x23B2] = 8;
        }
    }
    void open(int player = 0) {
        menu.open(kSubmenuCalendar, player);
        mCL_ct(&menu.manager);
        frame(); // the slide
        ASSERT_EQ(w()->state, 1);
    }
    mCL_window* c() { return static_cast<mCL_window*>(menu.overlay.window_data[kSubmenuCalendar]); }
    submenu_window_state* w() { return menu.window(kSubmenuCalendar); }
    bool has_event(const mCL_month& m, int cell_index, int kind) {
        for (int i = 0; i < m.event_count; ++i)
            if (m.events[i][0] == cell_index && (m.events[i][1] & 0x7F) == kind) return true;
        return false;
    }
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // One month scroll by the stick, run until the calendar browses again.
    void scroll(bool left) {
        stick(left ? static_cast<int16_t>(-0x8000) : static_cast<int16_t>(0), 1.0f);
        frame();
        stick(0, 0.0f);
        for (int i = 0; i < 200 && c()->state != kCalendarBrowse; ++i) frame();
    }
    void open_panel() {
        input(0x8000);
        for (int i = 0; i < 200 && c()->state != kCalendarDayPanel; ++i) frame();
        ASSERT_EQ(c()->state, kCalendarDayPanel);
    }
    uint8_t* mask(int player, int index) { return ::player_record(player) + 0x2348 + 4 * index; }
};

TEST_F(CalendarTest, ThirtyOneDayMonthFromSaturdayFillsCellsSixTo36) {
    open();
    EXPECT_EQ(c()->today_page, 19);
    EXPECT_EQ(c()->page, 19);
    EXPECT_EQ(sounds(380), 1);
    const mCL_month& aug = c()->months[19];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(aug.cells[i], 0) << i;
    EXPECT_EQ(aug.cells[6], cell(1, kCellWeekday));
    EXPECT_EQ(aug.cells[7], cell(2, kCellSunday));
    EXPECT_EQ(aug.cells[36], cell(31, kCellWeekday));
    EXPECT_EQ(aug.cells[20], cell(15, kCellToday));
    // 12 August and 21 August.
    EXPECT_EQ(aug.cells[17], cell(12, kCellEvent));
    EXPECT_TRUE(has_event(aug, 17, 16));
    EXPECT_TRUE(has_event(aug, 26, 1));
}

TEST_F(CalendarTest, FixedWeekdayAndFurtherEvents) {
    common_data.save.town.name[0] = 'H';
    reinterpret_cast<uint8_t*>(&common_data.save)[0x2418A] = 18;
    open();
    const mCL_month* y2026 = &c()->months[12];
    // 1 January 2026 is a Thursday.
    EXPECT_EQ(y2026[0].cells[4], cell(1, kCellEvent));
    EXPECT_TRUE(has_event(y2026[0], 4, 0));
    // The second Sunday of May: 10 May (1 May is a Friday).
    EXPECT_TRUE(has_event(y2026[4], 5 + 9, 5));
    // Every Sunday of June (1 June is a Monday): 7, 14, 21, 28.
    for (int day : {7, 14, 21, 28}) EXPECT_TRUE(has_event(y2026[5], 1 + day - 1, 12)) << day;
    // The stored July day.
    EXPECT_TRUE(has_event(y2026[6], rtc_weekday(2026, 7, 1) + 17, 4));
    // November (1 November is a Sunday): the first Monday plus one, the fourth Thursday and the
    // day after it, 11 November, every Sunday.
    EXPECT_TRUE(has_event(y2026[10], 2, 18));
    EXPECT_TRUE(has_event(y2026[10], 25, 27));
    EXPECT_TRUE(has_event(y2026[10], 26, 6));
    EXPECT_TRUE(has_event(y2026[10], 10, 19));
    for (int day : {1, 8, 15, 22, 29}) EXPECT_TRUE(has_event(y2026[10], day - 1, 22)) << day;
    // The equinoxes as the lunar library gives them.
    const int spring = lunar_spring_equinox_day(2026);
    ASSERT_GT(spring, 0);
    EXPECT_TRUE(has_event(y2026[2], rtc_weekday(2026, 3, 1) + spring - 1, 8));
}

TEST_F(CalendarTest, MarksFromTheDayMasksWithinTheLastTwelveMonths) {
    mask(0, 8)[0] = 0x04;              // first mask, August, day 3
    mask(0, 20)[0] = 0x10;             // second mask, August, day 5
    mask(0, 9)[0] = 0x01;              // September: after the current month
    ::player_record(0)[0x23AC] = 0x04; // took part on 12 August
    open();
    const mCL_month& aug = c()->months[19];
    EXPECT_EQ(aug.marks[8], 1);
    EXPECT_EQ(aug.marks[10], 2);
    EXPECT_EQ(aug.marks[17], 2);
    EXPECT_EQ(aug.marks[9], 0);
    EXPECT_EQ(c()->months[7].marks[8], 0); // August 2025: twelve months back
    EXPECT_EQ(c()->months[20].marks[rtc_weekday(2026, 9, 1)], 0);
}

TEST_F(CalendarTest, LeapDayBirthdayShowsOnlyInLeapYears) {
    set_game_now(rtc_at(2027, 3, 1));
    ::player_record(0)[kPrBirthMonth] = 2;
    ::player_record(0)[kPrBirthDay] = 29;
    open();
    const int cell_2028 = rtc_weekday(2028, 2, 1) + 28;
    EXPECT_TRUE(has_event(c()->months[25], cell_2028, kCalendarBirthdayEvent));
    EXPECT_EQ(c()->months[25].cells[cell_2028] >> 5, cell_2028 % 7 == 0 ? kCellSunday : kCellWeekday);
    for (int page : {1, 13})
        for (int i = 0; i < c()->months[page].event_count; ++i)
            EXPECT_NE(c()->months[page].events[i][1] & 0x7F, kCalendarBirthdayEvent) << page;
}

// The June special day is the Saturday before the third Sunday of June. Worked out from the
// calendar: 1 June falls on a Friday (2001, 2007), Saturday (2002), Sunday (2003, 2008), Monday
// (2009), Tuesday (2004, 2010), Wednesday (2005) or Thursday (2006), so the third Sundays are 17,
// 16, 15, 20, 19, 18, 17, 15, 21 and 20 June of 2001-2010. Having seen it, the player's window
// shows that day taken part in; the player's own days go on from it, but setting the clock back
// to the day before it forgets it again.
TEST_F(CalendarTest, TheJuneSpecialDayIsForgottenOnlyBeforeTheSaturdayBeforeTheThirdSunday) {
    struct Year {
        int year, saturday;
    };
    const Year years[] = {{2001, 16}, {2002, 15}, {2003, 14}, {2004, 19}, {2005, 18},
                          {2006, 17}, {2007, 16}, {2008, 14}, {2009, 20}, {2010, 19}};
    auto window = std::make_unique<mCL_window>();
    const uint16_t& special = *reinterpret_cast<const uint16_t*>(::player_record(0) + 0x23AC);
    // The window's June of the year: whether the day shows taken part in.
    const auto shown = [&](int year, int day) {
        mCL_build_year(window.get(), 0, year, 0);
        return window->months[5].marks[rtc_weekday(year, 6, 1) + day - 1] == 2;
    };
    for (const Year& y : years) {
        SCOPED_TRACE(y.year);
        const int s = y.saturday;
        ASSERT_EQ(rtc_weekday(y.year, 6, s), 6);
        set_game_now(rtc_at(y.year, 6, s, 18, 0, 0, 6));
        calendar_mark_today();
        calendar_mark(y.year, 6, s, 11); // the special day seen
        ASSERT_NE(special & 0x01, 0);
        EXPECT_TRUE(shown(y.year, s));
        EXPECT_FALSE(shown(y.year, s - 1));
        // Later that day and the next day the calendar rolls to them and keeps the day.
        set_game_now(rtc_at(y.year, 6, s, 23, 0, 0, 6));
        calendar_mark_today();
        EXPECT_NE(special & 0x01, 0) << "on the day";
        set_game_now(rtc_at(y.year, 6, s + 1, 9, 0, 0, 0));
        calendar_mark_today();
        EXPECT_NE(special & 0x01, 0) << "the day after";
        EXPECT_TRUE(shown(y.year, s));
        // The clock set back to the Friday before: the day has not come yet.
        set_game_now(rtc_at(y.year, 6, s - 1, 9, 0, 0, 5));
        calendar_mark_today();
        EXPECT_EQ(special & 0x01, 0) << "the day before";
        EXPECT_FALSE(shown(y.year, s));
    }
}

TEST_F(CalendarTest, ScrollsElevenPagesEachWay) {
    open();
    for (int i = 1; i <= 11; ++i) {
        scroll(true);
        EXPECT_EQ(c()->page, 19 - i);
    }
    fakes.log.clear();
    scroll(true);
    EXPECT_EQ(c()->page, 8);
    EXPECT_EQ(sounds(95), 0);
    for (int i = 0; i < 22; ++i) scroll(false);
    EXPECT_EQ(c()->page, 30);
    scroll(false);
    EXPECT_EQ(c()->page, 30);
    EXPECT_FLOAT_EQ(w()->position_x, 0.0f);
}

TEST_F(CalendarTest, TodayFromFourAwayScrollsFourPages) {
    open();
    for (int i = 0; i < 4; ++i) scroll(false);
    ASSERT_EQ(c()->page, 23);
    fakes.log.clear();
    input(0x8);
    EXPECT_EQ(c()->state, kCalendarScrollLeft);
    std::vector<int> pages{c()->page};
    for (int i = 0; i < 300 && c()->state != kCalendarBrowse; ++i) {
        frame();
        if (c()->page != pages.back()) pages.push_back(c()->page);
    }
    EXPECT_EQ(pages, (std::vector<int>{22, 21, 20, 19}));
    EXPECT_EQ(sounds(95), 4);
    EXPECT_EQ(c()->page, 19);
}

TEST_F(CalendarTest, DayCursorMovesWithinTheMonth) {
    open();
    open_panel();
    EXPECT_EQ(c()->selected_cell, 20); // today
    EXPECT_EQ(c()->selected_kind, kCellToday);
    const struct {
        int32_t key;
        int cell;
    } moves[] = {{0x1, 21}, {0x2, 20}, {0x8, 13}, {0x4, 20}, {0x4, 27}, {0x4, 34}, {0x4, 34}, {0x1, 35}, {0x1, 36},
                 {0x1, 36}, {0x8, 29}, {0x8, 22}, {0x8, 15}, {0x8, 8},  {0x8, 8},  {0x2, 7},  {0x2, 6},  {0x2, 6}};
    for (const auto& mv : moves) {
        input(mv.key);
        EXPECT_EQ(c()->selected_cell, mv.cell) << mv.key;
    }
    // B closes the panel back to browsing.
    input(0x4000);
    EXPECT_EQ(sounds(4099), 1);
    for (int i = 0; i < 100 && c()->state != kCalendarBrowse; ++i) frame();
    EXPECT_EQ(c()->state, kCalendarBrowse);
}

TEST_F(CalendarTest, TheCursorBlinksOverSixtyFrames) {
    open();
    open_panel();
    c()->blink_timer = 0.0f;
    const struct {
        int frames;
        int alpha;
    } cases[] = {{1, 8}, {14, 127}, {15, 255}, {15, 127}, {15, 0}};
    for (const auto& k : cases) {
        for (int i = 0; i < k.frames; ++i) frame();
        EXPECT_NEAR(c()->blink_alpha, k.alpha, 1);
    }
}

TEST_F(CalendarTest, AStaleCalendarKeepsTheDiaryLock) {
    // Player 1's calendar was last used two years ago: its marks are reset, its lock stays.
    const uint16_t old_year = 2024;
    std::memcpy(::player_record(1) + 0x23B0, &old_year, 2);
    mask(1, 8)[0] = 0x04;
    ::player_record(1)[kPrDiarySharing] = 1;
    open(1);
    EXPECT_EQ(::player_record(1)[kPrDiarySharing], 1);
    EXPECT_EQ(mask(1, 8)[0], 0);
    open_panel();
    menu.log.clear();
    input(0x8000);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(16,23,0,0)"});
}

TEST_F(CalendarTest, OwnDiaryOpensAtTheMonthAndTheCalendarComesBack) {
    open();
    open_panel();
    menu.log.clear();
    input(0x8000);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(27,0,0,7)"});
    for (int i = 0; i < 100 && w()->state != 3; ++i) frame();
    ASSERT_EQ(w()->state, 3);
    EXPECT_FLOAT_EQ(w()->position_y, 300.0f);
    EXPECT_TRUE(drawn().empty());
    menu.open_requested();
    frame();
    EXPECT_EQ(w()->state, 3);
    menu.window(kSubmenuDiary)->state = 4;
    menu.manager.current_kind = kSubmenuCalendar;
    w()->child_kind = 0;
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(c()->state, kCalendarComeBack);
    for (int i = 0; i < 100 && c()->state != kCalendarDayPanel; ++i) frame();
    EXPECT_FLOAT_EQ(w()->position_y, 0.0f);
}

TEST_F(CalendarTest, AnotherPlayersDiaryBySharingByteOrWarning) {
    ::player_record(1)[kPrDiarySharing] = 0;
    open(1);
    open_panel();
    menu.log.clear();
    input(0x8000);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(27,1,1,7)"});
    mCL_dt(&menu.manager);
    ::player_record(1)[kPrDiarySharing] = 1;
    open(1);
    open_panel();
    menu.log.clear();
    input(0x8000);
    EXPECT_EQ(menu.log.starting("set_request"), std::vector<std::string>{"set_request(16,23,0,0)"});
    EXPECT_EQ(w()->state, 2);
    menu.open_requested();
    frame();
    EXPECT_EQ(w()->state, 2);
    menu.manager.current_kind = kSubmenuCalendar;
    w()->child_kind = 0;
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(c()->state, kCalendarDayPanel);
}

TEST_F(CalendarTest, EventTextOfTheSelectedDay) {
    open();
    open_panel();
    // 12 August holds event 16.
    input(0x2);
    input(0x2);
    input(0x2);
    ASSERT_EQ(c()->selected_cell, 17);
    EXPECT_EQ(c()->day_event_count, 1);
    EXPECT_EQ(c()->day_events[0] & 0x7F, 16);
    EXPECT_EQ(c()->selected_kind, kCellEvent);
    drawn();
    ASSERT_EQ(menu.texts.size(), 1u);
    EXPECT_FLOAT_EQ(menu.texts[0].x, 128.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 161.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].scale, 0.875f);
    EXPECT_EQ(menu.texts[0].r, 75); // event-text colour of kind 3
    // A day without events shows no text.
    input(0x1);
    drawn();
    EXPECT_TRUE(menu.texts.empty());
}

TEST_F(CalendarTest, StickSectors) {
    const struct {
        float strength;
        int angle, dir;
    } cases[] = {{0.1f, 0, 8},      {0.2f, 0, 4},       {1.0f, 0x3000, 2},  {1.0f, 0x2000, 8},  {1.0f, -0x4000, 6},
                 {1.0f, 0x7000, 0}, {1.0f, -0x7001, 0}, {1.0f, -0x7000, 8}, {1.0f, -0x1000, 4}, {1.0f, 0x1000, 8}};
    for (const auto& k : cases)
        EXPECT_EQ(mCL_stick_direction(k.strength, static_cast<int16_t>(k.angle)), k.dir) << k.angle;
}

TEST_F(CalendarTest, PointerArrowsWheelCellsAndClicks) {
    mCL_areas = {};
    mCL_areas.left_arrow = {0.0f, 0.0f, 10.0f, 10.0f};
    mCL_areas.cells_x = 40.0f;
    mCL_areas.cells_y = 60.0f;
    open();
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    const auto click = [&](float x, float y, uint32_t button) {
        fakes.pointer.x = x;
        fakes.pointer.y = y;
        fakes.pointer.pressed = button;
        frame();
        fakes.pointer.pressed = 0;
    };
    // The left arrow (with its 2-unit margin) scrolls a page back.
    click(11.0f, 5.0f, kPointerPrimary);
    EXPECT_EQ(c()->page, 18);
    for (int i = 0; i < 100 && c()->state != kCalendarBrowse; ++i) frame();
    // The wheel scrolls forward.
    fakes.pointer.wheel_steps = 1;
    frame();
    fakes.pointer.wheel_steps = 0;
    EXPECT_EQ(c()->page, 19);
    for (int i = 0; i < 100 && c()->state != kCalendarBrowse; ++i) frame();
    // A click on the cell of 20 August (cell 25: row 3, column 4) opens the panel on it.
    click(40.0f + 4 * 32.0f + 5.0f, 60.0f + 3 * 20.0f + 5.0f, kPointerPrimary);
    EXPECT_EQ(c()->state, kCalendarOpenPanel);
    EXPECT_EQ(c()->selected_cell, 25);
    for (int i = 0; i < 100 && c()->state != kCalendarDayPanel; ++i) frame();
    // An empty cell does nothing; the secondary click is B.
    click(40.0f + 5.0f, 60.0f + 5.0f, kPointerPrimary);
    EXPECT_EQ(c()->state, kCalendarDayPanel);
    EXPECT_EQ(c()->selected_cell, 25);
    click(300.0f, 200.0f, kPointerSecondary);
    EXPECT_EQ(c()->state, kCalendarClosePanel);
    mCL_areas = {};
}

// Each asset list a draw calls, with the primitive colour in force (0xRRGGBBAA).
std::vector<std::pair<std::string, uint32_t>>
calls_with_colour(const std::vector<GfxCommand>& cmds,
                  const std::vector<std::pair<std::string, const GfxCommand*>>& names) {
    std::vector<std::pair<std::string, uint32_t>> out;
    uint32_t prim = 0;
    for (const GfxCommand& c : cmds) {
        if (c.w0 == 0xFA000000u) prim = c.w1;
        if (c.w0 != kGfxCallList) continue;
        for (const auto& [name, list] : names)
            if (reinterpret_cast<const GfxCommand*>(c.ptr) == list) out.push_back({name, prim});
    }
    return out;
}

TEST_F(CalendarTest, ThePageDrawsItsRulingCornersHeadingsYearAndTheSelectedMark) {
    std::vector<std::string> names = {"assets/cal_win_v.bin",
                                      "assets/cal_win_v.bin:ruling",
                                      "assets/cal_win_f1_tex.bin",
                                      "assets/cal_win_f4_tex.bin",
                                      "assets/cal_win_v.bin:corners",
                                      "assets/cal_win_s_tex.bin",
                                      "assets/cal_win_v.bin:sunday",
                                      "assets/cal_win_v.bin:saturday",
                                      "assets/cal_win_m_tex.bin",
                                      "assets/cal_win_f_tex.bin",
                                      "assets/cal_win_v.bin:weekdays",
                                      "assets/cal_win_nen_before.bin",
                                      "assets/cal_win_mark_tex.bin",
                                      "assets/cal_win_cursor_tex.bin",
                                      "assets/cal_win_box2_tex_rgb_ia8.bin",
                                      "assets/cal_hyouji2_v.bin:labels",
                                      "assets/cal_hyouji2_v.bin:labels2"};
    for (int d = 0; d < 10; ++d) names.push_back("assets/cal_win_nen" + std::to_string(d) + "_tex_rgb_i4.bin");
    for (int i = 0; i < 4; ++i) names.push_back("assets/cal_win_nen_before.bin:" + std::to_string(i));
    names.push_back("assets/cal_win_suuji15_tex_rgb_i4.bin");
    register_assets(names);
    std::vector<std::pair<std::string, const GfxCommand*>> lookup;
    for (const std::string& n : names) lookup.push_back({n, menu_asset(n.c_str())});
    mask(0, 8)[1] = 0x40; // first mask, August, day 15 (today)
    open();
    const auto page = calls_with_colour(drawn(), lookup);
    const auto colour_of = [&](const std::string& name) {
        for (const auto& [n, prim] : page)
            if (n == name) return prim;
        return 0u;
    };
    EXPECT_EQ(colour_of("assets/cal_win_v.bin"), 0xFFFFFFFFu);
    EXPECT_EQ(colour_of("assets/cal_win_v.bin:ruling"), 0x503232FFu);
    EXPECT_EQ(colour_of("assets/cal_win_v.bin:corners"), 0x2828CDFFu);
    EXPECT_EQ(colour_of("assets/cal_win_v.bin:sunday"), 0xB96464FFu);
    EXPECT_EQ(colour_of("assets/cal_win_v.bin:saturday"), 0x9B9BFFFFu);
    EXPECT_EQ(colour_of("assets/cal_win_v.bin:weekdays"), 0xCDCD3CFFu);
    for (const char* n : {"assets/cal_win_f1_tex.bin", "assets/cal_win_f4_tex.bin", "assets/cal_win_s_tex.bin",
                          "assets/cal_win_m_tex.bin", "assets/cal_win_f_tex.bin"})
        EXPECT_NE(std::find_if(page.begin(), page.end(), [&](const auto& c) { return c.first == n; }), page.end()) << n;
    // The year 2026 from the ones: 6, 2, 0, 2, each digit at its own place.
    std::vector<std::string> year;
    for (const auto& [n, prim] : page)
        if (n.rfind("assets/cal_win_nen", 0) == 0) year.push_back(n);
    EXPECT_EQ(year, (std::vector<std::string>{"assets/cal_win_nen_before.bin", "assets/cal_win_nen6_tex_rgb_i4.bin",
                                              "assets/cal_win_nen_before.bin:0", "assets/cal_win_nen2_tex_rgb_i4.bin",
                                              "assets/cal_win_nen_before.bin:1", "assets/cal_win_nen0_tex_rgb_i4.bin",
                                              "assets/cal_win_nen_before.bin:2", "assets/cal_win_nen2_tex_rgb_i4.bin",
                                              "assets/cal_win_nen_before.bin:3"}));
    // Today's day number with its mark of the first mask (95, 60, 60) among the cells.
    const auto today = std::find_if(page.begin(), page.end(),
                                    [](const auto& c) { return c.first == "assets/cal_win_suuji15_tex_rgb_i4.bin"; });
    ASSERT_NE(today, page.end());
    EXPECT_EQ(today->second, 0x6E6E7DFFu); // day-number colour of today's kind
    ASSERT_NE(today + 1, page.end());
    EXPECT_EQ(*(today + 1), (std::pair<std::string, uint32_t>{"assets/cal_win_mark_tex.bin", 0x5F3C3CFFu}));
    // Selected in the day panel, today's cell is drawn on top: box, number in the selected
    // colour 4 units higher, its mark, then the cursor; the panel's two label lists.
    open_panel();
    const auto panel = calls_with_colour(drawn(), lookup);
    std::vector<std::string> top;
    bool after_box = false;
    for (const auto& [n, prim] : panel) {
        if (n == "assets/cal_win_box2_tex_rgb_ia8.bin") after_box = true;
        if (after_box && top.size() < 4) top.push_back(n);
    }
    EXPECT_EQ(top,
              (std::vector<std::string>{"assets/cal_win_box2_tex_rgb_ia8.bin", "assets/cal_win_suuji15_tex_rgb_i4.bin",
                                        "assets/cal_win_mark_tex.bin", "assets/cal_win_cursor_tex.bin"}));
    int labels = 0;
    for (const auto& [n, prim] : panel)
        labels += n == "assets/cal_hyouji2_v.bin:labels" || n == "assets/cal_hyouji2_v.bin:labels2";
    EXPECT_EQ(labels, 2);
}

TEST_F(CalendarTest, WithoutARecordThereIsNoWindow) {
    game_arena_cleanup();
    with_arena(1024);
    menu.open(kSubmenuCalendar, 0);
    mCL_ct(&menu.manager);
    EXPECT_EQ(w()->state, 4);
    EXPECT_TRUE(drawn().empty());
    frame();
    EXPECT_TRUE(menu.log.has("open_window(28)"));
}

} // namespace
TEST_F(CalendarTest, TheDataFileGivesThePointerAreas) {
    mCL_areas = {};
    // The left arrow at (0, 0)-(10, 10); the other areas empty; the cells from (40, 60).
    std::string text = "orvelan-game-data 1\ntable mCL_areas\n  0 0 10 10";
    for (int i = 0; i < 8; i++) text += "  0 0 0 0";
    text += "  40 60\nend\n";
    GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    open();
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    fakes.pointer.x = 11.0f; // inside the 2-unit margin
    fakes.pointer.y = 5.0f;
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    fakes.pointer.pressed = 0;
    EXPECT_EQ(c()->page, 18);
    data_file_unload();
    EXPECT_EQ(mCL_areas.left_arrow.x1, 0.0f);
    EXPECT_EQ(mCL_areas.cells_x, 0.0f);
}

} // namespace orv::game_test
