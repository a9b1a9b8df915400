// The request control's errand work list: the three errand type tables with their checks, hand-in
// tests and save step, and the gathering of every errand of the current player and the villagers.
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/mail_letter.h"
#include "game/m_event_talk.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_time.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Supplies entries 8 to 12 of a row's thirteen messages. A row that needs other numbers there has
// to spell out all five, as the third row of kKind1 does.
#define MSG_TAIL 1088, 862, 844, 880, 826
// Kind 1 types 3-14: reward kind 7 only, messages 4 and 5 for some types.
#define FREE_TYPE(m4, m5)                                                                                              \
    {                                                                                                                  \
        0x10005, 0, {0, 0, 0, 0, 0, 0, 0, 100}, 0, { 0, 0, 0, 0, m4, m5, 0, 0, MSG_TAIL }                              \
    }

// The first number packs the rules that request_errand_create takes apart: bits 0-2 target, 3-8
// days allowed, 9-12 starting step, 13 pocket slot needed, 14-16 item source. So 0xa010 reads as
// target rule 0, 2 days, step 0, a pocket slot and item rule 2. The eight weights are the shares
// of the reward kinds in percent.
const errand_type_record kKind0[4] = {
    {0xa010, 0, {40, 0, 0, 0, 0, 30, 30, 0}, 200, {337, 588, 355, 606, 373, 660, 391, 696, MSG_TAIL}},
    {0x2013, 0, {40, 0, 0, 10, 10, 40, 0, 0}, 1000, {409, 588, 427, 606, 445, 660, 463, 714, MSG_TAIL}},
    {0x2014, 0, {20, 0, 0, 20, 20, 40, 0, 0}, 1000, {517, 588, 535, 606, 4287, 660, 570, 714, MSG_TAIL}},
    {0x2010, 0, {40, 0, 40, 10, 10, 0, 0, 0}, 0, {2676, 588, 2694, 606, 2712, 660, 2730, 696, MSG_TAIL}},
};

// Rows 0 to 2 are the links of one delivery chain. Row 0 starts it at step 4, row 1 passes it on,
// and row 2 needs a pocket slot and ends it at step 0. Their weights add up to 50 only;
// request_reward_draw leaves the rest of its table at 0, so kind 0 is drawn every time.
const errand_type_record kKind1[15] = {
    {0x811, 0, {50, 0, 0, 0, 0, 0, 0, 0}, 500, {908, 588, 980, 606, 1016, 660, 11123, 714, MSG_TAIL}},
    {0x10211, 0, {50, 0, 0, 0, 0, 0, 0, 0}, 500, {944, 588, 998, 606, 1016, 660, 1052, 714, MSG_TAIL}},
    {0x12012, 0, {50, 0, 0, 0, 0, 0, 0, 0}, 500, {926, 588, 962, 606, 1016, 660, 1034, 1106, 6072, 862, 844, 880, 826}},
    FREE_TYPE(0, 0),
    FREE_TYPE(0, 0),
    FREE_TYPE(2287, 2288),
    FREE_TYPE(0, 0),
    FREE_TYPE(2299, 2300),
    FREE_TYPE(2311, 2312),
    FREE_TYPE(0, 0),
    FREE_TYPE(0, 0),
    FREE_TYPE(2311, 2312),
    FREE_TYPE(0, 0),
    FREE_TYPE(0, 0),
    FREE_TYPE(0, 0),
};

