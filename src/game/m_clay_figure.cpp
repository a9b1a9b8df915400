/*
 * Runs a text board, a stall window and the figure portrait that both of them show. Each construct
 * function puts a static record into the overlay's window data, and the two windows also install
 * move and draw procedures that run the parent window's first. The text board draws the keyboard's
 * text, wrapped anew at every draw. The stall picks a line from the top item tag, or from a
 * message forced through figure_stall_say, and reveals it one character per move. The portrait is
 * reached only through the window data, so both windows also work without it.
 */
#include "game/m_clay_figure.h"

#include "game/gfx_list.h"
#include "game/m_font.h"
#include "game/m_hand_window.h"
#include "game/m_house.h"
#include "game/m_item_tag.h"
#include "game/m_keyboard.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cstring>

namespace {

// Only its address matters: it gives the text board a non-null entry in the window data, as the
// board has no record of its own.
uint8_t g_text_board_mark;
hni_window_record g_hni;
figure_portrait_record g_portrait;
// Set only between the stall window's construct and destruct, so figure_stall_say does nothing
// while the stall is closed.
hni_window_record* g_hni_live = nullptr;

// One past the last index of kMessages, so a price line, which is composed from its number, can
// never be mistaken for a fixed text.
constexpr int32_t kPriceLine = 12;
constexpr int32_t kForcedFrames = 120;
constexpr const char* kMessages[12] = {"How can I help?",
                                       "Choose one.",
                                       "May I help you?",
                                       "How much?",
                                       "Got it!",
                                       "Choose one.",
                                       "You don't have room.",
                                       "You can't afford that.",
                                       "Thank you very much!",
                                       "That's free",
                                       "Give Away",
                                       "That's display only."};

uint8_t* house_message(int32_t house) { return house_record(house) + kHouseTextLines; }

figure_portrait_record* portrait(submenu_manager* m) {
    return submenu_work<figure_portrait_record>(m, kSubmenuPortrait);
}
void portrait_move(submenu_manager* m) {
    if (figure_portrait_record* p = portrait(m); p != nullptr && p->move != nullptr) p->move(m);
}
void portrait_draw(submenu_manager* m, PlayState* play, float x, float y) {
    if (figure_portrait_record* p = portrait(m); p != nullptr && p->draw != nullptr) p->draw(m, play, x, y);
}

// Without a skeleton or an animation the figure stands still; keyframe_play is never reached with
// either missing.
void portrait_step(submenu_manager* m) {
    figure_portrait_record* p = portrait(m);
    if (p != nullptr && p->skeleton.skeleton != nullptr && p->skeleton.animation != nullptr)
        keyframe_play(&p->skeleton);
}

// The posed skeleton in the view's own units; false when there is none to draw.
bool portrait_skeleton(PlayState* play, TwoEndArena* list, figure_portrait_record* p) {
    SkeletonAnime* anime = p != nullptr ? &p->skeleton : nullptr;
    if (anime == nullptr || anime->skeleton == nullptr) return false;
    const uint32_t bytes = uint32_t{anime->skeleton->joint_count} * sizeof(Q64Mtx);
    // One matrix per joint comes from the tail of the list's own arena. When there is no room the
    // result is false as well, and the caller draws the fixed model instead.
    auto* matrices = static_cast<Q64Mtx*>(two_end_arena_take_tail(list, bytes));
    if (matrices == nullptr) return false;
    mtxstk_push();
    mtxstk_scale(1.0f, 1.0f, 1.0f, 0);
    keyframe_draw_skeleton_into(play, anime, matrices, nullptr, nullptr, nullptr, list);
    mtxstk_pop();
    return true;
}

void portrait_picture(submenu_manager* m, PlayState* play, float x, float y) {
    // Skips a portrait more than 128 outside a 320 by 240 screen, as happens while its window is
    // slid far away.
    if (x < -128.0f || x > 448.0f || y < -128.0f || y > 368.0f || play == nullptr) return;
    TwoEndArena* list = menu_list(play);
    menu_runtime().submenu_ovl_set_model_view(list, 600.0f, 0.0f, static_cast<int32_t>(x * 4.0f),
                                              static_cast<int32_t>(y * 4.0f), 0, 128, 128);
    // The figure in its model's own units in the 3-D view (not under the window pieces' 2-D matrix).
    submenu_ovl_load_identity(list);
    menu_call_asset(list, "assets/hnw_tmem_txt.bin");
    if (!portrait_skeleton(play, list, portrait(m))) menu_call_asset(list, "assets/hnw_model.bin");
    // Replaces the figure's model view, so the window pieces drawn afterwards do not inherit it.
    submenu_ovl_set_view(m, list, 0);
}

// Text board.
void text_board_wait(submenu_manager* m, submenu_window_state* w) {
    if (submenu_window(m, kSubmenuKeyboard)->next_state == 4) submenu_ovl_slide_start(w, kSlideAlongY);
    portrait_move(m);
}

// Stall.
int32_t tag_message(submenu_manager* m, const submenu_window_state* w, hni_window_record* r, int32_t* price) {
    const item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->top < 0) return r->current_message;
    const item_tag& t = work->tags[work->top];
    switch (t.menu) {
    case 0:
    case 38: {
        if (t.grid != kGridStall) return 0;
        // stall_slot_of masks its index, so without the clamp a column of -1 would read slot 3
        // instead of slot 0.
        const stall_slot s = stall_slot_of(w->arg_b, std::clamp(t.column, 0, kStallSlots - 1));
        if (s.item == 0) return w->arg_a == 1 ? 2 : 0;
        if (s.state == 0) return w->arg_a == 1 ? 10 : 9;
        if (s.state == 2) {
            *price = s.price;
            return kPriceLine;
        }
        return 11;
    }
    case 8:
    case 37: return 1;
    case 39: return 3;
    default: return r->current_message;
    }
}

