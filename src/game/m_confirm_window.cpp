/*
 * Runs a prompt that shows a question with a blinking mark, then grows a list of two or three
 * answers and slides out with the chosen one. Construction resets the shared work record, starts
 * the slide in and installs the move and draw procedures, so it has to come before either of them.
 * Each move runs the parent window's first and then acts on the window's state: sliding, taking
 * input or opening the next window. The window's arg_a picks the layout for both input and
 * drawing, and arg_b carries the answer out.
 */
#include "game/m_confirm_window.h"

#include "game/m_font.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "port/input/game_pointer.h"

#include <algorithm>

namespace {

// The only work record, lent to the overlay by pointer; destruct clears the pointer and frees
// nothing.
confirm_work g_confirm;

// Indexed by arg_a. The choice count limits the cursor and the loops over kChoices, so it must not
// exceed the three entries there.
const confirm_layout kLayouts[5] = {
    {2, 0.0f, 0.0f, 65.0f, -74.0f, -45.0f, 43.0f, "assets/lat_sentaku2_v.bin", "assets/lat_tegami_sw3_tex.bin"},
    {3, 1.0f, -4.0f, 60.0f, -71.0f, -81.0f, 58.0f, "assets/onp_sentaku_v.bin", "assets/lat_tegami_sw_tex.bin"},
    {3, 1.0f, 15.0f, 42.0f, -55.0f, -81.0f, 58.0f, "assets/onp_sentaku_v.bin", "assets/lat_tegami_sw_tex.bin"},
    {3, 0.0f, 0.0f, 60.0f, -71.0f, -81.0f, 58.0f, "assets/onp_sentaku_v.bin", "assets/lat_tegami_sw_tex.bin"},
    {3, 1.0f, -4.0f, 60.0f, -71.0f, -81.0f, 58.0f, "assets/onp_sentaku_v.bin", "assets/lat_tegami_sw_tex.bin"},
};

const uint8_t kQuestion[] = "Is this OK?";
struct Choice {
    const uint8_t* text;
    int32_t length;
};
const uint8_t kYes[] = "Yes";
const uint8_t kRewrite[] = "Rewrite";
const uint8_t kThrow[] = "Throw it out";
// The index here is the answer left in arg_b. The lengths leave out the terminating zero and must
// follow any change to the texts.
const Choice kChoices[3] = {{kYes, 3}, {kRewrite, 7}, {kThrow, 12}};

// Font position of choice i's text.
void choice_place(const submenu_window_state* w, const confirm_layout& l, float scale, int32_t i, float* x, float* y) {
    *x = 160.0f + l.list_x + w->position_x + l.text_x * scale;
    *y = 120.0f - (l.list_y + w->position_y) - l.text_y * scale + 16.0f * scale * static_cast<float>(i);
}

// Stores the answer as the window starts to leave, so it is already in arg_b during the slide.
void slide_out(submenu_window_state* w, int32_t result) {
    submenu_ovl_slide_start(w, kSlideNegative | kSlideAlongY);
    w->arg_b = result;
}

// The pointer's buttons as menu buttons; hovering a choice of the full-grown list selects it.
int32_t pointer_input(submenu_manager* m, submenu_window_state* w, confirm_work* c, const confirm_layout& l) {
    // The pointer counts only while this window is the current one.
    const hmts::GamePointerState* p = m->current_kind == kSubmenuConfirm ? submenu_pointer() : nullptr;
    if (p == nullptr) return 0;
    // The secondary button cancels before any hovering is looked at.
    if (p->pressed & kPointerSecondary) return static_cast<int32_t>(kMenuB);
    // The boxes below are computed at scale 1, so they match the drawn text only once the list is
    // fully grown.
    if (c->list_shown && c->list_scale >= 1.0f) {
        for (int32_t i = 0; i < l.choices; i++) {
            float x, y;
            choice_place(w, l, 1.0f, i, &x, &y);
            const float width = static_cast<float>(font_text_width(kChoices[i].text, kChoices[i].length, 1));
            // The right and lower edges are excluded, so rows 16 apart never both claim the
            // pointer.
            if (p->x >= x && p->x < x + width && p->y >= y && p->y < y + 16.0f) {
                if (c->cursor != i) sound_system_se_start(1);
                c->cursor = static_cast<uint8_t>(i);
            }
        }
    }
    // The primary button acts as A wherever the pointer is, and so confirms the cursor's choice
    // even when it is beside the list.
    return (p->pressed & kPointerPrimary) ? static_cast<int32_t>(kMenuA) : 0;
}

// Advances a phase of 30 steps and turns it into a rising and falling alpha: phase 0 gives 0,
// phase 14 gives 14 * 255 / 15 = 238, phase 15 gives 255 and phase 16 is back at 238.
void blink_step(confirm_work* c) {
    const int32_t steps = submenu_frame_steps(&c->blink_accumulator);
    for (int32_t i = 0; i < steps; i++) c->blink_phase = static_cast<uint8_t>((c->blink_phase + 1) % 30);
    const int32_t t = c->blink_phase <= 14 ? c->blink_phase : 30 - c->blink_phase;
    c->blink_alpha = static_cast<uint8_t>(t * 255 / 15);
}

void main_state(submenu_manager* m, submenu_window_state* w, confirm_work* c) {
    const confirm_layout& l = confirm_layout_of(w->arg_a);
    // pointer_input may move the cursor, and it runs before the buttons are handled, so a click on
    // a choice selects and confirms it in one frame.
    const int32_t input = m->overlay->repeat_buttons | pointer_input(m, w, c, l);
    // Cancelling is tested first and wins over A; it gives the same answer as "Rewrite".
    if (input & kMenuB) {
        sound_system_se_start(4099);
        slide_out(w, 1);
        return;
    }
    // The first press opens the list and the next one answers. The scale is not tested, so a press
    // while the list is still growing already takes the cursor's choice.
    if (input & (kMenuA | kMenuStart)) {
        if (c->list_shown) {
            sound_system_se_start(c->cursor == 2 ? 4099 : 2);
            slide_out(w, c->cursor);
        } else {
            c->list_shown = 1;
            c->list_scale = 0.0f;
            sound_system_se_start(2);
        }
        return;
    }
    if (!c->list_shown) {
        blink_step(c);
        return;
    }
    if (c->list_scale < 1.0f) {
        // Grows by 0.2 at a frame factor of 1, so in about five moves. The cap makes it end at
        // exactly 1, the value that the pointer and cursor tests wait for. Up and down are ignored
        // until then.
        c->list_scale = std::min(1.0f, c->list_scale + 0.2f * math_frame_factor());
    } else if ((input & kMenuUp) && c->cursor > 0) {
        c->cursor--;
        sound_system_se_start(1);
    } else if ((input & kMenuDown) && c->cursor + 1 < l.choices) {
        // The cursor stops at both ends without wrapping; with two choices it cannot pass 1.
        c->cursor++;
        sound_system_se_start(1);
    }
    // Keeps the blinking mark invisible while the list is up.
    c->blink_phase = 0;
    c->blink_alpha = 0;
    c->blink_accumulator = 0.0f;
}

} // namespace

