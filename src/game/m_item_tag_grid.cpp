// The tag grids: the 27 source grids, cell positions, the cursor's moves inside a grid and from
// grid to grid in each window, the grids open to the cursor, grab or put (L) and page switches
// (R).
#include "game/m_item_tag.h"

#include "game/m_catalogue_window.h"
#include "game/m_design_storage.h"
#include "game/m_hand_window.h"
#include "game/m_letter_storage.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/menu_player.h"
#include "game/padmgr.h"

#include <algorithm>

namespace {

// Holds the place of each cell and decides where the tag cursor may go. item_tag_move_cursor
// reduces the input to one direction and steps inside the grid; at an edge it asks the window's
// neighbour function for a cell in another grid, and only an accepted cell is written to the tag.
// What the hand carries narrows these moves, in the pocket window mostly through
// item_tag_grid_open. item_tag_grab_or_put turns a press into a grab or a put, and item_tag_page
// switches pages by handing the menu chooser the next tab as if the cursor stood on it. The table
// is indexed by TagGrid, so its order must follow that enum.
constexpr tag_grid kGrids[kTagGrids] = {
    {5, 3, {-77, -53, -29, -5, 19}, {-10, -34, -58}},
    {2, 5, {55, 79}, {38, 14, -10, -34, -58}},
    {1, 1, {19}, {18}},
    {1, 1, {-59}, {63}},
    {1, 1, {19}, {-90}},
    {2, 5, {-36, -12}, {39, 15, -9, -33, -57}},
    {4, 1, {-35, -11, 13, 37}, {46}},
    {8, 5, {-89, -65, -41, -17, 8, 32, 57, 81}, {42, 18, -6, -30, -54}},
    {1, 3, {105}, {37, 0, -37}},
    {4, 5, {-16, 8, 32, 56}, {38, 14, -10, -34, -58}},
    {1, 8, {98}, {50, 35, 20, 5, -10, -25, -40, -55}},
    {1, 1, {24}, {71}},
    {1, 3, {20}, {50, 18, -14}},
    {1, 1, {20}, {-49}},
    {1, 7, {65}, {60, 42, 24, 6, -12, -30, -48}},
    {1, 9, {93}, {64, 48, 32, 16, 0, -16, -32, -48, -64}},
    {11, 5, {-100, -80, -60, -40, -20, 0, 20, 40, 60, 80, 100}, {25, 5, -15, -35, -55}},
    {2, 4, {-19, 19}, {50, 16, -18, -52}},
    {3, 4, {0, 32, 64}, {44, 15, -14, -43}},
    {1, 1, {-105}, {0}},
    {2, 4, {-88, -56}, {45, 16, -13, -42}},
    {1, 8, {102}, {53, 40, 24, 10, -4, -18, -34, -47}},
    {1, 1, {32}, {74}},
    {4, 2, {-97, -67, -37, -7}, {6, -25}},
    {2, 4, {48, 80}, {40, 11, -18, -47}},
    {1, 1, {-45}, {-10}},
    {2, 4, {48, 80}, {40, 11, -18, -47}},
};

// A missing hand record counts as an empty hand, so callers need no null check of their own.
bool holds_nothing(const hand_window* h) { return h == nullptr || hand_is_empty(h); }
// A hand that is not empty but has no held_item is taken to carry a letter.
bool holds_letter(const hand_window* h) { return h != nullptr && h->held_item == 0 && !hand_is_empty(h); }

// A candidate cell; the tag keeps its old one until the move is accepted.
struct Cursor {
    int32_t grid, column, row;
};

// The pocket page tabs' row map from the collection grid's rows and back.
int32_t tabs_row_of_collection(int32_t row) { return row <= 1 ? 0 : (row == 2 ? 1 : 2); }
// Three tabs stand beside five collection rows, so the maps are not exact inverses: row 3 leads to
// tab 2, which leads back to row 4.
int32_t collection_row_of_tab(int32_t row) { return row == 1 ? 2 : (row == 2 ? 4 : 0); }

void set_side(submenu_manager* m, int16_t side) {
    if (hand_window* h = hand_record(m)) h->hand_side = side;
}

// The pocket window's neighbours (also the original design window opened from the pockets).
bool pocket_neighbour(submenu_manager* m, const Cursor& c, int32_t dir, Cursor* out) {
    const hand_window* h = hand_record(m);
    const pocket_window* p = pocket_record(m);
    // The page tabs and the design tab take the cursor only with an empty hand, so moves to them
    // test this and not open.
    const bool empty = holds_nothing(h);
    auto to = [&](int32_t grid, int32_t column, int32_t row) {
        *out = {grid, column, row};
        return true;
    };
    auto open = [&](int32_t grid) { return item_tag_grid_open(m, grid) != 0; };
    switch (c.grid) {
    case kGridPocketItems:
        if (dir == kMenuLeft) return empty ? to(kGridDesignTab, 0, 0) : false;
        // The three item rows lie level with letter rows 2 to 4, hence the shift by 2.
        if (dir == kMenuRight) return open(kGridLetters) ? to(kGridLetters, 0, c.row + 2) : false;
        // Only column 4 stands above this single cell; both are at x 19.
        if (dir == kMenuDown) return c.column == 4 && open(kGridBelowPockets) ? to(kGridBelowPockets, 0, 0) : false;
        if (dir == kMenuUp) {
            const uint16_t held = h != nullptr ? h->held_item : 0;
            const bool plain = h != nullptr && h->held_condition == 0;
            // A held money bag goes up to the wallet from any column, and an equippable item to
            // the tool cell, since no other cell up there would take them.
            if (held != 0 && plain && item_code_money_bag(held))
                return open(kGridWallet) ? to(kGridWallet, 0, 0) : false;
            if (held != 0 && plain && item_code_equippable(held)) return open(kGridTool) ? to(kGridTool, 0, 0) : false;
            // Otherwise the nearer cell is chosen: columns 2 to 4 go to the wallet, 0 and 1 to the
            // tool.
            if (c.column >= 2) return open(kGridWallet) ? to(kGridWallet, 0, 0) : false;
            return open(kGridTool) ? to(kGridTool, 0, 0) : false;
        }
        return false;
    case kGridLetters:
        if (dir == kMenuLeft) {
            // A carried letter cannot leave the letter grid to the left.
            if (holds_letter(h)) return false;
            if (c.row <= 1 && open(kGridWallet)) return to(kGridWallet, 0, 0);
            // The two upper letter rows have no item row beside them and land on row 0 when the
            // wallet is closed; row 4 goes to row 2.
            return open(kGridPocketItems) ? to(kGridPocketItems, 4, std::max(0, c.row - 2)) : false;
        }
        // Five rows onto three tabs: row 0 to tab 0, rows 1 and 2 to tab 1, rows 3 and 4 to tab 2.
        if (dir == kMenuRight) return empty ? to(kGridPageTabs, 0, (c.row + 1) / 2) : false;
        return false;
    case kGridWallet:
        if (dir == kMenuLeft || dir == kMenuUp) return open(kGridTool) ? to(kGridTool, 0, 0) : false;
        if (dir == kMenuRight) return open(kGridLetters) ? to(kGridLetters, 0, 1) : false;
        if (dir == kMenuDown) return open(kGridPocketItems) ? to(kGridPocketItems, 4, 0) : false;
        return false;
    case kGridTool:
        if (dir == kMenuLeft) return empty ? to(kGridDesignTab, 0, 0) : false;
        if (dir == kMenuRight) return open(kGridWallet) ? to(kGridWallet, 0, 0) : false;
        if (dir == kMenuDown) return open(kGridPocketItems) ? to(kGridPocketItems, 0, 0) : false;
        return false;
    case kGridBelowPockets: return dir == kMenuUp && open(kGridPocketItems) ? to(kGridPocketItems, 4, 2) : false;
    case kGridCollection:
        if (dir == kMenuLeft || dir == kMenuRight) {
            // The tabs stand to the right of the collection, so a step left wraps round the
            // screen, and the hand is told which side it leaves by.
            if (dir == kMenuLeft) set_side(m, kHandLeaveLeft);
            return to(kGridPageTabs, 0, tabs_row_of_collection(c.row));
        }
        return false;
    case kGridPageTabs: {
        // Without a pocket record the pockets page is assumed.
        const bool pockets = p == nullptr || p->page_front == kPagePockets;
        if (dir == kMenuLeft) {
            if (pockets) {
                // Chosen so that a step right from the row reached returns to the same tab.
                static constexpr int32_t kLetterRow[3] = {0, 2, 3};
                return to(kGridLetters, 1, kLetterRow[c.row]);
            }
            return to(kGridCollection, 7, collection_row_of_tab(c.row));
        }
        if (dir == kMenuRight) {
            // Nothing lies right of the tabs, so the cursor wraps to the left end of the page in
            // front.
            set_side(m, kHandLeaveRight);
            if (pockets) return to(kGridDesignTab, 0, 0);
            return to(kGridCollection, 0, collection_row_of_tab(c.row));
        }
        return false;
    }
    case kGridDesignTab:
        if (dir == kMenuLeft) {
            set_side(m, kHandLeaveLeft);
            // The middle tab is level with the design tab, both at y 0.
            return to(kGridPageTabs, 0, 1);
        }
        if (dir == kMenuRight) return to(kGridPocketItems, 0, 0);
        return false;
    default: return false;
    }
}

// Letter and design storage share one layout: own cells on the left, stored cells in the middle,
// tabs on the right, the page name on top. The flag swaps in the grids, so a change here affects
// both windows.
bool storage_neighbour(submenu_manager* m, const Cursor& c, int32_t dir, Cursor* out, bool designs) {
    const hand_window* h = hand_record(m);
    const int32_t own = designs ? kGridOwnDesigns : kGridLetters;
    const int32_t stored = designs ? kGridStoredDesigns : kGridStorageLetters;
    const int32_t tabs = designs ? kGridDesignTabs : kGridStorageTabs;
    const int32_t name = designs ? kGridDesignPageName : kGridStoragePageName;
    const int32_t last_stored_column = designs ? 2 : 3;
    auto to = [&](int32_t grid, int32_t column, int32_t row) {
        *out = {grid, column, row};
        return true;
    };
    // Asks for a hand animation only while something is carried; an empty or missing hand is left
    // alone.
    auto crossing = [&](int16_t request) {
        if (hand_window* hand = hand_record(m); hand != nullptr && !hand_is_empty(hand))
            hand->hand_anim_request = request;
    };
    if (dir == kMenuUp && c.row == 0 && (c.grid == own || c.grid == stored || c.grid == tabs)) {
        // Any held design blocks the way to the page name, but in letter storage only a letter
        // does; a held item may pass.
        const bool blocked = designs ? !holds_nothing(h) : holds_letter(h);
        return blocked ? false : to(name, 0, 0);
    }
    if (dir == kMenuLeft) {
        // Own and stored grids have equally many rows, so the row carries over unchanged.
        if (c.grid == name || c.grid == stored) return to(own, 1, c.grid == name ? 0 : c.row);
        if (c.grid == tabs) {
            crossing(kHandCloseAgain);
            // Eight tabs onto the stored rows. Designs pair them up, so tab 5 gives row 2. Letters
            // have five rows: tabs 0 to 5 pair up, 6 gives row 3 and 7 gives row 4.
            const int32_t row = designs ? c.row / 2 : (c.row == 7 ? 4 : std::min(c.row / 2, 3));
            return to(stored, last_stored_column, row);
        }
        return false;
    }
    if (dir == kMenuDown && c.grid == name) return to(stored, 0, 0);
    if (dir == kMenuRight) {
        if (c.grid == own) return to(stored, 0, c.row);
        if (c.grid == name) return to(tabs, 0, 0);
        if (c.grid == stored) {
            crossing(kHandOpen);
            // Each letter row leads to a tab that the leftward map sends back to the same row, for
            // example row 3 to tab 6 and back to 3.
            static constexpr int32_t kLetterTabs[5] = {1, 3, 4, 6, 7};
            return to(tabs, 0, designs ? c.row * 2 : kLetterTabs[std::min(c.row, 4)]);
        }
    }
    return false;
}

// Called only when a step would leave the grid, so the cases test the grid and direction without
// checking for the edge. A false result leaves the cursor where it is.
bool other_neighbour(submenu_manager* m, const submenu_window_state* w, const Cursor& c, int32_t dir, Cursor* out) {
    const hand_window* h = hand_record(m);
    auto to = [&](int32_t grid, int32_t column, int32_t row) {
        *out = {grid, column, row};
        return true;
    };
    switch (w->kind) {
    case kSubmenuMailbox:
        // Going to the mailbox needs an empty hand; coming back does not.
        if (c.grid == kGridLetters && dir == kMenuLeft && holds_nothing(h)) return to(kGridMailbox, 1, c.row);
        if (c.grid == kGridMailbox && dir == kMenuRight) return to(kGridLetters, 0, c.row);
        return false;
    case kSubmenuStall:
        // The stall's four cells sit over the right part of the pockets, two columns along. Column
        // 3 is held at 4, so going down from it and up again ends on column 2.
        if (c.grid == kGridStall && dir == kMenuDown) return to(kGridPocketItems, std::min(4, c.column + 2), 0);
        if (c.grid == kGridPocketItems && dir == kMenuUp) return to(kGridStall, std::max(0, c.column - 2), 0);
        return false;
    case kSubmenuLetterStorage: return storage_neighbour(m, c, dir, out, false);
    case kSubmenuDesignStorage: return storage_neighbour(m, c, dir, out, true);
    case kSubmenuCatalogue: {
        catalogue_work* cw = catalogue_record(m);
        if (c.grid == kGridCatalogueList && dir == kMenuRight)
            return to(kGridCatalogueTabs, 0, catalogue_row_to_tabs(c.row));
        if (c.grid == kGridCatalogueTabs && dir == kMenuLeft && cw != nullptr) {
            // The list's selected row follows the cursor.
            const int32_t row = catalogue_row_from_tabs(cw, c.row);
            // The list keeps its own selected row, so it must be written before the cursor arrives
            // or the two would disagree.
            cw->categories[cw->page_order[0]].cursor = static_cast<int16_t>(row);
            cw->list_changed = 1;
            return to(kGridCatalogueList, 0, row);
        }
        return false;
    }
    case kSubmenuLink:
        if (w->arg_a == 3) {
            // The received grid has two rows against four: own rows 0 and 1 go to row 0, 2 and 3
            // to row 1. The way back uses the middle rows 1 and 2.
            if (c.grid == kGridLinkOwn && dir == kMenuLeft) return to(kGridLinkReceived, 3, c.row <= 1 ? 0 : 1);
            if (c.grid == kGridLinkReceived && dir == kMenuRight) return to(kGridLinkOwn, 0, c.row == 0 ? 1 : 2);
        } else if (w->arg_a == 4) {
            if (c.grid == kGridLinkOwnSingle && dir == kMenuLeft) return to(kGridLinkSingle, 0, 0);
            if (c.grid == kGridLinkSingle && dir == kMenuRight) return to(kGridLinkOwnSingle, 0, 1);
        }
        return false;
    default: return false;
    }
}

// A pocket window with any other argument goes to other_neighbour, which has no case for it, so
// its cursor cannot leave the grid.
bool pocket_rules(const submenu_window_state* w) {
    return (w->kind == kSubmenuPocket && (w->arg_a == 0 || w->arg_a == 13)) ||
           (w->kind == kSubmenuDesignChoice && w->arg_a == 1);
}

// Gives one direction even for a diagonal: left wins over right, then down, then up, so left with
// up moves left.
int32_t direction_of(int32_t buttons) {
    if (buttons & kMenuLeft) return kMenuLeft;
    if (buttons & kMenuRight) return kMenuRight;
    if (buttons & kMenuDown) return kMenuDown;
    if (buttons & kMenuUp) return kMenuUp;
    return 0;
}

} // namespace

