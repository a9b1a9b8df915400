// Chat B's trade offers: an offer set up from a topic value (the player's item in question, three
// items in exchange, one single item, a price) and the trade actions that move items and money
// between the villager and the player.
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Draws up chat B's trade offers and carries out the exchanges the talk then asks for.
// request_chat_b_offer maps a value from 1 to 17 to a row of kOffers, writes items and price into
// g_chat_b, and withdraws the offer when the pocket has no room for the bags of a payment.
// request_chat_b_trade reads the same state, so the offer has to be set up first. In items, entry
// 0 is the player's own item, 1 to 3 are the villager's, and 4 is one of those three or
// kSingleOffer. Each trade action leaves copy.item, wait_kind and step 5 in the control for the
// talk to go on from.
constexpr uint16_t kBag = 0x2102, kSingleOffer = 0x2512;
constexpr int32_t kBagWorth = 30000;
constexpr int32_t kMaxCandidates = 15;

// Shared by the offer and trade calls. Zero-initialised, its slots read as pocket slot 0, so
// request_chat_state_reset has to run before they mean none.
request_chat_state g_chat_b{};

uint8_t* player() { return common_data.rt.player_record; }
bool slot_ok(int32_t slot) { return slot >= 0 && slot < kErrandSlots; }

bool furniture(uint16_t item) { return (item >> 12) == 1 || (item >> 12) == 3; }
bool goods_6_7(uint16_t item) { return (item >> 12) == 2 && (((item >> 8) & 0xF) == 6 || ((item >> 8) & 0xF) == 7); }
// Both ranges include their ends and span forty ids each.
bool fish_or_insect(uint16_t item) { return (item >= 0x2300 && item <= 0x2327) || (item >= 0x2D00 && item <= 0x2D27); }
bool shop_sells_furniture(uint16_t item) {
    for (int32_t list = 0; list < 3; list++)
        if (shop_sells_item(item, 0, list)) return true;
    return false;
}
// Furniture that any of the three shop lists sells is refused, while the 6 and 7 goods pass
// without that check.
bool sellable(uint16_t item) { return (furniture(item) && !shop_sells_furniture(item)) || goods_6_7(item); }

// A random pocket slot in condition 0 whose item passes the test, when 1-15 of them exist.
int32_t pick_slot(bool (*test)(uint16_t), uint16_t skip) {
    const uint8_t* p = player();
    if (p == nullptr) return -1;
    int32_t slots[kErrandSlots];
    int32_t n = 0;
    for (int32_t s = 0; s < kErrandSlots; s++) {
        const uint16_t item = player_pocket_item(p, s);
        // Empty slots are left out already, so a skip of 0 excludes nothing more.
        if (item != 0 && item != skip && player_pocket_condition(p, s) == 0 && test(item)) slots[n++] = s;
    }
    if (n < 1 || n > kMaxCandidates) return -1;
    return slots[random_below(n)];
}

int32_t wallet() { return player() != nullptr ? static_cast<int32_t>(u32_at(player() + kPrWallet)) : 0; }
void set_wallet(int32_t v) {
    if (player() != nullptr) set_u32(player() + kPrWallet, static_cast<uint32_t>(v));
}

// The shop list of category 0: another one on some days of the year.
int32_t category_0_selector() {
    const uint32_t day = common_data.save.header.scene;
    // On day 31 list 19 comes up one time in ten, on day 51 list 23 one time in five; otherwise
    // the list is 8.
    if (day == 31 && random_below(10) == 0) return 19;
    if (day == 51 && random_below(5) == 0) return 23;
    return 8;
}

enum Picker { kNoPicker, kSellable, kFishInsect };
// Equal bounds fix the price. single puts kSingleOffer into items[4] in place of a random one of
// the three, and tens cuts the random part of the price to a multiple of ten.
struct OfferRow {
    Picker picker;
    int8_t categories[3];
    bool single;
    int32_t low, high; // -1: the wallet, -2: half the wallet
    bool tens;
};
// The row is the offer value minus 1. The rows for values 14 to 17 have no picker and set only the
// price, leaving items and first_slot as they were.
constexpr OfferRow kOffers[17] = {
    {kSellable, {0, 3, 4}, false, 100, 3000, true},     {kSellable, {0, 3, 4}, false, 1000, 5000, true},
    {kSellable, {0, 3, 4}, false, -1, -1, false},       {kSellable, {0, 3, 4}, false, -2, -2, false},
    {kSellable, {0, 3, 4}, false, 3000, 3000, false},   {kSellable, {0, 3, 4}, false, 1000, 1000, false},
    {kFishInsect, {2, 1, 5}, false, 100, 3000, true},   {kSellable, {0, 3, 4}, true, 100, 3000, true},
    {kSellable, {0, 3, 4}, true, -1, -1, true},         {kSellable, {0, 3, 4}, true, -2, -2, true},
    {kFishInsect, {2, 1, 5}, true, 100, 3000, true},    {kSellable, {0, 3, 4}, false, 100, 500, true},
    {kSellable, {0, 3, 4}, false, 1000, 2000, true},    {kNoPicker, {-1, -1, -1}, false, 3000, 5000, true},
    {kNoPicker, {-1, -1, -1}, false, 2000, 2999, true}, {kNoPicker, {-1, -1, -1}, false, 1000, 1999, true},
    {kNoPicker, {-1, -1, -1}, false, 100, 999, true},
};

