// The item tags' marks (button X) and what follows a confirmed batch action: the timed deletion
// and unwrapping of the pocket's action step, throwing all marked letters away, moving the
// mailbox's letters into the pockets and the design swap with the design storage.
#include "game/m_tag_marks.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/menu_page_turn.h"

#include "game/common_block.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_event.h"
#include "game/m_hand_window.h"
#include "game/m_letter_storage.h"
#include "game/m_mailbox_window.h"
#include "game/m_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_tag_menu.h"
#include "game/m_tag_stall.h"
#include "game/mail_letter.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"

#include <algorithm>
#include <cstring>

namespace {

// A null pointer counts as empty, so the result of a cell lookup can be passed in directly.
bool letter_empty(const uint8_t* letter) { return letter == nullptr || letter[kMailStatus] == kMailStatusEmpty; }
// Being non-empty is not enough: a letter with status 1 is refused too.
bool letter_received(const uint8_t* letter) { return !letter_empty(letter) && letter[kMailStatus] != 1; }
// Reads the status byte without a null check, so callers test letter_received or letter_empty
// first and rely on short-circuit evaluation.
bool letter_read(const uint8_t* letter) { return letter[kMailStatus] == 2 || letter[kMailStatus] == 4; }
bool letter_has_present(const uint8_t* letter) {
    uint16_t present;
    // The 16-bit present code is copied out of the byte buffer because the letter pointer need not
    // be aligned for a uint16_t.
    std::memcpy(&present, letter + kMailPresent, 2);
    return present != 0;
}

int32_t frame_steps(float* fraction) { return submenu_frame_steps(fraction); }

// Any nonzero condition refuses the mark, whatever the item is. Set 1 and the other sets then add
// different refusals: furniture, for example, can be marked in set 1 but not in set 2.
bool pocket_item_markable(uint16_t item, uint32_t condition, int32_t set) {
    if (item == 0 || condition != 0) return false;
    if ((item >= 0x2523 && item <= 0x2530) || (item >= 0x2244 && item <= 0x224B)) return false;
    if (item_code_goods(item, 3) || item_code_goods(item, 13)) return false;
    if (set == 1) {
        if (item == 0x251E) return false;
        if (item_code_goods(item, 9) && event_player_flag_a()) return false;
    } else {
        if (item_code_furniture(item)) return false;
        if ((item >= 0x2204 && item <= 0x222B) || (item >= 0x2400 && item <= 0x24FE)) return false;
    }
    return true;
}

// Unlike pocket_item_markable this takes no condition, so an item whose condition is nonzero can
// still be marked in set 4.
bool sell_item_markable(uint16_t item) {
    if (item == 0 || (item >= 0x2523 && item <= 0x2530) || item_code_goods(item, 1)) return false;
    return !(item_code_goods(item, 15) && common_data.rt.sale_unlock == 0);
}

// The bits of a mark set and their number (null when the set does not exist here).
struct MarkBits {
    // Points into the owning window's live record, so writing through it changes the marks
    // themselves and not a copy.
    void* bits = nullptr;
    int32_t width = 0; // 16 or 32 bits per word
    // Number of valid cells. bit_of and set_bit do not check it; item_tag_mark_op_full rejects a
    // cell outside 0 to count - 1 before calling them.
    int32_t count = 0;
};

// Several sets share one word: 1, 2 and 4 all use item_marks, while 5, 6, 7 and the letter grid of
// set 8 all use letter_marks. They differ only in what markable accepts. Set 3 has no case here,
// so it yields null bits and every mark operation on it is refused.
MarkBits mark_bits(submenu_manager* m, int32_t set, int32_t grid) {
    pocket_window* p = pocket_record(m);
    item_tag_work* work = item_tag_record(m);
    switch (set) {
    case 1:
    case 2:
    case 4:
        if (p != nullptr) return {&p->item_marks, 16, kPockets};
        break;
    case 5:
    case 6:
    case 7:
        if (p != nullptr) return {&p->letter_marks, 16, 10};
        break;
    case 8:
        if (grid == kGridLetters && p != nullptr) return {&p->letter_marks, 16, 10};
        if (uint16_t* marks = item_tag_parts().mailbox_marks(m)) return {marks, 16, 10};
        break;
    case 9:
        if (work != nullptr) return {&work->storage_marks, 32, kLettersPerFolder};
        break;
    case 10:
        // 55 entries do not fit one 32-bit word, so this set spans two.
        if (uint32_t* marks = item_tag_parts().music_list_marks(m)) return {marks, 32, 55};
        break;
    case 11:
        if (design_storage_work* d = design_storage_record()) return {&d->marked_slots, 32, kStorageSlots};
        break;
    case 12:
        if (design_window* own = design_window_record(m)) return {&own->mark_bits, 16, 8};
        break;
    default: break;
    }
    return {};
}

// In the 16-bit form there is a single word, so the count must not exceed 16. In the 32-bit form
// the cell picks word and bit: cell 40 is word 40 >> 5 = 1, bit 40 & 31 = 8.
bool bit_of(const MarkBits& b, int32_t cell) {
    if (b.width == 16) return ((*static_cast<uint16_t*>(b.bits) >> cell) & 1) != 0;
    const uint32_t* w = static_cast<uint32_t*>(b.bits);
    return ((w[cell >> 5] >> (cell & 31)) & 1) != 0;
}

void set_bit(const MarkBits& b, int32_t cell, bool on) {
    if (b.width == 16) {
        auto* w = static_cast<uint16_t*>(b.bits);
        *w = static_cast<uint16_t>(on ? *w | (1u << cell) : *w & ~(1u << cell));
        return;
    }
    uint32_t* w = static_cast<uint32_t*>(b.bits) + (cell >> 5);
    *w = on ? *w | (1u << (cell & 31)) : *w & ~(1u << (cell & 31));
}

// The word count is rounded up so that a partly used last word is cleared too: 55 bits give (55 +
// 31) / 32 = 2 words, 8 bytes.
void clear_bits(const MarkBits& b) {
    if (b.width == 16)
        *static_cast<uint16_t*>(b.bits) = 0;
    else
        std::memset(b.bits, 0, sizeof(uint32_t) * static_cast<size_t>((b.count + 31) / 32));
}

// Whether the cell may carry a mark of the set.
bool markable(submenu_manager* m, int32_t set, int32_t grid, int32_t cell) {
    switch (set) {
    case 1:
    case 2: return pocket_item_markable(menu_pocket(cell), menu_pocket_condition(cell), set);
    case 4: return sell_item_markable(menu_pocket(cell));
    case 5:
    case 6: {
        const uint8_t* letter = item_tag_cell_letter(m, kGridLetters, cell, 0);
        return letter_received(letter) && letter_read(letter) && !letter_has_present(letter);
    }
    // Set 7 also accepts unread letters and letters with a present, which sets 5 and 6 refuse.
    // tag_act_throw_marked takes those marks off again before anything is thrown away.
    case 7: return letter_received(item_tag_cell_letter(m, kGridLetters, cell, 0));
    case 8:
        if (grid == kGridLetters) {
            const uint8_t* letter = item_tag_cell_letter(m, kGridLetters, cell, 0);
            return letter_received(letter) && letter_read(letter) && !letter_has_present(letter);
        }
        // In the mailbox grid a letter only has to be received, because these marks serve both
        // throwing away and moving to the pockets, and moving has no further condition.
        return letter_received(item_tag_cell_letter(m, kGridMailbox, cell, 0));
    case 9: return letter_received(item_tag_cell_letter(m, kGridStorageLetters, cell, 0));
    case 10: return tag_music_owned(cell);
    // Every design slot holds a design (a stored one may be blank): any may be swapped.
    case 11:
    case 12: return true;
    default: return false;
    }
}

} // namespace

