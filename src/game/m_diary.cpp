/*
 * Shows one month's page of a player's diary, scrolls it, opens the keyboard on it and stores the
 * block after a confirmation. The window state picks the phase (slide, page, question,
 * confirmation, closing); inside the page phase the record's mode leads from reading through
 * opening the keyboard and typing to the scroll back. The window's position_y serves as the scroll
 * offset, 16 units a line, and moves toward a target line. diary_layout supplies the line breaks
 * for both the scroll limit and the drawing, so the two agree. The keyboard is handed the page
 * inside the block, not a copy.
 */
#include "game/m_diary.h"
#include "assets/data_tables.h"

#include "game/game.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_keep_block.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "port/input/game_pointer.h"
#include "port/save/home_town.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Both start as empty rectangles. The upper bounds in in_area are exclusive, so an empty one
// contains no point, not even 0, 0.
diary_area diary_confirm_areas[2] = {};
diary_area diary_close_areas[2] = {};

void diary_data_tables(void) {
    // This string describes the memory of one diary_area, so a change to the struct's fields needs
    // the same change here.
    data_type<diary_area>("diary_area", "f32 f32 f32 f32");
    data_table("diary_confirm_areas", "diary_area", diary_confirm_areas);
    data_table("diary_close_areas", "diary_area", diary_close_areas);
}

