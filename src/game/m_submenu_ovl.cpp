/*
 * Runs the menu as a chain of windows over one static overlay. submenu_ovl_init must come first:
 * it clears the overlay, fills the procedure table and opens the first window. Each later frame
 * refreshes the key repeat, opens a window if requested_kind differs from current_kind, and then
 * calls the overlay's move procedure. Window states link parent and child so that a closing window
 * can hand control back, while a separate stack records what was constructed and must be
 * destroyed. Slides advance in whole steps, and drawing blends between them.
 */
#include "game/m_submenu_ovl.h"

#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_catalogue_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/menu_draw.h"
#include "game/menu_window_table.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

submenu_overlay g_overlay;
submenu_window_entry g_table[kSubmenuWindowKinds];
// The scratch block the windows take buffers from (the catalogue's two pictures).
alignas(32) uint8_t g_menu_scratch[kCatalogueScratchBytes];

// One row describes a slide toward positive positions; the callers multiply threshold, target and
// direction by a sign to mirror it.
struct SlideParams {
    float factor, threshold, target, direction;
};
// Bit 0 of the slide flags picks the row. Row 0 runs from 0 out to 300, doubling its speed from
// the start; row 1 runs back to 0 and halves its speed once within 120.
constexpr SlideParams submenu_slide_params[2] = {{2.0f, 0.0f, 300.0f, 1.0f}, {0.5f, 120.0f, 0.0f, -1.0f}};

// Kind 0 shares the pocket window's procedures.
submenu_window_entry entry_of(int32_t kind) {
    switch (kind) {
    case kSubmenuNone:
    case kSubmenuPocket: return {pocket_window_construct, pocket_window_destruct, pocket_window_set, 0};
    case kSubmenuItemTag: return {item_tag_ct, item_tag_dt, item_tag_set, 0};
    case kSubmenuHand: return {hand_window_ct, hand_window_dt, hand_window_set, 0};
    default: break;
    }
    // A kind outside the table gets no procedures: the manager skips each call it lacks.
    return menu_window_procedures(kind);
}

// Returns a reference, so the slide step writes straight into the window's state.
float& axis_position(submenu_window_state* w, int32_t axis) { return axis == 0 ? w->position_x : w->position_y; }
float& axis_speed(submenu_window_state* w, int32_t axis) { return axis == 0 ? w->speed_x : w->speed_y; }

// The speed for the next step (changed only on a step whose toggle is 0 past the threshold).
float next_speed(const SlideParams& p, float sign, float position, float speed, int16_t toggle) {
    // Multiplying by the direction lets one comparison serve both ways. In row 1, position 72
    // gives (72 - 120) * -1 = 48, so a speed of 75 drops to 37.5; position 148 gives -28 and keeps
    // 75. The lower clamp of 1 lets doubling start from a speed of 0.
    const float threshold = sign * p.threshold, direction = sign * p.direction;
    if (toggle == 0 && (position - threshold) * direction >= 0.0f) return std::clamp(speed * p.factor, 1.0f, 75.0f);
    return speed;
}

// Falls back to the graph context while no game state, or none with a graph, is current.
float overlay_frame_factor() {
    const GameState* state = game_current_state;
    return state != nullptr && state->graph != nullptr ? static_cast<float>(state->graph->frame_factor)
                                                       : static_cast<float>(graph_context()->frame_factor);
}

// An entry is already off the stack and marked unconstructed when its destructor runs, so a later
// construct can push it again.
void destroy_windows(submenu_manager* m) {
    submenu_overlay* o = m->overlay;
    while (o->stack_count > 0) {
        submenu_window_entry* e = o->stack[--o->stack_count];
        o->stack[o->stack_count] = nullptr;
        e->constructed = 0;
        if (e->destruct != nullptr) e->destruct(m);
    }
}

// The overlay ends: the manager finishes on its next step.
void end_overlay(submenu_manager* m) {
    // Windows go first, while the overlay procedures are still in place. The empty procedures set
    // afterwards make a remaining move or draw call harmless.
    destroy_windows(m);
    m->process_state = 4;
    m->frame_proc = submenu_empty_move;
    m->current_kind = 0;
    m->requested_kind = 0;
    m->overlay->move_proc = submenu_empty_move;
    m->overlay->draw_proc = submenu_empty_draw;
    gfxemu_clear_texture_cache();
}

} // namespace

void submenu_empty_move(submenu_manager*) {}
void submenu_empty_draw(submenu_manager*, PlayState*) {}