// Mode 1 is a pending deletion, set by tag_act_throw_marked, and mode 2 a running move into the
// pockets, set by tag_act_copy_all. 0 means neither is going on, or that there is no mailbox
// record.
int32_t item_tag_mailbox_state(submenu_manager* m) {
    const mailbox_record* r = mailbox_window_record(m);
    return r != nullptr ? r->mark_mode : 0;
}

// Maps a window and grid to the set number that mark_bits and markable switch on; 0 means the grid
// takes no marks. The pocket's item grid with arg_a 0 gives 1 for place_kind 0, 2 for place_kind 1
// and 3 for other values, and 3 has no mark bits.
int32_t item_tag_mark_set(int32_t kind, int32_t arg_a, int32_t grid, int32_t place_kind) {
    switch (kind) {
    case kSubmenuPocket:
        if (arg_a == 1) return 6;
        if (arg_a == 5) return grid == kGridPocketItems ? 4 : 0;
        if (arg_a != 0) return 0;
        if (grid == kGridLetters) return 5;
        if (grid != kGridPocketItems) return 0;
        return place_kind == 0 ? 1 : place_kind == 1 ? 2 : 3;
    case kSubmenuMailbox: return 8;
    case kSubmenuLetterStorage: return grid == kGridLetters ? 7 : grid == kGridStorageLetters ? 9 : 0;
    case kSubmenuMusicList: return 10;
    // The design storage's two grids: the top drawer's stored designs and the player's designs.
    case kSubmenuDesignStorage: return grid == kGridStoredDesigns ? 11 : grid == kGridOwnDesigns ? 12 : 0;
    default: return 0;
    }
}