// The line is filled with spaces first and each part stops at kStallLineChars, so a long text is
// cut and never runs past the buffer. A message outside the fixed texts and the price line leaves
// it blank.
void build_line(hni_window_record* r, int32_t message, int32_t price) {
    std::memset(r->line, ' ', sizeof r->line);
    if (message == kPriceLine) {
        uint8_t digits[8];
        const int32_t n = font_number_to_text(digits, 6, price, 6, 1, 0, 0);
        int32_t at = 0;
        const auto put = [&](const char* s) {
            for (; *s != 0 && at < kStallLineChars; s++) r->line[at++] = static_cast<uint8_t>(*s);
        };
        put("It's");
        if (at < kStallLineChars) r->line[at++] = 0xD3;
        for (int32_t i = 0; i < n && at < kStallLineChars; i++) r->line[at++] = digits[i];
        put(" Bells");
    } else if (message >= 0 && message < kPriceLine) {
        const size_t n = std::min<size_t>(std::strlen(kMessages[message]), kStallLineChars);
        std::memcpy(r->line, kMessages[message], n);
    }
}

void message_step(submenu_manager* m, const submenu_window_state* w, hni_window_record* r) {
    // Counting up comes before the change test, so a line begun in this call stays at 0 characters
    // until the next one.
    r->shown_chars = std::min(r->shown_chars + 1, kStallLineChars);
    int32_t price = r->price_shown;
    int32_t message;
    if (r->forced_message >= 0) {
        const item_tag_work* work = item_tag_record(m);
        const item_tag* t = work != nullptr && work->top >= 0 ? &work->tags[work->top] : nullptr;
        // A forced message ends early when the top tag has left the grid or column it was said
        // for. With no tag on top, only the timer ends it.
        const bool left = t != nullptr && (t->grid != r->forced_grid || t->column != r->forced_cell);
        // Starting from 120, the timer reaches 0 on the 120th call, and that same call already
        // goes back to the tag's own message.
        if (--r->forced_timer <= 0 || left) r->forced_message = -1;
    }
    if (r->forced_message >= 0)
        message = r->forced_message;
    else
        message = tag_message(m, w, r, &price);
    // Price lines are also compared by price: moving from an item at 100 to one at 200 types a new
    // line, while two items at the same price keep the line standing.
    if (message == r->current_message && (message != kPriceLine || price == r->price_shown)) return;
    r->current_message = message;
    r->price_shown = price;
    build_line(r, message, price);
    r->shown_chars = 0;
}

void hni_main(submenu_manager* m, submenu_window_state* w) {
    // The tag list opens once, on the first frame of state 1, which comes after the slide in.
    if (!w->started) {
        menu_runtime().item_tag_list_open(m, kGridStall);
        w->started = 1;
    }
    menu_runtime().item_tag_list_frame(m);
}

} // namespace

// Returns a copy read from the house record, so a change has to go back through stall_set_slot.
// Slots lie 8 bytes apart and the index wraps to 0 to 3: slot 5 reads slot 1.
stall_slot stall_slot_of(int32_t house, int32_t slot) {
    stall_slot s{};
    std::memcpy(&s, house_record(house) + kHouseStall + 8 * (slot & 3), sizeof s);
    return s;
}

void stall_set_slot(int32_t house, int32_t slot, const stall_slot& value) {
    std::memcpy(house_record(house) + kHouseStall + 8 * (slot & 3), &value, sizeof value);
}

// Replaces any message already forced and restarts its time. The tag's grid and column are kept so
// that message_step can notice when the player moves away.
void figure_stall_say(int32_t message, const item_tag* tag) {
    hni_window_record* r = g_hni_live;
    if (r == nullptr || tag == nullptr) return;
    r->forced_message = message;
    r->forced_grid = tag->grid;
    r->forced_cell = tag->column;
    r->forced_timer = kForcedFrames;
}

