// The map-select state: its start, the scene list's wrap and scrolling with key repeat, the menu,
// the date and clothes editors, and choosing a scene.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_player_check.h"
#include "game/m_turnip.h"
#include "game/map_select.h"
#include "game/padmgr.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>

namespace {

using namespace orv::game_test;

class MapSelect : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        uint8_t* p = ::player_record(0);
        std::memcpy(p, "AB C    ", 8);
        common_data.rt.player_record = p;
        common_data.save.header.scene = 9;
        game_clock().now = rtc_at(2004, 1, 31, 23, 55, 0, 6);
        game_clock().source = 1;
        map_select_pending = -1;
        common_data.rt.map_select_kept[0] = 3;
        common_data.rt.map_select_kept[1] = 1;
        storage_ = std::make_unique<MapSelectState>();
        std::memset(static_cast<void*>(storage_.get()), 0, sizeof(MapSelectState));
        s = storage_.get();
        s->state.graph = graph_context();
        s->state.running = 1;
        map_select_init(&s->state);
    }
    // One step with the buttons held (pressed when new this step).
    void step(uint16_t buttons) {
        PadSample& now = s->state.pads[0].now;
        s->state.pads[0].on.buttons = static_cast<uint16_t>(buttons & ~now.buttons);
        now.buttons = buttons;
        map_select_step(s);
    }
    void tap(uint16_t buttons) {
        step(buttons);
        step(0);
    }
    FakeNeighbours fakes;
    std::unique_ptr<MapSelectState> storage_;
    MapSelectState* s = nullptr;
};

TEST_F(MapSelect, StartsFromTheKeptListPositionWithTheNameForDisplay) {
    EXPECT_EQ(s->menu_row, 10);
    EXPECT_EQ(s->mode, 0);
    EXPECT_EQ(s->list_cursor, 3);
    EXPECT_EQ(s->list_top, 1);
    EXPECT_EQ(s->name[0], 'A' + 112);
    EXPECT_EQ(s->name[2], 0);                    // a space
    EXPECT_EQ(common_data.rt.previous_scene, 0); // none, though scene 9 is current
    EXPECT_EQ(s->state.main, map_select_main);
}

TEST_F(MapSelect, ListWrapsAtFiftyTwoAndKeepsFifteenRowsInView) {
    common_data.rt.map_select_kept[0] = common_data.rt.map_select_kept[1] = 0;
    map_select_init(&s->state);
    tap(kPadUp);
    EXPECT_EQ(s->list_cursor, 51);
    EXPECT_EQ(s->list_top, 37);
    tap(kPadDown);
    EXPECT_EQ(s->list_cursor, 0);
    EXPECT_EQ(s->list_top, 0);
    for (int i = 0; i < 15; i++) tap(kPadDown);
    EXPECT_EQ(s->list_cursor, 15);
    EXPECT_EQ(s->list_top, 1);
    // Held: one move on the press, then one every six steps.
    step(kPadDown);
    EXPECT_EQ(s->list_cursor, 16);
    for (int i = 0; i < 5; i++) step(kPadDown);
    EXPECT_EQ(s->list_cursor, 16);
    step(kPadDown);
    EXPECT_EQ(s->list_cursor, 17);
    step(0);
    // The stick moves it too.
    s->state.pads[0].now.stick_y = 70;
    map_select_step(s);
    EXPECT_EQ(s->list_cursor, 16);
}

