/*
 * Keeps the errands as packed bytes inside the saved records: slot errands and delivery errands in
 * the current player's record, and one own errand in each villager's record. The first two header
 * bytes hold state, type, deadline flag and step, and nearly every routine here reads or rewrites
 * them through the same few helpers. When an item moves between pocket slots, errand_hold picks
 * its errand up into one shared held errand and errand_hand_over puts it down, so the two calls
 * belong together in that order. For an own errand answered by letter, errand_letter_received
 * stores the sender, reward class and reward item, which errand_send_thanks later turns into a
 * letter in that player's mailbox.
 */
#include "game/m_errand.h"

#include "game/native_fields.h"

#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_string.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_field_item.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr uint32_t kIdBytes = 14;
constexpr uint32_t kPlayerIdBytes = 20;
constexpr uint32_t kPrCollectionFlags = 4354;
// Fills the five slot bits of the slot-and-kind byte, so writing it to the whole byte also sets
// the kind to 0.
constexpr int32_t kNoSlot = 31;
constexpr int32_t kDeliveryKind = 2;

// Bits 0-1 are the state, 2-7 the type, 8 the deadline flag and 9-12 the step; bits 13-15 lie
// outside these fields.
uint16_t header_bits(const uint8_t* h) { return u16_at(h); }

// Days of the deadline window by state and type (-1: no rule), without the step-0 extra.
int32_t deadline_days(int32_t state, int32_t type, int32_t step) {
    static constexpr int8_t kOwn[7] = {1, 1, 1, 3, 3, 3, 2};
    static constexpr int8_t kOwnExtra[7] = {3, 3, 3, 3, 3, 3, 2};
    switch (state) {
    case kErrandSlot: return type <= 3 ? 2 : -1;
    case kErrandDelivery: return type <= 2 ? 2 : type <= 14 ? 0 : -1;
    case kErrandOwn: return type <= 6 ? kOwn[type] + (step == 0 ? kOwnExtra[type] : 0) : -1;
    default: return -1;
    }
}

// With no current player, the errands of record 0 are read and written instead, so callers do not
// test for null.
uint8_t* current_record() {
    uint8_t* record = player_current();
    return record != nullptr ? record : player_record(0);
}

// One 32-bit word packs two bits per slot: slot 3 sits in bits 6 and 7. Callers check the slot
// range first, since a shift of 32 or more is undefined. The value 2 marks a slot whose errand is
// looked up among the deliveries.
int32_t slot_bits_of(int32_t slot) {
    uint32_t bits;
    std::memcpy(&bits, current_record() + kPrSlotBits, 4);
    return static_cast<int32_t>((bits >> (2 * slot)) & 3);
}

// The two-byte id kept for a slot. It is matched against a delivery's giver, and 0 is treated as
// nothing there.
uint16_t known_id(int32_t slot) { return u16_at(current_record() + kPrKnownIds + 2 * slot); }

// One byte holds both values, the slot in the low five bits and the kind in the top three: 0x43 is
// slot 3, kind 2.
int32_t delivery_slot(const uint8_t* d) { return d[kDeliverySlotKind] & 0x1F; }
int32_t delivery_kind(const uint8_t* d) { return d[kDeliverySlotKind] >> 5; }

// The first non-empty delivery errand of a slot given by a villager.
int32_t delivery_of(int32_t slot, uint16_t giver) {
    for (int32_t i = 0; i < kDeliveryErrands; i++) {
        const uint8_t* d = errand_delivery(i);
        if (!errand_is_empty(d) && delivery_slot(d) == slot && u16_at(d + kDeliveryGiver) == giver) return i;
    }
    return -1;
}

// The source tells how to read the rest. With 0 the errand itself is in held.errand and its slot
// has been emptied; with 1 held.index names a delivery errand that stays in the record; with 3
// nothing is held.
HeldErrand held;

