// Chat A's trade offers: the offer rows 1-21 (the island villager's furniture exchanges among
// them) and the trade actions 1-24; furniture that changes hands is booked in the island room.
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "actor/furniture/furniture_record.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_island.h"
#include "game/m_player_lib.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// The bag item used when money changes hands, and the value that fills items[4] on rows whose
// single flag is set.
constexpr uint16_t kBag = 0x2102, kSingleOffer = 0x2512;
constexpr int32_t kCategoryZeroList = 8;
constexpr uint32_t kClothingActivity = 1u << 30;

// One state shared by the offers and the trades here. An offer fills the price, first_slot,
// items[0] (the item in question) and the items offered for it; a later trade reads them back. So
// the offer has to come before the trade that settles it, and a further offer writes over the same
// fields.
request_chat_state g_chat_a{};

uint8_t* player() { return common_data.rt.player_record; }
bool slot_ok(int32_t slot) { return slot >= 0 && slot < kErrandSlots; }

bool furniture(uint16_t item) { return (item >> 12) == 1 || (item >> 12) == 3; }
bool goods_6_7(uint16_t item) { return (item >> 12) == 2 && (((item >> 8) & 0xF) == 6 || ((item >> 8) & 0xF) == 7); }
bool clothing(uint16_t item) { return (item >> 8) == 0x24; }
bool fish_or_insect(uint16_t item) { return (item >= 0x2300 && item <= 0x2327) || (item >= 0x2D00 && item <= 0x2D27); }
bool shop_sells_furniture(uint16_t item) {
    for (int32_t list = 0; list < 3; list++)
        if (shop_sells_item(item, 0, list)) return true;
    return false;
}
// Furniture passes only when none of the shop's three category 0 lists has it; goods from 0x2600
// to 0x27FF pass without that check.
bool sellable(uint16_t item) { return (furniture(item) && !shop_sells_furniture(item)) || goods_6_7(item); }

uint16_t wanted_item() { return npc_island_state().pending_item; }
const uint8_t* partner() {
    const uint8_t* person = npc_island_state().pending_person;
    return player_id_is_empty(person) ? nullptr : person;
}

// Furniture the island room takes (its own piece, free today) or lacks; never the wanted item.
bool room_piece_taken(uint16_t item) {
    return furniture(item) && npc_island_has_furniture(item) && npc_island_can_take(item) &&
           !furniture_items_same(item, wanted_item());
}
bool room_piece_missing(uint16_t item) {
    return furniture(item) && npc_island_lacks_furniture(item) && !furniture_items_same(item, wanted_item());
}

// A random pocket slot in condition 0 whose item passes the test (-1 none).
template <typename Test>
int32_t pick_slot(Test test) {
    const uint8_t* p = player();
    if (p == nullptr) return -1;
    int32_t slots[kErrandSlots];
    int32_t n = 0;
    // Gathers every matching slot before drawing, instead of stopping at the first. If slots 2, 5
    // and 9 pass, n is 3 and the draw picks an index into those three; with n at 0 the method
    // returns before drawing from an empty range.
    for (int32_t s = 0; s < kErrandSlots; s++) {
        const uint16_t item = player_pocket_item(p, s);
        if (item != 0 && player_pocket_condition(p, s) == 0 && test(item)) slots[n++] = s;
    }
    return n == 0 ? -1 : slots[random_below(n)];
}

int32_t wallet() { return player() != nullptr ? static_cast<int32_t>(u32_at(player() + kPrWallet)) : 0; }
void set_wallet(int32_t v) {
    if (player() != nullptr) set_u32(player() + kPrWallet, static_cast<uint32_t>(v));
}