namespace {

// The single record behind the window: window_data points here, and only the block inside it is
// allocated from the arena.
diary_record g_diary;

constexpr int32_t kDiaryBlockIndex = 2;
// 16 / 3, which covers one line in three frames at a frame factor of 1; the middle speed is 16 /
// 7, one line in seven. keyboard_running counts the same three and seven frames.
constexpr float kFastSpeed = 5.3333335f;
constexpr float kMiddleSpeed = 2.2857144f;
constexpr uint16_t kStickRight = 0x0100, kStickUp = 0x0800, kStickLeft = 0x0200, kStickDown = 0x0400;
constexpr uint16_t kStickBits = kStickRight | kStickUp | kStickLeft | kStickDown;
constexpr uint16_t kCUp = 0x0008, kCDown = 0x0004;

int16_t largest_top(const diary_record* d) { return static_cast<int16_t>(std::max(0, d->last_line - 6)); }

void relayout(diary_record* d) {
    d->length = static_cast<int16_t>(diary_trimmed_length(d->page, kDiaryPageBytes, ' '));
    d->last_line = static_cast<int16_t>(diary_layout(d->page, d->length, nullptr, &d->last_line_chars));
}

// Moves the view offset toward the target by the speed; snaps within 0.1. True when it has
// arrived (within 0.01).
bool view_toward(float* offset, float target, float speed) {
    // Scaled by the frame factor, so the speed is the same when frames take longer; the min and
    // max below keep a long step from passing the target.
    const float step = speed * math_frame_factor();
    if (*offset < target)
        *offset = std::min(*offset + step, target);
    else if (*offset > target)
        *offset = std::max(*offset - step, target);
    if (std::fabs(target - *offset) < 0.1f) *offset = target;
    return std::fabs(target - *offset) < 0.01f;
}

// The doubling and halving speed: doubled while more than 9 units away (at most top), halved
// within 7 (at least 1).
void adapt_speed(float* speed, float distance, float top) {
    // Between 7 and 9 the speed is kept. One line of 16 units from speed 1, at a frame factor of 1
    // and a top of 8, goes in steps of 1, 2, 4, 4, 2, 1, 1, 1: it speeds up, then slows down
    // before it arrives.
    if (distance > 9.0f)
        *speed = std::min(*speed * 2.0f, top);
    else if (distance < 7.0f)
        *speed = std::max(*speed * 0.5f, 1.0f);
}

// A window returning to its parent (state 4) makes the parent current again in this frame's move,
// which drops a request the parent makes before it; the diary asks for its next window only while
// the window above still slides out or once it has gone.
bool returning(submenu_manager* m, int32_t kind) {
    const submenu_window_state* c = submenu_window(m, kind);
    return c != nullptr && c->state == 4;
}
// Sliding out or returning.
bool closing(submenu_manager* m, int32_t kind) {
    const submenu_window_state* c = submenu_window(m, kind);
    return c != nullptr && c->next_state == 4;
}

void close_diary(submenu_window_state* w, uint16_t sound) {
    sound_system_se_start(sound);
    submenu_ovl_slide_start(w, kSlideNegative);
}

void read_input(diary_record* d) {
    const uint16_t pad = pad_pressed_buttons();
    uint16_t stick = 0;
    const PlayState* play = play_running;
    // At half strength or less the stick counts as released, which also ends a repeat.
    if (play != nullptr && play->stick.strength > 0.5f) {
        static constexpr uint16_t kQuarters[4] = {kStickRight, kStickUp, kStickLeft, kStickDown};
        // Adding 0x2000, an eighth of a turn, centres each quarter on its direction. An angle of
        // 0x3000 becomes 0x5000, and shifted by 14 that is 1, up; -0x4000 becomes -0x2000, then
        // -1, and the mask makes it 3, down.
        stick = kQuarters[((static_cast<int32_t>(play->stick.angle) + 0x2000) >> 14) & 3];
    }
    // Only a direction that was not there in the last frame counts as pressed. held carries the
    // stick alone, so the C buttons do not repeat.
    d->pressed = static_cast<uint16_t>((pad & (kCUp | kCDown)) | (stick & ~d->stick_before));
    d->held = stick;
    d->stick_before = stick;
}

// One scroll step of the kind; true when the top line moved.
bool scroll_step(diary_record* d, int32_t lines, uint8_t kind, float speed) {
    const int32_t top = std::clamp<int32_t>(d->top_line + lines, 0, largest_top(d));
    if (top == d->top_line) return false;
    d->top_line = static_cast<int16_t>(top);
    d->movement = kind;
    d->speed = speed;
    sound_system_se_start(53);
    return true;
}

void scroll_input(diary_record* d) {
    const uint16_t dir = d->held & (kStickUp | kStickDown);
    bool first = false;
    if (dir != d->repeat_bits) {
        // A new direction, a change or a release starts over.
        d->repeat_bits = dir;
        // Phase 1 is the single first step, 2 the repeat at middle speed, 3 the fast repeat. The
        // fields below hold the 30 frames before repeating starts and the 26 further frames before
        // it turns fast.
        d->repeat_phase = dir != 0 ? 1 : 0;
        d->repeat_delay = 30;
        d->repeat_second = 26;
        first = dir != 0;
    } else if (dir != 0) {
        if (d->repeat_delay > 0) d->repeat_delay--;
        if (d->repeat_phase >= 2 && d->repeat_second > 0) d->repeat_second--;
    }
    // The timers above have already run, so a held direction keeps ageing while a line is still
    // moving. The next step waits for the view to arrive, which makes the scroll speed set the
    // repeat rate.
    if (d->movement != kDiaryStill) return;
    const int32_t sign = dir == kStickUp ? -1 : 1;
    const uint8_t kind = dir == kStickUp ? kDiaryLineUp : kDiaryLineDown;
    if (d->pressed & kCUp) {
        scroll_step(d, -10, kDiaryTenUp, kFastSpeed);
    } else if (d->pressed & kCDown) {
        scroll_step(d, 10, kDiaryTenDown, kFastSpeed);
    } else if (first) {
        // The first step starts at speed 1, and movement_step then raises and lowers it.
        scroll_step(d, sign, kind, 1.0f);
    } else if (dir != 0 && d->repeat_delay == 0) {
        // repeat_second only counts down from phase 2 on, so the first repeat is always a middle
        // one.
        const bool middle = d->repeat_second > 0;
        d->repeat_phase = middle ? 2 : 3;
        scroll_step(d, sign, kind, middle ? kMiddleSpeed : kFastSpeed);
    }
}

void movement_step(diary_record* d, submenu_window_state* w) {
    if (d->movement == kDiaryStill) return;
    const float target = static_cast<float>(d->top_line) * 16.0f;
    // Only a single line step eases in and out. Repeats and ten-line jumps keep the speed they
    // were given, so a full jump of 160 units takes 30 frames at the fast speed.
    const bool first_line = d->repeat_phase <= 1 && (d->movement == kDiaryLineUp || d->movement == kDiaryLineDown);
    if (view_toward(&w->position_y, target, d->speed)) {
        d->movement = kDiaryStill;
        return;
    }
    if (first_line) adapt_speed(&d->speed, std::fabs(target - w->position_y), 8.0f);
}

bool in_area(const diary_area& a, float x, float y) { return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1; }

void reading(submenu_manager* m, submenu_window_state* w, diary_record* d) {
    read_input(d);
    uint16_t buttons = pad_pressed_buttons() & (0x8000 | 0x4000 | 0x1000);
    // With another window current, pointer input is not the diary's to handle.
    const hmts::GamePointerState* p = m->current_kind == kSubmenuDiary ? submenu_pointer() : nullptr;
    if (p != nullptr) {
        bool clicked = false;
        if (p->pressed & kPointerSecondary) {
            buttons |= 0x4000;
            clicked = true;
        } else if (p->pressed & kPointerPrimary) {
            // A read-only page has nothing to confirm, so a primary click anywhere closes it.
            if (d->read_only) {
                buttons |= 0x4000;
                clicked = true;
            } else {
                for (const diary_area& a : diary_confirm_areas)
                    if (in_area(a, p->x, p->y)) buttons |= 0x8000, clicked = true;
                for (const diary_area& a : diary_close_areas)
                    if (in_area(a, p->x, p->y)) buttons |= 0x4000, clicked = true;
            }
        }
        if (!clicked && p->wheel_steps != 0) {
            // The wheel acts as a direction held for this one frame: scroll_input sees it as new
            // and moves one line, however many steps were reported. read_input sets held from the
            // stick again in the next frame.
            const uint16_t bit = p->wheel_steps < 0 ? kStickUp : kStickDown;
            d->pressed |= bit;
            d->held = bit;
            d->stick_before = 0;
        }
    }
    scroll_input(d);
    movement_step(d, w);
    if (buttons == 0) return;
    if (d->read_only) {
        close_diary(w, 95);
        d->mode = kDiaryIdle;
        return;
    }
    // Tested before the confirming buttons, so closing wins when both kinds arrive in the same
    // frame.
    if (buttons & 0x4000) {
        close_diary(w, 4099);
        d->mode = kDiaryIdle;
        return;
    }
    sound_system_se_start(95);
    // May go beyond largest_top, since the typing view puts the cursor's line at the top and not
    // at the bottom. open_keyboard scrolls there before it asks for the keyboard.
    d->top_line = d->last_line;
    d->speed = 1.0f;
    d->drop_frames = 0;
    d->drop = 0.0f;
    d->mode = kDiaryOpenKeyboard;
}

void open_keyboard(submenu_manager* m, diary_record* d, submenu_window_state* w) {
    // After a refused confirmation the hint is already out of view, so its fall is skipped.
    if (d->reentry) {
        d->drop = -100.0f;
    } else if (d->drop > -100.0f) {
        const float n = static_cast<float>(d->drop_frames++);
        // The hint falls faster and faster: n = 1 gives -0.6, n = 12 gives -86.4, and n = 13 would
        // give -101.4 and is held at -100, the value tested below.
        d->drop = std::max(-0.6f * n * n, -100.0f);
    }
    const float target = 16.0f * static_cast<float>(d->top_line);
    const bool stopped = view_toward(&w->position_y, target, d->speed);
    if (!stopped) adapt_speed(&d->speed, std::fabs(target - w->position_y), 8.0f);
    // Both the scroll and the fall must be finished. Until then the mode stays the same and this
    // runs again in the next frame.
    if (!stopped || d->drop > -100.0f) return;
    if (d->reentry) {
        // On reentry the confirmation may still be on its way out, so the request waits until it
        // no longer heads for state 4.
        if (closing(m, kSubmenuConfirm)) return;
        submenu_set_request(m, kSubmenuKeyboard, 5, 0, d->page, 192);
    } else {
        submenu_set_request(m, kSubmenuKeyboard, 5, 32, d->page, 192);
    }
    d->reentry = 0;
    // Cannot match a cursor line plus 2, so the first typing frame takes up the cursor's line as
    // new.
    d->follow_line = -1;
    d->speed = 1.0f;
    d->mode = kDiaryKeyboardRunning;
}

void keyboard_running(submenu_manager* m, diary_record* d, submenu_window_state* w) {
    const keyboard_state* k = submenu_keyboard(m);
    const submenu_window_state* kw = submenu_window(m, kSubmenuKeyboard);
    if (k == nullptr) return;
    // The keyboard is closing: the text may have changed, so it is laid out again, and the
    // cursor's line is kept for a return from the confirmation.
    if (kw->next_state == 4) {
        relayout(d);
        d->kept_line = k->cursor_line;
        d->kept_cursor = k->cursor;
        d->top_line = k->cursor_line;
        d->speed = 1.0f;
        d->mode = kDiaryKeyboardDone;
        return;
    }
    // A cursor that changes line restarts the easing, so the speed of the last scroll is not
    // carried over.
    if (k->cursor_line + 2 != d->follow_line) {
        d->follow_line = static_cast<int16_t>(k->cursor_line + 2);
        d->speed = 1.0f;
    }
    // Renewed in each frame at that repeat level, so after the repeat ends the speed lasts just
    // long enough for one more line: 3 frames at 16 / 3 or 7 at 16 / 7.
    if (k->pad_repeat_level == 3)
        d->fast_frames = 3;
    else if (k->pad_repeat_level == 2)
        d->middle_frames = 7;
    const float target = 16.0f * static_cast<float>(k->cursor_line);
    float speed = d->speed;
    if (d->fast_frames > 0) {
        speed = kFastSpeed;
        d->fast_frames--;
    } else if (d->middle_frames > 0) {
        speed = kMiddleSpeed;
        d->middle_frames--;
    } else {
        // The top speed is 2 here, against 8 elsewhere, so the page follows ordinary typing
        // gently.
        adapt_speed(&d->speed, std::fabs(target - w->position_y), 2.0f);
        speed = d->speed;
    }
    view_toward(&w->position_y, target, speed);
}

// The keyboard reached its closing state when this mode began and may have gone while the view
// still moved, so the view is waited for, and the frame in which the keyboard returns: a
// confirmation asked for while it slides out opens over it and takes the diary as its parent once
// it has gone.
void keyboard_done(submenu_manager* m, diary_record* d, submenu_window_state* w) {
    const float target = std::max(0.0f, 16.0f * static_cast<float>(d->top_line) - 96.0f);
    const bool stopped = view_toward(&w->position_y, target, d->speed);
    if (!stopped) adapt_speed(&d->speed, std::fabs(target - w->position_y), 8.0f);
    if (!stopped || returning(m, kSubmenuKeyboard)) return;
    w->state = 3;
    d->mode = kDiaryConfirmWait;
    submenu_request_window(m, kSubmenuConfirm, 0, 0);
}

void page_procedure(submenu_manager* m, submenu_window_state* w, diary_record* d) {
    switch (d->mode) {
    case kDiaryReading: reading(m, w, d); break;
    case kDiaryOpenKeyboard: open_keyboard(m, d, w); break;
    case kDiaryKeyboardRunning: keyboard_running(m, d, w); break;
    case kDiaryKeyboardDone: keyboard_done(m, d, w); break;
    // The idle and confirmation modes do nothing here; the window state carries those phases.
    default: break;
    }
}

void after_confirmation(submenu_manager* m, submenu_window_state* w, diary_record* d) {
    const submenu_window_state* c = submenu_window(m, kSubmenuConfirm);
    // Waits for the moment the confirmation slides out, state 0 bound for 4; its arg_b then holds
    // the answer.
    if (c->state != 0 || c->next_state != 4) return;
    // The keyboard's text length and cursor are reset for either answer, before any reopening.
    if (keyboard_state* k = submenu_keyboard(m)) {
        k->length = 0;
        k->cursor = 0;
    }
    // An answer of 0 stores the whole block, not just this page. Any other answer leads back to
    // the keyboard with the text as it was typed.
    if (c->arg_b == 0) {
        d->mode = kDiaryIdle;
        // An unwritten page asks no sharing question: the window closes with the refusal.
        if (!menu_keep_block_store(d->block, kDiaryBlockBytes, kDiaryBlockIndex)) {
            submenu_ovl_slide_start(w, kSlideNegative);
            return;
        }
        submenu_request_window(m, kSubmenuDiaryQuestion, 0, 0);
        w->state = 2;
        return;
    }
    d->reentry = 1;
    // The view starts from where keyboard_done left it and scrolls until the line the cursor was
    // on is at the top again.
    d->top_line = d->kept_line;
    d->speed = 1.0f;
    d->mode = kDiaryOpenKeyboard;
    w->state = 1;
}

void draw_page(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const diary_record* d) {
    static const char* const kMonths[12] = {
        "assets/dia_win_january_tex_rgb_ia8.bin",   "assets/dia_win_february_tex_rgb_ia8.bin",
        "assets/dia_win_march_tex_rgb_ia8.bin",     "assets/dia_win_april_tex_rgb_ia8.bin",
        "assets/dia_win_may_tex_rgb_ia8.bin",       "assets/dia_win_june_tex_rgb_ia8.bin",
        "assets/dia_win_july_tex_rgb_ia8.bin",      "assets/dia_win_august_tex_rgb_ia8.bin",
        "assets/dia_win_september_tex_rgb_ia8.bin", "assets/dia_win_october_tex_rgb_ia8.bin",
        "assets/dia_win_november_tex_rgb_ia8.bin",  "assets/dia_win_december_tex_rgb_ia8.bin"};
    // One sideways shift per month, applied to the second heading piece, which is drawn separately
    // from the month name.
    static constexpr float kEntryOffsets[12] = {-26, -16, -40, -52, -57, -52, -57, -32, 0, -23, -6, -6};
    // Keeps the index inside both twelve-entry tables.
    const int32_t month = std::clamp<int32_t>(d->month, 0, 11);
    const float x = w->position_x, y = w->position_y;
    menu_piece(play, list, x, y);
    menu_call_asset(list, "assets/dia_win_v.bin:setup");
    menu_call_asset(list, "assets/dia_win_v.bin");
    menu_prim(list, 100, 100, 135);
    menu_call_asset(list, "assets/dia_win_v.bin:ruling");
    menu_prim(list, 30, 30, 90);
    menu_env(list, 175, 205, 255);
    menu_call_asset(list, kMonths[month]);
    menu_piece(play, list, x + kEntryOffsets[month], y);
    menu_prim(list, 50, 50, 115);
    menu_call_asset(list, "assets/dia_win_entry_tex.bin");
    // The lower parts of the page hang at fixed distances, 194 and then 164 further, below the
    // first, so all three scroll together.
    menu_piece(play, list, x, y - 194.0f);
    menu_call_asset(list, "assets/dia_win2_v.bin");
    menu_prim(list, 100, 100, 135);
    menu_call_asset(list, "assets/dia_win2_v.bin:ruling");
    menu_piece(play, list, x, y - 194.0f - 164.0f);
    menu_call_asset(list, "assets/dia_win3_v.bin");
    menu_prim(list, 100, 100, 135);
    menu_call_asset(list, "assets/dia_win3_v.bin:ruling");
}

void draw_lines(submenu_manager* m, PlayState* play, const submenu_window_state* w, const diary_record* d) {
    const bool typing = d->mode == kDiaryKeyboardRunning;
    // The stored length is only brought up to date when the keyboard closes, so while typing it is
    // worked out afresh in each frame.
    const int32_t length =
        typing ? diary_trimmed_length(d->page, kDiaryPageBytes, ' ') : static_cast<int32_t>(d->length);
    int16_t starts[kDiaryLines + 1];
    int16_t last_chars = 0;
    const int32_t last = diary_layout(d->page, length, starts, &last_chars);
    submenu_ovl_font_setup(m, play);
    for (int32_t i = 0; i <= last; ++i) {
        // A growing position_y raises the text by the same amount, and each line sits 16 below the
        // one before.
        const float y = 64.0f - w->position_y + 16.0f * static_cast<float>(i);
        if (y - 36.0f < -48.0f || y - 36.0f >= 192.0f) continue;
        int32_t n = i < last ? starts[i + 1] - starts[i] : last_chars;
        // The layout counts a line break with the line it ends. It is dropped for plain reading
        // but stays in the drawn text while typing.
        if (n > 0 && !typing && d->page[starts[i] + n - 1] == kLineBreak) n--;
        if (n > 0) menu_text(play, d->page + starts[i], n, w->position_x + 64.0f, y, 60, 60, 85, 1.0f);
    }
    // While typing, the keyboard's end mark after the text's last character (on a line the page
    // shows) and its cursor at the typed position, which also places the text-input area.
    const keyboard_state* k = typing ? submenu_keyboard(m) : nullptr;
    // Only the typing view goes further, to the end mark and the cursor.
    if (k == nullptr) return;
    const float left = w->position_x + 64.0f;
    const float end_y = 64.0f - w->position_y + 16.0f * static_cast<float>(last);
    if (k->draw_end_mark != nullptr && end_y - 36.0f >= -48.0f && end_y - 36.0f < 192.0f)
        k->draw_end_mark(play, menu_list(play),
                         left + static_cast<float>(font_text_width(d->page + starts[last], last_chars, 1)), end_y);
    if (k->draw_cursor != nullptr)
        k->draw_cursor(play, menu_list(play), left + static_cast<float>(k->cursor_x) - 7.0f,
                       64.0f - w->position_y + 16.0f * static_cast<float>(k->cursor_line));
}

void draw_hint(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const diary_record* d) {
    // The vertical position comes from the page's horizontal slide, so the hint comes and goes
    // with the page, and drop then moves it out for the keyboard.
    menu_piece(play, list, 0.0f, w->position_x + d->drop);
    menu_call_asset(list, "assets/dia_hyouji_v.bin:setup");
    menu_call_asset(list, "assets/dia_hyouji_v.bin");
    menu_env(list, 30, 130, 55);
    menu_call_asset(list, "assets/dir_win_diary_tex.bin");
    menu_call_asset(list, "assets/lat_sousa_2b1_tex_rgb_i4.bin");
    menu_prim(list, 255, 235, 235);
    menu_env(list, 145, 50, 40);
    menu_call_asset(list, "assets/dia_hyouji_v.bin:last");
}

} // namespace