// Moves slot s's villager-slot errand into the held errand (the held errand is emptied when the
// slot has none).
void take_out(int32_t slot, int16_t villager_id) {
    uint8_t* e = errand_slot_errand(slot);
    // Whatever was held is wiped here, so a caller that still needs it must copy it out
    // beforehand.
    quest_clear_list(held.errand, 1);
    held.source = 3;
    held.index = -1;
    held.villager_id = villager_id;
    if (e == nullptr || errand_is_empty(e)) return;
    std::memcpy(held.errand, e, kErrandBytes);
    held.source = 0;
    held.index = slot;
    // Emptied only after the copy, so that the errand exists in one place at a time.
    quest_clear_list(e, 1);
}

// A delivery errand opened by a setter: state 1, bit 1 clear, no deadline, step 2, bit 13 clear,
// kind 2.
void open_delivery(uint8_t* d, int32_t type) {
    uint16_t bits = header_bits(d);
    // The mask keeps bits 14 and 15. The type is not masked, so it must stay below 64 or it would
    // run into the deadline bit; type 5 adds 20 and step 2 adds 1024. The ids, giver and slot keep
    // their old values unless the setter overwrites them.
    bits = static_cast<uint16_t>((bits & 0xC000) | kErrandDelivery | (type << 2) | (2 << 9));
    set_u16(d, bits);
    d[kDeliverySlotKind] = static_cast<uint8_t>((d[kDeliverySlotKind] & 0x1F) | (kDeliveryKind << 5));
}

void set_slot(uint8_t* d, int32_t slot) {
    d[kDeliverySlotKind] = static_cast<uint8_t>((d[kDeliverySlotKind] & 0xE0) | (slot & 0x1F));
}

// The roles value is not masked, so it must be 0 to 3 to leave the upper bits alone.
void set_roles(uint8_t* d, int32_t roles) {
    d[kDeliveryRoles] = static_cast<uint8_t>((d[kDeliveryRoles] & ~3) | roles);
}

// Matches type and step without looking at the state. A cleared errand has type 0 and step 0, so
// the searches made here for types 1 and 2 pass over it.
uint8_t* first_own(int32_t type, int32_t step) {
    for (int32_t v = 0; v < 15; v++) {
        uint8_t* own = errand_villager_own(v);
        if (errand_type(own) == type && errand_step(own) == step) return own;
    }
    return nullptr;
}

int32_t first_own_index(int32_t type, int32_t step) {
    for (int32_t v = 0; v < 15; v++) {
        const uint8_t* own = errand_villager_own(v);
        if (errand_type(own) == type && errand_step(own) == step) return v;
    }
    return -1;
}

uint16_t pick(int32_t kind, int32_t list_type) { return shop_pick_item(kind, list_type); }

} // namespace

int32_t errand_state(const uint8_t* h) { return header_bits(h) & 3; }
int32_t errand_type(const uint8_t* h) { return (header_bits(h) >> 2) & 0x3F; }
int32_t errand_has_deadline(const uint8_t* h) { return (header_bits(h) >> 8) & 1; }
int32_t errand_step(const uint8_t* h) { return (header_bits(h) >> 9) & 0xF; }

// Each value is masked to its width, so one too large cannot spill into its neighbour. Bits 13-15
// are kept, whereas open_delivery drops bit 13.
void errand_set_fields(uint8_t* h, int32_t state, int32_t type, int32_t has_deadline, int32_t step) {
    const uint16_t bits = static_cast<uint16_t>((header_bits(h) & 0xE000) | (state & 3) | ((type & 0x3F) << 2) |
                                                ((has_deadline & 1) << 8) | ((step & 0xF) << 9));
    set_u16(h, bits);
}

// The date is copied even when has_deadline is 0, so the pointer must always lead to a full
// RtcDateTime.
void errand_set_deadline(uint8_t* h, int32_t has_deadline, const void* deadline) {
    errand_set_fields(h, errand_state(h), errand_type(h), has_deadline, errand_step(h));
    std::memcpy(h + kErrandDeadline, deadline, sizeof(RtcDateTime));
}

void quest_header_clear(uint8_t* h) {
    std::memset(h, 0, kErrandHeaderBytes);
    set_u16(h, kErrandEmpty);
}

