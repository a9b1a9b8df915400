/*
 * Builds and runs a three-year month calendar in a menu window. mCL_ct allocates the mCL_window
 * record, and mCL_init rolls the player's marks to today and fills 36 month pages with days, marks
 * and events. After that mCL_move steps the window's state and, while that is 1, the record's own
 * state: browsing, scrolling, swapping the page frame for the day panel, or making room for the
 * diary. mCL_draw reads the same record and window position without changing them. Cells are
 * numbered by weekday column and week row throughout, so building, pointing and drawing must agree
 * on that layout.
 */
#include "game/m_calendar_window.h"
#include "assets/data_tables.h"

#include "game/native_fields.h"

#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_diary.h"
#include "game/m_diary_question.h"
#include "game/m_event_talk.h"
#include "game/m_lib.h"
#include "game/m_lunar.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Byte offset of the town's July day within common_data.save.
constexpr uint32_t kJulyDay = 0x2418A;
// Four bytes before the calendar at kPrCalendar (0x234C), so a month counted from 1 indexes it
// directly: month 1 reads 0x2348 + 4 = 0x234C, played[0], and month 1 + 12 reads 0x237C,
// marked[0].
constexpr uint32_t kPrDayMasks = 0x2348;
// The special field of the same calendar: 0x234C plus the 96 bytes of the two day mask arrays.
constexpr uint32_t kPrSpecialMask = 0x23AC;

// An event on the same date every year. The kind later shares a byte with the done flag in bit 7,
// so it must stay below 128.
struct FixedEvent {
    uint8_t month, day, kind;
};
constexpr FixedEvent kFixedEvents[] = {{1, 1, 0},    {2, 2, 13},  {4, 1, 3},    {4, 5, 7},   {4, 6, 7},  {4, 7, 7},
                                       {4, 22, 9},   {5, 1, 10},  {7, 4, 15},   {8, 12, 16}, {8, 21, 1}, {10, 31, 21},
                                       {11, 11, 19}, {12, 1, 23}, {12, 23, 25}, {12, 31, 26}};
// An event placed by weekday: the n-th occurrence of column (0 is Sunday), moved on by offset
// days. The offset is added after counting, so {11, 4, 4, 1, 6} is the day after the fourth
// Thursday, which need not be the fourth Friday.
struct WeekdayEvent {
    uint8_t month, n, column, offset, kind;
};
constexpr WeekdayEvent kWeekdayEvents[] = {{5, 2, 0, 0, 5},   {6, 2, 5, 0, 2},   {6, 3, 0, 0, 11},  {9, 1, 1, 0, 24},
                                           {10, 2, 1, 0, 14}, {11, 1, 1, 1, 18}, {11, 4, 4, 0, 27}, {11, 4, 4, 1, 6}};

// number colours the day in an ordinary cell; selected replaces it for the cell under the cursor
// and also colours the event text.
struct KindColours {
    uint8_t background[3], environment[3], number[3], selected[3];
};
// Rows follow CalendarCellKind. Readers clamp the kind to 4 because its three bits could hold up
// to 7. Row 0 also colours the event strip while no events are shown.
constexpr KindColours kKindColours[5] = {
    {{120, 120, 95}, {70, 70, 40}, {130, 100, 60}, {130, 100, 60}},
    {{225, 195, 100}, {105, 60, 50}, {130, 100, 60}, {75, 50, 50}},
    {{245, 205, 165}, {105, 65, 65}, {125, 95, 85}, {85, 40, 40}},
    {{255, 245, 185}, {125, 85, 85}, {130, 100, 60}, {75, 50, 50}},
    {{185, 215, 185}, {75, 50, 60}, {110, 110, 125}, {60, 60, 75}},
};

// Handed by address to submenu_frame_steps while passing over pages. It lives outside mCL_window,
// so clearing the record does not reset it and mCL_init does so separately.
float g_scroll_accumulator = 0.0f;

// The kind sits above the day in a cell byte: Sunday the 15th is 15 | 2 << 5 = 79, where 79 >> 5
// gives 2 and 79 & 31 gives 15. Day 0 means the cell lies outside the month.
uint8_t cell_kind(uint8_t cell) { return static_cast<uint8_t>(cell >> 5); }
uint8_t cell_day(uint8_t cell) { return static_cast<uint8_t>(cell & 31); }

// The weekday of the 1st, counted from Sunday as 0, is also the cell it falls in. A 31-day month
// starting on Saturday ends in cell 6 + 31 - 1 = 36, the last of the 37.
int32_t first_cell(int32_t year, int32_t month) { return rtc_weekday(year, month, 1); }

// Appends an event to the month and recolours its cell. Days below 1, cells past the grid and
// events beyond the pair limit are dropped without telling the caller. Several events may share a
// cell, since each gets its own pair.
void add_event(mCL_month* month, int32_t first, int32_t day, uint8_t kind) {
    const int32_t cell = first + day - 1;
    if (day < 1 || cell >= kCalendarCells || month->event_count >= kCalendarEventPairs) return;
    month->events[month->event_count][0] = static_cast<uint8_t>(cell);
    month->events[month->event_count][1] = kind;
    month->event_count++;
    // A birthday leaves the cell's kind as it was, so it is listed for the day without colouring
    // it. The day is written again because the assignment replaces the whole byte.
    if (kind != kCalendarBirthdayEvent) month->cells[cell] = static_cast<uint8_t>(day | kCellEvent << 5);
}