enum Picker { kNoPicker, kSellable, kFishInsect, kRoomTaken, kRoomMissing, kClothing };
// The exchange items of rows 18-21.
enum Exchange { kShop, kWantedAndOffer, kOtherOwner, kOtherOwnerAndOwn, kOfferOnly };
// One kind of offer. The picker chooses the player's item, the categories matter only with kShop,
// and tens cuts the random part of the price down to a multiple of ten.
struct OfferRow {
    Picker picker;
    int8_t categories[3];
    bool single;
    int32_t low, high; // -1: the wallet, -2: half the wallet
    bool tens;
    Exchange exchange;
};
// The position in the table is the offer number less one, so a row put in the middle renumbers
// those after it. Equal bounds give a fixed price: row 5 asks exactly 3000, row 3 the whole
// wallet.
constexpr OfferRow kOffers[21] = {
    {kSellable, {0, 3, 4}, false, 100, 3000, true, kShop},
    {kSellable, {0, 3, 4}, false, 1000, 5000, true, kShop},
    {kSellable, {0, 3, 4}, false, -1, -1, false, kShop},
    {kSellable, {0, 3, 4}, false, -2, -2, false, kShop},
    {kSellable, {0, 3, 4}, false, 3000, 3000, false, kShop},
    {kSellable, {0, 3, 4}, false, 1000, 1000, false, kShop},
    {kFishInsect, {2, 1, 5}, false, 100, 3000, true, kShop},
    {kSellable, {0, 3, 4}, true, 100, 3000, true, kShop},
    {kSellable, {0, 3, 4}, true, -1, -1, true, kShop},
    {kSellable, {0, 3, 4}, true, -2, -2, true, kShop},
    {kFishInsect, {2, 1, 5}, true, 100, 3000, true, kShop},
    {kSellable, {0, 3, 4}, false, 100, 500, true, kShop},
    {kSellable, {0, 3, 4}, false, 1000, 2000, true, kShop},
    {kNoPicker, {-1, -1, -1}, false, 3000, 5000, true, kShop},
    {kNoPicker, {-1, -1, -1}, false, 2000, 2999, true, kShop},
    {kNoPicker, {-1, -1, -1}, false, 1000, 1999, true, kShop},
    {kNoPicker, {-1, -1, -1}, false, 100, 999, true, kShop},
    {kRoomTaken, {-1, -1, -1}, false, 100, 3000, true, kWantedAndOffer},
    {kRoomMissing, {-1, -1, -1}, false, 100, 3000, true, kOtherOwner},
    {kClothing, {-1, -1, -1}, false, 100, 3000, true, kOfferOnly},
    {kRoomTaken, {-1, -1, -1}, false, 100, 3000, true, kOtherOwnerAndOwn},
};

// Turns the two markers into amounts at the moment of the offer; other bounds pass unchanged. With
// 501 in the wallet, -2 gives 250.
int32_t price_bound(int32_t v) { return v == -1 ? wallet() : v == -2 ? wallet() / 2 : v; }

int32_t pick_item_in_question(npc_request_control* c, Picker picker) {
    switch (picker) {
    case kSellable: return pick_slot(&sellable);
    case kFishInsect: return pick_slot(&fish_or_insect);
    case kRoomTaken: return pick_slot(&room_piece_taken);
    case kRoomMissing: return pick_slot(&room_piece_missing);
    case kClothing: {
        const uint16_t own = c->clothing;
        return pick_slot([own](uint16_t item) { return clothing(item) && item != own; });
    }
    default: return -1;
    }
}

void shop_items(request_chat_state* s, const OfferRow& row) {
    for (int32_t i = 0; i < 3; i++) {
        const int32_t category = row.categories[i];
        uint16_t item = 0;
        if (category == 5) {
            item = field_random_native_other_item();
        } else {
            // Rebuilt on each pass because items[1] changes after the first one: the second and
            // third picks are then given the first pick to leave out. Category 2 adds the halfword
            // at kPrClothing + 2 of the player's record, or 0 without a player.
            s->exclusions[0] = s->items[0];
            s->exclusions[1] = s->items[1];
            int32_t n = 2;
            if (category == 2) s->exclusions[n++] = player() != nullptr ? u16_at(player() + kPrClothing + 2) : 0;
            shop_pick_items(&item, 1, s->exclusions, n, category, category == 0 ? kCategoryZeroList : 0, 0);
        }
        s->items[i + 1] = item;
    }
    s->items[4] = row.single ? kSingleOffer : s->items[1 + random_below(3)];
}

