// Errands: the deadline window, the searches and clears, the held errand, the setters, the
// reward of a letter and the thank-you letter.
#include "support/game/game_harness.h"

#include "game/m_errand.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_string.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Drives the errand records kept in common_data through their setters, searches and clears, and
// checks the raw record bytes or the accessors' answers. The fixture gives the ErrandTest cases
// freshly cleared player and villager records. Pointers returned by the errand functions lead into
// that shared state, so a change made through one call shows up in later searches. Inputs from
// outside the records (the game clock, letter score, villager lookup, random numbers) are set just
// before the call that reads them. The word test at the end has no fixture: it opens a message
// window and writes an item name into the global name tables.
uint16_t u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

class ErrandTest : public ::testing::Test {
protected:
    // The common block is cleared first, so that the clear cannot undo the initial values then
    // written into the four player records and the fifteen villager errands. The fakes and the
    // random source are members, hence already constructed when this runs.
    void SetUp() override {
        common_block_clear();
        for (int p = 0; p < 4; p++) player_record_init(common_data.save.players[p]);
        for (int v = 0; v < 15; v++) quest_clear(errand_villager_own(v));
        common_data.rt.player_no = 0;
        quest_reset_current();
    }
    FakeNeighbours fakes;
    ScriptedRandom random{3};
};

TEST_F(ErrandTest, DeadlineWindowByStateTypeAndStep) {
    const RtcDateTime deadline = rtc_at(2001, 6, 20, 12);
    uint8_t* own = errand_villager_own(3);
    // The arguments after the record are state, type, deadline flag and step. The flag is written
    // as 0 here, so the deadline has to be set afterwards; the other order would switch it off
    // again.
    errand_set_fields(own, kErrandOwn, 4, 0, 0);
    errand_set_deadline(own, 1, &deadline);
    // Type 4 at step 0: 3 + 3 days before the deadline.
    struct Case {
        RtcDateTime now;
        bool over;
    };
    const Case cases[] = {
        {rtc_at(2001, 6, 15, 12), false},         // 5 days before
        {rtc_at(2001, 6, 14, 12, 0, 1), false},   // just under 6 days
        {rtc_at(2001, 6, 14, 12), true},          // 6 days before: the clock lies before the window
        {rtc_at(2001, 6, 1), true},               //
        {rtc_at(2001, 6, 20, 11, 59, 59), false}, //
        {rtc_at(2001, 6, 20, 12), true},          // reached
        {rtc_at(2001, 7, 1), true},
    };
    // The window is open at both ends: the errand runs while the clock is later than the deadline
    // minus 6 days and earlier than the deadline. With June 20 12:00 that makes June 14 12:00:00
    // over, 12:00:01 running, and June 20 12:00:00 over again.
    for (const Case& c : cases) {
        set_game_now(c.now);
        EXPECT_EQ(errand_is_over(own), c.over) << int(c.now.day) << " " << int(c.now.hour);
    }
    // Answered (step 1): only 3 days.
    errand_set_fields(own, kErrandOwn, 4, 1, 1);
    // Rewriting the fields leaves the stored date alone, so the deadline is still June 20 12:00.
    // Step 1 moves the lower edge to June 17 12:00, which puts June 15, inside the window at step
    // 0, outside it now.
    set_game_now(rtc_at(2001, 6, 15, 12));
    EXPECT_TRUE(errand_is_over(own));
    set_game_now(rtc_at(2001, 6, 17, 12));
    EXPECT_TRUE(errand_is_over(own));
    set_game_now(rtc_at(2001, 6, 17, 12, 0, 1));
    EXPECT_FALSE(errand_is_over(own));
    // Without a deadline never over; an empty header or a type past the table is not over early.
    errand_set_fields(own, kErrandOwn, 4, 0, 0);
    // The list includes times past the stored date, so these answers show that the flag is looked
    // at and not the date.
    for (const Case& c : cases) {
        set_game_now(c.now);
        EXPECT_FALSE(errand_is_over(own));
    }
    errand_set_fields(own, kErrandOwn, 9, 1, 0);
    // January 1 is months before the stored deadline, far ahead of a window of a few days.
    set_game_now(rtc_at(2001, 1, 1));
    EXPECT_FALSE(errand_is_over(own));
    errand_set_fields(own, kErrandEmpty, 4, 1, 0);
    EXPECT_FALSE(errand_is_over(own));
}

