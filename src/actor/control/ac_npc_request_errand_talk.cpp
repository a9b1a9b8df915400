// The errand talk (talk kind 0): what the villager says about the errands that concern it and
// the current player, a new errand offered and written into the save data, the hand-in through
// the pocket window, and the reward drawn from the type's weights and given.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

constexpr int32_t kQuestion = 678, kGoodbye = 9546;
constexpr int32_t kBagValue = 30000;
constexpr uint16_t kMoneyBag = 0x2102, kMoneyReward = 0x2100, kNoClothing = 0xFE20, kDefaultItem = 0x2401;
// Bit 13 of an errand's header, above the kind (bits 0-1), type (2-7), deadline flag (8) and step
// (9-12). step_reward sets it when the reward did not fit, and request_errand_start then goes
// straight to paying it.
constexpr uint32_t kAskedBit = 0x2000;

struct Level {
    uint8_t weights[8];
    int32_t money;
};
// Rewards of a delivery chain by its number of links, the first row for one link and the last for
// four or more. Each row of weights adds up to 100.
constexpr Level kChainLevels[4] = {
    {{0, 75, 25, 0, 0, 0, 0, 0}, 0},
    {{25, 25, 25, 0, 0, 25, 0, 0}, 500},
    {{50, 0, 25, 0, 0, 25, 0, 0}, 750},
    {{65, 0, 0, 5, 5, 25, 0, 0}, 1000},
};
// Indexed by the type of a villager's own errand; step_claimed uses it when the errand has already
// been claimed.
constexpr int32_t kHandInBase[7] = {4404, 3617, 3797, 4183, 5444, 5570, 6899};
constexpr int32_t kRewardDefault[8] = {283, 211, 229, 247, 265, 319, 301, 2077};
// One row for each own errand type 0 to 5, one column for each reward kind. Type 6 has no row, so
// reward_message must turn to the default row for it.
constexpr int32_t kRewardOwn[6][8] = {
    {283, 211, 229, 4422, 4440, 4458, 229, 2077}, {3491, 211, 229, 3509, 3527, 319, 229, 2077},
    {3671, 211, 229, 3689, 3707, 319, 229, 2077}, {4057, 211, 229, 4075, 4093, 319, 229, 2077},
    {5498, 211, 229, 5462, 5480, 319, 229, 2077}, {5624, 211, 229, 5588, 5606, 319, 229, 2077},
};
constexpr int32_t kRewardAsked[8] = {772, 0, 0, 790, 808, 0, 0, 0};

npc_request_static& data() { return npc_request_data(); }
uint8_t* player() { return common_data.rt.player_record; }
message_window* window() { return mMsg_get_window(); }
uint8_t* requester_record() { return request_actor_record(data().requester); }
int32_t villager_kind() { return request_actor_kind(data().requester); }

int32_t copy_kind(const npc_request_control* c) { return c->copy.header & 3; }
int32_t copy_type(const npc_request_control* c) { return (c->copy.header >> 2) & 0x3F; }
// Replaces the low byte alone, so the deadline flag and the step survive. Kind 1 with type 2 gives
// the low byte 0x09.
void set_copy_kind_type(npc_request_control* c, int32_t kind, int32_t type) {
    c->copy.header = static_cast<uint16_t>((c->copy.header & ~0xFFu) | (kind & 3) | ((type & 0x3F) << 2));
}
int32_t copy_state(const npc_request_control* c) { return (c->copy.header >> 9) & 0xF; }
// The step lies in bits 9 to 12, so step 4 is stored as 0x800 and values above 15 lose their upper
// bits.
void set_copy_state(npc_request_control* c, int32_t s) {
    c->copy.header = static_cast<uint16_t>((c->copy.header & ~(0xFu << 9)) | ((s & 0xF) << 9));
}

// Compares addresses, not ids: a copy of a town record yields -1.
int32_t villager_index(const uint8_t* record) {
    for (int32_t i = 0; record != nullptr && i < kTownVillagers; i++)
        if (npc_town_record(i) == record) return i;
    return -1;
}
NpcHomePosition* slot_record(int32_t v) { return v >= 0 && v < kTownVillagers ? &npc_runtime().homes[v] : nullptr; }
// The kept offer of a villager's slot record: its header and date.
bool slot_offer_held(const NpcHomePosition* s) {
    return s != nullptr && (u16_at(s->errand_header) & 3) != kErrandEmpty;
}
void slot_offer_clear(NpcHomePosition* s) {
    if (s == nullptr) return;
    // Zeroing is not enough, because a header of 0 reads as a real errand of kind 0, type 0. The
    // empty kind has to be written after it.
    std::memset(s->errand_header, 0, sizeof s->errand_header);
    set_u16(s->errand_header, kErrandEmpty);
}
// Only header and date are kept. Target and item are chosen anew by request_errand_create when the
// offer is taken up again.
void slot_offer_store(NpcHomePosition* s, const npc_request_control* c) {
    if (s == nullptr) return;
    set_u16(s->errand_header, c->copy.header);
    std::memcpy(s->errand_header + 2, &c->copy.start, sizeof(RtcDateTime));
}

// Only the two kind bits change; the old type and the type record stay in the copy.
void clear_copy_errand(npc_request_control* c) {
    c->copy.header = static_cast<uint16_t>((c->copy.header & ~3u) | kErrandEmpty);
    c->copy.errand = nullptr;
    c->copy.source_index = -1;
}

errand_work_entry* entry_at(npc_request_control* c, int32_t i) {
    return i >= 0 && i < kErrandWorkEntries ? &c->entries[i] : nullptr;
}

void friendship(int32_t delta) {
    if (data().memory != nullptr) npc_friendship_add(data().memory, delta);
}

void insert_word(int32_t slot, const uint8_t* text, int32_t length) { mMsg_set_insert_word(slot, text, length); }

void insert_name_of(int32_t slot, const uint8_t* id) {
    if (id == nullptr) return;
    uint8_t name[8];
    npc_name_of(name, id);
    insert_word(slot, name, 8);
}

// Fixed word slots: 0 requester, 1 target, 2 item, 3 the target's town, 4 the requester's town, 5
// the first giver of a chain. Slot 5 is filled only when that id is really a villager's.
void request_errand_insert_words(npc_request_control* c) {
    insert_name_of(0, c->copy.requester_id);
    insert_name_of(1, c->copy.target_id);
    if (c->copy.target_id != nullptr) mLd_set_insert_town_name(c->copy.target_id + kVidTownName, 3);
    errand_insert_item_word(c->copy.item, 2);
    if (c->copy.requester_id != nullptr) mLd_set_insert_town_name(c->copy.requester_id + kVidTownName, 4);
    if (copy_kind(c) == kErrandDelivery && c->copy.errand != nullptr &&
        (u16_at(c->copy.errand + kDeliveryIdC) >> 12) == kVillagerIdClass)
        insert_name_of(5, c->copy.errand + kDeliveryIdC);
}

// ---- Eligibility and creation -------------------------------------------------------------------

bool own_errand_of_type_held(int32_t type) {
    // Looks through the whole town, so two villagers cannot have an own errand of the same type
    // offered at the same time.
    for (int32_t v = 0; v < kTownVillagers; v++) {
        const uint8_t* e = errand_villager_own(v);
        if (errand_state(e) == kErrandOwn && errand_type(e) == type) return true;
    }
    return false;
}

