/*
 * Lets the player page through the posted notices and write a new one. The window state leads from
 * sliding, through reading and page turning, to typing and the confirm window, while the record's
 * mode tells what happens within the reading state. Moving and drawing share that record: page is
 * the notice being moved to, shown_page the one last settled on, and position_x the offset of the
 * incoming page. A new notice stays in the record's own buffer until the player confirms it, and
 * only then goes to the board.
 */
#include "game/m_notice_window.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_font.h"
#include "game/m_keyboard.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

notice_board_record g_board;
const uint8_t* g_vertices = nullptr;

constexpr uint16_t kNoticePadA = 0x8000, kNoticePadB = 0x4000, kNoticePadStart = 0x1000;
constexpr uint16_t kCRight = 0x1, kCLeft = 0x2, kCDown = 0x4, kCUp = 0x8;
// Pixels per frame at a frame factor of 1, used as the steady speed of a turn and as the limit
// when easing.
constexpr float kTurnSpeed = 74.0f;

// Which way the pages turn (+1 toward the last page, -1 toward the first), kept in the window's
// own word.
int32_t& turn_direction(submenu_window_state* w) { return w->window_use[0]; }

// Moves the value toward the target and returns true on arrival. Within 0.1 it is set to the exact
// target, so callers can rely on the final position.
bool ease(float* value, float target) {
    math_ease_f32(value, target, 0.4f, kTurnSpeed, 2.5f);
    if (std::fabs(*value - target) < 0.1f) {
        *value = target;
        return true;
    }
    return false;
}

// Null for a page outside the board, which makes draw_page draw nothing.
uint8_t* notice_slot(int32_t page) {
    return page >= 0 && page < kNotices ? common_data.save.notice_board[page] : nullptr;
}

// The distance d must not be 0, since it decides the divisor. A long jump takes at most three
// turns.
void start_turn(submenu_window_state* w, notice_board_record* b, int32_t d) {
    b->mode = kNoticeTurning;
    b->turn_steps = static_cast<uint8_t>(std::min(std::abs(d), 3));
    // From page 0 to 7 the first turn goes to 7 / 3 = 2; turning() then picks 4 and finally 7.
    b->page = static_cast<uint8_t>(b->page + d / b->turn_steps);
    turn_direction(w) = d > 0 ? 1 : -1;
    // The incoming page starts one screen width away, on the right when going toward later
    // notices.
    w->position_x = d > 0 ? 320.0f : -320.0f;
    sound_system_se_start(95);
}

// A vertex takes 16 bytes. Without loaded vertices the result is null and the pointer marks do not
// respond.
const uint8_t* quad(int32_t vertex) { return g_vertices != nullptr ? g_vertices + 16 * vertex : nullptr; }

// Translates the pointer into pad button bits, so reading() handles both in the same way. It gives
// nothing unless the board is the current window.
uint32_t pointer_input(submenu_manager* m) {
    const hmts::GamePointerState* p = m->current_kind == kSubmenuNoticeBoard ? submenu_pointer() : nullptr;
    if (p == nullptr) return 0;
    uint32_t in = (p->pressed & kPointerSecondary) ? kNoticePadB : 0;
    if (p->wheel_steps < 0) in |= kCLeft;
    if (p->wheel_steps > 0) in |= kCRight;
    if (!(p->pressed & kPointerPrimary)) return in;
    // The quads are measured from the screen centre with y upward: pointer position 200, 100
    // becomes 40, 20.
    const float x = p->x - 160.0f, y = 120.0f - p->y;
    struct Mark {
        int32_t vertex;
        uint32_t bits;
    };
    // First vertex of each clickable quad and the button it stands for. The last one uses vertices
    // 48 to 51, which is why the file table holds 52.
    static constexpr Mark kMarks[] = {{44, kCLeft}, {48, kCRight},     {20, kCDown},
                                      {24, kCUp},   {28, kNoticePadB}, {32, kNoticePadA}};
    for (const Mark& mark : kMarks) {
        const uint8_t* q = quad(mark.vertex);
        if (q != nullptr && submenu_ovl_point_in_quad(q, x, y, 0.0f)) in |= mark.bits;
    }
    return in;
}