TEST_F(MapSelect, DateEditorWrapsTheYearAndClampsTheDay) {
    tap(kPadRight); // menu
    EXPECT_EQ(s->mode, 1);
    for (int i = 0; i < 2; i++) tap(kPadDown); // 10 -> 0 -> 1
    EXPECT_EQ(s->menu_row, 1);
    tap(kPadA);
    ASSERT_EQ(s->mode, 2);
    RtcDateTime& t = game_clock().now;
    struct Case {
        int field;
        uint16_t buttons;
        int year, month, day, hour, minute;
    } cases[] = {
        {1, kPadUp, 2004, 2, 29, 23, 55},       // January 31 -> February: clamped to 29
        {2, kPadUp, 2004, 2, 1, 23, 55},        // the day wraps within the month
        {4, kPadUp | kPadB, 2004, 2, 1, 23, 5}, // minute + 10 wraps
        {3, kPadUp, 2004, 2, 1, 0, 5},          // hour wraps
        {0, kPadDown | kPadB, 2004 - 10, 2, 1, 0, 5},
    };
    for (const Case& c : cases) {
        while (s->date_cursor != c.field) tap(kPadRight);
        if (c.buttons & kPadB) {
            step(kPadB);
            step(c.buttons);
            step(0);
        } else {
            tap(c.buttons);
        }
        EXPECT_EQ(t.year, c.year) << c.field;
        EXPECT_EQ(t.month, c.month) << c.field;
        EXPECT_EQ(t.day, c.day) << c.field;
        EXPECT_EQ(t.hour, c.hour) << c.field;
        EXPECT_EQ(t.min, c.minute) << c.field;
    }
    EXPECT_EQ(t.weekday, 2); // 1 February 1994 was a Tuesday
    // The year wraps outside 1901-2999.
    while (s->date_cursor != 0) tap(kPadRight);
    t.year = 2999;
    tap(kPadUp);
    EXPECT_EQ(t.year, 1901);
    tap(kPadDown);
    EXPECT_EQ(t.year, 2999);
    tap(kPadA);
    EXPECT_EQ(s->mode, 1);
}

TEST_F(MapSelect, ClothesWrapWithinTheirRange) {
    uint8_t* p = ::player_record(0);
    auto clothes = [&] {
        uint16_t v;
        std::memcpy(&v, p + 0x108A, 2);
        return v;
    };
    const uint16_t start = 9471;
    std::memcpy(p + 0x108A, &start, 2);
    tap(kPadRight);
    while (s->menu_row != 8) tap(kPadDown);
    tap(kPadA);
    ASSERT_EQ(s->mode, 3);
    tap(kPadUp);
    EXPECT_EQ(clothes(), 9217);
    tap(kPadDown);
    EXPECT_EQ(clothes(), 9471);
    step(kPadB);
    step(kPadB | kPadUp);
    step(0);
    EXPECT_EQ(clothes(), 9217 + 9);
}

TEST_F(MapSelect, MenuActionsCycleWeatherSexAndFace) {
    tap(kPadRight);
    while (s->menu_row != 3) tap(kPadDown);
    for (int i = 0; i < 5; i++) tap(kPadA);
    EXPECT_EQ(common_data.rt.weather_kind, 0); // 0 -> 1 ... 4 -> 0
    EXPECT_EQ(common_data.rt.weather_level, 3);
    tap(kPadDown);
    tap(kPadA);
    EXPECT_EQ(::player_record(0)[kPrSex], 1);
    tap(kPadDown);
    ::player_record(0)[kPrFace] = 7;
    tap(kPadA);
    EXPECT_EQ(::player_record(0)[kPrFace], 0);
    tap(kPadUp);
    tap(kPadUp);
    EXPECT_EQ(s->menu_row, 3);
    tap(kPadLeft);
    EXPECT_EQ(s->mode, 0);
}

// The tan row sets the current player's tan: dated today, one level more (a level that would reach
// 8 goes back to 0), two grace days; the player's daily grace step then counts from that day.
TEST_F(MapSelect, TheTanRowSetsThePlayersSunLevelThatThePlayerCountsOn) {
    uint8_t* p = ::player_record(0);
    tap(kPadRight);
    while (s->menu_row != 9) tap(kPadDown);
    tap(kPadA);
    EXPECT_EQ(static_cast<int8_t>(p[kPrSunLevel]), 1);
    EXPECT_EQ(static_cast<int8_t>(p[kPrSunGraceDays]), 2);
    PackedDate date;
    std::memcpy(&date, p + kPrSunDate, sizeof date);
    EXPECT_EQ(date.year, 2004);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 31);
    // The row shows the level and the date.
    RecordingPrinter printer;
    map_select_print(s, printer.get());
    EXPECT_NE(std::find_if(printer.lines.begin(), printer.lines.end(),
                           [](const std::string& l) { return l.ends_with(":1 1/31"); }),
              printer.lines.end());
    // A day later the grace step moves the date on by one day and spends one grace day.
    game_clock().now = rtc_at(2004, 2, 1, 12, 0, 0, 0);
    m_player_sun_grace();
    std::memcpy(&date, p + kPrSunDate, sizeof date);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(static_cast<int8_t>(p[kPrSunGraceDays]), 1);
    // From level 7 the row goes back to 0.
    p[kPrSunLevel] = 7;
    tap(kPadA);
    EXPECT_EQ(static_cast<int8_t>(p[kPrSunLevel]), 0);
    EXPECT_EQ(static_cast<int8_t>(p[kPrSunGraceDays]), 2);
}