// The wipe comes first, because it would otherwise erase the empty state that quest_header_clear
// writes.
void quest_clear(uint8_t* own) {
    std::memset(own, 0, kErrandBytes);
    quest_header_clear(own);
    player_id_clear(own + kOwnPlayer);
    own[kOwnByte34] = 3;
}

// Resets the header and the two ids but leaves the other bytes of each errand as they were. A null
// list is ignored.
void quest_clear_list(uint8_t* errands, int32_t n) {
    for (int32_t i = 0; errands != nullptr && i < n; i++) {
        uint8_t* e = errands + i * kErrandBytes;
        quest_header_clear(e);
        npc_id_clear(e + kErrandIdA);
        npc_id_clear(e + kErrandIdB);
    }
}

// Unlike quest_clear_list, this zeroes each errand completely before it writes the empty values.
void quest_clear_list_big(uint8_t* errands, int32_t n) {
    for (int32_t i = 0; errands != nullptr && i < n; i++) {
        uint8_t* d = errands + i * kDeliveryErrandBytes;
        std::memset(d, 0, kDeliveryErrandBytes);
        quest_header_clear(d);
        npc_id_clear(d + kErrandIdA);
        npc_id_clear(d + kErrandIdB);
        npc_id_clear(d + kDeliveryIdC);
        npc_id_clear(d + kDeliveryIdD);
        // Slot 0 is a real slot, so a zeroed byte would name it; 31 stands for no slot, with kind
        // 0.
        d[kDeliverySlotKind] = kNoSlot;
    }
}

HeldErrand& errand_held(void) { return held; }

void quest_reset_current(void) {
    held.villager_id = -1;
    held.index = -1;
    held.source = 3;
    quest_clear_list(held.errand, 1);
}

int32_t errand_is_empty(const uint8_t* h) { return errand_state(h) == kErrandEmpty ? 1 : 0; }
int32_t errand_not_started(const uint8_t* h) { return errand_step(h) == 0 ? 1 : 0; }

// Tests both ends of the deadline window: first the deadline against now, then now against the
// deadline less its days. An errand without the deadline flag is never over.
bool errand_is_over(const uint8_t* h) {
    if (!errand_has_deadline(h)) return false;
    RtcDateTime deadline, now;
    std::memcpy(&deadline, h + kErrandDeadline, sizeof deadline);
    rtc_now(&now);
    if (rtc_compare(&deadline, &now) == 1) return true;
    if (errand_is_empty(h)) return false;
    const int32_t days = deadline_days(errand_state(h), errand_type(h), errand_step(h));
    // With no rule for this state and type, the deadline itself is the sole limit.
    if (days < 0) return false;
    rtc_sub_days(&deadline, days);
    return rtc_compare(&now, &deadline) == 1;
}

// Returns null for a bad slot, which lets callers pass on the -1 of errand_slot_record unchecked.
// errand_delivery does the same for errand_delivery_index.
uint8_t* errand_slot_errand(int32_t slot) {
    if (slot < 0 || slot >= kErrandSlots) return nullptr;
    return current_record() + kPrErrands + slot * kErrandBytes;
}

uint8_t* errand_delivery(int32_t index) {
    if (index < 0 || index >= kDeliveryErrands) return nullptr;
    return current_record() + kPrLargeErrands + index * kDeliveryErrandBytes;
}

uint8_t* errand_villager_own(int32_t villager) {
    if (villager < 0 || villager >= 15) return nullptr;
    return common_data.save.villagers[villager] + kVillagerOwnErrand;
}

// Hands back the slot itself when it holds an errand, otherwise -1.
int32_t errand_slot_record(int32_t slot) {
    const uint8_t* e = errand_slot_errand(slot);
    return e != nullptr && !errand_is_empty(e) ? slot : -1;
}

// Needs the slot's two bits to be 2 and a delivery whose slot and giver both match; the slot's
// known id serves as the giver.
int32_t errand_delivery_index(int32_t slot) {
    if (slot < 0 || slot >= kErrandSlots || slot_bits_of(slot) != 2) return -1;
    return delivery_of(slot, known_id(slot));
}