uint8_t submenu_window_flags(int32_t kind) {
    switch (kind) {
    case 1:
    case 11:
    case 17:
    case 19:
    case 20:
    case 21:
    case 23: return kWindowWithTag | kWindowWithHand;
    case 14: return kWindowWithTag | kWindowWithHand | kWindowWithPortrait;
    case 2: return kWindowWithPortrait;
    default: return 0;
    }
}

submenu_window_entry* submenu_window_table_entry(int32_t kind) {
    return kind >= 0 && kind < kSubmenuWindowKinds ? &g_table[kind] : nullptr;
}

// Kinds not listed start at rest at 0. The listed ones start 300 away on one axis, the distance at
// which an outward slide ends, with the highest speed the slide allows.
void submenu_slide_start_of(int32_t kind, int32_t arg_a, float* x, float* y, float* speed_x, float* speed_y) {
    *x = *y = *speed_x = *speed_y = 0.0f;
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 19:
    case 22:
    case 25:
    case 28:
    case 29:
    case 30: *y = 300.0f, *speed_y = 75.0f; break;
    case 10:
    case 15: *y = -300.0f, *speed_y = 75.0f; break;
    case 1:
    case 17:
    case 20:
    case 23:
    case 24: *x = 300.0f, *speed_x = 75.0f; break;
    case 11:
    case 14:
    case 21:
    case 26:
    case 27: *x = -300.0f, *speed_x = 75.0f; break;
    default: break;
    }
    // Both kinds were given x = 300 by the switch, so this must come after it; the speed of 75
    // stays.
    if ((kind == 1 && arg_a == 14) || (kind == 23 && arg_a == 2)) *x = -300.0f;
}

void submenu_ovl_init(submenu_manager* m) {
    std::memset(&g_overlay, 0, sizeof g_overlay);
    m->overlay = &g_overlay;
    for (int32_t k = 0; k < kSubmenuStateKinds; ++k) g_overlay.window_states[k].kind = k;
    for (int32_t k = 0; k < kSubmenuWindowKinds; ++k) g_table[k] = entry_of(k);
    gfxemu_clear_texture_cache();
    m->current_kind = 0;
    m->scratch = g_menu_scratch;
    // Set before the first window opens, because submenu_ovl_change_window saves the current move
    // and draw procedures as that window's parent procedures.
    g_overlay.move_proc = g_overlay.hand_move = g_overlay.tag_move = submenu_empty_move;
    g_overlay.draw_proc = g_overlay.hand_draw = g_overlay.tag_draw = submenu_empty_draw;
    g_overlay.picture.tool = 40;
    submenu_ovl_change_window(m);
    // An invalid first request has just ended the overlay; going on would overwrite the empty
    // frame procedure set for that.
    if (m->process_state != 3) return;
    m->frame_proc = submenu_ovl_frame;
    m->draw_proc = submenu_ovl_draw_entry;
    submenu_ovl_frame(m);
}

void submenu_ovl_frame(submenu_manager* m) {
    submenu_ovl_key_repeat(m);
    // The change may end the overlay, hence the state test that follows. The move procedure is
    // read only afterwards, so one installed by the new window's constructor runs in this same
    // frame.
    if (m->requested_kind != m->current_kind) submenu_ovl_change_window(m);
    if (m->process_state != 3) return;
    submenu_ovl_scroll_step(m);
    m->overlay->move_proc(m);
}

void submenu_ovl_draw_entry(submenu_manager* m, PlayState* play) {
    // Mode 1 records the projection that other modes reload, so it has to precede the window's
    // drawing.
    submenu_ovl_set_view(m, menu_list(play), 1);
    submenu_ovl_draw(m, play);
}

void submenu_ovl_change_window(submenu_manager* m) {
    submenu_overlay* o = m->overlay;
    const int32_t n = m->requested_kind, c = m->current_kind;
    if (n <= 0 || n >= kSubmenuStateKinds) {
        // Nothing can open: without a window the overlay ends; else the request is dropped.
        if (c == 0)
            end_overlay(m);
        else
            m->requested_kind = c;
        return;
    }
    submenu_window_state* w = &o->window_states[n];
    w->parent_kind = c;
    // Saved before construction, since the constructor may replace the overlay's procedures.
    w->parent_move = o->move_proc;
    w->parent_draw = o->draw_proc;
    if (c >= 0 && c < kSubmenuStateKinds) o->window_states[c].child_kind = n;
    w->kind = n;
    submenu_slide_start_of(n, m->arg_a, &w->position_x, &w->position_y, &w->speed_x, &w->speed_y);
    w->arg_a = m->arg_a;
    w->arg_b = m->arg_b;
    w->data = m->data;
    w->extra = m->extra;
    w->step_toggle = 0;
    w->step_accumulator = 0.0f;
    // The constructor runs while current_kind still names the parent.
    submenu_ovl_construct(m, n);
    m->current_kind = n;
    const uint8_t flags = submenu_window_flags(n);
    // Companions come after the window, so those constructed here for the first time are destroyed
    // before it.
    if (flags & kWindowWithTag) submenu_ovl_construct(m, kSubmenuItemTag);
    if (flags & kWindowWithHand) submenu_ovl_construct(m, kSubmenuHand);
    if (flags & kWindowWithPortrait) submenu_ovl_construct(m, kSubmenuPortrait);
}

