// The errand talk: what its first step finds for the talking villager, the new errand drawn with
// its eligibility and creation, the errand written at its saved offsets, the reward drawn by the
// weights with the money factor and given with money bags, and the answers that decline.
#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_time.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;
using orv::request_test::villager;

constexpr int kTalkKind = 3; // villager 3's kind: a varied message m is m + 3 x 3 when the draw is 0
const RtcDateTime kTalkNow{0, 0, 10, 15, 3, 6, 2027};

struct ErrandTalkRig {
    RequestRig rig;
    uint8_t* record = villager(rig, 0, 3, true);
    uint8_t* other = villager(rig, 1, 8, true);
    TestVillager v{record, 0, 0xE003};
    npc_request_control* c = rig.control.get();
    ErrandTalkRig() {
        npc_neighbours.request_talk_errand = &request_talk_errand;
        other[kVrHomeBlockX] = 4; // another block: a target for errands
        set_game_now(kTalkNow);
        rig.random.queue_repeat(0.0f, 100);
        npc_request_data().requester = v.actor();
        npc_request_data().memory = record + kVrMemories;
        for (int i = 0; i < kTownVillagers; i++) {
            std::memset(npc_runtime().homes[i].errand_header, 0, 12);
            set_u16(npc_runtime().homes[i].errand_header, kErrandEmpty);
        }
        npc_request_counter_clear_all(); // every villager may offer an errand
        town_luck_b = 0;
    }
    void start() {
        c->clear_entries_proc(c->entries, kErrandWorkEntries);
        c->entry_count = 0;
        errand_work_build(c);
        c->step = 0;
        request_talk_errand(c);
    }
    void step(int answer) {
        choice_get_window()->chosen_answer = answer;
        request_talk_errand(c);
    }
    int friendship() { return static_cast<int8_t>(record[kVrMemories + kPmFriendship]); }
    NpcHomePosition& slot() { return npc_runtime().homes[0]; }
};

void pointing_at(uint8_t* e, const uint8_t* target, const uint8_t* giver) {
    if (target != nullptr) npc_id_copy(e + kErrandIdA, target);
    if (giver != nullptr) npc_id_copy(e + kErrandIdB, giver);
}
// Errand slot 4 asks the rig's villager (kind 0, type 1) for the other one; every pocket of the
// player holds 0x2200 and the wallet the money. Gives the errand.
uint8_t* errand_with_full_pockets(ErrandTalkRig& t, uint32_t money) {
    uint8_t* p = common_data.rt.player_record;
    uint8_t* e = errand_slot_errand(4);
    errand_set_fields(e, kErrandSlot, 1, 0, 0);
    pointing_at(e, t.record, t.other);
    for (int s = 0; s < 15; s++) player_pocket_set(p, s, 0x2200, 0);
    set_u32(p + kPrWallet, money);
    return e;
}
void deadline(uint8_t* e, int days_from_now) {
    RtcDateTime d = kTalkNow;
    if (days_from_now >= 0)
        for (int i = 0; i < days_from_now; i++) rtc_add_days(&d, 1);
    else
        for (int i = 0; i < -days_from_now; i++) rtc_sub_days(&d, 1);
    errand_set_deadline(e, 1, &d);
}

TEST(ErrandTalkStart, AskedAboutErrandGetsItsRewardStep) {
    ErrandTalkRig t;
    uint8_t* e = errand_slot_errand(2);
    errand_set_fields(e, kErrandSlot, 1, 0, 0);
    set_u16(e, static_cast<uint16_t>(u16_at(e) | 0x2000));
    pointing_at(e, t.record, t.other);
    t.start();
    EXPECT_EQ(t.c->step, 18);
    EXPECT_EQ(t.c->current_entry, 0);
    EXPECT_EQ(t.c->message, 862 + 3 * kTalkKind); // message 9 of kind 0 type 1
    EXPECT_EQ(t.c->copy.pocket_slot, -1);         // no pocket slot for step 18
}