// Null for a number outside the table; callers taking grids from elsewhere must check it.
const tag_grid* item_tag_grid(int32_t grid) { return grid >= 0 && grid < kTagGrids ? &kGrids[grid] : nullptr; }

float item_tag_grid_offset(submenu_manager* m, int32_t grid) {
    if (m == nullptr) return 0.0f;
    // Tested before the pocket window, so while the design window has data its rules alone decide
    // the shift.
    if (submenu_window_data(m, kSubmenuDesignChoice) != nullptr) {
        // The original design window lays its grids out by its first argument: the list of a design
        // to pick (0) moves every grid, the list opened from the pockets (1) only its own grid; as the
        // backdrop of the storage and link windows (2-4) nothing moves.
        const submenu_window_state* d = submenu_window(m, kSubmenuDesignChoice);
        if (d->arg_a == 0) return 21.0f;
        return d->arg_a == 1 && grid == kGridDesigns ? 46.0f : 0.0f;
    }
    // Opened with argument 14, the pocket window has its letters on the left: the first column
    // moves from x 55 to -100.
    if (pocket_record(m) != nullptr && submenu_window(m, kSubmenuPocket)->arg_a == 14 && grid == kGridLetters)
        return -155.0f;
    return 0.0f;
}

void item_tag_cell_position_in(submenu_manager* m, int32_t grid, int32_t cell, float* x, float* y) {
    const tag_grid* g = item_tag_grid(grid);
    if (g == nullptr) {
        *x = *y = 0.0f;
        return;
    }
    // Cells count row by row. A negative cell becomes 0, and one past the end keeps its column but
    // stops at the last row: cell 17 of the 5 by 3 pocket grid gives column 2, row 2, at (-29,
    // -58).
    cell = std::max(0, cell);
    *x = item_tag_grid_offset(m, grid) + g->column_x[cell % g->columns];
    *y = g->row_y[std::min<int32_t>(cell / g->columns, g->rows - 1)];
}

