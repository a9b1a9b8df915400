// The mail carrier: the next-house rule, the route from the landing point to each house, the push
// he gives villagers, his take-off only run (mode 1), landing with nothing to deliver, and the
// save that delivers what he did not.
#include "actor/special/ac_mail_carrier.h"
#include "actor/special/ac_post_clerk.h"
#include "actor/structure/ac_mailbox.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_mail.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/event_town.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

struct CarrierRig : ShopFloorRig {
    mail_carrier_actor* carrier = nullptr;
    Actor* a = nullptr;

    // A town of 5 by 4 blocks: the landing point (2240, 1620) lies in block (3, 2).
    CarrierRig() : ShopFloorRig(false, -1, 5, 4) { install_post_actors(); }
    // The town's players owning the houses of their numbers, the rig's world left as it is.
    static void players(int n) {
        static const char* const kNames[4] = {"Maren", "Ilka", "Cy", "Dee"};
        empty_houses();
        house_reset_map();
        for (int p = n - 1; p >= 0; p--) {
            make_town_player(p, kNames[p], static_cast<uint16_t>(0xF001 + p), p == 0);
            house_assign(p, p);
        }
        post_office_reset();
    }
    bool make(int16_t mode) {
        PlayState* p = world.play();
        a = m_actor_spawn(&p->actors, p, kMailCarrierProfile, 2240.0f, 0.0f, 1620.0f, 0, 0, 0, 1, 1, mode,
                          kMailCarrierId, -1, 255, -1);
        if (a == nullptr || a->move == nullptr) return false;
        carrier = mail_carrier_of(a);
        return carrier->step != nullptr || carrier->state == kCarrierGone;
    }
    // A letter for house h's owner at the post office.
    static void post_for(int player) {
        alignas(4) uint8_t letter[kMailLetterBytes] = {};
        player_id_copy(letter + kMailAddressee, ::player_record(player));
        letter[kMailAddresseeKind] = kMailKindPlayer;
        letter[kMailStatus] = kMailStatusWritten;
        ASSERT_TRUE(post_office_store(letter, 0));
    }
    // Every house owned has had both special letters.
    static void specials_delivered() {
        post_office_record()->broadcast_a_done = 0xF;
        post_office_record()->broadcast_b_done = 0xF;
    }
};

TEST(MailCarrier, RouteFromTheLandingPointToEachHouse) {
    // The nodes passed from the landing point (6) to the node in front of house h.
    const std::vector<int> routes[4] = {{4, 0}, {5, 1}, {2}, {3}};
    for (int h = 0; h < 4; h++) {
        std::vector<int> passed;
        int node = kCarrierLandingNode;
        for (int i = 0; i < 5 && node != h; i++) passed.push_back(node = mail_carrier_next_node(h, node));
        EXPECT_EQ(passed, routes[h]) << "house " << h;
    }
    // From house 0 on to house 2 and from house 1 on to house 3, through the middle row.
    EXPECT_EQ(mail_carrier_next_node(2, 0), 4);
    EXPECT_EQ(mail_carrier_next_node(2, 4), 2);
    EXPECT_EQ(mail_carrier_next_node(3, 1), 5);
    EXPECT_EQ(mail_carrier_next_node(3, 5), 3);
}

TEST(MailCarrier, NextHouseByOwnerPendingAndSpecialLetters) {
    CarrierRig rig;
    CarrierRig::players(3); // houses 0-2 owned, 3 not
    rig.specials_delivered();
    EXPECT_EQ(mail_carrier_next_house(0), kCarrierNoHouse);
    rig.post_for(1);
    EXPECT_EQ(mail_carrier_next_house(0), 1);
    EXPECT_EQ(mail_carrier_next_house(2), kCarrierNoHouse);
    // A special letter not yet delivered to house 2 makes it a stop too.
    post_office_record()->broadcast_b_done = 0xB;
    EXPECT_EQ(mail_carrier_next_house(2), 2);
    // House 3 has no owner: its missing special letters do not count.
    post_office_record()->broadcast_b_done = 0x7;
    EXPECT_EQ(mail_carrier_next_house(2), kCarrierNoHouse);
}