TEST(ErrandTalkStart, TargetPassingItsTest) {
    {
        ErrandTalkRig t; // a small errand for this villager in state 0
        uint8_t* e = errand_slot_errand(4);
        errand_set_fields(e, kErrandSlot, 0, 0, 0);
        pointing_at(e, t.record, t.other);
        t.start();
        EXPECT_EQ(t.c->step, 14);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
        EXPECT_EQ(t.c->copy.pocket_slot, 4);
        EXPECT_EQ(t.c->answers[0], 148);
        EXPECT_EQ(choice_get_window()->last_is_cancel, 1);
    }
    {
        ErrandTalkRig t; // the villager's own open errand of type 1: the claimant named
        uint8_t* own = errand_villager_own(0);
        errand_set_fields(own, kErrandOwn, 1, 0, 1);
        std::memcpy(own + kOwnPlayer, common_data.rt.player_record, 20);
        t.start();
        EXPECT_EQ(t.c->step, 15);
        EXPECT_EQ(t.rig.fakes.insert_words[12].substr(0, 5), "ALICE");
        EXPECT_EQ(t.c->answers[0], 152);
        EXPECT_EQ(t.c->answers[1], 155);
    }
    {
        ErrandTalkRig t; // type 6 whose thank-you letter finds no house: step 27
        uint8_t* own = errand_villager_own(0);
        errand_set_fields(own, kErrandOwn, 6, 0, 1);
        player_id_clear(own + kOwnPlayer);
        t.start();
        EXPECT_EQ(t.c->step, 27);
    }
    {
        ErrandTalkRig t; // a delivery in sub-state 2 for this villager: the hand-in talk next
        uint8_t* e = errand_delivery(0);
        errand_set_fields(e, kErrandDelivery, 1, 0, 2);
        pointing_at(e, t.record, t.other);
        e[kDeliverySlotKind] = 0x40;
        t.start();
        EXPECT_EQ(t.c->pending_kind, 1);
        EXPECT_EQ(t.c->step, 0);
        EXPECT_EQ(t.rig.window.advance_locked, 1);
    }
}

TEST(ErrandTalkStart, GiverOfAnExpiredErrandTakesItBack) {
    ErrandTalkRig t;
    uint8_t* e = errand_delivery(1);
    errand_set_fields(e, kErrandDelivery, 0, 1, 0);
    pointing_at(e, t.other, t.record);
    deadline(e, -1);
    t.start();
    EXPECT_EQ(t.c->step, 9);
    EXPECT_EQ(t.c->message, 11123 + 3 * kTalkKind); // message 6 of kind 1 type 0
    EXPECT_TRUE(errand_is_empty(e));
    EXPECT_EQ(t.c->current_entry, -1);
}

TEST(ErrandTalkStart, ChainStopAndAGiverStillWaiting) {
    {
        ErrandTalkRig t;
        uint8_t* e = errand_delivery(2);
        errand_set_fields(e, kErrandDelivery, 2, 0, 0);
        pointing_at(e, t.other, t.other);
        e[kDeliverySlotKind] = 0x20; // sub-state 1
        npc_id_copy(e + kDeliveryIdC, t.record);
        t.start();
        EXPECT_EQ(t.c->step, 2);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
    }
    {
        ErrandTalkRig t;
        uint8_t* e = errand_slot_errand(0);
        errand_set_fields(e, kErrandSlot, 0, 0, 1);
        pointing_at(e, t.other, t.record);
        t.start();
        EXPECT_EQ(t.c->step, 1);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
    }
}

// Nothing concerns the villager: without its offer flag nothing is offered; with it one talk in
// four offers nothing and clears the flag.
TEST(ErrandTalkStart, NothingConcernsTheVillager) {
    {
        ErrandTalkRig t;
        npc_runtime().counters[0].ready = 0;
        t.start();
        EXPECT_EQ(t.c->step, 3);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
        EXPECT_EQ(t.c->copy.header & 3, kErrandEmpty);
    }
    {
        ErrandTalkRig t;
        t.rig.random.clear();
        t.rig.random.queue({0.1f}); // random_below(4) = 0
        t.rig.random.queue_repeat(0.0f, 50);
        t.start();
        EXPECT_EQ(t.c->step, 3);
        EXPECT_EQ(npc_runtime().counters[0].ready, 0);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
    }
    {
        ErrandTalkRig t; // a kind-0 type-0 errand offered beside the first empty pocket slot
        t.rig.random.clear();
        t.rig.random.queue({0.5f, 0.0f, 0.5f, 0.0f, 0.0f}); // offer; kind 0; type 3; target; item 0x2503
        t.rig.random.queue_repeat(0.0f, 50);
        player_pocket_set(common_data.rt.player_record, 0, 0x2200, 0);
        t.start();
        EXPECT_EQ(t.c->step, 6);
        EXPECT_EQ(t.c->current_entry, -1);
        EXPECT_EQ(t.c->copy.header & 0xFF, 3 << 2);
        EXPECT_TRUE(npc_id_equal(t.c->copy.target_id, t.other));
        EXPECT_EQ(t.c->copy.errand, errand_slot_errand(1));
        EXPECT_EQ(t.c->copy.pocket_slot, 1);
        EXPECT_EQ(t.c->copy.item, 0x2503);
        EXPECT_EQ(t.c->message, 678 + 3 * kTalkKind);
        // The offer (message 0) and its acceptance write the errand with its item beside it.
        t.step(0);
        EXPECT_EQ(t.c->step, 8);
        EXPECT_EQ(t.c->message, 2676 + 3 * kTalkKind);
        EXPECT_EQ(t.c->answer_count, 2);
        t.step(0);
        EXPECT_EQ(t.c->step, 20);
        uint8_t* e = errand_slot_errand(1);
        EXPECT_EQ(errand_state(e), kErrandSlot);
        EXPECT_EQ(errand_has_deadline(e), 1);
        EXPECT_TRUE(npc_id_equal(e + kErrandIdB, t.record));
        EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 1), 0x2503);
        EXPECT_EQ(player_pocket_condition(common_data.rt.player_record, 1), 2);
        RtcDateTime due;
        std::memcpy(&due, e + kErrandDeadline, sizeof due);
        EXPECT_EQ(due.day, 17); // two days on
    }
}