TEST_F(MapSelect, FramePrintsTheTitleListMenuHeaderAndMenuRows) {
    static const char* const labels[kMapSelectScenes] = {"0:A", "1:B", "2:C", "3:D"};
    map_select_texts = MapSelectTexts{labels, nullptr, nullptr, nullptr, nullptr, nullptr, "SETTINGS"};
    RecordingPrinter printer;
    map_select_print(s, printer.get());
    const auto has = [&](const std::string& line) {
        return std::find(printer.lines.begin(), printer.lines.end(), line) != printer.lines.end();
    };
    EXPECT_TRUE(has("12,2,ff9b96ff:BRAKON MAP SELECT"));
    EXPECT_TRUE(has("26,4,ffffffff:SETTINGS"));
    // Fifteen rows from the kept top 1; the cursor row 3 in red, a row without label as "**Null**".
    EXPECT_TRUE(has("5,4,c8c837ff:1:B"));
    EXPECT_TRUE(has("5,6,ff1414ff:3:D"));
    EXPECT_TRUE(has("5,7,c8c837ff:**Null**"));
    EXPECT_TRUE(has("5,18,c8c837ff:**Null**"));
    EXPECT_FALSE(has("5,19,c8c837ff:**Null**"));
    // Menu rows below the header; row 10 is current, lighter outside the menu mode.
    EXPECT_TRUE(has("26,5,ffffffff:RTC  Z:USE"));
    EXPECT_EQ(std::count_if(printer.lines.begin(), printer.lines.end(),
                            [](const std::string& l) { return l.rfind("26,15,b4b4ffff:", 0) == 0; }),
              1);
    // Without a header text nothing is printed at its place.
    map_select_texts.menu_header = nullptr;
    RecordingPrinter bare;
    map_select_print(s, bare.get());
    EXPECT_FALSE(std::any_of(bare.lines.begin(), bare.lines.end(),
                             [](const std::string& l) { return l.rfind("26,4,", 0) == 0; }));
    map_select_texts = {};
}

TEST_F(MapSelect, ChoosingASceneStartsPlay) {
    tap(kPadDown); // row 4
    step(kPadA);
    EXPECT_EQ(common_data.save.header.scene, 4u);
    EXPECT_EQ(s->state.running, 0);
    EXPECT_EQ(s->state.next_init, play_init);
    EXPECT_EQ(s->state.next_size, kPlayStateSize);
    EXPECT_EQ(common_data.rt.map_select_kept[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(::player_record(0)), 8), "AB C    ");
    // A row chosen by another state runs at once.
    s->state.running = 1;
    map_select_pending = 30;
    step(0);
    EXPECT_EQ(common_data.save.header.scene, 30u);
    EXPECT_EQ(map_select_pending, -1);
}

// Choosing a scene starts a new turnip week, even in the middle of the stored one: a new base
// price, the week set to this week's Sunday.
TEST_F(MapSelect, ChoosingASceneDrawsANewTurnipWeek) {
    TurnipRecord& t = turnip_record();
    std::memset(&t, 0, sizeof t);
    set_game_now(rtc_at(2004, 1, 31, 23, 55, 0, 6));
    t.week = rtc_at(2004, 1, 25, 0, 0, 0, 0); // this week's Sunday
    ScriptedRandom random;
    random.queue({0.5f}); // base price ((0.5 - 0.5) x 0.6 + 1) x 100
    step(kPadA);
    EXPECT_EQ(t.price[0], 100);
    EXPECT_EQ(t.week.day, 25);
    EXPECT_EQ(t.week.month, 1);
}

} // namespace