// The notice of a special day the calendar chose reaches the town's mailboxes: the manager mails
// it to the post office's special slot when it prepares the day (the sale's letter on stationery
// 54 with type byte 3, the shop day's on stationery 55 with type byte 2, as the shop's own
// letters), each owned house is then a stop of the carrier, and the next delivery within the
// visit's period puts it into every owner's mailbox once, a delivered letter not yet read.
TEST(MailCarrier, TheNoticeOfTheDayTheCalendarChoseIsDeliveredToEveryHouse) {
    const struct { uint8_t visitor, paper, type; } cases[] = {{75, 54, 3}, {78, 55, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visitor);
        CarrierRig rig;
        CarrierRig::players(2);
        // The post office asks the calendar for the special period, as the program's table does.
        message_services().event_special_period_kind = &event_visitor;
        event_save_area() = EventSaveArea{};
        RtcDateTime today = rtc_at(2003, 4, 20, 9);
        set_game_now(today);
        ASSERT_TRUE(days_until_visit(today, c.visitor));
        EXPECT_EQ(mail_carrier_next_house(0), 0);
        EXPECT_EQ(mail_carrier_next_house(1), 1);
        post_office_deliver_all();
        for (int h = 0; h < 2; h++) {
            const uint8_t* box = house_mailbox(h);
            ASSERT_EQ(mail_count_used(box, 10), 1) << "house " << h;
            EXPECT_EQ(box[kMailStatus], kMailStatusDelivered);
            EXPECT_EQ(box[kMailPaper], c.paper);
            EXPECT_EQ(box[kMailType], c.type);
            EXPECT_EQ(std::memcmp(box + kMailAddressee, ::player_record(h), 20), 0);
        }
        post_office_deliver_all();
        EXPECT_EQ(mail_count_used(house_mailbox(0), 10), 1) << "delivered twice";
        event_save_area() = EventSaveArea{};
    }
}

