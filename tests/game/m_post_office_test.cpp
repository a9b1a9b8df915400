// The post office over the mail fakes, and the police lost-and-found.
#include "support/game/game_harness.h"

#include "actor/control/ac_arrival_director.h"
#include "actor/control/ac_guest_director.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_save_check.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// Drives the mail store and the police item list through a faked town and checks what ends up in
// the saved records. The mail tests set the game clock, put a hand-built letter into the store,
// run a frame, a catch-up or a direct delivery, and then count used mailbox slots and read the
// record's counters and masks. The police tests add item codes and read the saved list back in
// order. Clock, mailboxes, post office record, forced flag and service table are global, so every
// test relies on SetUp for its start state and takes back the pointers it publishes.
class PostOffice : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(3);
        at(8, 0);
        post_office_reset();
        // The flag is a global that overrides the delivery times, so a value left by an earlier
        // test would make letters arrive too soon.
        post_office_delivery_forced = 0;
    }
    void at(int hour, int minute, int day = 10) { game_clock().now = rtc_at(2001, 7, day, hour, minute); }
    // A letter addressed to player p (kind 0), or to a villager (kind 1) or the museum (kind 2).
    std::vector<uint8_t> letter(int p, int kind = 0, uint16_t present = 0) {
        // Status 0 marks a used letter and 255 an empty one. The addressee bytes are copied from
        // player p's record even for a villager or museum letter, so only the kind byte tells
        // those apart.
        std::vector<uint8_t> l(kMailLetterBytes, 0);
        l[kMailStatus] = 0;
        std::memcpy(l.data() + kMailAddressee, ::player_record(p), 20);
        l[kMailAddresseeKind] = static_cast<uint8_t>(kind);
        std::memcpy(l.data() + kMailPresent, &present, 2);
        return l;
    }
    int mailbox_letters(int h) {
        int n = 0;
        // Counts by status alone, so slots marked by fill_mailbox count like real letters.
        for (int i = 0; i < kHouseMailboxLetters; i++) n += house_mailbox(h)[i * kMailLetterBytes + kMailStatus] != 255;
        return n;
    }
    uint16_t mailbox_present(int h, int i) {
        uint16_t v;
        // The present is a 16-bit value inside a byte array, so it is copied out rather than read
        // through a cast pointer that might be misaligned.
        std::memcpy(&v, house_mailbox(h) + i * kMailLetterBytes + kMailPresent, 2);
        return v;
    }
    void fill_mailbox(int h, int n) {
        // Only the status bytes of the first n slots are written. It sets slots and does not add
        // to those in use: a call with 6 on an empty box leaves slots 0 to 5 taken. n must not
        // exceed kHouseMailboxLetters.
        for (int i = 0; i < n; i++) house_mailbox(h)[i * kMailLetterBytes + kMailStatus] = 0;
    }
    FakeNeighbours fakes;
};

TEST_F(PostOffice, DeliveryTimesFollowNineAndSeventeen) {
    struct Row {
        int hour, next_hour, next_day;
    } rows[] = {{0, 9, 10}, {8, 9, 10}, {9, 17, 10}, {16, 17, 10}, {17, 9, 11}, {23, 9, 11}};
    for (const Row& row : rows) {
        // Minute 59 and second 30 show that only the hour picks the slot and that both are zeroed:
        // 8:59:30 gives 9:00:00 the same day, 9:59:30 gives 17:00:00, and 17:59:30 rolls over to
        // 9:00:00 on day 11.
        const RtcDateTime next = post_office_next_delivery(rtc_at(2001, 7, 10, row.hour, 59, 30));
        EXPECT_EQ(next.hour, row.next_hour) << row.hour;
        EXPECT_EQ(next.day, row.next_day) << row.hour;
        EXPECT_EQ(next.min, 0);
        EXPECT_EQ(next.sec, 0);
    }
    // The reset's first frame delivers at once; then a letter stored at 8:59 goes out at 9:00.
    post_office_frame(nullptr);
    // That delivery ran at 8:00, so the next one is 9:00. Without this frame the delivery would
    // still be due, and the letter below would go out at 8:59.
    EXPECT_EQ(post_office_record()->next_delivery.hour, 9);
    at(8, 59);
    auto a = letter(1);
    ASSERT_TRUE(post_office_store(a.data(), 0));
    EXPECT_EQ(a[kMailStatus], 255); // the caller's letter is cleared
    EXPECT_EQ(post_office_count(), 1);
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(1), 0);
    at(9, 0);
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(1), 1);
    EXPECT_EQ(post_office_count(), 0);
    // Stored at 9:00 after that delivery: waits until 17:00.
    auto b = letter(1);
    ASSERT_TRUE(post_office_store(b.data(), 0));
    at(16, 59);
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(1), 1);
    at(17, 0);
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(1), 2);
}

