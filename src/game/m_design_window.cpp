/*
 * Runs the eight-slot design window and gives other windows access to its slots. The constructor
 * fills a work block with the player's designs and order; the move procedure then steps through
 * the slide, the tag handling or the wait for a child window, and the closing. Slot lookups follow
 * one chain: copy_of decides between the work block and the player's record, the order byte names
 * a design, and the palette or image is read from that design. Marks and held bits live in the
 * work block whichever source the chain picks. Drawing uses the same chain, so a swap shows
 * without a further call.
 */
#include "game/m_design_window.h"

#include "game/game.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_design_storage.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_submenu.h"
#include "game/menu_commands.h"
#include "game/original_design.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/two_end_arena.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The live window's record and its arg_a, for the lookups that come without a manager.
design_window* g_live = nullptr;
// Read only while g_live is set, so the destructor can leave the old value behind.
int32_t g_live_arg_a = 0;

// With these kinds the slot operations change the window's block; with others, such as 0 and 1, a
// swap goes straight into the player's record.
bool copy_kind(int32_t arg_a) { return arg_a >= 2 && arg_a <= 4; }

// A manager with an overlay decides alone: if its window is absent or has another arg_a the result
// is null, even when g_live is set. Only a call without a manager or overlay falls back to the
// live window.
design_window* copy_of(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) {
        auto* w = static_cast<design_window*>(m->overlay->window_data[kSubmenuDesignChoice]);
        const submenu_window_state* s = submenu_window(m, kSubmenuDesignChoice);
        return w != nullptr && s != nullptr && copy_kind(s->arg_a) ? w : nullptr;
    }
    return g_live != nullptr && copy_kind(g_live_arg_a) ? g_live : nullptr;
}

uint8_t* order_of(submenu_manager* m) {
    if (design_window* w = copy_of(m)) return w->order;
    uint8_t* record = player_current();
    return record != nullptr ? record + kPrDesignOrder : nullptr;
}

// Has to pick the same source as order_of, since an order byte from one source would name the
// wrong design in the other.
original_design* designs_of(submenu_manager* m) {
    if (design_window* w = copy_of(m)) return w->designs;
    uint8_t* record = player_current();
    return record != nullptr ? reinterpret_cast<original_design*>(record + kPrDesigns) : nullptr;
}

// The mask keeps any stored order byte inside the eight designs. With an order of 3, 0, 1 and so
// on, slot 0 gives designs[3] and slot 1 gives designs[0].
original_design* design_at(submenu_manager* m, int32_t slot) {
    original_design* designs = designs_of(m);
    return designs != nullptr ? &designs[submenu_design_byte(m, slot) & 7] : nullptr;
}

// Unlike copy_of this ignores arg_a, so marks and held bits work in every kind of window, and it
// has no fallback to g_live.
design_window* record_of(submenu_manager* m) {
    return m != nullptr && m->overlay != nullptr
               ? static_cast<design_window*>(m->overlay->window_data[kSubmenuDesignChoice])
               : nullptr;
}

// The range test comes first because a shift by a negative or too large count is undefined.
bool slot_bit(uint16_t bits, int32_t slot) { return slot >= 0 && slot <= 7 && ((bits >> slot) & 1) != 0; }

void init(submenu_manager* m, submenu_window_state* w, design_window* d) {
    w->state = 0;
    w->next_state = 1;
    // The constructor may hand over a block that was used before, so this also drops old marks and
    // held bits. Without a current player the order stays all zero and each slot names designs[0].
    std::memset(d, 0, sizeof *d);
    if (const uint8_t* record = player_current()) {
        std::memcpy(d->designs, record + kPrDesigns, sizeof d->designs);
        std::memcpy(d->order, record + kPrDesignOrder, sizeof d->order);
    }
    // The backdrop kinds request their child window here and name state 2 as next, where
    // child_wait runs; the others name state 1 and go on to main_state.
    switch (w->arg_a) {
    case 2:
        w->position_x = -300.0f;
        submenu_ovl_slide_start(w, kSlideIn | kSlideNegative);
        w->next_state = 2;
        submenu_request_window(m, kSubmenuDesignStorage, 2, 0);
        break;
    case 3:
    case 4:
        submenu_ovl_slide_start(w, kSlideIn);
        w->next_state = 2;
        submenu_request_window_data(m, kSubmenuLink, w->arg_a, 0, m->data);
        break;
    default:
        submenu_ovl_slide_start(w, kSlideIn);
        w->next_state = 1;
        break;
    }
}