bool slot_type_held(int32_t kind, int32_t type, int32_t except_villager) {
    for (int32_t v = 0; v < kTownVillagers; v++) {
        // The villager's own kept offer must not block itself.
        if (v == except_villager) continue;
        const uint16_t h = u16_at(npc_runtime().homes[v].errand_header);
        if ((h & 3) == kind && ((h >> 2) & 0x3F) == type) return true;
    }
    return false;
}

bool player_small_type_held(int32_t type) {
    for (int32_t s = 0; s < kErrandSlots; s++) {
        const uint8_t* e = errand_slot_errand(s);
        if (errand_state(e) == kErrandSlot && errand_type(e) == type) return true;
    }
    return false;
}

bool id_set(const uint8_t* id) { return id != nullptr && (u16_at(id) >> 12) == kVillagerIdClass; }
uint8_t* player_kept_villager() { return player() != nullptr ? player() + kPrVillagerId : nullptr; }
uint8_t* town_kept_villager() { return npc_save_at(kDepartedVillagerAt); }

} // namespace

// Decides whether a drawn errand may be offered today. An offer kept from an earlier talk skips
// this test in request_errand_new.
bool request_errand_allowed(int32_t kind, int32_t type, const uint8_t* record, int32_t v) {
    const RtcDateTime& now = game_clock().now;
    const int32_t m = now.month, d = now.day;
    if (kind == kErrandOwn) {
        if (own_errand_of_type_held(type)) return false;
        switch (type) {
        // The hour is compared whole, so the offer runs from 8:00 to 16:59.
        case 2: return (m == 1 || (m == 12 && d >= 25) || (m == 2 && d <= 17)) && now.hour >= 8 && now.hour <= 16;
        case 3: {
            if (!((m == 2 && d >= 25) || (m >= 3 && m <= 8))) return false;
            if (record == nullptr) return false;
            const int32_t x = record[kVrHomeBlockX], z = record[kVrHomeBlockZ];
            // The errand asks for four items more than the block has now, so at least four empty
            // places are required.
            return block_count_empty(x, z) >= 4 && block_count_items_845(x, z) <= 20;
        }
        case 5: return (m >= 3 && m <= 10) || (m == 11 && d <= 28);
        case 6: return !mLd_player_is_visitor();
        default: return true;
        }
    }
    if (kind == kErrandDelivery) return true;
    if (type == 1 || type == 2) {
        // Type 1 needs the villager id kept in the player record, type 2 the one kept in the
        // town's save. These are the ids that target rules 3 and 4 read in request_errand_create.
        const uint8_t* kept = type == 1 ? player_kept_villager() : town_kept_villager();
        return !player_small_type_held(type) && !slot_type_held(kErrandSlot, type, v) && id_set(kept);
    }
    return true;
}

// Fills the copy from the type's rules and writes nothing to the save. Returns 1 when done, -1
// without a pocket slot, -2 or -3 when the kept villager is not set, and -4 when there is no type
// record, target or known item rule. After a failure the copy may be half filled.
int32_t request_errand_create(npc_request_control* c, uint8_t* chain) {
    const errand_type_record* t = c->copy.type_record;
    if (t == nullptr) return -4;
    uint8_t* record = requester_record();
    const int32_t x = record != nullptr ? record[kVrHomeBlockX] : 0, z = record != nullptr ? record[kVrHomeBlockZ] : 0;
    c->copy.requester_id = record;
    switch (t->rules & 7) {
    case 0: {
        uint8_t* target = npc_pick_random_other_ex(record, record != nullptr ? 1 : 0, x, z);
        if (target == nullptr) return -4;
        c->copy.target_id = target;
        break;
    }
    case 1: {
        // Room for the three ids a chain remembers plus the requester, the most that can be
        // collected here. They are gathered so that the next target can be picked with all of them
        // in view.
        uint8_t ids[4 * kVillagerIdBytes];
        int32_t n = 0;
        if (chain != nullptr)
            for (uint32_t at : {kDeliveryIdC, kDeliveryIdD, kDeliveryRoles})
                if (id_set(chain + at)) std::memcpy(ids + kVillagerIdBytes * n++, chain + at, kVillagerIdBytes);
        if (record != nullptr) std::memcpy(ids + kVillagerIdBytes * n++, record, kVillagerIdBytes);
        uint8_t* target = npc_pick_random_other_ex(ids, n, x, z);
        if (target == nullptr) return -4;
        c->copy.target_id = target;
        c->copy.delivery = 1;
        break;
    }
    // Ends a chain at its first giver: request_errand_write fills kDeliveryIdC before the other
    // two ids, so it holds the villager who started it.
    case 2: c->copy.target_id = chain != nullptr ? chain + kDeliveryIdC : record; break;
    case 3:
        if (!id_set(player_kept_villager())) return -2;
        c->copy.target_id = player_kept_villager();
        break;
    case 4:
        if (!id_set(town_kept_villager())) return -3;
        c->copy.target_id = town_kept_villager();
        break;
    default: c->copy.target_id = record; break;
    }
    switch ((t->rules >> 14) & 7) {
    // One of ten items in a row, 0x2503 to 0x250C.
    case 0: c->copy.item = static_cast<uint16_t>(0x2503 + random_below(10)); break;
    case 1: c->copy.item = field_random_native_other_item(); break;
    case 2: {
        const uint16_t own = c->clothing;
        shop_pick_items(&c->copy.item, 1, &own, 1, 2, 0, 0);
        break;
    }
    case 3: c->copy.item = t->item; break;
    // Each later link of a chain passes on the item that the first one wrote.
    case 4: c->copy.item = chain != nullptr ? u16_at(chain + kDeliveryGiver) : kDefaultItem; break;
    case 5: c->copy.item = 0; break;
    default: return -4;
    }
    if (t->rules & (1u << 13)) {
        // A small errand keeps the pocket slot beside its record.
        const bool beside =
            copy_kind(c) == kErrandSlot && c->copy.pocket_slot >= 0 && c->copy.pocket_slot < kErrandSlots;
        // Item 0 is an empty pocket, so this looks for the first free one. A small errand must not
        // do so, since its pocket and its record share one number, already set by errand_place.
        if (!beside) c->copy.pocket_slot = player() != nullptr ? player_pocket_find(player(), 0) : -1;
        if (c->copy.pocket_slot < 0) return -1;
    } else {
        c->copy.pocket_slot = -1;
    }
    const int32_t days = (t->rules >> 3) & 0x3F;
    if (days != 0) {
        // Despite its name this field ends up as the deadline, and request_errand_write stores it
        // as such. With 2 days an errand made on the 5th gets the 7th.
        c->copy.start = game_clock().now;
        for (int32_t i = 0; i < days; i++) rtc_add_days(&c->copy.start, 1);
        c->copy.header = static_cast<uint16_t>(c->copy.header | 0x100);
    } else {
        c->copy.header = static_cast<uint16_t>(c->copy.header & ~0x100u);
    }
    set_copy_state(c, (t->rules >> 9) & 0xF);
    if (copy_kind(c) == kErrandOwn && copy_type(c) == 3 && record != nullptr) {
        const int32_t count = block_count_items_83c(x, z);
        // Target, present count and the number still needed: a block with 6 items gives 10, 6 and
        // 4.
        c->copy.home_counts[0] = count + 4;
        c->copy.home_counts[1] = count;
        c->copy.home_counts[2] = 4;
    }
    return 1;
}