TEST_F(PostOffice, StoringRefusesFullHousesAndUnknownAddressees) {
    // The store counts letters in the mailbox and letters waiting for the house together against
    // ten: 6 here plus the 4 stored below reach the limit, so the fifth is refused although the
    // box itself still has room.
    fill_mailbox(2, 6);
    for (int i = 0; i < 4; i++) {
        auto l = letter(2);
        ASSERT_TRUE(post_office_store(l.data(), 0)) << i;
    }
    EXPECT_EQ(post_office_letters_for_house(2), 10);
    auto fifth = letter(2);
    EXPECT_FALSE(post_office_store(fifth.data(), 0));
    EXPECT_EQ(fifth[kMailStatus], 0); // kept by the caller
    EXPECT_EQ(post_office_record()->house_mask, 1 << 2);
    // Player 3 owns no house; the store has one free slot left.
    make_town_player(3, "Dee", 0xF004);
    auto nobody = letter(3);
    EXPECT_FALSE(post_office_store(nobody.data(), 0));
    auto other = letter(0);
    EXPECT_TRUE(post_office_store(other.data(), 0));
    // House 0 has an empty mailbox and one waiting letter, so this refusal comes from the store
    // itself: four letters for house 2 and one for house 0 take all its player slots.
    auto full = letter(0);
    EXPECT_FALSE(post_office_store(full.data(), 0));
    auto odd = letter(0);
    EXPECT_FALSE(post_office_store(odd.data(), 7));
    // Delivery fills house 2 to ten; nothing stays.
    post_office_deliver_all();
    EXPECT_EQ(mailbox_letters(2), 10);
    EXPECT_EQ(mailbox_letters(0), 1);
    EXPECT_EQ(post_office_record()->player_letter_count, 0);
    EXPECT_EQ(post_office_record()->house_mask, 0);
}

TEST_F(PostOffice, FullMailboxKeepsTheLetterForTheNextDelivery) {
    auto l = letter(1);
    ASSERT_TRUE(post_office_store(l.data(), 0));
    // The box is filled after the letter is stored. The other way round, ten in the box plus one
    // more would pass the limit of ten and the store would refuse it.
    fill_mailbox(1, 10);
    post_office_deliver_house(1);
    EXPECT_EQ(post_office_count(), 1);
    // The house's bit stays set as long as a letter waits for it, here bit 1, and clears only when
    // the delivery below empties the store.
    EXPECT_EQ(post_office_record()->house_mask, 1 << 1);
    house_mailbox(1)[kMailStatus] = 255;
    post_office_deliver_house(1);
    EXPECT_EQ(post_office_count(), 0);
    EXPECT_EQ(post_office_record()->house_mask, 0);
}

