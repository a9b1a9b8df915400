// The map-select debug state.
#include "game/map_select.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_player_check.h"
#include "game/m_turnip.h"
#include "game/m_house.h"
#include "game/m_clock.h"
#include "game/m_field_near.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/m_weather.h"
#include "game/padmgr.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

#include <cstdio>
#include <cstring>
#include <string>

MapSelectTexts map_select_texts;
MapSelectExtras map_select_extras;
// A value of zero or more makes the next map_select_step start that row without reading the pad;
// the step then sets it back to -1, so one request starts one scene.
int32_t map_select_pending = -1;

namespace {

// The texts as the data file gives them, the lists in place; installed into map_select_texts.
struct MapSelectFileTexts {
    // Nothing but pointers may stand in this struct, in the order of the type string in
    // map_select_data_tables: the check there walks the record as one flat array of 73 pointers
    // (52 + 1 + 1 + 5 + 1 + 12 + 1).
    const char* scene_labels[kMapSelectScenes];
    const char* step_line;
    const char* weather_label;
    const char* weather_names[5];
    const char* event_label;
    const char* waiting[12];
    const char* menu_header;
};
MapSelectFileTexts g_map_select_file_texts{};

// Enough for the scene labels and the waiting messages, because their readers test each entry for
// null before printing it.
template <size_t N>
bool map_select_any_given(const char* const (&texts)[N]) {
    for (const char* t : texts)
        if (t != nullptr) return true;
    return false;
}
template <size_t N>
bool map_select_all_given(const char* const (&texts)[N]) {
    for (const char* t : texts)
        if (t == nullptr) return false;
    return true;
}

// Keeps a copy of what it last installed, so that texts put into map_select_texts by other code
// can be told from its own. The installed lists are not copied: they point into
// g_map_select_file_texts, which has to keep its contents while they are in use.
void map_select_file_texts_loaded() {
    const MapSelectFileTexts& f = g_map_select_file_texts;
    static MapSelectTexts installed{};
    if (!game_data_empty(f)) {
        // The weather row prints any of the five names, so a list with a gap is not taken.
        installed = {map_select_any_given(f.scene_labels) ? f.scene_labels : nullptr,
                     f.step_line,
                     f.weather_label,
                     map_select_all_given(f.weather_names) ? f.weather_names : nullptr,
                     f.event_label,
                     map_select_any_given(f.waiting) ? f.waiting : nullptr,
                     f.menu_header};
        map_select_texts = installed;
    } else if (std::memcmp(&map_select_texts, &installed, sizeof installed) == 0) {
        // Reached only when the current texts are still the ones installed here, so texts set
        // elsewhere survive an empty record. The byte comparison works because the struct is seven
        // pointers with no padding between them.
        map_select_texts = installed = {};
    }
}

} // namespace

void map_select_data_tables(void) {
    data_type<MapSelectFileTexts>("MapSelectTexts", "ref:u8[52] ref:u8 ref:u8 ref:u8[5] ref:u8 ref:u8[12] ref:u8");
    // Every text is printed up to its end.
    data_type_check("MapSelectTexts", [](const void* record, std::string& reason) {
        const auto* texts = static_cast<const char* const*>(record);
        for (size_t i = 0; i < sizeof(MapSelectFileTexts) / sizeof(const char*); i++)
            if (!data_file_text_ends(texts[i])) {
                reason = "text " + std::to_string(i) + " does not end";
                return false;
            }
        return true;
    });
    data_table("map_select_texts", "MapSelectTexts", g_map_select_file_texts, map_select_file_texts_loaded);
}

