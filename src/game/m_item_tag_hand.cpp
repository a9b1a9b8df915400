// The tags' side of the hand: what a grab takes out of a cell, what a put checks before the hand
// delivers, B returning a held thing, money bags paid out of the wallet, and the pocket window
// opened to hand an item to the player (first argument 13).
#include "game/m_item_tag.h"

#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_errand.h"
#include "game/m_hand_window.h"
#include "game/m_island.h"
#include "game/m_letter_storage.h"
#include "game/m_link_window.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_tag_marks.h"
#include "game/m_tag_stall.h"
#include "game/m_submenu.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// A null pointer counts as empty, so the result of item_tag_cell_letter can be tested directly;
// once this is false the letter may be read.
bool letter_empty(const uint8_t* letter) { return letter == nullptr || letter[kMailStatus] == kMailStatusEmpty; }
// The present is a two-byte field inside a byte record, so it is copied out and not read through a
// cast pointer. There is no null check: test letter_empty first.
uint16_t letter_present(const uint8_t* letter) {
    uint16_t present = 0;
    std::memcpy(&present, letter + kMailPresent, 2);
    return present;
}
void set_letter_present(uint8_t* letter, uint16_t present) { std::memcpy(letter + kMailPresent, &present, 2); }

// Two codes of one stack family whose counts add up within the limit of a return.
bool returns_onto(uint16_t held, uint16_t slot) {
    // Above the low three bits both codes must match, and the low bits are added as they stand: 1
    // and 2 make 3 and fit, 2 and 2 do not.
    if (item_code_goods(held, 12) && item_code_goods(slot, 12) && (held & ~7) == (slot & ~7))
        return (held & 7) + (slot & 7) <= 3;
    // Two codes at the base 0x2D28 add up to 0x5A50, so the limit lets their offsets sum to 3.
    // 0x2D29 with 0x2D2A gives 0x5A53 and fits; 0x2D2C with 0x2D28 gives 0x5A54 and does not.
    if (held >= 0x2D28 && held <= 0x2D2C && slot >= 0x2D28 && slot <= 0x2D2C) return held + slot <= 0x5A53;
    // Here the low six bits are the kind and the steps of 64 above them the count. 0x2045 onto
    // 0x2045 is 1 + 1 and fits; 0x2085 onto 0x2045 is 2 + 1 and is refused.
    if (held >= 0x2000 && held <= 0x20FF && slot >= 0x2000 && slot <= 0x20FF && (held & 63) == (slot & 63))
        return (held - 0x2000) / 64 + (slot - 0x2000) / 64 <= 2;
    return false;
}

} // namespace

// Codes outside these four are worth 0, which callers read as "not money" and not as an error.
int32_t item_tag_money_value(uint16_t item) {
    switch (item) {
    case 0x2100: return 1000;
    case 0x2101: return 10000;
    case 0x2102: return 30000;
    case 0x2103: return 100;
    default: return 0;
    }
}

// Returns 1 only for an item of condition 0 outside the refused codes. item_tag_put works out its
// warning from the same condition and code ranges, so a new refusal here needs a look there, or it
// shows the general warning 3.
int32_t item_attachable_to_letter(uint16_t item, uint32_t condition) {
    if (condition != 0 || (item >= 0x2523 && item <= 0x2530)) return 0;
    if (item_code_class(item) == 2) {
        const int32_t sub = item_code_sub_class(item);
        if (sub == 3 || sub == 13 || sub == 15) return 0;
    }
    return 1;
}

// The window may be null: the pocket's marks are still cleared and only the design storage step is
// skipped. The takes below call this once they know there is something to take, so grabbing at an
// empty cell leaves the marks alone.
void item_tag_clear_marks(submenu_manager* m, submenu_window_state* w) {
    if (pocket_window* p = pocket_record(m)) p->item_marks = p->letter_marks = 0;
    // The design storage's marks are its stored designs' and the player's designs' beside them.
    if (w != nullptr && w->kind == kSubmenuDesignStorage) {
        design_storage_clear_marked();
        design_window_clear_marks(m);
    }
    item_tag_clear_window_marks(m, w);
}