bool errand_delivery_active(int32_t slot) {
    const uint8_t* d = errand_delivery(errand_delivery_index(slot));
    return d != nullptr && errand_state(d) == kErrandDelivery && delivery_kind(d) == kDeliveryKind;
}

// Prefers a running delivery of kind 2 and otherwise offers the first empty entry, so the caller
// must check the state to know which it got. Null means that every entry is taken and none is of
// that sort.
uint8_t* quest_find_active(void) {
    for (int32_t i = 0; i < kDeliveryErrands; i++) {
        uint8_t* d = errand_delivery(i);
        if (errand_state(d) == kErrandDelivery && delivery_kind(d) == kDeliveryKind) return d;
    }
    for (int32_t i = 0; i < kDeliveryErrands; i++)
        if (errand_is_empty(errand_delivery(i))) return errand_delivery(i);
    return nullptr;
}

bool errand_slot_over(int32_t slot) {
    if (slot < 0 || slot >= kErrandSlots || known_id(slot) == 0) return false;
    const uint8_t* e = errand_slot_errand(slot);
    if (!errand_is_empty(e) && errand_is_over(e)) return true;
    // Looks at every delivery that matches slot and id, not just the first, and does not ask for
    // the slot bits to be 2.
    for (int32_t i = 0; i < kDeliveryErrands; i++) {
        const uint8_t* d = errand_delivery(i);
        if (!errand_is_empty(d) && delivery_slot(d) == slot && u16_at(d + kDeliveryGiver) == known_id(slot) &&
            errand_is_over(d))
            return true;
    }
    return false;
}

// The slot's own errand is preferred, and a delivery is tried if there is none. A nonzero second
// picks id B instead of id A.
bool errand_party_in_town(int32_t slot, int32_t second) {
    const uint8_t* e = errand_slot_errand(errand_slot_record(slot));
    if (e == nullptr) e = errand_delivery(errand_delivery_index(slot));
    if (e == nullptr) return false;
    return npc_record_index_of(e + (second ? kErrandIdB : kErrandIdA)) >= 0;
}

bool errand_party_names(int32_t slot, uint8_t* name_a, uint8_t* name_b) {
    const uint8_t* e = errand_slot_errand(errand_slot_record(slot));
    const uint8_t* d = e == nullptr ? errand_delivery(errand_delivery_index(slot)) : nullptr;
    if (e == nullptr) e = d;
    if (e == nullptr) return false;
    npc_name_of(name_a, e + kErrandIdA);
    // For a kind 2 delivery with this event flag set, the second name is looked up from a
    // temporary id holding just 0xD008, and the stored id B is passed over.
    if (d != nullptr && delivery_kind(d) == kDeliveryKind && event_player_flag_a()) {
        uint8_t special[kIdBytes] = {};
        set_u16(special, 0xD008);
        npc_name_of(name_b, special);
    } else {
        npc_name_of(name_b, e + kErrandIdB);
    }
    return true;
}

// An errand in the slot decides alone: if it is over the answer is false, even when a delivery for
// the same slot is still running.
bool errand_item_deliverable(int32_t slot) {
    if (slot < 0 || slot >= kErrandSlots || known_id(slot) == 0) return false;
    const uint8_t* e = errand_slot_errand(slot);
    if (!errand_is_empty(e)) return !errand_is_over(e);
    const uint8_t* d = errand_delivery(errand_delivery_index(slot));
    return d != nullptr && !errand_is_empty(d) && !errand_is_over(d);
}

// Clears one errand per call, the slot's own first. A delivery tied to the same slot is left until
// a further call.
bool errand_clear_slot(int32_t slot) {
    if (uint8_t* e = errand_slot_errand(errand_slot_record(slot))) {
        quest_clear_list(e, 1);
        return true;
    }
    if (uint8_t* d = errand_delivery(errand_delivery_index(slot))) {
        quest_clear_list_big(d, 1);
        return true;
    }
    return false;
}

