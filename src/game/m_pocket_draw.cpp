// The pocket window's drawing: the three pages in their order with the page jump, the slot and
// letter plates, the icons, the player picture, the name plates and the wallet.
#include "game/m_pocket_window.h"
#include "game/m_tag_marks.h"

#include "game/m_font.h"
#include "game/m_item_tag.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the pocket window by walking its three pages from back to front and skipping those that
// should not show. For each visible page the position is set first, then the frame is called, then
// the contents: pockets, letters, picture and text on one page, a grid of 40 collected items on
// the others. During a page jump the window's position_y is replaced for the length of the drawing
// and put back at the end. The commands go into one list, so what is added later lies over what
// came before.
constexpr const char* kPageFrames[3] = {"assets/inv_fish_v.bin", "assets/inv_mwin_v.bin", "assets/inv_insect_v.bin"};

// The 40 collection cells: the grid 7 positions in their order.
void collection_cell(int32_t cell, float* x, float* y) {
    // Cells run row by row: the remainder picks the column and the quotient the row.
    const tag_grid* g = item_tag_grid(kGridCollection);
    *x = g->column_x[cell % g->columns];
    *y = g->row_y[cell / g->columns];
}

// Scale and present variant of a slot by its present state and the action timer.
void present_look(uint8_t state, int16_t t, float* scale, int32_t* variant) {
    *scale = 1.0f;
    *variant = 0;
    switch (state) {
    // The icon grows to full size over 12 counts. The variant holds 5 until the timer reaches 65,
    // then falls by one per count and is 0 at 70; at 65 both forms give 5, so there is no jump.
    case 1:
        *scale = std::min(1.0f, std::max(0.0f, t / 12.0f));
        *variant = t < 65 ? 5 : 70 - t;
        break;
    case 2:
    case 3:
    // These states shrink one after another, 14 counts apart. State 3 starts at 28, is at half
    // size at 34 and gone at 40; the clamp holds 1 before the start and 0 after the end.
    case 4: *scale = std::clamp(1.0f - (t - 14.0f * state + 14.0f) / 12.0f, 0.0f, 1.0f); break;
    // Counts down to 0 at 48, which also ends the extra icon that the pocket page draws for this
    // state.
    case 5: *variant = 48 - t; break;
    default: break;
    }
}

void draw_pocket_page(submenu_manager* m, PlayState* play, TwoEndArena* list, pocket_window* p, float x, float y) {
    const tag_grid* items = item_tag_grid(kGridPocketItems);
    const tag_grid* letters = item_tag_grid(kGridLetters);
    for (int32_t n = 0; n < kPockets; ++n) {
        const bool allowed = (p->allowed_items >> n) & 1;
        menu_env(list, allowed ? 100 : 120, allowed ? 100 : 140, 255);
        // Five slots to a row: slot 7 lies in column 2 of row 1, both counted from 0. The icon
        // loop below uses the same sum, so plates and icons stay aligned.
        menu_piece(play, list, x + items->column_x[n % 5], y + items->row_y[n / 5]);
        menu_call_asset(list, "assets/inv_mwin_v.bin:plate");
    }
    for (int32_t n = 0; n < 10; ++n) {
        const bool allowed = (p->allowed_letters >> n) & 1;
        menu_env(list, 255, allowed ? 60 : 90, allowed ? 60 : 90);
        menu_piece(play, list, x + letters->column_x[n % 2], y + letters->row_y[n / 2]);
        menu_call_asset(list, "assets/inv_mwin_v.bin:letter_plate");
    }
    menu_piece(play, list, x, y);
    menu_call_asset(list, "assets/inv_mwin_v.bin:close");
    menu_call_asset(list, "assets/inv_mwin_v.bin:close2");
    for (int32_t n = 0; n < kPockets; ++n) {
        const uint16_t item = menu_pocket(n);
        if (item == 0) continue;
        const float cx = x + items->column_x[n % 5], cy = y + items->row_y[n / 5];
        float scale;
        int32_t variant;
        present_look(p->present_state[n], p->action_timer, &scale, &variant);
        const int32_t present = static_cast<int32_t>(menu_pocket_condition(n) & 1);
        // dim_icons overrides the slot's own bit and makes all the icons unselectable at once.
        const int32_t selectable = ((p->allowed_items >> n) & 1) && p->dim_icons == 0 ? 1 : 0;
        const int32_t highlight = (p->item_marks >> n) & 1;
        // In state 5 a plain icon at full size goes underneath first, and the variant is drawn
        // over it until the variant reaches 0.
        if (p->present_state[n] == 5 && variant != 0)
            submenu_ovl_draw_item_icon(list, cx, cy, 1.0f, item, 0, selectable, 0, 0, 0);
        submenu_ovl_draw_item_icon(list, cx, cy, scale, item, present || p->present_state[n] != 0, selectable, variant,
                                   0, highlight);
    }
    const uint32_t hidden = item_tag_hidden_letters(m, 0);
    for (int32_t n = 0; n < 10; ++n) {
        const uint8_t* letter = menu_letter(n);
        // A letter hidden by the tag is skipped here while its plate, drawn above, remains.
        if (letter == nullptr || letter[kMailStatus] == kMailStatusEmpty || ((hidden >> n) & 1) != 0) continue;
        submenu_ovl_draw_letter_icon(list, x + letters->column_x[n % 2], y + letters->row_y[n / 2], 1.0f, letter,
                                     (p->allowed_letters >> n) & 1, 0, (p->letter_marks >> n) & 1);
    }
    // The player picture (only while the window is on screen).
    if (x > -320.0f && x < 320.0f) {
        // Converts from the page's centred coordinates with y up to a screen position with y down,
        // in quarter units. A page at 0, 0 gives 720 and 480.
        const int32_t sx = static_cast<int32_t>((x + 20.0f + 160.0f) * 4.0f),
                      sy = static_cast<int32_t>((120.0f - y) * 4.0f);
        submenu_ovl_set_model_view(list, 600.0f, 30.0f, sx, sy, 0, 256, 256);
        pocket_picture_draw(m, play, list, p);
        // The picture was drawn under its own model view, so the menu's view is set again before
        // the text.
        submenu_ovl_set_view(m, list, 0);
    }
    // Name plates and wallet (text x from the left, y down).
    if (const uint8_t* record = player_current()) {
        const uint8_t* town = record + kPrTownName;
        const uint8_t* name = record + kPrName;
        // The width is scaled by the same factor the text is drawn with below; otherwise the
        // centring in the 90 unit field would be off. A width of 60 leaves 15 on each side.
        const float town_w = static_cast<float>(font_text_width(town, 8, 1)) * 0.875f;
        const float name_w = static_cast<float>(font_text_width(name, 8, 1)) * 0.9375f;
        submenu_ovl_font_setup(m, play);
        menu_text(play, town, 8, x + 105.0f + (90.0f - town_w) / 2.0f, 52.0f - y, 60, 80, 110, 0.875f);
        menu_text(play, name, 8, x + 111.0f + (90.0f - name_w) / 2.0f, 64.0f - y, 70, 70, 100, 0.9375f);
        uint8_t wallet[6];
        font_number_to_text(wallet, 6, p->wallet_shown, 6, 0, 0, 0);
        // Taking the width off the right edge at 176.5 keeps the amount aligned on the right
        // however many digits it has.
        const float wallet_w = static_cast<float>(font_text_width(wallet, 6, 1)) * 0.875f;
        menu_text(play, wallet, 6, x + 176.5f - wallet_w, 102.0f - y, 255, 60, 0, 0.875f);
    }
}