TEST(ErrandTalkOffer, DeclinedOfferIsKeptAndOfferedAgain) {
    ErrandTalkRig t;
    t.rig.random.clear();
    t.rig.random.queue({0.5f, 0.0f, 0.5f, 0.0f, 0.0f});
    t.rig.random.queue_repeat(0.0f, 50);
    t.record[kVrMemories + kPmFriendship] = 10;
    const int before = t.friendship();
    t.start();
    t.step(0);
    t.step(1);
    EXPECT_EQ(t.friendship(), before - 3);
    EXPECT_EQ(u16_at(t.slot().errand_header) & 0xFF, 3 << 2); // kind 0 type 3 kept
    EXPECT_TRUE(errand_is_empty(errand_slot_errand(1)));
    // The next talk offers it again without a draw.
    t.c->setup_proc(t.c, kSetupReset);
    t.start();
    EXPECT_EQ(t.c->step, 6);
    EXPECT_EQ(t.c->copy.header & 0xFF, 3 << 2);
    // Another answer than yes in a question step: +1 and into chat B.
    ErrandTalkRig u;
    uint8_t* e = errand_slot_errand(0);
    errand_set_fields(e, kErrandSlot, 0, 0, 1);
    pointing_at(e, u.other, u.record);
    const int f = u.friendship();
    u.start();
    u.step(1);
    EXPECT_EQ(u.friendship(), f + 1);
    EXPECT_EQ(u.c->pending_kind, 2);
}

TEST(ErrandTalkRules, EligibilityByDateAndHour) {
    ErrandTalkRig t;
    struct Case {
        int type, month, day, hour;
        bool allowed;
    };
    const Case cases[] = {
        {2, 1, 10, 10, true},  {2, 12, 25, 8, true},   {2, 12, 24, 10, false}, {2, 2, 17, 16, true},
        {2, 2, 18, 10, false}, {2, 1, 10, 17, false},  {2, 1, 10, 7, false},   {3, 2, 24, 10, false},
        {3, 2, 25, 10, true},  {3, 8, 31, 10, true},   {3, 9, 1, 10, false},   {5, 3, 1, 10, true},
        {5, 11, 28, 10, true}, {5, 11, 29, 10, false}, {5, 2, 28, 10, false},  {0, 7, 7, 3, true},
    };
    // Type 3 also needs four empty units and at most 20 items 0x845-0x84D in the home block.
    uint16_t* items = common_data.save.town_items[(3 - 1) * 5 + (2 - 1)];
    for (int u = 0; u < 256; u++) items[u] = 0;
    for (const Case& k : cases) {
        set_game_now(RtcDateTime{0, 0, static_cast<uint8_t>(k.hour), static_cast<uint8_t>(k.day), 0,
                                 static_cast<uint8_t>(k.month), 2027});
        EXPECT_EQ(request_errand_allowed(kErrandOwn, k.type, t.record, 0), k.allowed)
            << k.type << " " << k.month << "/" << k.day << " " << k.hour;
    }
    set_game_now(RtcDateTime{0, 0, 10, 1, 0, 5, 2027});
    for (int u = 0; u < 253; u++) items[u] = 0x1000;
    EXPECT_FALSE(request_errand_allowed(kErrandOwn, 3, t.record, 0)); // three empty units
    for (int u = 0; u < 256; u++) items[u] = u < 21 ? 0x845 : 0;
    EXPECT_FALSE(request_errand_allowed(kErrandOwn, 3, t.record, 0));
    items[0] = 0;
    EXPECT_TRUE(request_errand_allowed(kErrandOwn, 3, t.record, 0));
    // A type a villager already holds; a visitor and type 6.
    errand_set_fields(errand_villager_own(1), kErrandOwn, 4, 0, 1);
    EXPECT_FALSE(request_errand_allowed(kErrandOwn, 4, t.record, 0));
    EXPECT_TRUE(request_errand_allowed(kErrandOwn, 6, t.record, 0));
    common_data.rt.player_no = 4;
    EXPECT_FALSE(request_errand_allowed(kErrandOwn, 6, t.record, 0));
    common_data.rt.player_no = 0;
    // Kind 0 type 1 needs the player's kept villager.
    EXPECT_FALSE(request_errand_allowed(kErrandSlot, 1, t.record, 0));
    npc_id_copy(common_data.rt.player_record + kPrVillagerId, t.other);
    EXPECT_TRUE(request_errand_allowed(kErrandSlot, 1, t.record, 0));
    set_u16(npc_runtime().homes[1].errand_header, static_cast<uint16_t>(kErrandSlot | (1 << 2)));
    EXPECT_FALSE(request_errand_allowed(kErrandSlot, 1, t.record, 0));
    EXPECT_TRUE(request_errand_allowed(kErrandSlot, 1, t.record, 1)); // its own slot does not count
    EXPECT_TRUE(request_errand_allowed(kErrandSlot, 0, t.record, 0));
    EXPECT_TRUE(request_errand_allowed(kErrandDelivery, 0, t.record, 0));
}