namespace {

constexpr uint16_t kCursorSound = 1;
constexpr int32_t kRepeatSteps = 6;
constexpr int32_t kStickStep = 64;

const char* const kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

uint16_t held(const MapSelectState* s) { return s->state.pads[0].now.buttons; }
uint16_t pressed(const MapSelectState* s) { return s->state.pads[0].on.buttons; }

// The date editor changes the hour and minute but not day_seconds, so this has to run before a
// scene is started. For 13:30:15 it gives 46800 + 1800 + 15 = 48615.
void recompute_day_seconds(void) {
    GameClock& c = game_clock();
    c.day_seconds = c.now.hour * 3600 + c.now.min * 60 + c.now.sec;
}

// +1 / -1 on a press, again every six steps while held; 0 otherwise.
int32_t repeat_direction(MapSelectState* s, uint16_t up, uint16_t down) {
    const uint16_t on = pressed(s), now = held(s);
    int32_t d = (on & up) ? 1 : ((on & down) ? -1 : 0);
    if (d != 0) {
        // A fresh press restarts the count, so the first repeat comes on the sixth held step after
        // it. Up wins when both directions are down, here and in the repeat below.
        s->repeat_count = 0;
        return d;
    }
    if (now & (up | down)) {
        if (++s->repeat_count >= kRepeatSteps) {
            s->repeat_count = 0;
            return (now & up) ? 1 : -1;
        }
    } else {
        s->repeat_count = 0;
    }
    return 0;
}

// The remainder of a negative number is negative or zero in C++, hence the second addition and
// remainder: wrap(-1, 52) goes -1, 51, 51. The size n must be above zero.
int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

// Adds 112 modulo 256 and turns a space into 0; name_from_display undoes it. A byte of 65 is shown
// as 177, and 200 wraps to 56, from which subtracting 112 gives 200 again.
void name_to_display(uint8_t* out, const uint8_t* name) {
    for (int i = 0; i < 8; i++) out[i] = name[i] == ' ' ? 0 : static_cast<uint8_t>(name[i] + 112);
}
void name_from_display(uint8_t* out, const uint8_t* shown) {
    for (int i = 0; i < 8; i++) out[i] = shown[i] == 0 ? ' ' : static_cast<uint8_t>(shown[i] - 112);
}

// Starts the scene under the cursor, from the list or from the menu. The row's procedure runs
// first, but the select state is still read after it, so the procedure must leave that state's
// memory in place.
void choose(MapSelectState* s) {
    recompute_day_seconds();
    const MapSelectRow row = map_select_row(s->list_cursor);
    row.proc(s, row.argument);
    // map_select_init reads these two back, so the list reopens at the same row and scroll
    // position.
    common_data.rt.map_select_kept[0] = s->list_cursor;
    common_data.rt.map_select_kept[1] = s->list_top;
    if (game_clock().now.min == 0) game_clock().source = 0;
    if (uint8_t* player = player_current()) name_from_display(player, s->name);
}

// Wraps the cursor round the list, then moves the window just far enough to show it. From cursor
// 14 with top 0, one step down gives cursor 15 and top 1; one step up from row 0 gives cursor 51
// and top 37, which fills the window with the last fifteen rows.
void move_list(MapSelectState* s, int32_t by) {
    s->list_cursor = wrap(s->list_cursor + by, kMapSelectScenes);
    if (s->list_cursor < s->list_top) s->list_top = s->list_cursor;
    if (s->list_cursor >= s->list_top + kMapSelectVisibleRows) s->list_top = s->list_cursor - kMapSelectVisibleRows + 1;
    sound_system_se_start(kCursorSound);
}

void list_mode(MapSelectState* s) {
    if (pressed(s) & (kPadStart | kPadA)) {
        choose(s);
        return;
    }
    if (pressed(s) & kPadRight) {
        s->mode = 1;
        return;
    }
    // repeat_direction gives +1 for up, while row numbers grow down the screen, so the sign is
    // turned round.
    int32_t by = -repeat_direction(s, kPadUp, kPadDown);
    s->stick_accumulator += s->state.pads[0].now.stick_y;
    // The stick adds its deflection on every step and moves one row each time the sum reaches 64
    // either way, so a harder push scrolls faster. A steady 20 gives 20, 40, 60, 80 and moves on
    // the fourth step, after which the sum starts from zero. A stick move replaces the direction
    // taken from the buttons.
    if (s->stick_accumulator >= kStickStep)
        by = -1, s->stick_accumulator = 0;
    else if (s->stick_accumulator <= -kStickStep)
        by = 1, s->stick_accumulator = 0;
    if (by != 0) move_list(s, by);
}

// Acts on the selected row; rows 0, 2 and 10 have no action and fall to the default. The rows that
// change the player do nothing without a current player, while the weather and the two extras
// change regardless.
void menu_action(MapSelectState* s) {
    uint8_t* player = player_current();
    switch (s->menu_row) {
    case 1: s->mode = 2; break;
    case 3:
        common_data.rt.weather_kind = static_cast<int16_t>(wrap(common_data.rt.weather_kind + 1, 5));
        common_data.rt.weather_level = 3;
        break;
    case 4:
        if (player != nullptr) player[kPrSex] ^= 1;
        break;
    case 5:
        if (player != nullptr) player[kPrFace] = static_cast<uint8_t>(wrap(player[kPrFace] + 1, 8));
        break;
    case 6: map_select_extras.insect_bite ^= 1; break;
    case 7: map_select_extras.data_kind ^= 1; break;
    case 8: s->mode = 3; break;
    case 9: {
        // The player's tan: dated today, one level more, with its two grace days.
        if (player == nullptr) break;
        PackedDate today;
        // The date comes from the game clock, so a date set in the date editor is the one stamped
        // here.
        date_from_datetime(&today, &game_clock().now);
        std::memcpy(player + kPrSunDate, &today, sizeof today);
        // The stored byte is signed. Level 7 becomes 8 and starts again at 0, while a negative
        // level counts up towards 0: a byte of 255 reads as -1 and becomes 0.
        const int32_t level = static_cast<int8_t>(player[kPrSunLevel]) + 1;
        player[kPrSunLevel] = static_cast<uint8_t>(level >= 8 && level <= 126 ? 0 : level);
        player[kPrSunGraceDays] = 2;
        break;
    }
    default: break;
    }
}

// Start chooses the scene under the list cursor even while the menu has the focus. The moves and
// the A button are tested one after another, so pressing down and A in the same step acts on the
// row just moved to.
void menu_mode(MapSelectState* s) {
    const uint16_t on = pressed(s);
    if (on & kPadStart) {
        choose(s);
        return;
    }
    if (on & kPadLeft) {
        s->mode = 0;
        return;
    }
    if (on & kPadDown) s->menu_row = wrap(s->menu_row + 1, kMapSelectMenuRows);
    if (on & kPadUp) s->menu_row = wrap(s->menu_row - 1, kMapSelectMenuRows);
    if (on & kPadA) menu_action(s);
}

// Edits one field of the running game clock in place, so each change takes effect at once and
// leaving the editor has nothing to confirm or undo.
void date_mode(MapSelectState* s) {
    const uint16_t on = pressed(s);
    if (on & (kPadA | kPadStart)) {
        s->mode = 1;
        return;
    }
    if (on & kPadRight) s->date_cursor = wrap(s->date_cursor + 1, 5);
    if (on & kPadLeft) s->date_cursor = wrap(s->date_cursor - 1, 5);
    int32_t by = repeat_direction(s, kPadUp, kPadDown);
    if (by == 0) return;
    if (held(s) & kPadB) by *= 10;
    RtcDateTime& t = game_clock().now;
    switch (s->date_cursor) {
    case 0: {
        int32_t year = t.year + by;
        // Keeps the year within 1901 to 2999, a span of 1099 years: 3000 becomes 1901, 1900
        // becomes 2999, and a step of ten from 2995 gives 3005 and then 1906.
        if (year > 2999) year -= 1099;
        if (year <= 1900) year += 1099;
        t.year = static_cast<uint16_t>(year);
        break;
    }
    // Month and day count from 1, so they are shifted to count from 0 for the wrap and back again:
    // month 12 plus one wraps to 0 and becomes 1.
    case 1: t.month = static_cast<uint8_t>(wrap(t.month - 1 + by, 12) + 1); break;
    case 2: t.day = static_cast<uint8_t>(wrap(t.day - 1 + by, rtc_days_in_month(t.year, t.month)) + 1); break;
    case 3: t.hour = static_cast<uint8_t>(wrap(t.hour + by, 24)); break;
    default: t.min = static_cast<uint8_t>(wrap(t.min + by, 60)); break;
    }
    // A new month or year can be shorter than the current day, as when 31 January moves to
    // February. The day is cut to the month's length before the weekday is worked out from it.
    const int32_t length = rtc_days_in_month(t.year, t.month);
    if (t.day > length) t.day = static_cast<uint8_t>(length);
    t.weekday = static_cast<uint8_t>(rtc_weekday(t.year, t.month, t.day));
    // With source 1 the edit stays in the game clock and is not passed to rtc_set_now.
    if (game_clock().source != 1) rtc_set_now(&t);
}

void clothes_mode(MapSelectState* s) {
    const uint16_t on = pressed(s);
    if (on & (kPadA | kPadStart)) {
        s->mode = 1;
        return;
    }
    int32_t by = repeat_direction(s, kPadUp, kPadDown);
    uint8_t* player = player_current();
    if (by == 0 || player == nullptr) return;
    if (held(s) & kPadB) by *= 10;
    uint16_t item;
    // The item number is two bytes inside a byte record, copied out and back so that neither
    // alignment nor the record's type matters. menu_text reads the same offset.
    std::memcpy(&item, player + 0x108A, 2);
    const int32_t span = kMapSelectClothesLast - kMapSelectClothesFirst + 1;
    // The wrap is taken relative to the first clothes item, with a span of 255: one step up from
    // 9471 gives 9217. An item outside the range also lands inside it, since 0 with one step up
    // gives 9217 + 219 = 9436.
    item = static_cast<uint16_t>(kMapSelectClothesFirst + wrap(item - kMapSelectClothesFirst + by, span));
    std::memcpy(player + 0x108A, &item, 2);
}

void print_at(gfxprint* p, int32_t column, int32_t row, uint8_t r, uint8_t g, uint8_t b, const char* text) {
    gfxprint_set_rgba(p, r, g, b, 255);
    gfxprint_move_to_cell(p, column, row);
    gfxprint_format(p, "%s", text);
}

void menu_text(const MapSelectState* s, int32_t row, char* out, size_t n) {
    const MapSelectTexts& t = map_select_texts;
    const uint8_t* player = player_current();
    const RtcDateTime& now = game_clock().now;
    // Rows whose text is absent write nothing below, so the buffer must already hold an empty
    // string for the caller to print.
    out[0] = 0;
    switch (row) {
    case 0: std::snprintf(out, n, "RTC  Z:USE"); break;
    case 1:
        // The editor's form leaves out the weekday, which keeps the fields at the columns that the
        // date cursor in map_select_print is placed by.
        if (s->mode == 2) {
            std::snprintf(out, n, "%04d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.min);
        } else {
            std::snprintf(out, n, "%04d/%02d/%02d<%s>%02d:%02d", now.year, now.month, now.day,
                          now.weekday < 7 ? kWeekdays[now.weekday] : "---", now.hour, now.min);
        }
        break;
    case 2:
        if (t.step_line != nullptr) std::snprintf(out, n, "%s", t.step_line);
        break;
    case 3:
        if (t.weather_label != nullptr && t.weather_names != nullptr)
            std::snprintf(out, n, "%s%s", t.weather_label, t.weather_names[wrap(common_data.rt.weather_kind, 5)]);
        break;
    case 4: std::snprintf(out, n, "ｾｲﾍﾞﾂ :%s", player != nullptr && player[kPrSex] ? "1" : "0"); break;
    case 5: std::snprintf(out, n, "ｶｵ    :%d", player != nullptr ? player[kPrFace] : 0); break;
    case 6: std::snprintf(out, n, "%s", map_select_extras.insect_bite ? "ﾑｼｻｻﾚ :ｲﾀｿｳ" : "ﾑｼｻｻﾚ :ｲﾀｸﾅｲ"); break;
    case 7: std::snprintf(out, n, "%s", map_select_extras.data_kind ? "ﾃﾞｰﾀ  :ﾓﾉﾎﾝ" : "ﾃﾞｰﾀ  :ｶｹﾞﾑｼｬ"); break;
    case 8: {
        uint16_t item = 0;
        if (player != nullptr) std::memcpy(&item, player + 0x108A, 2);
        // Shows the item's place in the clothes range, counted from 1: 9217 prints 001, 9471
        // prints 255, and an item below the range or a missing player prints 000.
        std::snprintf(out, n, "ﾌｸ    :%03d", item >= kMapSelectClothesFirst ? item - kMapSelectClothesFirst + 1 : 0);
        break;
    }
    case 9: {
        PackedDate date{};
        if (player != nullptr) std::memcpy(&date, player + kPrSunDate, sizeof date);
        std::snprintf(out, n, "ﾋﾔｹ   :%d %d/%d", player != nullptr ? static_cast<int8_t>(player[kPrSunLevel]) : 0,
                      date.month, date.day);
        break;
    }
    default:
        if (t.event_label != nullptr) std::snprintf(out, n, "%s", t.event_label);
        break;
    }
}

} // namespace

// Every row shares one procedure and differs in its argument, the row number itself, which is used
// as the scene number. Once labels are installed the row has to be within 0 to 51, as it indexes
// them directly.
MapSelectRow map_select_row(int32_t row) {
    const char* label = map_select_texts.scene_labels != nullptr ? map_select_texts.scene_labels[row] : nullptr;
    return {label, map_select_goto_scene, row};
}

// Stores the scene in the save header and ends this state with play_init as the one to follow.
void map_select_goto_scene(MapSelectState* select, int32_t scene) {
    common_data.save.header.scene = static_cast<uint32_t>(scene);
    game_end_state(&select->state, play_init, kPlayStateSize);
    house_select_current();
    turnip_new_week();
}

void map_select_step(MapSelectState* s) {
    // A pending row goes ahead of all pad input and bypasses choose, so the kept list position and
    // the player's name are left as they were.
    if (map_select_pending >= 0) {
        recompute_day_seconds();
        const MapSelectRow row = map_select_row(map_select_pending);
        row.proc(s, row.argument);
        map_select_pending = -1;
        return;
    }
    switch (s->mode) {
    case 0: list_mode(s); break;
    case 1: menu_mode(s); break;
    case 2: date_mode(s); break;
    default: clothes_mode(s); break;
    }
}

void map_select_print(MapSelectState* s, gfxprint* printer) {
    if (s->state.running) {
        print_at(printer, 12, 2, 255, 155, 150, "BRAKON MAP SELECT");
        if (map_select_texts.menu_header != nullptr)
            print_at(printer, 26, 4, 255, 255, 255, map_select_texts.menu_header);
        for (int32_t i = 0; i < kMapSelectVisibleRows; i++) {
            const int32_t row = s->list_top + i;
            const MapSelectRow r = map_select_row(row);
            const bool at = row == s->list_cursor;
            // The cursor row is strong red while the list or an editor is active and paler (120
            // instead of 20) while the menu has the focus; other rows are yellowish.
            const uint8_t g = at ? (s->mode == 1 ? 120 : 20) : 200;
            print_at(printer, 5, 4 + i, at ? 255 : 200, g, at ? g : 55, r.label != nullptr ? r.label : "**Null**");
        }
        for (int32_t m = 0; m < kMapSelectMenuRows; m++) {
            char text[64];
            menu_text(s, m, text, sizeof text);
            const bool at = m == s->menu_row;
            if (at && s->mode == 1)
                print_at(printer, 26, 5 + m, 120, 120, 255, text);
            else if (at)
                print_at(printer, 26, 5 + m, 180, 180, 255, text);
            else
                print_at(printer, 26, 5 + m, 255, 255, 255, text);
        }
        if (s->mode == 2) {
            // Columns of the first digit of each field in the editor's date text, which starts at
            // column 26: the month is 5 characters in (31), the day 8 (34), the hour 11 (37) and
            // the minute 14 (40). They must follow any change to that format.
            static constexpr int32_t kFieldColumns[5] = {26, 31, 34, 37, 40};
            gfxprint_set_rgba(printer, 255, 180, 180, 255);
            gfxprint_move_to_cell(printer, kFieldColumns[s->date_cursor], 5 + 1);
            gfxprint_format(printer, "_");
        }
    } else if (map_select_texts.waiting != nullptr) {
        // A message is picked anew on each call, and a gap in the list shows nothing for that
        // call. The index stays within 0 to 11 as long as the random value is below 1.
        const char* text = map_select_texts.waiting[static_cast<int32_t>(random_float01() * 12.0f)];
        if (text != nullptr) print_at(printer, 10, 15, 255, 255, 255, text);
    }
}

void map_select_draw(MapSelectState* s) {
    GraphContext* graph = s->state.graph;
    gfx_list_append(graph_list(graph, kListPreShadow), gfx_segment(0, nullptr, 0, GfxShows::data));
    gfx_list_append(graph_list(graph, kListOpaque), gfx_segment(0, nullptr, 0, GfxShows::data));
    gfx_frame_setup(graph, 0, 0, 0);
    const ViewRect screen{0, 240, 0, 320};
    view_set_viewport(&s->view, &screen);
    view_apply(&s->view, 15);
    TwoEndArena* list = graph_list(graph, kListFont);
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, gfx_list_cursor(list));
    map_select_print(s, &printer);
    // The printer writes straight into the font list's memory from its cursor, so the head has to
    // be moved past the finished commands; otherwise the next append would overwrite them.
    list->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
}