int32_t errand_own_find(int32_t type) {
    for (int32_t v = 0; v < 15; v++) {
        const uint8_t* own = errand_villager_own(v);
        if (errand_state(own) == kErrandOwn && errand_type(own) == type) return v;
    }
    return -1;
}

// Checks the state as well as the type, so a cleared errand is not taken for type 0.
int32_t errand_slot_find(int32_t type) {
    for (int32_t s = 0; s < kErrandSlots; s++) {
        const uint8_t* e = errand_slot_errand(s);
        if (errand_state(e) == kErrandSlot && errand_type(e) == type) return s;
    }
    return -1;
}

void errand_hold(int16_t villager_id, int32_t slot) {
    // Anything still held from before is dropped at this point.
    quest_reset_current();
    if (slot < 0 || slot >= kErrandSlots) return;
    uint8_t* e = errand_slot_errand(slot);
    if (!errand_is_empty(e)) {
        std::memcpy(held.errand, e, kErrandBytes);
        held.source = 0;
        held.index = slot;
        held.villager_id = villager_id;
        // The slot gives its errand up, so it must be put down again with errand_hand_over or it
        // is lost.
        quest_clear_list(e, 1);
        return;
    }
    // A delivery is not moved; its index alone is remembered. The villager id is cast to unsigned
    // because the giver is stored that way, and a negative id would not match otherwise.
    if (slot_bits_of(slot) == 2) {
        const int32_t index = delivery_of(slot, static_cast<uint16_t>(villager_id));
        if (index >= 0) {
            held.source = 1;
            held.index = index;
            held.villager_id = villager_id;
            return;
        }
    }
    // Nothing was picked up here, so the source stays 3 and errand_hand_over will put nothing
    // down.
    if (villager_id != 0) held.villager_id = villager_id;
}

void errand_hand_over(int16_t villager_id, int32_t slot) {
    uint8_t* target = errand_slot_errand(slot);
    if (target == nullptr) return;
    // What the slot holds now goes into the hand, so the errand taken out of it is held for that.
    const auto displaced = static_cast<int16_t>(player_pocket_item(current_record(), slot));
    // The held errand is put down only for the id it was picked up with. In any other case
    // take_out below replaces it with whatever the slot had.
    if (held.source != 3 && villager_id == held.villager_id) {
        if (held.source == 0) {
            uint8_t carried[kErrandBytes];
            // A copy is needed because take_out wipes held.errand and refills it with the target's
            // errand. This is what makes a swap work: the errand from slot 2 goes into slot 5
            // while the one from slot 5 ends up held.
            std::memcpy(carried, held.errand, kErrandBytes);
            take_out(slot, displaced);
            std::memcpy(target, carried, kErrandBytes);
        } else {
            // Looked up before take_out, which overwrites held.index. The delivery stays where it
            // is in the record and just gets the new slot number.
            uint8_t* d = errand_delivery(held.index);
            take_out(slot, displaced);
            if (d != nullptr) set_slot(d, slot);
        }
        return;
    }
    take_out(slot, displaced);
}