// The special events of a day, as bits of the player's special-event mask.
uint16_t special_bits(int32_t year, int32_t month, int32_t day, const PackedDate& harvest) {
    uint16_t bits = 0;
    // The Saturday before the third Sunday of June: that Sunday falls on the 15th to 21st, so the
    // day before it falls on the 14th to 20th.
    if (month == 6 && day >= 14 && day <= 20 && rtc_weekday(year, month, day) == 6) bits |= 0x01;
    const uint8_t july = reinterpret_cast<const uint8_t*>(&common_data.save)[kJulyDay];
    if (month == 7 && day == july) bits |= 0x02;
    if (month == 8 && day == 12) bits |= 0x04;
    if (month == 8 && day == 21) bits |= 0x08;
    if (month == 11 && day == 11) bits |= 0x40;
    // The harvest day sets two bits. The caller tests for any overlap, so either bit in the
    // player's mask is enough.
    if (harvest.month == month && harvest.day == day) bits |= 0x30;
    return bits;
}

float ease(float* value, float target) { return math_ease_f32(value, target, 0.4f, 37.0f, 1.25f); }
// Moves the value one step and reports arrival. Snapping within 0.1 lets the exact comparison
// succeed, and callers change state on it.
bool eased(float* value, float target) {
    ease(value, target);
    if (std::fabs(*value - target) < 0.1f) *value = target;
    return *value == target;
}

// The shown event's text: 16 characters, the town's name first for event kind 4.
void show_event(mCL_window* c) {
    std::memset(c->event_text, ' ', sizeof c->event_text);
    if (c->day_event_count == 0) return;
    // Bit 7 is the done flag added by mCL_build_year; it has to come off before the kind is
    // compared or looked up.
    const uint8_t kind = c->day_events[c->shown_event] & 0x7F;
    int32_t at = 0;
    if (kind == 4) {
        // Trimming the padding lets the event name follow the town's name directly. A town name of
        // five characters leaves 16 - 5 = 11 for the rest.
        at = diary_trimmed_length(common_data.save.town.name, 8, ' ');
        std::memcpy(c->event_text, common_data.save.town.name, static_cast<size_t>(at));
    }
    if (kind < 28) event_name_get(c->event_text + at, 16 - at, kind);
}

// Gathers the selected cell's events in the order mCL_build_year added them, up to
// kCalendarDayEvents. The done bit stays in each entry, because draw_page tests it.
void load_events(mCL_window* c) {
    std::memset(c->day_events, 0, sizeof c->day_events);
    c->shown_event = 0;
    c->day_event_count = 0;
    const mCL_month& month = c->months[c->page];
    for (int32_t i = 0; i < month.event_count && c->day_event_count < kCalendarDayEvents; ++i)
        if (month.events[i][0] == c->selected_cell) c->day_events[c->day_event_count++] = month.events[i][1];
    show_event(c);
    c->event_text_x = 98.0f;
    c->blink_alpha = 0;
    // Kept for the drawing code, which does not look the kind up again. Changing selected_cell in
    // the open panel without calling this function would leave the old day's colours.
    c->selected_kind = cell_kind(month.cells[c->selected_cell]);
}

// The page number changes at once and the window jumps a full page width aside, so the new page
// slides in from 320 or -320 to 0 while mCL_draw shows the old one beside it.
void start_scroll(submenu_window_state* w, mCL_window* c, int32_t direction, int32_t pages) {
    c->pages_to_scroll = static_cast<uint8_t>(pages);
    w->position_x = direction > 0 ? 320.0f : -320.0f;
    c->page = static_cast<uint8_t>(c->page + direction);
    c->state = direction > 0 ? kCalendarScrollRight : kCalendarScrollLeft;
    sound_system_se_start(95);
}

void close_calendar(submenu_window_state* w) {
    submenu_ovl_slide_start(w, kSlideAlongY);
    sound_system_se_start(381);
}

bool own_calendar(const mCL_window* c) { return common_data.rt.player_no == c->player; }

void browse(submenu_manager* m, submenu_window_state* w, mCL_window* c, int32_t input, int32_t pointed) {
    if (input & (kMenuB | kMenuStart)) {
        close_calendar(w);
        return;
    }
    // A page turn within these limits wins over Up and A in the same frame. today_page is 12 to
    // 23, so page stays within 1 to 34 and has a neighbour on both sides for the scroll to draw.
    if (c->scroll_dir == 0 && c->page > c->today_page - 11) {
        start_scroll(w, c, -1, 1);
    } else if (c->scroll_dir == 4 && c->page < c->today_page + 11) {
        start_scroll(w, c, 1, 1);
    } else if (c->scroll_dir == 8 && (input & kMenuUp) && c->page != c->today_page) {
        // With page 15 shown and today on page 18 the distance is 3: three single-page scrolls to
        // the right, of which start_scroll begins the first.
        const int32_t distance = c->today_page - c->page;
        start_scroll(w, c, distance > 0 ? 1 : -1, std::abs(distance));
    } else if (input & kMenuA) {
        const RtcDateTime& now = game_clock().now;
        // Pages 12 to 23 are the current year: page 14 gives year + 1 - 1 and month 3.
        const int32_t year = now.year + c->page / 12 - 1;
        const int32_t month = c->page % 12 + 1;
        const int32_t day = c->page == c->today_page ? now.day : 1;
        // A cell under the pointer comes first. Otherwise the cursor starts on today, or on the
        // 1st in any other month.
        c->selected_cell = static_cast<uint8_t>(pointed >= 0 ? pointed : first_cell(year, month) + day - 1);
        c->state = kCalendarOpenPanel;
        sound_system_se_start(95);
        // Starting points of the swap: the page frame in place and the panel 100 units off.
        // kCalendarOpenPanel eases each to the other's value.
        c->page_offset_y = 0.0f;
        c->panel_offset_y = -100.0f;
    }
    (void)m;
}

