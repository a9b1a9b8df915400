/*
 * Decides what happens when a cell is chosen with the hand: it yields the number of the menu to
 * open, or carries out the cell's own action and yields 0. tag_menu_choose_real is the entry and
 * hands the cell to a chooser by its grid. The choosers for items, letters and designs weigh the
 * window's kind and arg_a, the marks in the window records, and place_kind with the scene. Tabs,
 * page names and the design tab return no menu; they start a page turn or request another window
 * themselves. Turns that are refused leave the marks and the hand untouched.
 */
#include "game/m_tag_menu.h"

#include "game/common_block.h"
#include "game/m_catalogue_window.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_event.h"
#include "game/m_hand_window.h"
#include "game/m_letter_storage.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_tag_stall.h"
#include "game/m_submenu.h"
#include "game/mail_letter.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"

#include <cstring>

namespace {

// Menus by item sub-class: town field, own house, field 0x4000 and other rooms.
constexpr uint8_t kSubClassMenus[3][16] = {
    {3, 1, 1, 8, 1, 1, 1, 1, 1, 9, 1, 1, 31, 7, 5, 1},
    {15, 12, 12, 12, 12, 12, 14, 13, 12, 12, 12, 12, 33, 12, 12, 12},
    {17, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 34, 8, 18, 8},
};

// Every place_kind other than 0 and 1 shares row 2, so the result is always a valid row of
// kSubClassMenus.
int32_t place_row() {
    const int32_t kind = common_data.rt.place_kind;
    return kind == 0 ? 0 : kind == 1 ? 1 : 2;
}

int32_t current_scene() { return static_cast<int32_t>(common_data.save.header.scene); }
bool building_scene() { return current_scene() >= 42 && current_scene() <= 45; }

// The field is copied out because a byte pointer into a letter gives no promise of 16-bit
// alignment. Callers only compare the result with 0, so byte order does not matter.
uint16_t letter_present(const uint8_t* letter) {
    uint16_t present;
    std::memcpy(&present, letter + kMailPresent, 2);
    return present;
}
bool letter_unread(uint8_t status) { return status == 0 || status == 3; }

// The code ranges are tested before the sub-class, since they override what the table would give.
// Each special case has to name a menu for all three rows. The table has 16 columns and the
// sub-class is not checked against that here.
int32_t by_sub_class(uint16_t item) {
    const int32_t row = place_row();
    // Furniture borrows column 4, which gives menu 1, 12 or 8 by row.
    if (item_code_furniture(item)) return kSubClassMenus[row][4];
    if (item >= 0x2D28 && item <= 0x2D2C) return row == 0 ? 7 : 8;
    if (item >= 0x2000 && item <= 0x20FF) {
        // The first 64 codes of this range use column 0 (menus 3, 15, 17); 0x2040 and above have
        // menus of their own. Item 0x2041 in row 1 gives 67.
        if (item < 0x2040) return kSubClassMenus[row][0];
        return row == 0 ? 65 : row == 1 ? 67 : 68;
    }
    if (item >= 0x2244 && item <= 0x224B) return row == 0 ? 73 : row == 1 ? 12 : 8;
    const int32_t sub = item_code_sub_class(item);
    // Codes of sub-class 12 that are a multiple of 8 leave their own column (31, 33, 34) for
    // column 5 (1, 12, 8).
    if (sub == 12 && (item & 7) == 0) return kSubClassMenus[row][5];
    // In scenes 42 to 45 sub-classes 6 and 7 lose the menus 14 and 13 that row 1 holds for them
    // and get the row's common menu 12.
    if (row == 1 && building_scene() && (sub == 6 || sub == 7)) return 12;
    return kSubClassMenus[row][sub];
}

// An empty slot gives no menu in any window. When the pocket grid is shown by another kind of
// window the menu is 8 whatever the item. Otherwise arg_a of the pocket window decides, and only
// arg_a 0 looks at the item itself.
int32_t choose_pocket_item(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const int32_t slot = item_tag_cell_index(t);
    const uint16_t item = menu_pocket(slot);
    if (item == 0) return 0;
    if (w->kind != kSubmenuPocket) return 8;
    const pocket_window* p = pocket_record(m);
    // Bit n of item_marks belongs to slot n. Only the arg_a 5 case uses this result; the plain
    // chooser tests the mark again for itself.
    const bool marked = p != nullptr && ((p->item_marks >> slot) & 1) != 0;
    switch (w->arg_a) {
    case 0: return tag_choose_pocket_item_plain(m, item, slot);
    case 5: return marked ? 48 : 28;
    case 6: return 29;
    case 8: return 27;
    case 9:
    case 10: return 35;
    case 11: return 36;
    case 15: return 53;
    case 16: return 77;
    default: return 0;
    }
}

// The stall slot of the window's house at the cell's column: the owner's menu, or a visitor's
// unless the item is shown only.
int32_t choose_stall(submenu_manager*, submenu_window_state* w, item_tag* t) {
    // arg_b picks the house and the column picks the slot, so the cell's row plays no part.
    const tag_stall_slot slot = tag_stall_get(w->arg_b, t->column);
    if (slot.item == 0) return 0;
    if (w->arg_a == 0) return 37;
    return slot.state == 1 ? 0 : 40;
}

// An owned song: the batch menu when it is marked among marks, else its own.
int32_t choose_music(submenu_manager* m, submenu_window_state*, item_tag* t) {
    const int32_t cell = item_tag_cell_index(t);
    if (!tag_music_owned(cell)) return 0;
    const uint32_t* marks = item_tag_parts().music_list_marks(m);
    // The marks are two 32-bit words: cell >> 5 picks the word and cell & 31 the bit. Cell 37 is
    // bit 5 of word 1. The cell must stay below 64.
    if (marks != nullptr && (marks[0] | marks[1]) != 0 && ((marks[cell >> 5] >> (cell & 31)) & 1) != 0) return 50;
    return 49;
}

// The tool in hand gets menu 62 only when it is a design umbrella. Any other tool gets 8, and an
// empty hand gets nothing.
int32_t choose_tool(submenu_manager*, submenu_window_state*, item_tag*) {
    const uint16_t tool = menu_tool();
    if (tool == 0) return 0;
    return item_code_design_umbrella(tool) ? 62 : 8;
}

// These cells have no menu. Choosing one only sets label_delay to 0.
int32_t no_menu_label_delay(submenu_manager* m, submenu_window_state*, item_tag*) {
    if (item_tag_work* work = item_tag_record(m)) work->label_delay = 0;
    return 0;
}

// The line under the cursor of the front category holds an item.
int32_t choose_catalogue_line(submenu_manager* m, submenu_window_state*, item_tag*) {
    const catalogue_work* c = catalogue_record(m);
    if (c == nullptr) return 0;
    // The remainder stops a page number past the last category from indexing beyond the array.
    const catalogue_category& k = c->categories[c->page_order[0] % kCatalogueCategories];
    // The cursor is checked against both ends before it indexes codes. An empty category has count
    // 0 and so fails before any code is read.
    return k.cursor >= 0 && k.cursor < k.count && k.codes[k.cursor] != 0 ? 41 : 0;
}

int32_t choose_marked_stored(submenu_manager*, submenu_window_state*, item_tag* t) {
    return design_storage_slot_marked(item_tag_cell_index(t)) ? 69 : 8;
}
int32_t choose_marked_own(submenu_manager* m, submenu_window_state*, item_tag* t) {
    return design_window_is_marked(m, item_tag_cell_index(t)) ? 69 : 8;
}

// The tab of the page already in front does nothing: the hand leaves the overlay only for a
// switch, whose end brings it back.
int32_t switch_pocket_page(submenu_manager* m, submenu_window_state*, item_tag* t) {
    pocket_window* p = pocket_record(m);
    if (p == nullptr || t->row == p->page_front) return 0;
    // Both sets of marks go before the turn, so no slot or letter still counts as marked
    // afterwards and brings up a batch menu.
    p->item_marks = p->letter_marks = 0;
    p->page_target = static_cast<uint8_t>(t->row);
    p->page_timer = 40;
    sound_system_se_start(1052);
    hand_uninstall(m);
    return 0;
}

// An empty hand only gets sound 4106. Otherwise the answer depends on kTagReopened: without it the
// tags are told to close and no menu opens; with it menu 64 comes up.
int32_t choose_link_slot(submenu_manager* m, submenu_window_state*, item_tag*) {
    const hand_window* hand = hand_record(m);
    item_tag_work* work = item_tag_record(m);
    if (hand == nullptr || hand_is_empty(hand) || work == nullptr) {
        sound_system_se_start(4106);
        return 0;
    }
    if (work->tag_flags & kTagReopened) {
        // The flag is used up here, so menu 64 opens once for each time it is set. The next choice
        // without it takes the closing path again.
        work->tag_flags = static_cast<uint16_t>(work->tag_flags & ~kTagReopened);
        work->tags[0].label_side = 0;
        return 64;
    }
    work->tag_flags = static_cast<uint16_t>(work->tag_flags | kTagCloseAll);
    return 0;
}

} // namespace

