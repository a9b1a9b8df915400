/*
 * Runs the window in which a player enters a birthday, from construction through input and drawing
 * to storing the date. mBD_ct installs a static record in the overlay, resets it and registers
 * mBD_move and mBD_draw as the overlay's procedures. In the input state mBD_move merges the pad
 * bits with those from mBD_pointer, hands them to mBD_main_input and calls mBD_confirm when that
 * returns 1. Input and drawing share the month, day and cursor in that record. The graphics and
 * the month quad come in separately, through setters that are also passed to the data file
 * callbacks.
 */
#include "game/m_birthday_window.h"
#include "assets/data_file.h"

#include <cstring>

#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/m_bank_window.h"
#include "game/m_font.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

// Both numbers are narrowed to bytes before the check, so a caller must not pass values that wrap
// into range: 257 would be tested as 1. The fixed year 2000 is a leap year, which lets 29 February
// through.
bool mBD_date_valid(int32_t month, int32_t day) {
    RtcDateTime test{0, 0, 0, 1, 0, 1, 2000};
    test.day = static_cast<uint8_t>(day);
    test.month = static_cast<uint8_t>(month);
    return rtc_is_valid(&test) != 0;
}

void mBD_init_record(mBD_window* window) {
    window->month = 1;
    window->day = 1;
    window->cursor = 0;
}

// The order of the tests sets the priority when several bits arrive together: back, then Start,
// then forward, then the dial. B only steps the cursor left and has no effect on the month field.
// Start confirms from any field.
int32_t mBD_main_input(mBD_window* window, uint32_t input) {
    if (input & (kMenuB | kMenuLeft)) {
        if (window->cursor > 0) {
            window->cursor--;
            sound_system_se_start(4099);
        }
        return 0;
    }
    if (input & kMenuStart) return 1;
    if (input & (kMenuA | kMenuRight)) {
        // Nothing lies to the right of OK, so Right is ignored there and A confirms.
        if (window->cursor == kBirthdayCursorOk) return (input & kMenuA) ? 1 : 0;
        window->cursor++;
        sound_system_se_start(13);
        return 0;
    }
    if (!(input & (kMenuUp | kMenuDown)) || window->cursor == kBirthdayCursorOk) return 0;
    // Down wins when both directions are set.
    const bool down = (input & kMenuDown) != 0;
    uint16_t& field = window->cursor == 0 ? window->month : window->day;
    field = static_cast<uint16_t>(down ? field - 1 : field + 1);
    // The step is applied first and repaired here if the date became invalid. A month of 13 wraps
    // to 1 and a month of 0 wraps to 12; the day can stay because January and December both have
    // 31 days.
    if (!mBD_date_valid(window->month, window->day)) {
        const bool month_changed = window->cursor == 0;
        if ((month_changed && window->month >= 1 && window->month <= 12) || (!month_changed && down)) {
            // Finds the last day of the month by counting down from 31. Dialling 31 January up to
            // February gives 29; dialling day 1 down in April gives 0 first and then 30.
            int32_t day = 31;
            while (day > 1 && !mBD_date_valid(window->month, day)) day--;
            window->day = static_cast<uint16_t>(day);
        } else if (!down) {
            // Reached when the dial went up past the end: 30 April becomes 31 and then 1.
            field = 1;
        } else {
            window->month = 12;
        }
    }
    sound_system_se_start(1);
    return 0;
}

void mBD_store(const mBD_window* window, uint8_t* record) {
    record[kPrBirthMonth] = static_cast<uint8_t>(window->month);
    record[kPrBirthDay] = static_cast<uint8_t>(window->day);
}

// Window glue.

namespace {

mBD_window g_birthday;
const void* g_month_quad = nullptr;

submenu_window_state* birthday_window(submenu_manager* manager) { return submenu_window(manager, kSubmenuBirthday); }
mBD_window* birthday_record(submenu_manager* manager) {
    return static_cast<mBD_window*>(submenu_window_data(manager, kSubmenuBirthday));
}

constexpr uint8_t kOk[2] = {'O', 'K'};

} // namespace

void mBD_set_month_quad(const void* vertices) { g_month_quad = vertices; }

// The record must be in window_data before mBD_init runs, because mBD_init writes through that
// pointer without a null check. A record already installed is reused, but its date and cursor are
// still reset.
void mBD_ct(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    if (birthday_record(manager) == nullptr) {
        std::memset(&g_birthday, 0, sizeof g_birthday);
        manager->overlay->window_data[kSubmenuBirthday] = &g_birthday;
    }
    mBD_init(manager);
    mBD_set(manager);
}

