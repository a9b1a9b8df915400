/*
 * Runs the submenu window that shows received designs, eight in a grid or a single large one when
 * arg_a is 4. link_window_ct allocates the window's record, points it at the designs in the menu's
 * data and installs the move and draw procedures. Each move call then acts on the window state:
 * sliding, choosing through the item tag, waiting for the confirm window, or opening another
 * window. The accessors at the end share the record's designs, marks and held bits by index. The
 * result flag is cleared on opening and set when a copied design replaces the one the player
 * wears.
 */
#include "game/m_link_window.h"

#include "game/game_arena.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/gfx_list.h"
#include "game/menu_commands.h"
#include "game/two_end_arena.h"

#include <cstddef>
#include <cstring>

namespace {

uint8_t g_link_result;

// Column offsets from the window centre, 30 units apart; both rows of the grid use them.
constexpr float kMarkX[4] = {-97.0f, -67.0f, -37.0f, -7.0f};

submenu_window_state* link_state(submenu_manager* m) { return submenu_window(m, kSubmenuLink); }

void design_segments(TwoEndArena* list, const uint8_t* image, const uint16_t* palette) {
    GfxCommand* cursor = gfx_list_cursor(list);
    menu_segment(&cursor, 9, image, kDesignImageBytes);
    menu_segment(&cursor, 8, palette, kDesignPaletteBytes);
    // The commands were written through a local cursor, so the head must be moved past them or the
    // next command would overwrite them.
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

void main_state(submenu_manager* m, submenu_window_state* w) {
    // The item tag is opened once, on the first call in this state, and its own move step starts
    // with the next call.
    if (!w->window_use[0]) {
        w->window_use[0] = 1;
        item_tag_open(m, w->arg_a == 4 ? kGridLinkSingle : kGridLinkReceived, 0, 0, 0.0f, 0.0f);
        return;
    }
    if (m->overlay->tag_move != nullptr) m->overlay->tag_move(m);
}

void confirm_wait(submenu_manager* m, submenu_window_state* w) {
    // Acts only after the confirm child has fully closed; its arg_b then holds the answer. Answer
    // 1 returns to choosing, while the others slide the window out.
    if (w->child_kind != kSubmenuConfirm || !submenu_window_closed(m, kSubmenuConfirm)) return;
    switch (submenu_window(m, kSubmenuConfirm)->arg_b) {
    case 0:
        design_window_commit(m);
        submenu_ovl_slide_start(w, kSlideNegative);
        break;
    case 1: w->state = 1; break;
    default:
        submenu_ovl_slide_start(w, kSlideNegative);
        // Clears a flag that link_window_take_design may have set, so this way out reports no
        // change to the worn design.
        g_link_result = 0;
        break;
    }
}

void draw_arrow(TwoEndArena* list, PlayState* play, const submenu_window_state* w) {
    // Drawn only while choosing or confirming, not during a slide.
    if (w->state != 1 && w->state != 2) return;
    menu_prim(list, 60, 50, 50);
    menu_env(list, 255, 30, 30);
    menu_piece(play, list, w->position_x, w->position_y);
    menu_call_asset(list, "assets/inv_ori_link_v.bin:arrow");
}

void draw_list(submenu_manager* m, PlayState* play, const submenu_window_state* w, const link_window* r) {
    TwoEndArena* list = menu_list(play);
    const float x = w->position_x, y = w->position_y;
    menu_scroll_texture(list, 220.0f - 4.0f * m->overlay->scroll[0], 360.0f - 4.0f * m->overlay->scroll[1]);
    menu_piece(play, list, x, y);
    menu_call_asset(list, "assets/inv_ori_link_v.bin:back");
    menu_call_asset(list, "assets/inv_ori_link_v.bin:frame");
    for (int32_t n = 0; n < 8; ++n) {
        // A held design leaves its place in the grid empty.
        if ((r->held_bits >> n) & 1) continue;
        const uint8_t* d = r->received + n * sizeof(original_design);
        design_segments(list, d + offsetof(original_design, image),
                        design_palette(d[offsetof(original_design, palette)]));
        menu_prim(list, 255, 255, 255);
        // Four designs fill a row and rows lie 31 units apart. Design 5 falls in column 1 of the
        // second row, at x - 67 and y - 25.
        menu_piece(play, list, x + kMarkX[n % 4], y + 6.0f - 31.0f * static_cast<float>(n / 4));
        menu_call_asset(list, "assets/inv_ori_link_v.bin:design");
    }
    draw_arrow(list, play, w);
    // Marks get their own pass, so the glow is set up once and they lie over all the designs. Held
    // bits are not checked here.
    design_mark_glow(list);
    for (int32_t n = 0; n < 8; ++n)
        if ((r->mark_bits >> n) & 1)
            design_draw_mark(list, x + kMarkX[n % 4], y + 6.0f - 31.0f * static_cast<float>(n / 4));
}

void draw_single(submenu_manager* m, PlayState* play, const submenu_window_state* w, const link_window* r) {
    TwoEndArena* list = menu_list(play);
    menu_scroll_texture(list, 4.0f * m->overlay->scroll[0], 4.0f * m->overlay->scroll[1]);
    menu_piece(play, list, w->position_x, w->position_y);
    menu_call_asset(list, "assets/inv_ori_link_v.bin:back");
    menu_call_asset(list, "assets/inv_ori_link_v.bin:frame");
    // Only the first received design is used in this layout.
    const uint8_t* d = r->received;
    design_segments(list, d + offsetof(original_design, image), design_palette(d[offsetof(original_design, palette)]));
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/inv_ori_link_v.bin:large");
    draw_arrow(list, play, w);
}

} // namespace

link_window* link_window_record(submenu_manager* m) { return submenu_work<link_window>(m, kSubmenuLink); }
uint8_t link_window_result(void) { return g_link_result; }

void link_window_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (link_window_record(m) == nullptr) {
        auto* r = static_cast<link_window*>(game_arena_alloc_aligned(sizeof(link_window), 32));
        if (r == nullptr) {
            // No block: the window returns at once without drawing.
            g_link_result = 0;
            submenu_window_state* w = link_state(m);
            // State 4 makes link_window_move hand over at once even without a record, and
            // next_state 4 keeps link_window_set from installing the hand.
            w->state = 4;
            w->next_state = 4;
            link_window_set(m);
            return;
        }
        std::memset(r, 0, sizeof *r);
        // Borrowed from the menu: link_window_dt frees the record but not these designs.
        r->received = static_cast<uint8_t*>(m->data);
        m->overlay->window_data[kSubmenuLink] = r;
    }
    link_window_init(m);
    link_window_set(m);
}