void write_new(submenu_manager* m, submenu_window_state* w, notice_board_record* b) {
    b->mode = kNoticeNewPage;
    b->page = kNoticeNewPageSlot;
    w->position_x = 320.0f;
    std::memset(b->new_notice, ' ', kNoticeText);
    // The date is taken when writing starts and is not renewed when the notice is posted.
    std::memcpy(b->new_notice + kNoticeText, &game_clock().now, sizeof(RtcDateTime));
    sound_system_se_start(95);
    // The keyboard works directly on the record's buffer, which draw_page shows and after_confirm
    // posts.
    submenu_set_request(m, kSubmenuKeyboard, kKeyboardNoticeBoard, 32, b->new_notice, 192);
}

void reading(submenu_manager* m, submenu_window_state* w, notice_board_record* b) {
    const uint32_t in = pad_pressed_buttons() | pointer_input(m);
    const uint8_t s = b->stick_dir;
    // An empty board has no page to move to.
    if (b->count > 0) {
        // Left and right move one page, down jumps to the first and up to the last. turning()
        // relies on longer jumps going to an end of the board.
        const int32_t page = b->page, last = b->count - 1;
        int32_t d = 0;
        if (page > 0 && (s == 0 || (in & kCLeft)))
            d = -1;
        else if (page < last && (s == 4 || (in & kCRight)))
            d = 1;
        else if (page > 0 && (s == 6 || (in & kCDown)))
            d = -page;
        else if (page < last && (s == 2 || (in & kCUp)))
            d = last - page;
        if (d != 0) {
            start_turn(w, b, d);
            // A page turn takes precedence over A, B and Start pressed in the same frame.
            return;
        }
    }
    if (in & kNoticePadA) {
        write_new(m, w, b);
    } else if (in & (kNoticePadB | kNoticePadStart)) {
        submenu_ovl_slide_start(w, kSlideAlongY);
        sound_system_se_start(381);
    }
}

// Intermediate turns run at a steady speed and the last one eases to a stop.
void turning(submenu_window_state* w, notice_board_record* b) {
    bool arrived;
    if (b->turn_steps <= 1) {
        arrived = ease(&w->position_x, 0.0f);
    } else {
        const float step = kTurnSpeed * math_frame_factor();
        // Testing before subtracting prevents overshoot. At a frame factor of 1 the offset goes
        // 320, 246, 172, 98, 24 and then 0.
        if (std::fabs(w->position_x) <= step) {
            w->position_x = 0.0f;
            arrived = true;
        } else {
            w->position_x -= w->position_x > 0.0f ? step : -step;
            arrived = false;
        }
    }
    if (!arrived) return;
    b->turn_steps--;
    // The page that arrived becomes the shown one before the next is chosen, so the drawing code
    // has the right outgoing page.
    b->shown_page = b->page;
    if (b->turn_steps == 0) {
        w->position_x = 0.0f;
        b->mode = kNoticeReading;
        return;
    }
    sound_system_se_start(95);
    // The offset is 0 on arrival and no longer tells the direction, so it is read from the
    // window's own word.
    const int32_t dir = turn_direction(w);
    w->position_x = dir > 0 ? 320.0f : -320.0f;
    if (dir > 0)
        b->page = static_cast<uint8_t>(b->page + (b->count - b->page - 1) / b->turn_steps);
    else
        b->page = static_cast<uint8_t>(b->page - b->page / b->turn_steps);
}

void mode_step(submenu_manager* m, submenu_window_state* w, notice_board_record* b) {
    const PlayState* play = play_running;
    // Without a running play the stick counts as centred, which is direction 8.
    b->stick_dir = play != nullptr ? notice_board_stick_direction(play->stick.angle, play->stick.strength2) : 8;
    switch (b->mode) {
    case kNoticeReading: reading(m, w, b); break;
    case kNoticeTurning: turning(w, b); break;
    case kNoticeNewPage: {
        // Both eases are run before their results are combined; joining the calls with && would
        // hold the second back until the first had finished.
        const bool x_done = ease(&w->position_x, 0.0f);
        const bool y_done = ease(&b->board_y, -100.0f);
        if (x_done && y_done) w->state = 2;
        break;
    }
    case kNoticeReturning: {
        const bool x_done = ease(&w->position_x, 0.0f);
        const bool y_done = ease(&b->board_y, 0.0f);
        if (x_done && y_done) b->mode = kNoticeReading;
        break;
    }
    default: break;
    }
}