TEST(MailCarrier, PushFallsOffWithTheSquareOfTheDistance) {
    struct Case {
        float d, f;
    } cases[] = {{0.0f, 20.0f}, {30.0f, 5.0f}, {45.0f, 1.25f}, {59.0f, 20.0f / 3600.0f}, {60.0f, 0.0f}, {90.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(mail_carrier_push_force(c.d), c.f, 1e-5f) << c.d;
}

TEST(MailCarrier, ModeOneOnlyTakesOffAndEndsGone) {
    CarrierRig rig;
    ASSERT_TRUE(rig.make(1));
    EXPECT_EQ(rig.carrier->mode, 1);
    EXPECT_EQ(rig.carrier->state, kCarrierTakeOff);
    EXPECT_EQ(rig.world.play()->position_hook, &mail_carrier_push);
    rig.carrier->npc.play_state = 1; // the take-off animation ended
    rig.carrier->step(rig.a, rig.world.play());
    EXPECT_EQ(rig.carrier->state, kCarrierGone);
    EXPECT_EQ(rig.carrier->leaving, 1);
    EXPECT_EQ(rig.world.play()->position_hook, nullptr);
}

TEST(MailCarrier, NothingToDeliverLandsAndTakesOff) {
    CarrierRig rig;
    CarrierRig::players(1);
    rig.specials_delivered();
    ASSERT_TRUE(rig.make(0));
    EXPECT_EQ(rig.carrier->mode, 0);
    EXPECT_EQ(rig.carrier->state, kCarrierFlyIn);
    EXPECT_EQ(rig.carrier->house, kCarrierNoHouse);
    mail_carrier_set_state(rig.carrier, rig.world.play(), kCarrierTouchDown);
    rig.carrier->npc.play_state = 1;
    rig.carrier->step(rig.a, rig.world.play());
    EXPECT_EQ(rig.carrier->state, kCarrierWaitAnimation);
    rig.carrier->step(rig.a, rig.world.play());
    EXPECT_EQ(rig.carrier->state, kCarrierWaitAnimation) << "the landing animation plays out first";
    rig.carrier->npc.play_state = 1;
    rig.carrier->step(rig.a, rig.world.play());
    EXPECT_EQ(rig.carrier->state, kCarrierTakeOff);
    rig.carrier->npc.play_state = 1;
    rig.carrier->step(rig.a, rig.world.play());
    EXPECT_EQ(rig.carrier->state, kCarrierFlyAway);
}

TEST(MailCarrier, DeliversHouseByHouseAndTheSaveDeliversTheRest) {
    CarrierRig rig;
    CarrierRig::players(4);
    rig.specials_delivered();
    CarrierRig::post_for(1);
    CarrierRig::post_for(3);
    ASSERT_TRUE(rig.make(0));
    EXPECT_EQ(rig.carrier->house, 1);
    EXPECT_EQ(rig.carrier->target_node, 5);
    // At house 1's door: the delivery empties its letters into the mailbox and picks house 3.
    rig.carrier->current_node = 1;
    mail_carrier_set_state(rig.carrier, rig.world.play(), kCarrierDeliver);
    EXPECT_EQ(mail_count_used(house_mailbox(1), kHouseMailboxLetters), 1);
    EXPECT_EQ(rig.carrier->house, 3);
    EXPECT_EQ(mail_count_used(house_mailbox(3), kHouseMailboxLetters), 0);
    // The scene ends before he gets there: the save delivers house 3's letter.
    mail_carrier_save(rig.a, rig.world.play());
    EXPECT_EQ(mail_count_used(house_mailbox(3), kHouseMailboxLetters), 1);
    EXPECT_EQ(post_office_count(), 0);
}

} // namespace

namespace {

TEST(MailCarrier, LetterFromTheClerkReachesTheMailboxAndRaisesItsFlag) {
    CarrierRig rig;
    m_actor_register_profile(kMailboxProfile, &mailbox_profile);
    PlayState* play = rig.world.play();
    // The clerk takes a letter for player 1 (house 1).
    Actor* clerk = m_actor_spawn(&play->actors, play, kPostClerkProfile, 160.0f, 0.0f, 140.0f, 0, 0, 0, 1, 1, -1,
                                 kPostClerkId, -1, 255, -1);
    ASSERT_NE(clerk, nullptr);
    rig.world.frame();
    CarrierRig::players(2);
    rig.specials_delivered();
    uint8_t* letter = play->submenu.menu_letter;
    std::memset(letter, 0, kMailLetterBytes);
    player_id_copy(letter + kMailAddressee, ::player_record(1));
    letter[kMailAddresseeKind] = kMailKindPlayer;
    letter[kMailStatus] = kMailStatusWritten;
    ASSERT_EQ(post_clerk_check_letter(post_clerk_of(clerk), play), 1);
    // House 1's mailbox stands empty with its flag lowered, the player by it.
    rig.place_player(200.0f, 200.0f);
    Actor* box =
        m_actor_spawn(&play->actors, play, kMailboxProfile, 200.0f, 0.0f, 160.0f, 0, 0, 0, 1, 1, -1,
                      static_cast<uint16_t>(kMailboxItem + 1), static_cast<int16_t>(kMailboxItem + 1), 255, -1);
    ASSERT_NE(box, nullptr);
    box->flags |= kActorInView; // in view: the actor manager moves it
    rig.world.frame();
    MailboxActor* m = reinterpret_cast<MailboxActor*>(box);
    EXPECT_EQ(m->flag_state, kFlagLowering);
    // The carrier makes his round: house 1 first, and at its door he delivers.
    ASSERT_TRUE(rig.make(0));
    ASSERT_EQ(rig.carrier->house, 1);
    rig.carrier->current_node = 1;
    mail_carrier_set_state(rig.carrier, play, kCarrierDeliver);
    EXPECT_EQ(mail_count_used(house_mailbox(1), kHouseMailboxLetters), 1);
    EXPECT_EQ(m->request, kMailboxRequestOpen);
    // The box plays its opening and raises the flag; the owner taking the letter lowers it.
    // (Without the animation data the raising ends at once and the flag waves.)
    rig.world.frames(4);
    EXPECT_EQ(m->flag_state, kFlagUp);
    house_mailbox(1)[kMailStatus] = kMailStatusEmpty;
    for (int i = 0; i < 400 && m->flag_state != kFlagLowering; i++) rig.world.frame();
    EXPECT_EQ(m->flag_state, kFlagLowering);
}

} // namespace

namespace {

TEST(MailCarrier, CalledToThePlayerHeFliesIntoTheHousesBlockAndComesDown) {
    CarrierRig rig;
    CarrierRig::players(2);
    rig.specials_delivered();
    CarrierRig::post_for(1);
    PlayState* play = rig.world.play();
    // The player houses in block (3, 2), the post office's block (kind 16) two columns left of it:
    // he is made in block (2, 2), on its edge next to the player.
    uint32_t saved_kinds[70];
    std::memcpy(saved_kinds, field_town_kind_flags, sizeof saved_kinds);
    std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
    field_town_kind_flags[3 + 2 * 7] = 1;
    field_town_kind_flags[1 + 2 * 7] = 16;
    rig.world.field.kind_flags(3, 2, 1);
    rig.world.field.kind_flags(1, 2, 16);
    common_data.save.header.scene = kTownScene;
    rig.place_player(2100.0f, 1450.0f);
    post_office_delivery_forced = 1;
    Actor* carrier = nullptr;
    for (int i = 0; i < 8 && carrier == nullptr; i++) {
        post_office_frame(play);
        rig.world.frame();
        for (Actor* v : rig.world.villagers())
            if (v->name_id == kMailCarrierId) carrier = v;
    }
    std::memcpy(field_town_kind_flags, saved_kinds, sizeof saved_kinds);
    ASSERT_NE(carrier, nullptr);
    mail_carrier_actor* c = mail_carrier_of(carrier);
    int32_t column = -1, row = -1;
    ASSERT_TRUE(field_pos_to_block(&column, &row, &carrier->world.pos));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(c->house, 1);
    // 2.0 a frame over the 340 units to the landing point: well within 400 frames he is over it
    // and going down.
    for (int i = 0; i < 400 && c->state == kCarrierFlyIn; i++) rig.world.frame();
    ASSERT_TRUE(field_pos_to_block(&column, &row, &carrier->world.pos));
    EXPECT_EQ(column, 3) << "x " << carrier->world.pos.x;
    EXPECT_GE(c->state, kCarrierDescend) << "x " << carrier->world.pos.x;
    for (int i = 0; i < 400 && c->state < kCarrierTouchDown; i++) rig.world.frame();
    EXPECT_GE(c->state, kCarrierTouchDown);
    EXPECT_LT(carrier->world.pos.y, c->ground_height + 40.0f);
}

} // namespace

namespace {

TEST(MailCarrier, AVillagerBesideHimIsNotPairedWithHimForAChat) {
    CarrierRig rig;
    ASSERT_TRUE(rig.make(1)); // on the ground by the landing point, taking off
    npc_actor* v = rig.world.idle(2270.0f, 1620.0f);
    ASSERT_NE(v, nullptr);
    v->chat_cooldown = 0.0f;
    rig.world.frames(3);
    EXPECT_EQ(rig.carrier->npc.chat_partner, nullptr);
    EXPECT_NE(v->chat_partner, &rig.carrier->npc);
}

} // namespace
