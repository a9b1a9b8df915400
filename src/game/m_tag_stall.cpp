/*
 * Carries out the menu actions that move items between the pockets and a house's stall or music
 * set, along with the digit entry for a stall price and the catalogue order. Slots and music bits
 * are raw bytes in larger records, reached through the small get, put and set functions near the
 * top. The stall actions take the house from the window's arg_b and the slot from the label tag's
 * column. Actions close the menus when done, and put away, take out and order then call
 * item_tag_finish.
 */
#include "game/m_tag_stall.h"
#include "game/player_records.h"
#include "game/padmgr.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_catalogue_window.h"
#include "game/m_clay_figure.h"
#include "game/m_hand_window.h"
#include "game/m_house.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_tag_menu.h"
#include "game/menu_player.h"
#include "game/svc_table.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte offsets into a house record. Four slots of 8 bytes start here, so slot 2 lies at 0x25E4.
constexpr uint32_t kHouseStall = 0x25D4;
constexpr uint32_t kHouseStallTakings = 0x2674;
// The music set: two words after the pest level (bit n of word n / 32).
constexpr uint32_t kHouseMusicSet = 0x2684;
// The cottage's record of scene 47 inside the island block, and its music set.
constexpr uint32_t kCottageMusicSet = 0x418 + 0x8BC;

// Null when the house has no record or the slot is not 0 to 3. The get and put functions rely on
// this check, so their callers may pass a tag's column as it is.
uint8_t* stall_bytes(int32_t house, int32_t slot) {
    uint8_t* record = house_record(house);
    if (record == nullptr || slot < 0 || slot >= 4) return nullptr;
    return record + kHouseStall + 8 * static_cast<uint32_t>(slot);
}

} // namespace

// Scene 47 uses the island's set; any other scene uses the house of the current player, whichever
// house the scene shows. The result can be null, which both music functions test.
uint8_t* house_music_words() {
    if (static_cast<int32_t>(common_data.save.header.scene) == 47) return common_data.save.island + kCottageMusicSet;
    uint8_t* record = house_record(house_of_player(common_data.rt.player_no));
    return record != nullptr ? record + kHouseMusicSet : nullptr;
}

namespace {

void stall_say(submenu_manager* m, int32_t message) {
    tag_stall_neighbours().figure_stall_say(m, message, tag_label(m));
}

} // namespace

TagStallNeighbours tag_stall_program_table(void) {
    TagStallNeighbours s{};
    // The lambda drops the manager, which the called function does not take. stall_say calls this
    // entry untested, so an installed table must fill it.
    s.figure_stall_say = [](submenu_manager*, int32_t message, const item_tag* tag) { figure_stall_say(message, tag); };
    return s;
}
TagStallNeighbours& tag_stall_neighbours(void) { return service_table<TagStallNeighbours, tag_stall_program_table>(); }
void install_tag_stall_neighbours(const TagStallNeighbours& table) { tag_stall_neighbours() = table; }

// The layout is item at byte 0, state at 2 and price at 4. A missing house or slot reads as all
// zero, just like an emptied slot, so the result cannot tell them apart.
tag_stall_slot tag_stall_get(int32_t house, int32_t slot) {
    tag_stall_slot v{};
    if (const uint8_t* p = stall_bytes(house, slot)) {
        std::memcpy(&v.item, p, 2);
        std::memcpy(&v.state, p + 2, 2);
        std::memcpy(&v.price, p + 4, 4);
    }
    return v;
}

void tag_stall_put(int32_t house, int32_t slot, const tag_stall_slot& v) {
    if (uint8_t* p = stall_bytes(house, slot)) {
        std::memcpy(p, &v.item, 2);
        std::memcpy(p + 2, &v.state, 2);
        std::memcpy(p + 4, &v.price, 4);
    }
}

void tag_set_stall(int32_t house, int32_t slot, int32_t state, int32_t price) {
    // Read first so that the slot's item survives the change of state and price.
    tag_stall_slot v = tag_stall_get(house, slot);
    v.state = static_cast<uint16_t>(state);
    v.price = price;
    tag_stall_put(house, slot, v);
}

int32_t tag_stall_takings(int32_t house) {
    const uint8_t* record = house_record(house);
    int32_t takings = 0;
    if (record != nullptr) std::memcpy(&takings, record + kHouseStallTakings, 4);
    return takings;
}

bool tag_music_owned(int32_t song) {
    const uint8_t* words = house_music_words();
    if (words == nullptr || song < 0 || song >= 64) return false;
    uint32_t word;
    // Song 40 is bit 8 of the second word. The limit of 64 above keeps the access inside the two
    // words.
    std::memcpy(&word, words + 4 * (song >> 5), 4);
    return ((word >> (song & 31)) & 1) != 0;
}

