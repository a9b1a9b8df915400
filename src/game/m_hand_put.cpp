// The hand's puts: what the carried thing does to the cell it is put into.
#include "game/m_hand_window.h"

#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_errand.h"
#include "game/m_item_tag.h"
#include "game/m_link_window.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_tag_stall.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Clears the carried item only. held_letter stays as it is, so put_letter clears that one itself.
// The requested animation starts at the end of the same hand_window_move step.
void hand_empties(hand_window* h) {
    h->held_item = 0;
    h->held_condition = 0;
    h->hand_anim_request = kHandOpenIdle;
    h->hand_side = kHandPut;
}

// A letter present changed: status 0 becomes 3 and 2 becomes 4 (and what the hand takes from it
// is wrapped).
bool mark_present_changed(uint8_t* letter) {
    // hand_swap passes null for a grid that holds no letters. A letter already marked as changed
    // also gives false, so taking a thing from it a second time does not set held_condition again.
    if (letter == nullptr) return false;
    if (letter[kMailStatus] == kMailStatusDelivered)
        letter[kMailStatus] = kMailStatusPresentChanged;
    else if (letter[kMailStatus] == kMailStatusRead)
        letter[kMailStatus] = kMailStatusReadPresentChanged;
    else
        return false;
    return true;
}

// T back to the pockets after the player took the carried thing: to the source slot when free,
// or, when the thing came out of a letter, into that letter's present when it has none; else the
// first free slot; false when the pockets are full.
bool back_to_pockets(submenu_manager* m, hand_window* h, uint16_t item, uint32_t condition) {
    // The source fields still describe where the carried thing was taken from, not the cell it is
    // being put into.
    const int32_t source = h->source_grid;
    if (source == kGridLetters || source == kGridMailbox || source == kGridStorageLetters) {
        uint8_t* letter = item_tag_cell_letter(m, source, h->source_cell, h->source_page);
        uint16_t present = 0;
        // An empty letter cell cannot take a present, so the item goes on to the pockets instead.
        if (letter != nullptr && letter[kMailStatus] != kMailStatusEmpty) {
            std::memcpy(&present, letter + kMailPresent, 2);
            if (present == 0) {
                std::memcpy(letter + kMailPresent, &item, 2);
                return true;
            }
        }
    }
    // The source slot is used again only if it is still empty; -1 sends the search to the first
    // free pocket.
    int32_t slot = source == kGridPocketItems && menu_pocket(h->source_cell) == 0 ? h->source_cell : -1;
    if (slot < 0) slot = menu_free_pocket();
    // Nothing has been written at this point, so the caller can keep the item in the hand.
    if (slot < 0) return false;
    menu_pocket_write(slot, item, condition);
    return true;
}

// Where a put lands. Grid -1 means there is no label to aim at, and the item switch in hand_put
// then falls through to its default and moves nothing.
struct Target {
    int32_t grid, cell, page;
};

// A thing marked held_from_source goes back to the cell and page it came from, wherever the label
// points now. Otherwise the first label's cell is the target, on page 0.
Target put_target(submenu_manager* m, const hand_window* h) {
    if (h->held_from_source) return {h->source_grid, h->source_cell, h->source_page};
    const item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->top < 0) return {-1, 0, 0};
    return {work->tags[0].grid, item_tag_cell_index(&work->tags[0]), 0};
}

// Exchanges the carried item with a pocket slot, merging stacks first when it can. The merged
// stack becomes the carried item and the remainder the slot's item, so the ordinary swap then lays
// the full stack in the slot and the remainder in the hand.
void put_pocket(submenu_manager* m, hand_window* h, int32_t slot) {
    if (slot < 0 || slot >= kPockets) return;
    errand_hand_over(static_cast<int16_t>(h->held_item), slot);
    // The conditions change places before the items do, because hand_swap clears held_condition
    // when the hand ends empty and the carried thing's condition would be lost.
    const uint32_t slot_condition = menu_pocket_condition(slot);
    menu_pocket_set_condition(slot, h->held_condition);
    h->held_condition = slot_condition;
    uint16_t slot_item = menu_pocket(slot);
    // Only a slot whose condition is 0 merges; an item with any other condition is swapped whole.
    if (slot_condition == 0 && slot_item != 0) {
        uint16_t result = 0, rest = 0;
        if (hand_stack_merge(h->held_item, slot_item, &result, &rest)) {
            h->held_item = result;
            slot_item = rest;
        }
    }
    uint16_t target = slot_item;
    hand_swap(m, h, kGridPocketItems, slot, &target);
    // The condition read here is the carried one stored above, so item and condition arrive in the
    // slot together.
    menu_pocket_write(slot, target, menu_pocket_condition(slot));
}