// Only the end of the text is trimmed; the same character further inside stays. A text made up of
// nothing else gives 0.
int32_t diary_trimmed_length(const uint8_t* text, int32_t n, uint8_t character) {
    while (n > 0 && text[n - 1] == character) n--;
    return n;
}

void diary_page_clear(uint8_t* page) { std::memset(page, ' ', kDiaryPageBytes); }

// The pages follow two leading bytes, grouped by player and then by month. Player 1, month 2
// starts at 2 + kDiaryPlayerBytes + 2 * kDiaryPageBytes. Clamping keeps the result inside the
// block.
uint8_t* diary_page_of(uint8_t* block, int32_t player, int32_t month) {
    return block + 2 + std::clamp(player, 0, 3) * kDiaryPlayerBytes + std::clamp(month, 0, 11) * kDiaryPageBytes;
}

// Breaks the text at line breaks and wherever a glyph no longer fits, with no regard for words.
// Returns the index of the last line, so an empty text gives 0 with 0 characters. For two letters,
// a break and one letter, the starts are 0 and 3, the result is 1 and last_chars is 1. A break at
// the very end opens an empty last line.
int32_t diary_layout(const uint8_t* text, int32_t n, int16_t* starts, int16_t* last_chars) {
    int32_t line = 0, start = 0;
    int32_t width = 0;
    if (starts != nullptr) starts[0] = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = text[i];
        int32_t next_start = -1;
        if (c == kLineBreak) {
            next_start = i + 1;
        } else {
            const int32_t w = font_glyph_width(c, 1);
            if (width + w > static_cast<int32_t>(kDiaryLineWidth)) {
                next_start = i;
            } else {
                width += w;
                continue;
            }
        }
        // No line is left, so the text is cut here. Setting n makes last_chars count up to the
        // cut, including a break that ends this line.
        if (line == kDiaryLines - 1) {
            n = next_start;
            break;
        }
        line++;
        start = next_start;
        if (starts != nullptr) starts[line] = static_cast<int16_t>(start);
        width = 0;
        // The glyph that did not fit is already on the new line, and the loop will not visit it
        // again, so its width is counted here.
        if (c != kLineBreak) width = font_glyph_width(c, 1);
    }
    if (last_chars != nullptr) *last_chars = static_cast<int16_t>(std::max(0, n - start));
    return line;
}