void main_state(submenu_manager* m, submenu_window_state* w) {
    // First pass only: the tags are emptied before one is opened on the design grid, and the label
    // is refreshed once that tag exists.
    if (!w->started) {
        if (item_tag_work* tags = item_tag_record(m)) {
            tags->top = -1;
            tags->target = -1;
            for (item_tag& t : tags->tags) t.menu = 0;
            item_tag_open(m, kGridDesigns, 0, 0, 0.0f, 0.0f);
            item_tag_refresh_label(m);
        }
        if (w->arg_a == 1) hand_install(m);
        w->started = 1;
    }
    if (m->overlay->tag_move != nullptr) m->overlay->tag_move(m);
}

// When the storage or link window has closed, the backdrop slides as well, each with its own
// flags. After any other child the window stays open and returns to main_state with a refreshed
// label.
void child_wait(submenu_manager* m, submenu_window_state* w) {
    const int32_t child = w->child_kind;
    if (!submenu_window_closed(m, child)) return;
    if (child == kSubmenuDesignStorage)
        submenu_ovl_slide_start(w, kSlideNegative);
    else if (child == kSubmenuLink)
        submenu_ovl_slide_start(w, 0);
    else {
        item_tag_refresh_label(m);
        w->state = 1;
    }
}

// The moving background: its texture offsets are -4 times the overlay's scroll counters.
void draw_background(submenu_manager* m, TwoEndArena* list) {
    menu_scroll_texture(list, -4.0f * m->overlay->scroll[0], -4.0f * m->overlay->scroll[1]);
    menu_call_asset(list, "assets/inv_ori_back_v.bin");
}

void draw_slots(submenu_manager* m, TwoEndArena* list, const design_window* d, float x, float y) {
    static const char* const kSlotQuads[8] = {"assets/inv_original_v.bin:0", "assets/inv_original_v.bin:1",
                                              "assets/inv_original_v.bin:2", "assets/inv_original_v.bin:3",
                                              "assets/inv_original_v.bin:4", "assets/inv_original_v.bin:5",
                                              "assets/inv_original_v.bin:6", "assets/inv_original_v.bin:7"};
    for (int32_t n = 0; n < 8; n++) {
        if (slot_bit(d->held_bits, n)) continue;
        // Goes through design_at and not d->designs, because with arg_a 0 or 1 the current designs
        // and order are in the player's record; d supplies just the held bits.
        const original_design* design = design_at(m, n);
        if (design == nullptr) continue;
        GfxCommand* c = gfx_list_cursor(list);
        menu_segment(&c, 8, design_palette(design->palette), kDesignPaletteBytes);
        menu_segment(&c, 9, design->image, sizeof design->image);
        // The two segment commands were written through the local cursor, so the list head must
        // take it over before menu_piece adds to the same list.
        list->head = reinterpret_cast<uint8_t*>(c);
        menu_piece(nullptr, list, x, y);
        menu_call_asset(list, kSlotQuads[n]);
    }
}

void draw_list(submenu_manager* m, PlayState* play, submenu_window_state* w, const design_window* d) {
    TwoEndArena* list = menu_list(play);
    // The copy kinds are drawn by draw_backdrop, so the offset of 46 serves the remaining non-zero
    // values, such as 1.
    const float x = w->position_x + (w->arg_a == 0 ? 10.0f : 46.0f), y = w->position_y;
    menu_piece(play, list, x, y);
    draw_background(m, list);
    static const char* const kFrame[] = {"assets/inv_ori_w1_tex.bin",          "assets/inv_ori_w2_tex.bin",
                                         "assets/inv_ori_w3_tex.bin",          "assets/inv_ori_w4_tex.bin",
                                         "assets/inv_ori_tw1_tex_rgb_ci4.bin", "assets/inv_ori_tw2_tex_rgb_ci4.bin",
                                         "assets/inv_ori_tw3_tex_rgb_ci4.bin", "assets/inv_ori_tw4_tex_rgb_ci4.bin"};
    for (const char* name : kFrame) menu_call_asset(list, name);
    draw_slots(m, list, d, x, y);
}

