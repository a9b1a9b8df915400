// The port's mouse pointer over the item tags: hovering moves the label or the menu selection,
// the primary button acts as A (as L on the pocket's items and letters), the secondary as B, the
// wheel scrolls the catalogue list.
#include "game/m_item_tag.h"

#include "game/m_catalogue_window.h"
#include "game/m_font.h"
#include "game/m_hand_window.h"
#include "game/m_message.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/menu_player.h"
#include "game/padmgr.h"
#include "port/input/game_pointer.h"

#include <cmath>

namespace {

// The area around a cell's centre that counts as a hit, in menu units from the screen's centre
// with y upwards. An override replaces the grid's own column or row coordinate by x or y.
struct HitBox {
    float half_w, half_h;
    bool override_x, override_y;
    float x, y;
};

// An overridden x is still moved by the grid's offset in cell_hover, an overridden y is not. The
// catalogue list overrides x only, so its rows keep their own heights.
HitBox hit_box(int32_t grid) {
    switch (grid) {
    case kGridWallet: return {20.0f, 5.0f, true, true, 0.0f, 11.0f};
    case kGridTool: return {22.0f, 20.0f, true, true, -78.0f, 45.0f};
    case kGridStoragePageName:
    case kGridDesignPageName: return {58.0f, 10.0f, false, false, 0.0f, 0.0f};
    case kGridCatalogueList: return {55.0f, 10.0f, true, false, 10.0f, 0.0f};
    case kGridDesigns: return {15.0f, 15.0f, false, false, 0.0f, 0.0f};
    default: return {10.0f, 10.0f, false, false, 0.0f, 0.0f};
    }
}

// The grids the pointer searches in the current window, in order; the count.
int32_t searched_grids(submenu_manager* m, const submenu_window_state* w, const item_tag& label, int32_t out[8]) {
    // A missing hand counts as empty.
    const hand_window* h = hand_record(m);
    const bool empty = h == nullptr || hand_is_empty(h);
    int32_t n = 0;
    // Writes without a bound check, so no window may list more than the eight grids of out. Order
    // matters too: cell_hover searches on after a hit, so where areas overlap the later grid wins.
    auto add = [&](int32_t grid) { out[n++] = grid; };
    switch (w->kind) {
    case kSubmenuPocket: {
        const pocket_window* p = pocket_record(m);
        if (w->arg_a == 0 && p != nullptr && p->page_front == kPagePockets) {
            for (int32_t g = kGridPocketItems; g <= kGridBelowPockets; ++g)
                if (item_tag_grid_open(m, g)) add(g);
            // The tabs can be hit only with an empty hand, so a held thing cannot be aimed at them
            // from the pockets page.
            if (empty) add(kGridPageTabs), add(kGridDesignTab);
        } else if (w->arg_a == 0) {
            add(kGridCollection), add(kGridPageTabs);
        } else {
            // With another first argument the pocket window offers a single grid: the letters for
            // 7, the pocket items otherwise.
            add(w->arg_a == 7 ? kGridLetters : kGridPocketItems);
        }
        break;
    }
    case kSubmenuMailbox: add(kGridMailbox), add(kGridLetters); break;
    case kSubmenuStall: add(kGridStall), add(kGridPocketItems); break;
    case kSubmenuLetterStorage:
        add(kGridLetters), add(kGridStorageLetters), add(kGridStoragePageName), add(kGridStorageTabs);
        break;
    case kSubmenuPlaceholder: add(kGridSmallA), add(kGridSmallB); break;
    case kSubmenuCatalogue: add(kGridCatalogueList), add(kGridCatalogueTabs); break;
    case kSubmenuMusicList: add(kGridMusic); break;
    case kSubmenuDesignChoice: add(kGridDesigns); break;
    case kSubmenuDesignStorage:
        add(kGridStoredDesigns), add(kGridOwnDesigns), add(kGridDesignTabs), add(kGridDesignPageName);
        break;
    case kSubmenuLink:
        if (w->arg_a == 3)
            add(kGridLinkReceived), add(kGridLinkOwn);
        else if (w->arg_a == 4)
            add(kGridLinkSingle), add(kGridLinkOwnSingle);
        else
            add(label.grid);
        break;
    default: add(label.grid); break;
    }
    return n;
}

// Turns the pointer from a top-left origin with y downwards into menu coordinates, edges included.
// Pointer (100, 75) becomes (-60, 45); against a centre of (-78, 45) with half width 22 it is 18
// away and inside.
bool inside(float px, float py, float cx, float cy, const HitBox& b) {
    return std::fabs(px - 160.0f - cx) <= b.half_w && std::fabs(120.0f - py - cy) <= b.half_h;
}

// The number of text rows above a menu's first entry; menu_hover moves the entries down by it.
int32_t question_lines(int32_t menu) {
    if (menu == 25 || menu == 45 || menu == 71) return 1;
    if (menu == 43 || menu == 64) return 2;
    return 0;
}

// Selects the entry under the pointer in the topmost menu. hover_entry stays -1 when none is hit,
// and the selected row then keeps its value, so the caller must test hover_entry before it acts on
// a click.
void menu_hover(submenu_manager* m, const submenu_window_state* w, item_tag_work* work) {
    item_tag& t = work->tags[work->top];
    const tag_menu* menu = item_tag_parts().tag_menu_get(t.menu);
    work->hover_entry = -1;
    if (menu == nullptr) return;
    const float s = t.open_scale;
    // Unlike in cell_hover, the menu is brought to the pointer here: x from the screen's centre, y
    // downwards from its top. The open scale is applied, so the areas follow a menu that is still
    // growing.
    const float x0 = t.x + w->position_x + (t.body_x + t.text_x) * s;
    const float y0 = 120.0f - (t.y + w->position_y + (t.body_y + t.text_y) * s);
    const float h = 16.0f * 0.875f * s;
    const float px = work->pointer_x - 160.0f, py = work->pointer_y;
    const int32_t q = question_lines(t.menu);
    for (int32_t i = 0; i < menu->count; ++i) {
        const tag_action* a = menu->entries[i];
        if (a == nullptr) continue;
        // Measures the label without its padding, so the area ends with the visible text.
        const int32_t n = mMsg_trimmed_length(a->label, 16);
        const float width = static_cast<float>(font_text_width(a->label, n, 1)) * 0.875f * s;
        // Rows are 14 units high at full scale: with one question row, entry 2 starts 42 below y0.
        // A null entry is skipped but keeps its row.
        const float top = y0 + static_cast<float>(q + i) * h;
        if (px >= x0 && px <= x0 + width && py >= top && py <= top + h) {
            // The sound is for a change of row only, or it would repeat while the pointer rests.
            // An edge shared by two entries goes to the upper one, as the search stops there.
            if (t.row != i) sound_system_se_start(1);
            t.row = i;
            work->hover_entry = i;
            return;
        }
    }
}

// Finds the cell under the pointer, stores it in the hover fields and moves the label to it. With
// no hit the label stays where it was and hover_cell is -1.
void cell_hover(submenu_manager* m, const submenu_window_state* w, item_tag_work* work) {
    item_tag& label = work->tags[0];
    const hand_window* hand = hand_record(m);
    const bool holding = hand != nullptr && !hand_is_empty(hand);
    int32_t grids[8];
    const int32_t n = searched_grids(m, w, label, grids);
    int32_t found[2][3] = {{-1, -1, -1}, {-1, -1, -1}}; // [hand place, own place] {grid, column, row}
    for (int32_t gi = 0; gi < n; ++gi) {
        const int32_t grid = grids[gi];
        const tag_grid* g = item_tag_grid(grid);
        if (g == nullptr) continue;
        const HitBox box = hit_box(grid);
        const float offset = item_tag_grid_offset(m, grid);
        for (int32_t row = 0; row < g->rows; ++row) {
            for (int32_t column = 0; column < g->columns; ++column) {
                const int32_t cell = g->columns * row + column;
                float cx = offset + (box.override_x ? box.x : g->column_x[column]);
                float cy = box.override_y ? box.y : g->row_y[row];
                if (holding) {
                    // While something is held, a cell can also be hit at the place where the hand
                    // would stand for it. That hit is kept apart from hits on the cell's own
                    // place.
                    float hx, hy;
                    hand_target_of(m, hand, grid, cell, &hx, &hy);
                    if (inside(work->pointer_x, work->pointer_y, hx, hy, box)) {
                        found[0][0] = grid, found[0][1] = column, found[0][2] = row;
                        continue;
                    }
                }
                if (inside(work->pointer_x, work->pointer_y, cx, cy, box))
                    found[1][0] = grid, found[1][1] = column, found[1][2] = row;
            }
        }
    }
    // A hit at a hand place wins over one at a cell's own place, whatever the search order.
    const int32_t* hit = found[0][0] >= 0 ? found[0] : found[1];
    work->hover_grid = hit[0];
    work->hover_column = hit[1];
    work->hover_row = hit[2];
    work->hover_cell = -1;
    if (hit[0] < 0) return;
    const tag_grid* g = item_tag_grid(hit[0]);
    // Cells count along the rows: in a grid of five columns, row 1, column 2 is cell 7.
    work->hover_cell = g->columns * hit[2] + hit[1];
    if (hit[0] != label.grid || hit[1] != label.column || hit[2] != label.row) {
        item_tag_set_cursor(m, hit[0], hit[1], hit[2]);
        sound_system_se_start(1);
    }
}

bool item_or_letter_grid(int32_t grid) { return grid == kGridPocketItems || grid == kGridLetters; }

// Knows the pocket items, the tool and the letters only; for other grids it answers false, and the
// secondary button then acts as B.
bool cell_holds_something(submenu_manager* m, const item_tag& label) {
    const int32_t cell = item_tag_cell_index(&label);
    if (label.grid == kGridPocketItems) return menu_pocket(cell) != 0;
    if (label.grid == kGridTool) return menu_tool() != 0;
    if (label.grid == kGridLetters) {
        const uint8_t* letter = item_tag_cell_letter(m, label.grid, cell, 0);
        return letter != nullptr && letter[kMailStatus] != kMailStatusEmpty;
    }
    return false;
}

} // namespace