TEST_F(ErrandTest, ClearedRecordsAndSearches) {
    uint8_t* e = errand_slot_errand(0);
    EXPECT_EQ(errand_state(e), kErrandEmpty);
    // The two lowest bits are left out of the comparison; the other fourteen must be zero.
    EXPECT_EQ(u16(e) & ~3, 0);
    uint8_t* d = errand_delivery(0);
    // This byte packs the slot number into its low five bits and a kind into the top three. 31 is
    // a slot field of all ones, meaning no slot, with kind 0.
    EXPECT_EQ(d[kDeliverySlotKind], 31);
    EXPECT_EQ(errand_villager_own(0)[kOwnByte34], 3);
    // No active delivery errand: the first empty one.
    errand_set_fields(errand_delivery(0), kErrandSlot, 1, 0, 0);
    EXPECT_EQ(quest_find_active(), errand_delivery(1));
    // An active delivery errand wins over empty records that come earlier: entries 1 and 2 are
    // still empty, yet entry 3 is returned.
    errand_open_4(errand_delivery(3));
    EXPECT_EQ(quest_find_active(), errand_delivery(3));
    // All five records are now occupied, but in the slot state and not the delivery state, so the
    // search finds neither an active nor an empty one and returns null.
    for (int i = 0; i < 5; i++) errand_set_fields(errand_delivery(i), kErrandSlot, 1, 0, 0);
    EXPECT_EQ(quest_find_active(), nullptr);
    // Slot errands and delivery errands of a slot; slots above 14 give nothing.
    EXPECT_EQ(errand_slot_record(4), -1);
    errand_set_fields(errand_slot_errand(4), kErrandSlot, 2, 0, 0);
    EXPECT_EQ(errand_slot_record(4), 4);
    // The argument is an errand type and the result a slot: type 2 was put in slot 4.
    EXPECT_EQ(errand_slot_find(2), 4);
    EXPECT_EQ(errand_slot_record(15), -1);
    EXPECT_FALSE(errand_clear_slot(15));
    EXPECT_TRUE(errand_clear_slot(4));
    EXPECT_EQ(errand_slot_record(4), -1);
    // The loop above left the five delivery records filled; they are emptied so the searches by
    // slot below can meet just the one opened next.
    quest_clear_list_big(errand_delivery(0), 5);
    // Items are 16 bits each from 0x68, so slot 6 lies at 0x68 + 12. The word at 0x88 has two bits
    // per slot, so the value 2 for slot 6 is shifted by 12.
    orv::game_test::player_record(0).u16(0x68 + 2 * 6, 0xE012).u32(0x88, 2u << 12);
    uint8_t villager[14] = {0x12, 0xE0};
    errand_open_7(errand_delivery(2), villager, 0xE012, 6);
    EXPECT_EQ(errand_delivery_index(6), 2);
    EXPECT_TRUE(errand_delivery_active(6));
    EXPECT_EQ(errand_delivery_index(5), -1);
    fakes.villager_index[0xE012] = 7;
    EXPECT_TRUE(errand_party_in_town(6, 0));
    EXPECT_FALSE(errand_party_in_town(6, 1));
    // The names are eight characters padded with spaces and have no terminator, which is why the
    // strings below are built with an explicit length.
    uint8_t a[8], b[8];
    ASSERT_TRUE(errand_party_names(6, a, b));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 8), "VE012   ");
    fakes.event_flag_a = 1;
    ASSERT_TRUE(errand_party_names(6, a, b));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8), "VD008   ");
    EXPECT_FALSE(errand_party_names(5, a, b));
    // The slot is over when its delivery errand is.
    const RtcDateTime deadline = rtc_at(2001, 6, 20);
    errand_set_deadline(errand_delivery(2), 1, &deadline);
    set_game_now(rtc_at(2001, 6, 19));
    EXPECT_TRUE(errand_slot_over(6)); // state 1 type 7: no window days, so always over with a deadline
    errand_set_deadline(errand_delivery(2), 0, &deadline);
    EXPECT_FALSE(errand_slot_over(6));
    // Clearing by slot also reaches the delivery list: the record emptied is entry 2, found
    // through the slot number 6 stored in it.
    EXPECT_TRUE(errand_clear_slot(6));
    EXPECT_TRUE(errand_is_empty(errand_delivery(2)));
    // Own errands by type.
    errand_set_fields(errand_villager_own(9), kErrandOwn, 5, 0, 2);
    EXPECT_EQ(errand_own_find(5), 9);
    EXPECT_EQ(errand_own_find(6), -1);
}