// Works on a copy of the present and writes back only those two bytes. hand_swap changes the
// letter's status in place, and copying the whole letter back would undo that.
void put_letter_present(submenu_manager* m, hand_window* h, const Target& t) {
    uint8_t* letter = item_tag_cell_letter(m, t.grid, t.cell, t.page);
    if (letter == nullptr) return;
    uint16_t present = 0;
    std::memcpy(&present, letter + kMailPresent, 2);
    hand_swap(m, h, t.grid, t.cell, &present);
    std::memcpy(letter + kMailPresent, &present, 2);
}

// Puts while only a letter is carried.
void put_letter(submenu_manager* m, hand_window* h, const Target& t) {
    uint8_t* letter = item_tag_cell_letter(m, t.grid, t.cell, t.page);
    if (letter == nullptr) return;
    // An empty cell takes the letter and the hand opens; an occupied one exchanges letters and the
    // hand closes on the other.
    if (letter[kMailStatus] == kMailStatusEmpty) {
        std::memcpy(letter, h->held_letter, kMailLetterBytes);
        mail_clear(h->held_letter);
        h->hand_side = kHandPut;
        h->hand_anim_request = kHandOpenIdle;
        sound_system_se_start(96);
    } else {
        item_tag_parts().item_tag_mark_op(m, t.grid, t.cell, 2);
        // The cell's letter is saved before it is overwritten, as both sides are full buffers of
        // kMailLetterBytes.
        uint8_t other[kMailLetterBytes];
        std::memcpy(other, letter, kMailLetterBytes);
        std::memcpy(letter, h->held_letter, kMailLetterBytes);
        std::memcpy(h->held_letter, other, kMailLetterBytes);
        h->hand_anim_request = kHandClose;
        sound_system_se_start(1052);
    }
    // Letters do not pass through hand_swap, which refreshes the label for items, so it is done
    // here.
    item_tag_refresh_label(m);
}

// A stall slot: the item swaps like any cell's, and the held state and price change places with
// the slot's.
void put_stall(submenu_manager* m, hand_window* h, int32_t cell) {
    const submenu_window_state* stall = submenu_window(m, kSubmenuStall);
    if (stall == nullptr) return;
    // This is a copy of the slot; the exchange takes effect only with the tag_stall_put at the
    // end.
    tag_stall_slot slot = tag_stall_get(stall->arg_b, cell);
    uint16_t target = slot.item;
    hand_swap(m, h, kGridStall, cell, &target);
    slot.item = target;
    // The slot's state and price are read out before the held ones replace them. hand_put leaves
    // held_extra_a and held_extra_b alone for this grid, so the values taken here stay with the
    // item now in the hand.
    const auto state = static_cast<int16_t>(slot.state);
    const int32_t price = slot.price;
    slot.state = static_cast<uint16_t>(h->held_extra_a);
    slot.price = h->held_extra_b;
    h->held_extra_a = state;
    h->held_extra_b = price;
    tag_stall_put(stall->arg_b, cell, slot);
}

// The link window's cells: a received design goes back into its own cell, or is copied onto one
// of the player's slots; either way the hand ends empty and the received design shows again.
void put_link(submenu_manager* m, hand_window* h, const Target& t) {
    const bool received = t.grid == kGridLinkReceived || t.grid == kGridLinkSingle;
    // The cell holds no item code of its own, so one is made from its kind and index for hand_swap
    // to work on.
    uint16_t target = static_cast<uint16_t>((received ? kReceivedDesignCode : kOwnDesignCode) + t.cell);
    hand_swap(m, h, t.grid, t.cell, &target);
    // As long as the hand carries one of the eight received codes, the received design stays
    // marked as held.
    if (h->held_item < kReceivedDesignCode || h->held_item > kReceivedDesignCode + 7) link_window_clear_held(m);
}

