// The request control's errand work list: the order and limit of the gathering, the entries'
// fields by kind, the per-type checks that age or settle an errand, the hand-in tests, the
// home-block rule with its save step, and an errand aged out by the calendar.
#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_event_talk.h"
#include "game/native_fields.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::villager;

uint8_t* player() { return common_data.rt.player_record; }

void put_errand(uint8_t* e, int kind, int type, int state, bool timed = false) {
    errand_set_fields(e, kind, type, timed ? 1 : 0, state);
}
void put_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put_id(uint8_t* p, uint16_t id) {
    npc_id_clear(p);
    put_u16(p, id);
}
int state_of(const uint8_t* e) { return errand_step(e); }
void set_date(int year, int month, int day, int hour = 10) {
    set_game_now(RtcDateTime{0, 0, static_cast<uint8_t>(hour), static_cast<uint8_t>(day), 0,
                             static_cast<uint8_t>(month), static_cast<uint16_t>(year)});
}
void set_deadline(uint8_t* e, int year, int month, int day, int hour) {
    const RtcDateTime d{0,
                        0,
                        static_cast<uint8_t>(hour),
                        static_cast<uint8_t>(day),
                        0,
                        static_cast<uint8_t>(month),
                        static_cast<uint16_t>(year)};
    errand_set_deadline(e, 1, &d);
}
int entries_used(const npc_request_control* c) {
    int n = 0;
    for (const errand_work_entry& e : c->entries) n += e.errand != nullptr;
    return n;
}

TEST(ErrandWorkList, GathersSmallLargeThenVillagerRecordsAndStopsWhenFull) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    for (int v = 0; v < kTownVillagers; v++) villager(rig, v, v);
    for (int s = 0; s < kErrandSlots; s++) put_errand(errand_slot_errand(s), 0, s % 4, 0);
    for (int i = 0; i < kDeliveryErrands; i++) put_errand(errand_delivery(i), 1, 0, 0);
    for (int v = 0; v < kTownVillagers; v++) put_errand(errand_villager_own(v), 2, 1, 1);
    errand_work_build(c);
    EXPECT_EQ(c->entry_count, 35);
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(c->entries[i].errand, errand_slot_errand(i)) << i;
        EXPECT_EQ(c->entries[i].index, i);
    }
    for (int i = 0; i < 5; i++) EXPECT_EQ(c->entries[15 + i].errand, errand_delivery(i)) << i;
    for (int v = 0; v < 15; v++) EXPECT_EQ(c->entries[20 + v].errand, errand_villager_own(v)) << v;

    // Five entries taken already: the thirty-first record finds no free entry and ends the build.
    c->clear_entries_proc(c->entries, kErrandWorkEntries);
    uint8_t taken[kDeliveryErrandBytes]{};
    for (int i = 30; i < 35; i++) c->entries[i].errand = taken;
    c->entry_count = 5;
    static int add_calls = 0;
    add_calls = 0;
    c->add_entry_proc = [](npc_request_control* control, int32_t* cursor, uint8_t* record, int32_t index) {
        add_calls++;
        errand_work_add(control, cursor, record, index);
    };
    errand_work_build(c);
    EXPECT_EQ(add_calls, 31);
    EXPECT_EQ(c->entry_count, 35);
    EXPECT_EQ(c->entries[29].errand, errand_villager_own(9));
    EXPECT_EQ(c->entries[30].errand, taken);
    // An empty slot record is skipped; the type outside its table finds an entry but is not taken.
    quest_clear(errand_slot_errand(3));
    put_errand(errand_slot_errand(4), 0, 4, 0);
    put_errand(errand_delivery(1), 1, 15, 0);
    c->clear_entries_proc(c->entries, kErrandWorkEntries);
    c->entry_count = 0;
    errand_work_build(c);
    EXPECT_EQ(c->entry_count, 32);
    EXPECT_EQ(entries_used(c), 32);
    EXPECT_EQ(c->entries[3].errand, errand_slot_errand(5));
    for (const errand_work_entry& e : c->entries) {
        EXPECT_NE(e.errand, errand_slot_errand(4));
        EXPECT_NE(e.errand, errand_delivery(1));
    }
    c->add_entry_proc = &errand_work_add;
}

TEST(ErrandWorkList, FindFreeAndTheFullList) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    EXPECT_EQ(errand_work_find_free(c, 0), 0);
    uint8_t dummy[kDeliveryErrandBytes]{};
    c->entries[0].errand = dummy;
    c->entries[1].errand = dummy;
    EXPECT_EQ(errand_work_find_free(c, 0), 2);
    EXPECT_EQ(errand_work_find_free(c, 5), 5);
    c->entry_count = 35;
    EXPECT_EQ(errand_work_find_free(c, 5), -1);
}