int32_t item_tag_grid_open(submenu_manager* m, int32_t grid) {
    const hand_window* h = hand_record(m);
    const uint16_t held = h != nullptr ? h->held_item : 0;
    // An empty hand and a hand with a letter both have no held item, so both open grids 0 to 3;
    // the cell below the pockets opens only for a held item.
    if (held == 0) return grid >= 0 && grid <= 3 ? 1 : 0;
    // Furniture, and items whose condition is not 0, skip the special cells and can go only to the
    // pockets or the letters.
    if (h->held_condition == 0 && !item_code_furniture(held)) {
        switch (grid) {
        case kGridPocketItems:
        case kGridLetters: return 1;
        case kGridWallet: return item_code_money_bag(held) ? 1 : 0;
        case kGridBelowPockets: return item_code_class(held) == 2 && item_code_sub_class(held) == 4 ? 1 : 0;
        case kGridTool: return item_code_equippable(held) ? 1 : 0;
        default: return 0;
        }
    }
    return grid == kGridPocketItems || grid == kGridLetters ? 1 : 0;
}

int32_t item_tag_set_cursor(submenu_manager* m, int32_t grid, int32_t column, int32_t row) {
    item_tag_work* work = item_tag_record(m);
    const tag_grid* g = item_tag_grid(grid);
    // Everything is checked before the first write, so a refused call leaves the label as it was.
    if (work == nullptr || g == nullptr || column < 0 || column >= g->columns || row < 0 || row >= g->rows) return 0;
    item_tag& label = work->tags[0];
    label.grid = grid;
    label.column = column;
    label.row = row;
    item_tag_refresh_label(m);
    return 1;
}

