/*
 * Carries out choices from the item tag menus on the pocket slot, letter or design under the label
 * tag. Handlers find that cell through tag 0 of the shared tag record, and those with conditions
 * test them first and leave with a numbered warning when one fails. Depending on the choice they
 * then open a further question, set up a timed pocket or hand animation, open the letter view, or
 * fill the handover list and end the window. Item codes and conditions must be read before a slot
 * is overwritten, because handovers and deferred player requests still need the old values.
 */
#include "game/m_tag_menu.h"

#include "game/common_block.h"
#include "game/m_design_window.h"
#include "game/m_goods.h"
#include "game/m_hand_window.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_tag_ground.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"
#include "game/m_room_rating.h"
#include "game/player_records.h"
#include "game/svc_furniture.h"
#include "game/svc_messages.h"

#include <cstring>

// Tag 0 is the label: it names the cell being acted on, however many menus are stacked above it.
item_tag* tag_label(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    return work != nullptr ? &work->tags[0] : nullptr;
}

// The top index is checked against the four tags before use, so a value outside 0 to 3 gives null
// instead of a stray pointer.
item_tag* tag_top(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    return work != nullptr && work->top >= 0 && work->top < 4 ? &work->tags[work->top] : nullptr;
}

// Without a tag record this returns 0, which is also a real cell, so a result of 0 does not prove
// that a label exists.
int32_t tag_label_cell(submenu_manager* m) {
    const item_tag* t = tag_label(m);
    return t != nullptr ? item_tag_cell_index(t) : 0;
}

void tag_close_all(submenu_manager* m) { item_tag_close_to(m, 0, 0); }

namespace {

// The new menu is opened from the tag on top, not from the label. With no valid top tag nothing
// opens, yet the sound still plays.
void open_question(submenu_manager* m, submenu_window_state* w, int32_t menu) {
    if (item_tag* t = tag_top(m)) item_tag_open_next(m, w, t, menu);
    sound_system_se_start(51);
}

// Hands one item over to the menu's opener and ends the window.
void hand_over(submenu_manager* m, submenu_window_state* w, uint16_t item, int32_t slot) {
    // The list and its count are filled before the window ends. The slot is narrowed to one byte,
    // and the pocket itself is not changed here, so a caller that wants the slot emptied does that
    // itself.
    m->handover_list[0] = {item, static_cast<uint8_t>(slot), 0};
    m->handover_count = 1;
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}

// True for place kind 1 except in scenes 42 to 45 and 47; scene 46 still passes. The result picks
// between question menus 58 and 59 for using a design.
bool own_house_room() {
    const int32_t scene = static_cast<int32_t>(common_data.save.header.scene);
    return common_data.rt.place_kind == 1 && scene != 47 && !(scene >= 42 && scene <= 45);
}

} // namespace

void tag_act_grab(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (item_tag* t = tag_label(m)) item_tag_grab(m, w, t, 1);
}

void tag_act_remove_umbrella(submenu_manager* m, submenu_window_state* w, int32_t entry) { tag_act_grab(m, w, entry); }

