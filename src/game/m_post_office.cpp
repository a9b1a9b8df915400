/*
 * Holds undelivered letters in a few slots of the save data and moves them into house mailboxes
 * when a delivery falls due. Letters enter through post_office_store; the per-frame and catch-up
 * functions check the due time, then either move the letters at once or, for the frame function,
 * may call the carrier instead. Both advance next_delivery and clear the forced flag once that has
 * worked. Two broadcast letters are kept apart from the slots, each with a mask of the houses
 * already served. The counters and house_mask are derived from the slots, and recount rebuilds
 * them.
 */
#include "game/m_post_office.h"

#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_turnip.h"
#include "game/m_string.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

#include <cstring>

// While nonzero, delivery_due answers true whatever the clock says. It is cleared once a delivery
// or a carrier call has succeeded.
uint8_t post_office_delivery_forced = 0;

namespace {

// The status byte value that marks a letter slot as free; a status of 0 therefore means an
// occupied slot.
constexpr uint8_t kEmpty = 255;

// Per-player pending mail in the player record.
constexpr uint32_t kLotteryMonth = kPrTicketMonth;
constexpr uint32_t kLotteryTickets = kPrTicketCount;
constexpr uint32_t kSendFlag = 4230;
// Start of five 4-byte entries: the item code in the first two bytes, then a byte that selects the
// letter text. Item 0 means an unused entry.
constexpr uint32_t kPendingDeliveries = 4264;

PostOfficeRecord* po(void) { return post_office_record(); }

bool is_free(const uint8_t* letter) { return letter[kMailStatus] == kEmpty; }

// The house whose owner is the letter's addressee (a player), or -1.
int32_t addressee_house(const uint8_t* letter) {
    if (letter[kMailAddresseeKind] != 0) return -1;
    for (int32_t h = 0; h < kHouses; h++) {
        const uint8_t* owner = house_record(h) + kHouseOwner;
        // The empty test comes first so that an empty addressee cannot match a house without an
        // owner.
        if (!player_id_is_empty(owner) && player_id_equal(owner, letter + kMailAddressee)) return h;
    }
    return -1;
}

int32_t mailbox_count(int32_t house) {
    const uint8_t* box = house_mailbox(house);
    int32_t n = 0;
    for (int32_t i = 0; i < kHouseMailboxLetters; i++) n += !is_free(box + i * kMailLetterBytes);
    return n;
}

uint8_t* free_slot(void) {
    for (auto& slot : po()->general_store)
        if (is_free(slot)) return slot;
    return nullptr;
}

// Delivers the general store to one house (-1: every house); true when no letter had to stay.
bool deliver(int32_t house) {
    // With one house given, letters for other houses stay in the store without making the result
    // false; only a full mailbox does that.
    bool complete = true;
    for (auto& slot : po()->general_store) {
        if (is_free(slot)) continue;
        const int32_t h = addressee_house(slot);
        if (h < 0) {
            // A player letter whose addressee no longer owns a house is dropped and leaves its
            // count here. Other letters are cleared too, but their count is zeroed once after the
            // loop.
            if (slot[kMailAddresseeKind] == 0) po()->player_letter_count--;
            mail_clear(slot);
            continue;
        }
        if (house >= 0 && h != house) continue;
        if (mailbox_put(h, slot)) {
            po()->player_letter_count--;
            mail_clear(slot);
        } else {
            // The mailbox is full: the letter keeps its slot and is tried again at the next
            // delivery.
            complete = false;
        }
    }
    // Letters not addressed to players were all cleared by the loop, even when only one house was
    // asked for.
    po()->other_letter_count = 0;
    return complete;
}

// Rebuilds the counters and the mask from the slots themselves, discarding letters that have no
// house. Waiting letters for houses 0 and 2 give the mask 5.
void recount(void) {
    int16_t count = 0, mask = 0;
    for (auto& slot : po()->general_store) {
        if (is_free(slot)) continue;
        const int32_t h = addressee_house(slot);
        if (h < 0) {
            mail_clear(slot);
            continue;
        }
        count++;
        mask = static_cast<int16_t>(mask | (1 << h));
    }
    po()->player_letter_count = count;
    po()->house_mask = mask;
    po()->other_letter_count = 0;
}

void deliver_broadcast(const uint8_t* letter, int16_t* done, int32_t house) {
    if (*done & (1 << house)) return;
    const uint8_t* owner = house_record(house) + kHouseOwner;
    // A house without an owner skips the copying and is still marked as served, so someone who
    // moves in later does not get this broadcast.
    if (!player_id_is_empty(owner)) {
        const int32_t player = house_find_owner(house);
        // Returning here leaves the house's bit clear, so the broadcast is offered again at a
        // later delivery. A full mailbox below has the same effect.
        if (player < 0 || player > 3 || event_player_flag_a_or_c(player)) return;
        alignas(4) uint8_t copy[kMailLetterBytes];
        mail_copy(copy, letter);
        // The addressee is written into a copy because the stored letter must still serve the
        // other houses.
        mail_set_person(copy + kMailAddressee, owner);
        if (!mailbox_put(house, copy)) return;
    }
    *done = static_cast<int16_t>(*done | (1 << house));
}

void deliver_broadcasts(int32_t house) {
    deliver_broadcast(po()->broadcast_a, &po()->broadcast_a_done, house);
    const int32_t kind = event_special_period_kind();
    const uint8_t type = po()->broadcast_b[kMailType];
    // The second broadcast goes out only while the special period matches its type; outside it,
    // the done bits stay as they are.
    if ((type == 2 && kind == 'N') || (type == 3 && kind == 'K'))
        deliver_broadcast(po()->broadcast_b, &po()->broadcast_b_done, house);
}

// Builds a letter of the player's pending mail and puts it into the house's mailbox.
bool send_pending_letter(int32_t house, const uint8_t* player, int32_t template_no, uint16_t present) {
    alignas(4) uint8_t letter[kMailLetterBytes];
    mail_clear(letter);
    uint8_t position = 0;
    // The text is filled with the words last set by text_set_letter_word, so callers must set them
    // before calling.
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, template_no);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailType] = 7;
    letter[kMailPaper] = 55;
    std::memcpy(letter + kMailPresent, &present, 2);
    mail_set_person(letter + kMailAddressee, player);
    letter[kMailAddresseeKind] = 0;
    return mailbox_put(house, letter);
}