int32_t item_tag_catalogue_move(submenu_manager* m, item_tag* t, int32_t direction) {
    catalogue_work* cw = catalogue_record(m);
    if (cw == nullptr) return 0;
    // Held and newly pressed buttons are joined, so a press counts in its first frame as well. The
    // stick is tested before the direction and wins when both are given.
    const uint16_t stick = static_cast<uint16_t>(pad_held_buttons() | pad_pressed_buttons());
    int32_t moved = 0;
    if (stick & kPadCLeft)
        moved = catalogue_to_first(cw);
    else if (stick & kPadCRight)
        moved = catalogue_to_last(cw);
    else if (stick & kPadCDown)
        moved = catalogue_step_down(cw, true);
    else if (stick & kPadCUp)
        moved = catalogue_step_up(cw, true);
    else if (direction == kMenuDown)
        moved = catalogue_step_down(cw, false);
    else if (direction == kMenuUp)
        moved = catalogue_step_up(cw, false);
    const catalogue_category& c = cw->categories[cw->page_order[0]];
    // The row is copied back even if nothing moved, which keeps the tag on the list's own selected
    // row.
    t->row = c.cursor;
    return moved;
}

void item_tag_move_cursor(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const hand_window* h = hand_record(m);
    // The cursor waits until the hand is at rest, open or closed; without a hand record it moves
    // freely.
    if (h != nullptr && h->hand_anim != kHandOpenIdle && h->hand_anim != kHandClosed) return;
    const int32_t dir = direction_of(m->overlay->repeat_buttons);
    if (t->grid == kGridSmallA || dir == 0) return;
    if (t->grid == kGridCatalogueList) {
        // The C stick jumps and pages the list; up and down move by lines.
        const bool stick = ((pad_held_buttons() | pad_pressed_buttons()) & 0x000F) != 0;
        // Left and right without the stick fall through to the common code, which is how the
        // cursor reaches the tabs.
        if (stick || dir == kMenuUp || dir == kMenuDown) {
            // At the end of the list there is no sound and no refresh, and the return below still
            // keeps up and down from leaving the grid.
            if (item_tag_catalogue_move(m, t, dir)) {
                item_tag_refresh_label(m);
                sound_system_se_start(1);
            }
            return;
        }
    }
    const tag_grid* g = item_tag_grid(t->grid);
    // next starts as a copy, so a step inside the grid changes one coordinate. Past an edge it
    // holds a cell that does not exist until the neighbour function replaces it.
    Cursor c{t->grid, t->column, t->row}, next = c;
    bool inside = true;
    switch (dir) {
    case kMenuLeft: inside = c.column > 0, next.column = c.column - 1; break;
    case kMenuRight: inside = c.column < g->columns - 1, next.column = c.column + 1; break;
    case kMenuDown: inside = c.row < g->rows - 1, next.row = c.row + 1; break;
    default: inside = c.row > 0, next.row = c.row - 1; break;
    }
    if (!inside) {
        const bool found = pocket_rules(w) ? pocket_neighbour(m, c, dir, &next) : other_neighbour(m, w, c, dir, &next);
        if (!found) return;
    }
    t->grid = next.grid;
    t->column = next.column;
    t->row = next.row;
    item_tag_refresh_label(m);
    sound_system_se_start(1);
}