// Returns 1 when the operation was carried out and 0 when it was refused. On a refusal *result is
// left untouched, so callers must initialise it.
int32_t item_tag_mark_op_full(submenu_manager* m, int32_t grid, int32_t cell, int32_t operation, int32_t* result) {
    const submenu_window_state* w = item_tag_owner(m);
    if (w == nullptr) return 0;
    const int32_t set = item_tag_mark_set(w->kind, w->arg_a, grid, common_data.rt.place_kind);
    const MarkBits bits = mark_bits(m, set, grid);
    // The cell is checked for every operation, so even kMarkClearAll and kMarkAnyZeroByte need a
    // valid cell, although they do not use it.
    if (bits.bits == nullptr || cell < 0 || cell >= bits.count) return 0;
    int32_t answer = 0;
    switch (operation) {
    case kMarkTest: answer = bit_of(bits, cell) ? 1 : 0; break;
    case kMarkSet:
    case kMarkToggle: {
        // The fitness check covers toggling in both directions, so a toggle cannot take the mark
        // off a cell that has become unfit. kMarkClear has no such check and can.
        if (!markable(m, set, grid, cell)) return 0;
        const bool on = operation == kMarkSet || !bit_of(bits, cell);
        set_bit(bits, cell, on);
        answer = on ? 1 : 0;
        break;
    }
    case kMarkClear: set_bit(bits, cell, false); break;
    case kMarkClearAll: clear_bits(bits); break;
    // Tests whole bytes, not single marks. With 10 cells, n = (10 + 7) / 8 = 2: marks 0x0005 have
    // a zero upper byte and answer 1, marks 0x0103 have none and answer 0.
    case kMarkAnyZeroByte: {
        const auto* bytes = static_cast<const uint8_t*>(bits.bits);
        const int32_t n = (bits.count + 7) / 8;
        for (int32_t i = 0; i < n; ++i)
            if (bytes[i] == 0) answer = 1;
        break;
    }
    default: return 0;
    }
    if (result != nullptr) *result = answer;
    return 1;
}

void item_tag_mark_op_real(submenu_manager* m, int32_t grid, int32_t cell, int32_t operation) {
    item_tag_mark_op_full(m, grid, cell, operation, nullptr);
}

// Toggles the mark under the tag and picks the sound by comparing the state before and after. The
// test runs first because the toggle overwrites the old state.
void item_tag_mark_real(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const hand_window* hand = hand_record(m);
    // While the hand holds something the press is ignored without a sound.
    if (hand != nullptr && !hand_is_empty(hand)) return;
    const int32_t cell = item_tag_cell_index(t);
    int32_t before = 0, after = 0;
    item_tag_mark_op_full(m, t->grid, cell, kMarkTest, &before);
    // A cell the window does not offer (drawn dimmed) takes no mark.
    if (!item_tag_cell_allowed(m, t) || !item_tag_mark_op_full(m, t->grid, cell, kMarkToggle, &after)) {
        sound_system_se_start(4106);
        return;
    }
    // In the plain pocket window items and letters are never marked together: marking in one grid
    // drops the marks of the other, so a batch action has one kind to deal with.
    if (pocket_window* p = pocket_record(m); p != nullptr && w->kind == kSubmenuPocket && w->arg_a == 0) {
        if (t->grid == kGridPocketItems) p->letter_marks = 0;
        if (t->grid == kGridLetters) p->item_marks = 0;
    }
    if (after != before) sound_system_se_start(after ? 1118 : 1119);
}

// Only the mailbox's and the letter storage's own marks are dropped here; the pocket's item and
// letter marks stay as they are.
void item_tag_clear_window_marks(submenu_manager* m, submenu_window_state* w) {
    if (w == nullptr) return;
    if (w->kind == kSubmenuMailbox)
        if (uint16_t* marks = item_tag_parts().mailbox_marks(m)) *marks = 0;
    if (w->kind == kSubmenuLetterStorage)
        if (item_tag_work* work = item_tag_record(m)) work->storage_marks = 0;
}

namespace {

// Marked letters with a present or not read lose their marks.
void unmark_unfit(submenu_manager* m, int32_t grid, uint32_t* marks, int32_t count, int32_t page) {
    for (int32_t i = 0; i < count; ++i) {
        // Works on a 32-bit word for all grids. Owners with 16-bit marks pass a widened copy and
        // store it back afterwards.
        if (((*marks >> i) & 1) == 0) continue;
        const uint8_t* letter = item_tag_cell_letter(m, grid, i, page);
        // The empty test must come first, since the two tests after it read the letter without a
        // null check.
        if (letter_empty(letter) || letter_has_present(letter) || !letter_read(letter)) *marks &= ~(1u << i);
    }
}

} // namespace