// Brings the current page to position 0, then either starts the next page or returns to browsing.
// A count of 3 moves two pages at a steady rate and eases the last one in.
void scroll(submenu_window_state* w, mCL_window* c) {
    const int32_t direction = c->state == kCalendarScrollRight ? 1 : -1;
    bool arrived;
    if (c->pages_to_scroll > 1) {
        const float step = 37.0f * static_cast<float>(submenu_frame_steps(&g_scroll_accumulator));
        if (w->position_x > 0.0f)
            w->position_x = std::max(0.0f, w->position_x - step);
        else
            w->position_x = std::min(0.0f, w->position_x + step);
        // The exact comparison works because max and min above clamp the position to 0 when a step
        // would overshoot.
        arrived = w->position_x == 0.0f;
    } else {
        arrived = eased(&w->position_x, 0.0f);
    }
    if (!arrived) return;
    c->pages_to_scroll--;
    if (c->pages_to_scroll == 0) {
        c->state = kCalendarBrowse;
        return;
    }
    sound_system_se_start(95);
    // The state stays the same for the next page, so the direction is kept and only the position
    // and page start over.
    w->position_x = direction > 0 ? 320.0f : -320.0f;
    c->page = static_cast<uint8_t>(c->page + direction);
}

void move_day(mCL_window* c, int32_t cell) {
    c->selected_cell = static_cast<uint8_t>(cell);
    sound_system_se_start(1);
    load_events(c);
}

void day_panel(submenu_manager* m, mCL_window* c, int32_t input, int32_t pointed) {
    // A press on a cell also sets kMenuA, so the day moves first and the A branch below then acts
    // on the new day in the same frame.
    if (pointed >= 0 && pointed != c->selected_cell) move_day(c, pointed);
    const mCL_month& month = c->months[c->page];
    const int32_t cell = c->selected_cell;
    const int32_t day = cell_day(month.cells[cell]);
    if (input & kMenuB) {
        c->state = kCalendarClosePanel;
        sound_system_se_start(4099);
        c->page_offset_y = -100.0f;
        c->panel_offset_y = 0.0f;
    } else if (input & kMenuA) {
        const int32_t month_index = c->page % 12;
        if (own_calendar(c)) {
            // The diary is requested here, but the window enters state 3 only after
            // kCalendarMakeRoom has slid the calendar away.
            c->state = kCalendarMakeRoom;
            submenu_set_request(m, kSubmenuDiary, 0, c->player, nullptr, month_index);
        } else if (player_record(c->player)[kPrDiarySharing] != 0) {
            // Another player's nonzero sharing byte brings up the warning instead of the diary.
            // Window state 2 keeps the calendar drawn beneath it and suspends input until the
            // warning has returned.
            submenu_request_window(m, kSubmenuWarning, 23, 0);
            submenu_window(m, kSubmenuCalendar)->state = 2;
        } else {
            c->state = kCalendarMakeRoom;
            submenu_set_request(m, kSubmenuDiary, 1, c->player, nullptr, month_index);
        }
    } else if (input & kMenuLeft) {
        // Testing the day rather than the cell stops the cursor at the 1st, since blank cells may
        // come before it.
        if (day > 1) move_day(c, cell - 1);
    } else if (input & kMenuUp) {
        // Up and Down step through the day's events first and move by a week only at the end of
        // the list. move_day reloads the list, so a new day starts at its first event.
        if (c->day_event_count > 1 && c->shown_event > 0) {
            c->shown_event--;
            sound_system_se_start(1);
            show_event(c);
        } else if (day > 7) {
            move_day(c, cell - 7);
        }
    } else if (input & kMenuDown) {
        if (c->shown_event + 1 < c->day_event_count) {
            c->shown_event++;
            sound_system_se_start(1);
            // Cell 29 is the last with a cell seven further on (36), so the bound must be tested
            // before the array is read. A day of 0 there means the month has already ended.
            show_event(c);
        } else if (cell < 30 && cell_day(month.cells[cell + 7]) != 0) {
            move_day(c, cell + 7);
        }
    } else if (input & kMenuRight) {
        if (cell < kCalendarCells - 1 && cell_day(month.cells[cell + 1]) != 0) move_day(c, cell + 1);
    }
    // The cursor blinks over 60 frames.
    c->blink_timer += static_cast<float>(graph_context()->frame_factor);
    while (c->blink_timer >= 60.0f) c->blink_timer -= 60.0f;
    // A triangle wave: timer 0 gives 0, 15 gives 0.5 and alpha 127, 30 gives the full 255, and 45
    // is back at 127.
    const float a = std::clamp(1.0f - std::fabs(c->blink_timer - 30.0f) / 30.0f, 0.0f, 1.0f);
    c->blink_alpha = static_cast<uint8_t>(255.0f * a);
}

