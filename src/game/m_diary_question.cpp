/*
 * Runs a yes/no question window, whose answer is stored in a byte of the current player's record,
 * and a second window that draws nothing of its own. Construct puts static work data in the
 * overlay's window slot, and the set functions install the move and draw procedures that the
 * overlay then runs. The question's state goes from scaling up (0) to answering (1), back to 0 to
 * shrink, then to 4, where the window is handed to submenu_ovl_open_window. Both windows run their
 * parent's move and draw before their own work, so the parent stays live underneath.
 */
#include "game/m_diary_question.h"
#include "game/m_lib.h"

#include "game/graph.h"
#include "game/m_font.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

#include <cstring>

namespace {

// The window slot holds a pointer to this static object, so destruct has nothing to free.
diary_question_work g_question;
// The placeholder has no data; the address of this byte just makes its window slot non-null.
uint8_t g_placeholder;

const uint8_t kAsk1[] = "Do you want to let";
const uint8_t kAsk2[] = "anyone else see this diary?";
const uint8_t kYes[] = "Yes";
const uint8_t kNo[] = "No";

// Returns null when there is no current player, so both reading and writing the answer have to
// test it.
uint8_t* sharing_byte() {
    uint8_t* record = player_current();
    return record != nullptr ? record + kPrDiarySharing : nullptr;
}

void call_parent_move(submenu_window_state* w, submenu_manager* m) {
    if (w->parent_move != nullptr) w->parent_move(m);
}

// The answer box hit by the pointer (0 yes, 1 no, -1 none).
int32_t answer_box(const hmts::GamePointerState* p, float s) {
    // The boxes repeat the text positions of diary_question_draw and must change with them. At
    // scale 1 the row covers y 140 to 156, Yes starts at x 142 and No at x 181.
    if (p->y < 120.0f + 20.0f * s || p->y >= 120.0f + 36.0f * s) return -1;
    const float x0[2] = {160.0f - 18.0f * s, 160.0f + 21.0f * s};
    const uint8_t* texts[2] = {kYes, kNo};
    const int32_t lengths[2] = {3, 2};
    for (int32_t i = 0; i < 2; ++i) {
        const float width = static_cast<float>(font_text_width(texts[i], lengths[i], 1)) * s;
        // Two units of slack on both sides of the measured text make the narrow words easier to
        // hit.
        if (p->x >= x0[i] - 2.0f && p->x < x0[i] + width + 2.0f) return i;
    }
    return -1;
}

// Moves the scale by 0.2 per frame at a frame factor of 1. The end tests are strict, so the state
// changes on the step that passes 0 or 1, not on one that lands exactly there.
void scale_state(submenu_manager* m, submenu_window_state* w, diary_question_work* q) {
    if (q->growing) {
        q->scale += 0.2f * math_frame_factor();
        if (q->scale > 1.0f) {
            q->scale = 1.0f;
            w->state = w->next_state;
        }
    } else {
        q->scale -= 0.2f * math_frame_factor();
        if (q->scale < 0.0f) {
            q->scale = 0.0f;
            // The state has to take next_state before it is overwritten; after a confirmed answer
            // this passes on the 4 set by main_state.
            w->state = w->next_state;
            w->next_state = 2;
        }
    }
    (void)m;
}

void main_state(submenu_manager* m, submenu_window_state* w, diary_question_work* q) {
    int32_t input = m->overlay->repeat_buttons;
    // The pointer is ignored unless this window is the current one.
    const hmts::GamePointerState* p = m->current_kind == kSubmenuDiaryQuestion ? submenu_pointer() : nullptr;
    if (p != nullptr) {
        // A secondary press answers No and confirms at once, whatever was selected before.
        if (p->pressed & kPointerSecondary) {
            q->answer = 1;
            input |= 0x8000;
        } else {
            const int32_t hit = answer_box(p, q->scale);
            // Hovering is enough to select an answer, and the sound plays just when the selection
            // changes. A primary press confirms only while the pointer is on an answer.
            if (hit >= 0) {
                if (q->answer != hit) sound_system_se_start(1);
                q->answer = static_cast<uint8_t>(hit);
                if (p->pressed & kPointerPrimary) input |= 0x8000;
            }
        }
    }
    if (input & 0x8000) {
        // Going back to state 0 with growing cleared plays the shrink, after which scale_state
        // moves on to state 4. The answer is saved here, before the animation starts.
        w->next_state = 4;
        q->growing = 0;
        w->state = 0;
        q->scale = 1.0f;
        if (uint8_t* b = sharing_byte()) *b = q->answer;
    } else if (input & 0x2) {
        // The selection does not wrap: 0x2 moves from No to Yes, 0x1 from Yes to No, and a push
        // past the end is silent.
        if (q->answer == 1) {
            q->answer = 0;
            sound_system_se_start(1);
        }
    } else if (input & 0x1) {
        if (q->answer == 0) {
            q->answer = 1;
            sound_system_se_start(1);
        }
    }
}

} // namespace