int32_t price_bound(int32_t v) { return v == -1 ? wallet() : v == -2 ? wallet() / 2 : v; }

void offer_setup(npc_request_control* c, request_chat_state* s, const OfferRow& row) {
    if (row.picker != kNoPicker) {
        // A sellable pick passes over the item in chat_value. When no slot qualifies, items[0]
        // becomes 0 and the villager's items are still drawn.
        s->first_slot = row.picker == kSellable ? pick_slot(&sellable, c->chat_value) : pick_slot(&fish_or_insect, 0);
        s->items[0] = slot_ok(s->first_slot) ? player_pocket_item(player(), s->first_slot) : 0;
        for (int32_t i = 0; i < 3; i++) {
            const int32_t category = row.categories[i];
            uint16_t item = 0;
            if (category == 5) {
                item = field_random_native_other_item();
            } else {
                s->exclusions[0] = s->items[0];
                // Read again on each pass: once the first item is stored, the second and third
                // draws exclude it as well.
                s->exclusions[1] = s->items[1];
                int32_t n = 2;
                if (category == 2) s->exclusions[n++] = player() != nullptr ? u16_at(player() + kPrClothing + 2) : 0;
                shop_pick_items(&item, 1, s->exclusions, n, category, category == 0 ? category_0_selector() : 0, 0);
            }
            s->items[i + 1] = item;
        }
        s->items[4] = row.single ? kSingleOffer : s->items[1 + random_below(3)];
    }
    const int32_t low = price_bound(row.low), high = price_bound(row.high);
    // The lower bound plus a random share of the span. Bounds 100 and 3000 with a random 0.5 give
    // 100 + 1450 = 1550; a wallet of 5000 with both bounds at -2 gives exactly 2500.
    const int32_t from = low < high ? low : high, span = low < high ? high - low : low - high;
    int32_t part = static_cast<int32_t>(random_float01() * static_cast<float>(span));
    // Cuts the random part, not the sum: 1457 becomes 1450, so the price ends in 0 only if the
    // lower bound does.
    if (row.tens) part -= part % 10;
    s->price = from + part;
}

// The words of an offer that stands: the item in question, the items offered and the price.
void offer_words(const request_chat_state* s, const OfferRow& row) {
    if (row.picker != kNoPicker)
        for (int32_t i = 0; i < 5; i++) errand_insert_item_slot(s->items[i], i);
    request_insert_grouped(19, s->price);
}

// A pocket slot to put an offered item into: the given one, or the first free slot when it is -1.
int32_t slot_for_item(int32_t slot) {
    if (slot_ok(slot)) return slot;
    return player() != nullptr ? player_pocket_find(player(), 0) : -1;
}

// copy.item is filled before kSetupGiveItem, since that call is given nothing but the control and
// the action. The message window is locked for the hand-over.
void villager_gives(npc_request_control* c, uint16_t item, int32_t slot) {
    c->copy.item = item;
    c->chat_value = item;
    if (slot_ok(slot) && player() != nullptr) player_pocket_set(player(), slot, item, 0);
    c->setup_proc(c, kSetupGiveItem);
    if (message_window* w = mMsg_get_window()) mMsg_lock_advance(w);
    c->wait_kind = 11;
    c->step = 5;
}

// item is what the player hands over; copy_item is what the control carries on with, so the two
// can differ.
void player_gives(npc_request_control* c, request_chat_state* s, uint16_t item, uint16_t copy_item) {
    // Read before the slot is emptied below, because the hand-over request takes the item's
    // condition.
    const int32_t condition =
        slot_ok(s->first_slot) && player() != nullptr ? player_pocket_condition(player(), s->first_slot) : 0;
    if (c->play != nullptr) player_lib_request_70(c->play, item, 7, condition, 0);
    c->copy.item = copy_item;
    c->chat_value = copy_item;
    // The slot is emptied only while it still holds the item of the offer, so something else put
    // there since is kept.
    if (slot_ok(s->first_slot) && player() != nullptr && player_pocket_item(player(), s->first_slot) == s->items[0])
        player_pocket_set(player(), s->first_slot, 0, 0);
    c->wait_kind = 10;
    c->step = 5;
}

} // namespace

request_chat_state& request_chat_b_state(void) { return g_chat_b; }

void request_chat_state_reset(request_chat_state* s) {
    *s = request_chat_state{};
    // Zero is a valid pocket slot, so the slots need -1 to mean none.
    s->first_slot = -1;
    s->second_slot = -1;
    s->last_opening = -1;
}