void writing(submenu_manager* m, submenu_window_state* w, notice_board_record* b) {
    const keyboard_state* k = submenu_keyboard(m);
    // Once the keyboard is finished, the confirm window is requested and after_confirm takes over.
    if (submenu_window(m, kSubmenuKeyboard)->next_state == 4) {
        w->state = 3;
        submenu_request_window(m, kSubmenuConfirm, 1, 0);
        return;
    }
    if (k == nullptr) return;
    const int32_t line = k->cursor_line;
    if (line < b->top_line) {
        b->top_line = static_cast<uint8_t>(line);
        w->speed_y = 1.0f;
    } else if (line >= b->top_line + 3) {
        b->top_line = static_cast<uint8_t>(line - 2);
        w->speed_y = 1.0f;
    }
    const float target = 16.0f * static_cast<float>(b->top_line);
    // The speed doubles up to 4 while far away and halves down to 1 when near; between 7 and 9
    // pixels it stays. At a frame factor of 1, a scroll of 16 goes through 2, 6, 10, 12, 13, 14,
    // 15 and 16.
    const float distance = std::fabs(target - w->position_y);
    if (distance > 9.0f)
        w->speed_y = std::min(std::max(w->speed_y, 1.0f) * 2.0f, 4.0f);
    else if (distance < 7.0f)
        w->speed_y = std::max(w->speed_y * 0.5f, 1.0f);
    const float step = math_frame_factor() * w->speed_y;
    if (distance < 0.1f || distance <= step)
        w->position_y = target;
    else
        w->position_y += w->position_y < target ? step : -step;
}

// A posted notice ends the errand of writing one: its step bits are cleared.
void errand_notice_written() {
    if (!event_player_flag_a()) return;
    uint8_t* errand = quest_find_active();
    if (errand == nullptr) return;
    uint16_t bits;
    std::memcpy(&bits, errand, 2);
    // Only an errand whose low byte is 0x25 and that still has a step bit set is changed: 0x0225
    // becomes 0x0025. The bytes are copied in and out because the errand is only known as a byte
    // pointer.
    if ((bits & 3) == 1 && (bits & 0xFC) == 0x24 && (bits & 0x1E00) != 0) {
        bits = static_cast<uint16_t>(bits & ~0x1E00);
        std::memcpy(errand, &bits, 2);
    }
}

void after_confirm(submenu_manager* m, submenu_window_state* w, notice_board_record* b) {
    // The text scrolls back to the top while the confirm window is open, with the speed doubling
    // up to 16. From 48 it goes 47, 45, 41, 33, 17, 1 and 0.
    if (w->position_y > 0.0f) {
        w->speed_y = std::max(w->speed_y, 1.0f);
        w->position_y = std::max(0.0f, w->position_y - w->speed_y);
        w->speed_y = std::min(w->speed_y * 2.0f, 16.0f);
        if (w->position_y == 0.0f) w->speed_y = 0.0f;
    }
    if (!submenu_window_closed(m, kSubmenuConfirm)) return;
    switch (submenu_window(m, kSubmenuConfirm)->arg_b) {
    case 0:
        // The buffer already carries its date behind the text, so it can be posted as it is.
        board_post(b->new_notice);
        submenu_ovl_slide_start(w, kSlideAlongY);
        errand_notice_written();
        break;
    case 1:
        // Back to typing with the text kept. The mode is still kNoticeNewPage, so state 1 leads on
        // to state 2 once both eases report arrival.
        submenu_set_request(m, kSubmenuKeyboard, kKeyboardNoticeBoard, 0, b->new_notice, 192);
        w->state = 1;
        break;
    default:
        w->state = 1;
        b->mode = kNoticeReturning;
        b->page = static_cast<uint8_t>(b->count - 1);
        w->position_x = -320.0f;
        break;
    }
}

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// A page at horizontal offset x with its text moved down by dy.
void draw_page(submenu_manager* m, PlayState* play, const notice_board_record* b, int32_t page, float x, float dy) {
    const float y = -dy;
    const uint8_t* notice = page == kNoticeNewPageSlot ? b->new_notice : notice_slot(page);
    if (notice == nullptr) return;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/kei_win_v.bin:page");
    submenu_ovl_font_setup(m, play);
    static const uint8_t kEntry[] = "entry";
    menu_text(play, kEntry, 5, x + 40.0f, 46.0f - y, 0, 0, 255, 0.75f);
    uint8_t number[2];
    // A new notice shows the number it will get. On a full board that stays 15, because posting
    // drops the oldest.
    const int32_t n = page == kNoticeNewPageSlot ? std::min(b->count + 1, 15) : page + 1;
    font_number_to_text(number, 2, n, 2, 0, 1, 0);
    menu_text(play, number, 2, x + 63.0f, 46.0f - y, 0, 0, 255, 0.75f);
    RtcDateTime date;
    std::memcpy(&date, notice + kNoticeText, sizeof date);
    // A month outside 1 to 12 would index past the table, so it is shown as question marks.
    const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "???";
    const auto month_n = static_cast<int32_t>(std::strlen(month));
    const auto* month_text = reinterpret_cast<const uint8_t*>(month);
    // The month is right-aligned to end at 213, just before the day, so its width is measured at
    // the drawn scale of 0.75.
    const float month_w = 0.75f * static_cast<float>(font_text_width(month_text, month_n, 1));
    menu_text(play, month_text, month_n, x + 213.0f - month_w, 46.0f - y, 0, 0, 255, 0.75f);
    uint8_t day[2], year[4];
    font_number_to_text(day, 2, date.day, 2, 0, 1, 0);
    font_number_to_text(year, 4, date.year, 4, 0, 1, 0);
    static const uint8_t kComma[] = ",";
    menu_text(play, day, 2, x + 215.0f, 46.0f - y, 0, 0, 255, 0.75f);
    menu_text(play, kComma, 1, x + 227.0f, 46.0f - y, 0, 0, 255, 0.75f);
    menu_text(play, year, 4, x + 233.0f, 46.0f - y, 0, 0, 255, 0.75f);
    // Up to six lines, broken at line breaks or before a character that passes 192 pixels.
    int32_t start = 0;
    for (int32_t line = 0; line < 6 && start < static_cast<int32_t>(kNoticeText); line++) {
        int32_t end = start, width = 0;
        while (end < static_cast<int32_t>(kNoticeText) && notice[end] != kKeyLineBreak) {
            const int32_t cw = font_glyph_width(notice[end], 1);
            // The character that does not fit is left for the next line, so none is lost.
            if (width + cw > 192) break;
            width += cw;
            end++;
        }
        if (end > start)
            menu_text(play, notice + start, end - start, x + 63.0f, 63.0f + 16.0f * line - y, 30, 0, 0, 1.0f);
        // A line break is skipped, while a wrapped line goes on with the character that did not
        // fit.
        start = end < static_cast<int32_t>(kNoticeText) && notice[end] == kKeyLineBreak ? end + 1 : end;
    }
}

} // namespace