namespace {

// The place a new errand goes to; null when there is none.
uint8_t* errand_place(npc_request_control* c, int32_t v) {
    // A small errand needs a number for which both the errand record and the pocket are free, and
    // that number goes into pocket_slot. A delivery takes the first free record. An own errand has
    // one fixed place, so a villager who already has one yields null.
    switch (copy_kind(c)) {
    case kErrandSlot:
        for (int32_t s = 0; s < kErrandSlots; s++)
            if (errand_is_empty(errand_slot_errand(s)) && player() != nullptr && player_pocket_item(player(), s) == 0) {
                c->copy.pocket_slot = s;
                return errand_slot_errand(s);
            }
        return nullptr;
    case kErrandDelivery:
        for (int32_t i = 0; i < kDeliveryErrands; i++)
            if (errand_is_empty(errand_delivery(i))) return errand_delivery(i);
        return nullptr;
    default: {
        uint8_t* own = errand_villager_own(v);
        return own != nullptr && errand_is_empty(own) ? own : nullptr;
    }
    }
}

void errand_choice(int32_t* kind, int32_t* type) {
    // Visitors, and players whose event flag is not yet set, get the short list: small type 0 or
    // 3, or delivery type 0. Everyone else draws each kind with equal chance. A delivery is drawn
    // only as type 0, as later links come from continue_chain.
    const bool early = mLd_player_is_visitor() || !event_flag_test(0x20000002u + common_data.rt.player_no);
    if (early) {
        *kind = random_below(2);
        *type = *kind == 0 ? (random_below(2) == 0 ? 0 : 3) : 0;
        return;
    }
    *kind = random_below(3);
    *type = *kind == 0 ? random_below(4) : *kind == 1 ? 0 : random_below(7);
}

} // namespace

// Fills the copy with a new errand for villager v; 1 offered, 0 not.
int32_t request_errand_new(npc_request_control* c, int32_t v, int32_t k) {
    NpcHomePosition* slot = slot_record(v);
    uint8_t* record = requester_record();
    bool failed = false;
    int32_t result = 0;
    // A kept offer comes back as it was, with no new draw and no test of season.
    if (slot_offer_held(slot)) {
        c->copy.header = u16_at(slot->errand_header);
        std::memcpy(&c->copy.start, slot->errand_header + 2, sizeof(RtcDateTime));
    } else if (random_below(4) == 0) {
        // One time in four there is no errand even when the villager is ready for one.
        failed = true;
    } else {
        int32_t kind, type;
        errand_choice(&kind, &type);
        if (!request_errand_allowed(kind, type, record, v))
            failed = true;
        else
            set_copy_kind_type(c, kind, type);
    }
    if (!failed) {
        c->copy.errand = errand_place(c, v);
        if (c->copy.errand == nullptr) {
            // With no place free, a small errand is kept with the villager, who brings the same
            // type up again at a later talk.
            if (copy_kind(c) == kErrandSlot) slot_offer_store(slot, c);
            failed = true;
        }
    }
    if (!failed) {
        c->setup_proc(c, kSetupSetTypeRecord);
        result = request_errand_create(c, nullptr);
        if (result == 1) return 1;
        if (result == -1) {
            if (copy_kind(c) == kErrandSlot) slot_offer_store(slot, c);
            c->step = 4;
            return 0;
        }
    }
    // Failed offers part here. A kept offer leads to step 4, which says that it cannot be given
    // now; otherwise step 3 goes on to plain talk and the counter is reset.
    if (slot_offer_held(slot)) {
        c->step = 4;
    } else if (copy_kind(c) != kErrandSlot || c->copy.type_record != nullptr) {
        c->step = 3;
        npc_request_counter_reset(v, k);
    } else {
        c->step = 4;
        c->setup_proc(c, kSetupSetTypeRecord);
    }
    // Must come last, since setting the type record above still needs the kind. The null errand it
    // leaves tells request_errand_start that nothing was offered.
    clear_copy_errand(c);
    return 0;
}

// ---- Writing, rewards -------------------------------------------------------------------------------

void request_errand_write(npc_request_control* c) {
    // Moves the copy into the record chosen by errand_place or, for a chain, over the previous
    // link. The header goes first and the remaining fields depend on the kind.
    uint8_t* e = c->copy.errand;
    if (e == nullptr) return;
    const int32_t kind = copy_kind(c);
    set_u16(e, c->copy.header);
    std::memcpy(e + kErrandDeadline, &c->copy.start, sizeof(RtcDateTime));
    if (kind == kErrandSlot || kind == kErrandDelivery) {
        if (c->copy.target_id != nullptr) npc_id_copy(e + kErrandIdA, c->copy.target_id);
        if (c->copy.requester_id != nullptr) npc_id_copy(e + kErrandIdB, c->copy.requester_id);
    }
    if (kind == kErrandDelivery) {
        set_u16(e + kDeliveryGiver, c->copy.item);
        // The low five bits hold the pocket, 0x1F meaning none, and 0x20 marks a chain. A chain
        // item in pocket 3 gives 0x23.
        const int32_t slot =
            c->copy.pocket_slot >= 0 && c->copy.pocket_slot < kErrandSlots ? c->copy.pocket_slot : 0x1F;
        e[kDeliverySlotKind] = static_cast<uint8_t>((c->copy.delivery ? 0x20 : 0) | slot);
        if (c->copy.delivery) {
            // Type 0 opens a chain, so ids and count left by an earlier errand in this record are
            // removed first.
            if (copy_type(c) == 0) {
                for (uint32_t at : {kDeliveryIdC, kDeliveryIdD, kDeliveryRoles}) npc_id_clear(e + at);
                e[kDeliveryChainCount] = 0;
            }
            // The requester goes into the first id still unset. When all three are taken no
            // further giver is recorded, but the count below still rises.
            for (uint32_t at : {kDeliveryIdC, kDeliveryIdD, kDeliveryRoles})
                if (!id_set(e + at)) {
                    if (c->copy.requester_id != nullptr) npc_id_copy(e + at, c->copy.requester_id);
                    break;
                }
            e[kDeliveryChainCount] = static_cast<uint8_t>(e[kDeliveryChainCount] + 1);
        }
    }
    if (kind == kErrandOwn) {
        // This overlaps the target id of the other kinds, which is why the ids above are not
        // written for an own errand.
        set_u16(e + kErrandIdA, c->copy.item);
        player_id_clear(e + kOwnPlayer);
        // Types 2, 4, 5 and 6 are claimed later: by the snowman built at the villager's home (2),
        // by the reward (4 and 5, handed in only while nobody claims them) and by the letter (6).
        const int32_t type = copy_type(c);
        const bool claimed_later = type == 2 || type == 4 || type == 5 || type == 6;
        // The other types, 0, 1 and 3, belong at once to the player who was asked.
        if (!claimed_later && player() != nullptr) std::memcpy(e + kOwnPlayer, player(), 20);
        if (type == 3) {
            e[kOwnByte34] = 1;
            // Four more than were counted at the offer; errand_home_block_rule and step_claimed
            // measure against this number.
            e[kOwnTargetCount] = static_cast<uint8_t>(c->copy.home_counts[1] + 4);
        } else if (type == 6) {
            e[kOwnByte34] = 2;
        }
    }
    // A slot of -1 means that the errand hands over nothing, so the pockets stay as they are.
    if (c->copy.pocket_slot >= 0 && c->copy.pocket_slot < kErrandSlots && player() != nullptr)
        player_pocket_set(player(), c->copy.pocket_slot, c->copy.item, 2);
}