// The tests run from strongest to weakest: a marked slot gives the batch menu 63, then the slot's
// condition, then the sign and gift items, and only then the item's class. The later steps adjust
// the class menu for fish, for the tool in hand and for an event flag. The early returns skip
// these adjustments.
int32_t tag_choose_pocket_item_plain(submenu_manager* m, uint16_t item, int32_t slot) {
    const pocket_window* p = pocket_record(m);
    if (p != nullptr && p->item_marks != 0 && ((p->item_marks >> slot) & 1) != 0) return 63;
    const uint32_t condition = menu_pocket_condition(slot);
    // Bit 0 wins over the rest, so condition 3 gives 11. The next test is for exactly 2, not for a
    // bit: a value such as 6 goes on to the item's own menu.
    if (condition & 1) return 11;
    if (condition == 2) return 8;
    int32_t menu;
    // The sign item has menu 72 only where place_kind is 0. Elsewhere it takes its class menu,
    // which is why the digging test below still has to exclude it.
    if (item == 0x251E && common_data.rt.place_kind == 0)
        return 72;
    else if (item_code_gift(item))
        return 70;
    else
        menu = by_sub_class(item);
    const uint16_t tool = menu_tool();
    // Release replaces the class menu whatever the row. A fish that cannot be released still goes
    // on to the digging test.
    if (item_code_fish(item) && p != nullptr && p->release_possible == 1) {
        menu = 7;
    } else if ((tool == 0x2202 || tool == 0x223B) && p != nullptr && p->dig_possible == 1 && item != 0x251E &&
               !item_code_goods(item, 13)) {
        // Each menu here has a partner one number higher for digging. The five numbers come only
        // from row 0 of by_sub_class, so with place_kind 1 or another room nothing changes. An
        // item of sub-class 14 goes from 5 to 6.
        switch (menu) {
        case 1: menu = 2; break;
        case 3: menu = 4; break;
        case 5: menu = 6; break;
        case 31: menu = 32; break;
        case 65: menu = 66; break;
        default: break;
        }
    }
    // Menu 9 comes only from column 9 of row 0, so the event flag matters for that sub-class
    // alone.
    if (menu == 9 && event_player_flag_a()) menu = 10;
    return menu;
}