TEST_F(PostOffice, VillagerAndMuseumLettersAreCountedThenDropped) {
    auto v = letter(0, 1);
    ASSERT_TRUE(post_office_store(v.data(), 0));
    EXPECT_TRUE(fakes.log.has("npc_receive_letter"));
    // This changes only whether npc_receive_letter is called. The letter is accepted and counted
    // either way, which gives two villager letters and one museum letter below.
    fakes.npc_takes_letter = 1;
    fakes.log.clear();
    auto w = letter(0, 1);
    ASSERT_TRUE(post_office_store(w.data(), 0));
    EXPECT_FALSE(fakes.log.has("npc_receive_letter"));
    auto m = letter(0, 2);
    ASSERT_TRUE(post_office_store(m.data(), 0));
    EXPECT_EQ(post_office_record()->other_letter_count, 3);
    EXPECT_EQ(post_office_count(), 3);
    post_office_deliver_all();
    EXPECT_EQ(post_office_count(), 0);
    // All three letters carry player 0's id, yet none reaches house 0: the addressee kind decides,
    // not the id.
    EXPECT_EQ(mailbox_letters(0), 0);
    for (auto& slot : post_office_record()->general_store) EXPECT_EQ(slot[kMailStatus], 255);
}

TEST_F(PostOffice, BroadcastsReachEveryHouseOnce) {
    auto b = letter(0, 0, 0x1234);
    ASSERT_TRUE(post_office_store(b.data(), 1));
    EXPECT_EQ(post_office_record()->broadcast_a_done, 0);
    // House 1 is held back by its player's flag and house 2 by a full mailbox, so one delivery
    // covers both ways a house can stay pending.
    fakes.players_flag_a_or_c.insert(1);
    fill_mailbox(2, 10);
    post_office_deliver_all();
    EXPECT_EQ(mailbox_letters(0), 1);
    EXPECT_EQ(mailbox_present(0, 0), 0x1234);
    EXPECT_EQ(mailbox_letters(1), 0);
    // Houses 0 (delivered) and 3 (no owner) are done; 1 (flagged) and 2 (full) wait.
    EXPECT_EQ(post_office_record()->broadcast_a_done, 0b1001);
    fakes.players_flag_a_or_c.clear();
    // One free slot is enough for house 2. The second delivery then adds bits 1 and 2 to 0b1001,
    // which gives 0b1111.
    house_mailbox(2)[kMailStatus] = 255;
    post_office_deliver_all();
    EXPECT_EQ(post_office_record()->broadcast_a_done, 0b1111);
    // The broadcast was written with player 0's id, so each copy must be readdressed to the owner
    // of the house that gets it.
    EXPECT_EQ(std::memcmp(house_mailbox(1) + kMailAddressee, ::player_record(1), 20), 0);
    // House 0 still has one letter because its done bit keeps it from getting a second copy.
    EXPECT_EQ(mailbox_letters(0), 1);
    // The second broadcast only on its special period with the matching kind.
    auto special = letter(0);
    special[kMailType] = 3;
    ASSERT_TRUE(post_office_store(special.data(), 2));
    fakes.special_period_kind = 'N';
    post_office_deliver_house(0);
    EXPECT_EQ(mailbox_letters(0), 1);
    fakes.special_period_kind = 'K';
    post_office_deliver_house(0);
    EXPECT_EQ(mailbox_letters(0), 2);
}