void figure_message_wrap(const uint8_t* text, int32_t n, int32_t capacity, figure_message_layout* out) {
    *out = {};
    int32_t line = 0, x = 0, start = 0;
    bool ended_by_break = false;
    int32_t i = 0;
    for (; i < n && line < kFigureLines; i++) {
        const uint8_t c = text[i];
        if (c == kKeyLineBreak) {
            out->line_start[line] = start;
            out->line_count[line] = i - start;
            line++;
            start = i + 1;
            x = 0;
            ended_by_break = true;
            continue;
        }
        ended_by_break = false;
        const int32_t w = font_glyph_width(c, 1);
        if (x + w > kFigureLineWidth) {
            out->line_start[line] = start;
            out->line_count[line] = i - start;
            line++;
            // The character that did not fit becomes the first of the new line; its width is added
            // below, after x is reset.
            start = i;
            x = 0;
            if (line >= kFigureLines) break;
        }
        x += w;
    }
    // Closes the last open line. After a trailing break its count is 0, which the drawing skips
    // while the caret can still stand there.
    if (line < kFigureLines) {
        out->line_start[line] = start;
        out->line_count[line] = std::max(0, i - start);
    }
    out->lines = std::min(line + 1, kFigureLines);
    // The caret after the last character: on its line while the next character still fits.
    const uint8_t next = n < capacity ? text[n] : ' ';
    // On the last line the caret has no line to move on to, so it stays at x, or at the right edge
    // when the text overflowed.
    if (line >= kFigureLines - 1) {
        out->caret_line = kFigureLines - 1;
        out->caret_x = line >= kFigureLines ? kFigureLineWidth : x;
    } else if (!ended_by_break && x + font_glyph_width(next, 1) < 193) {
        out->caret_line = line;
        out->caret_x = x;
    } else if (ended_by_break) {
        out->caret_line = line;
        out->caret_x = 0;
    } else {
        out->caret_line = line + 1;
        out->caret_x = 0;
    }
}

void text_board_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    m->overlay->window_data[kSubmenuTextBoard] = &g_text_board_mark;
    submenu_window_state* w = submenu_window(m, kSubmenuTextBoard);
    w->state = 0;
    w->slide_flags = kSlideIn | kSlideAlongY;
    w->next_state = 2;
    // The keyboard is requested in the same call, on the text lines of the house in arg_b, while
    // the board itself slides in and then waits in state 2.
    submenu_set_request(m, kSubmenuKeyboard, kKeyboardTextBoard, 32, house_message(w->arg_b), kFigureLineWidth);
    text_board_set(m);
}

void text_board_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuTextBoard] = nullptr;
}

void text_board_set(submenu_manager* m) {
    m->overlay->move_proc = text_board_move;
    m->overlay->draw_proc = text_board_draw;
}

void text_board_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuTextBoard);
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 2: text_board_wait(m, w); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void text_board_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuTextBoard);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    if (play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/hni_den_2_v.bin");
    // Window y is subtracted here and for the text, because those positions count downwards: at y
    // 0 the portrait is at height 6, and raising the window by 10 puts it at -4.
    portrait_draw(m, play, x + 230.0f, 6.0f - y);
    const keyboard_state* k = submenu_keyboard(m);
    if (k == nullptr || k->text == nullptr) return;
    figure_message_layout layout;
    // The fourth argument is the whole buffer's size; it lets the caret look at the character
    // after the text without reading past the end.
    figure_message_wrap(k->text, k->length, k->lines * k->capacity, &layout);
    submenu_ovl_font_setup(m, play);
    for (int32_t line = 0; line < layout.lines; line++)
        if (layout.line_count[line] > 0)
            menu_text(play, k->text + layout.line_start[line], layout.line_count[line], x + 46.0f,
                      54.0f + 16.0f * static_cast<float>(line) - y, 30, 0, 0, 1.0f);
    const float cx = x + 46.0f + static_cast<float>(layout.caret_x);
    const float cy = 54.0f + 16.0f * static_cast<float>(layout.caret_line) - y;
    if (k->draw_end_mark != nullptr) k->draw_end_mark(play, list, cx, cy);
    if (k->draw_cursor != nullptr) k->draw_cursor(play, list, cx - 7.0f, cy);
}