void notice_board_set_vertices(const void* vertices) { g_vertices = static_cast<const uint8_t*>(vertices); }

namespace {

// The board's vertices as the data file gives them, up to the last quad the pointer tests read.
GfxVertex g_notice_file_vertices[52];

void notice_file_vertices_loaded() {
    // The second argument tells whether the vertices in use are the ones from the file.
    game_data_loaded(g_notice_file_vertices, g_vertices == reinterpret_cast<const uint8_t*>(g_notice_file_vertices),
                     notice_board_set_vertices);
}

} // namespace

void notice_board_data_tables(void) {
    data_table("notice_board_vertices", "GfxVertex", g_notice_file_vertices, notice_file_vertices_loaded);
}

// Gives the one vertical offset that the board, the page and the cursor share. During the slide
// board_y already contains position_y, so it must not be subtracted again; later position_y is the
// text scroll.
float notice_board_text_offset(submenu_manager* m) {
    const submenu_window_state* w = submenu_window(m, kSubmenuNoticeBoard);
    const notice_board_record* b = submenu_work<notice_board_record>(m, kSubmenuNoticeBoard);
    if (w == nullptr || b == nullptr) return 0.0f;
    return b->board_y - (w->state == 0 ? 0.0f : w->position_y);
}

// Splits the circle into eight sectors 0x2000 wide, centred on multiples of 0x2000, and returns 8
// for a weak push. For example 0x4000 gives 2 and -0x4000 gives 6.
uint8_t notice_board_stick_direction(int16_t angle, float strength) {
    if (strength < 0.2f) return 8;
    const int32_t a = angle;
    // This sector wraps around the end of the 16-bit range and must be tested first, because the
    // open-ended tests below assume it is gone.
    if (a >= 0x7000 || a < -0x7000) return 0;
    if (a >= -0x1000 && a < 0x1000) return 4;
    if (a >= 0x1000 && a < 0x3000) return 3;
    if (a >= 0x3000 && a < 0x5000) return 2;
    if (a >= 0x5000) return 1;
    if (a >= -0x3000) return 5;
    if (a >= -0x5000) return 6;
    return 7;
}