// Moves the content of the label's cell into the hand, choosing by grid. from_button matters for
// letters only: when nonzero, a letter's present may come out alone; otherwise the letter is taken
// whole with its present inside.
void item_tag_grab(submenu_manager* m, submenu_window_state* w, item_tag* t, int32_t from_button) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    const int32_t cell = item_tag_cell_index(t);
    switch (t->grid) {
    case kGridLetters:
    case kGridMailbox:
    case kGridStorageLetters: {
        uint8_t* letter = item_tag_cell_letter(m, t->grid, cell, 0);
        if (letter_empty(letter)) return;
        const uint16_t present = letter_present(letter);
        item_tag_work* work = item_tag_record(m);
        // The present is detached only with no menu open above the label, and not in the mailbox
        // or letter storage windows. If a condition fails, control falls through to taking the
        // whole letter.
        if (from_button && work != nullptr && work->top == 0 && w->kind != kSubmenuMailbox &&
            w->kind != kSubmenuLetterStorage && present != 0) {
            const uint8_t status = letter[kMailStatus];
            const bool own_or_opened = status == 1 || status == 3 || status == 4;
            // A letter of status 1, 3 or 4 gives its present up with condition 0. For another
            // status the present comes out with condition 1 and needs a free pocket slot; with
            // full pockets the letter itself is taken.
            if (own_or_opened || menu_free_pocket() >= 0) {
                uint16_t item = present;
                item_tag_clear_marks(m, w);
                item_tag_hand_take(m, nullptr, &item, own_or_opened ? 0 : 1, t->grid, cell, 0);
                // item_tag_hand_take zeroes only the local copy it was given, so the letter's own
                // field has to be cleared here, or the present would exist twice.
                set_letter_present(letter, 0);
                return;
            }
        }
        // A stored letter remembers its folder, so that it can go back there from any other.
        int32_t page = 0;
        // The page is the front folder plus one, which keeps 0 for letters from elsewhere: folder
        // 2 is stored as 3. item_tag_hand_return hands this number to item_tag_cell_letter to find
        // the cell again.
        if (t->grid == kGridStorageLetters)
            if (const auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage))
                page = s->folder_order[0] + 1;
        item_tag_clear_marks(m, w);
        item_tag_hand_take(m, letter, nullptr, 0, t->grid, cell, page);
        return;
    }
    // A grab at the wallet takes a bag of 100, and does nothing when the wallet holds less.
    case kGridWallet: item_tag_take_money(m, w, 0x2103); return;
    // For this grid item_tag_hand_take does not fill the hand: it starts the picture request and
    // timer, and only the local copy of the tool is passed.
    case kGridTool: {
        uint16_t tool = menu_tool();
        if (tool == 0) return;
        item_tag_clear_marks(m, w);
        item_tag_hand_take(m, nullptr, &tool, 0, kGridTool, 0, 0);
        return;
    }
    case kGridPocketItems: {
        uint16_t item = menu_pocket(cell);
        if (item == 0) return;
        // Called while the pocket cell still holds the item; the take below empties it.
        errand_hold(static_cast<int16_t>(item), cell);
        item_tag_clear_marks(m, w);
        item_tag_hand_take(m, nullptr, &item, menu_pocket_condition(cell), kGridPocketItems, cell, 0);
        return;
    }
    case kGridStall: {
        // The stall slot's item; its state and price travel in the hand.
        const submenu_window_state* stall = submenu_window(m, kSubmenuStall);
        if (stall == nullptr) return;
        // This is a copy. The take zeroes the item in it, and tag_stall_put then writes it back to
        // empty the stall's cell.
        tag_stall_slot slot = tag_stall_get(stall->arg_b, cell);
        if (slot.item == 0) return;
        item_tag_clear_marks(m, w);
        item_tag_hand_take(m, nullptr, &slot.item, 0, kGridStall, cell, 0);
        tag_stall_put(stall->arg_b, cell, slot);
        // Must come after item_tag_hand_take, which resets both extras to 1 and 0.
        hand->held_extra_a = static_cast<int16_t>(slot.state);
        hand->held_extra_b = slot.price;
        return;
    }
    case kGridDesigns:
    case kGridOwnDesigns:
    case kGridStoredDesigns:
    case kGridLinkReceived:
    case kGridLinkSingle: item_tag_parts().item_tag_grab_design(m, w, t); return;
    default: return;
    }
}