void link_window_init(submenu_manager* m) {
    link_window* r = link_window_record(m);
    submenu_window_state* w = link_state(m);
    g_link_result = 0;
    w->state = 0;
    w->next_state = 1;
    w->slide_flags = kSlideIn | kSlideNegative;
    // 255 lies outside the slots 0 to 7, so it can never match in link_window_take_design.
    r->worn_slot = 255;
    const uint8_t* player = player_current();
    if (player == nullptr) return;
    uint16_t cloth;
    std::memcpy(&cloth, player + kPrClothing, sizeof cloth);
    // Clothing codes from 0x100 up stand for the player's own designs. Code 0x103 is design 3, and
    // the loop finds the slot whose order entry is 3.
    if (cloth < 0x100) return;
    for (int32_t slot = 0; slot < 8; ++slot)
        if (player[kPrDesignOrder + slot] + 0x100 == cloth) {
            r->worn_slot = static_cast<uint8_t>(slot);
            break;
        }
}

void link_window_dt(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (link_window* r = link_window_record(m)) game_arena_free(r);
    // Cleared so that the next link_window_ct allocates a new record instead of reusing freed
    // memory.
    m->overlay->window_data[kSubmenuLink] = nullptr;
}

void link_window_set(submenu_manager* m) {
    m->overlay->move_proc = link_window_move;
    m->overlay->draw_proc = link_window_draw;
    if (hand_record(m) != nullptr && link_state(m)->next_state != 4) hand_install(m);
}