// Splits a stacked item code in two: one piece goes to the hand and the code for the remainder
// goes back to the same slot. Codes outside the three families below leave piece at 0 and nothing
// happens.
void tag_act_grab_one(submenu_manager* m, submenu_window_state* w, int32_t) {
    hand_window* hand = hand_record(m);
    const int32_t slot = tag_label_cell(m);
    const uint16_t code = menu_pocket(slot);
    uint16_t piece = 0, rest = 0;
    // The lowest code, 0x2D28, is a single piece and is left out, as there is nothing to split.
    // 0x2D2A puts 0x2D28 in the hand and leaves 0x2D29.
    if (code > 0x2D28 && code <= 0x2D2C) {
        piece = 0x2D28;
        rest = static_cast<uint16_t>(code - 1);
    } else if (item_code_goods(code, 12) && (code & 7) != 0) {
        // The low three bits count up within a family of eight codes and bits 3 to 6 select the
        // family. 0x2C0B gives the piece 0x2C08 and leaves 0x2C0A.
        piece = static_cast<uint16_t>((code & 0x78) + 0x2C00);
        rest = static_cast<uint16_t>(code - 1);
    } else if (code >= 0x2040 && code <= 0x20FF) {
        // Here the low six bits are the kind and each step of 64 is one more piece. 0x2085 gives
        // the piece 0x2005 and leaves 0x2045.
        piece = static_cast<uint16_t>((code & 0x3F) + 0x2000);
        rest = static_cast<uint16_t>(code - 64);
    }
    // Tested before the pocket is written, so a missing hand record cannot cost the player a
    // piece.
    if (hand == nullptr || piece == 0) return;
    // Both parts of the split keep the condition of the original stack.
    const uint32_t condition = menu_pocket_condition(slot);
    menu_pocket_write(slot, rest, condition);
    hand->held_item = piece;
    hand->held_condition = condition;
    // The hand remembers the grid, cell and page that the piece came from.
    hand->source_grid = kGridPocketItems;
    hand->source_cell = static_cast<uint8_t>(slot);
    hand->source_page = 0;
    hand->hand_anim_request = kHandClose;
    item_tag_clear_marks(m, w);
    tag_close_all(m);
    // The label is refreshed after the write because its cell now holds a different code.
    item_tag_refresh_label(m);
    sound_system_se_start(51);
}

// In pocket mode 4 quitting ends the whole window. In other cases it closes the menus back to tag
// 0 and plays the sound.
void tag_act_quit(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (w->kind == kSubmenuPocket && w->arg_a == 4) {
        item_tag_finish(m, w, 1);
        return;
    }
    item_tag_close_to(m, 0, 1);
    sound_system_se_start(4099);
}

void tag_act_nothing(submenu_manager*, submenu_window_state*, int32_t) {}

void tag_act_take_money(submenu_manager* m, submenu_window_state* w, int32_t entry) {
    item_tag_take_money(m, w, tag_money_item(entry));
}

// The question depends on the menu it is asked from, so that menu is read before the next one
// opens: 70 and 72 lead to 71, 42 leads to 43, and other menus or a missing tag lead to 25.
void tag_act_ask_throw(submenu_manager* m, submenu_window_state* w, int32_t) {
    const item_tag* t = tag_top(m);
    const int32_t from = t != nullptr ? t->menu : 0;
    open_question(m, w, from == 70 || from == 72 ? 71 : from == 42 ? 43 : 25);
}

// The deletion runs in the action step, which waits until no menu is open.
void tag_act_confirm_throw(submenu_manager* m, submenu_window_state*, int32_t) {
    if (pocket_window* p = pocket_record(m)) p->action_timer = 24;
    tag_close_all(m);
    sound_system_se_start(1077);
}

// Unlike tag_act_confirm_throw, this marks the single label slot with state 1 and uses a timer of
// 12 instead of 24. The slot is range checked because it indexes present_state.
void tag_act_confirm_throw_item(submenu_manager* m, submenu_window_state*, int32_t) {
    if (pocket_window* p = pocket_record(m)) {
        p->action_timer = 12;
        const int32_t slot = tag_label_cell(m);
        if (slot >= 0 && slot < kPockets) p->present_state[slot] = 1;
    }
    tag_close_all(m);
    sound_system_se_start(1077);
}

// Menu 58 matters later: tag_act_paste_design looks it up again to learn whether the walls or the
// floor were chosen.
void tag_act_ask_use_design(submenu_manager* m, submenu_window_state* w, int32_t) {
    open_question(m, w, own_house_room() ? 58 : 59);
}

void tag_act_ask_drop_design(submenu_manager* m, submenu_window_state* w, int32_t) { open_question(m, w, 60); }

void tag_act_design_on_room(submenu_manager* m, submenu_window_state* w, int32_t) { open_question(m, w, 61); }

// The item code 0xFFFF stands in for a pocket item here; the choice itself travels as the label
// cell in the slot field.
void tag_act_pick_design(submenu_manager* m, submenu_window_state* w, int32_t) {
    hand_over(m, w, 0xFFFF, tag_label_cell(m));
}

