/*
 * Runs a small message box laid over its parent window: it grows from nothing, waits for a button
 * or the pointer, shrinks and hands control back. Construction attaches the shared work area and
 * installs the move and draw procedures. State 0 animates the scale and then enters next_state,
 * state 1 reads input, and state 4 leaves the box through submenu_ovl_open_window. Drawing and
 * pointer hits take their text positions from the same layout function, so an answer is hit where
 * it is drawn.
 */
#include "game/m_warning_window.h"

#include "game/m_font.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "port/input/game_pointer.h"

#include <cstring>

namespace {

// The one work area for this window. Construction resets it and offers it to the overlay, so two
// warning windows cannot be open with separate state.
warning_work g_warning;

// Each line holds its x from the box's left edge, its advance down from the line before, and its
// text. No has advance 0, which puts it on the same row as Yes.
const warning_line k0[] = {{70, 28, "You can't hold"},
                           {40, 24, "any more letters! Want to"},
                           {36, 24, "throw away some old ones?"},
                           {94, 24, "Yes"},
                           {140, 0, "No"}};
const warning_line k1[] = {{44, 40, "You can't pull out a present"}, {40, 24, "when your item screen is full!"}};
const warning_line k2[] = {{66, 40, "You can't carry"}, {44, 24, "more than 99,999 Bells!"}};
const warning_line k3[] = {{70, 40, "You can't mail"}, {42, 24, "turnips or living things!"}};
const warning_line k4[] = {{74, 40, "You can't mail"}, {38, 24, "someone else's belongings!"}};
const warning_line k9[] = {{68, 40, "You can't put"}, {50, 24, "any more items out!"}};
const warning_line k10[] = {{68, 40, "You can't put"}, {46, 24, "any more items there!"}};
const warning_line k11[] = {{72, 40, "You can't drop"}, {54, 24, "any more items here!"}};
const warning_line k12[] = {{39, 46, "You can't plant anything here!"}};
const warning_line k13[] = {
    {48, 37, "You can't open a bag"}, {50, 24, "unless you have room"}, {52, 24, "for three more items!"}};
const warning_line k14[] = {{74, 40, "You can't mail"}, {62, 24, "a wrapped present!"}};
const warning_line k15[] = {
    {85, 40, "You can't carry"}, {82, 24, "any more letters,"}, {45, 24, "so you can't write a new one!"}};
const warning_line k16[] = {{47, 40, "You can't pull anything out"}, {41, 24, "when your item screen is full!"}};
const warning_line k17[] = {{38, 46, "There's already music in there!"}};
const warning_line k18[] = {{54, 40, "Your item screen is full,"}, {48, 24, "so you can't use a pattern!"}};
const warning_line k19[] = {{40, 46, "You can't put a sign up here!"}};
const warning_line k20[] = {{44, 40, "You can put signs up only"}, {64, 24, "in your own village!"}};
const warning_line k21[] = {{31, 46, "You can't put signs on the island!"}};
const warning_line k22[] = {{60, 40, "You can't mail"}, {54, 24, "an exercise card!"}};
const warning_line k23[] = {{38, 46, "This diary is locked!"}};
const warning_line k24[] = {{72, 40, "You can't leave"}, {44, 24, "this QVN on the island!"}};
const warning_line k25[] = {{54, 40, "You don't have room"}, {63, 24, "to write any more."}};
const warning_line k26[] = {
    {59, 40, "You entered letters"}, {45, 24, "that have nothing to do"}, {63, 24, "with secret codes!"}};
const warning_line k27[] = {{60, 40, "You can't mail"}, {80, 24, "this item!"}};

template <int N>
constexpr warning_message msg(float w, float h, const warning_line (&lines)[N]) {
    // N comes from the array itself, so the line count follows the text when lines are added or
    // removed.
    return {w, h, N, lines};
}

// The position in this table is the message number. Entries 5 to 8 have no lines, so the loops
// over line_count never touch their null pointer.
const warning_message kMessages[kWarningMessages] = {
    msg(1.0f, 1.2f, k0),      msg(1.15f, 1.0f, k1),     msg(1.0f, 1.0f, k2),      msg(1.0f, 1.0f, k3),
    msg(1.0f, 1.0f, k4),      {1.0f, 1.0f, 0, nullptr}, {1.0f, 1.0f, 0, nullptr}, {1.0f, 1.0f, 0, nullptr},
    {1.0f, 1.0f, 0, nullptr}, msg(0.95f, 1.0f, k9),     msg(0.95f, 1.0f, k10),    msg(1.0f, 1.0f, k11),
    msg(1.15f, 0.9f, k12),    msg(1.0f, 1.15f, k13),    msg(1.0f, 1.0f, k14),     msg(1.15f, 1.2f, k15),
    msg(1.15f, 1.0f, k16),    msg(1.15f, 0.9f, k17),    msg(1.13f, 1.0f, k18),    msg(1.13f, 0.9f, k19),
    msg(1.1f, 1.0f, k20),     msg(1.15f, 0.9f, k21),    msg(0.9f, 1.0f, k22),     msg(0.9f, 0.9f, k23),
    msg(1.0f, 1.0f, k24),     msg(1.0f, 1.0f, k25),     msg(1.0f, 1.2f, k26),     msg(0.9f, 1.0f, k27),
};

int32_t length_of(const warning_line& line) { return static_cast<int32_t>(std::strlen(line.text)); }
const uint8_t* text_of(const warning_line& line) { return reinterpret_cast<const uint8_t*>(line.text); }

// Font positions of a message's lines at the scale.
void line_places(const submenu_window_state* w, const warning_message& m, float scale, float* xs, float* ys) {
    // The box is centred on (160, 120) and position_y counts upwards, hence the minus below. For
    // message 0 at scale 1 and position 0, left is 40 and the top is 48, so its first line lands
    // at (110, 76) and Yes and No share y 148.
    const float left = w->position_x + 160.0f - m.box_w * 120.0f * scale;
    float y = 120.0f - w->position_y - m.box_h * 60.0f * scale;
    for (int32_t i = 0; i < m.line_count; i++) {
        y += scale * m.lines[i].advance;
        xs[i] = left + scale * m.lines[i].x;
        ys[i] = y;
    }
}

// Message 0's answers are its lines 3 (Yes) and 4 (No).
constexpr int32_t kAnswerLine = 3;

// Turns the pointer into the button bits main_state already understands. Over message 0 it also
// moves the cursor, and a primary press counts only on an answer; the other messages close on a
// primary press anywhere.
int32_t pointer_input(submenu_manager* m, submenu_window_state* w, warning_work* q) {
    const hmts::GamePointerState* p = m->current_kind == kSubmenuWarning ? submenu_pointer() : nullptr;
    if (p == nullptr) return 0;
    if (p->pressed & kPointerSecondary) return static_cast<int32_t>(kMenuB);
    if (w->arg_a == 0) {
        const warning_message& msg0 = kMessages[0];
        float xs[5], ys[5];
        // main_state calls this after grow_state has clamped the scale to 1, so the unscaled text
        // width and the height of 16 below fit the drawn answers.
        line_places(w, msg0, q->scale, xs, ys);
        for (int32_t a = 0; a < 2; a++) {
            const warning_line& line = msg0.lines[kAnswerLine + a];
            const float width = static_cast<float>(font_text_width(text_of(line), length_of(line), 1));
            const float x = xs[kAnswerLine + a], y = ys[kAnswerLine + a];
            if (p->x >= x - 2.0f && p->x < x + width + 2.0f && p->y >= y && p->y < y + 16.0f) {
                // Sounds only when the cursor changes; otherwise resting on an answer would repeat
                // the sound on every call.
                if (q->cursor != a) sound_system_se_start(1);
                q->cursor = static_cast<uint8_t>(a);
                if (p->pressed & kPointerPrimary) return static_cast<int32_t>(kMenuA);
            }
        }
        return 0;
    }
    return (p->pressed & kPointerPrimary) ? static_cast<int32_t>(kMenuA) : 0;
}

void grow_state(submenu_window_state* w, warning_work* q) {
    q->scale += q->growing ? 0.2f : -0.2f;
    // The tests are strict, so a scale landing exactly on 1 or 0 takes one more call to pass the
    // limit. It is then clamped and the state moves on: to 1 after growing, to 4 after shrinking.
    if (q->scale > 1.0f || q->scale < 0.0f) {
        q->scale = q->scale > 1.0f ? 1.0f : 0.0f;
        w->state = w->next_state;
    }
}

void main_state(submenu_manager* m, submenu_window_state* w, warning_work* q) {
    // pointer_input may already have moved the cursor here, so a press on an answer confirms that
    // answer in the same call.
    const int32_t input = m->overlay->repeat_buttons | pointer_input(m, w, q);
    if (input & (kMenuA | kMenuB | kMenuStart)) {
        w->state = 0;
        w->next_state = 4;
        q->growing = 0;
        // B means No wherever the cursor stands. Messages without a question keep the cursor at 1
        // from construction, so they never reach the Yes sound.
        if (input & kMenuB)
            q->cursor = 1;
        else if (q->cursor == 0)
            sound_system_se_start(1077);
        // Only the question writes arg_b; for the other messages the value stays as it was.
        if (w->arg_a == 0) w->arg_b = q->cursor;
        return;
    }
    if (w->arg_a != 0) return;
    if ((input & kMenuLeft) && q->cursor == 1) {
        q->cursor = 0;
        sound_system_se_start(1);
    } else if ((input & kMenuRight) && q->cursor == 0) {
        q->cursor = 1;
        sound_system_se_start(1);
    }
}

} // namespace

