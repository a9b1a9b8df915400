// The answer window inside the message window: up to six answers, a marker moved by the pad or
// the pointer with auto-repeat, the taken answer, and its growing and shrinking frame.
#include <algorithm>
#include <cstring>

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/padmgr.h"
#include "port/input/game_pointer.h"
#include "game/game.h"
#include "game/play.h"
#include "game/svc_assets.h"
#include "game/svc_engine.h"
#include "static/gamemath/matrix.h"

const GfxCommand* message_window_setup_list(void);

namespace {

// Set by choice_aram_init and read by choice_load_answer_text, which can find no answers before
// both are filled in.
uint32_t g_answer_table, g_answer_data;
// A fetch covers at most 16 bytes of text plus 31 bytes of misalignment, which rounds to 64 bytes,
// so 96 is enough.
alignas(32) uint8_t g_fetch[96];
alignas(32) uint8_t g_frame_tex[4096];
alignas(32) uint8_t g_frame_vertices[64];
constexpr float kAnimationFrames = 10.2f;

float play_stick_vertical() { return play_running != nullptr ? play_running->stick.y : 0.0f; }

// The list is built once and holds the addresses of the two buffers, not their contents, so the
// buffers must stay in place but can be loaded at any time before drawing.
const GfxCommand* choice_frame_list() {
    static const GfxCommand list[] = {
        {0xD7000002u, 0, 0},
        {0xFA000000u, 0xFFFF9BFFu, 0},
        gfx_command(0xFD843C7Fu, gfx_addr32(g_frame_tex), g_frame_tex),
        {0xD2F0FA00u, 0, 0},
        gfx_command(0x01004008u, gfx_addr32(g_frame_vertices), g_frame_vertices),
        {0x0A020000u, 0x62008200u, 0},
        {kGfxEndList, 0, 0},
    };
    return list;
}

// Grow (1) or shrink (0) between the start point and the target; true once complete.
bool move_step(choice_window* c, bool grow) {
    // The call that reaches the end still returns false. With a frame factor of 1 the timer passes
    // 10.2 on the eleventh call, and the twelfth sets the exact end values, resets the timer for
    // the next movement and returns true.
    if (c->animation_timer < kAnimationFrames) {
        c->animation_timer += msg_frame_factor();
        const float t = std::clamp(c->animation_timer / kAnimationFrames, 0.0f, 1.0f);
        // Shrinking walks the same path backwards: at timer 2.55, t is 0.25, so growing gives 0.25
        // and shrinking 0.75.
        const float f = grow ? t : 1.0f - t;
        c->open_fraction = f;
        c->x = c->start_x + (c->target_x - c->start_x) * f;
        c->y = c->start_y + (c->target_y - c->start_y) * f;
        return false;
    }
    c->animation_timer = 0.0f;
    c->open_fraction = grow ? 1.0f : 0.0f;
    c->x = grow ? c->target_x : c->start_x;
    c->y = grow ? c->target_y : c->start_y;
    return true;
}

// Copies the text and length beside the index, so the result outlives a later change of the
// answers. The cursor must be in range here; enter and the end of select_step clamp it.
void take(choice_window* c) {
    if (c->answer_count <= 0) {
        // With no answers nothing can be taken: answer -1 and an empty text.
        c->chosen_answer = -1;
        c->chosen_length = 0;
        std::memset(c->chosen_text, ' ', 16);
        return;
    }
    std::memcpy(c->chosen_text, c->answers[c->cursor], 16);
    c->chosen_length = c->answer_lengths[c->cursor];
    c->chosen_answer = c->cursor;
}

// One frame of selecting, true once an answer is taken. The pointer goes first, then confirm, then
// cancel, and only then the stick and pad, so a frame that takes an answer never also moves the
// marker by pad.
bool select_step(choice_window* c) {
    uint16_t buttons = pad_pressed_buttons();
    const hmts::GamePointerState* pointer = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    const int32_t before = c->cursor;
    if (pointer != nullptr) {
        const int32_t hovered = pointer->inside ? choice_hit_test(c, pointer->x, pointer->y) : -1;
        // Without the recent flag the pointer's position is ignored, so the pad can move the
        // marker off the answer under a resting pointer.
        if (pointer->recent) {
            if (hovered != -1 && hovered != c->cursor) {
                c->cursor = hovered;
                sound_system_se_start(1);
                // Hovering a new answer ends a running repeat. A held direction button then needs
                // a new press, while a stick that is still tilted starts again in this same call.
                c->repeat_mode = 0;
            }
            if (pointer->inside) {
                // Pointer presses become pad bits and take the same branches as the pad: the first
                // bit confirms only over an answer, the other cancels anywhere inside.
                if (hovered != -1 && (pointer->pressed & 0x1)) buttons |= 0x8000;
                if (pointer->pressed & 0x4) buttons |= 0x4000;
            }
        }
    }
    if (buttons & 0x8000) {
        take(c);
        return true;
    }
    if (c->last_is_cancel && (buttons & 0x4000)) {
        // The marker goes to the last answer before the take, because enter looks at the cursor to
        // decide whether closing sounds like a cancel.
        c->cursor = std::max(c->answer_count - 1, 0);
        take(c);
        return true;
    }
    const float stick = play_stick_vertical();
    // At rest only a new press counts, so a button already held when the window opens does not
    // move the marker. The stick has no such test and acts on any tilt.
    const uint16_t bits = c->repeat_mode == 0 ? pad_pressed_buttons() : pad_held_buttons();
    const bool up = stick > 0.0f || (bits & 0x0808) != 0;
    const bool down = stick < 0.0f || (bits & 0x0404) != 0;
    const int32_t moved_from = c->cursor;
    // Mode 0 is rest, 1 and 2 are down, 3 and 4 are up. The odd modes wait 18 frames after the
    // first step; the even ones repeat every 9 frames.
    switch (c->repeat_mode) {
    case 0:
        if (up) {
            c->repeat_mode = 3;
            c->cursor--;
        } else if (down) {
            c->repeat_mode = 1;
            c->cursor++;
        }
        break;
    case 1:
    case 3: {
        const bool held = c->repeat_mode == 1 ? down : up;
        if (!held) {
            c->repeat_mode = 0;
            break;
        }
        c->repeat_timer += msg_frame_factor();
        if (c->repeat_timer >= 18.0f) {
            // Raising the mode turns 1 into 2 or 3 into 4, and the cursor line below tests the
            // mode after that change.
            c->repeat_mode++;
            c->repeat_timer = 0.0f;
            c->cursor += c->repeat_mode == 2 ? 1 : -1;
        }
        break;
    }
    default: {
        const bool held = c->repeat_mode == 2 ? down : up;
        if (!held) {
            c->repeat_mode = 0;
            break;
        }
        c->repeat_timer += msg_frame_factor();
        if (c->repeat_timer >= 9.0f) {
            c->repeat_timer = 0.0f;
            c->cursor += c->repeat_mode == 2 ? 1 : -1;
        }
        break;
    }
    }
    if (c->repeat_mode == 0) c->repeat_timer = 0.0f;
    // The marker stops at both ends without wrapping. A step from 0 to -1 is put back to 0 in
    // silence, because the sound plays only for a step that stayed in range. With no answers the
    // cursor rests at 0.
    if (c->cursor < 0) {
        c->cursor = 0;
    } else if (c->cursor >= c->answer_count) {
        c->cursor = std::max(c->answer_count - 1, 0);
    } else if (c->cursor != moved_from) {
        sound_system_se_start(1);
    }
    (void)before;
    return false;
}

// Carries out a requested state once: each handled case sets the request back to -1, state 0 doing
// so inside choice_defaults.
void enter(choice_window* c) {
    const int32_t n = c->requested_state;
    switch (n) {
    case 0: choice_defaults(c, nullptr); break;
    case 1:
        c->state = 1;
        c->open_fraction = 0.0f;
        c->animation_timer = 0.0f;
        c->requested_state = -1;
        c->shown = 1;
        c->chosen_answer = -1;
        sound_system_se_start(12);
        // The layout measures the answers, so they must be set before the opening is entered;
        // later changes would not resize the frame.
        choice_layout(c);
        // The marker stays where the last question left it, but only on an answer this one has.
        c->cursor = std::clamp(c->cursor, 0, std::max(c->answer_count - 1, 0));
        break;
    case 2:
        c->open_fraction = 1.0f;
        c->animation_timer = 0.0f;
        c->requested_state = -1;
        c->state = 2;
        break;
    case 3: {
        message_window* w = message_window_record();
        // This holds for a last answer picked by confirm as well as for one reached by the cancel
        // button, since both leave the cursor on it.
        if (c->last_is_cancel && c->answer_count > 0 && c->cursor == c->answer_count - 1) {
            if (c->cancel_ends_quietly) {
                sound_system_se_start(32789);
                w->flags |= kMsgFlagCancelQuiet;
            } else {
                sound_system_se_start(32773);
            }
        } else {
            sound_system_se_start(13);
        }
        c->open_fraction = 1.0f;
        c->animation_timer = 0.0f;
        c->state = 3;
        c->requested_state = -1;
        c->shown = 1;
        break;
    }
    default: break;
    }
}

} // namespace