void draw_backdrop(submenu_manager* m, PlayState* play, submenu_window_state* w, const design_window* d) {
    TwoEndArena* list = menu_list(play);
    const bool link = w->arg_a == 3 || w->arg_a == 4;
    const float x = w->position_x + (link ? 136.0f : 0.0f), y = w->position_y + (link ? -5.0f : 0.0f);
    menu_piece(play, list, x, y);
    draw_background(m, list);
    menu_call_asset(list, "assets/inv_original2_v.bin");
    draw_slots(m, list, d, x, y);
    // One call serves all the marks below, because design_draw_mark sets neither texture nor
    // colour.
    design_mark_glow(list);
    static const float kMarkX[2] = {-88.0f, -56.0f};
    static const float kMarkY[4] = {45.0f, 16.0f, -13.0f, -42.0f};
    // Slot 5 is in column 5 % 2 = 1 and row 5 / 2 = 2, so its mark goes to x - 56, y - 13.
    for (int32_t n = 0; n < 8; n++)
        if (slot_bit(d->mark_bits, n)) design_draw_mark(list, x + kMarkX[n % 2], y + kMarkY[n / 2]);
}

} // namespace

design_window* design_window_record(submenu_manager* m) { return record_of(m); }

void design_window_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    submenu_window_state* w = submenu_window(m, kSubmenuDesignChoice);
    design_window* d = record_of(m);
    // A block still in window_data is used again, so constructing twice in a row does not allocate
    // twice.
    if (d == nullptr) {
        d = static_cast<design_window*>(game_arena_alloc_aligned(sizeof(design_window), 32));
        m->overlay->window_data[kSubmenuDesignChoice] = d;
    }
    if (d == nullptr) {
        // No block: the window returns at once and draws nothing.
        w->state = 4;
        // Must be set before design_window_set, which reads next_state and leaves the hand alone
        // when it is 4.
        w->next_state = 4;
        design_window_set(m);
        return;
    }
    g_live = d;
    g_live_arg_a = w->arg_a;
    init(m, w, d);
    design_window_set(m);
}

void design_window_dt(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    design_window* d = record_of(m);
    if (d != nullptr) game_arena_free(d);
    // Cleared only if the live window is this one, so closing one manager's window does not take
    // away another's.
    if (d == g_live) g_live = nullptr;
    m->overlay->window_data[kSubmenuDesignChoice] = nullptr;
}

// The arg_a tested here is the manager's, not the window's. The window's next_state has to be
// settled already, which is why the constructor runs init first.
void design_window_set(submenu_manager* m) {
    m->overlay->move_proc = design_window_move;
    m->overlay->draw_proc = design_window_draw;
    const submenu_window_state* w = submenu_window(m, kSubmenuDesignChoice);
    if (m->arg_a != 1 && hand_record(m) != nullptr && w->next_state != 4) hand_install(m);
}

void design_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuDesignChoice);
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: main_state(m, w); break;
    case 2: child_wait(m, w); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void design_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuDesignChoice);
    // The parent is drawn first and so lies underneath; without a block it is the only thing
    // drawn.
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const design_window* d = record_of(m);
    if (d == nullptr) return;
    if (copy_kind(w->arg_a))
        draw_backdrop(m, play, w, d);
    else
        draw_list(m, play, w, d);
    // Tags come last, on top of the window, and a backdrop whose child is current does not draw
    // them.
    if (m->current_kind == kSubmenuDesignChoice && m->overlay->tag_draw != nullptr) m->overlay->tag_draw(m, play);
}

bool design_window_uses_copy(submenu_manager* m) { return copy_of(m) != nullptr; }

// With neither a copy nor a player, each slot names the design of its own number. The slot is
// masked, so 9 reads entry 1.
uint8_t submenu_design_byte(submenu_manager* m, int32_t slot) {
    const uint8_t* order = order_of(m);
    return order != nullptr ? order[slot & 7] : static_cast<uint8_t>(slot & 7);
}

uint8_t* submenu_design_record(submenu_manager* m, int32_t slot) {
    return reinterpret_cast<uint8_t*>(design_at(m, slot));
}
uint8_t* submenu_design_record_at(submenu_manager* m, int32_t slot) { return submenu_design_record(m, slot); }

const uint16_t* submenu_design_palette(submenu_manager* m, int32_t slot) {
    const original_design* d = design_at(m, slot);
    return d != nullptr ? design_palette(d->palette) : nullptr;
}