// Rows 1 to 6 use item rule 5, so they carry no item of their own. Rows 1 and 6 start at step 2
// and the others at step 1, which is the step that the tests in kKind2Tests wait for.
const errand_type_record kKind2[7] = {
    {0x420d, 0, {0, 0, 0, 30, 30, 40, 0, 0}, 500, {481, 0, 481, 606, 499, 4476, 0, 714, MSG_TAIL}},
    {0x1440d,
     0,
     {40, 0, 0, 30, 30, 0, 0, 0},
     0,
     {3449, 0, 3449, 606, 3473, 3545, 0, 714, 1088, 3581, 3545, 3563, 3599}},
    {0x1420d,
     0,
     {60, 0, 0, 20, 20, 0, 0, 0},
     0,
     {3635, 0, 3635, 606, 3653, 3725, 0, 714, 1088, 3761, 3725, 3743, 3779}},
    {0x1421d,
     0,
     {60, 0, 0, 20, 20, 0, 0, 0},
     0,
     {4021, 0, 4021, 606, 4039, 4111, 0, 714, 1088, 4147, 4111, 4129, 4165}},
    {0x1421d, 0, {80, 0, 0, 10, 10, 0, 0, 0}, 0, {5516, 0, 5516, 606, 5534, 5552, 0, 714, MSG_TAIL}},
    {0x1421d, 0, {80, 0, 0, 10, 10, 0, 0, 0}, 0, {5642, 0, 5642, 606, 5660, 5678, 0, 714, MSG_TAIL}},
    {0x14415, 0, {80, 0, 0, 10, 10, 0, 0, 0}, 0, {6881, 0, 6881, 606, 6935, 660, 0, 714, MSG_TAIL}},
};
#undef FREE_TYPE
#undef MSG_TAIL

// The index is the errand kind, so the order must match the kind numbers, and the row counts must
// match kErrandTypeCounts, which errand_type_of uses as its bound.
const errand_type_record* const kTables[3] = {kKind0, kKind1, kKind2};

int32_t status(const uint8_t* e) { return errand_step(e); }
// Changes the step alone: kind, type and deadline flag are read back and passed in again because
// errand_set_fields writes them together.
void set_status(uint8_t* e, int32_t s) {
    errand_set_fields(e, errand_state(e), errand_type(e), errand_has_deadline(e), s);
}

const uint8_t* player() { return common_data.rt.player_record; }

void today(RtcDateTime* now) { rtc_now(now); }

// ---- Checks ----------------------------------------------------------------------------------------

void check_clothing(npc_request_control*, errand_work_entry* entry) {
    // Keeps the step in line with the player's clothing: 0 while it matches the item in the
    // errand, 2 while it differs. It works both ways, so changing clothes again takes the errand
    // back to 2. Delivery errands have no test of their own, and errand_work_test accepts them at
    // step 0.
    const uint8_t* p = player();
    if (p == nullptr) return;
    const uint16_t worn = u16_at(p + kPrClothing + 2);
    const uint16_t item = u16_at(entry->errand + kDeliveryGiver);
    const int32_t s = status(entry->errand);
    if (s == 0 && worn != item)
        set_status(entry->errand, 2);
    else if (s == 2 && worn == item)
        set_status(entry->errand, 0);
}

// Moves step 2 to 0 once no pocket holds an item with high byte 0x29. There is no way back:
// picking one up later leaves the step at 0.
void check_pocket_paper(npc_request_control*, errand_work_entry* entry) {
    const uint8_t* p = player();
    if (p == nullptr || status(entry->errand) != 2) return;
    for (int32_t s = 0; s < kErrandSlots; s++)
        if ((player_pocket_item(p, s) >> 8) == 0x29) return;
    set_status(entry->errand, 0);
}

// The target is looked up by the id in the errand, and the flag is read from that villager's
// memory of the current player, so a letter from another player does not count.
void check_letter(npc_request_control*, errand_work_entry* entry) {
    const int32_t s = status(entry->errand);
    if (s != 2 && s != 3) return;
    const uint8_t* target = npc_town_record_by_id(u16_at(entry->errand + kErrandIdA));
    const uint8_t* memory = npc_memory(const_cast<uint8_t*>(target), request_player_memory_index(target));
    if (memory != nullptr && (memory[kPmFlags] & kPmLetterReceived) != 0) set_status(entry->errand, 0);
}

// Both conditions must hold in the same check: as many villagers know the player as the saved
// villager count, and the event has been told.
void check_acquaintance(npc_request_control*, errand_work_entry* entry) {
    const uint8_t* p = player();
    if (p == nullptr || status(entry->errand) != 2) return;
    if (npc_villagers_knowing(p) >= *npc_save_at(kVillagerCountAt) && player_event_told_32())
        set_status(entry->errand, 0);
}

