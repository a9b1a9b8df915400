/*
 * Runs the turnip seller's conversation as a small state machine over the message window. The talk
 * opens on the price list; an accepted choice leads to a sale, then to the payment handover, then
 * to handing the pack over and the offer of another, which loops back into a sale. set_talk_proc
 * enters a process by running its start step at once, and talk_step then calls its main step until
 * the talk demo ends. The chosen pack and the process number live in the actor, while demo board
 * values and the handover table tell a process when to move on.
 */
#include "actor/special/ac_pack_seller.h"

#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_font.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_turnip.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"

namespace {

constexpr int32_t kMetEntries = 5;
constexpr int32_t kIdBytes = 20;
constexpr uint16_t kMoneyBag = 0x2101;
// Insert word 0 is the price of one turnip and words 1-3 are the pack prices, in the order of
// kTurnipPacks. At a unit price of 90 the words read 90, 900, 4500 and 9000.
constexpr int32_t kPriceWordMultipliers[4] = {1, 10, 50, 100};

npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }
int32_t answer() { return choice_selected_answer(choice_get_window()); }

void set_talk(pack_seller* s, PlayState* play, int32_t n) { s->set_talk_proc(s, play, n); }

// A pack number outside 0-2 falls back to the first pack, so the table is never read out of
// bounds.
const turnip_pack& chosen(const pack_seller* s) { return kTurnipPacks[s->pack < 0 || s->pack > 2 ? 0 : s->pack]; }

bool met_before() {
    // The entry is found by player number but compared by player id, so another player's id left
    // under the same number does not count as met.
    const uint8_t* me = player_current();
    const uint8_t* entry = pack_seller_met_entry(common_data.rt.player_no);
    return me != nullptr && entry != nullptr && player_id_equal_bool(entry, me) != 0;
}

// ---- Talk processes --------------------------------------------------------------------------

void price_list_start(pack_seller*, PlayState*) {
    const int32_t unit = pack_seller_unit_price();
    for (int32_t w = 0; w < 4; w++) {
        uint8_t text[5];
        const int32_t n = font_number_to_text(text, sizeof text, unit * kPriceWordMultipliers[w], 5, 1, 0, 0);
        mMsg_set_insert_word(window(), w, text, n);
    }
    // Clears the choice signal so that pack_choice waits for a new answer instead of acting on an
    // earlier one.
    demo_board_set(4, 9, 0);
}

void pack_choice(pack_seller* s, PlayState* play) {
    // Serves both the first list and the offer of another pack. Nothing is consumed until the
    // board signals a choice and the window has stopped at its continue point.
    if (demo_board_get(4, 9) == 0 || !mMsg_is_waiting_at_continue(window())) return;
    const int32_t a = answer();
    if (a >= 0 && a <= 2)
        set_talk(s, play, s->process == kPackPriceList ? kPackFirstSale : kPackFurtherSale);
    else if (a == 3)
        set_talk(s, play, kPackIdle);
    else
        return;
    demo_board_set(4, 9, 0);
    // The pack may be stored after the switch because neither sale process has a start step; sale
    // first reads it on a later call.
    s->pack = a;
}

void sale(pack_seller* s, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    const bool first = s->process == kPackFirstSale;
    uint8_t* me = player_current();
    // A pocket holding item 0 is an empty one. It is looked for before the money is touched, so a
    // player with full pockets is not charged.
    const int32_t slot = me != nullptr ? player_pocket_find(me, 0) : -1;
    if (slot < 0) {
        mMsg_set_next_message(window(), first ? 1807 : 1814);
        set_talk(s, play, kPackIdle);
        return;
    }
    const turnip_pack& pack = chosen(s);
    // With a unit price of 90, the 50-pack costs 90 * 50 = 4500.
    const int32_t price = pack_seller_unit_price() * pack.count;
    if (player_can_afford(price)) {
        player_pay(price);
        player_pocket_set(me, slot, pack.item, 0);
        mMsg_set_next_message(window(), 1809);
        set_talk(s, play, kPackPayBag);
    } else {
        mMsg_set_next_message(window(), first ? 1808 : 1815);
        set_talk(s, play, kPackIdle);
    }
}