void tag_music_set(int32_t song, bool owned) {
    uint8_t* words = house_music_words();
    if (words == nullptr || song < 0 || song >= 64) return;
    uint32_t word;
    std::memcpy(&word, words + 4 * (song >> 5), 4);
    const uint32_t bit = 1u << (song & 31);
    word = owned ? word | bit : word & ~bit;
    std::memcpy(words + 4 * (song >> 5), &word, 4);
}

namespace {

// Give away (state 0) or display (state 1) the stall slot under the label, price 0.
void stall_offer(submenu_manager* m, submenu_window_state* w, int32_t state) {
    const item_tag* t = tag_label(m);
    if (t == nullptr) return;
    tag_set_stall(w->arg_b, t->column, state, 0);
    tag_close_all(m);
    sound_system_se_start(51);
    stall_say(m, 4);
}

// The money bags of condition 0, smallest value first.
constexpr uint16_t kBagsUp[4] = {0x2103, 0x2100, 0x2101, 0x2102};

// Counts pockets of condition 0 only, the same filter the paying loop in tag_act_take_from_stall
// uses. If they differed, a purchase could pass the check and still leave the wallet negative.
int32_t pocket_money() {
    int32_t total = 0;
    for (int32_t slot = 0; slot < kPockets; ++slot)
        if (menu_pocket_condition(slot) == 0) total += item_tag_money_value(menu_pocket(slot));
    return total;
}

// An empty pocket slot of condition 0, or -1.
int32_t free_plain_slot() {
    for (int32_t slot = 0; slot < kPockets; ++slot)
        if (menu_pocket(slot) == 0 && menu_pocket_condition(slot) == 0) return slot;
    return -1;
}

} // namespace

void tag_act_give_away(submenu_manager* m, submenu_window_state* w, int32_t) { stall_offer(m, w, 0); }
void tag_act_display(submenu_manager* m, submenu_window_state* w, int32_t) { stall_offer(m, w, 1); }

void tag_act_set_price(submenu_manager* m, submenu_window_state* w, int32_t) {
    item_tag_work* work = item_tag_record(m);
    const item_tag* t = tag_label(m);
    item_tag* top = tag_top(m);
    if (work == nullptr || t == nullptr || top == nullptr) return;
    // A working copy: the slot keeps its old price until A is pressed in
    // item_tag_price_input_real.
    work->stall_price = tag_stall_get(w->arg_b, t->column).price;
    item_tag_open_next(m, w, top, 39);
    // Opening a menu changes the top tag, so it is fetched again and checked. Column 0 is the
    // ten-thousands digit.
    if (item_tag* price = tag_top(m); price != nullptr && price->menu == 39) price->column = 0;
    sound_system_se_start(51);
}

void item_tag_price_input_real(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return;
    const int32_t buttons = m->overlay->repeat_buttons;
    static constexpr int32_t kSteps[5] = {10000, 1000, 100, 10, 1};
    const int32_t digit = std::clamp(t->column, 0, 4);
    // The branches are tried in order, so cancelling wins over A, and A over changing a digit.
    // Cancelling writes nothing to the slot.
    if (buttons & (kPadB | kPadStart | kPadY)) {
        // The tag's index gives the one beneath it: a price tag at index 2 returns to the menu of
        // tags[1]. The bottom tag passes menu 0.
        const int32_t below = static_cast<int32_t>(t - work->tags) - 1;
        item_tag_close_to(m, below >= 0 ? work->tags[below].menu : 0, 1);
        sound_system_se_start(4099);
    } else if (buttons & kPadA) {
        const item_tag* label = tag_label(m);
        const int32_t price = work->stall_price;
        // A price of 0 becomes state 0, the same as giving away; any other price is stored with
        // state 2.
        if (label != nullptr) tag_set_stall(w->arg_b, label->column, price != 0 ? 2 : 0, price);
        tag_close_all(m);
    } else if (buttons & (kMenuDown | kMenuUp)) {
        const int32_t step = (buttons & kMenuUp) ? kSteps[digit] : -kSteps[digit];
        const int32_t wanted = work->stall_price + step;
        // The step is added to the whole price, so digits carry: 950 plus 100 is 1050. At the
        // limits the price is held, 95000 plus 10000 giving 99999, and a clamped change makes no
        // sound.
        const int32_t price = std::clamp(wanted, 0, 99999);
        work->stall_price = price;
        if (price == wanted) sound_system_se_start(1062);
    } else if (buttons & kMenuLeft) {
        if (t->column > 0) --t->column;
        sound_system_se_start(1);
    } else if (buttons & kMenuRight) {
        if (t->column < 4) ++t->column;
        sound_system_se_start(1);
    }
}

// Splits a wallet change into 42 steps, rounding toward zero. A step that is a multiple of 5 is
// moved one closer to zero: -210 gives -5, then -4, while 1000 gives 23 and stays. The 42 steps
// may therefore fall short of the change.
int32_t tag_wallet_step_of(int32_t change) {
    int32_t step = change / 42;
    if (step == 5 * (change / 210)) step += step > 0 ? -1 : step < 0 ? 1 : 0;
    return step;
}