// A curve of straight pieces that meet at their joins: 100 gives 30, 200 gives 100, 300 gives 370,
// 400 gives 500 and 500 gives 600. From 600 on it rises very slowly from about 660. Changing one
// piece means adjusting its neighbours, or the reward jumps.
float request_town_value_line(float v) {
    if (v <= 0.0f) return 0.0f;
    if (v < 100.0f) return v * 0.3f;
    if (v < 200.0f) return v * 0.7f - 40.0f;
    if (v < 300.0f) return v * 2.7f - 440.0f;
    if (v < 400.0f) return v * 1.3f - 20.0f;
    if (v < 500.0f) return v + 100.0f;
    if (v < 600.0f) return v * 0.6f + 300.0f;
    return v * 0.0012f + 660.0f;
}

namespace {

bool chain_errand(const npc_request_control* c) {
    return copy_kind(c) == kErrandDelivery && c->copy.errand != nullptr && (c->copy.errand[kDeliverySlotKind] & 0x20);
}

} // namespace

void request_reward_draw(npc_request_control* c) {
    const uint8_t* weights = c->copy.type_record != nullptr ? c->copy.type_record->weights : kChainLevels[0].weights;
    int32_t money = c->copy.type_record != nullptr ? c->copy.type_record->money : 0;
    if (chain_errand(c)) {
        const int32_t count = c->copy.errand[kDeliveryChainCount];
        // Two links give level 1, four or more level 3. A count of 0 also takes the top level.
        int32_t level = count == 0 ? 3 : count - 1;
        level = level < 0 ? 0 : (level > 3 ? 3 : level);
        weights = kChainLevels[level].weights;
        money = kChainLevels[level].money;
    }
    // Spreads the weights over a hundred entries. {40, 0, 0, 0, 0, 30, 30, 0} puts kind 0 at 0-39,
    // kind 5 at 40-69 and kind 6 at 70-99, so a pick of 55 draws kind 5. Entries not covered by
    // weights stay at kind 0.
    uint8_t table[100] = {};
    int32_t n = 0;
    for (int32_t kind = 0; kind < 8; kind++)
        for (int32_t w = 0; w < weights[kind] && n < 100; w++) table[n++] = static_cast<uint8_t>(kind);
    int32_t pick = static_cast<int32_t>(random_float01() * 100.0f);
    pick = pick < 0 ? 0 : (pick > 99 ? 99 : pick);
    c->copy.reward_kind = table[pick];
    const uint8_t* record = requester_record();
    switch (c->copy.reward_kind) {
    case 5: {
        // Scales the base sum by the player's bonus and then shifts it by up to a tenth either
        // way. With 1000 and a bonus value of 200 the curve gives 100, so the middle is 2000 and
        // the result lies between 1800 and 2200. The cap of 700 limits the factor to 8.
        const float t = std::fmin(request_town_value_line(static_cast<float>(player_bonus_b())), 700.0f);
        const float s = random_below(2) == 0 ? 1.0f : -1.0f;
        const float r = random_float01();
        c->copy.money =
            static_cast<int32_t>(static_cast<float>(money) * (t + 100.0f) / 100.0f * (100.0f + s * 10.0f * r) / 100.0f);
        c->copy.reward_item = kMoneyReward;
        break;
    }
    case 6:
        if (data().requester == nullptr) {
            c->copy.reward_item = kDefaultItem;
        } else if (c->clothing == kNoClothing) {
            // Without clothing to give, the shop picks an item and the player's worn clothing is
            // handed to it. The kind becomes 2 so that reward_message speaks of what is really
            // given.
            const uint16_t worn = player() != nullptr ? u16_at(player() + kPrClothing + 2) : 0;
            shop_pick_items(&c->copy.reward_item, 1, &worn, 1, 2, 0, 0);
            c->copy.reward_kind = 2;
        } else {
            c->copy.reward_item = c->clothing;
        }
        break;
    case 0: errand_random_gift(&c->copy.reward_item, record, 0, nullptr, 0, 0); break;
    // Kinds 1 to 4 and 7 go to the shop unchanged as the category to pick from.
    default: shop_pick_items(&c->copy.reward_item, 1, nullptr, 0, c->copy.reward_kind, 0, 0); break;
    }
}

namespace {

int32_t free_slots(const uint8_t* p) {
    int32_t n = 0;
    for (int32_t s = 0; s < kErrandSlots; s++) n += player_pocket_item(p, s) == 0;
    return n;
}

} // namespace

// 1 given, 0 refused (nothing changed).
int32_t request_reward_give(npc_request_control* c) {
    uint8_t* p = player();
    if (c->copy.reward_kind < 0 || p == nullptr) return 0;
    // The pocket that held the errand's item is usually free after the hand-in, so the reward goes
    // there first. It is checked again because it may have been filled or not exist.
    const bool own_slot_free = c->copy.pocket_slot >= 0 && c->copy.pocket_slot < kErrandSlots &&
                               player_pocket_item(p, c->copy.pocket_slot) == 0;
    if (c->copy.reward_kind != 5) {
        const int32_t slot = own_slot_free ? c->copy.pocket_slot : player_pocket_find(p, 0);
        if (slot < 0) return 0;
        player_pocket_set(p, slot, c->copy.reward_item, 0);
        errand_insert_item_slot(c->copy.reward_item, 0);
        return 1;
    }
    int32_t wallet = static_cast<int32_t>(u32_at(p + kPrWallet));
    int32_t sum = wallet + c->copy.money;
    // The wallet holds up to its limit; each 30,000 over it goes into a bag.
    int32_t bags = 0;
    // A sum 40,000 over the limit takes two bags and leaves the wallet 20,000 below it.
    while (sum > kWalletMax) {
        sum -= kBagValue;
        bags++;
    }
    // Tested before the first bag is placed, so a refusal leaves pockets and wallet untouched.
    if (bags > free_slots(p)) return 0;
    for (int32_t b = 0; b < bags; b++) {
        // The search is repeated for each bag because the previous one has just filled a pocket.
        const int32_t slot = b == 0 && own_slot_free ? c->copy.pocket_slot : player_pocket_find(p, 0);
        player_pocket_set(p, slot, kMoneyBag, 0);
    }
    wallet = sum;
    set_u32(p + kPrWallet, static_cast<uint32_t>(wallet));
    request_insert_grouped(9, c->copy.money);
    return 1;
}