void notice_board_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    m->overlay->window_data[kSubmenuNoticeBoard] = &g_board;
    submenu_window_state* w = submenu_window(m, kSubmenuNoticeBoard);
    submenu_ovl_slide_start(w, kSlideIn | kSlideAlongY);
    sound_system_se_start(380);
    notice_board_record* b = &g_board;
    b->mode = kNoticeReading;
    b->top_line = 0;
    // The number of notices is taken once at opening, and the board starts on the newest one.
    b->count = static_cast<uint8_t>(board_first_free());
    b->page = b->count > 0 ? static_cast<uint8_t>(b->count - 1) : kNoticeNoPage;
    b->shown_page = b->page;
    b->turn_steps = 0;
    b->board_y = w->position_x;
    b->stick_dir = 8;
    bgm_set_duck_e(3);
    notice_board_set(m);
}

void notice_board_destruct(submenu_manager* m) {
    // With the slot cleared, moving and drawing find no record and stop early.
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuNoticeBoard] = nullptr;
}

void notice_board_set(submenu_manager* m) {
    m->overlay->move_proc = notice_board_move;
    m->overlay->draw_proc = notice_board_draw;
}

void notice_board_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuNoticeBoard);
    if (w->parent_move != nullptr) w->parent_move(m);
    notice_board_record* b = submenu_work<notice_board_record>(m, kSubmenuNoticeBoard);
    if (b == nullptr) return;
    switch (w->state) {
    case 0:
        submenu_ovl_slide_step(m, w);
        // The board follows the slide, with the sign turned because board_y counts downward.
        b->board_y = -w->position_y;
        break;
    case 1: mode_step(m, w, b); break;
    case 2: writing(m, w, b); break;
    case 3: after_confirm(m, w, b); break;
    case 4:
        bgm_set_duck_e(5);
        submenu_ovl_open_window(m, w);
        break;
    default: break;
    }
}

void notice_board_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuNoticeBoard);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const notice_board_record* b = submenu_work<notice_board_record>(m, kSubmenuNoticeBoard);
    if (b == nullptr || play == nullptr) return;
    TwoEndArena* list = menu_list(play);
    const float page_y = notice_board_text_offset(m);
    menu_piece(play, list, 0.0f, -page_y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/kei_win_v.bin");
    menu_call_asset(list, "assets/kei_win_pin_tex.bin");
    // The arrows and the stick picture appear only while reading; an arrow is shown only if there
    // is a page in that direction.
    if (b->mode == kNoticeReading) {
        if (b->count > 0 && b->page != kNoticeNoPage && b->page + 1 < b->count)
            menu_call_asset(list, "assets/kei_hyouji_v.bin:later");
        if (b->count > 0 && b->page != kNoticeNoPage && b->page > 0)
            menu_call_asset(list, "assets/kei_hyouji_v.bin:earlier");
        static constexpr const char* kSticks[9] = {
            "assets/kei_win_st0_tex_rgb_ia8.bin", "assets/kei_win_st1_tex_rgb_ia8.bin",
            "assets/kei_win_st2_tex_rgb_ia8.bin", "assets/kei_win_st3_tex_rgb_ia8.bin",
            "assets/kei_win_st4_tex_rgb_ia8.bin", "assets/kei_win_st5_tex_rgb_ia8.bin",
            "assets/kei_win_st6_tex_rgb_ia8.bin", "assets/kei_win_st7_tex_rgb_ia8.bin",
            "assets/kei_win_st8_tex_rgb_ia8.bin"};
        menu_call_asset(list, kSticks[b->stick_dir <= 8 ? b->stick_dir : 8]);
    }
    // While reading, the settled page is drawn; in the other modes it is the page on its way in,
    // or the new notice.
    if (b->shown_page != kNoticeNoPage || b->mode != kNoticeReading)
        draw_page(m, play, b, b->mode == kNoticeReading ? b->shown_page : b->page, w->position_x, page_y);
    // The outgoing page is drawn one screen width from the incoming one, on the side it leaves by:
    // with the new page at 100, the old one is at -220.
    if (b->mode == kNoticeTurning && b->shown_page != b->page)
        draw_page(m, play, b, b->shown_page, w->position_x + (w->position_x > 0.0f ? -320.0f : 320.0f), page_y);
    const keyboard_state* k = submenu_keyboard(m);
    // The cursor uses the text origin of draw_page, 63 across and 16 pixels per line, so both must
    // be changed together.
    if (w->state == 2 && k != nullptr) {
        if (k->draw_cursor != nullptr)
            k->draw_cursor(play, list, k->cursor_x + w->position_x + 63.0f - 7.0f,
                           63.0f + 16.0f * static_cast<float>(k->cursor_line) + page_y);
    }
}
