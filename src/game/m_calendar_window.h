// The calendar window (window kind 28): a month calendar of one of the town's players over the
// previous, the current and the next year, with holidays, town events, the birthday, today and
// the player's marked days; a day panel lists the selected day's events and opens the diary.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

inline constexpr int32_t kCalendarCells = 37;
inline constexpr int32_t kCalendarPages = 36;
inline constexpr int32_t kCalendarEventPairs = 20;
inline constexpr int32_t kCalendarDayEvents = 6;

// Cell kinds (bits 5-7 of a cell byte; bits 0-4 hold the day).
enum CalendarCellKind : uint8_t {
    kCellEmpty = 0,
    kCellWeekday = 1,
    kCellSunday = 2,
    kCellEvent = 3,
    kCellToday = 4,
};
inline constexpr uint8_t kCalendarBirthdayEvent = 28;

struct mCL_month {
    uint8_t cells[kCalendarCells];
    uint8_t marks[kCalendarCells];
    uint8_t events[kCalendarEventPairs][2]; // {cell, kind (bit 7: done)}
    uint8_t event_count;
};

struct mCL_window {
    mCL_month months[kCalendarPages];
    float page_offset_y;
    float panel_offset_y;
    float event_text_x;
    float blink_timer;
    uint8_t day_events[kCalendarDayEvents];
    uint8_t shown_event;
    uint8_t day_event_count;
    uint8_t event_text[16];
    uint8_t blink_alpha;
    uint8_t state;
    uint8_t page;
    uint8_t selected_cell;
    uint8_t selected_kind;
    uint8_t today_page;
    uint8_t pages_to_scroll;
    uint8_t stick_dir;
    uint8_t scroll_dir; // 0 left, 4 right, 8 none
    uint8_t player;
};

// The calendar's state procedures (the record's state byte).
enum CalendarState : uint8_t {
    kCalendarBrowse = 0,
    kCalendarScrollRight = 1,
    kCalendarScrollLeft = 2,
    kCalendarOpenPanel = 3,
    kCalendarClosePanel = 4,
    kCalendarDayPanel = 5,
    kCalendarMakeRoom = 6,
    kCalendarComeBack = 7,
};

// Pointer areas in game screen units (x0 <= x < x1, y0 <= y < y1, widened by 2 units): the
// month arrows, the jump to today, the confirm and close areas of the page frame and of the day
// panel, and the top left of the page's cells (32 x 20 units each). Empty until set.
struct mCL_area {
    float x0, y0, x1, y1;
};
struct mCL_pointer_areas {
    mCL_area left_arrow, right_arrow, today;
    mCL_area confirm[2];
    mCL_area panel_confirm[2], panel_close[2];
    float cells_x, cells_y;
};
extern mCL_pointer_areas mCL_areas;
// Declares the pointer areas as game data.
void calendar_window_data_tables(void);

void mCL_ct(submenu_manager* manager);
void mCL_dt(submenu_manager* manager);
void mCL_set(submenu_manager* manager);
void mCL_init(submenu_manager* manager);
void mCL_move(submenu_manager* manager);
void mCL_draw(submenu_manager* manager, PlayState* play);
// The pointer's input bits for this frame (it may also set the month-scroll direction and the
// pointed cell, -1 when none).
int32_t mCL_pointer(submenu_manager* manager, int32_t* pointed_cell);

// Fills the twelve months of year y (starting at months[first]) for player p.
void mCL_build_year(mCL_window* calendar, int32_t first, int32_t year, int32_t player);
// The stick as direction 0 left, 2 up, 4 right, 6 down or 8 none.
uint8_t mCL_stick_direction(float strength, int16_t angle);