namespace {

int32_t reward_message(const npc_request_control* c, bool asked) {
    // A kind outside the table, such as one not drawn yet, is read as kind 0.
    const int32_t kind = c->copy.reward_kind < 0 || c->copy.reward_kind > 7 ? 0 : c->copy.reward_kind;
    int32_t type = copy_type(c);
    if (copy_kind(c) == kErrandOwn) {
        if (type > 6) type = 6;
        // A reward paid late has its own messages, except for own types 1 to 3, which use their
        // normal row again.
        if (asked) return type >= 1 && type <= 3 ? kRewardOwn[type][kind] : kRewardAsked[kind];
        return type < 6 ? kRewardOwn[type][kind] : kRewardDefault[kind];
    }
    return asked ? kRewardAsked[kind] : kRewardDefault[kind];
}

// ---- Answers ----------------------------------------------------------------------------------------

int32_t yes() { return 127 + random_below(10); }
int32_t no() { return 137 + random_below(10); }

void request_errand_answers(npc_request_control* c) {
    // The order of the answers is a contract with run_step and decline: 0 agrees, 1 turns down and
    // 2 ends the talk. Step and copy must be settled before this call, since both choose the
    // wording.
    const int32_t kind = copy_kind(c), type = copy_type(c);
    c->answers[0] = yes();
    c->answers[1] = no();
    switch (c->step) {
    case 4:
        if (kind == kErrandDelivery && type <= 2) c->answers[0] = 151;
        break;
    case 5:
        c->answers[0] = 151;
        c->answers[1] = 137;
        break;
    case 14:
        c->answers[0] = 148;
        if (kind == kErrandSlot && (type == 1 || type == 2)) c->answers[0] = 149;
        if (kind == kErrandDelivery && type != 2) c->answers[0] = 151;
        if (kind == kErrandOwn && type == 0) c->answers[0] = 150;
        if (kind == kErrandOwn && type == 4) c->answers[0] = 234;
        if (kind == kErrandOwn && type == 5) c->answers[0] = 235;
        break;
    case 15:
        // Types 1 to 3 give the answers 152 to 154.
        if (kind == kErrandOwn && type >= 1 && type <= 3) c->answers[0] = 151 + type;
        c->answers[1] = 155;
        break;
    default: break;
    }
    c->answers[2] = 362 + random_below(5);
    c->answer_count = 3;
    // Forgets the choice of the previous question.
    c->chosen = -1;
}

void offer_answers(npc_request_control* c) {
    c->answers[0] = 67 + random_below(10);
    c->answers[1] = 77 + random_below(10);
    c->answer_count = 2;
    c->chosen = -1;
}

// Makes the last answer the one taken on cancel, so callers rely on the leaving or refusing answer
// standing last.
void cancel_last() {
    if (choice_window* w = choice_get_window()) choice_set_last_is_cancel(w);
}

void set_next(npc_request_control* c) {
    if (message_window* w = window()) mMsg_set_next_message(w, c->message);
}

void advance() {
    if (message_window* w = window()) mMsg_request_advance(w);
}

void say_index(npc_request_control* c, int32_t index) {
    c->message_index = index;
    c->setup_proc(c, kSetupResolveMessage);
    set_next(c);
}

void say(npc_request_control* c, int32_t base) {
    // Dropping the index makes the base number count; otherwise a message index from an earlier
    // step would still be set.
    c->message_index = kRequestMessageNone;
    c->message_base = base;
    c->setup_proc(c, kSetupResolveMessage);
    set_next(c);
}

void goodbye(npc_request_control* c) {
    say(c, kGoodbye);
    advance();
}

void decline(npc_request_control* c, int32_t answer) {
    // Any value but 2 goes on to the small friendship gain and plain talk, -1 for no choice
    // included.
    if (answer == 2) {
        goodbye(c);
        return;
    }
    friendship(1);
    c->setup_proc(c, kSetupSwitchToChatB);
}

// ---- Step 7 and the entry handling ------------------------------------------------------------------

void finish(npc_request_control* c) {
    // Clears the selected errand with the routine for its kind, then the whole list. A caller that
    // wants to keep the errand must set current_entry to -1 first, as step_reward does.
    if (errand_work_entry* e = entry_at(c, c->current_entry); e != nullptr && e->errand != nullptr) {
        switch (errand_state(e->errand)) {
        case kErrandSlot: quest_clear_list(e->errand, 1); break;
        case kErrandDelivery: quest_clear_list_big(e->errand, 1); break;
        default: quest_clear(e->errand); break;
        }
        c->clear_entries_proc(c->entries, kErrandWorkEntries);
        c->entry_count = 0;
        c->current_entry = -1;
    }
    // An errand in the copy that is still alive is put back into the list, so later steps can find
    // it.
    if (c->copy.errand != nullptr && errand_state(c->copy.errand) != kErrandEmpty) {
        int32_t cursor = 0;
        c->add_entry_proc(c, &cursor, c->copy.errand, c->copy.source_index);
    }
}

void step_three_reset(npc_request_control*) {
    // Sets waiting deliveries of type 13 from step 2 to step 0, for residents whose event flag is
    // set. Visitors change nothing.
    if (mLd_player_is_visitor() || !event_flag_test(0x20000002u + common_data.rt.player_no)) return;
    for (int32_t i = 0; i < kDeliveryErrands; i++) {
        uint8_t* e = errand_delivery(i);
        if (errand_state(e) == kErrandDelivery && errand_type(e) == 13 && errand_step(e) == 2 &&
            (e[kDeliverySlotKind] >> 5) == 2)
            errand_set_fields(e, kErrandDelivery, 13, errand_has_deadline(e), 0);
    }
}

void select_entry(npc_request_control* c, int32_t i, bool pocket) {
    c->current_entry = i;
    // The setup calls work on current_entry, so it has to be set before them.
    c->setup_proc(c, kSetupSelectEntry);
    c->copy.errand = c->entries[i].errand;
    c->copy.source_index = c->entries[i].index;
    if (pocket) c->setup_proc(c, kSetupEntryPocketSlot);
}

// Continues the delivery chain of entry i; 1 when a new link was made.
int32_t continue_chain(npc_request_control* c, int32_t i) {
    errand_work_entry& e = c->entries[i];
    uint8_t* chain = e.errand;
    const int32_t index = e.index >= 0 && e.index < kDeliveryErrands ? e.index : 0;
    uint8_t& rotation = c->delivery_rotation[index];
    // 0 means not decided yet and draws 1 or 2. The result is stored at once, so if creating the
    // link fails the next attempt makes the same choice; success sets it back to 0.
    int32_t choice = rotation == 1 ? 1 : rotation == 2 ? 2 : rotation == 0 ? 1 + random_below(2) : 1;
    rotation = static_cast<uint8_t>(choice);
    const int32_t chain_state = errand_step(chain);
    // Choice 2 adds another stop (type 1) while more than one step remains; everything else closes
    // the chain with type 2. At step 1 the chain always closes, which bounds its length.
    set_copy_kind_type(c, errand_state(chain), choice == 2 && chain_state != 1 ? 1 : 2);
    c->copy.errand = chain;
    c->copy.source_index = e.index;
    c->setup_proc(c, kSetupSetTypeRecord);
    if (request_errand_create(c, chain) != 1) return 0;
    c->copy.requester_id = requester_record();
    // Replaces the starting step from the type's rules with one less than the chain had: a chain
    // at 4 goes on at 3.
    if (choice == 2 && chain_state != 1) set_copy_state(c, chain_state - 1);
    rotation = 0;
    return 1;
}

bool is_this_villager(const uint8_t* id, const uint8_t* record) {
    return record != nullptr && npc_id_equal(id, record);
}

bool owner_is_player(const errand_work_entry& e) {
    // For small errands and deliveries owner is the player record itself, for own errands the
    // stored claim, hence both comparisons.
    return e.owner != nullptr && player() != nullptr &&
           (e.owner == player() || player_id_equal(e.owner, player()) != 0);
}

void request_errand_start(npc_request_control* c) {
    // Searches the list in passes of falling priority: a reward still owed, the villager as
    // target, as giver, as first giver of a chain, and last a new errand. Once found is set the
    // later passes do nothing, and nothing stops them as well.
    uint8_t* record = requester_record();
    const int32_t v = villager_index(record);
    const int32_t k = villager_kind();
    int32_t found = -1;
    bool nothing = false, new_errand = false, taken_back = false, chain_made = false;
    c->message_index = kRequestMessageNone;
    c->message_base = 0;

    // 1. Asked about.
    for (int32_t i = 0; i < kErrandWorkEntries && found < 0; i++) {
        const errand_work_entry& e = c->entries[i];
        if (e.errand != nullptr && (u16_at(e.errand) & kAskedBit) && is_this_villager(e.id_b, record) &&
            owner_is_player(e)) {
            found = i;
            // Step 18 draws the reward again and pays it without a new hand-in.
            c->message_index = 9;
            c->step = 18;
        }
    }
    // 2. Target.
    for (int32_t i = 0; i < kErrandWorkEntries && found < 0; i++) {
        errand_work_entry& e = c->entries[i];
        if (e.errand == nullptr || !is_this_villager(e.id_b, record)) continue;
        const int32_t kind = errand_state(e.errand), type = errand_type(e.errand);
        if (kind == kErrandDelivery && (e.errand[kDeliverySlotKind] >> 5) == 2) {
            // Leaves without choosing a message: the step stays 0 and the window is locked, so the
            // talk waits on pending_kind.
            c->pending_kind = 1;
            c->step = 0;
            if (message_window* w = window()) mMsg_lock_advance(w);
            return;
        }
        // The errand is fulfilled. Types 1 to 3 go to step 15, which pays without opening the
        // pockets, type 6 depends on the thanks, and the rest go to the hand-in at step 14.
        if (errand_work_test(&e, record)) {
            found = i;
            c->message_base = kQuestion;
            if (kind == kErrandOwn && type == 6) {
                c->step = errand_send_thanks(e.errand, record) ? 28 : 27;
            } else if (kind == kErrandOwn && type >= 1 && type <= 3) {
                // The claim begins with the player's name, whose eight bytes fill word 12.
                insert_word(12, e.errand + kOwnPlayer, 8);
                c->step = 15;
            } else {
                c->step = 14;
            }
        } else if (kind == kErrandDelivery) {
            found = i;
            c->message_base = kQuestion;
            c->step = 5;
            // The villager is the present target of an unfinished delivery, so the next link is
            // made now, in the same record. The step is set first because the new link may only be
            // spoken of at step 5.
            chain_made = continue_chain(c, i) == 1;
            if (!chain_made) nothing = true;
        } else if (kind == kErrandOwn) {
            found = i;
            c->message_base = kQuestion;
            const bool claimed_empty = player_id_is_empty(e.errand + kOwnPlayer) != 0;
            const bool mine = !claimed_empty && player() != nullptr && player_id_equal(e.errand + kOwnPlayer, player());
            // The order matters: an expired errand is removed, one with steps left gives a
            // reminder, a finished one of this player leads to plain talk, and one claimed by
            // somebody else to step 27.
            if (errand_work_expired(&e)) {
                c->step = 3;
                // finish clears the entry that current_entry names, so it is set just before. The
                // entry is gone afterwards, hence found goes back to -1.
                c->current_entry = i;
                finish(c);
                found = -1;
                nothing = true;
            } else if (errand_step(e.errand) > 0) {
                c->step = type == 6 && mLd_player_is_visitor() ? 3 : 1;
                if (c->step == 3) nothing = true;
            } else if (mine) {
                c->step = 3;
                nothing = true;
            } else if (claimed_empty) {
                c->step = 1;
            } else {
                c->step = 27;
            }
        }
    }
    // 3. Giver.
    for (int32_t i = 0; i < kErrandWorkEntries && found < 0 && !nothing; i++) {
        errand_work_entry& e = c->entries[i];
        if (e.errand == nullptr || !is_this_villager(e.id_a, record)) continue;
        found = i;
        if (errand_work_expired(&e)) {
            c->message_index = 6;
            c->step = 9;
            // Only marked here. The record is still needed for the words of the message and is
            // cleared near the end.
            if (errand_state(e.errand) == kErrandDelivery && errand_type(e.errand) <= 1) taken_back = true;
        } else {
            c->message_base = kQuestion;
            c->step = 1;
        }
    }
    // 4. Chain stop.
    for (int32_t i = 0; i < kErrandWorkEntries && found < 0 && !nothing; i++) {
        errand_work_entry& e = c->entries[i];
        // A chain also concerns the villager who started it, although its giver and target are now
        // others.
        if (e.errand == nullptr || errand_state(e.errand) != kErrandDelivery ||
            (e.errand[kDeliverySlotKind] >> 5) != 1 || !is_this_villager(e.errand + kDeliveryIdC, record))
            continue;
        found = i;
        if (errand_work_expired(&e)) {
            c->message_index = 6;
            c->step = 9;
            if (errand_type(e.errand) <= 1) {
                taken_back = true;
                c->message_index = kRequestMessageNone;
                c->message_base = 11123;
            }
        } else {
            c->message_base = kQuestion;
            c->step = 2;
        }
    }
    // 5. Nothing concerns the villager.
    if (found < 0 && !nothing) {
        c->message_base = kQuestion;
        if (v >= 0 && npc_request_counter_ready(v)) {
            // Set before the call, because request_errand_new changes it to 3 or 4 when there is
            // no offer.
            c->step = 6;
            new_errand = request_errand_new(c, v, k) == 1;
            if (!new_errand) nothing = c->copy.errand == nullptr;
        } else {
            c->step = 3;
            nothing = true;
        }
    }
    // 6. The copy.
    if (nothing && !chain_made) {
        clear_copy_errand(c);
    } else if (found >= 0) {
        if (!chain_made) select_entry(c, found, c->step != 18);
        c->current_entry = found;
    }
    // A new offer is not in the list yet, so no entry may stay selected, or finish would clear
    // another errand.
    if (new_errand) c->current_entry = -1;
    // Words first, then finish: the words read ids from the record that finish clears.
    if (copy_kind(c) != kErrandEmpty) request_errand_insert_words(c);
    if (taken_back) finish(c);
    // 7.
    if (c->message_base == kQuestion && c->message_index == kRequestMessageNone) cancel_last();
    request_errand_answers(c);
    c->setup_proc(c, kSetupResolveMessage);
    set_next(c);
    c->wait_kind = 0;
}

void special_start(npc_request_control* c) {
    c->message_index = kRequestMessageNone;
    c->message_base = 13671;
    cancel_last();
    // Only two answers here, so step 30 treats 0 as agreeing to talk and all else as leaving.
    c->answers[0] = no();
    c->answers[1] = 362 + random_below(5);
    c->answer_count = 2;
    c->chosen = -1;
    c->setup_proc(c, kSetupResolveMessage);
    set_next(c);
    c->wait_kind = 0;
    c->step = 30;
}

// ---- Steps ------------------------------------------------------------------------------------------

void open_pocket(npc_request_control* c, int32_t a, int32_t b, int64_t extra) {
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuPocket, a, b, nullptr, extra);
}