TEST(ErrandTalkRules, CreationResults) {
    ErrandTalkRig t;
    npc_request_control* c = t.c;
    auto create = [&](int kind, int type) {
        c->copy.header = static_cast<uint16_t>(kind | (type << 2));
        c->copy.pocket_slot = -1;
        c->setup_proc(c, kSetupSetTypeRecord);
        return request_errand_create(c, nullptr);
    };
    c->copy.header = 3;
    c->copy.type_record = nullptr;
    EXPECT_EQ(request_errand_create(c, nullptr), -4);
    EXPECT_EQ(create(0, 1), -2); // no kept villager of the player
    EXPECT_EQ(create(0, 2), -3); // no kept villager of the town
    npc_id_copy(common_data.rt.player_record + kPrVillagerId, t.other);
    EXPECT_EQ(create(0, 1), 1);
    EXPECT_TRUE(npc_id_equal(c->copy.target_id, t.other));
    for (int s = 0; s < 15; s++) player_pocket_set(common_data.rt.player_record, s, 0x2200, 0);
    EXPECT_EQ(create(1, 2), -1); // needs a free pocket slot
    player_pocket_set(common_data.rt.player_record, 9, 0, 0);
    EXPECT_EQ(create(1, 2), 1);
    EXPECT_EQ(c->copy.pocket_slot, 9);
    EXPECT_EQ(c->copy.item, 0x2401); // rule 4 without a chain
    EXPECT_EQ((c->copy.header >> 9) & 0xF, 0);
    // Kind 1 type 0 (target rule 1) with every other villager excluded: no target.
    for (int v = 2; v < kTownVillagers; v++) npc_record_clear(npc_town_record(v));
    uint8_t chain[kDeliveryErrandBytes] = {};
    npc_id_copy(chain + kDeliveryIdC, t.other);
    EXPECT_EQ(create(1, 0), 1);
    EXPECT_TRUE(npc_id_equal(c->copy.target_id, t.other));
    EXPECT_EQ(c->copy.delivery, 1);
    EXPECT_EQ(request_errand_create(c, chain), -4); // the only other villager is in the chain
    // Kind 2 type 3: the home-block counts and the initial state.
    EXPECT_EQ(create(2, 3), 1);
    EXPECT_EQ(c->copy.home_counts[2], 4);
    EXPECT_EQ(c->copy.home_counts[0], c->copy.home_counts[1] + 4);
    EXPECT_EQ((c->copy.header >> 9) & 0xF, 1);
    EXPECT_EQ(c->copy.header & 0x100, 0x100);
}

TEST(ErrandTalkRules, WritesAtTheSavedOffsets) {
    ErrandTalkRig t;
    npc_request_control* c = t.c;
    // A delivery of a chain: the requester into the first empty chain id, the count raised.
    uint8_t* e = errand_delivery(3);
    errand_set_fields(e, kErrandDelivery, 2, 0, 0);
    npc_id_copy(e + kDeliveryIdC, t.other);
    e[kDeliveryChainCount] = 1;
    c->copy.header = static_cast<uint16_t>(kErrandDelivery | (2 << 2));
    c->copy.errand = e;
    c->copy.requester_id = t.record;
    c->copy.target_id = t.other;
    c->copy.item = 0x2405;
    c->copy.pocket_slot = 6;
    c->copy.delivery = 1;
    request_errand_write(c);
    EXPECT_EQ(u16_at(e + kDeliveryGiver), 0x2405);
    EXPECT_EQ(e[kDeliverySlotKind], 0x20 | 6);
    EXPECT_TRUE(npc_id_equal(e + kDeliveryIdC, t.other));
    EXPECT_TRUE(npc_id_equal(e + kDeliveryIdD, t.record));
    EXPECT_EQ(e[kDeliveryChainCount], 2);
    EXPECT_TRUE(npc_id_equal(e + kErrandIdA, t.other));
    EXPECT_TRUE(npc_id_equal(e + kErrandIdB, t.record));
    EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 6), 0x2405);
    EXPECT_EQ(player_pocket_condition(common_data.rt.player_record, 6), 2);
    // A type-0 delivery starts the chain over.
    c->copy.header = static_cast<uint16_t>(kErrandDelivery);
    request_errand_write(c);
    EXPECT_TRUE(npc_id_equal(e + kDeliveryIdC, t.record));
    EXPECT_EQ(e[kDeliveryChainCount], 1);
    // A villager's own errand of type 3 and of type 6.
    uint8_t* own = errand_villager_own(0);
    c->copy.header = static_cast<uint16_t>(kErrandOwn | (3 << 2) | (1 << 9));
    c->copy.errand = own;
    c->copy.item = 0x2222;
    c->copy.pocket_slot = -1;
    c->copy.home_counts[1] = 5;
    request_errand_write(c);
    EXPECT_EQ(u16_at(own + kErrandIdA), 0x2222);
    EXPECT_EQ(own[kOwnByte34], 1);
    EXPECT_EQ(own[kOwnTargetCount], 9);
    c->copy.header = static_cast<uint16_t>(kErrandOwn | (6 << 2) | (2 << 9));
    request_errand_write(c);
    EXPECT_EQ(own[kOwnByte34], 2);
    EXPECT_TRUE(player_id_is_empty(own + kOwnPlayer));
}