void tag_act_ask_throw_all(submenu_manager* m, submenu_window_state* w, int32_t) {
    item_tag_work* work = item_tag_record(m);
    // top indexes the tags array, so a negative value has to be ruled out before the next tag is
    // opened from it.
    if (work == nullptr || work->top < 0) return;
    item_tag_open_next(m, w, &work->tags[work->top], 45);
    sound_system_se_start(51);
}

// Deletes nothing itself. It drops unfit marks, sets the flags that say which sides take part and
// starts a countdown of 24; item_tag_action_step_real clears the letters when that runs out.
void tag_act_throw_marked(submenu_manager* m, submenu_window_state* w, int32_t) {
    item_tag_work* work = item_tag_record(m);
    pocket_window* p = pocket_record(m);
    if (work == nullptr) return;
    // Remembers that the mailbox or storage side has letters to throw away, so the countdown also
    // starts when no pocket letter is marked.
    bool batch = false;
    if (w->kind == kSubmenuMailbox) {
        uint16_t* marks = item_tag_parts().mailbox_marks(m);
        if (mailbox_record* r = mailbox_window_record(m); r != nullptr && marks != nullptr) {
            uint32_t bits = *marks;
            unmark_unfit(m, kGridMailbox, &bits, 10, 0);
            *marks = static_cast<uint16_t>(bits);
            if (bits != 0) r->mark_mode = 1;
            batch = bits != 0;
        }
    } else if (w->kind == kSubmenuLetterStorage) {
        unmark_unfit(m, kGridStorageLetters, &work->storage_marks, kLettersPerFolder, 0);
        if (work->storage_marks != 0) work->storage_transfer = 1;
        batch = work->storage_marks != 0;
    }
    if (p != nullptr) {
        // The pocket's marks are handled in every window, so letters marked on both sides go in
        // the same run.
        uint32_t bits = p->letter_marks;
        unmark_unfit(m, kGridLetters, &bits, 10, 0);
        p->letter_marks = static_cast<uint16_t>(bits);
        p->letter_action = 0;
        if (bits != 0) {
            p->letter_action = 1;
            p->action_timer = 24;
            sound_system_se_start(1077);
        } else if (batch) {
            p->action_timer = 24;
            sound_system_se_start(1077);
        } else {
            sound_system_se_start(4106);
        }
    }
    item_tag_close_to(m, 0, 0);
}

// Counts the batch timer down and does the deletion or unwrapping once, on the call where it
// reaches 0. Later calls return at the timer check until an action sets it again. The return value
// is 0 on every path.
int32_t item_tag_action_step_real(submenu_manager* m, submenu_window_state* w) {
    item_tag_work* work = item_tag_record(m);
    pocket_window* p = pocket_record(m);
    if (work == nullptr || p == nullptr || p->action_timer <= 0) return 0;
    // Clamped at 0, so a long frame cannot skip the end: 1 left minus 2 steps gives 0, and the
    // action below still runs. The fraction carries partial frames over to the next call.
    p->action_timer = static_cast<int16_t>(std::max(0, p->action_timer - frame_steps(&work->action_fraction)));
    if (p->action_timer > 0) return 0;
    // The grid of the first tag decides between letters and pocket items, so that tag must still
    // describe the chosen cell when the timer ends.
    item_tag* label = &work->tags[0];
    const int32_t cell = item_tag_cell_index(label);
    if (label->grid == kGridLetters || label->grid == kGridMailbox || label->grid == kGridStorageLetters) {
        mailbox_record* mailbox = mailbox_window_record(m);
        // True when the mailbox or the storage has a batch waiting. Without it, a batch with no
        // pocket marks, where letter_action is 0, would also clear the single letter under the
        // label.
        const bool pending = (mailbox != nullptr && mailbox->mark_mode == 1) || work->storage_transfer == 1;
        if (p->letter_action == 1) {
            for (int32_t i = 0; i < 10; ++i)
                if (((p->letter_marks >> i) & 1) != 0) {
                    uint8_t* letter = item_tag_cell_letter(m, kGridLetters, i, 0);
                    if (!letter_empty(letter)) mail_clear(letter);
                }
            p->letter_marks = 0;
            p->letter_action = 0;
        } else if (p->letter_action == 0 && !pending) {
            // No batch is involved, so just the letter under the label goes.
            if (uint8_t* letter = item_tag_cell_letter(m, label->grid, cell, 0)) mail_clear(letter);
        }
        if (mailbox != nullptr && mailbox->mark_mode == 1) {
            if (uint16_t* marks = item_tag_parts().mailbox_marks(m)) {
                for (int32_t i = 0; i < 10; ++i)
                    if (((*marks >> i) & 1) != 0)
                        if (uint8_t* letter = item_tag_cell_letter(m, kGridMailbox, i, 0)) mail_clear(letter);
                *marks = 0;
            }
            mailbox->mark_mode = 0;
        }
        if (work->storage_transfer == 1) {
            for (int32_t i = 0; i < kLettersPerFolder; ++i)
                if (((work->storage_marks >> i) & 1) != 0)
                    if (uint8_t* letter = item_tag_cell_letter(m, kGridStorageLetters, i, 0)) mail_clear(letter);
            work->storage_marks = 0;
            work->storage_transfer = 0;
        }
    } else if (label->grid == kGridPocketItems && cell >= 0 && cell < kPockets) {
        // Read before the slot is overwritten, because its code is still needed afterwards to
        // choose what to reset.
        const uint16_t item = menu_pocket(cell);
        if ((menu_pocket_condition(cell) & 1) != 0) {
            // With condition bit 0 set the item itself stays in its slot; only its condition and
            // present state are reset.
            menu_pocket_set_condition(cell, 0);
            p->present_state[cell] = 0;
        } else {
            menu_pocket_write(cell, 0, 0);
            // Removing an item from this code range resets its own cell's present state only;
            // removing another item resets the whole array.
            if (item >= 0x2523 && item <= 0x2530)
                p->present_state[cell] = 0;
            else
                std::memset(p->present_state, 0, sizeof p->present_state);
        }
    }
    (void)w;
    item_tag_refresh_label(m);
    return 0;
}