void write_and_clear_slot(npc_request_control* c) {
    // Once the errand is in the save the kept offer must go, or the villager would offer it a
    // second time.
    request_errand_write(c);
    slot_offer_clear(slot_record(villager_index(requester_record())));
}

void step_offer_answered(npc_request_control* c, int32_t answer) {
    if (answer == 0 || (answer != 1 && answer != 2)) {
        say_index(c, 1);
        write_and_clear_slot(c);
        if (answer != 0) return; // no choice shown yet: the step stays
        const int32_t kind = copy_kind(c);
        // The first link of a chain, at step 4, goes to step 31, which just finishes. Other
        // errands go through step 20, where the item is handed over.
        if (kind == kErrandDelivery && copy_state(c) != 0) {
            c->step = 31;
        } else {
            c->step = 20;
            c->wait_kind = 8;
        }
        if (kind != kErrandDelivery || copy_type(c) == 0) sound_system_se_start(302);
    } else if (answer == 1) {
        // A refusal keeps the offer with the villager, who returns to it at a later talk.
        slot_offer_store(slot_record(villager_index(requester_record())), c);
        say_index(c, 3);
        friendship(-3);
    } else {
        goodbye(c);
    }
}

void step_item_given(npc_request_control* c) {
    message_window* w = window();
    if (c->given_item != 0) {
        c->message_index = 7;
        c->setup_proc(c, kSetupResolveMessage);
        c->wait_kind = 2;
        c->step = 13;
        // The penalty for giving the item back depends on the message number in the type table:
        // 696 costs 5, 714 costs 1 and 1106 costs 2. Changing that message in the table changes
        // the penalty as well.
        const int32_t m7 = c->copy.type_record != nullptr ? c->copy.type_record->messages[7] : 0;
        friendship(m7 == 696 ? -5 : m7 == 714 ? -1 : m7 == 1106 ? -2 : 0);
    } else {
        // Nothing was chosen, so step 9 comes next and opens the pockets again.
        c->message_base = 1177;
        c->setup_proc(c, kSetupResolveMessage);
        c->wait_kind = 0;
        c->step = 9;
    }
    if (w != nullptr) {
        mMsg_change_message_now(w, c->message);
        mMsg_resume_from_suspend(w);
        mMsg_unlock_advance(w);
    }
    set_next(c);
}