namespace {

TEST(MapSelectState, RunsFramesThroughThePadsUntilASceneIsChosen) {
    orv::game_test::reset_game_core();
    common_block_clear();
    orv::game_test::FakeNeighbours fakes;
    fakes.walk_submitted = false;
    static const char* const labels[kMapSelectScenes] = {"0:FIELD", "1:TEST"};
    map_select_texts = MapSelectTexts{labels, nullptr, nullptr, nullptr, nullptr, nullptr};
    auto storage = std::make_unique<MapSelectState>();
    std::memset(static_cast<void*>(storage.get()), 0, sizeof(MapSelectState));
    orv::game_test::StateRunner runner;
    runner.start(&storage->state, map_select_init);
    EXPECT_TRUE(runner.frame());
    EXPECT_TRUE(runner.frame());
    // The console's D-pad down (0x0004) and START (0x1000), one engine pad read per frame.
    fakes.script_pads({{{0, 0x0004}}, {{0, 0}}, {{0, 0x1000}}});
    int frames = 0;
    for (bool running = true; running && frames < 10; frames++) {
        padmgr_poll();
        padmgr_convert_to_game(storage->state.pads, 0);
        running = runner.frame();
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(common_data.save.header.scene, 1u);
    EXPECT_EQ(storage->state.next_init, play_init);
    runner.stop();
    map_select_texts = {};
}

// Entered through the state machine: play will start with no previous scene, and the list
// position lives in the common block, so it survives a visit but not the block's clearing at the
// title's start.
TEST(MapSelectState, EntersWithNoPreviousSceneAndKeepsTheListInTheCommonBlock) {
    orv::game_test::reset_game_core();
    common_block_clear();
    orv::game_test::FakeNeighbours fakes;
    fakes.walk_submitted = false;
    common_data.save.header.scene = 9;
    common_data.rt.previous_scene = 5;
    auto storage = std::make_unique<MapSelectState>();
    const auto enter = [&](orv::game_test::StateRunner& runner) {
        std::memset(static_cast<void*>(storage.get()), 0, sizeof(MapSelectState));
        runner.start(&storage->state, map_select_init);
    };
    orv::game_test::StateRunner runner;
    enter(runner);
    EXPECT_EQ(common_data.rt.previous_scene, 0);
    EXPECT_EQ(storage->list_cursor, 0);
    // D-pad down twice, then START chooses row 2.
    fakes.script_pads({{{0, 0x0004}}, {{0, 0}}, {{0, 0x0004}}, {{0, 0}}, {{0, 0x1000}}});
    int frames = 0;
    for (bool running = true; running && frames < 10; frames++) {
        padmgr_poll();
        padmgr_convert_to_game(storage->state.pads, 0);
        running = runner.frame();
    }
    ASSERT_EQ(common_data.save.header.scene, 2u);
    runner.stop();
    enter(runner);
    EXPECT_EQ(storage->list_cursor, 2);
    runner.stop();
    common_block_clear();
    enter(runner);
    EXPECT_EQ(storage->list_cursor, 0);
    EXPECT_EQ(storage->list_top, 0);
    runner.stop();
}

TEST_F(MapSelect, TheDataFileGivesTheLabelsAndTheMenuHeader) {
    using orv::game_test::game_data_record;
    std::string text = "orvelan-game-data 1\n" + game_data_record("label_a", "0:A") +
                       game_data_record("label_b", "1:B") + game_data_record("header", "SETTINGS") +
                       game_data_record("sunny", "SUN") + "table map_select_texts\n  @label_a @label_b";
    for (int i = 2; i < kMapSelectScenes; i++) text += " -";
    // No step line or weather label; four of the five weather names: a list with a gap is not taken.
    text += "  - -  @sunny @sunny @sunny @sunny -  -";
    for (int i = 0; i < 12; i++) text += " -";
    text += "  @header\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    EXPECT_EQ(map_select_texts.weather_names, nullptr);
    EXPECT_EQ(map_select_texts.waiting, nullptr);
    RecordingPrinter printer;
    map_select_print(s, printer.get());
    const auto has = [&](const std::string& line) {
        return std::find(printer.lines.begin(), printer.lines.end(), line) != printer.lines.end();
    };
    EXPECT_TRUE(has("26,4,ffffffff:SETTINGS"));
    EXPECT_TRUE(has("5,4,c8c837ff:1:B")); // the kept top row 1
    EXPECT_TRUE(has("5,5,c8c837ff:**Null**"));
    data_file_unload();
    EXPECT_EQ(map_select_texts.scene_labels, nullptr);
    EXPECT_EQ(map_select_texts.menu_header, nullptr);
}

} // namespace