// A design cell: the cell whose design is in the hand counts as empty and takes it back (its held
// bit cleared); any other exchanges its design with the carried one through the storage's swap.
void put_design(submenu_manager* m, hand_window* h, const Target& t) {
    // Builds the code that stands for the cell's position: the first eight codes belong to the
    // player's own designs and the drawers follow, so cell 3 of page 0 is kDesignCodeBase + 11.
    // The result in target is not written back, since the code names a place and not its contents.
    int32_t page = 0;
    bool held;
    uint16_t target;
    if (t.grid == kGridStoredDesigns) {
        page = h->held_from_source ? t.page : design_storage_top_drawer();
        held = design_storage_slot_hidden(page, t.cell);
        target = static_cast<uint16_t>(kDesignCodeBase + 8 + page * kStorageSlots + t.cell);
    } else {
        held = design_window_is_held(m, t.cell);
        target = static_cast<uint16_t>(kDesignCodeBase + t.cell);
    }
    // A zero target sends hand_swap down its empty-cell path, which empties the hand without
    // exchanging designs.
    if (held) target = 0;
    hand_swap(m, h, t.grid, t.cell, &target);
    // The held bit is cleared only once the hand has really let go; clearing it earlier would show
    // the design in the cell and in the hand.
    if (held && h->held_item == 0) {
        if (t.grid == kGridStoredDesigns)
            design_storage_clear_hidden();
        else
            design_window_clear_held(m);
    }
}

// True for the kStoragePositions codes from kDesignCodeBase on, the only ones design_storage_take
// is called with.
bool storage_design_code(uint16_t code) {
    return code >= kDesignCodeBase && code < kDesignCodeBase + kStoragePositions;
}

} // namespace

// Joins two stacks of the same kind, filling the slot first and leaving the remainder for the
// hand, 0 if none. Returns false and leaves both results unwritten when the kinds differ or either
// stack is full; put_pocket then does a plain swap.
bool hand_stack_merge(uint16_t carried, uint16_t slot, uint16_t* slot_result, uint16_t* hand_result) {
    if (carried >= 0x2000 && carried <= 0x20FF && slot >= 0x2000 && slot <= 0x20FF) {
        // The low six bits are the kind and each row of 64 codes is one more piece, up to four.
        // Carrying 0x2045 (two) onto 0x2085 (three) makes five: the slot gets 0x20C5 and the hand
        // keeps 0x2005.
        const int32_t kind = carried & 63, row_h = (carried - 0x2000) / 64, row_s = (slot - 0x2000) / 64;
        if (row_h == 3 || row_s == 3 || (slot & 63) != kind) return false;
        const int32_t total = row_h + 1 + row_s + 1;
        const int32_t full = total > 4 ? 4 : total;
        *slot_result = static_cast<uint16_t>(0x2000 + (full - 1) * 64 + kind);
        *hand_result = total > 4 ? static_cast<uint16_t>(0x2000 + (total - 5) * 64 + kind) : 0;
        return true;
    }
    if (item_code_class(carried) == 2 && item_code_sub_class(carried) == 12 && item_code_class(slot) == 2 &&
        item_code_sub_class(slot) == 12) {
        // Here the low three bits hold the count less one and 4 means a full five. Three carried
        // onto four make seven: the slot gets group + 4 and the hand group + 1, which is two.
        const uint16_t group = carried & ~7;
        if ((slot & ~7) != group || (carried & 7) == 4 || (slot & 7) == 4) return false;
        const int32_t total = (carried & 7) + 1 + (slot & 7) + 1;
        *slot_result = static_cast<uint16_t>(group + (total > 5 ? 4 : total - 1));
        *hand_result = total > 5 ? static_cast<uint16_t>(group + total - 6) : 0;
        return true;
    }
    // Five codes in a row stand for one to five pieces. 0x2D29 onto 0x2D2A is two and three, so
    // the slot becomes 0x2D2C and the hand is empty.
    if (carried >= 0x2D28 && carried <= 0x2D2C && slot >= 0x2D28 && slot <= 0x2D2C) {
        if (carried == 0x2D2C || slot == 0x2D2C) return false;
        const int32_t total = carried - 0x2D28 + 1 + slot - 0x2D28 + 1;
        *slot_result = static_cast<uint16_t>(total > 5 ? 0x2D2C : 0x2D28 + total - 1);
        *hand_result = total > 5 ? static_cast<uint16_t>(0x2D28 + total - 6) : 0;
        return true;
    }
    return false;
}