// The island room's pieces offered for the item in question.
void room_items(request_chat_state* s, Exchange exchange) {
    const uint8_t* p = player();
    const uint16_t wanted = wanted_item();
    uint16_t other = 0;
    // For kOfferOnly no other owner is looked up, so items[1] becomes 0, which is not furniture
    // and gets no words in offer_words. Only items[1] to items[3] are written here, the same three
    // that offer_words reads on these rows.
    if (exchange == kOtherOwner || exchange == kOtherOwnerAndOwn) npc_island_pick_other_owner(p, wanted, &other);
    s->items[1] = exchange == kWantedAndOffer ? wanted : other;
    s->items[2] = exchange == kOtherOwnerAndOwn ? npc_island_pick_own(p, wanted) : npc_island_pick_untaken();
    s->items[3] = npc_island_pick_of_player(p);
}

// Chooses the item first, then what is offered for it, then the price. Rows 14-17 have no picker:
// they draw only a price and leave first_slot and the items as the state already had them. When no
// pocket slot fits, first_slot is -1 and items[0] is 0.
void offer_setup(npc_request_control* c, request_chat_state* s, const OfferRow& row) {
    if (row.picker != kNoPicker) {
        s->first_slot = pick_item_in_question(c, row.picker);
        s->items[0] = slot_ok(s->first_slot) ? player_pocket_item(player(), s->first_slot) : 0;
        if (row.exchange == kShop)
            shop_items(s, row);
        else
            room_items(s, row.exchange);
    }
    const int32_t low = price_bound(row.low), high = price_bound(row.high);
    // Takes the smaller bound as the base, since a wallet bound need not be in order. For 100 to
    // 3000 and a draw of 0.123, the part is 356, cut to 350, and the price is 450. Only the part
    // is rounded, so a base that is not a multiple of ten shows in the price.
    const int32_t from = low < high ? low : high, span = low < high ? high - low : low - high;
    int32_t part = static_cast<int32_t>(random_float01() * static_cast<float>(span));
    if (row.tens) part -= part % 10;
    s->price = from + part;
}

// The words of an offer that stands: the item in question, the items offered (of the room's pieces
// only the furniture; the trade partner's name with them) and the price.
void offer_words(const request_chat_state* s, const OfferRow& row) {
    if (row.picker != kNoPicker) {
        errand_insert_item_slot(s->items[0], 0);
        if (row.exchange == kShop) {
            for (int32_t i = 1; i < 5; i++) errand_insert_item_slot(s->items[i], i);
        } else {
            for (int32_t i = 1; i <= 3; i++)
                if (furniture(s->items[i])) errand_insert_item_slot(s->items[i], i);
            if (row.exchange != kOfferOnly && partner() != nullptr) mMsg_set_insert_word(18, partner(), 8);
        }
    }
    request_insert_grouped(19, s->price);
}

// The island villager hands a piece over: the pending return is settled, a piece of today's list
// leaves the list and its take is undone, any other piece leaves its owner's memory.
void room_piece_leaves(uint16_t item) {
    if (!furniture(item)) return;
    NpcIslandState& island = npc_island_state();
    // The pending piece is tested first and ends the method, so settling it touches neither
    // today's list nor the rest of the room's memory.
    if (furniture_items_same(item, island.pending_item)) {
        island.pending_item = 0;
        player_id_clear(island.pending_person);
        return;
    }
    if (!npc_island_drop_today(item)) npc_island_remove(item);
}

// Keeps a slot that is in range, even if something lies in it; otherwise looks for a pocket
// holding 0, an empty one. Without a player the result is -1, which is why villager_gives tests
// the slot again.
int32_t slot_for_item(int32_t slot) {
    if (slot_ok(slot)) return slot;
    return player() != nullptr ? player_pocket_find(player(), 0) : -1;
}

// Books the whole transfer at once, pocket and island room together, and then starts the
// hand-over. The message is locked against advancing meanwhile. Wait kind 11 marks the villager
// giving, 10 the player giving; both continue at step 5.
void villager_gives(npc_request_control* c, uint16_t item, int32_t slot) {
    c->copy.item = item;
    if (slot_ok(slot) && player() != nullptr) player_pocket_set(player(), slot, item, 0);
    room_piece_leaves(item);
    c->setup_proc(c, kSetupGiveItem);
    if (message_window* w = mMsg_get_window()) mMsg_lock_advance(w);
    c->wait_kind = 11;
    c->step = 5;
}