// Marked cells are settled first, from the pocket's letter_marks for the letters grid and from the
// letter view's selection mask for the mailbox and storage grids. After that the letter's status
// and present decide, with separate rules for the storage window, the mailbox and the pocket
// window with arg_a 7.
int32_t tag_choose_letter(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const int32_t cell = item_tag_cell_index(t);
    const bool cell_bit_set = [&] {
        if (t->grid == kGridLetters) {
            const pocket_window* p = pocket_record(m);
            return p != nullptr && p->letter_marks != 0 && ((p->letter_marks >> cell) & 1) != 0;
        }
        const item_tag_letter_view* view = menu_runtime().item_tag_letter_state(m);
        return view != nullptr && ((view->selection_mask >> cell) & 1) != 0;
    }();
    // This comes before the letter is read, so a marked cell gets its batch menu whatever the
    // letter's status. The pocket's letters get 47 beside the storage window and 44 elsewhere.
    if (t->grid == kGridLetters && cell_bit_set) return w->kind == kSubmenuLetterStorage ? 47 : 44;
    if (t->grid == kGridMailbox && w->kind == kSubmenuMailbox && cell_bit_set) return 46;
    if (t->grid == kGridStorageLetters && w->kind == kSubmenuLetterStorage && cell_bit_set) return 47;
    const uint8_t* letter = item_tag_cell_letter(m, t->grid, cell, 0);
    if (letter == nullptr || letter[kMailStatus] == kMailStatusEmpty) return 0;
    const uint8_t status = letter[kMailStatus];
    const bool present = letter_present(letter) != 0;
    // In storage a present makes no difference; only statuses 0 and 3 are set apart, with menu 20.
    if (w->kind == kSubmenuLetterStorage) return status != 0 && status != 3 ? 19 : 20;
    if (w->kind == kSubmenuMailbox) {
        // The mailbox gives 19 only for a letter that is read and has no present. Either an unread
        // status or a present leads to 20.
        if (letter_unread(status)) return 20;
        return present ? 20 : 19;
    }
    if (w->kind == kSubmenuPocket && w->arg_a == 7) return status == kMailStatusWritten ? 30 : 0;
    int32_t menu;
    if (status == kMailStatusWritten)
        menu = present ? 24 : 22;
    else
        menu = present ? 21 : 19;
    const bool read_or_own = !letter_unread(status);
    // Menus 22 and 19 stay only where place_kind is 0 and the status is neither 0 nor 3. With
    // place_kind 1 a letter that is not kMailStatusWritten and has no present starts at 19 and
    // becomes 20. Menus 21 and 24, for letters with a present, are never changed.
    if (!(common_data.rt.place_kind == 0 && read_or_own)) {
        if (menu == 22) menu = 23;
        if (menu == 19) menu = 20;
    }
    return menu;
}