void check_expiry(npc_request_control*, errand_work_entry* entry) {
    if (errand_is_over(entry->errand)) quest_clear(entry->errand);
}

// Clears the errand out of its season, else when it is over.
void check_season(errand_work_entry* entry, bool (*out_of_season)(int32_t month, int32_t day)) {
    RtcDateTime now;
    today(&now);
    if (out_of_season(now.month, now.day) || errand_is_over(entry->errand)) quest_clear(entry->errand);
}

// Keeps the errand from December 25 to February 17, the dates on which request_errand_allowed
// offers type 2. February 17 still stands, February 18 clears it. Change both places together.
void check_winter(npc_request_control*, errand_work_entry* entry) {
    check_season(entry,
                 [](int32_t m, int32_t d) { return (m == 2 && d >= 18) || (m > 2 && m < 12) || (m == 12 && d <= 24); });
}

// Keeps the errand from February 25 to the end of August, the same dates as the offer of type 3.
void check_spring_summer(npc_request_control*, errand_work_entry* entry) {
    check_season(entry, [](int32_t m, int32_t d) { return m == 1 || (m == 2 && d <= 24) || m >= 9; });
}

// Keeps the errand from March 1 to November 28, the same dates as the offer of type 5.
void check_spring_autumn(npc_request_control*, errand_work_entry* entry) {
    check_season(entry, [](int32_t m, int32_t d) { return m == 12 || m <= 2 || (m == 11 && d >= 29); });
}

// ---- Tests -----------------------------------------------------------------------------------------

bool claimant_empty(const uint8_t* e) { return player_id_is_empty(e + kOwnPlayer) != 0; }
bool claimant_is_player(const uint8_t* e) {
    return player() != nullptr && player_id_equal(e + kOwnPlayer, player()) != 0;
}

// In a villager's own errand the field at kErrandIdA holds the wanted item, written by
// request_errand_write; in the other two kinds the same place holds the target's id.
int32_t test_holds_item(errand_work_entry* entry, const uint8_t*) {
    return status(entry->errand) == 1 && player() != nullptr &&
           player_pocket_find(player(), u16_at(entry->errand + kErrandIdA)) >= 0;
}

int32_t test_open(errand_work_entry* entry, const uint8_t*) { return status(entry->errand) == 1; }

int32_t test_claimed(errand_work_entry* entry, const uint8_t*) {
    return status(entry->errand) == 1 && !claimant_empty(entry->errand) && claimant_is_player(entry->errand);
}

// This test can change the save data: the rule wipes the claim when the block has fallen below its
// target.
int32_t test_home_block(errand_work_entry* entry, const uint8_t* record) {
    return errand_home_block_rule(entry->errand, record) ? 1 : 0;
}

// Passes only while nobody has claimed the errand, so after one player's hand-in has stored a
// claim the item is not asked for again.
int32_t test_unclaimed_kind(errand_work_entry* entry, int32_t kind) {
    return status(entry->errand) == 1 && claimant_empty(entry->errand) && player() != nullptr &&
           player_pocket_find_kind(player(), kind) >= 0;
}
int32_t test_unclaimed_3(errand_work_entry* entry, const uint8_t*) { return test_unclaimed_kind(entry, 3); }
int32_t test_unclaimed_13(errand_work_entry* entry, const uint8_t*) { return test_unclaimed_kind(entry, 13); }

// Stands in as the check of entries that need none, such as the small errands, for which
// errand_work_add sets no check.
void proc_empty(npc_request_control*, errand_work_entry*) {}