void diary_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // Constructing again without a destruct keeps the arena block. It has to be saved before the
    // record is reset, which would lose the pointer.
    uint8_t* kept = m->overlay->window_data[kSubmenuDiary] != nullptr ? g_diary.block : nullptr;
    g_diary = diary_record{};
    g_diary.block = kept;
    m->overlay->window_data[kSubmenuDiary] = &g_diary;
    diary_record* d = &g_diary;
    submenu_window_state* w = submenu_window(m, kSubmenuDiary);
    if (d->block == nullptr) d->block = static_cast<uint8_t*>(game_arena_alloc_aligned(kDiaryBlockBytes, 32));
    // Done before the allocation is tested, because even a window that closes at once needs its
    // move procedure to run state 4.
    diary_window_set(m);
    if (d->block == nullptr) {
        // Without its block the window has nothing to show: it closes at once.
        w->state = 4;
        d->mode = kDiaryIdle;
        return;
    }
    // Cleared before the read, so bytes that the read does not fill are zero and not old arena
    // contents.
    std::memset(d->block, 0, kDiaryBlockBytes);
    submenu_ovl_slide_start(w, kSlideIn | kSlideNegative);
    pc_keep_block_read(d->block, kDiaryBlockBytes, kDiaryBlockIndex);
    d->read_only = w->arg_a != 0 ? 1 : 0;
    d->player = static_cast<int16_t>(std::clamp<int32_t>(w->arg_b, 0, 3));
    // Clamped at full width before narrowing: 65536 becomes 11, whereas narrowed first it would
    // turn into month 0.
    d->month = static_cast<int16_t>(std::clamp<int64_t>(w->extra, 0, 11));
    d->page = diary_page_of(d->block, d->player, d->month);
    // Needs the page pointer set just above, and gives reading its scroll limit.
    relayout(d);
    d->speed = 1.0f;
    d->mode = kDiaryReading;
    sound_system_se_start(95);
}