void step_reward(npc_request_control* c) {
    request_reward_draw(c);
    if (request_reward_give(c)) {
        c->message_index = kRequestMessageNone;
        c->message_base = reward_message(c, false);
        c->setup_proc(c, kSetupResolveMessage);
        set_next(c);
        c->step = 17;
        sound_system_se_start(303);
        friendship(3);
    } else {
        say_index(c, 11);
        // The errand is marked as owed and deselected, so finish does not clear it and the
        // villager can pay later.
        if (errand_work_entry* e = entry_at(c, c->current_entry); e != nullptr && e->errand != nullptr)
            set_u16(e->errand, static_cast<uint16_t>(u16_at(e->errand) | kAskedBit));
        c->current_entry = -1;
    }
    if (c->copy.errand != nullptr && errand_state(c->copy.errand) == kErrandOwn) {
        uint8_t* e = c->copy.errand;
        // An own errand is not removed after the hand-in. It goes down one step, is kept three
        // more days and carries the player's claim, so later visitors can be told who did it.
        if (errand_step(e) > 0) {
            errand_set_fields(e, kErrandOwn, errand_type(e), errand_has_deadline(e), errand_step(e) - 1);
            RtcDateTime d;
            std::memcpy(&d, e + kErrandDeadline, sizeof d);
            for (int32_t i = 0; i < 3; i++) rtc_add_days(&d, 1);
            std::memcpy(e + kErrandDeadline, &d, sizeof d);
            if (player() != nullptr) std::memcpy(e + kOwnPlayer, player(), 20);
        }
        // Without this the finish below would clear the record that was just updated.
        c->current_entry = -1;
    }
    finish(c);
}

void step_hand_in_given(npc_request_control* c) {
    message_window* w = window();
    if (c->given_item != 0) {
        c->message_index = 4;
        c->setup_proc(c, kSetupResolveMessage);
        c->step = 23;
        // Word 2 now names the item really handed in, which can differ from the one set at the
        // start of the talk.
        errand_insert_item_word(c->given_item, 2);
    } else {
        c->message_base = 1195;
        c->setup_proc(c, kSetupResolveMessage);
        c->step = 24;
        friendship(-1);
    }
    if (w != nullptr) {
        mMsg_change_message_now(w, c->message);
        mMsg_resume_from_suspend(w);
    }
    c->wait_kind = 2;
    set_next(c);
}

bool home_count_below_target(const uint8_t* e) {
    const uint8_t* r = requester_record();
    return r != nullptr && block_count_items_83c(r[kVrHomeBlockX], r[kVrHomeBlockZ]) < e[kOwnTargetCount];
}

void step_claimed(npc_request_control* c, int32_t answer) {
    if (answer != 0) {
        decline(c, answer);
        return;
    }
    step_three_reset(c);
    uint8_t* e = c->copy.errand;
    if (e == nullptr) return;
    insert_word(12, e + kOwnPlayer, 8);
    const int32_t type = errand_type(e);
    const bool mine = player() != nullptr && player_id_equal(e + kOwnPlayer, player());
    int32_t base;
    // Type 6 has its own message for the player who did it. Type 3 has one for a block that has
    // fallen below the target since the claim.
    if (type == 6 && mine)
        base = 6917;
    else if (type == 3 && home_count_below_target(e))
        base = 4201;
    else
        base = kHandInBase[type < 7 ? type : 6];
    say(c, base);
    // An own errand of type 6 stays in the save after this talk; the others are cleared.
    if (!(errand_state(e) == kErrandOwn && type == 6)) finish(c);
}

