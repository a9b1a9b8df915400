/*
 * Runs two text entry windows over one shared state machine. Each construct call prepares a static
 * record, hooks it into the overlay, installs the move and draw procedures and requests the
 * keyboard with a pointer into that record. The shared move slides the window in and then polls
 * the keyboard; when that ends, the window's finish function starts the slide out and copies the
 * record's text to the opener's buffer. The draw functions read the same record and the keyboard's
 * cursor. Destruct unhooks the record, which makes the next construct start afresh.
 */
#include "game/m_code_windows.h"

#include "game/m_keyboard.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"

#include <cstring>

namespace {

// One static record per kind, so two windows of the same kind cannot be open with separate text.
code_record g_code;
receiver_record g_receiver;

// Both windows: slide in from above, then wait for the keyboard in state 3.
void start(submenu_window_state* w) {
    w->state = 0;
    w->next_state = 3;
    w->slide_flags = kSlideIn | kSlideAlongY;
}

// 1 when the keyboard has ended: the window slides out and the text goes to the caller.
bool keyboard_ended(submenu_manager* m, submenu_window_state* w) {
    // While the keyboard has not reached next_state 4 nothing is changed, and the window asks
    // again on its next move.
    if (submenu_window(m, kSubmenuKeyboard)->next_state != 4) return false;
    submenu_ovl_slide_start(w, kSlideAlongY);
    sound_system_se_start(2);
    return true;
}

// The two windows differ only in finish, which is called on each move in state 3 and has to decide
// for itself whether the keyboard is done.
void move(submenu_manager* m, int32_t kind, void (*finish)(submenu_manager*, submenu_window_state*)) {
    submenu_window_state* w = submenu_window(m, kind);
    // The parent moves before the record is checked, so it keeps running even when this window has
    // no record hooked in.
    if (w->parent_move != nullptr) w->parent_move(m);
    if (submenu_window_data(m, kind) == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 3: finish(m, w); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void code_finish(submenu_manager* m, submenu_window_state* w) {
    // keyboard_ended must come first because it also starts the slide out. With the tests swapped,
    // a window opened without a buffer would stay in state 3.
    if (!keyboard_ended(m, w) || w->data == nullptr) return;
    auto* out = static_cast<uint8_t*>(w->data);
    std::memcpy(out, g_code.line_1, kCodeLineChars);
    std::memcpy(out + kCodeLineChars, g_code.line_2, kCodeLineChars);
}

void receiver_finish(submenu_manager* m, submenu_window_state* w) {
    if (!keyboard_ended(m, w) || w->data == nullptr) return;
    auto* out = static_cast<uint8_t*>(w->data);
    // Copies all 8 characters of each field whatever its length says, so the name starts at byte 8
    // even after a short town name.
    std::memcpy(out, g_receiver.town, kReceiverChars);
    std::memcpy(out + kReceiverChars, g_receiver.name, kReceiverChars);
}

void draw_cursor(submenu_manager* m, PlayState* play, float x, float y) {
    const keyboard_state* k = submenu_keyboard(m);
    if (k != nullptr && k->draw_cursor != nullptr) k->draw_cursor(play, menu_list(play), x, y);
}

} // namespace

void code_entry_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    submenu_window_state* w = submenu_window(m, kSubmenuCodeEntry);
    // The text is set up only when no record is hooked in; constructing again without a destruct
    // keeps what has been typed.
    if (m->overlay->window_data[kSubmenuCodeEntry] == nullptr) {
        std::memset(&g_code, 0, sizeof g_code);
        // The opener's buffer serves both ways: its 28 bytes are the starting text here, and
        // code_finish writes the result over them.
        if (w->data != nullptr) {
            const auto* in = static_cast<const uint8_t*>(w->data);
            std::memcpy(g_code.line_1, in, kCodeLineChars);
            std::memcpy(g_code.line_2, in + kCodeLineChars, kCodeLineChars);
        } else {
            std::memset(g_code.line_1, ' ', kCodeLineChars);
            std::memset(g_code.line_2, ' ', kCodeLineChars);
        }
        m->overlay->window_data[kSubmenuCodeEntry] = &g_code;
    }
    start(w);
    submenu_set_request(m, kSubmenuKeyboard, kKeyboardCode, 0, g_code.line_1, 168);
    code_entry_set(m);
}

void code_entry_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuCodeEntry] = nullptr;
}