// The entry's owner, ids and value by the kind in the header, wherever the record lies; ids that
// hold no town villager stay cleared.
TEST(ErrandWorkList, EntryFieldsByHeaderKind) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    uint8_t* record = villager(rig, 2, 7);
    player_pocket_set(player(), 6, 0x2511, 0);

    uint8_t* slot = errand_slot_errand(6);
    put_errand(slot, 0, 1, 0);
    put_id(slot + kErrandIdA, 0xE010);
    put_id(slot + kErrandIdB, 0xD005); // a special character: not copied
    uint8_t* large = errand_delivery(2);
    put_errand(large, 1, 3, 0);
    put_id(large + kErrandIdA, 0xE011);
    put_id(large + kErrandIdB, 0xE012);
    put_u16(large + kDeliveryGiver, 0x2400);
    uint8_t* own = errand_villager_own(2);
    put_errand(own, 2, 0, 1);
    put_u16(own + kErrandIdA, 0x2222);
    // A villager record holding a kind-0 errand follows the kind-0 rules.
    uint8_t* odd = errand_villager_own(4);
    villager(rig, 4, 9);
    put_errand(odd, 0, 2, 0);
    put_id(odd + kErrandIdA, 0xE013);
    put_id(odd + kErrandIdB, 0xE014);

    errand_work_build(c);
    ASSERT_EQ(c->entry_count, 4);
    const errand_work_entry& e0 = c->entries[0];
    EXPECT_EQ(e0.index, 6);
    EXPECT_EQ(e0.owner, player());
    EXPECT_EQ(u16_at(e0.id_b), 0xE010);
    EXPECT_EQ(e0.id_a[kVidKind], kVidKindNone); // cleared
    EXPECT_EQ(u16_at(e0.id_a), 0);
    EXPECT_EQ(e0.value, 0x2511);
    EXPECT_EQ(e0.test, nullptr);

    const errand_work_entry& e1 = c->entries[1];
    EXPECT_EQ(e1.index, 2);
    EXPECT_EQ(u16_at(e1.id_a), 0xE012);
    EXPECT_EQ(u16_at(e1.id_b), 0xE011);
    EXPECT_EQ(e1.value, 0x2400);
    EXPECT_EQ(e1.owner, player());

    const errand_work_entry& e2 = c->entries[2];
    EXPECT_EQ(e2.index, 2);
    EXPECT_EQ(e2.owner, own + kOwnPlayer);
    EXPECT_EQ(u16_at(e2.id_a), 0xE007);
    EXPECT_EQ(std::memcmp(e2.id_a, record, 14), 0);
    EXPECT_EQ(std::memcmp(e2.id_b, record, 14), 0);
    EXPECT_EQ(e2.value, 0x2222);
    EXPECT_NE(e2.test, nullptr);

    const errand_work_entry& e3 = c->entries[3];
    EXPECT_EQ(e3.index, 4);
    EXPECT_EQ(e3.owner, player());
    EXPECT_EQ(u16_at(e3.id_a), 0xE014);
    EXPECT_EQ(u16_at(e3.id_b), 0xE013);
    EXPECT_EQ(e3.test, nullptr);

    // The default hand-in test accepts state 0 only; no errand, no pass.
    EXPECT_EQ(errand_work_test(&c->entries[0], nullptr), 1);
    errand_set_fields(slot, 0, 1, 0, 2);
    EXPECT_EQ(errand_work_test(&c->entries[0], nullptr), 0);
    EXPECT_EQ(errand_work_test(&c->entries[10], nullptr), 0);
    EXPECT_EQ(errand_work_expired(&c->entries[10]), 0);

    // The upkeep leaves the list empty.
    errand_work_upkeep(c);
    EXPECT_EQ(entries_used(c), 0);
    EXPECT_EQ(c->entry_count, 0);
    EXPECT_EQ(c->current_entry, -1);
}