void diary_window_destruct(submenu_manager* m) {
    if (g_diary.block != nullptr) game_arena_free(g_diary.block);
    g_diary.block = nullptr;
    // Points into the freed block, so it has to go together with it.
    g_diary.page = nullptr;
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuDiary] = nullptr;
}

void diary_window_set(submenu_manager* m) {
    m->overlay->move_proc = diary_window_move;
    m->overlay->draw_proc = diary_window_draw;
}

void diary_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuDiary);
    diary_record* d = submenu_work<diary_record>(m, kSubmenuDiary);
    if (w->parent_move != nullptr) w->parent_move(m);
    if (d == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: page_procedure(m, w, d); break;
    // The sharing question has been asked; the diary stays open beneath it and slides out once it
    // has closed.
    case 2:
        if (submenu_window_closed(m, kSubmenuDiaryQuestion)) {
            close_diary(w, 95);
        }
        break;
    case 3: after_confirmation(m, w, d); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void diary_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuDiary);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const diary_record* d = submenu_work<diary_record>(m, kSubmenuDiary);
    // A window that failed to get its block has no page, so only its parent is drawn.
    if (d == nullptr || d->block == nullptr || d->page == nullptr) return;
    TwoEndArena* list = menu_list(play);
    draw_page(play, list, w, d);
    draw_lines(m, play, w, d);
    // The hint belongs to a page that can be edited. It stays through the slide and the fall in
    // open_keyboard, and is gone once the keyboard runs.
    if (w->arg_a == 0 && (w->state == 0 || w->state == 1) &&
        (d->mode == kDiaryReading || d->mode == kDiaryOpenKeyboard))
        draw_hint(play, list, w, d);
}