// A value outside 0 to 4 falls back to the first layout, so the table is never read out of bounds.
const confirm_layout& confirm_layout_of(int32_t arg_a) { return kLayouts[arg_a >= 0 && arg_a < 5 ? arg_a : 0]; }

void confirm_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuConfirm] == nullptr) m->overlay->window_data[kSubmenuConfirm] = &g_confirm;
    confirm_work* c = &g_confirm;
    c->list_shown = 0;
    c->cursor = 0;
    c->blink_phase = 0;
    c->blink_alpha = 0;
    c->list_scale = 0.0f;
    c->blink_accumulator = 0.0f;
    submenu_window_state* w = submenu_window(m, kSubmenuConfirm);
    submenu_ovl_slide_start(w, kSlideIn | kSlideNegative | kSlideAlongY);
    // State 1 is the one in which main_state takes input.
    w->next_state = 1;
    confirm_window_set(m);
}

void confirm_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuConfirm] = nullptr;
}

// Installs the two procedures only; the cursor, the list and the blink keep their values.
void confirm_window_set(submenu_manager* m) {
    m->overlay->move_proc = confirm_window_move;
    m->overlay->draw_proc = confirm_window_draw;
}

void confirm_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuConfirm);
    if (w->parent_move != nullptr) w->parent_move(m);
    confirm_work* c = submenu_work<confirm_work>(m, kSubmenuConfirm);
    if (c == nullptr) return;
    // Other states do nothing here beyond the parent's move.
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: main_state(m, w, c); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void confirm_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuConfirm);
    // The parent is drawn first so that this window lies on top of it.
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const confirm_work* c = submenu_work<confirm_work>(m, kSubmenuConfirm);
    if (c == nullptr) return;
    const confirm_layout& l = confirm_layout_of(w->arg_a);
    const float x = l.frame_x + w->position_x, y = l.frame_y + w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/lat_kakunin_v.bin");
    // The mark is drawn over the opaque window with the blink's alpha, so it fades in and out.
    menu_prim(list, 255, 255, 255, c->blink_alpha);
    menu_call_asset(list, "assets/lat_kakunin_v.bin:mark");
    submenu_ovl_font_setup(m, play);
    // Window positions grow upwards and text positions downwards, hence the subtracted y. 11 is
    // the length of the question.
    menu_text(play, kQuestion, 11, x + 107.0f, 194.0f - y, 80, 80, 230, 1.0f);
    if (!c->list_shown) return;
    const float s = c->list_scale;
    // The panel uses the same scale as the choice texts below, so they grow together.
    menu_piece(play, list, l.list_x + w->position_x, l.list_y + w->position_y, 16.0f * s, 16.0f * s);
    menu_call_asset(list, l.list_texture);
    menu_call_asset(list, l.list_asset);
    if (s >= 1.0f) {
        // Moves the cursor bar down 16 per choice, matching the row spacing in choice_place at
        // full size.
        menu_piece(play, list, l.list_x + w->position_x, l.list_y + w->position_y - 16.0f * c->cursor);
        menu_call_asset(list, "assets/lat_sentaku_cursor_v.bin");
    }
    submenu_ovl_font_setup(m, play);
    for (int32_t i = 0; i < l.choices; i++) {
        float tx, ty;
        // In layout 0 at full scale with the window at 0, 0, choice 1 lands at x = 160 + 65 - 45 =
        // 180 and y = 120 + 74 - 43 + 16 = 167.
        choice_place(w, l, s, i, &tx, &ty);
        const bool on = i == c->cursor;
        menu_text(play, kChoices[i].text, kChoices[i].length, tx, ty, on ? 100 : 165, on ? 130 : 185, on ? 245 : 185,
                  s);
    }
}