// Only starts the move: mark_mode 2 makes item_tag_mailbox_move_step carry the marked letters over
// one at a time. At least one free pocket letter is needed, otherwise the mailbox marks are
// dropped and the refusal sound plays.
void tag_act_copy_all(submenu_manager* m, submenu_window_state*, int32_t) {
    mailbox_record* r = mailbox_window_record(m);
    pocket_window* p = pocket_record(m);
    if (p != nullptr) p->letter_marks = 0;
    bool free_letter = false;
    for (int32_t i = 0; i < 10 && !free_letter; ++i) free_letter = letter_empty(menu_letter(i));
    if (!free_letter || r == nullptr) {
        if (uint16_t* marks = item_tag_parts().mailbox_marks(m)) *marks = 0;
        sound_system_se_start(4106);
    } else {
        r->mark_mode = 2;
        sound_system_se_start(2);
    }
    item_tag_close_to(m, 0, 0);
}

namespace {

int32_t first_free_pocket_letter(void) {
    for (int32_t i = 0; i < 10; ++i)
        if (letter_empty(menu_letter(i))) return i;
    return -1;
}

// Mailbox letter `from` into pocket letter `free`; the label follows to the mailbox cell.
void move_mailbox_letter(submenu_manager* m, int32_t from, int32_t free) {
    // The caller must pass a free index from 0 to 9; -1 from first_free_pocket_letter has to be
    // handled before this.
    uint8_t* letter = item_tag_cell_letter(m, kGridMailbox, from, 0);
    if (!letter_empty(letter)) {
        std::memcpy(menu_letter(free), letter, kMailLetterBytes);
        mail_clear(letter);
    }
    // The mailbox is laid out two cells wide: letter 7 is column 7 % 2 = 1, row 7 / 2 = 3.
    item_tag_set_cursor(m, kGridMailbox, from % 2, from / 2);
    sound_system_se_start(1094);
    item_tag_refresh_label(m);
}

// Whether the third step of the move counter has come.
bool move_step_due(item_tag_work* work) {
    // Subtracting 3 rather than resetting keeps the remainder, so the pace does not depend on the
    // frame rate: 2.5 plus 1.0 is 3.5, which is due and leaves 0.5.
    work->move_fraction += menu_frame_factor();
    if (work->move_fraction < 3.0f) return false;
    work->move_fraction -= 3.0f;
    return true;
}

// The mailbox window's automatic move: its next letter into the first free pocket letter.
int32_t mailbox_auto_step(submenu_manager* m, item_tag_work* work, mailbox_record* r) {
    // A window may supply its own way to find the next letter; otherwise the default lookup is
    // used. An empty cell there means nothing is left, and the move ends.
    const int32_t from = r->last_letter_proc != nullptr ? r->last_letter_proc() : mailbox_last_letter();
    if (letter_empty(item_tag_cell_letter(m, kGridMailbox, from, 0))) {
        r->auto_move = 0;
        r->busy = 0;
        return 0;
    }
    const int32_t free = first_free_pocket_letter();
    if (free < 0) {
        // One warning, then the move stops (it would warn again at every step).
        item_tag_warn(m, submenu_window(m, kSubmenuMailbox), 0);
        r->auto_move = 0;
        r->busy = 0;
        return 0;
    }
    // Set before the wait, so the window counts as busy between two letters as well.
    r->busy = 1;
    if (move_step_due(work)) move_mailbox_letter(m, from, free);
    return 1;
}

} // namespace