// Moves a letter or an item into the hand and records its source, which item_tag_hand_return needs
// later. A non-null letter wins over an item. The hand is overwritten without a test, so it must
// be empty.
void item_tag_hand_take(submenu_manager* m, uint8_t* letter, uint16_t* item, uint32_t condition, int32_t grid,
                        int32_t cell, int32_t page) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    if (grid == kGridTool) {
        hand->money_timer = 16;
        m->overlay->picture.request = 1;
    } else {
        hand->hand_anim_request = kHandClose;
        hand->source_grid = static_cast<uint8_t>(grid);
        hand->source_cell = static_cast<uint8_t>(cell);
        hand->source_page = static_cast<uint8_t>(page);
        if (letter != nullptr) {
            // The letter pointer is the cell itself, so the copy must be made before mail_clear
            // wipes it.
            std::memcpy(hand->held_letter, letter, kMailLetterBytes);
            mail_clear(letter);
            hand->held_condition = 0;
        } else if (item != nullptr) {
            hand->held_item = *item;
            hand->held_condition = condition;
            // A pocket cell is cleared in the player's record, with its condition. For other grids
            // only the caller's variable is zeroed, and the caller carries that back to the
            // source.
            if (grid == kGridPocketItems)
                player_pocket_set(player_current(), cell, 0, 0);
            else
                *item = 0;
        }
        hand->held_extra_a = 1;
        hand->held_extra_b = 0;
    }
    item_tag_close_to(m, 0, 0);
    sound_system_se_start(51);
}

// Checks whether the held thing may go to the label's cell. Nothing is delivered here: a refusal
// gives a sound, a warning or silence and leaves the hand as it was, and success only starts the
// opening of the hand.
void item_tag_put(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    const int32_t cell = item_tag_cell_index(t);
    const bool letter_grid = t->grid == kGridLetters || t->grid == kGridMailbox || t->grid == kGridStorageLetters;
    // A held letter fits letter grids only.
    if (hand->held_item == 0 && !letter_empty(hand->held_letter) && !letter_grid) {
        sound_system_se_start(4106);
        return;
    }
    if (letter_grid && hand->held_item != 0) {
        uint8_t* letter = item_tag_cell_letter(m, t->grid, cell, 0);
        if (letter_empty(letter)) return;
        const uint16_t held = hand->held_item;
        if (!item_attachable_to_letter(held, hand->held_condition)) {
            // Condition 2 or 1 decides before the code does: 0x2525 with condition 1 gives 14,
            // with condition 0 it gives 22.
            int32_t warning = 3;
            if (hand->held_condition == 2)
                warning = 4;
            else if (hand->held_condition == 1)
                warning = 14;
            else if (held >= 0x2523 && held <= 0x252F)
                warning = 22;
            else if (held == 0x2530)
                warning = 27;
            item_tag_warn(m, w, warning);
            item_tag_refresh_label(m);
            return;
        }
        const uint8_t status = letter[kMailStatus];
        const uint16_t present = letter_present(letter);
        // A letter whose status is not 1, 3 or 4 and that already has a present takes another only
        // while a pocket slot is free.
        if (status != 1 && status != 3 && status != 4 && present != 0 && menu_free_pocket() < 0) {
            item_tag_warn(m, w, 1);
            return;
        }
        // In this window 0x251E is never exchanged: it goes only into a letter without a present,
        // and a letter that has it accepts nothing else. Held 0x2100 on present 0x251E is refused;
        // held 0x251E on no present passes.
        if (w->kind == kSubmenuPocket && w->arg_a == 13 &&
            ((held != 0x251E && present == 0x251E) || (held == 0x251E && present != 0))) {
            sound_system_se_start(4106);
            return;
        }
    } else if (t->grid == kGridWallet) {
        // The wallet's limit is 99999: with 90000 in it a bag of 10000 is refused, with 89999 it
        // fits exactly.
        if (item_tag_money_value(hand->held_item) + menu_wallet() > 99999) {
            item_tag_warn(m, w, 2);
            return;
        }
        hand->hand_anim_request = kHandOpen;
        return;
    } else if (t->grid == kGridLinkReceived || t->grid == kGridLinkSingle) {
        // A received design can be put down only in the cell it was taken from.
        if (hand->source_grid != t->grid || hand->source_cell != cell) {
            sound_system_se_start(4106);
            return;
        }
    }
    item_tag_put_start(m, t);
}

