/*
 * Runs the window in which the date and time are entered field by field, by buttons or pointer,
 * and confirmed on an OK field. Constructing it fills one static record with the starting time and
 * installs the move and draw procedures. The move procedure then follows the window state:
 * sliding, taking input, and opening the next window. On confirmation the entered fields become a
 * date-time that either goes straight into the real-time clock or waits in the common block as a
 * pending setting, depending on the window's first argument. The dial drawn in the window has its
 * own position and catches up with the entered time only when the selection is stepped to OK.
 */
#include "game/m_clock_setting.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_font.h"
#include "game/m_notice.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "port/input/game_pointer.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace {

// The overlay's window data points here from construct to destruct; being static, it needs no
// allocation or release.
clock_setting_record g_clock_setting;

constexpr uint16_t kTurningMusic = 10;

clock_setting_record* record_of(submenu_manager* m) { return submenu_work<clock_setting_record>(m, kSubmenuClock); }

// The record holds the year as an offset from 2000, so 24 stands for 2024. Seconds stay 0, and the
// weekday is derived from the date because it is not entered.
RtcDateTime as_date(const clock_setting_record* r) {
    RtcDateTime t{};
    t.min = static_cast<uint8_t>(r->minute);
    t.hour = static_cast<uint8_t>(r->hour);
    t.day = static_cast<uint8_t>(r->day);
    t.month = static_cast<uint8_t>(r->month);
    t.year = static_cast<uint16_t>(r->year + 2000);
    t.weekday = static_cast<uint8_t>(rtc_weekday(t.year, t.month, t.day));
    return t;
}

bool valid(const clock_setting_record* r) {
    const RtcDateTime t = as_date(r);
    return rtc_is_valid(&t) != 0;
}

// Minutes on the 12-hour dial, 0 to 719: 15:30 gives 3 * 60 + 30 = 210.
int32_t entered_dial(const clock_setting_record* r) { return (r->hour % 12) * 60 + r->minute; }

void initialise(submenu_window_state* w, clock_setting_record* r) {
    RtcDateTime start;
    const clock_pending_setting& pending = clock_setting_pending();
    if (pending.pending) {
        // The chosen time advanced by the time of day passed since it was chosen.
        RtcDateTime elapsed;
        rtc_now(&elapsed);
        // Leaves the time of day passed since the choice: chosen at 14:20:30 and reopened at
        // 14:25:40 gives 0:05:10, so a chosen 10:00:00 starts at 10:05:10. The date parts are
        // zeroed below so that only hours, minutes and seconds are added.
        rtc_sub_seconds(&elapsed, pending.chosen_at.sec);
        rtc_sub_minutes(&elapsed, pending.chosen_at.min);
        rtc_sub_hours(&elapsed, pending.chosen_at.hour);
        elapsed.day = 0;
        elapsed.month = 0;
        elapsed.year = 0;
        start = pending.chosen;
        rtc_add(&start, &elapsed);
    } else {
        rtc_now(&start);
    }
    // Kept with its full year, before the limits below, as the time finish compares the entry
    // with.
    r->start = start;
    // Holds the year field to 1 to 999, the same range in which clock_setting_change wraps it.
    if (start.year >= 3000)
        r->year = 999;
    else if (start.year <= 2000)
        r->year = 1;
    else
        r->year = static_cast<uint16_t>(start.year - 2000);
    r->month = start.month;
    r->day = start.day;
    r->hour = start.hour;
    r->minute = start.min;
    int32_t dial = r->hour * 60 + r->minute;
    if (dial >= 720) dial -= 720;
    r->dial = static_cast<uint16_t>(dial);
    r->selected = kClockHour;
    r->dial_turning = 0;
    // Input is taken only in state 1, which follows once the window has slid in.
    w->state = 0;
    w->next_state = 1;
    w->slide_flags = kSlideIn | kSlideAlongY;
}