// Kind 1 type 3 follows the player's clothes between states 0 and 2 and touches no other state;
// the asked-about bit and the rest of the header stay.
TEST(ErrandChecks, ClothingFlipsStatesZeroAndTwoOnly) {
    RequestRig rig;
    uint8_t* e = errand_delivery(0);
    put_errand(e, 1, 3, 0, true);
    put_u16(e, static_cast<uint16_t>(u16_at(e) | 0x2000));
    put_u16(e + kDeliveryGiver, 0x2404);
    struct Step {
        uint16_t worn;
        int before, after;
    };
    const Step steps[] = {{0x2404, 0, 0}, {0x2405, 0, 2}, {0x2405, 2, 2}, {0x2404, 2, 0},
                          {0x2405, 1, 1}, {0x2404, 3, 3}, {0x2405, 4, 4}};
    for (const Step& s : steps) {
        errand_set_fields(e, 1, 3, 1, s.before);
        put_u16(player() + kPrClothing + 2, s.worn);
        errand_work_upkeep(rig.control.get());
        EXPECT_EQ(state_of(e), s.after) << s.worn << " " << s.before;
        EXPECT_EQ(u16_at(e) & 0x2000, 0x2000);
        EXPECT_EQ(errand_type(e), 3);
        EXPECT_EQ(errand_has_deadline(e), 1);
    }
}

TEST(ErrandChecks, PocketPaperLetterAndAcquaintance) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    // Pocket paper (type 4): state 2 settles once no 0x29xx item is carried.
    uint8_t* paper = errand_delivery(0);
    put_errand(paper, 1, 4, 2);
    player_pocket_set(player(), 9, 0x2903, 0);
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(paper), 2);
    player_pocket_set(player(), 9, 0x2803, 0);
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(paper), 0);

    // Letter (types 6 and 10): the target's memory of the player has its letter bit.
    uint8_t* target = villager(rig, 3, 12);
    for (int type : {6, 10}) {
        uint8_t* letter = errand_delivery(1);
        put_errand(letter, 1, type, 3);
        put_id(letter + kErrandIdA, 0xE00C);
        target[kVrMemories + kPmFlags] = 0;
        errand_work_upkeep(c);
        EXPECT_EQ(state_of(letter), 3) << type;
        target[kVrMemories + kPmFlags] = kPmLetterReceived;
        errand_work_upkeep(c);
        EXPECT_EQ(state_of(letter), 0) << type;
        errand_set_fields(letter, 1, type, 0, 1); // state 1 is not looked at
        target[kVrMemories + kPmFlags] = kPmLetterReceived;
        errand_work_upkeep(c);
        EXPECT_EQ(state_of(letter), 1) << type;
    }

    // Acquaintance (type 12): as many villagers know the player as the town has, and the event
    // has been told.
    quest_clear(errand_delivery(1));
    uint8_t* meet = errand_delivery(2);
    put_errand(meet, 1, 12, 2);
    villager(rig, 4, 13, false); // the town now counts two villagers, one of whom knows the player
    ASSERT_EQ(*npc_save_at(kVillagerCountAt), 2);
    player_event_set_told(32);
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(meet), 2);
    rig.town.remember(4, 0);
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(meet), 0);
}

// A letter errand stays open while its villager is gone from the town or has no memory of the
// player: nothing in front of the villager's memories (here a neighbour's record, whose cleared
// letters carry the year 0xFFFF) is read as one.
TEST(ErrandChecks, ALetterErrandStaysOpenWithoutTheVillagersMemoryOfThePlayer) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    villager(rig, 2, 11);
    uint8_t* letter = errand_delivery(1);
    put_errand(letter, 1, 6, 3);
    put_id(letter + kErrandIdA, 0xE00C);
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(letter), 3) << "the villager is gone";
    villager(rig, 3, 12, false);
    ASSERT_EQ(npc_town_record_by_id(0xE00C), npc_town_record(3));
    errand_work_upkeep(c);
    EXPECT_EQ(state_of(letter), 3) << "the villager does not know the player";
}

TEST(ErrandChecks, AcquaintanceWaitsForTheTold) {
    RequestRig rig;
    villager(rig, 0, 3);
    uint8_t* meet = errand_delivery(2);
    put_errand(meet, 1, 12, 2);
    ASSERT_EQ(player_event_told_32(), 0);
    errand_work_upkeep(rig.control.get());
    EXPECT_EQ(state_of(meet), 2);
}

struct SeasonCase {
    int type;
    int month, day;
    bool cleared;
};

// Untimed errands: only the season clears them.
TEST(ErrandChecks, SeasonalOwnErrands) {
    const SeasonCase cases[] = {
        // Winter (type 2): lives 25 December to 17 February.
        {2, 1, 1, false},
        {2, 2, 17, false},
        {2, 2, 18, true},
        {2, 7, 1, true},
        {2, 12, 24, true},
        {2, 12, 25, false},
        // Spring-summer (type 3): 25 February to 31 August.
        {3, 1, 31, true},
        {3, 2, 24, true},
        {3, 2, 25, false},
        {3, 8, 31, false},
        {3, 9, 1, true},
        // Spring-to-autumn (type 5): 1 March to 28 November.
        {5, 2, 28, true},
        {5, 3, 1, false},
        {5, 11, 28, false},
        {5, 11, 29, true},
        {5, 11, 30, true},
        {5, 12, 1, true},
    };
    for (const SeasonCase& sc : cases) {
        RequestRig rig;
        villager(rig, 0, 1);
        uint8_t* e = errand_villager_own(0);
        put_errand(e, 2, sc.type, 1);
        set_date(2027, sc.month, sc.day);
        errand_work_upkeep(rig.control.get());
        EXPECT_EQ(errand_is_empty(e) == 1, sc.cleared) << sc.type << " " << sc.month << "/" << sc.day;
    }
}