// Sends what fits in the mailbox and leaves the rest in the player record for a later call.
void send_pending_mail(int32_t house, uint8_t* player) {
    if (player[kSendFlag] != 1) return;
    const int32_t month = player[kLotteryMonth];
    int32_t tickets = player[kLotteryTickets];
    if (tickets > 0 && month >= 1 && month <= 12) {
        uint8_t name[9], ordinal[4];
        std::memset(name, ' ', sizeof name);
        std::memset(ordinal, ' ', sizeof ordinal);
        string_month_name(name, month);
        const RtcDateTime& now = game_clock().now;
        string_day_ordinal(ordinal, rtc_days_in_month(now.year, month));
        text_set_letter_word(4, name, 9);
        text_set_letter_word(5, ordinal, 4);
        // At most five tickets go into one letter: 12 tickets make letters of 5, 5 and 2. A full
        // mailbox ends the loop, and the remainder is stored back below.
        while (tickets > 0) {
            const int32_t k = tickets < 5 ? tickets : 5;
            // The present code combines month and ticket number: five tickets for month 1 give
            // 0x2BF8 + 8 + 4 = 0x2C04.
            if (!send_pending_letter(house, player, 87, static_cast<uint16_t>(0x2BF8 + 8 * month + (k - 1)))) break;
            tickets -= k;
        }
        player[kLotteryTickets] = static_cast<uint8_t>(tickets);
    }
    for (int32_t i = 0; i < 5; i++) {
        uint8_t* entry = player + kPendingDeliveries + 4 * i;
        uint16_t item;
        std::memcpy(&item, entry, 2);
        if (item == 0) continue;
        uint8_t name[16];
        item_name_get(name, item);
        text_set_letter_word(0, name, 16);
        // Stopping before the entry is cleared keeps this item and the later ones pending.
        if (!send_pending_letter(house, player, 73 + entry[2], item)) break;
        std::memset(entry, 0, 4);
    }
}