TEST(ErrandTalkReward, MoneyFactorLine) {
    struct Band {
        float v, t;
    };
    for (const Band& b : {Band{-5, 0}, Band{0, 0}, Band{50, 15}, Band{100, 30}, Band{250, 235}, Band{450, 550},
                          Band{550, 630}, Band{700, 660.84f}})
        EXPECT_NEAR(request_town_value_line(b.v), b.t, 0.01f) << b.v;
}

TEST(ErrandTalkReward, KindsByTheWeights) {
    ErrandTalkRig t;
    npc_request_control* c = t.c;
    struct Case {
        int kind, type;
        float draw;
        int reward;
    };
    // Kind 0 type 0: 40 kind 0, 30 kind 5, 30 kind 6; kind 1 type 0 fills 50 slots, the rest kind 0.
    for (const Case& k :
         {Case{0, 0, 0.39f, 0}, Case{0, 0, 0.4f, 5}, Case{0, 0, 0.7f, 6}, Case{1, 0, 0.99f, 0}, Case{2, 0, 0.35f, 4}}) {
        c->copy = request_errand_copy{};
        c->copy.header = static_cast<uint16_t>(k.kind | (k.type << 2));
        c->setup_proc(c, kSetupSetTypeRecord);
        t.rig.random.clear();
        t.rig.random.queue({k.draw});
        t.rig.random.queue_repeat(0.0f, 10);
        request_reward_draw(c);
        EXPECT_EQ(c->copy.reward_kind, k.reward) << k.kind << "/" << k.type << " " << k.draw;
    }
    // Money: base 200 x (t + 100) / 100 x (100 + s 10 r) / 100 with t of a town value of 250.
    town_luck_b = 250;
    c->copy = request_errand_copy{};
    c->copy.header = 0;
    c->setup_proc(c, kSetupSetTypeRecord);
    t.rig.random.clear();
    t.rig.random.queue({0.5f, 0.9f, 0.5f}); // kind 5; s -1; r 0.5
    request_reward_draw(c);
    EXPECT_EQ(c->copy.reward_kind, 5);
    EXPECT_EQ(c->copy.reward_item, 0x2100);
    EXPECT_EQ(c->copy.money, static_cast<int>(200.0f * 3.35f * 0.95f));
    // A chain delivery of count 2 takes level 1 (money 500).
    uint8_t* e = errand_delivery(0);
    errand_set_fields(e, kErrandDelivery, 1, 0, 0);
    e[kDeliverySlotKind] = 0x20;
    e[kDeliveryChainCount] = 2;
    c->copy.header = kErrandDelivery | (1 << 2);
    c->copy.errand = e;
    c->setup_proc(c, kSetupSetTypeRecord);
    town_luck_b = 0;
    t.rig.random.clear();
    t.rig.random.queue({0.8f, 0.0f, 0.0f}); // slot 80: level 1 kind 5; s +1; r 0
    request_reward_draw(c);
    EXPECT_EQ(c->copy.reward_kind, 5);
    EXPECT_EQ(c->copy.money, 500);
}