choice_window* choice_get_window(void) { return &message_window_record()->choice; }

// Refused texts leave no gap: with the second text null, the third becomes answer 1. A caller that
// passes null in the middle must count accepted texts when it reads the chosen index.
void choice_set_answers(choice_window* c, const uint8_t* t0, int32_t n0, const uint8_t* t1, int32_t n1,
                        const uint8_t* t2, int32_t n2, const uint8_t* t3, int32_t n3, const uint8_t* t4, int32_t n4,
                        const uint8_t* t5, int32_t n5) {
    c->answer_count = 0;
    const uint8_t* texts[6] = {t0, t1, t2, t3, t4, t5};
    const int32_t lengths[6] = {n0, n1, n2, n3, n4, n5};
    for (int32_t i = 0; i < 6; i++) choice_add_answer(c, texts[i], lengths[i]);
}

// Returns the new answer's index, or -1 for a null text, a length outside 1 to 16, or a full list.
// The stored length is measured on the space-padded field, not taken from n.
int32_t choice_add_answer(choice_window* c, const uint8_t* text, int32_t n) {
    if (text == nullptr || n < 1 || n > 16 || c->answer_count >= 6) return -1;
    const int32_t i = c->answer_count;
    std::memset(c->answers[i], ' ', 16);
    std::memcpy(c->answers[i], text, static_cast<size_t>(n));
    c->answer_lengths[i] = mMsg_trimmed_length(c->answers[i], 16);
    c->answer_count++;
    return i;
}