// The common exchange behind the item puts. target comes in as the cell's content and goes out as
// what the cell should hold; the caller stores it. The function itself updates the hand, the
// letter's status, the sound and the label.
void hand_swap(submenu_manager* m, hand_window* h, int32_t grid, int32_t cell, uint16_t* target) {
    item_tag_parts().item_tag_mark_op(m, grid, cell, 2);
    const uint16_t held = h->held_item, taken = *target;
    const bool link_grid = grid == kGridLinkOwn || grid == kGridLinkOwnSingle;
    const bool letter_grid = grid == kGridLetters || grid == kGridMailbox || grid == kGridStorageLetters;
    uint8_t* letter =
        letter_grid ? item_tag_cell_letter(m, grid, cell, h->held_from_source ? h->source_page : 0) : nullptr;
    if (taken != 0 && !link_grid) {
        // On these grids a code names a position, so the cell keeps its code and only the hand's
        // side changes.
        const bool keeps = grid == kGridStoredDesigns || grid == kGridOwnDesigns || grid == kGridLinkReceived ||
                           grid == kGridLinkSingle ||
                           (grid == kGridDesigns && (held == 0 || (held >= 0xFE31 && held <= 0xFEA0)));
        if (!keeps) *target = held;
        if (item_code_design_cloth(taken) || item_code_design_umbrella(taken) ||
            (*target >= 0xFE99 && *target <= 0xFEA0)) {
            hand_empties(h);
        } else {
            bool closes = true;
            switch (grid) {
            case kGridDesigns:
            case kGridStoredDesigns:
            case kGridOwnDesigns:
                // The hand keeps its code, whose position now holds the cell's design.
                if (storage_design_code(held) && storage_design_code(taken))
                    design_storage_take(m, held, taken);
                else
                    h->held_item = taken;
                break;
            case kGridTool:
            case kGridBelowPockets:
                // A tool or cloth taken off the player goes to the pockets if there is room, and
                // the hand ends open and empty. With full pockets it stays in the hand, which
                // closes on it.
                if (back_to_pockets(m, h, taken, h->held_condition)) {
                    hand_empties(h);
                    closes = false;
                } else {
                    h->held_item = taken;
                }
                if (grid == kGridBelowPockets) sound_system_se_start(h->held_item != 0 ? 1052 : 96);
                break;
            default: h->held_item = taken; break;
            }
            if (closes) {
                h->hand_anim_request = kHandClose;
                sound_system_se_start(1052);
                // A thing taken from a letter in its first state counts as wrapped;
                // hand_window_draw reads bit 0 of held_condition as the present flag.
                if (mark_present_changed(letter)) h->held_condition = 1;
            }
        }
    } else {
        if (link_grid)
            item_tag_parts().link_window_take_design(m, grid, cell, held);
        else
            *target = held;
        mark_present_changed(letter);
        hand_empties(h);
        if (grid != kGridTool) {
            const submenu_window_state* w = submenu_window(m, m->current_kind);
            // This is the pocket mode in which hand_window_ct starts with an item already in the
            // hand; putting it down uses it instead of playing the put sound.
            if (w != nullptr && w->kind == kSubmenuPocket && w->arg_a == 13)
                item_tag_use_hand_item(m, submenu_window(m, kSubmenuPocket));
            else
                sound_system_se_start(96);
        }
    }
    item_tag_refresh_label(m);
}

// Carries out a put for whatever the hand holds. An item goes before a letter, so a letter is put
// only when no item is carried.
void hand_put(submenu_manager* m, hand_window* h) {
    const Target t = put_target(m, h);
    if (h->held_item != 0) {
        // Only things in condition 0 enter the catalog; a wrapped present does not.
        if (h->held_condition == 0) player_catalog_mark(h->held_item);
        switch (t.grid) {
        case kGridPocketItems: put_pocket(m, h, t.cell); break;
        // Only the carried letters take a present; the mailbox and the stored letters take
        // letters alone.
        case kGridLetters: put_letter_present(m, h, t); break;
        case kGridWallet: hand_put_wallet(m, h); break;
        case kGridTool: hand_put_player(m, h); break;
        case kGridBelowPockets: hand_put_worn_cloth(m, h); break;
        case kGridStall: put_stall(m, h, t.cell); break;
        case kGridDesigns:
        case kGridStoredDesigns:
        case kGridOwnDesigns: put_design(m, h, t); break;
        case kGridLinkReceived:
        case kGridLinkSingle:
        case kGridLinkOwn:
        case kGridLinkOwnSingle: put_link(m, h, t); break;
        default: break;
        }
        // State and price belong to stall slots, so a put anywhere else resets them to 1 and 0.
        if (t.grid != kGridStall) {
            h->held_extra_a = 1;
            h->held_extra_b = 0;
        }
    } else if (h->held_letter[kMailStatus] != kMailStatusEmpty) {
        put_letter(m, h, t);
    }
    // Cleared even when nothing moved, so that the next put aims at the label.
    h->held_from_source = 0;
}