int32_t item_tag_cell_allowed(submenu_manager* m, const item_tag* t) {
    const pocket_window* p = pocket_record(m);
    // The masks belong to the pocket window; without it each cell is allowed.
    if (p == nullptr) return 1;
    if (t->grid == kGridPocketItems) {
        // One bit per slot, five to a row: column 3, row 2 is bit 13.
        const int32_t slot = t->column + 5 * t->row;
        if (item_has_no_name(menu_pocket(slot))) return 0;
        return (p->allowed_items >> slot) & 1;
    }
    // Two letters to a row: column 1, row 3 is bit 7.
    if (t->grid == kGridLetters) return (p->allowed_letters >> (t->column + 2 * t->row)) & 1;
    return 1;
}

void item_tag_grab_or_put(submenu_manager* m, submenu_window_state* w, item_tag* t, int32_t from_button) {
    // Windows and grids that do not take part leave silently; a cell that takes part but is not
    // allowed answers with a sound.
    bool acts = false;
    switch (w->kind) {
    case kSubmenuPocket: acts = w->arg_a == 0 || w->arg_a == 13; break;
    case kSubmenuMailbox: acts = true; break;
    case kSubmenuStall: acts = w->arg_a == 0; break;
    case kSubmenuLetterStorage: acts = t->grid != kGridStorageTabs; break;
    case kSubmenuDesignChoice: acts = w->arg_a != 0; break;
    case kSubmenuDesignStorage: acts = t->grid == kGridStoredDesigns || t->grid == kGridOwnDesigns; break;
    case kSubmenuLink: acts = t->grid == kGridLinkReceived || t->grid == kGridLinkSingle; break;
    default: break;
    }
    if (!acts) return;
    if (!item_tag_cell_allowed(m, t)) {
        sound_system_se_start(4106);
        return;
    }
    const hand_window* h = hand_record(m);
    if (h == nullptr || hand_is_empty(h))
        item_tag_grab(m, w, t, from_button);
    else
        item_tag_put(m, w, t);
}