// Indexed by errand type, so the order is fixed: type 3 watches clothing, 4 the pockets, 6 and 10
// a letter, 12 the acquaintances.
const ErrandCheckProc kKind1Checks[15] = {
    &proc_empty,   &proc_empty,   &proc_empty,         &check_clothing, &check_pocket_paper,
    &proc_empty,   &check_letter, &proc_empty,         &proc_empty,     &proc_empty,
    &check_letter, &proc_empty,   &check_acquaintance, &proc_empty,     &proc_empty,
};
const ErrandCheckProc kKind2Checks[7] = {&check_expiry, &check_expiry,        &check_winter, &check_spring_summer,
                                         &check_expiry, &check_spring_autumn, &check_expiry};
// Runs parallel to kKind2Checks: position n in both lists belongs to type n.
const ErrandTestProc kKind2Tests[7] = {&test_holds_item,  &test_open,         &test_claimed, &test_home_block,
                                       &test_unclaimed_3, &test_unclaimed_13, &test_open};

// An id without the villager class is not copied. The entry then keeps the blank id from
// errand_work_clear and is not taken for a villager's.
void copy_villager_id(uint8_t* to, const uint8_t* from) {
    if (from != nullptr && (u16_at(from + kVidId) >> 12) == kVillagerIdClass) npc_id_copy(to, from);
}

void save_step(errand_work_entry* entry) {
    if (errand_state(entry->errand) != kErrandOwn || errand_type(entry->errand) != 3) return;
    const uint8_t* record =
        entry->index >= 0 && entry->index < kTownVillagers ? npc_town_record(entry->index) : nullptr;
    // The rule runs first because it may wipe a stale claim. When it passes, the errand is
    // unclaimed or already the player's, so writing the current player cannot take it from someone
    // else.
    if (!errand_home_block_rule(entry->errand, record) || player() == nullptr) return;
    player_id_clear(entry->errand + kOwnPlayer);
    std::memcpy(entry->errand + kOwnPlayer, player(), kMailPersonBytes);
}

} // namespace

const errand_type_record* errand_type_of(int32_t kind, int32_t type) {
    if (kind < 0 || kind > 2 || type < 0 || type >= kErrandTypeCounts[kind]) return nullptr;
    return &kTables[kind][type];
}

void errand_work_clear(errand_work_entry* entries, int32_t n) {
    for (int32_t i = 0; entries != nullptr && i < n; i++) {
        errand_work_entry& e = entries[i];
        e.check = &proc_empty;
        e.test = nullptr;
        // A null errand is what marks an entry as free for errand_work_find_free.
        e.errand = nullptr;
        e.owner = nullptr;
        npc_id_clear(e.id_a);
        npc_id_clear(e.id_b);
        e.value = 0;
        e.index = -1;
    }
}

// A negative start counts as 0. The result is -1 when the list is full or no free entry lies at or
// after the start.
int32_t errand_work_find_free(npc_request_control* control, int32_t from) {
    if (control->entry_count >= kErrandWorkEntries) return -1;
    for (int32_t i = from < 0 ? 0 : from; i < kErrandWorkEntries; i++)
        if (control->entries[i].errand == nullptr) return i;
    return -1;
}

// The cursor goes in as the place to search from and comes out as the entry used, or -1 when the
// list is full, which stops the loops of errand_work_build. An empty record leaves it unchanged.
void errand_work_add(npc_request_control* control, int32_t* cursor, uint8_t* record, int32_t index) {
    if (record == nullptr) return;
    const int32_t kind = errand_state(record);
    if (kind == kErrandEmpty) return;
    *cursor = errand_work_find_free(control, *cursor);
    if (*cursor < 0) return;
    const int32_t type = errand_type(record);
    // The type indexes the check and test tables below, so a type beyond its kind's count has to
    // be dropped here.
    if (type >= kErrandTypeCounts[kind]) return;
    errand_work_entry& e = control->entries[*cursor];
    if (kind == kErrandOwn) {
        e.check = kKind2Checks[type];
        e.test = kKind2Tests[type];
        e.owner = record + kOwnPlayer;
        // The villager who owns the errand is both giver and target, so both ids are the same.
        const uint8_t* villager = index >= 0 && index < kTownVillagers ? npc_town_record(index) : nullptr;
        copy_villager_id(e.id_a, villager);
        copy_villager_id(e.id_b, villager);
        e.value = u16_at(record + kErrandIdA);
    } else {
        if (kind == kErrandDelivery) e.check = kKind1Checks[type];
        e.owner = common_data.rt.player_record;
        // The ids cross over: id_a takes the requester from kErrandIdB and id_b the target from
        // kErrandIdA.
        copy_villager_id(e.id_a, record + kErrandIdB);
        copy_villager_id(e.id_b, record + kErrandIdA);
        // A small errand shares its index with a pocket, so its item is read from the pocket of
        // that number.
        e.value = kind == kErrandSlot ? (player() != nullptr ? player_pocket_item(player(), index) : 0)
                                      : u16_at(record + kDeliveryGiver);
    }
    e.errand = record;
    e.index = index;
    control->entry_count++;
}