// Writes exactly 16 bytes to dst, padded with spaces, or leaves dst untouched when the number is
// out of range or the archive gives start 0. The 64-byte field leaves room for inserted text to
// grow before the cut to 16.
void choice_load_answer_text(choice_window* c, uint8_t* dst, int32_t n, Actor* talker) {
    (void)c;
    if (n < 0 || n > kChoiceLastAnswer) return;
    uint32_t start = 0, length = 0;
    mMsg_archive_entry(g_answer_table, g_answer_data, n, &start, &length);
    if (start == 0) return;
    uint8_t field[64];
    std::memset(field, ' ', sizeof field);
    const int32_t want = std::min<int32_t>(static_cast<int32_t>(length), 16);
    if (want > 0) {
        // The copy starts on a 32-byte boundary and covers whole 32-byte blocks. For start 100 and
        // 16 bytes wanted, skew is 4, 32 bytes are copied from 96, and the text begins at g_fetch
        // + 4.
        const uint32_t skew = start % 32;
        engine_services().QC_QKRAram_copyToMain(start - skew, g_fetch,
                                                (static_cast<uint32_t>(want) + skew + 31) & ~31u);
        std::memcpy(field, g_fetch + skew, static_cast<size_t>(want));
    }
    message_window* w = message_window_record();
    // The insertion works on the shared message window, so its talker is swapped for the loop and
    // put back afterwards; otherwise the running conversation would keep the wrong one.
    Actor* saved = w->talker;
    w->talker = talker;
    int32_t end = 16;
    for (int32_t p = 0; p < end && p < 16;) {
        // A code needs its second byte, so a 0x7F in the last place is passed over like a plain
        // character.
        if (field[p] != 0x7F || p + 1 >= end) {
            p++;
            continue;
        }
        const int32_t code = field[p + 1];
        if (font_code_kind(code) == 2) {
            const int32_t before = end;
            end = mMsg_insert_at(w, field, p, end, static_cast<int32_t>(sizeof field), 0);
            // Steps past the inserted text so that it is not scanned for codes. If a two-byte code
            // at 3 becomes six bytes, end goes from 16 to 20 and p to 9.
            p += 2 + (end - before);
        } else {
            p += font_code_table_length(code);
        }
    }
    w->talker = saved;
    std::memcpy(dst, field, 16);
}