// Starts the slide out and hands over the entered time, with seconds at 0. An argument of 1 sets
// the real-time clock; otherwise the choice is left pending.
void finish(submenu_window_state* w, clock_setting_record* r) {
    submenu_ovl_slide_start(w, kSlideAlongY);
    RtcDateTime chosen = as_date(r);
    chosen.sec = 0;
    if (w->arg_a == 1) {
        rtc_set_now(&chosen);
        // Refreshes the game clock at once, so that code reading it before its next update already
        // sees the new time.
        rtc_now(&game_clock().now);
    } else {
        const RtcDateTime& s = r->start;
        clock_pending_setting& pending = clock_setting_pending();
        // Seconds are left out, as they cannot be entered. The mark is only ever set here, so
        // confirming a second time without changes keeps an earlier one.
        if (chosen.year != s.year || chosen.month != s.month || chosen.day != s.day || chosen.hour != s.hour ||
            chosen.min != s.min)
            pending.changed = 1;
        pending.pending = 1;
        pending.chosen = chosen;
        // The moment of choosing, from which initialise measures the time passed if the window is
        // opened again.
        rtc_now(&pending.chosen_at);
    }
    sound_system_se_start(2);
}

// Moves the dial forward by 12 minutes a step until it reaches the entered time. The loop also
// stops on arrival, so steps left over in the same frame do nothing.
void turn_hands(clock_setting_record* r) {
    const int32_t steps = submenu_frame_steps(&r->dial_acc);
    for (int32_t i = 0; i < steps && r->dial_turning; i++) {
        // The first step only marks the start, so the hands begin to move one step later.
        if (!r->dial_started) {
            r->dial_started = 1;
            continue;
        }
        const int32_t target = entered_dial(r);
        // The distance is measured forwards, and adding 720 keeps it from going negative. From 700
        // to a target of 20 it is 40, so the dial goes to 712, 4 and 16, and then, with 4 left,
        // jumps onto 20 exactly.
        if ((target - r->dial + 720) % 720 < 12) {
            r->dial = static_cast<uint16_t>(target);
            r->dial_turning = 0;
            sound_sub_music_stop(kTurningMusic);
            sound_system_se_start(1051);
        } else {
            r->dial = static_cast<uint16_t>((r->dial + 12) % 720);
        }
    }
}

struct Box {
    float x0, x1, y0, y1;
};
// The index of a box is the number of its field. Neighbours share an edge, such as 101 between
// hour and minute; the test takes the left edge in and leaves the right one out, so a point
// belongs to one box at most.
constexpr Box kFieldBoxes[6] = {{77, 101, 113, 133},  {101, 125, 113, 133}, {77, 147, 139, 159},
                                {149, 173, 139, 159}, {182, 218, 139, 159}, {218, 244, 139, 159}};

// Translates the pointer into menu buttons, so that input_step handles it like the pad. It gives
// nothing unless this window is the current one.
uint32_t pointer_input(submenu_manager* m, submenu_window_state* w, clock_setting_record* r) {
    const hmts::GamePointerState* p = m->current_kind == kSubmenuClock ? submenu_pointer() : nullptr;
    if (p == nullptr) return 0;
    // The window's y grows upwards while the boxes count downwards, as in the drawing, where the
    // text stands at its own y minus the window's.
    const float x = p->x - w->position_x, y = p->y + w->position_y;
    for (int32_t f = 0; f < 6; f++) {
        const Box& b = kFieldBoxes[f];
        if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) continue;
        // Hovering is enough to select a field. Unlike stepping to OK with the buttons, this does
        // not start the dial turning.
        if (r->selected != f) {
            r->selected = f;
            sound_system_se_start(1);
        }
        if (f == kClockOk) return (p->pressed & kPointerPrimary) ? kMenuA : 0;
        if ((p->pressed & kPointerPrimary) || p->wheel_steps < 0) return kMenuUp;
        if (p->wheel_steps > 0 || (p->pressed & kPointerSecondary)) return kMenuDown;
        return 0;
    }
    return 0;
}

void input_step(submenu_manager* m, submenu_window_state* w, clock_setting_record* r) {
    // While the hands turn, buttons and pointer are ignored, so the entry cannot change under a
    // moving target.
    if (r->dial_turning) {
        turn_hands(r);
        return;
    }
    const uint32_t in = static_cast<uint32_t>(m->overlay->repeat_buttons) | pointer_input(m, w, r);
    // Start confirms from any field. The tests below run in order and each returns, so one frame
    // carries out one action at most.
    if (in & kMenuStart) {
        finish(w, r);
        return;
    }
    // B steps back one field like left and stops at the hour; it does not close the window.
    if (in & (kMenuB | kMenuLeft)) {
        if (r->selected > kClockHour) {
            r->selected--;
            sound_system_se_start(4099);
        }
        return;
    }
    if (in & (kMenuA | kMenuRight)) {
        if (r->selected == kClockOk) {
            // Right also reaches this branch, but only A confirms.
            if (in & kMenuA) finish(w, r);
            return;
        }
        r->selected++;
        sound_system_se_start(13);
        // On arriving at OK the dial is set turning if it differs from the entered time; the
        // turning music plays until turn_hands stops it.
        if (r->selected == kClockOk && r->dial != entered_dial(r)) {
            r->dial_turning = 1;
            sound_sub_music_start(kTurningMusic);
            r->dial_started = 0;
            r->dial_acc = 0.0f;
        }
        return;
    }
    if (r->selected < kClockOk && (in & (kMenuUp | kMenuDown))) {
        clock_setting_change(r, r->selected, (in & kMenuUp) ? 1 : -1);
        sound_system_se_start(1);
    }
}