void hand_pack_start(pack_seller* s, PlayState*) {
    // Runs on entering kPackAnother, before a new choice overwrites the pack number, so the item
    // put on the board is the pack just bought.
    demo_board_set(5, 0, chosen(s).item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
}

void pay_bag_start(pack_seller*, PlayState* play) {
    // The window stays locked through the whole money bag handover; paid releases it.
    mMsg_lock_advance(window());
    player_lib_request_70(play, kMoneyBag, 7, 0, 0);
}
void pay_bag(pack_seller* s, PlayState* play) {
    const handover_service_table* h = service_table_pointers().handover;
    if (h == nullptr || h->state != 2) return;
    demo_board_set(4, 1, 3);
    set_talk(s, play, kPackPaid);
}

void paid(pack_seller* s, PlayState* play) {
    const handover_service_table* h = service_table_pointers().handover;
    // The handover is finished when no giver is registered any more. Unlocking earlier would let
    // the text run on while the bag is still changing hands.
    if (h != nullptr && h->giver != nullptr) return;
    mMsg_unlock_advance(window());
    set_talk(s, play, kPackHandOver);
}

void hand_over(pack_seller* s, PlayState* play) {
    if (demo_board_get(4, 1) == 2) set_talk(s, play, kPackAnother);
}

using PackStart = void (*)(pack_seller* s, PlayState* play);
constexpr int32_t kProcesses = 8;
// Both tables are indexed by the kPack process numbers and must stay in step with that enum. A
// null start means nothing happens on entry; a null main leaves the process without per-step work.
constexpr PackStart kStarts[kProcesses] = {nullptr, &price_list_start, nullptr, &hand_pack_start,
                                           nullptr, &pay_bag_start,    nullptr, nullptr};
constexpr PackTalkProc kMains[kProcesses] = {nullptr, &pack_choice, &sale, &pack_choice,
                                             &sale,   &pay_bag,     &paid, &hand_over};

void set_talk_proc(pack_seller* s, PlayState* play, int32_t n) {
    if (n < 0 || n >= kProcesses) return;
    // Process and main step are stored before the start step runs, so a start step already sees
    // the new state. Numbers outside the table leave the current process untouched.
    s->process = n;
    s->talk_proc = kMains[n];
    if (kStarts[n] != nullptr) kStarts[n](s, play);
}

// ---- Talk hooks ------------------------------------------------------------------------------

void greeting(Actor*, PlayState*) { demo_set_talk_message(met_before() ? 1816 : 1789); }
void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &greeting); }

int32_t talk_ready(Actor* actor, PlayState* play) {
    // The id is written here and not in greeting, because greeting chooses between the two opening
    // messages by reading this same entry.
    if (!met_before()) {
        uint8_t* entry = pack_seller_met_entry(common_data.rt.player_no);
        if (const uint8_t* me = player_current(); me != nullptr && entry != nullptr) player_id_copy(entry, me);
    }
    set_talk(pack_seller_of(actor), play, kPackPriceList);
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    pack_seller* s = pack_seller_of(actor);
    // The process runs before the check for the end of the talk, so it still gets a call on the
    // step in which demo 7 stops. Returning 0 keeps the talk going, 1 ends it.
    if (s->talk_proc != nullptr) s->talk_proc(s, reinterpret_cast<PlayState*>(game_current_state));
    if (demo_is_running(7, actor)) return 0;
    event_set_flags(kPackSellerEvent, 64);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 3, &talk_offer, &talk_ready, &talk_step};

void seller_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kRecord);
    pack_seller* s = pack_seller_of(actor);
    s->pack = 0;
    s->process = kPackIdle;
    s->talk_proc = nullptr;
    // set_talk reaches the state machine through this pointer, so it must be set before a talk can
    // start.
    s->set_talk_proc = &set_talk_proc;
}

void seller_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kPackSellerEvent, actor);
}

} // namespace

int32_t pack_seller_unit_price(void) { return turnip_record().price[0]; }

uint8_t* pack_seller_met_entry(int32_t player) {
    // Entries are 20 bytes apart: player 2 starts 40 bytes into the block. Callers must handle
    // null for a number outside 0-4.
    if (player < 0 || player >= kMetEntries) return nullptr;
    return common_data.save.control_events + kEventBlockPlayers + player * kIdBytes;
}

const ActorProfile pack_seller_profile = {kPackSellerProfile,
                                          kPartVillagers,
                                          0,
                                          static_cast<int16_t>(kPackSellerId),
                                          3,
                                          sizeof(pack_seller),
                                          &seller_ct,
                                          &seller_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};

void install_pack_seller(void) { m_actor_register_profile(kPackSellerProfile, &pack_seller_profile); }