// Returns 1 while a move is running and 0 when there is none or it has just ended. Marked letters
// take priority; the automatic move is stepped only when mark_mode is not 2.
int32_t item_tag_mailbox_move_step(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    mailbox_record* r = mailbox_window_record(m);
    if (work == nullptr || r == nullptr) return 0;
    if (r->mark_mode != 2) return r->auto_move ? mailbox_auto_step(m, work, r) : 0;
    uint16_t* marks = item_tag_parts().mailbox_marks(m);
    const int32_t free = first_free_pocket_letter();
    // The free cell is looked up anew on each call. When the pockets fill up, the remaining marks
    // are dropped and those letters stay in the mailbox.
    if (marks == nullptr || *marks == 0 || free < 0) {
        if (marks != nullptr) *marks = 0;
        r->mark_mode = 0;
        r->auto_move = r->busy = 0;
        return 0;
    }
    r->busy = 1;
    if (!move_step_due(work)) return 1;
    // Goes from the highest mark down: marks on 0 and 3 move letter 3 first, then 0. The search
    // relies on a mark within 0 to 9, which holds because cells from 10 up are refused when
    // marking.
    int32_t from = 9;
    while (from >= 0 && ((*marks >> from) & 1) == 0) --from;
    move_mailbox_letter(m, from, free);
    *marks = static_cast<uint16_t>(*marks & ~(1u << from));
    return 1;
}

void tag_act_confirm_overwrite(submenu_manager* m, submenu_window_state* w, int32_t) {
    // The menus are closed before the held thing is put down at the label's cell.
    item_tag_close_to(m, 0, 0);
    if (item_tag* label = tag_label(m)) item_tag_put(m, w, label);
}

// A swap needs equally many designs on both sides, so the side with more marks loses its highest
// ones. Own marks 0, 1 and 3 against one stored mark leave just own design 0.
void tag_act_swap_designs(submenu_manager* m, submenu_window_state*, int32_t) {
    item_tag_work* work = item_tag_record(m);
    design_storage_work* d = design_storage_record();
    design_window* own = design_window_record(m);
    if (work != nullptr && d != nullptr && own != nullptr && own->mark_bits != 0 && d->marked_slots != 0) {
        // Masked to the 8 own designs and the 12 slots of a drawer.
        uint32_t a = own->mark_bits & 0xFF, b = d->marked_slots & 0xFFF;
        auto highest_off = [](uint32_t* bits) {
            for (int32_t i = 31; i >= 0; --i)
                if ((*bits >> i) & 1) {
                    *bits &= ~(1u << i);
                    return;
                }
        };
        while (__builtin_popcount(a) > __builtin_popcount(b)) highest_off(&a);
        while (__builtin_popcount(b) > __builtin_popcount(a)) highest_off(&b);
        work->design_swap = item_tag_design_swap{};
        work->design_swap.marks[0] = a;
        work->design_swap.marks[1] = b;
        work->design_swap.state = 1;
        sound_system_se_start(2);
    } else {
        sound_system_se_start(4106);
    }
    // The windows' marks can go at once, because design_swap holds its own copies and
    // item_tag_design_swap_step works from those.
    if (own != nullptr) own->mark_bits = 0;
    design_storage_clear_marked();
    item_tag_close_to(m, 0, 0);
}

// State 1 picks the lowest marked design of each side, state 2 moves the two across each other.
// After landing it returns to state 1 for the next pair, until a side has no marks left.
int32_t item_tag_design_swap_step(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->design_swap.state == 0) return 0;
    item_tag_design_swap& s = work->design_swap;
    if (s.state == 1) {
        // This check must precede __builtin_ctz, whose result is undefined for 0.
        if (s.marks[0] == 0 || s.marks[1] == 0) {
            s.state = 0;
            return 0;
        }
        s.cell[0] = __builtin_ctz(s.marks[0]);
        s.cell[1] = __builtin_ctz(s.marks[1]);
        design_window_hold(m, s.cell[0]);
        design_storage_hide_slot(design_storage_top_drawer(), s.cell[1]);
        item_tag_cell_position_in(m, kGridOwnDesigns, s.cell[0], &s.from_x[0], &s.from_y[0]);
        item_tag_cell_position_in(m, kGridStoredDesigns, s.cell[1], &s.from_x[1], &s.from_y[1]);
        // Each design's target is the other's starting point, so the two cross on the way.
        s.to_x[0] = s.from_x[1], s.to_y[0] = s.from_y[1];
        s.to_x[1] = s.from_x[0], s.to_y[1] = s.from_y[0];
        s.progress = 0.0f;
        s.state = 2;
        return 1;
    }
    s.progress = item_tag_ease_progress(s.progress);
    for (int32_t k = 0; k < 2; ++k) {
        s.x[k] = s.from_x[k] + (s.to_x[k] - s.from_x[k]) * s.progress;
        s.y[k] = s.from_y[k] + (s.to_y[k] - s.from_y[k]) * s.progress;
    }
    if (s.progress < 0.99f) return 1;
    const int32_t page = design_storage_top_drawer();
    // Stored designs are numbered after the 8 own ones, 12 to a drawer: drawer 2, slot 3 is 8 + 24
    // + 3 = 35 past the base.
    design_storage_swap(m, static_cast<uint16_t>(kDesignCodeBase + s.cell[0]),
                        static_cast<uint16_t>(kDesignCodeBase + 8 + page * 12 + s.cell[1]));
    design_storage_clear_hidden();
    design_window_clear_held(m);
    s.marks[0] &= ~(1u << s.cell[0]);
    s.marks[1] &= ~(1u << s.cell[1]);
    sound_system_se_start(1094);
    s.state = 1;
    return 1;
}