void item_tag_page(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const hand_window* h = hand_record(m);
    const bool empty = holds_nothing(h);
    switch (w->kind) {
    case kSubmenuPocket: {
        const pocket_window* p = pocket_record(m);
        if (w->arg_a != 0 || !empty || p == nullptr) return;
        // Indexed by the page in front: page 0 picks tab row 2, page 2 picks row 1, page 1 picks
        // row 0, so repeated presses go round all three.
        static constexpr int32_t kNextTab[3] = {2, 0, 1};
        // This writes to tags[0] while the chooser below reads t, so t must be the label tag. The
        // cursor stays on the tab afterwards.
        if (!item_tag_set_cursor(m, kGridPageTabs, 0, kNextTab[p->page_front])) return;
        item_tag_parts().tag_menu_choose(m, w, t);
        return;
    }
    case kSubmenuCatalogue: {
        catalogue_work* cw = catalogue_record(m);
        if (!empty || cw == nullptr) return;
        t->grid = kGridCatalogueTabs;
        t->column = 0;
        // The last category wraps to 0.
        t->row = (cw->page_order[0] + 1) % kCatalogueCategories;
        item_tag_parts().tag_menu_choose(m, w, t);
        // The cursor was only lent to the tab; it returns to the top of the list, and this call
        // refreshes the label for the new page.
        item_tag_set_cursor(m, kGridCatalogueList, 0, 0);
        return;
    }
    case kSubmenuLetterStorage: {
        const auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
        if (s == nullptr) return;
        // The chooser reads the tab from the tag itself, so the cursor is lent to it and put back
        // after the call. Only grid, column and row are restored; whatever else the chooser
        // changed in the tag stays.
        item_tag saved = *t;
        t->grid = kGridStorageTabs;
        t->column = 0;
        t->row = (s->folder_order[0] + 1) % kLetterFolders;
        item_tag_parts().tag_menu_choose(m, w, t);
        t->grid = saved.grid, t->column = saved.column, t->row = saved.row;
        return;
    }
    case kSubmenuDesignStorage: {
        item_tag saved = *t;
        t->grid = kGridDesignTabs;
        t->column = 0;
        // Counts from the drawer now on top and wraps after the last. As with the letter folders,
        // the cursor goes back to the cell it left.
        t->row = (design_storage_top_drawer() + 1) % kStorageDrawers;
        item_tag_parts().tag_menu_choose(m, w, t);
        t->grid = saved.grid, t->column = saved.column, t->row = saved.row;
        return;
    }
    default: return;
    }
}