int32_t tag_choose_wallet(submenu_manager*, submenu_window_state*, item_tag*) {
    return tag_menu_money_rewrite(menu_wallet()) ? 26 : 0;
}

// arg_a 1 takes precedence over extra. There, menu 56 covers every place_kind but 1 and also scene
// 47, scenes 42 to 45 give 57, and the remaining scenes 55. Without arg_a 1, extra 1 and 2 have
// menus of their own and anything else gets 54.
int32_t tag_choose_design(submenu_manager*, submenu_window_state* w, item_tag*) {
    if (w->arg_a == 1) {
        if (common_data.rt.place_kind != 1 || current_scene() == 47) return 56;
        return building_scene() ? 57 : 55;
    }
    if (w->extra == 1) return 74;
    if (w->extra == 2) return 75;
    return 54;
}

int32_t tag_open_design_window(submenu_manager* m, submenu_window_state* w, item_tag*) {
    item_tag_clear_marks(m, w);
    // The flag is a byte that only the design actions set: opening the window clears it.
    if (pocket_window* p = pocket_record(m)) p->design_flag = 0;
    submenu_request_window_data(m, kSubmenuDesignChoice, 1, 0, nullptr);
    w->state = 2;
    w->next_state = 2;
    hand_uninstall(m);
    sound_system_se_start(2);
    return 0;
}

// Page switches: sound 1052 and the hand leaves the overlay until the turn ends. The tab of the
// page already in front does nothing (no turn would bring the hand back).
int32_t page_switched(submenu_manager* m) {
    sound_system_se_start(1052);
    hand_uninstall(m);
    return 0;
}