const warning_message& warning_message_of(int32_t n) { return kMessages[n >= 0 && n < kWarningMessages ? n : 5]; }

void warning_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuWarning] == nullptr) m->overlay->window_data[kSubmenuWarning] = &g_warning;
    submenu_window_state* w = submenu_window(m, kSubmenuWarning);
    w->state = 0;
    w->next_state = 1;
    // Starts on No, so confirming at once does not choose Yes.
    g_warning.cursor = 1;
    g_warning.growing = 1;
    g_warning.scale = 0.0f;
    warning_window_set(m);
}

void warning_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuWarning] = nullptr;
}

void warning_window_set(submenu_manager* m) {
    m->overlay->move_proc = warning_window_move;
    m->overlay->draw_proc = warning_window_draw;
}

void warning_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuWarning);
    // The parent moves first, and still moves when this window has no work area.
    if (w->parent_move != nullptr) w->parent_move(m);
    warning_work* q = submenu_work<warning_work>(m, kSubmenuWarning);
    if (q == nullptr) return;
    switch (w->state) {
    case 0: grow_state(w, q); break;
    case 1: main_state(m, w, q); break;
    // Nothing here leaves state 4, so the call repeats on each move until the window's state or
    // the move procedure changes.
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void warning_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuWarning);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const warning_work* q = submenu_work<warning_work>(m, kSubmenuWarning);
    if (q == nullptr) return;
    const warning_message& msg0 = warning_message_of(w->arg_a);
    const float s = q->scale;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, w->position_x, w->position_y, 16.0f * s * msg0.box_w, 16.0f * s * msg0.box_h);
    menu_prim(list, 255, 255, 255);
    static const char* const kFrame[] = {"assets/att_win_waku1_tex.bin", "assets/att_win_waku2_tex.bin",
                                         "assets/att_win_waku3_tex.bin", "assets/att_win_waku4_tex.bin",
                                         "assets/att_win_waku5_tex.bin", "assets/att_win_waku6_tex.bin"};
    for (const char* name : kFrame) menu_call_asset(list, name);
    menu_call_asset(list, "assets/att_win_v.bin");
    // Five places suffice for message 0, the longest. A longer message needs larger arrays here,
    // and line_places checks no bound.
    float xs[5] = {}, ys[5] = {};
    line_places(w, msg0, s, xs, ys);
    const bool asks = w->arg_a == 0;
    // The scale is a divisor below, so the mark must be skipped while it is 0.
    if (asks && s > 0.0f) {
        // Left of the chosen answer's text in screen units; the piece's own scale is the window's.
        const int32_t at = kAnswerLine + q->cursor;
        // The mark sits 10 units left of the text and 8 below its top, measured from the screen
        // centre with y upwards. For No at scale 1 and position 0, the text at (180, 148) gives
        // (10, -36).
        menu_piece(play, list, (xs[at] - 160.0f - 10.0f * s) / s, (120.0f - ys[at] - 8.0f * s) / s, 16.0f * s,
                   16.0f * s);
        menu_call_asset(list, "assets/att_win_v.bin:mark");
    }
    submenu_ovl_font_setup(m, play);
    for (int32_t i = 0; i < msg0.line_count; i++) {
        // Plain lines are yellow, an answer is white and the chosen answer is pink.
        uint8_t r = 255, g = 255, b = 0;
        if (asks && i >= kAnswerLine) {
            const bool chosen = i - kAnswerLine == q->cursor;
            g = chosen ? 175 : 255;
            b = chosen ? 175 : 255;
        }
        menu_text(play, text_of(msg0.lines[i]), length_of(msg0.lines[i]), xs[i], ys[i], r, g, b, s);
    }
}