void state_procedure(submenu_manager* m, submenu_window_state* w, mCL_window* c) {
    int32_t pointed = -1;
    // The pointer is read before the switch because it may also overwrite scroll_dir, which browse
    // tests.
    const int32_t input = m->overlay->repeat_buttons | mCL_pointer(m, &pointed);
    switch (c->state) {
    case kCalendarBrowse: browse(m, w, c, input, pointed); break;
    case kCalendarScrollRight:
    case kCalendarScrollLeft: scroll(w, c); break;
    case kCalendarOpenPanel: {
        // Both results are stored before they are combined. Calling eased twice inside the &&
        // would hold the second movement back until the first had arrived.
        const bool a = eased(&c->panel_offset_y, 0.0f);
        const bool b = eased(&c->page_offset_y, -100.0f);
        if (a && b) {
            c->state = kCalendarDayPanel;
            load_events(c);
        }
        break;
    }
    case kCalendarClosePanel: {
        const bool a = eased(&c->page_offset_y, 0.0f);
        const bool b = eased(&c->panel_offset_y, -100.0f);
        if (a && b) c->state = kCalendarBrowse;
        break;
    }
    case kCalendarDayPanel: day_panel(m, c, input, pointed); break;
    case kCalendarMakeRoom:
        // Once the page is out of the way, window state 3 stops it being drawn. The record already
        // goes back to kCalendarDayPanel, and mCL_move replaces that with kCalendarComeBack on the
        // return.
        if (eased(&w->position_y, 300.0f)) {
            w->state = 3;
            c->state = kCalendarDayPanel;
        }
        break;
    case kCalendarComeBack:
        if (eased(&w->position_y, 0.0f)) c->state = kCalendarDayPanel;
        break;
    default: break;
    }
}

// The window on top has returned: the calendar is current again.
bool child_returned(submenu_manager* m, const submenu_window_state* w) {
    return m->current_kind == kSubmenuCalendar && w->child_kind == 0;
}

// A cell's day number in the colour given and its mark.
void draw_day(TwoEndArena* list, const mCL_month& record, int32_t cell, const uint8_t colour[3]) {
    const int32_t day = cell_day(record.cells[cell]);
    // Blank cells before the 1st and after the month's end have no number image and carry no mark.
    if (day == 0) return;
    char name[64];
    menu_prim(list, colour[0], colour[1], colour[2]);
    std::snprintf(name, sizeof name, "assets/cal_win_suuji%d_tex_rgb_i4.bin", day);
    menu_call_asset(list, name);
    if (record.marks[cell] == 1) menu_prim(list, 95, 60, 60);
    if (record.marks[cell] == 2) menu_prim(list, 185, 50, 50);
    if (record.marks[cell] != 0) menu_call_asset(list, "assets/cal_win_mark_tex.bin");
}