// Starts the opening from a closed or an open idle hand; in any other state the call does nothing,
// so a repeated press cannot restart a running movement.
void item_tag_put_start(submenu_manager* m, item_tag* t) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    if (hand->hand_anim == kHandClosed) {
        hand->hand_anim_request = kHandOpen;
        item_tag_refresh_label(m);
        // On a return the target is the recorded source, wherever the label stands; otherwise it
        // is the label's grid.
        const int32_t target = hand->held_from_source ? hand->source_grid : t->grid;
        if (target == kGridTool) {
            switch (item_code_sub_class(hand->held_item)) {
            case 2:
                m->overlay->picture.request = 1;
                sound_system_se_start(94);
                break;
            case 4:
                m->overlay->picture.request = 2;
                sound_system_se_start(284);
                break;
            case 8:
            case 15:
                m->overlay->picture.request = 3;
                if (hand->held_item == 0x2807) activity_count(0x200000);
                break;
            default: break;
            }
        }
        if (target == kGridDesigns) design_window_clear_marks(m);
    } else if (hand->hand_anim == kHandOpenIdle) {
        // Animation and request are set together, so the hand goes straight to opening without the
        // label refresh and picture requests of the closed case.
        hand->hand_anim = hand->hand_anim_request = kHandOpen;
    }
}

// Decides whether the held thing can go back to its source, and else tries a free pocket slot.
// held_from_source carries the result to item_tag_put_start.
void item_tag_hand_return(submenu_manager* m, item_tag* t) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    const uint16_t held = hand->held_item;
    bool back = false;
    switch (hand->source_grid) {
    case kGridPocketItems: {
        const uint16_t slot = menu_pocket(hand->source_cell);
        // The slot may have been filled since the grab. Then the item goes back only if both
        // conditions are 0 and the two stacks join within the limit.
        back = slot == 0 ||
               (hand->held_condition == 0 && menu_pocket_condition(hand->source_cell) == 0 && returns_onto(held, slot));
        break;
    }
    case kGridStall:
    case kGridDesigns:
    case kGridStoredDesigns:
    case kGridOwnDesigns:
    case kGridLinkReceived:
    case kGridLinkOwn:
    case kGridLinkSingle:
    case kGridLinkOwnSingle: back = true; break;
    case kGridLetters:
    case kGridMailbox:
    case kGridStorageLetters: {
        const uint8_t* letter = item_tag_cell_letter(m, hand->source_grid, hand->source_cell, hand->source_page);
        // A held letter needs its cell still empty; a held item is a present and needs a letter
        // there, and must be attachable.
        back = (letter_empty(letter) && held == 0) ||
               (!letter_empty(letter) && held != 0 && item_attachable_to_letter(held, hand->held_condition));
        break;
    }
    case kGridWallet:
        back = item_code_goods(held, 1) && hand->held_condition == 0 &&
               item_tag_money_value(held) + menu_wallet() < 100000;
        break;
    case kGridTool: back = item_code_goods(held, 2) && hand->held_condition == 0; break;
    default: break;
    }
    hand->held_from_source = back ? 1 : 0;
    // Only an item has this fallback; a letter without its place stays in the hand. The source is
    // rewritten to the free slot so that item_tag_put_start aims at the pocket.
    if (!back && held != 0) {
        const int32_t slot = menu_free_pocket();
        if (slot >= 0) {
            hand->source_grid = kGridPocketItems;
            hand->source_cell = static_cast<uint8_t>(slot);
            hand->source_page = 0;
            hand->held_from_source = 1;
        }
    }
    if (hand->held_from_source) item_tag_put_start(m, t);
}

// Pays a bag out of the wallet into the hand. Returns 0 with nothing changed when the wallet is
// short; an exact amount is enough. Pass one of the money codes, since any other is worth 0 and
// would pass the test.
int32_t item_tag_take_money(submenu_manager* m, submenu_window_state* w, uint16_t money) {
    hand_window* hand = hand_record(m);
    const int32_t value = item_tag_money_value(money);
    if (hand == nullptr || menu_wallet() < value) return 0;
    menu_set_wallet(menu_wallet() - value);
    hand->held_item = money;
    hand->hand_anim_request = kHandClose;
    hand->held_condition = 0;
    hand->source_grid = kGridWallet;
    hand->source_page = 0;
    hand->money_timer = 42;
    item_tag_clear_marks(m, w);
    item_tag_close_to(m, 0, 0);
    // The wallet has already lost the full value; this step spreads it over the 42 of money_timer.
    // Integer division drops the rest: 1000 gives -23, and 42 such steps make 966.
    if (pocket_window* p = pocket_record(m)) p->wallet_step = value / -42;
    sound_system_se_start(4178);
    return 1;
}