// Timed errands of kind 2: the deadline clears them; the winter errand on 1 January is only
// tested for expiry.
TEST(ErrandChecks, ExpiryOfTimedOwnErrands) {
    for (int type : {0, 1, 2, 4, 6}) {
        RequestRig rig;
        villager(rig, 0, 1);
        uint8_t* e = errand_villager_own(0);
        put_errand(e, 2, type, 1);
        set_date(2027, 1, 1, 10);
        set_deadline(e, 2027, 1, 1, 20);
        errand_work_upkeep(rig.control.get());
        EXPECT_FALSE(errand_is_empty(e)) << type;
        set_date(2027, 1, 1, 21);
        errand_work_upkeep(rig.control.get());
        EXPECT_TRUE(errand_is_empty(e)) << type;
    }
}

TEST(ErrandTests, HandInTestsByType) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    uint8_t* record = villager(rig, 0, 1);
    uint8_t* e = errand_villager_own(0);
    auto test = [&](int type, int state, bool claimed_by_player, bool claimed_by_other) {
        put_errand(e, 2, type, state);
        player_id_clear(e + kOwnPlayer);
        if (claimed_by_player) std::memcpy(e + kOwnPlayer, player(), 20);
        if (claimed_by_other) std::memcpy(e + kOwnPlayer, common_data.save.players[1], 20);
        c->clear_entries_proc(c->entries, kErrandWorkEntries);
        c->entry_count = 0;
        errand_work_build(c);
        return errand_work_test(&c->entries[0], record);
    };
    make_town_player(1, "OTHER   ");
    put_u16(e + kErrandIdA, 0x2101);
    // Type 0: state 1 and the item carried.
    EXPECT_EQ(test(0, 1, false, false), 0);
    player_pocket_set(player(), 2, 0x2101, 0);
    EXPECT_EQ(test(0, 1, false, false), 1);
    EXPECT_EQ(test(0, 2, false, false), 0);
    // Types 1 and 6: open.
    EXPECT_EQ(test(1, 1, false, false), 1);
    EXPECT_EQ(test(6, 1, false, true), 1);
    EXPECT_EQ(test(6, 0, false, false), 0);
    // Type 2: claimed by this player.
    EXPECT_EQ(test(2, 1, false, false), 0);
    EXPECT_EQ(test(2, 1, false, true), 0);
    EXPECT_EQ(test(2, 1, true, false), 1);
    // Types 4 and 5: unclaimed while the player carries an item of kind 3 or 13.
    EXPECT_EQ(test(4, 1, false, false), 0);
    player_pocket_set(player(), 4, 0x2305, 0);
    EXPECT_EQ(test(4, 1, false, false), 1);
    EXPECT_EQ(test(4, 1, true, false), 0);
    EXPECT_EQ(test(5, 1, false, false), 0);
    player_pocket_set(player(), 5, 0x2D01, 0);
    EXPECT_EQ(test(5, 1, false, false), 1);
}