// Gives the cells of side 0 (pockets) or side 1 (storage page) whose letters are in flight.
// Outside a running letter swap it is 0, even if an old mask remains.
uint32_t item_tag_hidden_letters(submenu_manager* m, int32_t side) {
    const item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->storage_transfer != 2 || side < 0 || side > 1) return 0;
    return work->letter_swap.hidden[side];
}

float item_tag_ease_progress(float progress) {
    // Covers about 29% of the remaining way per unit of frame factor, within fixed limits. At
    // factor 1, progress 0 would step 0.293 but is held to 0.175, while 0.9 steps 0.029. The lower
    // limit keeps it moving near the end.
    const float step = std::clamp((1.0f - progress) * 0.29289323f * menu_frame_factor(), 0.005f, 0.175f);
    progress = std::min(1.0f, progress + step);
    // Snaps the last hundredth to exactly 1, which item_tag_letter_swap_step waits for.
    if (1.0f - progress <= 0.00999999f) progress = 1.0f;
    return progress;
}

namespace {

int32_t count_bits(uint32_t bits) { return __builtin_popcount(bits); }

// The first n set bits lose their marks (lowest indices first).
uint32_t drop_lowest(uint32_t bits, int32_t n) {
    // Dropping 2 from marks on 1, 2 and 4 leaves only 4. An n above the number of marks gives 0.
    for (int32_t i = 0; i < 32 && n > 0; ++i)
        if ((bits >> i) & 1) {
            bits &= ~(1u << i);
            --n;
        }
    return bits;
}

uint8_t* swap_letter(submenu_manager* m, int32_t side, int32_t cell) {
    return item_tag_cell_letter(m, side == 0 ? kGridLetters : kGridStorageLetters, cell, 0);
}

int32_t first_empty(submenu_manager* m, int32_t side) {
    const int32_t n = side == 0 ? 10 : kLettersPerFolder;
    for (int32_t i = 0; i < n; ++i)
        if (letter_empty(swap_letter(m, side, i))) return i;
    return -1;
}

int32_t lowest(uint32_t bits) { return bits != 0 ? __builtin_ctz(bits) : -1; }

} // namespace

void tag_act_swap_letters(submenu_manager* m, submenu_window_state*, int32_t) {
    item_tag_work* work = item_tag_record(m);
    pocket_window* p = pocket_record(m);
    if (work == nullptr || p == nullptr) return;
    int32_t empty_pockets = 0, empty_page = 0;
    for (int32_t i = 0; i < 10; ++i) empty_pockets += letter_empty(swap_letter(m, 0, i)) ? 1 : 0;
    for (int32_t i = 0; i < kLettersPerFolder; ++i) empty_page += letter_empty(swap_letter(m, 1, i)) ? 1 : 0;
    uint32_t pocket_marks = p->letter_marks, page_marks = work->storage_marks;
    const int32_t pc = count_bits(pocket_marks), sc = count_bits(page_marks);
    // A letter can cross only if another comes back or a cell is empty over there. With 5 pocket
    // marks, 2 page marks and 1 empty page cell, the 5 - 2 - 1 = 2 lowest pocket marks are
    // dropped. At most one of these two conditions can hold, so the original counts serve both.
    if (pc > sc + empty_page) pocket_marks = drop_lowest(pocket_marks, pc - sc - empty_page);
    if (sc > pc + empty_pockets) page_marks = drop_lowest(page_marks, sc - pc - empty_pockets);
    p->letter_marks = static_cast<uint16_t>(pocket_marks);
    work->storage_marks = page_marks;
    if (pocket_marks == 0 && page_marks == 0) {
        sound_system_se_start(4106);
    } else {
        // The value 2 marks a swap, as opposed to 1, on which item_tag_action_step_real would
        // delete the marked letters.
        p->letter_action = 2;
        work->storage_transfer = 2;
        work->letter_swap = item_tag_letter_swap{};
        sound_system_se_start(2);
    }
    item_tag_close_to(m, 0, 0);
}