// The step runs before the drawing, so a press shows in the same frame. The cast relies on
// GameState being the first member of MapSelectState.
void map_select_main(GameState* state) {
    auto* s = reinterpret_cast<MapSelectState*>(state);
    map_select_step(s);
    map_select_draw(s);
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

void map_select_cleanup(GameState*) {}

void map_select_init(GameState* state) {
    auto* s = reinterpret_cast<MapSelectState*>(state);
    s->menu_row = 10;
    state->main = map_select_main;
    state->cleanup = map_select_cleanup;
    s->mode = 0;
    s->repeat_step = s->repeat_count = 0;
    s->date_cursor = 0;
    s->stick_accumulator = 0;
    view_ct(&s->view, state->graph);
    s->view.flags = 10;
    if (const uint8_t* player = player_current())
        name_to_display(s->name, player);
    else
        std::memset(s->name, 0, sizeof s->name);
    // The kept values are wrapped into 0 to 51 before use, so whatever number was stored gives a
    // row that exists.
    s->list_cursor = wrap(common_data.rt.map_select_kept[0], kMapSelectScenes);
    s->list_top = wrap(common_data.rt.map_select_kept[1], kMapSelectScenes);
    game_set_frame_divisor(1);
    common_data.rt.previous_scene = static_cast<int32_t>(common_data.save.header.scene);
    npc_event_slots_clear();
    npc_special_slots_clear();
    field_set_place_state(0);
    // Play starts from the chosen scene with no scene left behind.
    common_data.rt.previous_scene = 0;
}