TEST(ErrandTalkReward, MoneyBagsAndTheRefusal) {
    ErrandTalkRig t;
    npc_request_control* c = t.c;
    uint8_t* p = common_data.rt.player_record;
    auto wallet = [&] { return static_cast<int32_t>(u32_at(p + kPrWallet)); };
    c->copy.reward_kind = 5;
    c->copy.pocket_slot = -1;
    // A wallet pushed above 99,999 gives a bag: 70,000 + 30,000 with one free slot is one bag and
    // 70,000 kept.
    for (int s = 0; s < 15; s++) player_pocket_set(p, s, 0x2200, 0);
    player_pocket_set(p, 5, 0, 0);
    set_u32(p + kPrWallet, 70000);
    c->copy.money = 30000;
    EXPECT_EQ(request_reward_give(c), 1);
    EXPECT_EQ(wallet(), 70000);
    EXPECT_EQ(player_pocket_item(p, 5), 0x2102);
    EXPECT_EQ(t.rig.fakes.insert_words[9], "30,000");
    // No free slot for the bag: refused, nothing changes.
    set_u32(p + kPrWallet, 90000);
    c->copy.money = 20000;
    EXPECT_EQ(request_reward_give(c), 0);
    EXPECT_EQ(wallet(), 90000);
    // Up to the limit all goes into the wallet, 99,999 itself too, with no slot free.
    c->copy.money = 9998;
    EXPECT_EQ(request_reward_give(c), 1);
    EXPECT_EQ(wallet(), 99998);
    set_u32(p + kPrWallet, 90000);
    c->copy.money = 9999;
    EXPECT_EQ(request_reward_give(c), 1);
    EXPECT_EQ(wallet(), 99999);
    // 99,999 + 30,001 needs two bags (130,000 to 100,000, then to 70,000): two free slots take them.
    player_pocket_set(p, 5, 0, 0);
    player_pocket_set(p, 9, 0, 0);
    c->copy.money = 30001;
    EXPECT_EQ(request_reward_give(c), 1);
    EXPECT_EQ(wallet(), 70000);
    EXPECT_EQ(player_pocket_item(p, 5), 0x2102);
    EXPECT_EQ(player_pocket_item(p, 9), 0x2102);
    for (int s : {5, 9}) player_pocket_set(p, s, 0x2200, 0);
    // Items: the copy's pocket slot when free, else the first free slot; none free: refused.
    c->copy.reward_kind = 1;
    c->copy.reward_item = 0x1234;
    EXPECT_EQ(request_reward_give(c), 0);
    player_pocket_set(p, 11, 0, 0);
    player_pocket_set(p, 3, 0, 0);
    c->copy.pocket_slot = 11;
    EXPECT_EQ(request_reward_give(c), 1);
    EXPECT_EQ(player_pocket_item(p, 11), 0x1234);
    c->copy.reward_kind = -1;
    EXPECT_EQ(request_reward_give(c), 0);
}

// A money reward that needs a bag with no free slot: refused, the errand stays open and marked
// as asked about.
TEST(ErrandTalkReward, RefusedRewardKeepsTheErrand) {
    ErrandTalkRig t;
    uint8_t* p = common_data.rt.player_record;
    uint8_t* e = errand_with_full_pockets(t, 99000);
    t.start();
    ASSERT_EQ(t.c->step, 14);
    t.c->step = 16;
    t.rig.random.clear();
    t.rig.random.queue({0.7f, 0.0f, 0.0f}); // kind 0 type 1: slot 70 of 40/0/0/10/10/40 is money, 1,000
    t.rig.random.queue_repeat(0.0f, 10);
    t.step(-1);
    EXPECT_EQ(t.c->copy.reward_kind, 5);
    EXPECT_EQ(t.c->copy.money, 1000);
    EXPECT_EQ(static_cast<int32_t>(u32_at(p + kPrWallet)), 99000);
    EXPECT_EQ(errand_state(e), kErrandSlot);
    EXPECT_EQ(u16_at(e) & 0x2000, 0x2000);
    EXPECT_EQ(t.c->message, 880 + 3 * kTalkKind); // message 11
    EXPECT_EQ(t.c->current_entry, -1);
}

} // namespace