constexpr const char* kMonthPictures[12] = {
    "assets/tim_win_january_tex_rgb_i4.bin",   "assets/tim_win_february_tex_rgb_i4.bin",
    "assets/tim_win_march_tex_rgb_i4.bin",     "assets/tim_win_april_tex_rgb_i4.bin",
    "assets/tim_win_may_tex_rgb_i4.bin",       "assets/tim_win_june_tex_rgb_i4.bin",
    "assets/tim_win_july_tex_rgb_i4.bin",      "assets/tim_win_august_tex_rgb_i4.bin",
    "assets/tim_win_september_tex_rgb_i4.bin", "assets/tim_win_october_tex_rgb_i4.bin",
    "assets/tim_win_november_tex_rgb_i4.bin",  "assets/tim_win_december_tex_rgb_i4.bin"};
constexpr const char* kWeekdayPictures[7] = {"assets/tim_win_sun_tex_rgb_i4.bin", "assets/tim_win_mon_tex_rgb_i4.bin",
                                             "assets/tim_win_tue_tex_rgb_i4.bin", "assets/tim_win_wed_tex_rgb_i4.bin",
                                             "assets/tim_win_thu_tex_rgb_i4.bin", "assets/tim_win_fri_tex_rgb_i4.bin",
                                             "assets/tim_win_sat_tex_rgb_i4.bin"};

// A hand turned by a fraction of a full turn about the dial's centre.
void draw_hand(PlayState* play, TwoEndArena* list, float x, float y, float turn, const char* asset) {
    mtxstk_scale(16.0f, 16.0f, 1.0f, 0);
    // 65536 is a full turn. A turn of -0.75 gives -49152, which wraps in 16 bits to 16384, the
    // same angle.
    mtxstk_rotate_z(static_cast<int16_t>(static_cast<int32_t>(turn * 65536.0f)), kMtxCompose);
    mtxstk_translate(x, y, 140.0f, kMtxCompose);
    Q64Mtx* mtx = mtxstk_alloc_fixed(play->state.graph);
    if (mtx != nullptr) gfx_list_append(list, 0xDA380003u, gfx_addr32(mtx), mtx);
    menu_call_asset(list, asset);
}

} // namespace

clock_pending_setting& clock_setting_pending(void) { return common_data.rt.clock_pending; }

// Steps one field on a copy, repairs the copy if the result is no valid date-time, and only then
// stores it. No field carries into another, though a new month or year may lower the day.
void clock_setting_change(clock_setting_record* r, int32_t field, int32_t direction) {
    clock_setting_record c = *r;
    const bool up = direction > 0;
    switch (field) {
    // Going down from 0 wraps here, before the value could pass below zero; going up may give 24,
    // which the repair below turns into 0.
    case kClockHour: c.hour = up ? c.hour + 1 : (c.hour == 0 ? 23 : c.hour - 1); break;
    case kClockMinute: c.minute = up ? c.minute + 1 : (c.minute == 0 ? 59 : c.minute - 1); break;
    case kClockMonth: c.month = static_cast<uint16_t>(c.month + direction); break;
    case kClockDay: c.day = static_cast<uint16_t>(c.day + direction); break;
    case kClockYear: c.year = up ? (c.year >= 999 ? 1 : c.year + 1) : (c.year <= 1 ? 999 : c.year - 1); break;
    default: return;
    }
    if (!valid(&c)) {
        if (field == kClockYear) {
            // A new year can only spoil 29 February: going from 2024 to 2025 gives the 28th.
            c.day = 28;
        } else if ((field == kClockMonth && c.month >= 1 && c.month <= 12) || (field == kClockDay && c.day < 1)) {
            // Finds the last day of the month by counting down from 31. This serves a step into a
            // shorter month, 31 March down to February giving the 28th or 29th, and a step below
            // day 1, 1 April giving the 30th.
            c.day = 31;
            while (c.day > 1 && !valid(&c)) c.day--;
        } else if (up && (field == kClockMonth || field == kClockDay)) {
            // Reached with month 13 or a day past the month's end. December and January both have
            // 31 days, so wrapping the month never leaves the day too large.
            if (field == kClockMonth)
                c.month = 1;
            else
                c.day = 1;
        } else if (up) {
            if (field == kClockHour)
                c.hour = 0;
            else
                c.minute = 0;
        } else if (field == kClockMonth) {
            // January stepped down to 0 wraps to December, which has room for any day of January.
            c.month = 12;
        }
    }
    *r = c;
}