// A kind already constructed gets its constructor run again but isn't pushed a second time. An
// entry without a constructor is still marked and pushed.
void submenu_ovl_construct(submenu_manager* m, int32_t kind) {
    submenu_window_entry* e = submenu_window_table_entry(kind);
    if (e == nullptr) return;
    if (e->constructed) {
        if (e->construct != nullptr) e->construct(m);
        return;
    }
    if (e->construct != nullptr) e->construct(m);
    e->constructed = 1;
    // Each kind is pushed once, so the stack holds every kind.
    m->overlay->stack[m->overlay->stack_count++] = e;
}

// The set procedure runs before current_kind changes. Clearing child_kind matters because
// submenu_ovl_open_window_real would otherwise take the returned child as still open.
void submenu_ovl_set_window(submenu_manager* m) {
    const int32_t kind = m->requested_kind;
    submenu_window_entry* e = submenu_window_table_entry(kind);
    if (e != nullptr && e->set != nullptr) e->set(m);
    m->current_kind = kind;
    if (kind >= 0 && kind < kSubmenuStateKinds) m->overlay->window_states[kind].child_kind = 0;
}

void submenu_ovl_teardown(submenu_manager* m) {
    if (m->overlay != nullptr) destroy_windows(m);
}

// Takes window w out of the chain. With a child above it, only the links are joined: if 3 lies
// over 2 and 2 over 1, removing 2 makes 1 the parent of 3 and changes no current window. Without a
// child, the parent becomes current, or the overlay ends when the parent is 0.
void submenu_ovl_open_window_real(submenu_manager* m, submenu_window_state* w) {
    submenu_overlay* o = m->overlay;
    const int32_t child = w->child_kind;
    if (child > 0 && child < kSubmenuStateKinds) {
        submenu_window_state* k = &o->window_states[child];
        k->parent_kind = w->parent_kind;
        k->parent_move = w->parent_move;
        k->parent_draw = w->parent_draw;
        if (w->parent_kind >= 0 && w->parent_kind < kSubmenuStateKinds)
            o->window_states[w->parent_kind].child_kind = child;
    } else {
        // submenu_ovl_set_window takes its kind from requested_kind, and both kinds then agree, so
        // the next frame sees no pending request.
        m->requested_kind = w->parent_kind;
        if (w->parent_kind != 0)
            submenu_ovl_set_window(m);
        else
            end_overlay(m);
    }
    // Reset last, because the links are needed above.
    w->state = 0;
    w->parent_kind = 0;
    w->child_kind = 0;
    w->started = 0;
    w->next_state = 0;
}

// State 0 means sliding. On arrival the state becomes 1 after a slide in and 4 otherwise. The
// position isn't touched, so the slide starts where the window stands.
void submenu_ovl_slide_start_real(submenu_window_state* w, int16_t flags) {
    w->slide_flags = flags;
    w->state = 0;
    w->step_accumulator = 0.0f;
    w->next_state = (flags & kSlideIn) != 0 ? 1 : 4;
}

void submenu_ovl_slide_step_real(submenu_manager*, submenu_window_state* w) {
    const int32_t axis = (w->slide_flags >> 2) & 1;
    const float sign = (w->slide_flags & kSlideNegative) != 0 ? -1.0f : 1.0f;
    const SlideParams& p = submenu_slide_params[w->slide_flags & 1];
    const float target = sign * p.target, direction = sign * p.direction;
    float& position = axis_position(w, axis);
    float& speed = axis_speed(w, axis);
    // Fractions of a step carry over: a frame factor of 0.5 gives one step every second call, and
    // 2 gives two steps in one call.
    w->step_accumulator += overlay_frame_factor();
    bool ended = false;
    while (w->step_accumulator >= 1.0f) {
        // The toggle flips after each step, so the speed can change only on every other one.
        speed = next_speed(p, sign, position, speed, w->step_toggle);
        w->step_toggle = static_cast<int16_t>(w->step_toggle == 0 ? 1 : 0);
        // Each step lands on a whole position, so the slide runs the same at any frame rate.
        position = std::trunc(position + direction * speed * 0.5f);
        // Only going past the target ends the slide; landing on it doesn't. From 300 at speed 75,
        // the first step goes to 262.5, cut to 262. A later step from 1 to -1 passes 0, and the
        // position is set to exactly 0.
        if ((position - target) * direction > 0.0f) {
            position = target;
            w->step_accumulator = 0.0f;
            w->step_toggle = 0;
            ended = true;
            break;
        }
        w->step_accumulator -= 1.0f;
    }
    if (ended) w->state = w->next_state;
}