namespace {

// A scripted day: villager 3 offers an errand for villager 8, the player accepts, hands the item
// over to villager 8 through the pocket window and takes the reward; the saved errand bytes are
// checked after each step.
TEST(ErrandTalkDay, OfferAcceptHandInAndReward) {
    ErrandTalkRig t;
    GoodsFixture goods;
    goods.list(2, 0, {0x2410});
    uint8_t* p = common_data.rt.player_record;
    player_pocket_set(p, 0, 0x2200, 0);
    t.rig.random.clear();
    t.rig.random.queue({0.5f, 0.0f, 0.5f, 0.0f, 0.3f}); // offer; kind 0; type 3; target; item 0x2506
    t.rig.random.queue_repeat(0.0f, 50);
    t.start();
    ASSERT_EQ(t.c->step, 6);
    t.step(0);
    ASSERT_EQ(t.c->step, 8);
    uint8_t* e = errand_slot_errand(1);
    EXPECT_TRUE(errand_is_empty(e)); // not written before it is accepted
    t.step(0);
    EXPECT_EQ(errand_state(e), kErrandSlot);
    EXPECT_EQ(errand_type(e), 3);
    EXPECT_EQ(errand_step(e), 0);
    EXPECT_TRUE(npc_id_equal(e + kErrandIdA, t.other));
    EXPECT_TRUE(npc_id_equal(e + kErrandIdB, t.record));
    EXPECT_EQ(player_pocket_item(p, 1), 0x2506);
    EXPECT_EQ(player_pocket_condition(p, 1), 2);
    t.step(-1); // 20: the villager hands the item over
    EXPECT_EQ(demo_board_get(5, 0), 0x2506);
    EXPECT_EQ(t.c->step, 24);

    // Villager 8 is talked to: the errand passes its test and the item is handed in.
    t.c->setup_proc(t.c, kSetupReset);
    TestVillager target(t.other, 1, 0xE008);
    npc_request_data().requester = target.actor();
    npc_request_data().memory = t.other + kVrMemories;
    t.start();
    ASSERT_EQ(t.c->step, 14);
    EXPECT_EQ(t.c->copy.pocket_slot, 1);
    t.step(0);
    EXPECT_EQ(t.c->step, 21);
    t.step(-1);
    EXPECT_EQ(t.c->step, 22);
    EXPECT_EQ(t.rig.shell.play()->submenu.arg_b, 1);
    player_pocket_set(p, 1, 0, 0); // the pocket window took the item
    t.c->given_item = 0x2506;
    t.step(-1);
    EXPECT_EQ(t.c->step, 23);
    t.step(-1);
    EXPECT_EQ(t.c->step, 16);
    t.rig.random.clear();
    t.rig.random.queue({0.5f}); // slot 50 of 40/0/40/10/10: clothing
    t.rig.random.queue_repeat(0.0f, 20);
    const int before = static_cast<int8_t>(t.other[kVrMemories + kPmFriendship]);
    t.step(-1);
    EXPECT_EQ(t.c->step, 17);
    EXPECT_EQ(t.c->copy.reward_kind, 2);
    EXPECT_EQ(player_pocket_item(p, 1), 0x2410);
    EXPECT_EQ(player_pocket_condition(p, 1), 0);
    EXPECT_EQ(t.c->message, 229 + 3 * 2); // the reward message of kind 2, villager 8 of kind 2
    EXPECT_EQ(static_cast<int8_t>(t.other[kVrMemories + kPmFriendship]), before + 3);
    EXPECT_TRUE(errand_is_empty(e));
}

// The talk held again with the same villager a minute later, its work list gathered anew.
void talk_again(ErrandTalkRig& t) {
    RtcDateTime later = game_clock().now;
    later.min = static_cast<uint8_t>(later.min + 1);
    set_game_now(later);
    t.c->setup_proc(t.c, kSetupReset);
    t.start();
}

// Villager 3 offers one of its own errands, drawn from every kind, and the player accepts it.
void accept_own_errand(ErrandTalkRig& t, float type_draw) {
    event_flag_set(event_flag_no(1, 2)); // the player may be given errands of every kind
    t.rig.random.clear();
    t.rig.random.queue({0.5f, 0.7f, type_draw}); // offer; kind 2; the type
    t.rig.random.queue_repeat(0.0f, 50);
    t.start();
    ASSERT_EQ(t.c->step, 6);
    t.step(0); // the offer
    t.step(0); // accepted
    ASSERT_EQ(t.c->step, 20);
}

// A villager asks for any item of kind 3 (type 4) or of kind 13 (type 5). The accepted errand waits
// unclaimed; once the player carries such an item it is handed in through the pocket window and
// rewarded, and then it is the player's, so the next talk offers nothing.
TEST(ErrandTalkDay, AnItemOfTheAskedKindIsHandedInAndRewarded) {
    struct Case {
        int type;
        float type_draw;
        uint16_t item;
        int pocket_argument; // the pocket window's second argument: the kind asked for
        int answer;
        int reward_message; // reward kind 3 in the type's row
    };
    const Case cases[] = {{4, 0.6f, 0x2301, 1, 234, 5462}, {5, 0.75f, 0x2D01, 2, 235, 5588}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        ErrandTalkRig t;
        GoodsFixture goods;
        goods.list(3, 0, {0x1404});
        uint8_t* p = common_data.rt.player_record;
        accept_own_errand(t, k.type_draw);
        uint8_t* own = errand_villager_own(0);
        EXPECT_EQ(errand_state(own), kErrandOwn);
        EXPECT_EQ(errand_type(own), k.type);
        EXPECT_EQ(errand_step(own), 1);
        EXPECT_TRUE(player_id_is_empty(own + kOwnPlayer)) << "nobody claims it yet";

        talk_again(t);
        EXPECT_EQ(t.c->step, 1) << "without such an item the villager asks how it goes";

        player_pocket_set(p, 3, k.item, 0);
        talk_again(t);
        ASSERT_EQ(t.c->step, 14);
        EXPECT_EQ(t.c->answers[0], k.answer);
        t.step(0);
        ASSERT_EQ(t.c->step, 21);
        t.step(-1);
        ASSERT_EQ(t.c->step, 22);
        EXPECT_EQ(t.rig.shell.play()->submenu.arg_a, 8);
        EXPECT_EQ(t.rig.shell.play()->submenu.arg_b, k.pocket_argument);
        player_pocket_set(p, 3, 0, 0); // the pocket window took the item
        t.c->given_item = k.item;
        t.step(-1);
        ASSERT_EQ(t.c->step, 23);
        t.step(-1);
        ASSERT_EQ(t.c->step, 16);
        t.rig.random.clear();
        t.rig.random.queue({0.85f}); // slot 85 of 80/0/0/10/10: reward kind 3
        t.rig.random.queue_repeat(0.0f, 20);
        t.step(-1);
        EXPECT_EQ(t.c->step, 17);
        EXPECT_EQ(t.c->copy.reward_kind, 3);
        EXPECT_EQ(player_pocket_item(p, 3), 0x1404);
        EXPECT_EQ(t.c->message, k.reward_message + 3 * kTalkKind);
        EXPECT_EQ(errand_state(own), kErrandOwn) << "kept, done";
        EXPECT_EQ(errand_step(own), 0);
        EXPECT_TRUE(player_id_equal(own + kOwnPlayer, p)) << "the reward claims it for the player";

        talk_again(t);
        EXPECT_EQ(t.c->step, 3) << "done by this player: nothing more";
    }
}

// The winter errand waits for its snowman: accepted unclaimed, the villager only asks how it goes
// until a snowman is finished in its home block, which claims the errand for the player; then it
// is handed in.
TEST(ErrandTalkDay, TheWinterErrandIsClaimedByTheSnowmanAtTheVillagersHome) {
    ErrandTalkRig t;
    set_game_now(RtcDateTime{0, 0, 10, 10, 0, 1, 2027});
    const uint8_t* p = common_data.rt.player_record;
    accept_own_errand(t, 0.35f);
    uint8_t* own = errand_villager_own(0);
    EXPECT_EQ(errand_type(own), 2);
    EXPECT_EQ(errand_step(own), 1);
    EXPECT_TRUE(player_id_is_empty(own + kOwnPlayer));
    talk_again(t);
    EXPECT_EQ(t.c->step, 1) << "no snowman yet";

    errand_object_hook_claim(4 * 640 + 320, 3 * 640 + 320); // a snowman in another block
    EXPECT_TRUE(player_id_is_empty(own + kOwnPlayer));
    errand_object_hook_claim(2 * 640 + 320, 3 * 640 + 320); // one at villager 3's home, block (2, 3)
    EXPECT_TRUE(player_id_equal(own + kOwnPlayer, p));
    talk_again(t);
    EXPECT_EQ(t.c->step, 15);
    EXPECT_EQ(t.c->answers[0], 153);
    EXPECT_EQ(t.rig.fakes.insert_words[12].substr(0, 5), "ALICE");
}

// A money reward that brings the wallet to exactly 99,999 is paid into the wallet: the errand's
// item is handed in and 1,000 is drawn on 98,999.
TEST(ErrandTalkDay, ARewardReachingTheWalletsLimitIsPaidIntoTheWallet) {
    ErrandTalkRig t;
    uint8_t* p = common_data.rt.player_record;
    uint8_t* e = errand_with_full_pockets(t, 98999);
    player_pocket_set(p, 4, 0x2505, 2);
    t.start();
    ASSERT_EQ(t.c->step, 14);
    t.step(0);
    t.step(-1);
    ASSERT_EQ(t.c->step, 22);
    player_pocket_set(p, 4, 0, 0); // handed in
    t.c->given_item = 0x2505;
    t.step(-1);
    t.step(-1);
    ASSERT_EQ(t.c->step, 16);
    t.rig.random.clear();
    t.rig.random.queue({0.7f, 0.0f, 0.0f}); // kind 0 type 1: slot 70 is money, 1,000 (s +1, r 0)
    t.rig.random.queue_repeat(0.0f, 10);
    t.step(-1);
    EXPECT_EQ(t.c->step, 17);
    EXPECT_EQ(t.c->copy.reward_kind, 5);
    EXPECT_EQ(static_cast<int32_t>(u32_at(p + kPrWallet)), 99999);
    EXPECT_EQ(player_pocket_item(p, 4), 0) << "no bag";
    EXPECT_EQ(t.rig.fakes.insert_words[9], "1,000");
    EXPECT_EQ(t.c->message, 319 + 3 * kTalkKind);
    EXPECT_TRUE(errand_is_empty(e));
}

} // namespace