// Only detaches the record. It has static storage, so there is nothing to free, and the next
// mBD_ct installs it again.
void mBD_dt(submenu_manager* manager) {
    if (manager != nullptr && manager->overlay != nullptr) manager->overlay->window_data[kSubmenuBirthday] = nullptr;
}

void mBD_set(submenu_manager* manager) {
    manager->overlay->move_proc = mBD_move;
    manager->overlay->draw_proc = mBD_draw;
}

void mBD_init(submenu_manager* manager) {
    submenu_ovl_slide_start(birthday_window(manager), kSlideIn | kSlideAlongY);
    mBD_init_record(birthday_record(manager));
    sound_system_se_start(380);
}

// Without a current player record the date is not stored, yet the slide and the sound still start.
void mBD_confirm(submenu_manager* manager) {
    submenu_ovl_slide_start(birthday_window(manager), 4);
    uint8_t* record = player_current();
    if (record != nullptr) mBD_store(birthday_record(manager), record);
    sound_system_se_start(2);
}

// Moves the cursor itself and returns the rest as menu bits for mBD_main_input. It relies on
// mBD_move having checked the window and record for null.
uint32_t mBD_pointer(submenu_manager* manager) {
    const hmts::GamePointerState* p = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    if (p == nullptr || manager->current_kind != kSubmenuBirthday || !p->recent || !p->inside) return 0;
    submenu_window_state* window = birthday_window(manager);
    mBD_window* bd = birthday_record(manager);
    // Undoes the window offset used in mBD_draw, which adds position_x but subtracts position_y.
    const float x = p->x - window->position_x, y = p->y + window->position_y;
    int32_t hit = -1;
    // The quad test takes coordinates centred on (160, 120) with y pointing up, so (170, 100)
    // becomes (10, 20). Until a quad is set, the month cannot be hit.
    if (g_month_quad != nullptr && submenu_ovl_point_in_quad(g_month_quad, x - 160.0f, 120.0f - y, 2.0f)) {
        hit = 0;
    } else if (y >= 122.0f && y < 142.0f) {
        uint8_t digits[2] = {static_cast<uint8_t>('0' + bd->day / 10), static_cast<uint8_t>('0' + bd->day % 10)};
        // The hit box reaches two units past the text on both sides: the day is drawn at 171 and
        // accepted from 169.
        if (x >= 169.0f && x < 173.0f + static_cast<float>(font_text_width(digits, 2, 1)))
            hit = 1;
        else if (x >= 196.0f && x < 200.0f + static_cast<float>(font_text_width(kOk, 2, 1)))
            hit = kBirthdayCursorOk;
    }
    if (hit < 0) return 0;
    // The cursor moves before any bits are returned, so the same frame's input acts on the field
    // under the pointer. Hovering only selects; a click on the day selects it and also raises it
    // by one.
    if (hit != bd->cursor) {
        bd->cursor = hit;
        sound_system_se_start(1);
    }
    if (hit == kBirthdayCursorOk) return (p->pressed & 1) ? kMenuA : 0;
    if ((p->pressed & 1) || p->wheel_steps < 0) return kMenuUp;
    if (p->wheel_steps > 0 || (p->pressed & 4)) return kMenuDown;
    return 0;
}

void mBD_move(submenu_manager* manager) {
    submenu_window_state* window = birthday_window(manager);
    mBD_window* bd = birthday_record(manager);
    if (window == nullptr || bd == nullptr) return;
    if (window->parent_move != nullptr) window->parent_move(manager);
    // Input is handled in state 1 alone, so the date cannot change while the window is in another
    // state.
    switch (window->state) {
    case 0: submenu_ovl_slide_step(manager, window); break;
    case 1: {
        const uint32_t input = static_cast<uint32_t>(manager->overlay->repeat_buttons) | mBD_pointer(manager);
        if (mBD_main_input(bd, input)) mBD_confirm(manager);
        break;
    }
    case 4: submenu_ovl_open_window(manager, window); break;
    default: break;
    }
}