void run_step(npc_request_control* c, int32_t answer) {
    // Each call runs one step and leaves the number of the next in c->step, with wait_kind telling
    // what to wait for in between. The answer is -1 when no choice window exists.
    message_window* w = window();
    switch (c->step) {
    case 0: {
        c->letter_source = nullptr;
        if (request_is_special_class(requester_record()))
            special_start(c);
        else
            request_errand_start(c);
        return;
    }
    case 1:
        if (answer == 0) {
            say_index(c, 2);
            advance();
        } else {
            decline(c, answer);
        }
        break;
    case 2:
        if (answer == 0) {
            say(c, 980);
            advance();
        } else {
            decline(c, answer);
        }
        break;
    case 3:
        if (answer == 0) {
            step_three_reset(c);
            // Plain talk must not carry an errand along, so the copy lets go of it.
            c->copy.errand = nullptr;
            say(c, 642);
            advance();
        } else {
            decline(c, answer);
        }
        break;
    case 4:
        if (answer == 0) {
            if (c->copy.type_record != nullptr)
                say_index(c, 8);
            else
                say(c, 1088);
            advance();
        } else {
            decline(c, answer);
        }
        break;
    case 5:
        if (answer == 0) {
            say_index(c, 0);
            // The new link overwrites the old one in the same record. The list is therefore
            // emptied and nothing left selected, so that a later finish does not clear the link
            // just written.
            write_and_clear_slot(c);
            c->clear_entries_proc(c->entries, kErrandWorkEntries);
            c->entry_count = 0;
            c->current_entry = -1;
            offer_answers(c);
            cancel_last();
            advance();
            // Step 0 marks the last link, which hands the item over at step 26.
            c->step = copy_kind(c) == kErrandDelivery && copy_state(c) == 0 ? 26 : 25;
            return;
        }
        decline(c, answer);
        break;
    case 6:
        if (answer == 0) {
            step_three_reset(c);
            say_index(c, 0);
            // An own errand is saved as soon as it is spoken of, before the player answers;
            // accepting at step 8 writes it once more.
            if (copy_kind(c) == kErrandOwn) write_and_clear_slot(c);
            offer_answers(c);
            cancel_last();
            advance();
            c->step = 8;
            return;
        }
        decline(c, answer);
        break;
    case 7: finish(c); break;
    case 8: step_offer_answered(c, answer); break;
    case 9:
        // Steps 9 to 12 take back an expired errand's item. Without its pocket slot there is
        // nothing to ask for and the step stays.
        if (c->copy.pocket_slot >= 0) {
            c->wait_kind = 3;
            c->step = 10;
        }
        break;
    case 10:
        c->step = 11;
        if (w != nullptr) {
            // The message window has to be out of the way before step 11 opens the pockets;
            // step_item_given brings it back.
            mMsg_hide_then_wait(w);
            mMsg_lock_advance(w);
        }
        c->wait_kind = 1;
        break;
    case 11:
        open_pocket(c, 4, c->copy.pocket_slot, 1);
        c->wait_kind = 4;
        c->step = 12;
        break;
    case 12: step_item_given(c); break;
    case 13:
        c->wait_kind = 9;
        finish(c);
        c->step = 24;
        break;
    case 14:
        if (answer == 0) {
            if (w != nullptr) {
                mMsg_lock_advance(w);
                mMsg_hide_then_wait(w);
            }
            say_index(c, 4);
            c->wait_kind = 1;
            c->step = 21;
        } else {
            decline(c, answer);
        }
        break;
    case 15:
        // Refusing is not treated apart here: answers 0 and 1 both lead to the reward.
        if (answer == 2) {
            goodbye(c);
        } else {
            c->step = 16;
            say_index(c, 4);
        }
        break;
    case 16: step_reward(c); break;
    case 17:
        say_index(c, 5);
        c->setup_proc(c, kSetupGiveRewardItem);
        c->wait_kind = 0;
        break;
    case 18:
        request_reward_draw(c);
        if (request_reward_give(c)) {
            say(c, reward_message(c, true));
            c->step = 19;
            sound_system_se_start(303);
        } else {
            say_index(c, 12);
        }
        break;
    case 19:
        say_index(c, 10);
        c->setup_proc(c, kSetupGiveRewardItem);
        finish(c);
        break;
    case 20:
        c->setup_proc(c, kSetupGiveItem);
        c->wait_kind = 11;
        if (w != nullptr) mMsg_lock_advance(w);
        say_index(c, 1);
        // The message has been set from the copy by now, so the list can be cleared. Step 24 then
        // only repeats the next message.
        finish(c);
        c->step = 24;
        break;
    case 21: {
        // Own types 4 and 5 accept any fitting item, so they open the pockets in another mode,
        // with 1 or 2 as the filter. The rest point at the errand's own slot.
        const int32_t kind = copy_kind(c), type = copy_type(c);
        if (kind == kErrandOwn && (type == 4 || type == 5))
            open_pocket(c, 8, type == 4 ? 1 : 2, 0);
        else if (kind == kErrandOwn)
            open_pocket(c, 4, c->copy.pocket_slot, 1);
        else
            open_pocket(c, 4, c->copy.pocket_slot, (c->copy.item >> 8) == 0x24 ? 0 : 1);
        c->wait_kind = 4;
        c->step = 22;
        break;
    }
    case 22: step_hand_in_given(c); break;
    case 23:
        c->wait_kind = 9;
        c->step = 16;
        break;
    case 24: set_next(c); break;
    case 25:
        say_index(c, 1);
        finish(c);
        c->setup_proc(c, kSetupResolveMessage);
        break;
    case 26:
        c->setup_proc(c, kSetupGiveItem);
        c->wait_kind = 0;
        c->step = 24;
        say_index(c, 1);
        finish(c);
        break;
    case 27: step_claimed(c, answer); break;
    case 28: {
        uint8_t* e = c->copy.errand;
        // The name is read from the claim before finish may clear the record.
        if (e != nullptr) insert_word(12, e + kOwnPlayer, 8);
        const bool mine = e != nullptr && player() != nullptr && player_id_equal(e + kOwnPlayer, player());
        say(c, mine ? 6935 : 6953);
        c->wait_kind = 0;
        c->step = 24;
        finish(c);
        break;
    }
    case 30:
        if (answer == 0) {
            friendship(1);
            c->setup_proc(c, kSetupSwitchToChatA);
        } else {
            say(c, 13725);
        }
        break;
    case 31: finish(c); break;
    default: break;
    }
}

} // namespace

void request_talk_errand(npc_request_control* c) {
    int32_t answer = -1;
    if (choice_window* choice = choice_get_window()) {
        answer = choice_selected_answer(choice);
        // Cleared right after reading, so the next step does not take the same answer for its own
        // question.
        choice_clear_answer(choice);
    }
    c->chosen = answer;
    run_step(c, answer);
    // Comes last because the step just run may have replaced the answers.
    c->setup_proc(c, kSetupSetAnswers);
}

void request_insert_grouped(int32_t slot, int32_t value) {
    char digits[16];
    // A negative value is shown as 0. The largest value has ten digits and three commas, so 24
    // characters are enough.
    const int32_t n = std::snprintf(digits, sizeof digits, "%d", value < 0 ? 0 : value);
    char text[24];
    int32_t out = 0;
    for (int32_t i = 0; i < n; i++) {
        // A comma goes in wherever the digits left are a multiple of three: for 12345 that is
        // before the third digit, giving 12,345.
        if (i > 0 && (n - i) % 3 == 0) text[out++] = ',';
        text[out++] = digits[i];
    }
    mMsg_set_insert_word(slot, reinterpret_cast<const uint8_t*>(text), out);
}