void errand_open_3(uint8_t* d, uint16_t giver) {
    open_delivery(d, 3);
    set_u16(d + kDeliveryGiver, giver);
}
void errand_open_4(uint8_t* d) { open_delivery(d, 4); }
// The villager goes into both id A and id C, paired with role value 1; open_a_and_d uses id D and
// role value 2.
void errand_open_5(uint8_t* d, const uint8_t* villager, uint16_t giver, int32_t slot) {
    open_delivery(d, 5);
    std::memcpy(d + kErrandIdA, villager, kIdBytes);
    std::memcpy(d + kDeliveryIdC, villager, kIdBytes);
    set_u16(d + kDeliveryGiver, giver);
    set_slot(d, slot);
    set_roles(d, 1);
}
static void open_a_and_d(uint8_t* d, int32_t type, const uint8_t* villager) {
    open_delivery(d, type);
    std::memcpy(d + kErrandIdA, villager, kIdBytes);
    std::memcpy(d + kDeliveryIdD, villager, kIdBytes);
    set_roles(d, 2);
}
void errand_open_6(uint8_t* d, const uint8_t* villager) { open_a_and_d(d, 6, villager); }
void errand_open_10(uint8_t* d, const uint8_t* villager) { open_a_and_d(d, 10, villager); }
// Leaves ids C and D and the roles as they were.
static void open_a_giver_slot(uint8_t* d, int32_t type, const uint8_t* villager, uint16_t giver, int32_t slot) {
    open_delivery(d, type);
    std::memcpy(d + kErrandIdA, villager, kIdBytes);
    set_u16(d + kDeliveryGiver, giver);
    set_slot(d, slot);
}
void errand_open_7(uint8_t* d, const uint8_t* v, uint16_t giver, int32_t slot) {
    open_a_giver_slot(d, 7, v, giver, slot);
}
void errand_open_8(uint8_t* d, const uint8_t* v, uint16_t giver, int32_t slot) {
    open_a_giver_slot(d, 8, v, giver, slot);
}
void errand_open_11(uint8_t* d, const uint8_t* v, uint16_t giver, int32_t slot) {
    open_a_giver_slot(d, 11, v, giver, slot);
}
void errand_open_9(uint8_t* d) {
    open_delivery(d, 9);
    npc_id_clear(d + kErrandIdA);
}
void errand_open_12(uint8_t* d) { open_delivery(d, 12); }
void errand_open_13(uint8_t* d) {
    open_delivery(d, 13);
    npc_id_clear(d + kErrandIdA);
    // Each of the four players has a flag of their own: player 2 sets 0x20000014. A number of 4 or
    // more uses the flag of player 0.
    const int32_t player = common_data.rt.player_no < 4 ? common_data.rt.player_no : 0;
    event_flag_set(0x20000012u + static_cast<uint32_t>(player));
}
void errand_open_14(uint8_t* d) {
    quest_clear_list_big(d, 1);
    open_delivery(d, 14);
    npc_id_clear(d + kDeliveryIdC);
    npc_id_clear(d + kDeliveryIdD);
    // open_delivery has set step 2, so the step is put back to 0 afterwards. State and kind stay
    // those of a running delivery, and quest_find_active therefore still finds this entry.
    errand_set_fields(d, kErrandDelivery, 14, 0, 0);
}
void quest_mark_delivered(uint8_t* d) {
    if (d != nullptr) errand_open_14(d);
}

// Yields 0 to 11: the score band (up to 16, up to 48, above), plus 3 for the quality result, plus
// 6 for a present. A score of 20 with both gives 1 + 3 + 6 = 10.
int32_t errand_reward_class(const uint8_t* body, uint16_t present) {
    int32_t score = 0;
    const int32_t quality = npc_letter_score(&score, body);
    int32_t cls = score <= 16 ? 0 : score <= 48 ? 1 : 2;
    if (quality) cls += 3;
    if (present != 0) cls += 6;
    return cls;
}

// Classes 0 to 2, letters with neither quality nor present, earn no item and give 0. Classes 5 and
// 11 choose at random between kinds 4 and 3.
uint16_t errand_reward_item(int32_t cls) {
    switch (cls) {
    case 3:
    case 7: return pick(2, 8);
    case 4: return pick(0, 8);
    case 5: return pick(random_float01() < 0.5f ? 4 : 3, 8);
    case 6: return common_data.save.native_fruit;
    case 8: return pick(2, 2);
    case 9: return field_random_native_other_item();
    case 10: return pick(0, 2);
    case 11: return pick(random_float01() < 0.5f ? 4 : 3, 2);
    default: return 0;
    }
}

void errand_random_gift(uint16_t* out, const uint8_t* villager, int32_t kind, const uint16_t*, int32_t,
                        int32_t list_type) {
    if (out == nullptr) return;
    // About one gift in ten of kind 0 is the villager's own item. If the villager has none, the
    // usual pick below is made.
    if (kind == 0 && random_below(10) == 0) {
        const uint16_t own = npc_own_item(villager);
        if (own != 0) {
            *out = own;
            return;
        }
    }
    *out = pick(kind, list_type);
}