TEST_F(ErrandTest, SettersOpenDeliveryErrands) {
    uint8_t villager[14] = {0x34, 0xE0, 0xFF, 0xFF, 'T', 'O', 'W', 'N', ' ', ' ', ' ', ' ', 3, 0};
    uint8_t* d = errand_delivery(0);
    // The upper bits are preset so that the 0xF1 expected below proves that opening changes the
    // low role bits and keeps the rest.
    d[kDeliveryRoles] = 0xF0;
    errand_open_5(d, villager, 0xE034, 9);
    EXPECT_EQ(errand_state(d), kErrandDelivery);
    EXPECT_EQ(errand_type(d), 5);
    EXPECT_EQ(errand_step(d), 2);
    EXPECT_EQ(errand_has_deadline(d), 0);
    EXPECT_EQ(d[kDeliverySlotKind], (2 << 5) | 9);
    EXPECT_EQ(d[kDeliveryRoles], 0xF1);
    EXPECT_EQ(std::memcmp(d + kErrandIdA, villager, 14), 0);
    // The same villager is written to both id fields, A and C.
    EXPECT_EQ(std::memcmp(d + kDeliveryIdC, villager, 14), 0);
    EXPECT_EQ(u16(d + kDeliveryGiver), 0xE034);
    errand_open_6(d, villager);
    EXPECT_EQ(d[kDeliveryRoles] & 3, 2);
    EXPECT_EQ(d[kDeliverySlotKind] & 0x1F, 9); // slot bits stay
    // This errand is opened without a slot, so the 9 left by the earlier calls must give way to 31
    // while the kind stays 2.
    errand_open_14(d);
    EXPECT_EQ(errand_type(d), 14);
    EXPECT_EQ(errand_step(d), 0);
    EXPECT_EQ(d[kDeliverySlotKind], (2 << 5) | 31);
    // The player number has to be set before the call because the flag depends on it: 0x20000014
    // is word 1, bit 20, which is 18 + player 2.
    common_data.rt.player_no = 2;
    errand_open_13(d);
    EXPECT_TRUE(fakes.event_flag_numbers.count(0x20000014));
}

TEST_F(ErrandTest, HoldAndHandOverSwapTwoSlots) {
    // Item 0x1111 in slot 2 and 0x2222 in slot 5, each with its errand; the hand carries 0x1111
    // from slot 2 onto slot 5 (they swap) and 0x2222 back into the emptied slot 2.
    uint8_t* record = common_data.save.players[0];
    player_pocket_set(record, 2, 0x1111, 2);
    player_pocket_set(record, 5, 0x2222, 2);
    errand_set_fields(errand_slot_errand(2), kErrandSlot, 1, 0, 2);
    errand_set_fields(errand_slot_errand(5), kErrandSlot, 3, 0, 1);
    // Holding moves the errand out of the slot record into the hand. Source 0 with index 2 records
    // that it came from slot 2.
    errand_hold(0x1111, 2);
    player_pocket_set(record, 2, 0, 0);
    EXPECT_EQ(errand_held().source, 0);
    EXPECT_EQ(errand_held().index, 2);
    EXPECT_TRUE(errand_is_empty(errand_slot_errand(2)));
    // The hand-over comes before the pocket is rewritten because it notes the item still lying in
    // slot 5. That is how villager_id, which holds an item code here, becomes 0x2222 and lets the
    // next hand-over match.
    errand_hand_over(0x1111, 5);
    player_pocket_set(record, 5, 0x1111, 2);
    EXPECT_EQ(errand_type(errand_slot_errand(5)), 1);
    EXPECT_EQ(errand_type(errand_held().errand), 3);
    EXPECT_EQ(errand_held().villager_id, 0x2222);
    errand_hand_over(0x2222, 2);
    EXPECT_EQ(errand_type(errand_slot_errand(2)), 3);
    EXPECT_EQ(errand_step(errand_slot_errand(2)), 1);
    EXPECT_EQ(errand_type(errand_slot_errand(5)), 1);
    // Another item's hand-over only takes the slot's errand out, held for the item the slot held.
    errand_hold(0x2222, 2);
    // 0x3333 is not the held item 0x2222, so the held type 3 errand is not put down in slot 5. The
    // type 1 errand found there takes its place in the hand.
    errand_hand_over(0x3333, 5);
    EXPECT_TRUE(errand_is_empty(errand_slot_errand(5)));
    EXPECT_EQ(errand_type(errand_held().errand), 1);
    EXPECT_EQ(errand_held().villager_id, 0x1111);
    // A delivery errand is remembered by index and follows to the new slot.
    quest_reset_current();
    orv::game_test::player_record(0).u32(0x88, 2u << 6);
    errand_open_8(errand_delivery(1), errand_slot_errand(0) + kErrandIdA, 0x3333, 3);
    errand_hold(0x3333, 3);
    // Source 1 stands for the delivery list, so the index is a position in that list and not a
    // slot. The record stays where it is, and the hand-over rewrites the slot number in its low
    // five bits from 3 to 7.
    EXPECT_EQ(errand_held().source, 1);
    EXPECT_EQ(errand_held().index, 1);
    errand_hand_over(0x3333, 7);
    EXPECT_EQ(errand_delivery(1)[kDeliverySlotKind] & 0x1F, 7);
}