int32_t choice_selected_answer(choice_window* c) { return c->chosen_answer; }
void choice_clear_answer(choice_window* c) { c->chosen_answer = -1; }
int32_t choice_window_state(choice_window* c) { return c->state; }
int32_t choice_is_selecting(choice_window* c) { return c->state == 2; }
// Only records the request; choice_frame enters it at the end of its next call, unless that call's
// own step replaces it first.
void choice_request_state(choice_window* c, int32_t n) { c->requested_state = n; }
void choice_set_last_is_cancel(choice_window* c) { c->last_is_cancel = 1; }
void choice_set_cancel_ends_quietly(choice_window* c) { c->last_is_cancel = c->cancel_ends_quietly = 1; }

void choice_aram_init(void) {
    g_answer_table = data_resource_aram(15);
    g_answer_data = data_resource_aram(14);
}

void choice_asset_destinations(MsgAssetAdd add) {
    add("con_waku_swaku3_tex", g_frame_tex, sizeof g_frame_tex);
    add("con_sentaku2_v", g_frame_vertices, sizeof g_frame_vertices);
}

void choice_load_graphics(void) {
    asset_read("assets/con_waku_swaku3_tex.bin", g_frame_tex, sizeof g_frame_tex, 0, 0, 0);
    asset_read("assets/con_sentaku2_v.bin", g_frame_vertices, sizeof g_frame_vertices, 0, 0, 2);
}

// Leaves the cursor and the chosen answer alone, so the result can still be read after closing.
// Both cancel flags are cleared, so they have to be set again for each question.
void choice_defaults(choice_window* c, PlayState*) {
    c->x = 191.0f;
    c->y = 83.0f;
    msg_set_colour(c->answer_colour, 180, 150, 110, 255);
    c->text_x = 104.0f;
    c->text_y = 96.0f;
    c->scale_x = c->scale_y = 1.0f;
    // A count of six makes choice_add_answer refuse everything until the count is put back to
    // zero, as choice_set_answers does.
    c->answer_count = 6;
    msg_set_colour(c->cursor_colour, 120, 50, 50, 255);
    msg_set_colour(c->marker_colour, 0, 195, 185, 255);
    c->state = 0;
    c->requested_state = -1;
    c->shown = 0;
    c->repeat_mode = 0;
    c->repeat_timer = 0.0f;
    c->animation_timer = 0.0f;
    c->last_is_cancel = c->cancel_ends_quietly = 0;
}

void choice_cleanup(choice_window*, PlayState*) {}

// Two measures drive the layout: d is 0 at a widest text of 24 and 1 at 120, and e is 0 for two
// answers and 1 for four. At 120 wide with four answers both scales are 1, text_x is 104 and the
// target is about (207, 189). Above four answers the extra terms shift the text and the target:
// five give a target_y near 183.
void choice_layout(choice_window* c) {
    int32_t widest = 0;
    for (int32_t i = 0; i < c->answer_count; i++)
        widest = std::max(widest, font_text_width(c->answers[i], c->answer_lengths[i], 1));
    const int32_t n = c->answer_count;
    const float d = (static_cast<float>(widest) - 24.0f) / 96.0f;
    c->scale_x = d * 0.5833334f + 0.41666666f;
    c->text_x = 152.0f - 48.0f * d;
    const float e = (16.0f * static_cast<float>(n) - 32.0f) / 32.0f;
    c->scale_y = e * 0.3142857f + 0.6857143f;
    c->text_y = 105.0f - 20.057144f * e + (n > 4 ? static_cast<float>(n - 3) * 2.0f : 0.0f);
    c->x = c->start_x = 242.0f;
    c->y = c->start_y = 169.0f;
    c->target_x = 242.0f - 35.0f * d;
    c->target_y = 169.0f + 20.057144f * e - (n > 4 ? static_cast<float>(n - 4) * 16.0f : 0.0f);
}