void player_gives(npc_request_control* c, request_chat_state* s, uint16_t copy_item, int32_t kind) {
    const uint16_t item = s->items[0];
    // Read before the slot is emptied below, because the request to the player carries the item's
    // condition.
    const int32_t condition =
        slot_ok(s->first_slot) && player() != nullptr ? player_pocket_condition(player(), s->first_slot) : 0;
    if (c->play != nullptr) player_lib_request_70(c->play, item, kind, condition, 0);
    c->copy.item = copy_item;
    // The slot is cleared only if it still holds the item in question, so a pocket that changed
    // since the offer keeps its contents.
    if (slot_ok(s->first_slot) && player() != nullptr && player_pocket_item(player(), s->first_slot) == item)
        player_pocket_set(player(), s->first_slot, 0, 0);
    if (furniture(item)) npc_island_take_today(item);
    c->wait_kind = 10;
    c->step = 5;
}

} // namespace

request_chat_state& request_chat_a_state(void) { return g_chat_a; }

// Returns 1 when the offer stands and 0 for an unknown number or an offer that
// request_offer_payable turns down. The words are put in only after that test, so a withdrawn
// offer leaves the message inserts alone.
int32_t request_chat_a_offer(npc_request_control* c, int32_t value) {
    if (value < 1 || value > 21) return 0;
    offer_setup(c, &g_chat_a, kOffers[value - 1]);
    if (!request_offer_payable(&g_chat_a)) {
        request_offer_withdraw(&g_chat_a);
        return 0;
    }
    offer_words(&g_chat_a, kOffers[value - 1]);
    return 1;
}

// Settles the last offer. Each run of four numbers maps onto items[1] to items[4]: 1-4, 14-17 and
// 18-21 hand that item to the player, and 5-8 take items[0] while the villager's copy gets that
// item. Unknown numbers return 0 and change nothing.
int32_t request_chat_a_trade(npc_request_control* c, int32_t value) {
    request_chat_state* s = &g_chat_a;
    if (value >= 1 && value <= 4) {
        villager_gives(c, s->items[value], slot_for_item(s->second_slot));
    } else if (value >= 5 && value <= 8) {
        player_gives(c, s, s->items[value - 4], 7);
    } else if (value >= 9 && value <= 12) {
        // All four numbers do the same here, as the player hands over the bag whichever item was
        // chosen. The wallet stops at zero: 500 less a price of 800 leaves 0, not a negative
        // amount stored as a huge unsigned one.
        if (c->play != nullptr) player_lib_request_70(c->play, kBag, 7, 0, 0);
        c->copy.item = kBag;
        const int32_t left = wallet() - s->price;
        set_wallet(left < 0 ? 0 : left);
        c->wait_kind = 10;
        c->step = 5;
    } else if (value == 13 || value == 23) {
        player_gives(c, s, c->copy.item, 7);
    } else if (value == 24) {
        // Narrower than clothing() by one value: 0x24FF is left out. Items inside the range are
        // counted as an activity and handed over with kind 6 instead of 7.
        const bool cloth = s->items[0] >= 0x2400 && s->items[0] <= 0x24FE;
        if (cloth) activity_count(kClothingActivity);
        player_gives(c, s, c->copy.item, cloth ? 6 : 7);
    } else if (value >= 14 && value <= 17) {
        // Uses first_slot, the pocket player_gives empties, so the villager's item takes the place
        // of the one given away.
        villager_gives(c, s->items[value - 13], slot_for_item(s->first_slot));
    } else if (value >= 18 && value <= 21) {
        villager_gives(c, s->items[value - 17], slot_for_item(s->second_slot));
    } else if (value == 22) {
        c->copy.item = kBag;
        c->setup_proc(c, kSetupGiveItem);
        if (message_window* w = mMsg_get_window()) mMsg_lock_advance(w);
        request_offer_pay(s);
        c->wait_kind = 11;
        c->step = 5;
    } else {
        return 0;
    }
    return 1;
}