void item_tag_use_hand_item(submenu_manager* m, submenu_window_state* w) {
    hand_window* hand = hand_record(m);
    PlayState* play = submenu_play(m);
    const uint8_t* flags = player_current();
    // The player's flag of entry 3 (the fanfare of the first tool): set once seen.
    const bool flag_clear = flags == nullptr || (flags[0x23DA] & 0x8) == 0;
    // With nothing handed over the window still finishes, and the player is given the fanfare or
    // the plain stand to do next.
    if (hand == nullptr || hand->held_item == 0) {
        if (flag_clear && w->arg_b == 0x223B)
            player_lib_defer_fanfare();
        else
            player_lib_defer_stand();
        item_tag_finish(m, w, 0);
        sound_system_se_start(49);
        return;
    }
    item_tag_clear_marks(m, w);
    uint16_t item = hand->held_item;
    // An item of condition 1 is shown under a substitute code: four codes have their own, the rest
    // share 0x251C.
    if (hand->held_condition == 1) {
        switch (item) {
        case 0x2239: item = 0x251F; break;
        case 0x223A: item = 0x2520; break;
        case 0x223B: item = 0x2521; break;
        case 0x223C: item = 0x2522; break;
        default: item = 0x251C; break;
        }
    }
    // Compares the code after the substitution, so 0x223B held with condition 1 has become 0x2521
    // and counts as a different item.
    const int32_t swap = flag_clear && w->arg_b == 0x223B && item != 0x223B ? 1 : 0;
    if (item_code_goods(item, 3)) {
        player_lib_defer_show_item_pair(swap, static_cast<int16_t>(item), static_cast<int16_t>(w->extra));
    } else if (item_code_goods(item, 13)) {
        // The five codes from 0x2D28 share number 40, the offset of the first; below them the
        // offset itself is used, so 0x2D05 gives 5.
        const int32_t number = item >= 0x2D28 && item <= 0x2D2C ? 40 : item - 0x2D00;
        player_lib_defer_show_item_front(play, swap, number);
    } else if (item >= 0x2244 && item <= 0x224B) {
        player_lib_defer_show_item_kind(swap, player_lib_balloon_index(m_player_tool_of_item(item)));
    } else {
        // This path returns early: the hand is not emptied and the window not finished here.
        item_tag_use_on_ground(m, w, item, swap);
        return;
    }
    hand->held_item = 0;
    item_tag_finish(m, w, 0);
    sound_system_se_start(49);
}

// Takes a design as a code made from its grid and cell. Other grids leave before the marks or the
// hand are touched.
void item_tag_grab_design_real(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    hand_window* hand = hand_record(m);
    if (hand == nullptr) return;
    const int32_t cell = item_tag_cell_index(t);
    uint16_t code;
    int32_t page = 0;
    switch (t->grid) {
    case kGridDesigns:
    case kGridOwnDesigns:
        code = static_cast<uint16_t>(kDesignCodeBase + cell);
        design_window_hold(m, cell);
        break;
    case kGridStoredDesigns:
        page = design_storage_top_drawer();
        // Stored designs are numbered after eight others, twelve to a drawer: drawer 2, cell 5
        // gives 8 + 24 + 5 = 37 above the base.
        code = static_cast<uint16_t>(kDesignCodeBase + 8 + page * 12 + cell);
        design_storage_hide_slot(page, cell);
        break;
    case kGridLinkReceived:
    case kGridLinkSingle:
        code = static_cast<uint16_t>(kReceivedDesignCode + cell);
        link_window_hold(m, cell);
        break;
    default: return;
    }
    item_tag_clear_marks(m, w);
    hand->hand_anim_request = kHandClose;
    hand->held_item = code;
    hand->held_condition = 0;
    hand->source_grid = static_cast<uint8_t>(t->grid);
    hand->source_cell = static_cast<uint8_t>(cell);
    // The drawer is kept zero-based, unlike a stored letter's folder, which is kept plus one.
    hand->source_page = static_cast<uint8_t>(page);
    hand->held_extra_a = 1;
    hand->held_extra_b = 0;
    item_tag_close_to(m, 0, 0);
    sound_system_se_start(51);
}