// State 0 picks up to one letter per side and their targets, state 1 moves them and stores them on
// arrival. Returns 1 while the swap runs and 0 once no marks are left.
int32_t item_tag_letter_swap_step(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    pocket_window* p = pocket_record(m);
    if (work == nullptr || p == nullptr || work->storage_transfer != 2) return 0;
    item_tag_letter_swap& s = work->letter_swap;
    uint32_t* marks[2] = {nullptr, &work->storage_marks};
    // The pocket's 16-bit marks are widened so both sides can be handled through uint32_t
    // pointers. The copy is changed only on landing and written back there, so the earlier returns
    // lose nothing.
    uint32_t pocket_bits = p->letter_marks;
    marks[0] = &pocket_bits;
    if (s.state == 0) {
        if (*marks[0] == 0 && *marks[1] == 0) {
            p->letter_action = 0;
            work->storage_transfer = 0;
            return 0;
        }
        // Each marked letter goes into the other side's first empty letter when that comes before
        // the other side's marked letter (or none is marked there); else the two trade places.
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t other = 1 - side;
            s.from[side] = lowest(*marks[side]);
            const int32_t empty = first_empty(m, other);
            const int32_t other_marked = lowest(*marks[other]);
            s.to_side[side] = other;
            // With the other side's first empty cell at 5 and its lowest mark at 3, the target is
            // 3; with the empty cell at 1 it is 1. A marked target is always vacated, since its
            // letter has this side's empty or marked cell to go to. With neither, the result is -1
            // and the letter stays.
            s.to[side] = empty >= 0 && (other_marked < 0 || empty < other_marked) ? empty : other_marked;
        }
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t grid = side == 0 ? kGridLetters : kGridStorageLetters;
            const int32_t other = side == 0 ? kGridStorageLetters : kGridLetters;
            // A side with nothing to move has -1 here; cell 0 stands in to keep the lookup valid,
            // and the null letter below means nothing flies.
            item_tag_cell_position_in(m, grid, std::max(0, s.from[side]), &s.from_x[side], &s.from_y[side]);
            item_tag_cell_position_in(m, other, std::max(0, s.to[side]), &s.to_x[side], &s.to_y[side]);
            work->flying[side].letter =
                s.from[side] >= 0 && s.to[side] >= 0 ? swap_letter(m, side, s.from[side]) : nullptr;
        }
        // The moving letters leave their cells and are not shown in their targets until they land.
        s.hidden[0] = s.hidden[1] = 0;
        for (int32_t side = 0; side < 2; ++side)
            if (s.from[side] >= 0 && s.to[side] >= 0) {
                s.hidden[side] |= 1u << s.from[side];
                s.hidden[s.to_side[side]] |= 1u << s.to[side];
            }
        s.progress = 0.0f;
        s.state = 1;
        return 1;
    }
    s.progress = item_tag_ease_progress(s.progress);
    for (int32_t side = 0; side < 2; ++side) {
        work->flying[side].x = s.from_x[side] + (s.to_x[side] - s.from_x[side]) * s.progress;
        work->flying[side].y = s.from_y[side] + (s.to_y[side] - s.from_y[side]) * s.progress;
    }
    if (s.progress < 1.0f) return 1;
    work->flying[0].letter = work->flying[1].letter = nullptr;
    // Both arrived: copy the moving letters to their targets; a source left behind becomes empty
    // unless the other letter took its place.
    uint8_t moving[2][kMailLetterBytes];
    bool has[2] = {false, false};
    for (int32_t side = 0; side < 2; ++side)
        if (s.from[side] >= 0 && s.to[side] >= 0) {
            // Both letters are buffered before either cell is written, because in a trade each
            // target is the other's source.
            std::memcpy(moving[side], swap_letter(m, side, s.from[side]), kMailLetterBytes);
            has[side] = true;
        }
    // Sources must be cleared before the targets are written; the other way round, a trade would
    // erase the letter that had just landed.
    for (int32_t side = 0; side < 2; ++side)
        if (has[side]) mail_clear(swap_letter(m, side, s.from[side]));
    for (int32_t side = 0; side < 2; ++side)
        if (has[side]) std::memcpy(swap_letter(m, s.to_side[side], s.to[side]), moving[side], kMailLetterBytes);
    // The mark goes even when the letter had no target, so every round uses up its marks and the
    // swap comes to an end.
    for (int32_t side = 0; side < 2; ++side)
        if (s.from[side] >= 0) *marks[side] &= ~(1u << s.from[side]);
    s.hidden[0] = s.hidden[1] = 0;
    p->letter_marks = static_cast<uint16_t>(pocket_bits);
    sound_system_se_start(1094);
    s.state = 0;
    return 1;
}