void hni_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuStall] == nullptr) {
        std::memset(&g_hni, 0, sizeof g_hni);
        g_hni.say = figure_stall_say;
        // A cleared record would already show message 0 as current, and its line would never be
        // built; -1 makes the first real message count as a change.
        g_hni.current_message = -1;
        m->overlay->window_data[kSubmenuStall] = &g_hni;
        g_hni_live = &g_hni;
    }
    submenu_window_state* w = submenu_window(m, kSubmenuStall);
    // With arg_a at 1 the window opens on message 5 for up to 120 moves, tied to column 0 of the
    // stall, so moving the tag elsewhere ends it.
    if (w->arg_a == 1) {
        g_hni.forced_message = 5;
        g_hni.forced_grid = kGridStall;
        g_hni.forced_cell = 0;
        g_hni.forced_timer = kForcedFrames;
    } else {
        g_hni.forced_message = -1;
    }
    std::memset(g_hni.line, ' ', sizeof g_hni.line);
    w->state = 0;
    w->slide_flags = kSlideIn | kSlideNegative;
    w->next_state = 1;
    hni_window_set(m);
}

void hni_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuStall] = nullptr;
    g_hni_live = nullptr;
}

void hni_window_set(submenu_manager* m) {
    m->overlay->move_proc = hni_window_move;
    m->overlay->draw_proc = hni_window_draw;
    // The tag list is set up only when a hand record exists.
    if (hand_record(m) != nullptr) menu_runtime().item_tag_list_set(m);
}

void hni_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuStall);
    if (w->parent_move != nullptr) w->parent_move(m);
    hni_window_record* r = submenu_work<hni_window_record>(m, kSubmenuStall);
    if (r == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: hni_main(m, w); break;
    // Returns before message_step, so the line neither advances nor uses up a forced message's
    // time while another window is being opened.
    case 4: submenu_ovl_open_window(m, w); return;
    default: break;
    }
    message_step(m, w, r);
    // The figure dances only in state 1, though the line is already being typed during the slide.
    if (w->state == 1) portrait_move(m);
}

void hni_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuStall);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const hni_window_record* r = submenu_work<hni_window_record>(m, kSubmenuStall);
    if (r == nullptr || play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/hni_nwin2_hani_tex_rgb_ci4.bin");
    // The stall's cloth moves: its texture offsets are 8 times the overlay's scroll counters.
    menu_scroll_texture(list, 8.0f * m->overlay->scroll[0], 8.0f * m->overlay->scroll[1]);
    menu_call_asset(list, "assets/hni_nwin2_v.bin");
    for (int32_t slot = 0; slot < kStallSlots; slot++) {
        const stall_slot s = stall_slot_of(w->arg_b, slot);
        if (s.item == 0) continue;
        float cx, cy;
        item_tag_cell_position(kGridStall, slot, &cx, &cy);
        // Icons take the window's y added, unlike the portrait and the text, which take it
        // subtracted.
        submenu_ovl_draw_item_icon(list, cx + x, cy + y, 1.0f, s.item, 0, 1, 0, 0, 0);
    }
    portrait_draw(m, play, x + 39.0f, 19.0f - y);
    submenu_ovl_font_setup(m, play);
    if (r->shown_chars > 0) menu_text(play, r->line, r->shown_chars, x + 97.0f, 34.0f - y, 45, 50, 0, 0.875f);
    menu_runtime().item_tag_list_draw(m, play);
}

void figure_portrait_construct(submenu_manager* m) {
    // A portrait already in place is kept, so a second window's construct call does not restart
    // the dance.
    if (m == nullptr || m->overlay == nullptr || m->overlay->window_data[kSubmenuPortrait] != nullptr) return;
    std::memset(&g_portrait, 0, sizeof g_portrait);
    g_portrait.move = portrait_step;
    g_portrait.draw = portrait_picture;
    m->overlay->window_data[kSubmenuPortrait] = &g_portrait;
    // The figure dances its loop in place, posed at its first frame from the start.
    const ClayFigureModels& figure = clay_figure_models;
    // The joint tables have a fixed size, so a skeleton with kFigureJoints joints or more is
    // refused. The record then stays without one, and portrait_picture falls back to the fixed
    // model.
    if (figure.skeleton == nullptr || figure.skeleton->joint_count >= kFigureJoints) return;
    SkeletonAnime* anime = &g_portrait.skeleton;
    keyframe_skeleton_ct(anime, figure.skeleton, figure.dance, g_portrait.joint_table, g_portrait.morph_table);
    if (figure.dance == nullptr) return;
    keyframe_set_animation_loop(anime, figure.dance, nullptr);
    keyframe_play(anime);
}

void figure_portrait_destruct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The skeleton is taken down only while the window data still points at this record, so a
    // repeated call does not release it twice.
    if (m->overlay->window_data[kSubmenuPortrait] == &g_portrait) {
        keyframe_skeleton_dt(&g_portrait.skeleton);
        keyframe_skeleton_clear(&g_portrait.skeleton);
    }
    m->overlay->window_data[kSubmenuPortrait] = nullptr;
}

void figure_portrait_set(submenu_manager*) {}