// Turns the pointer's state into hovering and button input. Position and activity are stored
// before the checks that may end the call, so they stay current while a movement blocks the input;
// the hover fields then keep their last values.
void item_tag_pointer_input(submenu_manager* m, submenu_window_state* w) {
    item_tag_work* work = item_tag_record(m);
    const hmts::GamePointerState* p = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    if (work == nullptr || p == nullptr || work->top < 0) return;
    // The pointer becomes active with the first motion and stays so without motion, until the mode
    // is no longer 1.
    work->pointer_active = p->mode == 1 && (work->pointer_active || p->motion != 0) ? 1 : 0;
    work->pointer_x = p->x;
    work->pointer_y = p->y;
    const hand_window* hand = hand_record(m);
    const pocket_window* pocket = pocket_record(m);
    // No hovering or clicks while the hand moves or money is counted: the cell or the hand may be
    // about to change.
    if (!work->pointer_active ||
        (hand != nullptr && (hand->money_timer > 0 || hand->hand_anim == kHandClose || hand->hand_anim == kHandOpen ||
                             hand->hand_anim == kHandCloseAgain)))
        return;
    if (m->overlay->picture.timer > 0 || (pocket != nullptr && pocket->action_timer > 0)) return;
    if (p->inside == 0 || p->recent == 0) return;
    // hover_grid is still that of an earlier call here, as hovering is updated only below.
    if (work->top == 0 && work->hover_grid == kGridCatalogueList && p->wheel_steps != 0) {
        if (catalogue_work* cw = catalogue_record(m)) {
            const int32_t steps = p->wheel_steps > 0 ? p->wheel_steps : -p->wheel_steps;
            for (int32_t i = 0; i < steps; ++i) catalogue_wheel(cw, p->wheel_steps > 0 ? 1 : -1);
        }
    }
    if (work->top >= 1)
        menu_hover(m, w, work);
    else
        cell_hover(m, w, work);
    const bool primary = (p->pressed & kPointerPrimary) != 0, secondary = (p->pressed & kPointerSecondary) != 0;
    if (!primary && !secondary) return;
    const bool hovered = work->top >= 1 ? work->hover_entry >= 0 : work->hover_cell >= 0;
    // A primary click beside all targets is dropped, while a secondary one goes on and acts as B
    // anywhere.
    if (!hovered && primary) return;
    item_tag& label = work->tags[0];
    // The handlers are run with the click in place of the pad's buttons. The old value must be put
    // back on the way out, or the click would last beyond this call.
    const int32_t saved = m->overlay->repeat_buttons;
    const bool plain_pocket = w->kind == kSubmenuPocket && w->arg_a == 0;
    const bool empty_hand = hand == nullptr || hand_is_empty(hand);
    if (primary) {
        // Hovering has already moved the label, so this tests the grid under the pointer.
        const bool grab = plain_pocket && work->top == 0 && item_or_letter_grid(label.grid);
        m->overlay->repeat_buttons = grab ? kPadL : kPadA;
        // A click grabs as L does, but not from the button: a letter comes with its present.
        if (grab)
            item_tag_grab_or_put(m, w, &label, 0);
        else if (work->top >= 1)
            item_tag_menu_input(m, w, &work->tags[work->top]);
        else
            item_tag_cell_input(m, w, &label);
    } else if (plain_pocket && empty_hand && work->top == 0 && hovered &&
               (item_or_letter_grid(label.grid) || label.grid == kGridTool) && cell_holds_something(m, label)) {
        // With an empty hand over a filled cell the secondary button chooses that cell as A would,
        // instead of acting as B.
        item_tag_choose(m, w, &label);
    } else {
        m->overlay->repeat_buttons = kPadB;
        if (work->top >= 1)
            item_tag_menu_input(m, w, &work->tags[work->top]);
        else
            item_tag_cell_input(m, w, &label);
    }
    m->overlay->repeat_buttons = saved;
}