TEST_F(ErrandTest, RewardClassAndItem) {
    struct Case {
        int score, quality;
        uint16_t present;
        int cls;
    };
    // The class is a sum: 0 for a score up to 16, 1 up to 48, 2 from 49; plus 3 for quality 1;
    // plus 6 when there is a present. So 60 with quality 1 and a present gives 2 + 3 + 6 = 11.
    const Case cases[] = {{16, 0, 0, 0}, {17, 0, 0, 1},     {48, 0, 0, 1},      {49, 0, 0, 2},
                          {49, 1, 0, 5}, {0, 1, 0x2000, 9}, {30, 0, 0x2000, 7}, {60, 1, 0x1000, 11}};
    for (const Case& c : cases) {
        fakes.letter_score = c.score;
        fakes.letter_quality = c.quality;
        EXPECT_EQ(errand_reward_class(nullptr, c.present), c.cls) << c.score;
    }
    common_data.save.native_fruit = 0x2802;
    EXPECT_EQ(errand_reward_item(6), 0x2802);
    for (int cls : {0, 1, 2}) EXPECT_EQ(errand_reward_item(cls), 0);
    // Class 9 draws at random among the codes 0x2800 to 0x2804 but must leave out the native
    // 0x2802, so the draw is repeated many times to give a wrong one the chance to appear.
    for (int i = 0; i < 200; i++) {
        const uint16_t fruit = errand_reward_item(9);
        EXPECT_NE(fruit, 0x2802);
        EXPECT_GE(fruit, 0x2800);
        EXPECT_LE(fruit, 0x2804);
    }
    // A villager's own item one time in ten for kind 0.
    uint8_t villager[14] = {0x40, 0xE0};
    fakes.own_items[0xE040] = 0x1234;
    uint16_t gift = 0;
    random.queue({0.05f});
    errand_random_gift(&gift, villager, 0, nullptr, 0, 2);
    EXPECT_EQ(gift, 0x1234);
    // The variable still holds 0x1234 from the first call, so the check passes just when this call
    // overwrites it with something else.
    random.queue({0.15f});
    errand_random_gift(&gift, villager, 0, nullptr, 0, 2);
    EXPECT_NE(gift, 0x1234);
}