void tag_act_design_clothes(submenu_manager* m, submenu_window_state* w, int32_t) {
    hand_window* hand = hand_record(m);
    // With full pockets the change is allowed only if the cloth being worn is itself a design
    // cloth; otherwise warning 18 is shown and nothing changes.
    if (menu_free_pocket() < 0 && !item_code_design_cloth(menu_cloth_item())) {
        item_tag_warn(m, w, 18);
        return;
    }
    if (hand == nullptr) return;
    hand->hand_anim_request = kHandDesignToPlayer;
    hand->held_item = 0xFE20;
    hand->held_condition = 0;
    hand->source_grid = 27;
    // For grid 27 source_cell carries the design byte looked up from the label cell, not the cell
    // number.
    hand->source_cell = submenu_design_byte(m, tag_label_cell(m));
    m->overlay->picture.request = 2;
    tag_close_all(m);
    sound_system_se_start(284);
}

void tag_act_design_umbrella(submenu_manager* m, submenu_window_state* w, int32_t) {
    hand_window* hand = hand_record(m);
    const uint16_t tool = menu_tool();
    // A free pocket is needed only when an ordinary tool is in use. An empty hand or a design
    // umbrella passes even with full pockets.
    if (menu_free_pocket() < 0 && tool != 0 && !item_code_design_umbrella(tool)) {
        item_tag_warn(m, w, 18);
        return;
    }
    if (hand == nullptr) return;
    const uint8_t design = submenu_design_byte(m, tag_label_cell(m));
    hand->hand_anim_request = kHandDesignToPlayer;
    // The design number is added to the first umbrella code, so design 3 gives 0x2227.
    hand->held_item = static_cast<uint16_t>(0x2224 + design);
    hand->held_condition = 0;
    hand->source_grid = 27;
    hand->source_cell = design;
    hand->money_timer = 14;
    m->overlay->picture.request = 1;
    tag_close_all(m);
    sound_system_se_start(94);
}

void tag_act_sell(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    // An item with condition 2 is refused with warning 8 before anything is handed over.
    if (menu_pocket_condition(slot) == 2) {
        item_tag_warn(m, w, 8);
        return;
    }
    hand_over(m, w, menu_pocket(slot), slot);
}

void tag_act_give_unwrapped(submenu_manager* m, submenu_window_state* w, int32_t entry) { tag_act_sell(m, w, entry); }

void tag_act_sell_all(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (menu_pocket_condition(tag_label_cell(m)) == 2) {
        item_tag_warn(m, w, 8);
        return;
    }
    // Without a pocket record the mask is 0, so the handover list is empty but the window still
    // ends.
    const pocket_window* p = pocket_record(m);
    const uint16_t marks = p != nullptr ? p->item_marks : 0;
    int32_t count = 0;
    // Slots are taken in ascending order until the pockets or the handover list run out, so marks
    // beyond kSubmenuHandovers are not passed on. Marks 0b0101 hand over slots 0 and 2.
    for (int32_t slot = 0; slot < kPockets && count < kSubmenuHandovers; slot++)
        if ((marks >> slot) & 1) m->handover_list[count++] = {menu_pocket(slot), static_cast<uint8_t>(slot), 0};
    m->handover_count = static_cast<uint8_t>(count);
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}

// The slot's item is marked in the catalog while its code is still in the pocket. State 5 and the
// timer of 48 then start the opening; the item is not replaced here.
void tag_act_open_present(submenu_manager* m, submenu_window_state*, int32_t) {
    const int32_t slot = tag_label_cell(m);
    player_catalog_mark(menu_pocket(slot));
    if (pocket_window* p = pocket_record(m)) {
        if (slot >= 0 && slot < kPockets) p->present_state[slot] = 5;
        p->action_timer = 48;
    }
    tag_close_all(m);
    sound_system_se_start(1078);
}