void draw_page(PlayState* play, TwoEndArena* list, submenu_manager* m, const mCL_window* c, int32_t page, float x,
               float y) {
    // Guards the months array, since mCL_draw also passes the page before or after the current one
    // during a scroll.
    if (page < 0 || page >= kCalendarPages) return;
    static const char* const kMonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                                "july",    "august",   "september", "october", "november", "december"};
    char name[64];
    const int32_t month = page % 12 + 1;
    const int32_t year = game_clock().now.year + page / 12 - 1;
    menu_piece(play, list, x, y);
    submenu_ovl_setup_2d(m, list);
    std::snprintf(name, sizeof name, "assets/cal_win_tuki%d_pal.bin", month);
    menu_call_asset(list, name);
    menu_call_asset(list, month == 1 ? "assets/cal_win_tuki1_tex.bin" : "assets/cal_win_tuki2_tex.bin");
    // The sheet, its ruling, the corner pieces and the weekday headings.
    menu_prim(list, 255, 255, 255);
    menu_env(list, 215, 215, 215);
    menu_call_asset(list, "assets/cal_win_v.bin");
    menu_prim(list, 80, 50, 50);
    menu_call_asset(list, "assets/cal_win_v.bin:ruling");
    menu_prim(list, 40, 40, 205);
    for (const char* corner : {"assets/cal_win_f1_tex.bin", "assets/cal_win_f2_tex.bin", "assets/cal_win_f3_tex.bin",
                               "assets/cal_win_f4_tex.bin"})
        menu_call_asset(list, corner);
    menu_call_asset(list, "assets/cal_win_v.bin:corners");
    menu_call_asset(list, "assets/cal_win_s_tex.bin");
    menu_prim(list, 185, 100, 100);
    menu_env(list, 80, 50, 50);
    menu_call_asset(list, "assets/cal_win_v.bin:sunday");
    menu_prim(list, 155, 155, 255);
    menu_env(list, 50, 50, 70);
    menu_call_asset(list, "assets/cal_win_v.bin:saturday");
    for (const char* heading : {"assets/cal_win_m_tex.bin", "assets/cal_win_t_tex.bin", "assets/cal_win_w_tex.bin",
                                "assets/cal_win_f_tex.bin"})
        menu_call_asset(list, heading);
    menu_prim(list, 205, 205, 60);
    menu_env(list, 80, 80, 20);
    menu_call_asset(list, "assets/cal_win_v.bin:weekdays");
    // Without events the strip is drawn now in the neutral colours. With events it waits until
    // after the cells, where it takes the selected day's colours.
    const bool events_shown = c->state == kCalendarDayPanel && c->day_event_count > 0;
    if (!events_shown) {
        const KindColours& k = kKindColours[0];
        menu_prim(list, k.background[0], k.background[1], k.background[2]);
        menu_env(list, k.environment[0], k.environment[1], k.environment[2]);
        menu_call_asset(list, "assets/cal_win_event_tex.bin");
    }
    menu_call_asset(list, "assets/cal_win_nen_before.bin");
    // Four digits from the ones to the thousands, each at its own place.
    int32_t digits = year;
    for (int32_t i = 0; i < 4; ++i) {
        // Taking the remainder first yields the digits from the right: 2024 draws 4, 2, 0, 2 at
        // places 0 to 3.
        std::snprintf(name, sizeof name, "assets/cal_win_nen%d_tex_rgb_i4.bin", digits % 10);
        menu_call_asset(list, name);
        std::snprintf(name, sizeof name, "assets/cal_win_nen_before.bin:%d", i);
        menu_call_asset(list, name);
        digits /= 10;
    }
    menu_prim(list, 20, 20, 50);
    menu_env(list, 85, 165, 255);
    std::snprintf(name, sizeof name, "assets/cal_win_%s_tex_rgb_ia8.bin", kMonthNames[month - 1]);
    menu_call_asset(list, name);
    const mCL_month& record = c->months[page];
    // Also true in kCalendarMakeRoom and kCalendarComeBack, so the cursor stays on its day while
    // the page slides for the diary.
    const bool selected = c->state >= kCalendarDayPanel && page == c->page;
    for (int32_t cell = 0; cell < kCalendarCells; ++cell) {
        // The selected cell is left for last so that its different box is drawn over its
        // neighbours.
        if (selected && cell == c->selected_cell) continue;
        const KindColours& k = kKindColours[std::min<int32_t>(cell_kind(record.cells[cell]), 4)];
        // Columns are 32 units wide and rows 20 high, with y growing upwards here: cell 16 is
        // column 2, row 2, at x + 64 and y - 40. mCL_pointer uses the same sizes with y growing
        // downwards.
        menu_piece(play, list, x + 32.0f * static_cast<float>(cell % 7), y - 20.0f * static_cast<float>(cell / 7));
        menu_prim(list, k.background[0], k.background[1], k.background[2]);
        menu_env(list, k.environment[0], k.environment[1], k.environment[2]);
        menu_call_asset(list, "assets/cal_win_box_tex_rgb_ia8.bin");
        draw_day(list, record, cell, k.number);
    }
    if (!selected) return;
    const int32_t cell = c->selected_cell;
    const KindColours& k = kKindColours[std::min<int32_t>(c->selected_kind, 4)];
    menu_piece(play, list, x + 32.0f * static_cast<float>(cell % 7), y - 20.0f * static_cast<float>(cell / 7));
    menu_prim(list, k.background[0], k.background[1], k.background[2]);
    menu_env(list, k.environment[0], k.environment[1], k.environment[2]);
    menu_call_asset(list, "assets/cal_win_box2_tex_rgb_ia8.bin");
    menu_piece(play, list, x + 32.0f * static_cast<float>(cell % 7), y - 20.0f * static_cast<float>(cell / 7) + 4.0f);
    draw_day(list, record, cell, k.selected);
    menu_prim(list, 100, 120, 255, c->blink_alpha);
    menu_call_asset(list, "assets/cal_win_cursor_tex.bin");
    if (events_shown) {
        menu_prim(list, k.background[0], k.background[1], k.background[2]);
        menu_env(list, k.environment[0], k.environment[1], k.environment[2]);
        menu_call_asset(list, "assets/cal_win_event_tex.bin");
        // Bit 7 marks the shown event as done and adds the mark image to the strip.
        if (c->day_events[c->shown_event] & 0x80) {
            menu_prim(list, 200, 40, 40);
            menu_call_asset(list, "assets/cal_win_mark2_tex.bin");
        }
        if (c->day_event_count >= 2) {
            menu_piece(play, list, c->event_text_x, -1.5f);
            menu_prim(list, 0, 0, 255, c->blink_alpha);
            menu_call_asset(list, "assets/cal_win_yaji_v.bin");
            menu_call_asset(list, c->shown_event + 1 < c->day_event_count ? "assets/cal_win_yaji_v.bin:more"
                                                                          : "assets/cal_win_yaji_v.bin:last");
        }
    }
}

void draw_frame(PlayState* play, TwoEndArena* list, const mCL_window* c, float y) {
    menu_piece(play, list, 0.0f, y);
    menu_prim(list, 0, 0, 0);
    menu_call_asset(list, "assets/cal_hyouji_v.bin");
    menu_call_asset(list, "assets/cal_hyouji_2b1_tex_rgb_i4.bin");
    menu_env(list, 30, 130, 55);
    menu_call_asset(list, "assets/cal_win_choose_tex.bin");
    if (c->state == kCalendarBrowse) {
        menu_prim(list, 255, 165, 255);
        menu_env(list, 70, 0, 0);
        // These are the limits browse uses, so an arrow appears only when the page can turn that
        // way.
        if (c->page > c->today_page - 11) menu_call_asset(list, "assets/cal_hyouji_yaji2_tex.bin:left");
        if (c->page < c->today_page + 11) menu_call_asset(list, "assets/cal_hyouji_yaji2_tex.bin:right");
    }
    menu_prim(list, 215, 215, 215);
    menu_env(list, 50, 50, 50);
    if (c->scroll_dir == 8)
        menu_call_asset(list, "assets/cal_hyouji_st1_tex_rgb_ia8.bin");
    else
        menu_call_asset(list, c->scroll_dir == 4 ? "assets/cal_hyouji_st5_tex_rgb_ia8.bin:mirrored"
                                                 : "assets/cal_hyouji_st5_tex_rgb_ia8.bin");
}