// The whole value enters the wallet at once. wallet_step is a whole-number share of it over 42
// steps: 1000 gives 23, and anything below 42 gives 0.
void hand_put_wallet(submenu_manager* m, hand_window* h) {
    const int32_t value = item_tag_money_value(h->held_item);
    menu_set_wallet(menu_wallet() + value);
    hand_empties(h);
    h->money_timer = 42;
    sound_system_se_start(4178);
    if (pocket_window* p = pocket_record(m)) p->wallet_step = value / 42;
}

void hand_put_player(submenu_manager* m, hand_window* h) {
    const uint16_t held = h->held_item;
    pocket_window* p = pocket_record(m);
    if (!item_code_cloth(held) && held != 0xFE20) {
        // Items of sub-classes 8 and 15 are used up: the hand empties and nothing comes back in
        // exchange. Anything else that is not clothing changes places with the tool.
        if (item_code_class(held) == 2 && item_code_sub_class(held) == 8) {
            if (p != nullptr) p->shown_item = static_cast<uint8_t>(held & 0xFF);
            hand_empties(h);
        } else if (item_code_class(held) == 2 && item_code_sub_class(held) == 15) {
            if (p != nullptr) p->shown_item = 8;
            hand_empties(h);
        } else {
            uint16_t tool = menu_tool();
            hand_swap(m, h, kGridTool, 0, &tool);
            menu_set_tool(tool);
        }
        return;
    }
    // Clothes change while the picture reaches frame 36.
    if (p == nullptr || !keyframe_frame_passed(&p->body[0].frame, 36.0f)) return;
    // Own designs get patterns from 0x100 up by source cell, so cell 3 gives 0x103; ordinary cloth
    // counts from 0x2400, so 0x2405 gives 5.
    const uint16_t pattern = held == 0xFE20 ? static_cast<uint16_t>(0x100 + h->source_cell) : held - 0x2400;
    uint16_t worn = menu_cloth_item();
    hand_swap(m, h, kGridTool, 0, &worn);
    menu_set_cloth(worn, pattern);
    player_lib_change_cloth(submenu_play(m), pattern);
}

// Exchanges the carried thing with the worn cloth. The old cloth is marked in the catalog first,
// because after hand_swap worn holds the new one.
void hand_put_worn_cloth(submenu_manager* m, hand_window* h) {
    uint16_t worn = menu_cloth_item();
    player_catalog_mark(worn);
    hand_swap(m, h, kGridBelowPockets, 0, &worn);
    menu_set_cloth(worn, item_code_cloth(worn) ? static_cast<uint16_t>(worn - 0x2400) : 0);
    player_cloth_flip(submenu_play(m));
}

void hand_design_to_player(submenu_manager* m, hand_window* h) {
    const uint16_t held = h->held_item;
    bool done = false;
    if (held == 0xFE20 || item_code_cloth(held)) {
        const uint16_t before = menu_cloth_item();
        hand_put_player(m, h);
        // Either change counts. Putting on the same cloth as the one worn leaves menu_cloth_item
        // equal, but the hand has emptied.
        done = menu_cloth_item() != before || h->held_item != held;
    } else if (item_code_design_umbrella(held) && h->money_timer == 0) {
        uint16_t tool = menu_tool();
        hand_swap(m, h, kGridTool, 0, &tool);
        menu_set_tool(tool);
        done = true;
    }
    // Until a put succeeds the animation stays as it is, and run_anim_procedure calls this again
    // on the next step.
    if (done) {
        h->hand_side = kHandPut;
        h->hand_anim_request = kHandOpenIdle;
    }
}