int32_t choice_hit_test(const choice_window* c, float px, float py) {
    float qx = px - (c->x - 160.0f), qy = (120.0f - c->y) + py;
    // Skipping 0 avoids a division by zero, and at 1, the value throughout selecting, there is
    // nothing to undo.
    if (c->open_fraction > 0.0f && c->open_fraction != 1.0f) {
        qx /= c->open_fraction;
        qy /= c->open_fraction;
    }
    for (int32_t i = 0; i < c->answer_count; i++) {
        const float top = c->text_y + 16.0f * static_cast<float>(i);
        const float width = static_cast<float>(font_text_width(c->answers[i], c->answer_lengths[i], 1));
        // The lower and right edges are excluded, so neighbouring rows 16 apart cannot both match.
        // Each answer uses its own width, so the space beside a short one is no hit.
        if (qy >= top && qy < top + 16.0f && qx >= c->text_x && qx < c->text_x + width) return i;
    }
    return -1;
}

// A finished step's request is entered in the same call, so the window runs 1, 2, 3, 0 without an
// idle frame between. Opening needs an outside request for state 1.
void choice_frame(choice_window* c, PlayState*) {
    switch (c->state) {
    case 1:
        if (move_step(c, true)) c->requested_state = 2;
        break;
    case 2:
        if (select_step(c)) c->requested_state = 3;
        break;
    case 3:
        if (move_step(c, false)) c->requested_state = 0;
        break;
    default: break;
    }
    if (c->requested_state >= 0) enter(c);
}

void choice_draw(choice_window* c, PlayState* play, int32_t list_choice) {
    if (!c->shown) return;
    GraphContext* graph = play != nullptr ? play->state.graph : graph_context();
    TwoEndArena* list = font_list(graph, list_choice);
    font_begin(graph, list_choice);
    mtxstk_push();
    // Offsets are taken from (160, 120) with y reversed, times 16: the start point (242, 169)
    // gives (1312, -784).
    mtxstk_translate((c->x - 160.0f) * 16.0f, (120.0f - c->y) * 16.0f, 0.0f, kMtxCompose);
    mtxstk_scale(c->open_fraction, c->open_fraction, 1.0f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    mtxstk_push();
    mtxstk_scale(c->scale_x, c->scale_y, 1.0f, kMtxCompose);
    m = mtxstk_alloc_fixed(graph);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    const GfxCommand* setup = message_window_setup_list();
    gfx_list_append(list, kGfxCallList, gfx_addr32(setup), setup);
    gfx_list_append(list, kGfxCallList, gfx_addr32(choice_frame_list()), choice_frame_list());
    mtxstk_pop();
    // The frame's stretch is off the stack, but the list still uses it, so the plain window matrix
    // is loaded again or the answers would be stretched too.
    m = mtxstk_alloc_fixed(graph);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    for (int32_t i = 0; i < c->answer_count; i++) {
        const float y = c->text_y + 16.0f * static_cast<float>(i);
        const uint8_t* colour = i == c->cursor ? c->cursor_colour : c->answer_colour;
        if (i == c->cursor) {
            const uint8_t* mk = c->marker_colour;
            font_draw_special(play, 4, c->text_x - 16.0f, y, mk[0], mk[1], mk[2], mk[3], 0, 1.0f, 1.0f, list_choice);
        }
        font_draw_text_ex(play, c->answers[i], c->answer_lengths[i], c->text_x, y, colour[0], colour[1], colour[2], 255,
                          0, 1, 1.0f, 1.0f, list_choice);
    }
    mtxstk_pop();
    mtxstk_pop();
}