int32_t block_count_items_845(int32_t column, int32_t row) {
    return field_town_block_count_codes_in_range(column, row, 0x845, 0x84D);
}
// This range contains the one from 0x845, so its count is never the smaller of the two.
int32_t block_count_items_83c(int32_t column, int32_t row) {
    return field_town_block_count_codes_in_range(column, row, 0x83C, 0x84D);
}
int32_t block_count_empty(int32_t column, int32_t row) {
    return field_town_block_count_codes_in_range(column, row, 0, 0);
}

void errand_thanks_letter(uint8_t* letter, const uint8_t* player, const uint8_t* villager, int32_t cls, uint16_t item) {
    mail_clear(letter);
    uint8_t name[16];
    npc_name_of(name, villager);
    // The insert words must be set before text_fill_letter builds the text from them. Word 0 is
    // left alone when there is no item.
    text_set_letter_word(6, name, 8);
    if (item != 0) {
        item_name_get(name, item);
        text_set_letter_word(0, name, 16);
    }
    uint8_t position = 0;
    // The texts lie in groups of six per class, one for each villager kind: class 10 and kind 2
    // give 117 + 60 + 2 = 179.
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody,
                     117 + 6 * cls + villager[kNpcKind]);
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailType] = 0;
    mail_set_person(letter + kMailAddressee, player);
    mail_set_sender_npc(letter, villager);
    letter[kMailPaper] = 22;
    set_u16(letter + kMailPresent, item);
}

// Every check comes before the first write, so a false result leaves the mailbox untouched and the
// call can be repeated. The own errand is not cleared here, even on success.
bool errand_send_thanks(uint8_t* own, const uint8_t* villager) {
    const int32_t player = player_find_index(own + kOwnPlayer);
    if (player < 0 || player > 3) return false;
    uint8_t* house = house_record(house_of_player(player));
    // The house record begins with its owner's player id; it must be this player's, or the letter
    // would go to someone else's mailbox.
    if (house == nullptr || !player_id_equal(house, player_record(player))) return false;
    uint8_t* mailbox = house + kHouseMailboxOffset;
    const int32_t free = mail_find_empty(mailbox, kHouseMailboxLetters);
    if (free < 0) return false;
    uint8_t letter[kMailLetterBytes];
    errand_thanks_letter(letter, own + kOwnPlayer, villager, own[kOwnRewardClass], u16_at(own + kOwnRewardItem));
    mail_copy(mailbox + free * kMailLetterBytes, letter);
    return true;
}

void errand_letter_received(uint8_t* own, const uint8_t* sender, const uint8_t* body, uint16_t present) {
    if (errand_state(own) != kErrandOwn || errand_type(own) != 6 || errand_step(own) != 2) return;
    // The first letter wins: once a player is stored, later letters change nothing.
    if (!player_id_is_empty(own + kOwnPlayer)) return;
    std::memcpy(own + kOwnPlayer, sender, kPlayerIdBytes);
    // Moving from step 2 to step 1 also closes the errand to further letters through the test at
    // the top.
    errand_set_fields(own, kErrandOwn, 6, errand_has_deadline(own), 1);
    const int32_t cls = errand_reward_class(body, present);
    own[kOwnRewardClass] = static_cast<uint8_t>(cls);
    // Class and item are settled now and kept, so the thank-you letter names the same item
    // whenever it is sent.
    set_u16(own + kOwnRewardItem, errand_reward_item(cls));
}

// Sets bit 0 and bit 2 for the two lists and never takes them back.
void collection_flags_update(void) {
    uint8_t* record = player_current();
    if (record == nullptr) return;
    if (player_list_a_complete()) record[kPrCollectionFlags] |= 1;
    if (player_list_b_complete()) record[kPrCollectionFlags] |= 4;
}