// The turn call's result is not used, so the tab in front has to be caught here by comparing it
// with folder_order[0]. Otherwise the hand would be taken off for a turn that never runs.
int32_t tag_switch_storage_page(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (s == nullptr || t->row == s->folder_order[0]) return 0;
    letter_storage_turn_to(m, t->row);
    item_tag_clear_marks(m, w);
    return page_switched(m);
}

// catalogue_turn_to itself reports whether a turn began, so the hand leaves only after a true
// result. Unlike the other page switches this one does not go through page_switched and starts no
// sound here.
int32_t tag_switch_category(submenu_manager* m, submenu_window_state*, item_tag* t) {
    catalogue_work* c = catalogue_record(m);
    if (c == nullptr || !catalogue_turn_to(m, c, t->row)) return 0;
    item_tag_label_delay(m);
    hand_uninstall(m);
    return 0;
}

int32_t tag_switch_design_page(submenu_manager* m, submenu_window_state*, item_tag* t) {
    design_storage_work* d = design_storage_record();
    if (d == nullptr || !design_storage_turn_to(t->row)) return 0;
    // Marks are looked up by cell without a drawer number, so they are dropped once the turn is
    // accepted. A refused turn keeps them.
    d->marked_slots = 0;
    return page_switched(m);
}

// Renaming: the keyboard window on the page's 12-character name.
int32_t tag_rename_storage_page(submenu_manager* m, submenu_window_state* w, item_tag*) {
    auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (s == nullptr || s->block == nullptr) return 0;
    // folder_order[0] is the page in front, so the name being edited is always that of the visible
    // page.
    submenu_set_request(m, kSubmenuKeyboard, 4, 12, letter_storage_name(s->block, s->folder_order[0]), 120);
    w->state = 2;
    hand_uninstall(m);
    return 0;
}

int32_t tag_rename_design_page(submenu_manager* m, submenu_window_state* w, item_tag*) {
    // The accessor gives a read-only pointer while the request is passed a writable one, hence the
    // cast.
    auto* name = const_cast<uint8_t*>(design_storage_drawer_name(design_storage_top_drawer()));
    if (name == nullptr) return 0;
    submenu_set_request(m, kSubmenuKeyboard, 4, 12, name, 120);
    w->state = 2;
    return 0;
}

// A null manager, window or tag and any grid not listed give 0. A result of 0 therefore does not
// tell whether nothing happened or the cell's action has already run.
int32_t tag_menu_choose_real(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    if (m == nullptr || w == nullptr || t == nullptr) return 0;
    switch (t->grid) {
    case kGridPocketItems: return choose_pocket_item(m, w, t);
    case kGridLetters:
    case kGridMailbox:
    case kGridStorageLetters: return tag_choose_letter(m, w, t);
    case kGridWallet: return tag_choose_wallet(m, w, t);
    case kGridTool: return choose_tool(m, w, t);
    case kGridStall: return choose_stall(m, w, t);
    case kGridMusic: return choose_music(m, w, t);
    case kGridCollection: return no_menu_label_delay(m, w, t);
    case kGridPageTabs: return switch_pocket_page(m, w, t);
    case kGridStorageTabs: return tag_switch_storage_page(m, w, t);
    case kGridStoragePageName: return tag_rename_storage_page(m, w, t);
    case kGridCatalogueList: return choose_catalogue_line(m, w, t);
    case kGridCatalogueTabs: return tag_switch_category(m, w, t);
    case kGridDesigns: return tag_choose_design(m, w, t);
    case kGridStoredDesigns: return choose_marked_stored(m, w, t);
    case kGridDesignTab: return tag_open_design_window(m, w, t);
    case kGridOwnDesigns:
    case kGridLinkReceived:
    case kGridLinkSingle: return choose_marked_own(m, w, t);
    case kGridDesignTabs: return tag_switch_design_page(m, w, t);
    case kGridDesignPageName: return tag_rename_design_page(m, w, t);
    case kGridLinkOwn:
    case kGridLinkOwnSingle: return choose_link_slot(m, w, t);
    default: return 0;
    }
}