void clock_setting_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The record is cleared only when it is not yet attached, but the starting time is loaded on
    // every call.
    if (m->overlay->window_data[kSubmenuClock] == nullptr) {
        std::memset(&g_clock_setting, 0, sizeof g_clock_setting);
        m->overlay->window_data[kSubmenuClock] = &g_clock_setting;
    }
    initialise(submenu_window(m, kSubmenuClock), &g_clock_setting);
    clock_setting_set(m);
}

void clock_setting_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuClock] = nullptr;
}

void clock_setting_set(submenu_manager* m) {
    m->overlay->move_proc = clock_setting_move;
    m->overlay->draw_proc = clock_setting_draw;
}

void clock_setting_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuClock);
    // The parent window keeps moving underneath, before this one handles its own state.
    if (w->parent_move != nullptr) w->parent_move(m);
    clock_setting_record* r = record_of(m);
    if (r == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: input_step(m, w, r); break;
    case 4:
        // With this argument finish has set the real-time clock, so the notice board is updated
        // before the next window opens.
        if (w->arg_a == 1) board_update(nullptr);
        submenu_ovl_open_window(m, w);
        break;
    default: break;
    }
}

void clock_setting_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuClock);
    // The parent is drawn first so that this window lies over it.
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const clock_setting_record* r = record_of(m);
    if (r == nullptr || play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    // The selected field is drawn in red, the others in blue.
    const auto colour = [r](int32_t field, uint8_t* c) {
        const bool on = r->selected == field;
        c[0] = on ? 255 : 60;
        c[1] = on ? 0 : 90;
        c[2] = on ? 0 : 255;
    };
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/tim_win_v.bin");
    const RtcDateTime entered = as_date(r);
    // The weekday comes from the entered date, so it follows each change of day, month or year.
    menu_call_asset(list, kWeekdayPictures[entered.weekday % 7]);
    uint8_t c[3];
    colour(kClockMonth, c);
    menu_prim(list, c[0], c[1], c[2]);
    if (r->month >= 1 && r->month <= 12) menu_call_asset(list, kMonthPictures[r->month - 1]);
    // The hands: minutes of the hour and of the 12-hour dial, turned clockwise.
    draw_hand(play, list, x, y, -static_cast<float>(r->dial % 60) / 60.0f, "assets/tim_win_v.bin:minute_hand");
    // Both hands are drawn from the dial and not from the entered hour, so they can lag behind the
    // digits. At 210 the minute hand stands at half a turn and the hour hand at 210 / 720, or 105
    // degrees.
    draw_hand(play, list, x, y, -static_cast<float>(r->dial) / 720.0f, "assets/tim_win_v.bin:hour_hand");
    submenu_ovl_font_setup(m, play);
    static const uint8_t kTitle[] = "Adjust the clock.";
    menu_text(play, kTitle, 17, x + 131.0f, 82.0f - y, 255, 255, 255, 0.875f);
    const auto number = [&](int32_t field, int32_t value, int32_t digits, float tx, float ty) {
        // Four characters hold the widest number, the year; the others use two.
        uint8_t text[4];
        font_number_to_text(text, digits, value, digits, 0, 1, 0);
        colour(field, c);
        menu_text(play, text, digits, x + tx, ty - y, c[0], c[1], c[2], 1.0f);
    };
    number(kClockHour, r->hour, 2, 79.0f, 115.0f);
    number(kClockMinute, r->minute, 2, 103.0f, 115.0f);
    number(kClockDay, r->day, 2, 151.0f, 141.0f);
    number(kClockYear, r->year + 2000, 4, 184.0f, 141.0f);
    static const uint8_t kOk[] = "OK";
    colour(kClockOk, c);
    menu_text(play, kOk, 2, x + 220.0f, 141.0f - y, c[0], c[1], c[2], 1.0f);
}