bool delivery_due(void) {
    const RtcDateTime& now = game_clock().now;
    return post_office_delivery_forced || rtc_compare(&po()->next_delivery, &now) == 1;
}

bool director_set(const DirectorRecord* record) { return record != nullptr && record->actor != nullptr; }

// Calls the mail carrier to the player in the town; true when it was created.
bool call_carrier(PlayState* play, int32_t column, int32_t row, uint32_t flags) {
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr) return false;
    if (flags & 1) {
        int32_t kc = 0, kr = 0;
        field_find_block_of_kind(&kc, &kr, 16);
        // The carrier starts in the neighbouring block on the side of the kind-16 block, at the
        // edge that touches the player's block. With the player in column 2 and that block in
        // column 4, this is column 3, unit 0; otherwise it is the column to the left, unit 15.
        const bool right = column < kc;
        return npc->make_npc(play, 0xD011, 255, -1, 0, column + (right ? 1 : -1), row, right ? 0 : 15, 7) == 1;
    }
    // In the other case the carrier appears in the player's own block, three units to the lower x
    // side of the actor found here.
    const Actor* office = m_actor_find_name(&play->actors, 0x5808, 1);
    if (office == nullptr) return false;
    int32_t ux, uz;
    if (!field_pos_to_unit_in_block(&ux, &uz, &office->world.pos)) return false;
    return npc->make_npc(play, 0xD011, 255, -1, 1, column, row, ux - 3, uz) == 1;
}

} // namespace

PostOfficeRecord* post_office_record(void) { return reinterpret_cast<PostOfficeRecord*>(common_data.save.post_office); }

// Leaves the source letter untouched; a caller that moves a letter must clear it itself, and only
// after true.
bool mailbox_put(int32_t house, const uint8_t* letter) {
    uint8_t* box = house_mailbox(house);
    const int32_t slot = mail_find_empty(box, kHouseMailboxLetters);
    if (slot < 0) return false;
    mail_copy(box + slot * kMailLetterBytes, letter);
    return true;
}

bool post_office_store(uint8_t* letter, int32_t kind) {
    // A new broadcast replaces the old one and clears its done mask, so every house is due again.
    // Unlike an accepted letter of kind 0, the caller's copy is not cleared.
    if (kind == 1 || kind == 2) {
        mail_copy(kind == 1 ? po()->broadcast_a : po()->broadcast_b, letter);
        (kind == 1 ? po()->broadcast_a_done : po()->broadcast_b_done) = 0;
        return true;
    }
    if (kind != 0) return false;
    switch (letter[kMailAddresseeKind]) {
    case 0: {
        const int32_t h = addressee_house(letter);
        // Letters already in the mailbox count together with those waiting; once there are ten,
        // the next one is refused.
        if (h < 0 || post_office_letters_for_house(h) > 9) return false;
        uint8_t* slot = free_slot();
        if (slot == nullptr) return false;
        mail_copy(slot, letter);
        mail_clear(letter);
        po()->player_letter_count++;
        po()->house_mask = static_cast<int16_t>(po()->house_mask | (1 << h));
        return true;
    }
    // Such a letter occupies a slot only until the next delivery, where it has no house and is
    // cleared.
    case 1: {
        if (!npc_letter_check(letter)) npc_receive_letter(letter);
        uint8_t* slot = free_slot();
        if (slot == nullptr) return false;
        mail_copy(slot, letter);
        mail_clear(letter);
        po()->other_letter_count++;
        return true;
    }
    // Takes no slot, yet counts as a stored letter until a delivery zeroes the counter.
    case 2:
        museum_receive_letter(letter);
        mail_clear(letter);
        po()->other_letter_count++;
        return true;
    default: return false;
    }
}

int32_t post_office_count(void) { return po()->player_letter_count + po()->other_letter_count; }

int32_t post_office_letters_for_house(int32_t house) {
    int32_t n = mailbox_count(house);
    for (auto& slot : po()->general_store)
        if (!is_free(slot) && addressee_house(slot) == house) n++;
    return n;
}

