// The hand-in talk: which delivery errand is found for the talking villager, the plain choice
// otherwise, the pocket window's answer (nothing picked keeps the errand, an item settles it) and
// the letter errands that show the letter instead of taking an item.
#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/play.h"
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

constexpr uint16_t kHandItem = 0x2404;
constexpr int kHandSlot = 7;
constexpr int kHandKind = 3;

struct HandInRig {
    RequestRig rig;
    uint8_t* record = villager(rig, 0, 3);
    TestVillager v{record, 0, 0xE003};
    uint8_t* errand = errand_delivery(1);
    npc_request_control* c = rig.control.get();
    explicit HandInRig(int type = 1, int condition = 2) {
        npc_neighbours.request_talk_hand_in = &request_talk_hand_in;
        set_game_now(RtcDateTime{0, 0, 10, 4, 1, 5, 2027});
        errand_set_fields(errand, kErrandDelivery, type, 0, 2);
        std::memcpy(errand + kErrandIdA, record, 14); // the errand points at this villager
        npc_id_clear(errand + kErrandIdB);
        set_u16(errand + kDeliveryGiver, kHandItem);
        errand[kDeliverySlotKind] = 0xA0;
        player_pocket_set(common_data.rt.player_record, kHandSlot, kHandItem, condition);
        npc_request_data().requester = v.actor();
        npc_request_data().memory = record + kVrMemories;
        errand_work_build(c);
        rig.random.queue_repeat(0.0f, 50);
    }
    void step(int answer = -1) {
        choice_get_window()->chosen_answer = answer;
        request_talk_hand_in(c);
    }
    submenu_manager& menu() { return rig.shell.play()->submenu; }
};

TEST(HandInTalk, FindsTheDeliveryCarriedInConditionTwo) {
    HandInRig h;
    h.step();
    EXPECT_EQ(h.c->step, 2);
    EXPECT_EQ(h.c->current_entry, 0);                         // the only errand gathered
    EXPECT_EQ(h.errand[kDeliverySlotKind], 0xA0 | kHandSlot); // the slot in the low bits, the top bits kept
    EXPECT_EQ(h.c->copy.pocket_slot, kHandSlot);
    EXPECT_EQ(h.c->copy.item, kHandItem);
    EXPECT_EQ(h.c->answers[0], 104);
    EXPECT_EQ(h.c->answers[1], 62); // hour class 0 of the rig's clock
    EXPECT_EQ(h.c->answers[2], 362);
    EXPECT_EQ(h.c->answer_count, 3);
    EXPECT_EQ(h.c->message, 678 + 3 * kHandKind);
    EXPECT_EQ(h.rig.window.next_message, 678 + 3 * kHandKind);
    EXPECT_EQ(choice_get_window()->answer_count, 3);
}

TEST(HandInTalk, PlainChoiceWithoutTheCarriedItemOrForTypeSix) {
    struct Case {
        int type, condition;
    };
    for (const Case& k : {Case{1, 0}, Case{1, 1}, Case{6, 2}}) {
        HandInRig h(k.type, k.condition);
        h.step();
        EXPECT_EQ(h.c->step, 1) << k.type << " " << k.condition;
        EXPECT_EQ(h.c->current_entry, -1);
        EXPECT_EQ(h.c->answers[1], 47);
        // Found errands take the slot even when type 6 then keeps to the plain choice.
        EXPECT_EQ(h.errand[kDeliverySlotKind], k.condition == 2 ? (0xA0 | kHandSlot) : 0xA0);
        // The greeting or 47 switch to chat B; the leave answer says goodbye.
        h.step(1);
        EXPECT_EQ(h.c->pending_kind, 2);
    }
    HandInRig h(1, 0);
    h.step();
    h.step(2);
    EXPECT_EQ(h.c->message, 9546 + 3 * kHandKind);
    EXPECT_EQ(h.rig.window.advance_request, 1);
}

TEST(HandInTalk, NothingPickedKeepsTheErrand) {
    HandInRig h;
    h.step();
    h.step(0);
    EXPECT_EQ(h.c->step, 3);
    EXPECT_EQ(h.c->message, 1016 + 2 * kHandKind); // message 4 of kind 1 type 1, plus 2 per kind
    EXPECT_EQ(h.c->wait_kind, 1);
    h.step();
    EXPECT_EQ(h.c->step, 4);
    EXPECT_EQ(h.c->wait_kind, 4);
    EXPECT_EQ(h.menu().requested_kind, kSubmenuPocket);
    EXPECT_EQ(h.menu().arg_a, 4);
    EXPECT_EQ(h.menu().arg_b, kHandSlot);
    h.c->given_item = 0;
    h.step();
    EXPECT_EQ(h.c->message, 1195 + 3 * kHandKind);
    EXPECT_EQ(h.c->current_entry, -1);
    EXPECT_EQ(errand_step(h.errand), 2);
    EXPECT_EQ(errand_state(h.errand), kErrandDelivery);
    EXPECT_TRUE(npc_id_equal(h.errand + kErrandIdA, h.record));
}

TEST(HandInTalk, AnItemSettlesTheErrand) {
    HandInRig h;
    h.step();
    h.step(0);
    h.step();
    h.c->given_item = kHandItem;
    h.step();
    EXPECT_EQ(h.c->step, 6);
    EXPECT_EQ(h.c->wait_kind, 2);
    h.step();
    EXPECT_EQ(h.c->step, 7);
    EXPECT_EQ(h.c->wait_kind, 9);
    h.step();
    EXPECT_EQ(errand_step(h.errand), 0);
    EXPECT_EQ(u16_at(h.errand + kErrandIdA), 0);
    EXPECT_EQ(player_pocket_item(common_data.rt.player_record, kHandSlot), kHandItem);
    EXPECT_EQ(player_pocket_condition(common_data.rt.player_record, kHandSlot), 0);
    EXPECT_EQ(h.c->message, 660 + 2 * kHandKind);
    EXPECT_EQ(demo_board_get(4, 3), 2);
    EXPECT_EQ(demo_board_get(5, 0), kHandItem);
}

// The letter errands: the letter is shown, the errand settled, no pocket changed.
TEST(HandInTalk, LetterErrandsShowTheLetter) {
    for (int type : {8, 11}) {
        HandInRig h(type);
        h.step();
        ASSERT_EQ(h.c->step, 2) << type;
        h.step(0);
        h.step();
        h.c->given_item = kHandItem;
        h.step();
        h.step();
        EXPECT_EQ(h.c->step, 5) << type;
        h.step();
        EXPECT_EQ(h.c->step, 8);
        EXPECT_EQ(h.c->wait_kind, 3);
        h.step();
        EXPECT_EQ(h.c->step, 9);
        EXPECT_EQ(h.rig.window.advance_locked, 1);
        h.step();
        EXPECT_EQ(h.c->step, 10);
        EXPECT_EQ(h.menu().requested_kind, kSubmenuLetterView);
        EXPECT_EQ(h.menu().data, h.c->letter);
        h.step();
        EXPECT_EQ(h.c->step, 12);
        EXPECT_EQ(errand_step(h.errand), 0);
        EXPECT_EQ(player_pocket_condition(common_data.rt.player_record, kHandSlot), 2);
        EXPECT_EQ(h.c->message, errand_type_of(1, type)->messages[5] + 2 * kHandKind);
        h.step();
        EXPECT_EQ(h.c->current_entry, -1);
    }
}

} // namespace