void draw_panel(PlayState* play, TwoEndArena* list, float y) {
    menu_piece(play, list, 0.0f, y);
    menu_prim(list, 80, 80, 80);
    menu_call_asset(list, "assets/cal_hyouji2_v.bin");
    menu_call_asset(list, "assets/lat_sousa_b1_tex.bin");
    menu_call_asset(list, "assets/cal_hyouji2_2b1_tex_rgb_i4.bin");
    menu_call_asset(list, "assets/cal_hyouji2_v.bin:labels");
    menu_call_asset(list, "assets/cal_hyouji2_2b1_tex_rgb_i4.bin");
    menu_call_asset(list, "assets/cal_hyouji2_v.bin:labels2");
    menu_env(list, 135, 60, 60);
    menu_call_asset(list, "assets/cal_win_pick_tex.bin");
    menu_env(list, 30, 130, 55);
    menu_call_asset(list, "assets/cal_win_view_tex.bin");
}

bool in_area(const mCL_area& a, float x, float y) {
    // The x1 > x0 test keeps an unset area empty. Without it the 2-unit margin would turn an
    // all-zero area into a 4 by 4 square around the origin.
    return a.x1 > a.x0 && x >= a.x0 - 2.0f && x < a.x1 + 2.0f && y >= a.y0 - 2.0f && y < a.y1 + 2.0f;
}

} // namespace

mCL_pointer_areas mCL_areas = {};

void calendar_window_data_tables(void) {
    // The type strings follow the header's structs field by field: four floats, then three single
    // areas, three pairs and two floats. A change to either struct must be repeated here.
    data_type<mCL_area>("mCL_area", "f32 f32 f32 f32");
    data_type<mCL_pointer_areas>("mCL_pointer_areas",
                                 "mCL_area mCL_area mCL_area mCL_area[2] mCL_area[2] mCL_area[2] f32 f32");
    data_table("mCL_areas", "mCL_pointer_areas", mCL_areas);
}

int32_t mCL_pointer(submenu_manager* m, int32_t* pointed_cell) {
    *pointed_cell = -1;
    mCL_window* c = submenu_work<mCL_window>(m, kSubmenuCalendar);
    // The pointer counts only while the calendar is the current window, so presses meant for the
    // diary or the warning do not reach it.
    const hmts::GamePointerState* p = m->current_kind == kSubmenuCalendar ? submenu_pointer() : nullptr;
    if (p == nullptr || c == nullptr) return 0;
    int32_t input = 0;
    if (p->pressed & kPointerSecondary) input |= kMenuB;
    // While browsing, the wheel replaces the stick's direction for this frame and turns pages. In
    // the other states it acts as Up or Down.
    if (p->wheel_steps != 0) {
        if (c->state == kCalendarBrowse)
            c->scroll_dir = p->wheel_steps < 0 ? 0 : 4;
        else
            input |= p->wheel_steps < 0 ? kMenuUp : kMenuDown;
    }
    if ((p->pressed & kPointerPrimary) == 0) return input;
    const float x = p->x, y = p->y;
    if (c->state != kCalendarBrowse) {
        for (const mCL_area& a : mCL_areas.panel_close)
            if (in_area(a, x, y)) input |= kMenuB;
        for (const mCL_area& a : mCL_areas.panel_confirm)
            if (in_area(a, x, y)) input |= kMenuA;
    } else {
        if (in_area(mCL_areas.left_arrow, x, y)) c->scroll_dir = 0;
        if (in_area(mCL_areas.right_arrow, x, y)) c->scroll_dir = 4;
        for (const mCL_area& a : mCL_areas.confirm)
            if (in_area(a, x, y)) input |= kMenuA;
        if (in_area(mCL_areas.today, x, y)) input |= kMenuUp;
    }
    // Offsets left of or above the grid must be refused before the casts, which round towards zero
    // and would put -5 in column 0. Inside it, cx 70 and cy 45 give row 2, column 2, so cell 2 * 7
    // + 2 = 16.
    const float cx = x - mCL_areas.cells_x, cy = y - mCL_areas.cells_y;
    if (cx >= 0.0f && cy >= 0.0f && cx < 7 * 32.0f) {
        const int32_t cell = static_cast<int32_t>(cy / 20.0f) * 7 + static_cast<int32_t>(cx / 32.0f);
        if (cell < kCalendarCells && cell_day(c->months[c->page].cells[cell]) != 0) {
            *pointed_cell = cell;
            input |= kMenuA;
        }
    }
    return input;
}

// Turns the stick into four sectors, each 0x2000 wide, with gaps between them that count as no
// direction: 0x2000, halfway between right and up, gives 8.
uint8_t mCL_stick_direction(float strength, int16_t angle) {
    if (strength < 0.2f) return 8;
    const int32_t a = angle;
    // Left lies where the 16-bit angle wraps from 0x7FFF to -0x8000, so its sector is two ranges
    // joined by an or.
    if (a < -0x7000 || a >= 0x7000) return 0;
    if (a >= -0x5000 && a < -0x3000) return 6;
    if (a >= -0x1000 && a < 0x1000) return 4;
    if (a >= 0x3000 && a < 0x5000) return 2;
    return 8;
}