// The order sets the priority: request_errand_start takes the first entry that fits, so pocket
// errands come before deliveries and those before the villagers' own.
void errand_work_build(npc_request_control* control) {
    int32_t cursor = 0;
    for (int32_t s = 0; s < kErrandSlots && cursor >= 0; s++)
        control->add_entry_proc(control, &cursor, errand_slot_errand(s), s);
    for (int32_t i = 0; i < kDeliveryErrands && cursor >= 0; i++)
        control->add_entry_proc(control, &cursor, errand_delivery(i), i);
    for (int32_t v = 0; v < kTownVillagers && cursor >= 0; v++)
        control->add_entry_proc(control, &cursor, errand_villager_own(v), v);
}

void errand_work_run_checks(npc_request_control* control) {
    for (errand_work_entry& e : control->entries)
        if (e.errand != nullptr && e.check != nullptr) e.check(control, &e);
}

// Without a test of its own an errand counts as fulfilled at step 0, which is where the delivery
// checks put it.
int32_t errand_work_test(errand_work_entry* entry, const uint8_t* villager_record) {
    if (entry == nullptr || entry->errand == nullptr) return 0;
    if (entry->test != nullptr) return entry->test(entry, villager_record);
    return status(entry->errand) == 0;
}

int32_t errand_work_expired(const errand_work_entry* entry) {
    return entry != nullptr && entry->errand != nullptr && errand_is_over(entry->errand);
}

void errand_work_upkeep(npc_request_control* control) {
    // The list has to be empty at this point, since nothing is cleared before the build. Its
    // entries serve only to run the checks; what lasts is the change in the errand records.
    errand_work_build(control);
    errand_work_run_checks(control);
    control->clear_entries_proc(control->entries, kErrandWorkEntries);
    control->current_entry = -1;
    control->entry_count = 0;
}

void errand_work_save(npc_request_control* control) {
    control->clear_entries_proc(control->entries, kErrandWorkEntries);
    control->entry_count = 0;
    // Built afresh so that the claims are refreshed from the current records; the list is emptied
    // again afterwards and any selected entry is lost.
    errand_work_build(control);
    for (errand_work_entry& e : control->entries)
        if (e.errand != nullptr && errand_state(e.errand) < 3) save_step(&e);
    control->clear_entries_proc(control->entries, kErrandWorkEntries);
    control->current_entry = -1;
    control->entry_count = 0;
}

bool errand_home_block_rule(uint8_t* errand, const uint8_t* villager_record) {
    if (errand == nullptr || villager_record == nullptr) return false;
    const int32_t count = block_count_items_83c(villager_record[kVrHomeBlockX], villager_record[kVrHomeBlockZ]);
    if (status(errand) != 1) return false;
    // The target is the count at the offer plus four: with 6 items then, the target is 10, and a
    // count of 9 now wipes the claim, whoever holds it.
    if (count < errand[kOwnTargetCount]) {
        player_id_clear(errand + kOwnPlayer);
        return false;
    }
    // A claim by another player makes the rule fail although the block is good enough.
    return claimant_empty(errand) || claimant_is_player(errand);
}