int32_t request_chat_b_offer(npc_request_control* c, int32_t value) {
    if (value < 1 || value > 17) return 0;
    offer_setup(c, &g_chat_b, kOffers[value - 1]);
    // The words are inserted only for an offer that stands. Otherwise the state is emptied and 0
    // is returned, the same result as for a value out of range.
    if (!request_offer_payable(&g_chat_b)) {
        request_offer_withdraw(&g_chat_b);
        return 0;
    }
    offer_words(&g_chat_b, kOffers[value - 1]);
    return 1;
}

namespace {

// The wallet after paying the price (not below 0) and the bags it gives over above the limit.
int32_t paid_sum(const request_chat_state* s, int32_t* bags) {
    int32_t sum = wallet() + s->price;
    if (sum < 0) sum = 0;
    *bags = 0;
    // Each bag takes 30000 off the sum until it fits: a sum 35000 above the limit costs two bags
    // and leaves the wallet 25000 below it.
    while (sum > kWalletMax) {
        sum -= kBagWorth;
        ++*bags;
    }
    return sum;
}

// The pocket slots a payment's bags may go to: the slot of the item in question, then the free
// slots other than `kept` (-1: none kept).
int32_t bag_room(const request_chat_state* s, int32_t kept) {
    const uint8_t* p = player();
    if (p == nullptr) return 0;
    // Counted even while occupied, because request_offer_pay writes the first bag into this slot.
    int32_t n = slot_ok(s->first_slot) ? 1 : 0;
    for (int32_t slot = 0; slot < kErrandSlots; slot++)
        if (slot != s->first_slot && slot != kept && player_pocket_item(p, slot) == 0) n++;
    return n;
}

} // namespace

// A dry run of the payment that changes nothing. second_slot is not counted as room for bags here.
bool request_offer_payable(const request_chat_state* s) {
    int32_t bags = 0;
    paid_sum(s, &bags);
    return bags <= bag_room(s, s->second_slot);
}

void request_offer_withdraw(request_chat_state* s) {
    s->price = 0;
    s->first_slot = -1;
    for (uint16_t& item : s->items) item = 0;
    // The talk ends with the line said so far, as a chat ends when its text does: the window takes
    // no further line and closes, which ends the talk.
    if (message_window* w = mMsg_get_window()) {
        mMsg_lock_advance(w);
        mMsg_request_close(w);
    }
}

int32_t request_offer_pay(request_chat_state* s) {
    int32_t bags = 0;
    const int32_t sum = paid_sum(s, &bags);
    // Tested before anything is written, so a refusal leaves wallet and pocket as they were.
    // Without a player record the room is 0, so the loop below is not reached with bags to place.
    if (bags > bag_room(s, -1)) return 0;
    uint8_t* p = player();
    for (int32_t b = 0; b < bags; b++) {
        // The first bag replaces the item in question; the others search for an empty slot, and
        // each one filled moves the next search on.
        const int32_t slot = b == 0 && slot_ok(s->first_slot) ? s->first_slot : player_pocket_find(p, 0);
        player_pocket_set(p, slot, kBag, 0);
    }
    set_wallet(sum);
    return 1;
}

// Most values come in groups of four that select items 1 to 4. Value 7 makes the player hand over
// items[0] with items[3] next in copy.item, 15 puts items[2] into first_slot, and 20 puts items[3]
// into second_slot. Values 13 and 23 leave copy.item as it is. An unknown value returns 0 and
// changes nothing.
int32_t request_chat_b_trade(npc_request_control* c, int32_t value) {
    request_chat_state* s = &g_chat_b;
    if (value >= 1 && value <= 4) {
        villager_gives(c, s->items[value], slot_for_item(s->second_slot));
    } else if (value >= 5 && value <= 8) {
        player_gives(c, s, s->items[0], s->items[value - 4]);
    } else if (value >= 9 && value <= 12) {
        // The player pays the price: one bag is shown whatever the amount, and the wallet stops at
        // 0.
        if (c->play != nullptr) player_lib_request_70(c->play, kBag, 7, 0, 0);
        c->copy.item = kBag;
        c->chat_value = kBag;
        const int32_t left = wallet() - s->price;
        set_wallet(left < 0 ? 0 : left);
        c->wait_kind = 10;
        c->step = 5;
    } else if (value == 13 || value == 23) {
        player_gives(c, s, s->items[0], c->copy.item);
    } else if (value >= 14 && value <= 17) {
        // first_slot is the slot that player_gives empties, so the villager's item can take the
        // place of the one handed over.
        villager_gives(c, s->items[value - 13], slot_for_item(s->first_slot));
    } else if (value >= 18 && value <= 21) {
        villager_gives(c, s->items[value - 17], slot_for_item(s->second_slot));
    } else if (value == 22) {
        c->copy.item = kBag;
        c->chat_value = kBag;
        c->setup_proc(c, kSetupGiveItem);
        if (message_window* w = mMsg_get_window()) mMsg_lock_advance(w);
        // The villager pays: the price goes into the wallet, and what exceeds its limit goes into
        // the pocket as bags.
        request_offer_pay(s);
        c->wait_kind = 11;
        c->step = 5;
    } else {
        return 0;
    }
    return 1;
}