// Fills twelve pages in a fixed order: days and marks first, then events, then the done flags,
// which read back the days and events already stored. Each month is reset before filling, so a
// repeated call adds nothing twice.
void mCL_build_year(mCL_window* c, int32_t first_index, int32_t year, int32_t player) {
    const RtcDateTime& now = game_clock().now;
    const uint8_t* record = player >= 0 && player < 4 ? player_record(player) : nullptr;
    // Marks are filled in only while one of the town's own four players is playing and the
    // calendar's owner has a record.
    const bool town_player = common_data.rt.player_no < 4 && player_current() != nullptr && record != nullptr;
    PackedDate harvest{};
    // On failure the date is emptied, so its month matches none of 1 to 12 and no harvest event or
    // mark appears.
    if (!lunar_harvest_moon_date(&harvest, year)) harvest = PackedDate{};
    uint16_t special = 0;
    if (record != nullptr) std::memcpy(&special, record + kPrSpecialMask, 2);
    for (int32_t m = 1; m <= 12; ++m) {
        mCL_month* month = &c->months[first_index + m - 1];
        *month = mCL_month{};
        const int32_t first = first_cell(year, m);
        const int32_t days = rtc_days_in_month(year, m);
        // The masks hold one entry per month without a year, so only the last twelve months may
        // use them. With March now, last April gives 12 + 3 - 4 = 11 and is marked, last March
        // gives 12 and is not, and next April gives -1.
        const int32_t back = (now.year - year) * 12 + (now.month - m);
        const bool marked = town_player && back >= 0 && back <= 11;
        const uint32_t mask1 = record != nullptr ? u32_at(record + kPrDayMasks + 4 * m) : 0;
        const uint32_t mask2 = record != nullptr ? u32_at(record + kPrDayMasks + 4 * (m + 12)) : 0;
        for (int32_t d = 1; d <= days && first + d - 1 < kCalendarCells; ++d) {
            const int32_t cell = first + d - 1;
            month->cells[cell] = static_cast<uint8_t>(d | (cell % 7 == 0 ? kCellSunday : kCellWeekday) << 5);
            if (!marked) continue;
            // A special day the player has seen or an event mark gives mark 2, which takes
            // precedence over the plain played-day mark 1.
            const bool took_part = (special & special_bits(year, m, d, harvest)) != 0;
            if (took_part || (mask2 >> (d - 1) & 1))
                month->marks[cell] = 2;
            else if (mask1 >> (d - 1) & 1)
                month->marks[cell] = 1;
        }
        for (const FixedEvent& e : kFixedEvents)
            if (e.month == m) add_event(month, first, e.day, e.kind);
        for (const WeekdayEvent& e : kWeekdayEvents) {
            if (e.month != m) continue;
            // Adding 7 keeps the remainder from going negative. For a November starting on
            // Wednesday (first 3), column 4 gives 1 + 8 % 7 = 2, and the fourth Thursday is 2 + 21
            // = 23.
            const int32_t first_of_column = 1 + (e.column - first + 7) % 7;
            const int32_t day = first_of_column + 7 * (e.n - 1) + e.offset;
            if (day <= days) add_event(month, first, day, e.kind);
        }
        // Every Sunday of June and November gets an event. With the 1st on Wednesday the first
        // Sunday is 1 + (7 - 3) % 7 = 5; the outer remainder keeps a month starting on Sunday at
        // day 1 instead of 8.
        if (m == 6 || m == 11)
            for (int32_t d = 1 + (7 - first) % 7; d <= days; d += 7) add_event(month, first, d, m == 6 ? 12 : 22);
        if (m == 3) add_event(month, first, lunar_spring_equinox_day(year), 8);
        if (m == 9) add_event(month, first, lunar_autumn_equinox_day(year), 20);
        if (m == 7) add_event(month, first, reinterpret_cast<const uint8_t*>(&common_data.save)[kJulyDay], 4);
        if (harvest.month == m) add_event(month, first, harvest.day, 17);
        // add_event checks the grid but not the month's length, so the day is checked here. A
        // birthday on 29 February is left out in years without that day.
        if (record != nullptr && record[kPrBirthMonth] == m && record[kPrBirthDay] >= 1 && record[kPrBirthDay] <= days)
            add_event(month, first, record[kPrBirthDay], kCalendarBirthdayEvent);
        for (int32_t i = 0; i < month->event_count; ++i) {
            const int32_t day = cell_day(month->cells[month->events[i][0]]);
            const uint8_t kind = month->events[i][1];
            // The birthday counts as done through the played bit of its day; other kinds ask
            // calendar_is_marked. The kind must be read before the flag is set, since both share
            // the byte.
            const bool done = kind == kCalendarBirthdayEvent ? (mask1 >> (day - 1) & 1) != 0
                                                             : calendar_is_marked(year, m, day, player, kind) != 0;
            if (done) month->events[i][1] = static_cast<uint8_t>(kind | 0x80);
        }
    }
}