static void object_hook(float x, float z, bool claim) {
    const int32_t v = first_own_index(2, 1);
    if (v < 0) return;
    const uint8_t* record = common_data.save.villagers[v];
    // A block is 640 units wide, so x = 1500 falls in column 2. The cast cuts towards zero and
    // would put x = -100 in column 0, which is why negative positions are refused below.
    const int32_t column = static_cast<int32_t>(x / 640.0f), row = static_cast<int32_t>(z / 640.0f);
    if (x < 0 || z < 0 || column != record[0x899] || row != record[0x89A]) return;
    uint8_t* own = errand_villager_own(v);
    // A claim made without a current player clears the stored id, just as the clear call does.
    if (claim && player_current() != nullptr)
        std::memcpy(own + kOwnPlayer, player_current(), kPlayerIdBytes);
    else
        player_id_clear(own + kOwnPlayer);
}
void errand_object_hook_clear(float x, float z) { object_hook(x, z, false); }
void errand_object_hook_claim(float x, float z) { object_hook(x, z, true); }

void errand_object_hook_answer(Actor* actor, const uint8_t* villager) {
    uint8_t* own = first_own(1, 2);
    npc_service_table* npc = service_table_pointers().npc;
    if (own == nullptr || npc == nullptr || npc->request_talk == nullptr || villager == nullptr) return;
    // The step changes only after the talk request is accepted; a refused one leaves the errand at
    // step 2, to be found again on the next call.
    if (!npc->request_talk(actor, 3467 + villager[kNpcKind])) return;
    errand_set_fields(own, errand_state(own), errand_type(own), errand_has_deadline(own), 1);
    if (player_current() != nullptr) std::memcpy(own + kOwnPlayer, player_current(), kPlayerIdBytes);
}

// Compares the first two bytes of the ids, not the whole id.
bool errand_ball_matches(int32_t kind_word, const uint8_t* villager) {
    if (kind_word != 4 || villager == nullptr) return false;
    const int32_t v = first_own_index(1, 2);
    return v >= 0 && u16_at(common_data.save.villagers[v]) == u16_at(villager);
}

bool errand_villager_gone(const uint8_t* id) {
    for (int32_t v = 0; v < 15; v++)
        if (u16_at(common_data.save.villagers[v]) == u16_at(id)) return false;
    return true;
}

namespace {
using InsertSetter = void (*)(message_window*, int32_t, const uint8_t*, int32_t, int32_t);
void insert_item_name(uint16_t item, int32_t slot, InsertSetter set) {
    message_window* w = mMsg_get_window();
    // Item 0 or a missing window leaves the old insert in place.
    if (item == 0 || w == nullptr) return;
    uint8_t name[16];
    item_name_get(name, item);
    set(w, slot, name, 16, item_name_article(item));
}
} // namespace

void errand_insert_item_word(uint16_t item, int32_t slot) {
    insert_item_name(item, slot, mMsg_set_insert_word_article);
}

void errand_insert_item_slot(uint16_t item, int32_t slot) {
    insert_item_name(item, slot, mMsg_set_insert_item_with_article);
}

void errand_debug_draw(gfxprint* printer) {
    if (printer == nullptr) return;
    int32_t entry = 0;
    const auto draw = [&](const uint8_t* h, int32_t place, bool blue) {
        if (blue)
            gfxprint_set_rgba(printer, 50, 50, 220, 255);
        else
            gfxprint_set_rgba(printer, 220, 50, 50, 255);
        // The cursor is placed for the first entry alone; the others follow it in one run.
        if (entry == 0) gfxprint_move_to_cell(printer, 3, 4);
        // Prints the type in hexadecimal, so type 14 shows as e. An entry whose state is not the
        // one expected for its place shows as a star.
        if (errand_state(h) == place)
            gfxprint_format(printer, "%x", errand_type(h));
        else
            gfxprint_format(printer, "*");
        entry++;
    };
    // Slots 5 to 9 are blue and the rest red, which breaks the row into groups of five that can be
    // counted by eye.
    for (int32_t s = 0; s < kErrandSlots; s++) draw(errand_slot_errand(s), kErrandSlot, s >= 5 && s <= 9);
    for (int32_t i = 0; i < kDeliveryErrands; i++) draw(errand_delivery(i), kErrandDelivery, true);
    for (int32_t v = 0; v < 15; v++) draw(errand_villager_own(v), kErrandOwn, v >= 5 && v <= 9);
}