namespace {

const BirthdayWindowGraphics* g_birthday_graphics = nullptr;
BirthdayWindowGraphics g_birthday_file_graphics{};
// The month field's four display vertices as the data file gives them.
GfxVertex g_birthday_file_month_quad[4];

void birthday_file_graphics_loaded() {
    // The flag tells whether the installed pointer is already the file's own table.
    game_data_loaded(g_birthday_file_graphics, g_birthday_graphics == &g_birthday_file_graphics, mBD_set_graphics);
}

void birthday_file_month_quad_loaded() {
    game_data_loaded(g_birthday_file_month_quad, g_month_quad == g_birthday_file_month_quad, mBD_set_month_quad);
}

} // namespace

void mBD_set_graphics(const BirthdayWindowGraphics* graphics) { g_birthday_graphics = graphics; }

void birthday_window_data_tables(void) {
    // The layout string follows the member order of BirthdayWindowGraphics: two display lists,
    // then twelve name references. Change both together.
    data_type<BirthdayWindowGraphics>("BirthdayWindowGraphics", "ref:GfxCommand ref:GfxCommand ref[12]");
    data_table("mBD_graphics", "BirthdayWindowGraphics", g_birthday_file_graphics, birthday_file_graphics_loaded);
    data_table("mBD_month_quad", "GfxVertex", g_birthday_file_month_quad, birthday_file_month_quad_loaded);
}

void mBD_draw_commands(const mBD_window* bd, GfxCommand** c) {
    static const BirthdayWindowGraphics kNone{};
    const BirthdayWindowGraphics& g = g_birthday_graphics != nullptr ? *g_birthday_graphics : kNone;
    menu_call(c, g.frame);
    menu_prim(c, bd->cursor == 0 ? menu_rgba(195, 0, 0) : menu_rgba(70, 145, 225));
    // Turns month 1 into index 0 and month 12 into index 11; the modulo also keeps a zero month
    // inside the array.
    const void* month = g.month_names[(bd->month + 11) % 12];
    menu_segment(c, 8, month, data_file_bytes_at(month));
    menu_call(c, g.month_field);
}

void mBD_draw(submenu_manager* manager, PlayState* play) {
    submenu_window_state* window = birthday_window(manager);
    mBD_window* bd = birthday_record(manager);
    if (window == nullptr || bd == nullptr) return;
    if (window->parent_draw != nullptr) window->parent_draw(manager, play);
    if (play == nullptr || play->state.graph == nullptr) return;
    // Adding commands to mBD_draw_commands may require a larger kBirthdayCommands, since the
    // writes go straight into this array.
    GfxCommand commands[kBirthdayCommands];
    GfxCommand* c = commands;
    mBD_draw_commands(bd, &c);
    const float x = window->position_x, y = window->position_y;
    // The starry cloth behind the frame moves with the overlay's scroll counters.
    menu_scroll_texture(menu_list(play), manager->overlay->scroll[0], manager->overlay->scroll[1]);
    menu_append_commands(play, x, y, commands, c);
    submenu_ovl_font_setup(manager, play);
    // Uses the same selected and unselected colours as the month tint in mBD_draw_commands; keep
    // the two in step.
    auto colour = [&](int32_t field, uint8_t* rgb) {
        const bool on = bd->cursor == field;
        rgb[0] = on ? 195 : 70;
        rgb[1] = on ? 0 : 145;
        rgb[2] = on ? 0 : 225;
    };
    static const uint8_t kAsk[21] = {'W', 'h', 'e', 'n', '\'', 's', ' ', 'y', 'o', 'u', 'r',
                                     ' ', 'b', 'i', 'r', 't',  'h', 'd', 'a', 'y', '?'};
    font_draw_text(play, kAsk, 21, x + 119.0f, 88.0f - y, 255, 255, 255, 255, 0, 1, 0.875f, 0.875f, 1);
    uint8_t rgb[3];
    // Gives two digits with a leading zero, so day 5 reads 05.
    const uint8_t digits[2] = {static_cast<uint8_t>('0' + bd->day / 10), static_cast<uint8_t>('0' + bd->day % 10)};
    colour(1, rgb);
    font_draw_text(play, digits, 2, x + 171.0f, 124.0f - y, rgb[0], rgb[1], rgb[2], 255, 0, 1, 1.0f, 1.0f, 1);
    colour(kBirthdayCursorOk, rgb);
    font_draw_text(play, kOk, 2, x + 198.0f, 124.0f - y, rgb[0], rgb[1], rgb[2], 255, 0, 1, 1.0f, 1.0f, 1);
}