namespace {

// Looks the letter up by the label's grid as well as its cell, so it is not tied to one letter
// grid. Callers must handle null.
uint8_t* label_letter(submenu_manager* m) {
    const item_tag* t = tag_label(m);
    return t != nullptr ? item_tag_cell_letter(m, t->grid, item_tag_cell_index(t), 0) : nullptr;
}

// The letter view window (kind 12) in a mode on a letter; the window waits for it.
void open_letter_view(submenu_manager* m, submenu_window_state* w, int32_t mode, int32_t paper_slot, uint8_t* letter) {
    // The handlers use mode 0 for a new letter, 1 for reading and 2 for rewriting. paper_slot is a
    // pocket cell for a new letter and -1 for the other two.
    submenu_set_request(m, kSubmenuLetterView, mode, paper_slot, letter, 0);
    w->state = w->next_state = 2;
    tag_close_all(m);
    sound_system_se_start(2);
}

// Kind 5 for fish and sub-class 8 goods, else 7.
int32_t give_kind_of(uint16_t item) { return item_code_goods(item, 3) || item_code_goods(item, 8) ? 5 : 7; }

} // namespace

void tag_act_read(submenu_manager* m, submenu_window_state* w, int32_t) {
    uint8_t* letter = label_letter(m);
    if (letter == nullptr) return;
    // Opening the letter marks it as read. A letter whose present was changed moves to its own
    // read status, so that fact is not lost.
    if (letter[kMailStatus] == kMailStatusDelivered) letter[kMailStatus] = kMailStatusRead;
    if (letter[kMailStatus] == kMailStatusPresentChanged) letter[kMailStatus] = kMailStatusReadPresentChanged;
    // The letter stores its paper as a byte offset, which has to be added to kMailPaperBase to
    // give the item code for the catalog.
    player_catalog_mark(static_cast<uint16_t>(kMailPaperBase + letter[kMailPaper]));
    open_letter_view(m, w, 1, -1, letter);
}

void tag_act_rewrite(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (uint8_t* letter = label_letter(m)) open_letter_view(m, w, 2, -1, letter);
}

// Uses the first empty one of the ten letters and passes the label cell as the paper slot. If none
// is empty, warning 15 is shown.
void tag_act_write_letter(submenu_manager* m, submenu_window_state* w, int32_t) {
    for (int32_t n = 0; n < 10; n++) {
        uint8_t* letter = menu_letter(n);
        if (letter != nullptr && letter[kMailStatus] == kMailStatusEmpty) {
            open_letter_view(m, w, 0, tag_label_cell(m), letter);
            return;
        }
    }
    item_tag_warn(m, w, 15);
}

void tag_act_take_present(submenu_manager* m, submenu_window_state* w, int32_t) {
    uint8_t* letter = label_letter(m);
    if (letter == nullptr) return;
    uint16_t present;
    // The present is copied bytewise because the letter is a plain byte buffer with no promised
    // alignment for a 16-bit read.
    std::memcpy(&present, letter + kMailPresent, 2);
    const uint8_t status = letter[kMailStatus];
    // Only a delivered or read letter needs a free pocket before its present can be taken. The
    // same test sets the flag passed to the hand.
    const bool received = status == kMailStatusDelivered || status == kMailStatusRead;
    if (received && menu_free_pocket() < 0) {
        item_tag_warn(m, w, 1);
        return;
    }
    // label_letter has already returned a letter, which needs a label tag, so t is not null here.
    const item_tag* t = tag_label(m);
    item_tag_hand_take(m, nullptr, &present, received ? 1u : 0u, kGridLetters, item_tag_cell_index(t), 0);
    // The letter's present is cleared after the hand has been given its code, so the same present
    // cannot be taken twice.
    const uint16_t none = 0;
    std::memcpy(letter + kMailPresent, &none, 2);
}

void tag_act_send(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    uint8_t* letter = menu_letter(slot);
    if (letter == nullptr) return;
    // The order matters: the status is set first so that the copy carries it, and the letter is
    // cleared only after the copy into the menu's buffer.
    letter[kMailStatus] = kMailStatusDelivered;
    std::memcpy(m->menu_letter, letter, kMailLetterBytes);
    mail_clear(letter);
    m->handover_action = 7;
    player_lib_defer_give(0x2500, 7, 0, 1);
    hand_over(m, w, 0x2500, slot);
}