TEST_F(ErrandTest, LetterAnswersTheOpenErrandAndTheThanksGoToTheMailbox) {
    uint8_t* player = common_data.save.players[1];
    std::memcpy(player, "HANAKO  TOWNNAME", 16);
    // These two ids complete the 20-byte player identity, after eight bytes of name and eight of
    // town, that is compared and copied below.
    orv::game_test::player_record(1).u16(0x10, 0xF001).u16(0x12, 0x3001);
    house_reset_map();                                   // player n lives in house n
    std::memcpy(common_data.save.houses[1], player, 20); // player 1 owns house 1
    uint8_t* own = errand_villager_own(4);
    errand_set_fields(own, kErrandOwn, 6, 0, 2);
    fakes.letter_score = 50;
    common_data.save.native_fruit = 0x2801;
    // The letter pointer can be null since the fake supplies the score. Being answered shows as
    // the step going from 2 to 1.
    errand_letter_received(own, player, nullptr, 0); // class 2: nothing
    EXPECT_EQ(errand_step(own), 1);
    EXPECT_EQ(own[kOwnRewardClass], 2);
    EXPECT_EQ(std::memcmp(own + kOwnPlayer, player, 20), 0);
    // Already answered: a second letter changes nothing.
    errand_letter_received(own, common_data.save.players[2], nullptr, 0x2000);
    EXPECT_EQ(own[kOwnRewardClass], 2);
    // Class 2 earned no item, so a class with a present is written by hand, with 0x2801 stored low
    // byte first.
    own[kOwnRewardClass] = 6;
    own[kOwnRewardItem] = 0x01;
    own[kOwnRewardItem + 1] = 0x28;
    uint8_t villager[14] = {0x55, 0xE0, 0, 0, 'T', 'O', 'W', 'N', ' ', ' ', ' ', ' ', 0x55, 2};
    uint8_t* mailbox = common_data.save.houses[1] + 0x1A30;
    // Status 255 marks a free place. Leaving just the last of the ten free shows that the search
    // runs to the end of the mailbox.
    for (int i = 0; i < 10; i++) mailbox[i * kMailLetterBytes + kMailStatus] = i < 9 ? 0 : 255;
    ASSERT_TRUE(errand_send_thanks(own, villager));
    const uint8_t* letter = mailbox + 9 * kMailLetterBytes;
    EXPECT_TRUE(fakes.log.has("text_fill_letter(" + std::to_string(117 + 6 * 6 + 2) + ")"));
    EXPECT_EQ(letter[kMailPaper], 22);
    EXPECT_EQ(u16(letter + kMailPresent), 0x2801);
    EXPECT_EQ(std::memcmp(letter + kMailAddressee, player, 20), 0);
    // A full mailbox keeps the errand's letter unsent.
    EXPECT_FALSE(errand_send_thanks(own, villager));
    // A house owned by someone else takes nothing.
    mailbox[0 + kMailStatus] = 255;
    std::memcpy(common_data.save.houses[1], "SOMEONE ", 8);
    EXPECT_FALSE(errand_send_thanks(own, villager));
}

} // namespace

namespace {

using namespace orv::game_test;

TEST(ErrandWordTest, ItemNameAndArticleGoToTheWordOrItemSlot) {
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    mMsg_play_init();
    ItemNameTables& t = item_name_tables;
    // The entry is filled with spaces before the four letters go in, because names are 16 bytes
    // wide and are copied with their padding. Item 0x2303 reaches it as category 3, entry 3.
    std::memset(t.category_storage[item_category_base(3) + 3], ' ', 16);
    std::memcpy(t.category_storage[item_category_base(3) + 3], "carp", 4);
    t.category_articles[item_category_base(3) + 3] = 4;
    message_window* w = msgs.window();
    ASSERT_NE(w, nullptr);
    // Dashes and the article 9 are markers: if they are still there after a call, that call did
    // not write to the slot.
    std::memset(w->insert_words[6], '-', 16);
    w->insert_articles[6] = 9;
    std::memset(w->item_words[2], '-', 16);
    w->item_articles[2] = 9;
    // Item 0 leaves both slots alone.
    errand_insert_item_word(0, 6);
    errand_insert_item_slot(0, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->insert_words[6]), 16), std::string(16, '-'));
    EXPECT_EQ(w->insert_articles[6], 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->item_words[2]), 16), std::string(16, '-'));
    errand_insert_item_word(0x2303, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->insert_words[6]), 16), "carp            ");
    EXPECT_EQ(w->insert_articles[6], 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->item_words[2]), 16), std::string(16, '-'));
    errand_insert_item_slot(0x2303, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w->item_words[2]), 16), "carp            ");
    EXPECT_EQ(w->item_articles[2], 4u);
    // The name tables are global and outlive this test, so the entry is zeroed for the tests that
    // run after it.
    std::memset(t.category_storage[item_category_base(3) + 3], 0, 16);
    t.category_articles[item_category_base(3) + 3] = 0;
}

} // namespace