void diary_question_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The work data is cleared when the slot is empty; the state, scale and answer are set again
    // by diary_question_init in either case.
    if (m->overlay->window_data[kSubmenuDiaryQuestion] == nullptr) {
        g_question = diary_question_work{};
        m->overlay->window_data[kSubmenuDiaryQuestion] = &g_question;
    }
    diary_question_init(m);
    diary_question_set(m);
}

void diary_question_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuDiaryQuestion] = nullptr;
}

void diary_question_set(submenu_manager* m) {
    m->overlay->move_proc = diary_question_move;
    m->overlay->draw_proc = diary_question_draw;
}

void diary_question_init(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuDiaryQuestion);
    diary_question_work* q = submenu_work<diary_question_work>(m, kSubmenuDiaryQuestion);
    w->state = 0;
    w->next_state = 1;
    q->scale = 0.0f;
    q->growing = 1;
    sound_system_se_start(4099);
    // The question opens on the stored answer, or on Yes when there is no player record.
    const uint8_t* b = sharing_byte();
    q->answer = b != nullptr ? *b : 0;
}

void diary_question_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuDiaryQuestion);
    diary_question_work* q = submenu_work<diary_question_work>(m, kSubmenuDiaryQuestion);
    call_parent_move(w, m);
    if (q == nullptr) return;
    switch (w->state) {
    case 0: scale_state(m, w, q); break;
    case 1: main_state(m, w, q); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void diary_question_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuDiaryQuestion);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const diary_question_work* q = submenu_work<diary_question_work>(m, kSubmenuDiaryQuestion);
    if (q == nullptr) return;
    const float s = q->scale;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, w->position_x, w->position_y, 16.0f * s, 16.0f * s);
    menu_prim(list, 255, 255, 255, 40);
    static const char* const kFrame[] = {"assets/ctl_att_w1_tex.bin", "assets/ctl_att_w2_tex.bin",
                                         "assets/ctl_att_w3_tex.bin", "assets/ctl_att_w4_tex.bin",
                                         "assets/ctl_att_w5_tex.bin", "assets/ctl_att_w6_tex.bin"};
    for (const char* name : kFrame) menu_call_asset(list, name);
    menu_call_asset(list, "assets/dia_att_v.bin");
    // The mark in the frame's space, which the scale shrinks with the frame.
    const float mark_x = q->answer == 0 ? -19.0f : 19.0f;
    menu_piece(play, list, w->position_x + mark_x, w->position_y - 29.0f, 16.0f * s, 16.0f * s);
    menu_call_asset(list, "assets/dia_att_v.bin:mark");
    submenu_ovl_font_setup(m, play);
    // Top left corner of the text block, which closes in on the screen centre (160, 120) as the
    // scale shrinks. At scale 1 it is (48, 92), so Yes lands at 48 + 94 = 142, as answer_box
    // expects.
    const float b = 160.0f - 112.0f * s, c = 120.0f - 28.0f * s;
    menu_text(play, kAsk1, 18, b + 54.0f * s, c, 95, 20, 20, s);
    menu_text(play, kAsk2, 27, b + 30.0f * s, c + 24.0f * s, 95, 20, 20, s);
    const uint8_t chosen[3] = {30, 30, 215}, other[3] = {110, 110, 140};
    const uint8_t* yes = q->answer == 0 ? chosen : other;
    const uint8_t* no = q->answer == 1 ? chosen : other;
    menu_text(play, kYes, 3, b + 94.0f * s, c + 48.0f * s, yes[0], yes[1], yes[2], s);
    menu_text(play, kNo, 2, b + 133.0f * s, c + 48.0f * s, no[0], no[1], no[2], s);
}

void placeholder_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuPlaceholder] == nullptr) {
        g_placeholder = 0;
        m->overlay->window_data[kSubmenuPlaceholder] = &g_placeholder;
    }
    // The slide restarts on each construct, even if the slot was already filled.
    submenu_ovl_slide_start(submenu_window(m, kSubmenuPlaceholder), kSlideIn | kSlideAlongY);
    placeholder_set(m);
}

void placeholder_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuPlaceholder] = nullptr;
}

void placeholder_set(submenu_manager* m) {
    m->overlay->move_proc = placeholder_move;
    m->overlay->draw_proc = placeholder_draw;
}

// States other than 0 and 4 do nothing here beyond the parent's move.
void placeholder_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuPlaceholder);
    call_parent_move(w, m);
    if (w->state == 0)
        submenu_ovl_slide_step(m, w);
    else if (w->state == 4)
        submenu_ovl_open_window(m, w);
}

void placeholder_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuPlaceholder);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
}