// arg_b decides the kind when it is 2 (kind 8) or 1 (kind 7); otherwise the item decides between 5
// and 7. The pocket keeps the item here, in contrast to tag_act_give_item.
void tag_act_give(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    const int32_t kind = w->arg_b == 2 ? 8 : w->arg_b == 1 ? 7 : give_kind_of(item);
    m->handover_action = static_cast<uint8_t>(kind);
    player_lib_defer_give(item, kind, static_cast<int32_t>(menu_pocket_condition(slot) & 1), 0);
    hand_over(m, w, item, slot);
}

void tag_act_give_item(submenu_manager* m, submenu_window_state* w, int32_t) {
    // In mode 4 the slot comes from arg_b rather than from the label, so it is range checked
    // before the pocket is read.
    const int32_t slot = w->arg_a == 4 ? w->arg_b : tag_label_cell(m);
    if (slot < 0 || slot >= kPockets) return;
    const uint16_t item = menu_pocket(slot);
    const int32_t present = static_cast<int32_t>(menu_pocket_condition(slot) & 1);
    int32_t kind;
    // In mode 4 an extra of 1 or an item outside class 2 forces kind 7. Otherwise sub-classes 3
    // and 8 give 5, sub-class 4 gives 8 and the rest give 7. In other modes only extra counts.
    if (w->arg_a == 4) {
        if (w->extra == 1 || item_code_class(item) != 2)
            kind = 7;
        else if (item_code_goods(item, 3) || item_code_goods(item, 8))
            kind = 5;
        else
            kind = item_code_goods(item, 4) ? 8 : 7;
    } else {
        kind = w->extra == 2 ? 8 : 7;
    }
    // The slot is emptied here, after item and present were read from it.
    menu_pocket_write(slot, 0, 0);
    player_lib_defer_give(item, kind, present, 0);
    hand_over(m, w, item, slot);
}

void tag_act_listen(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t cell = tag_label_cell(m);
    // The item code is built from the cell, so cell 5 hands over 0x2A05.
    hand_over(m, w, static_cast<uint16_t>(0x2A00 + cell), cell);
}

namespace {

// The second draw of a plain bag's pair of goods.
constexpr uint16_t kBagGoods[8] = {0x1DA8, 0x1DAC, 0x1DB0, 0x1DB4, 0x1DB8, 0x1DBC, 0x1DC0, 0x1DDC};

// The three items of a bag: a lucky bag (0x2E00) one per shop list kind, one of them possibly a
// tool of 0x224C-0x2253; any other bag a song and two different goods.
void bag_contents(uint16_t bag, uint16_t items[3]) {
    if (bag != 0x2E00) {
        items[0] = 0x2A23;
        items[1] = kBagGoods[random_below(8)];
        // Drawing again until the two differ ends because the table holds eight distinct codes.
        do {
            items[2] = kBagGoods[random_below(8)];
        } while (items[2] == items[1]);
        return;
    }
    static const int32_t kQuarterKinds[4] = {2, 3, 4, 0};
    // One of the three positions is picked as the possible tool, and a second draw of 0 out of 2
    // confirms it. If that fails, the position gets a shop item like the others.
    const int32_t lucky = random_below(3);
    for (int32_t k = 0; k < 3; k++) {
        if (k == lucky && random_below(2) == 0) {
            items[k] = static_cast<uint16_t>(0x224C + random_below(8));
            continue;
        }
        const int32_t sub_kind = kQuarterKinds[random_below(4)];
        // The target is cleared before the pick, and the k items already drawn are passed along
        // with it.
        items[k] = 0;
        shop_pick_items(&items[k], 1, items, k, k, sub_kind, 2);
    }
}

} // namespace