TEST_F(PostOffice, CatchUpSendsTicketsAndOrdersAndDeliversAfterTheClockWentBack) {
    uint8_t* me = ::player_record(0);
    me[4230] = 1;
    me[134] = 3;
    me[135] = 7;
    const uint16_t ordered = 0x1100;
    std::memcpy(me + 4264 + 4, &ordered, 2);
    me[4264 + 4 + 2] = 2;
    fakes.item_names[0x1100] = "Chair";
    // The month and day names of the letters come from the string archive.
    ScriptedMessages texts(fakes);
    texts.strings = {{1644 + 3, "M3"}, {1613 + 31, "31th"}};
    texts.install();
    // A reset leaves a delivery due at once. Setting 17:00 while the clock shows 8:00 keeps the
    // stored letter back, so that only the tickets and the order arrive.
    post_office_record()->next_delivery = rtc_at(2001, 7, 10, 17);
    auto waiting = letter(0);
    ASSERT_TRUE(post_office_store(waiting.data(), 0));
    post_office_catch_up();
    EXPECT_EQ(mailbox_letters(0), 3); // two ticket letters and the order; the stored letter waits
    // Presents are 0x2BF8 plus 8 per month plus the ticket count less one, at most five tickets to
    // a letter. Month 3 adds 24, and 7 tickets split into 5 and 2, which gives the endings + 4 and
    // + 1.
    EXPECT_EQ(mailbox_present(0, 0), 0x2BF8 + 24 + 4);
    EXPECT_EQ(mailbox_present(0, 1), 0x2BF8 + 24 + 1);
    EXPECT_EQ(mailbox_present(0, 2), 0x1100);
    EXPECT_TRUE(fakes.log.has("text_fill_letter(87)"));
    EXPECT_TRUE(fakes.log.has("text_fill_letter(75)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(4,M3       )"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(5,31th)"));
    EXPECT_EQ(me[135], 0);
    EXPECT_EQ(me[4264 + 4], 0);
    EXPECT_EQ(post_office_count(), 1);
    // The clock put back before the last save: the next start delivers at once.
    common_data.save.header.save_time = rtc_at(2001, 7, 12, 8);
    post_office_catch_up();
    EXPECT_EQ(mailbox_letters(0), 4);
    EXPECT_EQ(post_office_count(), 0);
    EXPECT_EQ(post_office_record()->next_delivery.hour, 9);
    EXPECT_EQ(post_office_delivery_forced, 0);
}

// The save stamps its time into the header; a start before that time (the clock put back) delivers
// the general store at once, a start after it waits for the delivery time.
TEST_F(PostOffice, AStartBeforeTheSavesTimeDeliversAtOnce) {
    struct Case {
        int day, hour;
        int delivered;
    } cases[] = {{12, 10, 1}, {12, 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // Both cases use the same mailbox, so it is emptied by hand; otherwise the letter
        // delivered in the first case would be counted in the second.
        for (int i = 0; i < kHouseMailboxLetters; i++) house_mailbox(0)[i * kMailLetterBytes + kMailStatus] = 255;
        at(11, 0, 12);
        post_office_reset();
        post_office_record()->next_delivery = rtc_at(2001, 7, 12, 17);
        // The header takes its time from the clock, so this must run while the clock shows 11:00
        // and before the case's hour is set. 10:00 then lies before the save, and 12:00 lies after
        // it but before the 17:00 delivery.
        common_block_header_set(&common_data.save.header);
        auto waiting = letter(0);
        ASSERT_TRUE(post_office_store(waiting.data(), 0));
        at(c.hour, 0, c.day);
        post_office_catch_up();
        EXPECT_EQ(mailbox_letters(0), c.delivered);
        EXPECT_EQ(post_office_count(), 1 - c.delivered);
    }
}

TEST_F(PostOffice, TicketsStopAtAFullMailbox) {
    uint8_t* me = ::player_record(0);
    me[4230] = 1;
    me[134] = 12;
    me[135] = 12;
    // Only slot 9 is free, so one letter with five of the twelve tickets fits. The other seven
    // stay in the player's record for a later catch-up.
    fill_mailbox(0, 9);
    post_office_catch_up();
    EXPECT_EQ(mailbox_letters(0), 10);
    EXPECT_EQ(mailbox_present(0, 9), 0x2BF8 + 96 + 4);
    EXPECT_EQ(me[135], 7);
}

TEST_F(PostOffice, CarrierWaitsForTheDirectorRecords) {
    // The address of the fakes only fills the record's actor pointer. The delivery due since the
    // reset is held back and not used up, so the letter can still go out in a later frame.
    DirectorRecord busy{reinterpret_cast<Actor*>(&fakes), 3};
    service_table_pointers().director_35 = &busy;
    auto l = letter(0);
    ASSERT_TRUE(post_office_store(l.data(), 0));
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(0), 0);
    // The director_35 record is still in place, so this shows that a director_12 record with value
    // 1 lets the carrier come in spite of it.
    DirectorRecord one{reinterpret_cast<Actor*>(&fakes), 1};
    service_table_pointers().director_12 = &one;
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(0), 1);
    // Both records are locals of this test, so the shared table must drop them before they go out
    // of scope.
    service_table_pointers().director_12 = nullptr;
    service_table_pointers().director_35 = nullptr;
    // Scenes without delivery.
    auto m = letter(0);
    ASSERT_TRUE(post_office_store(m.data(), 0));
    // The last delivery moved the next one to 9:00, so at 8:00 the letter would wait anyway. The
    // forced flag removes that reason and leaves the scene as the only thing holding it.
    post_office_delivery_forced = 1;
    common_data.save.header.scene = 27;
    post_office_frame(nullptr);
    EXPECT_EQ(mailbox_letters(0), 1);
}

// The records the directors publish themselves: the carrier comes while the move-in director runs
// and waits for the train arrival and the guest director, then comes once they have gone.
TEST_F(PostOffice, TheRunningDirectorsHoldTheCarrierExceptTheMoveIn) {
    struct Case {
        const char* name;
        const ActorProfile* profile;
        bool delivers;
    };
    const Case cases[] = {
        {"move-in", &move_in_director_profile, true},
        {"train arrival", &train_arrival_director_profile, false},
        {"guest", &guest_director_profile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because the framework runs it only once per test. Each case needs empty
        // mailboxes and a delivery that is due again.
        SetUp();
        PlayShell shell;
        // The director lives in this zeroed buffer, sized by its profile, so the buffer must
        // outlast the destroy call below.
        std::vector<uint8_t> instance(static_cast<size_t>(c.profile->instance_size), 0);
        auto* director = reinterpret_cast<Actor*>(instance.data());
        director->profile_id = c.profile->id;
        c.profile->construct(director, shell.play());
        auto l = letter(0);
        ASSERT_TRUE(post_office_store(l.data(), 0));
        post_office_frame(nullptr);
        EXPECT_EQ(mailbox_letters(0), c.delivers ? 1 : 0);
        c.profile->destroy(director, shell.play());
        EXPECT_EQ(service_table_pointers().director_12, nullptr);
        EXPECT_EQ(service_table_pointers().director_35, nullptr);
        post_office_frame(nullptr);
        // For the move-in case the letter is already there and this frame must not add another.
        // For the other two this is the frame in which the held letter arrives.
        EXPECT_EQ(mailbox_letters(0), 1);
    }
}

class Police : public ::testing::Test {
protected:
    // Clearing the common block empties the saved list, so each test counts from zero.
    void SetUp() override { common_block_clear(); }
    uint16_t* list() { return common_data.save.lost_and_found; }
    FakeNeighbours fakes;
    ScriptedRandom random{5};
    GoodsFixture goods;
};

TEST_F(Police, AddKeepsTheNewestTwentyAndIgnoresOtherCodes) {
    // Accepted codes run from 0x1000 to 0x3FFF: the first two lie just outside either end, and the
    // other two far outside.
    for (uint16_t c : {0x0FFF, 0x4000, 0x0008, 0xFFFF}) police_add_lost_item(c);
    EXPECT_EQ(police_count(), 0);
    police_add_lost_item(0x2E00);
    police_add_lost_item(0x1004);
    EXPECT_EQ(police_count(), 2);
    // 2 + 19 makes 21, one over the limit, so the oldest, 0x2E00, drops out. 0x1004 moves to the
    // front and the last code added, 0x3000 + 18 = 0x3012, ends at index 19.
    for (int i = 0; i < 19; i++) police_add_lost_item(static_cast<uint16_t>(0x3000 + i));
    EXPECT_EQ(police_count(), 20);
    EXPECT_EQ(list()[0], 0x1004);
    EXPECT_EQ(list()[19], 0x3012);
    uint16_t gaps[20] = {0, 0x1100, 0, 0x1104};
    // Takes a list with holes and writes it to the saved list without them, in the same order. The
    // twenty earlier entries are replaced, not added to.
    police_compact(gaps);
    EXPECT_EQ(police_count(), 2);
    EXPECT_EQ(list()[0], 0x1100);
    EXPECT_EQ(list()[1], 0x1104);
}

TEST_F(Police, DailyAddsOnlyWithFiveOrFewer) {
    for (int i = 0; i < 6; i++) police_add_lost_item(0x2200);
    for (int day = 0; day < 50; day++) police_daily();
    EXPECT_EQ(police_count(), 6);
    common_block_clear();
    int added = 0;
    // The 200 days are only an upper bound, so the test does not need an item on every day. Ending
    // at exactly 6 shows that a day starting with five items adds one and no more.
    for (int day = 0; day < 200 && police_count() <= 5; day++) {
        police_daily();
        added = police_count();
    }
    EXPECT_EQ(added, 6);
    for (int i = 0; i < 6; i++) {
        const uint16_t c = list()[i];
        EXPECT_TRUE(c >= 0x1000 && c <= 0x3FFF) << std::hex << c;
    }
}

TEST_F(Police, RandomLostItemSources) {
    // Only this one list is filled, so the furniture row finds nothing to pick from and falls back
    // to 0x1004.
    goods.list(2, 0, {0x2410});
    struct Row {
        std::vector<float> draws;
        uint16_t item;
    } rows[] = {
        {{0.5f, 0.7f}, 0x2410}, // clothing from its rarity-0 list
        {{0.5f, 0.1f}, 0x1004}, // furniture: no list, the default item
        {{0.865f, 0.0f}, 0x2200},  {{0.905f, 0.99f}, 0x2901}, {{0.915f, 0.0f}, 0x2902},
        {{0.955f, 0.99f}, 0x2909}, {{0.965f, 0.0f}, 0x2204},
    };
    for (const Row& row : rows) {
        std::vector<float> draws = row.draws;
        // The first draw picks the source and the second a choice within it: with 0.5 first, 0.7
        // leads to clothing and 0.1 to furniture. Draws of 0.0 and 0.99 reach the two ends of a
        // choice.
        for (float f : draws) random.queue({f});
        EXPECT_EQ(police_random_lost_item(), row.item) << row.draws[0];
    }
}

TEST_F(Police, CollectingABlockTakesAtMostTwenty) {
    uint16_t* block = common_data.save.town_items[7];
    // Every third unit gets a code, from 0x1000 up to 0x1000 + 4 x 29 = 0x1074, so units 1 and 2
    // stay free for the codes that must not be taken.
    for (int u = 0; u < 30; u++) block[u * 3] = static_cast<uint16_t>(0x1000 + 4 * u);
    block[1] = 0x0008; // a weed stays
    block[2] = 0x5000;
    common_data.save.unit_flags[7][3] = 0xFFFF;
    for (int i = 0; i < 5; i++) police_add_lost_item(0x2200);
    police_collect_block(3, 2);
    EXPECT_EQ(police_count(), 20);
    int from_block = 0;
    for (int i = 0; i < 20; i++) from_block += list()[i] >= 0x1000 && list()[i] < 0x1078;
    // Thirty items were lying there and five were already listed. The block's items push out all
    // five old ones, and ten of the thirty do not fit, yet their units are emptied too.
    EXPECT_EQ(from_block, 20);
    for (int u = 0; u < 30; u++) EXPECT_EQ(block[u * 3], 0);
    EXPECT_EQ(block[1], 0x0008);
    EXPECT_EQ(block[2], 0x5000);
    EXPECT_EQ(common_data.save.unit_flags[7][3], 0);
    // Three taken with 19 filled: the newest 17 stay in front of them.
    common_block_clear();
    for (int i = 0; i < 19; i++) police_add_lost_item(static_cast<uint16_t>(0x2000 + i));
    // The pointer still holds after the clear because the block lies inside common_data. 17 + 3
    // fill the list, so 0x2000 and 0x2001 drop out, 0x2002 leads and 0x2012 is at index 16.
    block[0] = 0x3000, block[5] = 0x3004, block[9] = 0x3008;
    police_collect_block(3, 2);
    EXPECT_EQ(list()[0], 0x2002);
    EXPECT_EQ(list()[16], 0x2012);
    EXPECT_EQ(list()[17], 0x3000);
    EXPECT_EQ(list()[19], 0x3008);
}

TEST_F(Police, NewTownHoldsFurnitureAndTwoClothes) {
    // All three rarities offer the same furniture and the same clothes, so the checks hold
    // whichever rarity is drawn.
    goods.list(0, 0, {0x1100});
    goods.list(0, 1, {0x1100});
    goods.list(0, 2, {0x1100});
    for (int r = 0; r < 3; r++) goods.list(2, r, {0x2400, 0x2404, 0x2408});
    // A leftover from before; the count of 3 below shows that a new town replaces the list instead
    // of adding to it.
    list()[10] = 0x2200;
    police_new_town();
    EXPECT_EQ(list()[0], 0x1100);
    EXPECT_EQ(list()[1] & 0xFF00, 0x2400);
    EXPECT_NE(list()[1], list()[2]);
    EXPECT_EQ(police_count(), 3);
}

} // namespace

namespace {

// The carrier is called to the player in the town by the kind flags of the player's block.
TEST_F(PostOffice, CarrierRequestByTheBlocksKindFlags) {
    FieldFixture fix{fakes};
    fix.model(1, 0);
    fix.model(kFieldEmptyModel, 0);
    fix.layout(1, {});
    const uint16_t plain = fix.row(1, 1, 39);
    const uint16_t station = fix.row(1, 1, 14); // kind flag 1
    const uint16_t office = fix.row(1, 1, 67);  // kind flags 0x410
    // Blocks are numbered x + 7 z, so the station lies at (2, 3) and the office at (4, 3). A block
    // is 640 wide, which is why the player is placed at multiples of 640 plus 100.
    fix.town(plain, {{2 + 7 * 3, station}, {4 + 7 * 3, office}});
    ASSERT_NE(fix.make(7), nullptr);
    PlayShell shell;
    fakes.install_services();
    common_data.save.header.scene = 7;
    post_office_record()->next_delivery = rtc_at(2001, 7, 10, 9);
    auto l = letter(0);
    ASSERT_TRUE(post_office_store(l.data(), 0));
    at(9, 0);
    // In the kind-1 block the carrier comes from the side of the kind-0x10 block.
    shell.place_player(2 * 640 + 100, 0, 3 * 640 + 100);
    post_office_frame(shell.play());
    // The carrier starts in block (3, 3), between the player's block at (2, 3) and the office at
    // (4, 3).
    EXPECT_TRUE(fakes.log.has("make_npc(" + std::to_string(0xD011) + ",0,3,3,0,7)"));
    EXPECT_EQ(mailbox_letters(0), 0); // the carrier delivers when it arrives
    // The request alone moves the delivery time on, even though the letter is still in the store.
    EXPECT_EQ(post_office_record()->next_delivery.hour, 17);
    // In the kind-0x10 block: only while forced, and only with the post office actor present.
    fakes.log.clear();
    shell.place_player(4 * 640 + 100, 0, 3 * 640 + 100);
    // At 17:00 a delivery is due again, so only the player's block can hold it back. Neither frame
    // below uses it up, and the time stays at 17:00.
    at(17, 0);
    post_office_frame(shell.play());
    post_office_delivery_forced = 1;
    post_office_frame(shell.play());
    EXPECT_TRUE(fakes.log.starting("make_npc").empty());
    EXPECT_EQ(post_office_record()->next_delivery.hour, 17);
    EXPECT_EQ(mailbox_letters(0), 0);
    // Elsewhere in the town: at once.
    shell.place_player(1 * 640 + 100, 0, 1 * 640 + 100);
    post_office_frame(shell.play());
    EXPECT_EQ(mailbox_letters(0), 1);
    // The delivery clears the forced flag, so it forces one delivery and not one in every later
    // frame.
    EXPECT_EQ(post_office_delivery_forced, 0);
    field_release();
}

} // namespace