// The home-block rule of kind 2 type 3: the villager's home block must hold the target count of
// items 0x83C-0x84D; below it the claimant is dropped; the save step claims it for the player.
TEST(ErrandTests, HomeBlockCountAndTheSaveStep) {
    RequestRig rig;
    npc_request_control* c = rig.control.get();
    uint8_t* record = villager(rig, 0, 1); // home block column 2, row 3
    uint16_t* items = common_data.save.town_items[(3 - 1) * 5 + (2 - 1)];
    for (int u = 0; u < 256; u++) items[u] = 0;
    uint8_t* e = errand_villager_own(0);
    put_errand(e, 2, 3, 1);
    e[kOwnTargetCount] = 3;
    items[0] = 0x83C;
    items[1] = 0x84D;
    make_town_player(1, "OTHER   ");
    std::memcpy(e + kOwnPlayer, common_data.save.players[1], 20);
    // Below the target: the claimant is dropped, even at the save.
    EXPECT_FALSE(errand_home_block_rule(e, record));
    EXPECT_TRUE(player_id_is_empty(e + kOwnPlayer));
    std::memcpy(e + kOwnPlayer, common_data.save.players[1], 20);
    npc_request_control_profile.save(&c->actor, rig.shell.play());
    EXPECT_TRUE(player_id_is_empty(e + kOwnPlayer));
    // At the target: true while unclaimed or claimed by this player, and the save claims it.
    items[2] = 0x845;
    items[3] = 0x84E; // outside the range
    EXPECT_TRUE(errand_home_block_rule(e, record));
    npc_request_control_profile.save(&c->actor, rig.shell.play());
    EXPECT_TRUE(player_id_equal(e + kOwnPlayer, player()));
    EXPECT_TRUE(errand_home_block_rule(e, record));
    std::memcpy(e + kOwnPlayer, common_data.save.players[1], 20);
    EXPECT_FALSE(errand_home_block_rule(e, record));
    npc_request_control_profile.save(&c->actor, rig.shell.play());
    EXPECT_TRUE(player_id_equal(e + kOwnPlayer, common_data.save.players[1]));
    // Not open: false, nothing dropped.
    errand_set_fields(e, 2, 3, 0, 2);
    EXPECT_FALSE(errand_home_block_rule(e, record));
    EXPECT_TRUE(player_id_equal(e + kOwnPlayer, common_data.save.players[1]));
}

TEST(ErrandTypes, TablesAsGiven) {
    EXPECT_EQ(errand_type_of(0, 4), nullptr);
    EXPECT_EQ(errand_type_of(1, 15), nullptr);
    EXPECT_EQ(errand_type_of(2, 7), nullptr);
    EXPECT_EQ(errand_type_of(3, 0), nullptr);
    struct Case {
        int kind, type;
        uint32_t rules;
        int money;
        int m0, m4, m5, m12;
        int weight7;
    };
    const Case cases[] = {
        {0, 0, 0xa010, 200, 337, 373, 660, 826, 0},    {0, 2, 0x2014, 1000, 517, 4287, 660, 826, 0},
        {1, 0, 0x811, 500, 908, 1016, 660, 826, 0},    {1, 2, 0x12012, 500, 926, 1016, 660, 826, 0},
        {1, 3, 0x10005, 0, 0, 0, 0, 826, 100},         {1, 5, 0x10005, 0, 0, 2287, 2288, 826, 100},
        {1, 11, 0x10005, 0, 0, 2311, 2312, 826, 100},  {1, 14, 0x10005, 0, 0, 0, 0, 826, 100},
        {2, 1, 0x1440d, 0, 3449, 3473, 3545, 3599, 0}, {2, 6, 0x14415, 0, 6881, 6935, 660, 826, 0},
    };
    for (const Case& k : cases) {
        const errand_type_record* r = errand_type_of(k.kind, k.type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->rules, k.rules) << k.kind << "/" << k.type;
        EXPECT_EQ(r->money, k.money) << k.kind << "/" << k.type;
        EXPECT_EQ(r->messages[0], k.m0) << k.kind << "/" << k.type;
        EXPECT_EQ(r->messages[4], k.m4) << k.kind << "/" << k.type;
        EXPECT_EQ(r->messages[5], k.m5) << k.kind << "/" << k.type;
        EXPECT_EQ(r->messages[12], k.m12) << k.kind << "/" << k.type;
        EXPECT_EQ(r->weights[7], k.weight7) << k.kind << "/" << k.type;
    }
    // Days of the deadline and the initial state from the rules bits.
    EXPECT_EQ((errand_type_of(2, 3)->rules >> 3) & 0x3F, 3u);
    EXPECT_EQ((errand_type_of(2, 1)->rules >> 9) & 0xF, 2u);
    EXPECT_EQ((errand_type_of(1, 0)->rules >> 9) & 0xF, 4u);
}

// The control between talks ages a kind-2 errand across a scripted change of date: kept on 28
// November, cleared on the 29th.
TEST(ErrandWorkList, IdleControlClearsAnErrandWhenTheDateChanges) {
    RequestRig rig;
    villager(rig, 5, 20);
    uint8_t* e = errand_villager_own(5);
    put_errand(e, 2, 5, 1);
    set_date(2027, 11, 28, 23);
    rig.move();
    EXPECT_FALSE(errand_is_empty(e));
    set_date(2027, 11, 29, 0);
    rig.move();
    EXPECT_TRUE(errand_is_empty(e));
    EXPECT_EQ(rig.state(), kRequestIdle);
    EXPECT_EQ(entries_used(rig.control.get()), 0);
}

} // namespace