void draw_collection_page(PlayState* play, TwoEndArena* list, const pocket_window* p, int32_t page, float x, float y) {
    for (int32_t cell = 0; cell < 40; ++cell) {
        // Without a lookup function the cells all count as empty, and just the page frame is seen.
        const uint16_t item = p->collection_item != nullptr ? p->collection_item(cell, page) : 0;
        if (item == 0) continue;
        float cx, cy;
        collection_cell(cell, &cx, &cy);
        submenu_ovl_draw_item_icon(list, x + cx, y + cy, 1.0f, item, 0, 1, 0, 0, 0);
    }
    (void)play;
}

void draw_page(submenu_manager* m, PlayState* play, const submenu_window_state* w, pocket_window* p, int32_t page,
               float y) {
    TwoEndArena* list = menu_list(play);
    const float x = w->position_x + (w->arg_a == 14 ? -155.0f : 0.0f);
    menu_piece(play, list, x, y);
    if (page == kPagePockets) {
        // The page's background is the player's cloth, scrolled.
        if (const uint8_t* cloth = player_cloth_texture(play)) {
            // Segments 9 and 8 must point at the cloth and its palette before the frame is called
            // further down. The factor 4 is the size of one segment entry.
            gfx_list_append(list, kGfxMoveWordSegment0 | 9 * 4, gfx_addr32(cloth), cloth);
            const uint8_t* palette = player_cloth_palette(play);
            gfx_list_append(list, kGfxMoveWordSegment0 | 8 * 4, gfx_addr32(palette), palette);
        }
        // Both scroll values share one word, so the second has to stay below 0x1000 or it would
        // spill into the first; 2 and 3 pack to 0x2003.
        gfx_list_append(
            list, kGfxTileSize,
            static_cast<uint32_t>(m->overlay->scroll[0]) << 12 | static_cast<uint32_t>(m->overlay->scroll[1]), nullptr);
    } else if (w->arg_a != 0) {
        // The collection pages show only when arg_a is 0.
        return;
    }
    menu_call_asset(list, kPageFrames[page]);
    if (page == kPagePockets)
        draw_pocket_page(m, play, list, p, x, y);
    else
        draw_collection_page(play, list, p, page, x, y);
}

} // namespace

void pocket_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuPocket);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    pocket_window* p = pocket_record(m);
    if (p == nullptr) return;
    const float saved = w->position_y;
    // The fraction smooths the jump between whole timer counts; the lower bound keeps the last
    // part of a count from going below 0.
    if (p->page_timer > 0) w->position_y = pocket_page_jump(std::max(0.0f, p->page_timer - p->page_fraction));
    const float y = w->position_y;
    const uint8_t order[3] = {p->page_back, p->page_middle, p->page_front};
    for (const uint8_t page : order) {
        bool visible;
        // Above 20 the front and target pages show, from 20 down to 1 the middle and front ones,
        // and at rest the front one alone.
        if (p->page_timer > 20)
            visible = page == p->page_front || page == p->page_target;
        else if (p->page_timer > 0)
            visible = page != p->page_back;
        else
            visible = page == p->page_front;
        // During a jump the coming page rises while the others sink.
        if (visible) draw_page(m, play, w, p, page, p->page_timer > 0 && page != p->page_target ? -y : y);
    }
    if (m->current_kind == kSubmenuPocket) m->overlay->tag_draw(m, play);
    // The jump position was for drawing only; left in place, it would become the window's own
    // position in the next frame.
    w->position_y = saved;
}