void tag_act_take_from_stall(submenu_manager* m, submenu_window_state* w, int32_t) {
    const item_tag* t = tag_label(m);
    if (t == nullptr) return;
    const int32_t house = w->arg_b;
    const tag_stall_slot slot = tag_stall_get(house, t->column);
    // Looked up before paying, so a pocket must already be free even if a spent bag would empty
    // one. It stays free during payment, which only clears pockets.
    const int32_t free = free_plain_slot();
    if (free < 0) {
        stall_say(m, 6);
        tag_close_all(m);
        sound_system_se_start(4099);
        return;
    }
    const int32_t wallet = menu_wallet();
    if (wallet + pocket_money() < slot.price) {
        stall_say(m, 7);
        tag_close_all(m);
        sound_system_se_start(4099);
        return;
    }
    // The wallet pays first, then whole bags, smallest first, until the debt is covered; the
    // surplus stays in the wallet. With 500 against 2000 the debt is 1500, and a lone 10000 bag
    // leaves 8500, so the wallet can rise on a purchase.
    int32_t remaining = wallet - slot.price;
    for (const uint16_t bag : kBagsUp)
        for (int32_t n = 0; n < kPockets && remaining < 0; ++n)
            if (menu_pocket(n) == bag && menu_pocket_condition(n) == 0) {
                menu_pocket_write(n, 0, 0);
                remaining += item_tag_money_value(bag);
            }
    menu_set_wallet(remaining);
    menu_pocket_write(free, slot.item, 0);
    stall_say(m, 8);
    tag_close_all(m);
    if (uint8_t* record = house_record(house)) {
        const int32_t takings = tag_stall_takings(house) + slot.price;
        std::memcpy(record + kHouseStallTakings, &takings, 4);
    }
    tag_stall_put(house, t->column, tag_stall_slot{});
    // Both places here that store state 0 also store price 0, so the wallet has not moved and its
    // display needs no update.
    if (slot.state == 0) {
        sound_system_se_start(95);
        return;
    }
    const int32_t change = remaining - wallet;
    hand_window* hand = hand_record(m);
    pocket_window* p = pocket_record(m);
    // A change under 42 would give a step of 0, so the shown amount is set at once instead of
    // being counted.
    if (change <= -42 || change >= 42) {
        sound_system_se_start(4178);
        if (hand != nullptr) hand->money_timer = 42;
        if (p != nullptr) p->wallet_step = tag_wallet_step_of(change);
    } else {
        sound_system_se_start(4176);
        if (p != nullptr) p->wallet_shown = remaining;
    }
}

void tag_act_put_away(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    m->handover_list[0] = {item, static_cast<uint8_t>(slot), 0};
    m->handover_count = 1;
    if (w->arg_a == 10) {
        // Songs are items from 0x2A00 up, so 0x2A05 is song 5. One already in the set is refused:
        // the handover item is cleared and the pocket keeps it.
        const int32_t song = item - 0x2A00;
        if (tag_music_owned(song)) {
            m->handover_list[0].item = 0;
            item_tag_warn(m, w, 17);
            return;
        }
        tag_music_set(song, true);
        menu_pocket_write(slot, 0, 0);
    } else if (w->arg_a != 11) {
        menu_pocket_write(slot, 0, 0);
    }
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}

void tag_act_take_out(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (menu_free_pocket() < 0) {
        item_tag_warn(m, w, 16);
        return;
    }
    const int32_t cell = tag_label_cell(m);
    uint32_t* marks = item_tag_parts().music_list_marks(m);
    // The batch runs only when the label's own cell is marked; on an unmarked cell that song alone
    // is taken and the marks stay.
    const bool batch = marks != nullptr && (marks[0] | marks[1]) != 0 && ((marks[cell >> 5] >> (cell & 31)) & 1) != 0;
    auto take = [](int32_t song) {
        const int32_t slot = menu_free_pocket();
        // Tested before the bit is cleared, so a song never leaves the set without a pocket to go
        // to.
        if (slot < 0) return false;
        tag_music_set(song, false);
        menu_pocket_write(slot, static_cast<uint16_t>(0x2A00 + song), 0);
        return true;
    };
    if (batch) {
        for (int32_t song = 0; song < 55; ++song) {
            const uint32_t bit = 1u << (song & 31);
            if ((marks[song >> 5] & bit) == 0) continue;
            // Full pockets end the batch, and songs not taken keep their marks. With two pockets
            // free and songs 2, 9 and 40 marked, 40 stays marked.
            if (!take(song)) break;
            marks[song >> 5] &= ~bit;
        }
    } else {
        take(cell);
    }
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}

void tag_act_order(submenu_manager* m, submenu_window_state* w, int32_t) {
    catalogue_work* c = catalogue_record(m);
    if (c == nullptr) return;
    catalogue_choose(m, c);
    // Set after the choice and before item_tag_finish. Without a catalogue record the function
    // returns earlier and leaves the menu open.
    m->handover_count = 1;
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}