uint8_t* submenu_design_texture(submenu_manager* m, int32_t slot) {
    original_design* d = design_at(m, slot);
    return d != nullptr ? d->image : nullptr;
}

// Only the order bytes change places; the designs stay where they are. From an order of 0 to 7,
// swapping 1 and 6 makes slot 1 show designs[6]. Out-of-range slots are refused here, not masked
// as in the lookups.
void submenu_design_swap_slots(submenu_manager* m, int32_t a, int32_t b) {
    uint8_t* order = order_of(m);
    if (order == nullptr || a < 0 || a > 7 || b < 0 || b > 7) return;
    std::swap(order[a], order[b]);
}

bool design_window_is_marked(submenu_manager* m, int32_t slot) {
    const design_window* d = record_of(m);
    return d != nullptr && slot_bit(d->mark_bits, slot);
}

bool design_window_is_held(submenu_manager* m, int32_t slot) {
    const design_window* d = record_of(m);
    return d != nullptr && slot_bit(d->held_bits, slot);
}

// Adds to the bits already set: slot 3 contributes 0x08. There is no release for a single slot,
// only design_window_clear_held for all of them.
void design_window_hold(submenu_manager* m, int32_t slot) {
    design_window* d = record_of(m);
    if (d != nullptr && slot >= 0 && slot <= 7) d->held_bits = static_cast<uint16_t>(d->held_bits | 1u << slot);
}

void design_window_clear_marks(submenu_manager* m) {
    if (design_window* d = record_of(m)) d->mark_bits = 0;
}

void design_window_clear_held(submenu_manager* m) {
    if (design_window* d = record_of(m)) d->held_bits = 0;
}

// Expects a window that uses its copy. With any other arg_a the block still holds the state from
// opening, and writing it back would undo later swaps. Marks and held bits are not written.
void design_window_commit(submenu_manager* m) {
    const design_window* d = record_of(m);
    uint8_t* record = player_current();
    if (d == nullptr || record == nullptr) return;
    std::memcpy(record + kPrDesignOrder, d->order, sizeof d->order);
    for (int32_t n = 0; n < 8; n++) design_copy(record + kPrDesigns + kDesignBytes * n, &d->designs[n]);
}

// The held bit is not looked at, so a design whose slot is drawn empty can still be shown as an
// icon.
void design_draw_icon(submenu_manager* m, TwoEndArena* list, float x, float y, float scale, int32_t slot, int32_t dim) {
    if (list == nullptr || scale < 0.05f) return;
    const original_design* d = design_at(m, slot);
    if (d == nullptr) return;
    GfxCommand* c = gfx_list_cursor(list);
    menu_segment(&c, 8, design_palette(d->palette), kDesignPaletteBytes);
    menu_segment(&c, 9, d->image, sizeof d->image);
    list->head = reinterpret_cast<uint8_t*>(c);
    if (dim)
        menu_prim(list, 0, 0, 0, 80);
    else
        menu_prim(list, 255, 255, 255);
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    // The piece depends on whether a design storage record exists, not on the manager passed in.
    menu_call_asset(list, design_storage_record() != nullptr ? "assets/inv_mb_v.bin:1" : "assets/inv_mb_v.bin:0");
}

void design_mark_glow(TwoEndArena* list) {
    const int32_t t = game_current_state != nullptr && game_current_state->graph != nullptr
                          ? graph_frame_counter_mod(game_current_state, 40)
                          : 0;
    // A triangle over 40 frames: t = 10 gives 10, t = 20 the peak of 20, t = 30 gives 10 again.
    // Green in the primitive colour thus runs from 95 to 185 and back. Without a running game t
    // stays 0 and the colour is steady.
    const int32_t w = t <= 20 ? t : 40 - t;
    menu_call_asset(list, "assets/inv_original_mark_tex.bin");
    menu_prim(list, 0, static_cast<uint8_t>(95 + 9 * w / 2), 0, 255);
    menu_env(list, static_cast<uint8_t>(3 * w), static_cast<uint8_t>(210 + 2 * w), static_cast<uint8_t>(3 * w), 255);
}

// Relies on design_mark_glow having been called earlier on the same list.
void design_draw_mark(TwoEndArena* list, float x, float y) {
    menu_piece(nullptr, list, x, y);
    menu_call_asset(list, "assets/sav_mark_v.bin");
}