// Needs a valid overlay, which code_entry_construct has checked before it calls this.
void code_entry_set(submenu_manager* m) {
    m->overlay->move_proc = code_entry_move;
    m->overlay->draw_proc = code_entry_draw;
}

void code_entry_move(submenu_manager* m) { move(m, kSubmenuCodeEntry, code_finish); }

void code_entry_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuCodeEntry);
    // The parent is drawn first so that this window lies over it.
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const code_record* c = submenu_work<code_record>(m, kSubmenuCodeEntry);
    if (c == nullptr || play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/pwd_win_nuno_tex_rgb_ci4.bin");
    menu_call_asset(list, "assets/pwd_win_v.bin");
    menu_call_asset(list, "assets/pwd_win_moji_tex.bin");
    menu_call_asset(list, "assets/pwd_win_icon_tex.bin");
    submenu_ovl_font_setup(m, play);
    static const uint8_t kTitle[] = "Enter a secret code.";
    // Text coordinates run against position_y, hence the minus: at position_y 10 the title stands
    // at 24. The 20 is the title's length without its terminator.
    menu_text(play, kTitle, 20, x + 131.0f, 34.0f - y, 255, 255, 255, 0.875f);
    menu_text(play, c->line_1, kCodeLineChars, x + 77.0f, 81.0f - y, 235, 235, 50, 1.0f);
    menu_text(play, c->line_2, kCodeLineChars, x + 77.0f, 99.0f - y, 235, 235, 50, 1.0f);
    const keyboard_state* k = submenu_keyboard(m);
    // Each character is 12 wide: at position_x 0, cursor 3 gives 77 + 36 - 7 = 106. The row
    // follows active_line.
    if (k != nullptr)
        draw_cursor(m, play, x + 77.0f + 12.0f * static_cast<float>(k->cursor) - 7.0f,
                    (c->active_line ? 99.0f : 81.0f) - y);
}

void code_make_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuCodeMake] == nullptr) {
        // Both fields start as spaces; unlike the code entry, this window does not read the
        // opener's buffer, which is only written at the end.
        std::memset(&g_receiver, 0, sizeof g_receiver);
        std::memset(g_receiver.town, ' ', kReceiverChars);
        std::memset(g_receiver.name, ' ', kReceiverChars);
        m->overlay->window_data[kSubmenuCodeMake] = &g_receiver;
    }
    start(submenu_window(m, kSubmenuCodeMake));
    submenu_set_request(m, kSubmenuKeyboard, kKeyboardReceiver, 0, g_receiver.town, 80);
    code_make_set(m);
}

void code_make_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuCodeMake] = nullptr;
}

void code_make_set(submenu_manager* m) {
    m->overlay->move_proc = code_make_move;
    m->overlay->draw_proc = code_make_draw;
}

void code_make_move(submenu_manager* m) { move(m, kSubmenuCodeMake, receiver_finish); }

void code_make_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuCodeMake);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const receiver_record* r = submenu_work<receiver_record>(m, kSubmenuCodeMake);
    if (r == nullptr || play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/pas_win_v.bin");
    menu_call_asset(list, "assets/pas_win_town_tex.bin");
    menu_call_asset(list, "assets/pas_win_name_tex.bin");
    menu_call_asset(list, "assets/pas_win_icon_tex.bin");
    // The marker shows only while the town name is being typed and has at least one character.
    if (r->active_field == 0 && r->town_length > 0) menu_call_asset(list, "assets/pas_win_v.bin:marker");
    submenu_ovl_font_setup(m, play);
    static const uint8_t kTitle[] = "Enter a receiver.";
    menu_text(play, kTitle, 17, x + 141.0f, 34.0f - y, 255, 255, 255, 0.875f);
    const auto field = [&](const uint8_t* text, int32_t n, float top, bool active) {
        menu_text(play, text, n, x + 136.0f, top - y, active ? 20 : 120, active ? 0 : 100, active ? 0 : 80, 1.0f);
    };
    // Only the typed length is drawn, so the padding spaces stay out of the text call.
    field(r->town, r->town_length, 68.0f, r->active_field == 0);
    field(r->name, r->name_length, 96.0f, r->active_field == 1);
    const keyboard_state* k = submenu_keyboard(m);
    // cursor_x is added as a distance and not multiplied by a character width as in the code
    // entry: 24 gives 136 + 24 - 7 = 153 at position_x 0.
    if (k != nullptr)
        draw_cursor(m, play, x + 136.0f + static_cast<float>(k->cursor_x) - 7.0f,
                    (r->active_field == 0 ? 68.0f : 96.0f) - y);
}