// Must use the same arithmetic as submenu_ovl_slide_step_real, or the drawn window would jump when
// the real step lands.
float submenu_ovl_slide_predict(const submenu_window_state* w) {
    const int32_t axis = (w->slide_flags >> 2) & 1;
    const float sign = (w->slide_flags & kSlideNegative) != 0 ? -1.0f : 1.0f;
    const SlideParams& p = submenu_slide_params[w->slide_flags & 1];
    const float target = sign * p.target, direction = sign * p.direction;
    const float position = axis == 0 ? w->position_x : w->position_y;
    const float speed = next_speed(p, sign, position, axis == 0 ? w->speed_x : w->speed_y, w->step_toggle);
    const float next = std::trunc(position + direction * speed * 0.5f);
    return (next - target) * direction > 0.0f ? target : next;
}

void submenu_ovl_draw(submenu_manager* m, PlayState* play) {
    const int32_t kind = m->current_kind;
    submenu_window_state* w = kind >= 0 && kind < kSubmenuStateKinds ? &m->overlay->window_states[kind] : nullptr;
    float* position = nullptr;
    float saved = 0.0f;
    // Lends the window a position between two steps for this draw only: from 300 toward 262 with
    // 0.5 accumulated, it is drawn at 281.
    if (w != nullptr && w->state == 0 && w->slide_flags < 8 && w->step_accumulator > 0.0f) {
        position = ((w->slide_flags >> 2) & 1) == 0 ? &w->position_x : &w->position_y;
        saved = *position;
        const float next = submenu_ovl_slide_predict(w);
        *position = saved + (next - saved) * std::min(1.0f, w->step_accumulator);
    }
    m->overlay->draw_proc(m, play);
    // The slide must go on from its whole position, not from the blended one.
    if (position != nullptr) *position = saved;
}

void submenu_ovl_key_repeat(submenu_manager* m) {
    submenu_overlay* o = m->overlay;
    const uint32_t held = pad_held_buttons(), pressed = pad_pressed_buttons();
    // Bits 0-3 and 8-11 of the held buttons are merged into bits 0-3, so held 0x0100 becomes
    // 0x0001. Other buttons count only while reported as pressed, so holding them doesn't repeat.
    int32_t word = static_cast<int32_t>(((held & 0x000F) | pressed | ((held >> 8) & 0x000F)) & ~0x0F00u);
    const PlayState* play = submenu_play(m);
    if (play != nullptr && play->stick.strength > 0.5f) {
        static constexpr int32_t kQuadrant[4] = {kMenuRight, kMenuUp, kMenuLeft, kMenuDown};
        // Adding 0x2000, an eighth of a turn, centres each quadrant on its direction. The 16-bit
        // cast wraps: 0xF000 becomes 0x1000, which is still right.
        word |= kQuadrant[static_cast<uint16_t>(play->stick.angle + 0x2000) >> 14];
    }
    // Any change, a release included, is reported at once and starts the long wait.
    if (word != o->repeat_previous) {
        o->repeat_previous = word;
        o->repeat_timer = 25;
        o->repeat_buttons = word;
        return;
    }
    // At one step per frame, the first repeat comes 26 frames after the change and later ones
    // every 4, because the frame in which the timer reaches 0 reports nothing.
    const int32_t steps = submenu_frame_steps(&o->repeat_fraction);
    if (o->repeat_timer > 0) {
        o->repeat_timer = static_cast<int16_t>(std::max(0, o->repeat_timer - steps));
        o->repeat_buttons = 0;
    } else if (steps > 0) {
        o->repeat_timer = 3;
        o->repeat_buttons = word;
    } else {
        o->repeat_buttons = 0;
    }
}

void submenu_ovl_scroll_step(submenu_manager* m) {
    // The wrap keeps each value below 1024, so it can't grow until float precision suffers.
    for (float& s : m->overlay->scroll) {
        s += 0.3535f * overlay_frame_factor();
        while (s >= 1024.0f) s -= 1024.0f;
    }
}