void link_window_move(submenu_manager* m) {
    submenu_window_state* w = link_state(m);
    if (w == nullptr) return;
    // The parent's step runs first, even when this window has no record.
    if (w->parent_move != nullptr) w->parent_move(m);
    if (link_window_record(m) == nullptr) {
        if (w->state == 4) submenu_ovl_open_window(m, w);
        return;
    }
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: main_state(m, w); break;
    case 2: confirm_wait(m, w); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void link_window_draw(submenu_manager* m, PlayState* play) {
    const submenu_window_state* w = link_state(m);
    const link_window* r = link_window_record(m);
    if (w == nullptr) return;
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    if (r == nullptr || r->received == nullptr) return;
    submenu_ovl_setup_2d(m, menu_list(play));
    if (w->arg_a == 4)
        draw_single(m, play, w, r);
    else
        draw_list(m, play, w, r);
    // The tag comes last, so it lies over the designs, and only while this window is the current
    // one.
    if (m->current_kind == kSubmenuLink && m->overlay->tag_draw != nullptr) m->overlay->tag_draw(m, play);
}

// Returns a pointer into the received data itself, valid only as long as that data, or null for an
// index outside 0 to 7.
uint8_t* link_window_design(submenu_manager* m, int32_t n) {
    const link_window* r = link_window_record(m);
    if (r == nullptr || r->received == nullptr || n < 0 || n > 7) return nullptr;
    return r->received + n * sizeof(original_design);
}
const uint16_t* link_window_palette(submenu_manager* m, int32_t n) {
    const uint8_t* d = link_window_design(m, n);
    // A design stores only a palette number; design_palette turns it into the colours.
    return d != nullptr ? design_palette(d[offsetof(original_design, palette)]) : nullptr;
}
uint8_t* link_window_texture(submenu_manager* m, int32_t n) {
    uint8_t* d = link_window_design(m, n);
    return d != nullptr ? d + offsetof(original_design, image) : nullptr;
}
bool link_window_is_marked(submenu_manager* m, int32_t n) {
    const link_window* r = link_window_record(m);
    return r != nullptr && n >= 0 && n <= 7 && ((r->mark_bits >> n) & 1) != 0;
}
bool link_window_is_held(submenu_manager* m, int32_t n) {
    const link_window* r = link_window_record(m);
    return r != nullptr && n >= 0 && n <= 7 && ((r->held_bits >> n) & 1) != 0;
}

void link_window_hold(submenu_manager* m, int32_t n) {
    link_window* r = link_window_record(m);
    if (r != nullptr && n >= 0 && n <= 7) r->held_bits = static_cast<uint16_t>(r->held_bits | 1u << n);
}

void link_window_clear_held(submenu_manager* m) {
    // Drops all eight held bits together; there is no call here to release a single design.
    if (link_window* r = link_window_record(m)) r->held_bits = 0;
}

void link_window_take_design(submenu_manager* m, uint16_t received_code, uint16_t slot_code) {
    // Both codes are a base plus an index. A code below its base gives a negative number, which
    // the range check turns away.
    const int32_t n = received_code - kReceivedDesignCode, slot = slot_code - kOwnDesignCode;
    if (n < 0 || n > 7 || slot < 0 || slot > 7) return;
    const uint8_t* source = link_window_design(m, n);
    uint8_t* target = submenu_design_record(m, slot);
    if (source == nullptr || target == nullptr) return;
    design_copy(target, source);
    const link_window* r = link_window_record(m);
    // Overwriting the worn slot changes the clothing on view, and link_window_result passes that
    // on.
    if (slot == r->worn_slot) g_link_result = 1;
}

void link_window_draw_icon(submenu_manager* m, TwoEndArena* list, float x, float y, float scale, int32_t n,
                           int32_t dim) {
    if (m == nullptr && play_running != nullptr) m = &play_running->submenu;
    const uint8_t* image = link_window_texture(m, n);
    // Scales under 0.05 draw nothing, before any command is added to the list.
    if (list == nullptr || image == nullptr || scale < 0.05f) return;
    design_segments(list, image, link_window_palette(m, n));
    if (dim)
        menu_prim(list, 0, 0, 0, 80);
    else
        menu_prim(list, 255, 255, 255);
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    menu_call_asset(list, "assets/inv_mb_v.bin:1");
}