void tag_act_open_bag(submenu_manager* m, submenu_window_state* w, int32_t) {
    // Three empty slots are needed besides the bag's own, and they are gathered before any
    // contents are drawn, so a refusal changes nothing.
    int32_t empty[3], found = 0;
    for (int32_t slot = 0; slot < kPockets && found < 3; slot++)
        if (menu_pocket(slot) == 0) empty[found++] = slot;
    if (found < 3) {
        item_tag_warn(m, w, 13);
        return;
    }
    pocket_window* p = pocket_record(m);
    const int32_t slot = tag_label_cell(m);
    uint16_t items[3];
    bag_contents(menu_pocket(slot), items);
    for (int32_t k = 0; k < 3; k++) {
        menu_pocket_write(empty[k], items[k], 0);
        // The new items get states 2, 3 and 4 in order, while the bag's slot gets state 1, the
        // same as an item being thrown away.
        if (p != nullptr) p->present_state[empty[k]] = static_cast<uint8_t>(2 + k);
    }
    if (p != nullptr) {
        p->present_state[slot] = 1;
        p->action_timer = 70;
    }
    tag_close_all(m);
    sound_system_se_start(2);
}

namespace {

// The slot a released item leaves: empty, or the item the pocket was opened to take (mode 13).
void release_slot(const submenu_window_state* w, int32_t slot) {
    const bool takes = w->kind == kSubmenuPocket && w->arg_a == 13;
    menu_pocket_write(slot, takes ? static_cast<uint16_t>(w->arg_b) : 0, 0);
}

} // namespace

void tag_act_release(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    if (item_code_fish(item)) {
        if (const pocket_window* p = pocket_record(m)) m->release_position = p->water_position;
        // In mode 13 the facing comes with the window request; otherwise the player's current
        // angle is used, or 0 if there is no player.
        int16_t facing = static_cast<int16_t>(w->extra);
        if (!(w->kind == kSubmenuPocket && w->arg_a == 13)) {
            const PlayerActor* player = player_lib_player(submenu_play(m));
            facing = player != nullptr ? player->actor.shape_angle.y : 0;
        }
        release_slot(w, slot);
        player_lib_defer_show_item_pair(0, static_cast<int16_t>(item), facing);
        hand_over(m, w, item, slot);
        return;
    }
    // These five codes are a stack. Releasing from 0x2D2A lets go of 0x2D28 and leaves 0x2D29 with
    // its condition; the last one, 0x2D28, gives up the slot.
    const bool five_stack = item >= 0x2D28 && item <= 0x2D2C;
    const uint16_t released = five_stack ? static_cast<uint16_t>(0x2D28) : item;
    if (five_stack && item > 0x2D28)
        menu_pocket_write(slot, static_cast<uint16_t>(item - 1), menu_pocket_condition(slot));
    else
        release_slot(w, slot);
    // The number shown is the offset from 0x2D00, so 0x2D05 gives 5. A stack code gives 40,
    // whatever its size, and other items give 0.
    const int32_t number = five_stack ? 40 : item >= 0x2D00 && item <= 0x2D27 ? item - 0x2D00 : 0;
    player_lib_defer_show_item_front(submenu_play(m), 0, number);
    hand_over(m, w, released, slot);
}

void tag_act_let_go(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    // The item is read before the slot is released because the balloon index and the handover both
    // depend on it.
    const uint16_t item = menu_pocket(slot);
    release_slot(w, slot);
    player_lib_defer_show_item_kind(0, player_lib_balloon_index(m_player_tool_of_item(item)));
    hand_over(m, w, item, slot);
}

namespace {

// The design's clothing or umbrella furniture (base + design number) dropped in the room.
void drop_design_furniture(submenu_manager* m, submenu_window_state* w, uint16_t base) {
    // Furniture codes run in design order from the base: base 746 with design 3 gives 749.
    const uint16_t item = static_cast<uint16_t>(base + submenu_design_byte(m, tag_label_cell(m)));
    // A non-zero result is the number of the warning to show. The design flag and the visit mark
    // are set only once the furniture stands.
    if (const int32_t warning = tag_place_furniture(submenu_play(m), item)) {
        item_tag_warn(m, w, warning);
        return;
    }
    if (pocket_window* p = pocket_record(m)) p->design_flag = 1;
    tag_close_all(m);
    item_tag_finish(m, w, 0);
    house_mark_visit();
}

} // namespace

void tag_act_drop_design_clothes(submenu_manager* m, submenu_window_state* w, int32_t) {
    drop_design_furniture(m, w, 746);
}

void tag_act_drop_design_umbrella(submenu_manager* m, submenu_window_state* w, int32_t) {
    drop_design_furniture(m, w, 866);
}