void mCL_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // An existing record is kept and reused, and mCL_init clears it again in either case.
    if (m->overlay->window_data[kSubmenuCalendar] == nullptr) {
        void* record = game_arena_alloc(sizeof(mCL_window));
        if (record != nullptr) std::memset(record, 0, sizeof(mCL_window));
        m->overlay->window_data[kSubmenuCalendar] = record;
    }
    // Set even if the allocation failed: mCL_move has to be in place to carry out window state 4
    // below.
    mCL_set(m);
    if (submenu_work<mCL_window>(m, kSubmenuCalendar) == nullptr) {
        // Without its record the window has nothing to show: it closes at once.
        submenu_window(m, kSubmenuCalendar)->state = 4;
        return;
    }
    mCL_init(m);
}

void mCL_dt(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuCalendar] != nullptr)
        game_arena_free(m->overlay->window_data[kSubmenuCalendar]);
    // Clearing the pointer makes the next mCL_ct allocate anew and keeps the null checks elsewhere
    // valid.
    m->overlay->window_data[kSubmenuCalendar] = nullptr;
}

void mCL_set(submenu_manager* m) {
    m->overlay->move_proc = mCL_move;
    m->overlay->draw_proc = mCL_draw;
}

void mCL_init(submenu_manager* m) {
    mCL_window* c = submenu_work<mCL_window>(m, kSubmenuCalendar);
    submenu_window_state* w = submenu_window(m, kSubmenuCalendar);
    sound_system_se_start(380);
    submenu_ovl_slide_start(w, kSlideIn | kSlideAlongY);
    std::memset(c, 0, sizeof *c);
    // Clamped because the player number goes on to index the player records.
    c->player = static_cast<uint8_t>(std::clamp(w->arg_a, 0, 3));
    const RtcDateTime& now = game_clock().now;
    // Must come before the years are built, since mCL_build_year copies the marks into the pages
    // and does not look at them again.
    calendar_roll(c->player, now.year, now.month, now.day);
    mCL_build_year(c, 0, now.year - 1, c->player);
    mCL_build_year(c, 12, now.year, c->player);
    mCL_build_year(c, 24, now.year + 1, c->player);
    // January gives page 12 and December page 23, the pages of the current year that starts at
    // index 12.
    c->page = c->today_page = static_cast<uint8_t>(11 + now.month);
    const int32_t today_cell = first_cell(now.year, now.month) + now.day - 1;
    if (today_cell >= 0 && today_cell < kCalendarCells)
        c->months[c->today_page].cells[today_cell] =
            static_cast<uint8_t>(cell_day(c->months[c->today_page].cells[today_cell]) | kCellToday << 5);
    c->state = kCalendarBrowse;
    c->page_offset_y = 0.0f;
    c->panel_offset_y = -100.0f;
    // The cleared record would hold 0 here, which means left rather than no direction.
    c->scroll_dir = 8;
    c->stick_dir = 8;
    g_scroll_accumulator = 0.0f;
}

void mCL_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuCalendar);
    mCL_window* c = submenu_work<mCL_window>(m, kSubmenuCalendar);
    if (c != nullptr && play_running != nullptr) {
        c->stick_dir = mCL_stick_direction(play_running->stick.strength2, play_running->stick.angle);
        // Up and down become 8, so only left and right turn pages and Up remains free for the jump
        // to today. This runs before state_procedure, where the pointer may override it for the
        // frame.
        c->scroll_dir = c->stick_dir == 6 || c->stick_dir == 2 ? 8 : c->stick_dir;
    }
    if (w->parent_move != nullptr) w->parent_move(m);
    // State 1 takes input. States 2 and 3 wait for the warning or the diary to return, and state 3
    // also has to slide the page back in.
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1:
        if (c != nullptr) state_procedure(m, w, c);
        break;
    case 2:
        if (child_returned(m, w)) w->state = 1;
        break;
    case 3:
        if (c != nullptr && child_returned(m, w)) {
            w->state = 1;
            // Puts the page back at the offset where kCalendarMakeRoom left it, from which
            // kCalendarComeBack eases it to 0.
            w->position_y = 300.0f;
            c->state = kCalendarComeBack;
        }
        break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void mCL_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuCalendar);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const mCL_window* c = submenu_work<mCL_window>(m, kSubmenuCalendar);
    if (c == nullptr || w->state == 3) return;
    TwoEndArena* list = menu_list(play);
    // page already names the incoming page, so the outgoing one is its neighbour, a page width
    // behind: at position_x 200 the new page is at 200 and the old one at -120.
    if (c->state == kCalendarScrollRight)
        draw_page(play, list, m, c, c->page - 1, w->position_x - 320.0f, w->position_y);
    if (c->state == kCalendarScrollLeft)
        draw_page(play, list, m, c, c->page + 1, w->position_x + 320.0f, w->position_y);
    draw_page(play, list, m, c, c->page, w->position_x, w->position_y);
    // In kCalendarOpenPanel and kCalendarClosePanel both conditions hold, so frame and panel are
    // drawn together while they change places.
    if (c->state <= kCalendarClosePanel) draw_frame(play, list, c, c->page_offset_y - w->position_y);
    if (c->state >= kCalendarOpenPanel) draw_panel(play, list, c->panel_offset_y - w->position_y);
    if (c->state == kCalendarDayPanel && c->day_event_count > 0) {
        submenu_ovl_font_setup(m, play);
        // The same clamped kind as the strip in draw_page, so the text colour fits its background.
        const KindColours& k = kKindColours[std::min<int32_t>(c->selected_kind, 4)];
        menu_text(play, c->event_text, 16, 128.0f, 161.0f, k.selected[0], k.selected[1], k.selected[2], 0.875f);
    }
}