// Stored letters go first, so broadcasts only get the mailbox space that is left.
void post_office_deliver_all(void) {
    deliver(-1);
    recount();
    for (int32_t h = 0; h < kHouses; h++) deliver_broadcasts(h);
}

void post_office_deliver_house(int32_t house) {
    // The mask bit may go only when no letter for this house is still waiting.
    if (deliver(house)) po()->house_mask = static_cast<int16_t>(po()->house_mask & ~(1 << house));
    deliver_broadcasts(house);
}

RtcDateTime post_office_next_delivery(const RtcDateTime& t) {
    RtcDateTime next = t;
    next.min = next.sec = 0;
    // 8:59 gives 9:00 and 9:00 gives 17:00 on the same day; from 17:00 on, the result is 9:00 on
    // the next day.
    if (t.hour <= 8)
        next.hour = 9;
    else if (t.hour <= 16)
        next.hour = 17;
    else {
        next.hour = 9;
        rtc_add_days(&next, 1);
    }
    return next;
}

void post_office_reset(void) {
    std::memset(po(), 0, sizeof *po());
    // The zeroed slots would read as occupied, because a free slot has status 255, so each one
    // must be cleared explicitly.
    for (auto& slot : po()->general_store) mail_clear(slot);
    mail_clear(po()->broadcast_a);
    mail_clear(po()->broadcast_b);
    // Marks all four houses as served, so the cleared broadcast letters are not handed out.
    po()->broadcast_a_done = po()->broadcast_b_done = 0x000F;
    po()->next_delivery = game_clock().now;
}

void post_office_catch_up(void) {
    const RtcDateTime now = game_clock().now;
    const RtcDateTime& saved = common_data.save.header.save_time;
    // The result tested is the opposite of the one delivery_due takes as due: a clock now behind
    // the save time forces a delivery, since next_delivery could otherwise lie far ahead.
    if (!rtc_equal_fields(&saved, &kRtcEmpty, kRtcAll) && rtc_compare(&saved, &now) == -1)
        post_office_delivery_forced = 1;
    bool delivered = false;
    if (delivery_due()) {
        po()->next_delivery = post_office_next_delivery(now);
        post_office_delivery_forced = 0;
        deliver(-1);
        recount();
        delivered = true;
    }
    const int32_t player = common_data.rt.player_no;
    // Runs whether or not a delivery was due. It comes after the stored letters and before the
    // broadcasts, which sets who gets the mailbox space first.
    if (!mLd_player_is_visitor() && player < 4) send_pending_mail(house_of_player(player), player_record(player));
    if (delivered)
        for (int32_t h = 0; h < kHouses; h++) deliver_broadcasts(h);
    recount();
}

void post_office_frame(PlayState* play) {
    const ServiceTablePointers& services = service_table_pointers();
    const bool a = director_set(services.director_12), b = director_set(services.director_35);
    // If either director is set, the delivery waits, except when director_12 is set with kind 1.
    if ((a || b) && !(a && services.director_12->kind == 1)) return;
    const int32_t scene = static_cast<int32_t>(common_data.save.header.scene);
    // In these scenes the delivery is only postponed: next_delivery stays in the past, so a later
    // frame picks it up.
    if (scene == 19 || scene == 27 || scene == 28 || scene == 33 || scene == 34) return;
    if (!delivery_due()) return;
    bool done = false;
    int32_t column = 0, row = 0;
    uint32_t flags = 0;
    // Outside the town the flags stay 0, which leads to the immediate delivery below.
    if (scene == kTownScene && field_player_block(&column, &row)) flags = field_block_kind_flags(column, row);
    // Blocks with flag 1 call the carrier; those with flag 0x10 do so only for a forced delivery
    // and otherwise keep waiting. Elsewhere the letters are moved at once.
    if (flags & 1)
        done = call_carrier(play, column, row, flags);
    else if (flags & 0x10)
        done = post_office_delivery_forced && call_carrier(play, column, row, flags);
    else {
        post_office_deliver_all();
        done = true;
    }
    // A failed carrier call leaves the due time and the forced flag alone, so the next frame tries
    // again.
    if (!done) return;
    po()->next_delivery = post_office_next_delivery(game_clock().now);
    post_office_delivery_forced = 0;
}
