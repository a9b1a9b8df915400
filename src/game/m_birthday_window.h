// The birthday window: month, day and OK in a row; the player dials a date of the leap year 2000
// and confirms it into the player record. It cannot be cancelled.
#pragma once

#include <cstdint>

struct mBD_window {
    uint16_t month; // 1-12
    uint16_t day;   // 1-31
    int32_t cursor; // 0 month, 1 day, 2 OK
};

inline constexpr int32_t kBirthdayCursorOk = 2;

// Start values: 1 January, cursor on the month.
void mBD_init_record(mBD_window* window);
// One frame of the main procedure on a menu input word; returns 1 when the date is confirmed.
int32_t mBD_main_input(mBD_window* window, uint32_t input);
// True when the day fits the month in the test year.
bool mBD_date_valid(int32_t month, int32_t day);
// Writes month and day into the player record.
void mBD_store(const mBD_window* window, uint8_t* record);

struct submenu_manager;
struct PlayState;

// Window-table procedures (kind 9).
void mBD_ct(submenu_manager* manager);
void mBD_dt(submenu_manager* manager);
void mBD_set(submenu_manager* manager);
void mBD_init(submenu_manager* manager);
void mBD_move(submenu_manager* manager);
void mBD_draw(submenu_manager* manager, PlayState* play);
uint32_t mBD_pointer(submenu_manager* manager);
void mBD_confirm(submenu_manager* manager);
// The four display vertices of the month field's graphic (window data; none by default).
void mBD_set_month_quad(const void* vertices);

// The window's display lists and month-name textures (window data; none by default). The month
// field list draws the texture in segment 8 tinted with the primitive colour set before it.
struct GfxCommand;
struct BirthdayWindowGraphics {
    const GfxCommand* frame;
    const GfxCommand* month_field;
    const void* month_names[12];
};
void mBD_set_graphics(const BirthdayWindowGraphics* graphics);
// Declares the window's display lists, month names and month quad as game data.
void birthday_window_data_tables(void);
inline constexpr int32_t kBirthdayCommands = 6;
void mBD_draw_commands(const mBD_window* window, GfxCommand** cursor);
